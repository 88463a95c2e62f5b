#include "hosts/headless/script.h"

#include <cctype>
#include <cstdio>
#include <sstream>

#include "host/host_file.h"

namespace {

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool parseNumber(const std::string& word, int64_t low, int64_t high, int64_t* out) {
    if (word.empty() || word.size() > 12) return false;
    int64_t v = 0;
    for (char c : word) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    if (v < low || v > high) return false;
    *out = v;
    return true;
}

struct NamedKey {
    const char* name;
    uint8_t character, scanCode;
};
const NamedKey kNamedKeys[] = {
    {"enter", 13, 28}, {"esc", 27, 1},  {"backspace", 8, 14}, {"tab", 9, 15},   {"space", 32, 57},
    {"up", 0, 72},     {"down", 0, 80}, {"left", 0, 75},      {"right", 0, 77}, {"home", 0, 71},
    {"end", 0, 79},    {"pgup", 0, 73}, {"pgdn", 0, 81},      {"ins", 0, 82},   {"del", 0, 83},
    {"f1", 0, 59},     {"f2", 0, 60},   {"f3", 0, 61},        {"f4", 0, 62},    {"f5", 0, 63},
    {"f6", 0, 64},     {"f7", 0, 65},   {"f8", 0, 66},        {"f9", 0, 67},    {"f10", 0, 68},
};

bool parseKey(const std::string& word, PcKey* key) {
    if (word.size() == 1) {
        unsigned char c = static_cast<unsigned char>(word[0]);
        if (c < 33 || c > 126) return false;
        *key = {c, 0};
        return true;
    }
    std::string w = lower(word);
    for (const auto& k : kNamedKeys)
        if (w == k.name) {
            *key = {k.character, k.scanCode};
            return true;
        }
    return false;
}

bool parseButtons(const std::string& word, int16_t* buttons) {
    std::string w = lower(word);
    if (w == "left")
        *buttons = 1;
    else if (w == "right")
        *buttons = 2;
    else if (w == "middle")
        *buttons = 4;
    else if (w == "both")
        *buttons = 3;
    else
        return false;
    return true;
}

// A word of the user's line as an error message quotes it: at most a few
// characters, each control character or byte outside ASCII as \xNN, so
// that a message is one short line that cannot play tricks on a terminal.
std::string quoted(const std::string& word) {
    constexpr size_t kShown = 24;
    std::string out = "'";
    for (size_t i = 0; i < word.size() && i < kShown; ++i) {
        unsigned char c = static_cast<unsigned char>(word[i]);
        if (c < 32 || c > 126) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    if (word.size() > kShown) out += "...";
    return out + "'";
}

}  // namespace

ScriptLine parseScriptLine(const std::string& line, int lineNumber, ScriptAction* action, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = "line " + std::to_string(lineNumber) + ": " + why;
        return ScriptLine::error;
    };
    std::string raw = line;
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    size_t start = raw.find_first_not_of(" \t");
    if (start == std::string::npos || raw[start] == '#') return ScriptLine::nothing;
    std::string rest = raw.substr(start);
    std::string verb = lower(rest.substr(0, rest.find_first_of(" \t")));
    ScriptAction a;
    a.line = lineNumber;
    if (verb == "type") {
        size_t at = rest.find_first_of(" \t");
        std::string t = at == std::string::npos ? "" : rest.substr(at + 1);
        if (t.empty()) return fail("type needs the text to type");
        a.kind = ScriptAction::Kind::keys;
        for (unsigned char c : t) {
            if (c < 32 || c > 126) return fail("type takes printable ASCII characters only");
            a.keys.push_back({c, 0});
        }
        *action = std::move(a);
        return ScriptLine::action;
    }
    size_t hash = rest.find(" #");
    if (hash == std::string::npos) hash = rest.find("\t#");
    if (hash != std::string::npos) rest = rest.substr(0, hash);
    std::istringstream words(rest);
    std::vector<std::string> w;
    for (std::string word; words >> word;) w.push_back(word);
    if (w.empty()) return ScriptLine::nothing;  // only blanks of other kinds (CR, form feed) and a comment
    int64_t n1 = 0, n2 = 0;
    if (verb == "move" || verb == "click") {
        if (w.size() < 3 || w.size() > (verb == "click" ? 4u : 3u))
            return fail(verb + " needs X and Y" + (verb == "click" ? " and optionally left or right" : ""));
        if (!parseNumber(w[1], 0, 639, &n1)) return fail("X must be a whole number from 0 to 639");
        if (!parseNumber(w[2], 0, 479, &n2)) return fail("Y must be a whole number from 0 to 479");
        a.kind = verb == "move" ? ScriptAction::Kind::move : ScriptAction::Kind::click;
        a.x = static_cast<int16_t>(n1);
        a.y = static_cast<int16_t>(n2);
        a.buttons = 1;
        if (w.size() == 4) {
            if (lower(w[3]) == "left")
                a.buttons = 1;
            else if (lower(w[3]) == "right")
                a.buttons = 2;
            else
                return fail("click takes left or right, not " + quoted(w[3]));
        }
    } else if (verb == "press") {
        if (w.size() > 2) return fail("press takes at most one of left, right, middle, both");
        a.kind = ScriptAction::Kind::press;
        a.buttons = 1;
        if (w.size() == 2 && !parseButtons(w[1], &a.buttons))
            return fail("press takes left, right, middle or both, not " + quoted(w[1]));
    } else if (verb == "release") {
        if (w.size() != 1) return fail("release takes nothing");
        a.kind = ScriptAction::Kind::release;
    } else if (verb == "key") {
        if (w.size() < 2) return fail("key needs at least one key");
        a.kind = ScriptAction::Kind::keys;
        for (size_t i = 1; i < w.size(); ++i) {
            PcKey k;
            if (!parseKey(w[i], &k)) return fail("unknown key " + quoted(w[i]));
            a.keys.push_back(k);
        }
    } else if (verb == "wait") {
        if (w.size() != 2 || !parseNumber(w[1], 0, 86400000, &n1))
            return fail("wait needs a number of milliseconds (0 to 86400000)");
        a.kind = ScriptAction::Kind::wait;
        a.ms = n1;
    } else if (verb == "shot") {
        if (w.size() != 2) return fail("shot needs one file name");
        a.kind = ScriptAction::Kind::shot;
        a.file = w[1];
    } else {
        return fail("unknown action " + quoted(w[0]));
    }
    *action = std::move(a);
    return ScriptLine::action;
}

