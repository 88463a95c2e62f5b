#include "hosts/common/pc_keys.h"

namespace {

constexpr int16_t kNoOwnKey = -1;

// One place on the keyboard: its HID usage, its KeyboardEvent.code, the
// scan code of the PC key there (set 1), and the character and scan code
// the key gives by itself when it has its own (kNoOwnKey: it types, or it
// is a modifier).
struct Place {
    uint16_t usage;
    const char* code;
    uint8_t scan;
    int16_t ownCharacter;
    uint8_t ownScan;
    bool modifier;
};

constexpr Place letter(uint16_t usage, const char* code, uint8_t scan) {
    return {usage, code, scan, kNoOwnKey, 0, false};
}
constexpr Place own(uint16_t usage, const char* code, uint8_t scan, int16_t character, uint8_t ownScan) {
    return {usage, code, scan, character, ownScan, false};
}
constexpr Place modifier(uint16_t usage, const char* code) { return {usage, code, 0, kNoOwnKey, 0, true}; }

constexpr Place kPlaces[] = {
    letter(4, "KeyA", 30),
    letter(5, "KeyB", 48),
    letter(6, "KeyC", 46),
    letter(7, "KeyD", 32),
    letter(8, "KeyE", 18),
    letter(9, "KeyF", 33),
    letter(10, "KeyG", 34),
    letter(11, "KeyH", 35),
    letter(12, "KeyI", 23),
    letter(13, "KeyJ", 36),
    letter(14, "KeyK", 37),
    letter(15, "KeyL", 38),
    letter(16, "KeyM", 50),
    letter(17, "KeyN", 49),
    letter(18, "KeyO", 24),
    letter(19, "KeyP", 25),
    letter(20, "KeyQ", 16),
    letter(21, "KeyR", 19),
    letter(22, "KeyS", 31),
    letter(23, "KeyT", 20),
    letter(24, "KeyU", 22),
    letter(25, "KeyV", 47),
    letter(26, "KeyW", 17),
    letter(27, "KeyX", 45),
    letter(28, "KeyY", 21),
    letter(29, "KeyZ", 44),
    letter(30, "Digit1", 2),
    letter(31, "Digit2", 3),
    letter(32, "Digit3", 4),
    letter(33, "Digit4", 5),
    letter(34, "Digit5", 6),
    letter(35, "Digit6", 7),
    letter(36, "Digit7", 8),
    letter(37, "Digit8", 9),
    letter(38, "Digit9", 10),
    letter(39, "Digit0", 11),
    own(40, "Enter", 28, 13, 28),
    own(41, "Escape", 1, 27, 1),
    own(42, "Backspace", 14, 8, 14),
    own(43, "Tab", 15, 9, 15),
    letter(44, "Space", 57),
    letter(45, "Minus", 12),
    letter(46, "Equal", 13),
    letter(47, "BracketLeft", 26),
    letter(48, "BracketRight", 27),
    letter(49, "Backslash", 43),
    // The key left of Enter on a European keyboard; a browser names it as
    // the US backslash.
    letter(50, nullptr, 43),
    letter(51, "Semicolon", 39),
    letter(52, "Quote", 40),
    letter(53, "Backquote", 41),
    letter(54, "Comma", 51),
    letter(55, "Period", 52),
    letter(56, "Slash", 53),
    modifier(57, "CapsLock"),
    // F11 and F12 as the enhanced keyboard's BIOS gives them.
    own(58, "F1", 0, 0, 59),
    own(59, "F2", 0, 0, 60),
    own(60, "F3", 0, 0, 61),
    own(61, "F4", 0, 0, 62),
    own(62, "F5", 0, 0, 63),
    own(63, "F6", 0, 0, 64),
    own(64, "F7", 0, 0, 65),
    own(65, "F8", 0, 0, 66),
    own(66, "F9", 0, 0, 67),
    own(67, "F10", 0, 0, 68),
    own(68, "F11", 0, 0, 133),
    own(69, "F12", 0, 0, 134),
    modifier(71, "ScrollLock"),
    // Extended keys: character 0 and the scan code.
    own(73, "Insert", 0, 0, 82),
    own(74, "Home", 0, 0, 71),
    own(75, "PageUp", 0, 0, 73),
    own(76, "Delete", 0, 0, 83),
    own(77, "End", 0, 0, 79),
    own(78, "PageDown", 0, 0, 81),
    own(79, "ArrowRight", 0, 0, 77),
    own(80, "ArrowLeft", 0, 0, 75),
    own(81, "ArrowDown", 0, 0, 80),
    own(82, "ArrowUp", 0, 0, 72),
    modifier(83, "NumLock"),
    // The keypad with Num Lock on.
    own(84, "NumpadDivide", 0, '/', 53),
    own(85, "NumpadMultiply", 0, '*', 55),
    own(86, "NumpadSubtract", 0, '-', 74),
    own(87, "NumpadAdd", 0, '+', 78),
    own(88, "NumpadEnter", 0, 13, 28),
    own(89, "Numpad1", 0, '1', 79),
    own(90, "Numpad2", 0, '2', 80),
    own(91, "Numpad3", 0, '3', 81),
    own(92, "Numpad4", 0, '4', 75),
    own(93, "Numpad5", 0, '5', 76),
    own(94, "Numpad6", 0, '6', 77),
    own(95, "Numpad7", 0, '7', 71),
    own(96, "Numpad8", 0, '8', 72),
    own(97, "Numpad9", 0, '9', 73),
    own(98, "Numpad0", 0, '0', 82),
    own(99, "NumpadDecimal", 0, '.', 83),
    letter(100, "IntlBackslash", 86),
    letter(101, "ContextMenu", 0),
    modifier(224, "ControlLeft"),
    modifier(225, "ShiftLeft"),
    modifier(226, "AltLeft"),
    modifier(227, "MetaLeft"),
    modifier(228, "ControlRight"),
    modifier(229, "ShiftRight"),
    modifier(230, "AltRight"),
    modifier(231, "MetaRight"),
    // The AltGr key of some desktops (SDL's "mode" key); a browser gives
    // AltRight there.
    modifier(257, nullptr),
};

const Place* placeOf(uint16_t usage) {
    for (const auto& p : kPlaces)
        if (p.usage == usage) return &p;
    return nullptr;
}

constexpr uint16_t kUsageA = 4, kUsageZ = 29, kUsageTab = 43;

}  // namespace

