#include "opl/opl_sinks.h"

#include <algorithm>
#include <cctype>

#include "opl/opl_emulator.h"

// Each sink's maker, in the sink's own file.
#define SINK(kind, maker, argument, what) std::unique_ptr<OplSink> maker(const std::string&, std::string*);
#include "opl/sink_list.inc"
#undef SINK

namespace {

struct SinkKind {
    const char* kind;
    std::unique_ptr<OplSink> (*make)(const std::string& argument, std::string* error);
    const char* argument;
    const char* what;
};

const SinkKind kSinks[] = {
#define SINK(kind, maker, argument, what) {kind, maker, argument, what},
#include "opl/sink_list.inc"
#undef SINK
};

std::string lowerCase(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

}  // namespace

bool parseOplSinkChoice(std::string_view text, OplSinkChoice* choice, std::string* error) {
    *choice = OplSinkChoice{};
    if (text.empty()) return true;
    const size_t colon = text.find(':');
    // EMULATOR+KIND:ARGUMENT: the emulator plays too.
    const size_t plus = text.find('+');
    if (plus != std::string_view::npos && plus < colon && isOplEmulatorName(lowerCase(text.substr(0, plus)))) {
        OplSinkChoice other;
        if (parseOplSinkChoice(text.substr(plus + 1), &other, error) && !other.emulated) {
            *choice = other;
            choice->emulator = lowerCase(text.substr(0, plus));
            choice->alsoEmulated = true;
            return true;
        }
    }
    const std::string word = lowerCase(text.substr(0, colon));
    if (colon == std::string_view::npos) {
        if (isOplEmulatorName(word)) {
            choice->emulator = word;
            return true;
        }
    } else {
        for (const SinkKind& s : kSinks)
            if (word == s.kind) {
                choice->emulated = false;
                choice->kind = s.kind;
                choice->argument = std::string(text.substr(colon + 1));
                return true;
            }
    }
    *choice = OplSinkChoice{};
    *error = "\"" + std::string(text) + "\" names no emulator (nuked, mame or woody) and no sink";
    return false;
}

std::unique_ptr<OplSink> makeOplSink(const OplSinkChoice& choice, std::string* error) {
    for (const SinkKind& s : kSinks)
        if (choice.kind == s.kind) return s.make(choice.argument, error);
    *error = "no sink is called " + choice.kind;
    return nullptr;
}

std::vector<std::string> oplSinkForms() {
    std::vector<std::string> forms;
    for (const SinkKind& s : kSinks) forms.push_back(std::string(s.kind) + ":" + s.argument + "  " + s.what);
    return forms;
}