bool parseScript(const std::string& text, Script* script, std::string* error) {
    script->actions.clear();
    BoundedLineReader in = BoundedLineReader::ofText(text, kMaxScriptLineBytes);
    ScriptReader reader(in);
    ScriptAction a;
    while (reader.next(&a)) script->actions.push_back(std::move(a));
    if (reader.error().empty()) return true;
    if (error) *error = reader.error();
    return false;
}

bool ScriptReader::next(ScriptAction* action) {
    if (!why.empty()) return false;
    for (;;) {
        const LineRead got = in.next(&line);
        ++lineNumber;
        if (got == LineRead::end) return false;
        if (got == LineRead::tooLong) {
            why = "line " + std::to_string(lineNumber) + ": longer than the " + std::to_string(in.maxLineBytes()) +
                  " bytes a line may hold";
            return false;
        }
        if (got == LineRead::error) {
            why = "line " + std::to_string(lineNumber) + ": " + hostErrorText(in.readError());
            return false;
        }
        switch (parseScriptLine(line, lineNumber, action, &why)) {
        case ScriptLine::action: return true;
        case ScriptLine::nothing: continue;
        case ScriptLine::error: return false;
        }
    }
}

bool ScriptPlayer::ListSource::next(ScriptAction* action) {
    if (at >= s.actions.size()) return false;
    *action = s.actions[at++];
    return true;
}

namespace {
const Script kNoScript;
}

ScriptPlayer::ScriptPlayer(HeadlessBackend& machine, const Script& script) : m(machine), list(script), source(list) {}

ScriptPlayer::ScriptPlayer(HeadlessBackend& machine, ScriptSource& from) : m(machine), list(kNoScript), source(from) {}

bool ScriptPlayer::haveCurrent() {
    if (!fetched && !over) {
        fetched = source.next(&current);
        over = !fetched;
    }
    return fetched;
}

// A key the program never reads (it only watches the mouse at that moment)
// counts as typed after this many further reads, so the script goes on.
constexpr uint64_t kKeyPatienceReads = 2000;