uint16_t keyPlaceFromCode(std::string_view code) {
    for (const auto& p : kPlaces)
        if (p.code != nullptr && code == p.code) return p.usage;
    return 0;
}

std::string_view keyCodeOfPlace(uint16_t usage) {
    const Place* p = placeOf(usage);
    return p != nullptr && p->code != nullptr ? std::string_view(p->code) : std::string_view();
}

uint8_t pcScanCode(uint16_t usage) {
    const Place* p = placeOf(usage);
    return p != nullptr ? p->scan : 0;
}

KeyDownResult mapKeyDown(uint16_t usage, char layoutLetter, KeyModifiers modifiers, PcKey* key) {
    const Place* p = placeOf(usage);
    if (p != nullptr && p->ownCharacter != kNoOwnKey) {
        *key = {static_cast<uint8_t>(p->ownCharacter), p->ownScan};
        if (usage == kUsageTab && modifiers.shift) *key = {0, 15};  // back tab
        return KeyDownResult::key;
    }
    if (p != nullptr && p->modifier) return KeyDownResult::modifier;
    // Ctrl+Alt is AltGr on some desktops: it types through the layout.
    if (modifiers.ctrl && !modifiers.alt) {
        // The letter a key stands for under Ctrl: the layout's letter when
        // it has one, else the letter at the key's place.
        int letterIndex = -1;
        if (layoutLetter >= 'a' && layoutLetter <= 'z')
            letterIndex = layoutLetter - 'a';
        else if (usage >= kUsageA && usage <= kUsageZ)
            letterIndex = usage - kUsageA;
        if (letterIndex < 0) return KeyDownResult::nothing;
        *key = {static_cast<uint8_t>(letterIndex + 1), pcScanCode(usage)};
        return KeyDownResult::key;
    }
    // Every other key types what the layout says, through the text input.
    return KeyDownResult::text;
}

std::vector<PcKey> mapTextInput(const std::string& utf8, uint8_t scanCode) {
    std::vector<PcKey> keys;
    for (unsigned char c : utf8)
        // Bytes of a multi-byte character are all >= 0x80 and drop out.
        if (c >= 32 && c <= 126) keys.push_back({c, scanCode});
    return keys;
}
