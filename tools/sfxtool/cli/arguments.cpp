#include "tools/sfxtool/cli/arguments.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "bank/effect_record.h"
#include "opl/plain_opl2.h"

void say(const std::string& command, const std::string& text) { sayLine("sfxtool " + command + ": " + text); }

void sayLine(const std::string& line) {
    std::string shown;
    for (unsigned char c : line) {
        if (c < 0x20 || c == 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            shown += hex;
        } else {
            shown += static_cast<char>(c);
        }
    }
    shown += '\n';
    std::fputs(shown.c_str(), stderr);
}

std::string listInWords(const std::vector<std::string>& items) {
    std::string list;
    for (size_t i = 0; i < items.size(); ++i) list += (i == 0 ? "" : i + 1 == items.size() ? " and " : ", ") + items[i];
    return list;
}

int parseEffectNumber(const std::string& text) {
    if (text.empty() || text.size() > 2) return -1;
    int n = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return -1;
        n = n * 10 + (c - '0');
    }
    return n < kEffectCount ? n : -1;
}

int effectArgument(const std::string& command, const std::string& text) {
    int n = parseEffectNumber(text);
    if (n < 0) say(command, "the effect number must be 0 to 25, not '" + text + "'");
    return n;
}

const char* const kSecondsHelp = "Length in seconds (default: until the sound has been silent for 0.1 s, at most 10 s)";

CLI::Validator numberValidator(double low, double high, const std::string& what, const std::string& unit) {
    char range[64];
    std::snprintf(range, sizeof range, "%g to %g", low, high);
    char shown[64];
    std::snprintf(shown, sizeof shown, "%g - %g", low, high);
    std::string name = unit.empty() ? "NUMBER" : unit;
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const std::string kind = unit.empty() ? "a number" : "a number of " + unit;
    return CLI::Validator(
        [=](std::string& text) -> std::string {
            char* end = nullptr;
            double v = std::strtod(text.c_str(), &end);
            if (end == text.c_str() || *end != '\0' || !(v >= low && v <= high))
                return "the " + what + " must be " + kind + " from " + range + ", not " + text;
            return "";
        },
        name + " in [" + shown + "]");
}

CLI::Validator secondsValidator() { return numberValidator(0.001, kLongestSeconds, "length", "seconds"); }

CLI::Validator seedValidator() {
    return CLI::Validator(
        [](std::string& text) -> std::string {
            bool digits = !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
            errno = 0;
            if (digits) std::strtoull(text.c_str(), nullptr, 10);
            if (!digits || errno == ERANGE)
                return "the seed must be a whole number from 0 to 18446744073709551615, not '" + text + "'";
            return "";
        },
        "");
}

void addEmulatorOptions(CLI::App* command, std::string* emulator, std::string* chip) {
    command->add_option("--emulator", *emulator, "The OPL2 emulator: nuked (default), mame or woody")
        ->check(CLI::IsMember({"nuked", "mame", "woody"}));
    command
        ->add_option("--chip", *chip,
                     "opl3 (default: as the editor's card, an OPL3, plays it) or opl2 (a YM3812, as an AdLib: wave "
                     "forms only after 0x01 = 0x20; mame is one either way)")
        ->check(CLI::IsMember({"opl3", "opl2"}));
}

void addAsPlayedOption(CLI::App* command, bool* asPlayed) {
    command->add_flag("--as-played", *asPlayed,
                      "Only the fifteen writes the editor makes, without 0x01 = 0x20 (an OPL2 then plays every "
                      "wave form as a sine)");
}

std::string chipEmulator(const std::string& emulator, const std::string& chip) {
    return chip == "opl2" ? emulator + kPlainOpl2Suffix : emulator;
}

void addJobsOption(CLI::App* command, int* jobs) {
    command->add_option("--jobs", *jobs, "Sounds rendered at once (default: one for each core)")
        ->check(CLI::Range(1, 1024));
}