bool ScriptPlayer::currentDone() {
    const ScriptAction& a = current;
    switch (a.kind) {
    case ScriptAction::Kind::move:
    case ScriptAction::Kind::press:
    case ScriptAction::Kind::release: return m.mouseReads > mouseReadsAt;
    case ScriptAction::Kind::click:
        if (phase == 0) {
            // The button is held until a poll has seen it: a read of the
            // keyboard followed by a read of the mouse. A lone read of the
            // mouse (a box that notes where the pointer is as it opens) does
            // not count; a program that only reads the mouse gets the release
            // after a while.
            bool polled = polledAtMouseReads != 0 && m.mouseReads >= polledAtMouseReads;
            if (!polled && m.mouseReads <= mouseReadsAt + kKeyPatienceReads) return false;
            m.mouseButtons = 0;  // the button is let go
            phase = 1;
            mouseReadsAt = m.mouseReads;
            return false;
        }
        return m.mouseReads > mouseReadsAt;
    case ScriptAction::Kind::keys: {
        // A key is typed when the program next reads the keyboard (so a box
        // that empties the type-ahead buffer as it opens does not lose it).
        // It is seen once the program has taken it (or emptied the buffer)
        // and then read the mouse, so that the poll that took it has ended
        // before the next action comes.
        if (!keyPushed) {
            // A program that does not read the keyboard for long: the rest
            // of the line is dropped.
            return m.mouseReads > readsAt + kKeyPatienceReads;
        }
        if (takenAtMouseReads == 0) {
            if (m.keysTaken > keysTakenAt || m.flushes > flushesAt)
                takenAtMouseReads = m.mouseReads + 1;
            else if (m.mouseReads <= readsAt + kKeyPatienceReads)
                return false;
            else
                takenAtMouseReads = 1;  // left in the buffer: count it as typed
        }
        if (m.mouseReads + 1 <= takenAtMouseReads) return false;
        takenAtMouseReads = 0;
        keyPushed = false;
        readsAt = m.mouseReads;
        return ++keyIndex >= a.keys.size();
    }
    case ScriptAction::Kind::wait: return m.clockMs >= waitUntil;
    case ScriptAction::Kind::shot: return true;
    }
    return true;
}

void ScriptPlayer::apply() {
    const ScriptAction& a = current;
    phase = 0;
    keyIndex = 0;
    takenAtMouseReads = 0;
    polledAtMouseReads = 0;
    keyPushed = false;
    mouseReadsAt = m.mouseReads;
    keysTakenAt = m.keysTaken;
    flushesAt = m.flushes;
    readsAt = m.mouseReads;
    switch (a.kind) {
    case ScriptAction::Kind::move:
        m.mouseX = a.x;
        m.mouseY = a.y;
        break;
    case ScriptAction::Kind::press: m.mouseButtons = a.buttons; break;
    case ScriptAction::Kind::release: m.mouseButtons = 0; break;
    case ScriptAction::Kind::click:
        m.mouseX = a.x;
        m.mouseY = a.y;
        m.mouseButtons = a.buttons;
        break;
    case ScriptAction::Kind::keys: break;  // typed at the next keyboard read
    case ScriptAction::Kind::wait: waitUntil = m.clockMs + a.ms; break;
    case ScriptAction::Kind::shot:
        if (onShot) onShot(a.file);
        break;
    }
    m.inputChanged();
}

// After the last line, a program that keeps reading only the mouse (a
// button left held) is switched off after this many reads.
constexpr uint64_t kReadsAfterEnd = 100000;

void ScriptPlayer::step(bool keyboardRead) {
    for (;;) {
        if (!haveCurrent()) {
            if (keyboardRead || ++readsAfterEnd > kReadsAfterEnd) throw PowerOff{};
            return;
        }
        if (!started) {
            // A line starts when the program next polls for input (a poll
            // reads the keyboard first), so that the program has finished
            // with the line before, as a person would wait for it. While a
            // button is held, a line may also start at a read of the mouse
            // alone: that is how a drag goes on while the program waits for
            // the release. A screenshot always waits for the poll.
            if (!keyboardRead && (m.mouseButtons == 0 || current.kind == ScriptAction::Kind::shot)) return;
            started = true;
            apply();
        } else if (currentDone()) {
            ++index;
            fetched = false;
            started = false;
            continue;
        }
        const ScriptAction& a = current;
        if (a.kind == ScriptAction::Kind::wait && skipIdleWaits) m.skipIdlePolls(waitUntil);
        // This keyboard read starts a poll: the mouse read that ends it is
        // the one that sees a held click.
        if (a.kind == ScriptAction::Kind::click && phase == 0 && keyboardRead && polledAtMouseReads == 0)
            polledAtMouseReads = m.mouseReads + 1;
        if (a.kind == ScriptAction::Kind::keys && !keyPushed && keyboardRead) {
            keysTakenAt = m.keysTaken;
            flushesAt = m.flushes;
            readsAt = m.mouseReads;
            m.pushKey(a.keys[keyIndex].character, a.keys[keyIndex].scanCode);
            keyPushed = true;
        }
        return;
    }
}
