#include "tools/sfxtool/export/header.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "bank/play_writes.h"
#include "opl/voice.h"

namespace {

// The keywords of every C standard (C89 to C23) and every C++ standard
// (C++98 to C++23, the alternative tokens included), and the macros of the
// standard C headers that stand for keywords (<stdbool.h>, <complex.h>,
// <stdnoreturn.h>): none of them can name a table that both languages
// compile. The keywords that start with an underscore are reserved anyway.
const char* const kKeywords[] = {
    // C89
    "auto", "break", "case", "char", "const", "continue", "default", "do", "double", "else", "enum", "extern", "float",
    "for", "goto", "if", "int", "long", "register", "return", "short", "signed", "sizeof", "static", "struct", "switch",
    "typedef", "union", "unsigned", "void", "volatile", "while",
    // C99, C11, C23
    "inline", "restrict", "alignas", "alignof", "bool", "constexpr", "false", "nullptr", "static_assert",
    "thread_local", "true", "typeof", "typeof_unqual",
    // macros of the C headers
    "complex", "imaginary", "noreturn",
    // C++98 to C++23
    "and", "and_eq", "asm", "bitand", "bitor", "catch", "char8_t", "char16_t", "char32_t", "class", "compl", "concept",
    "consteval", "constinit", "const_cast", "co_await", "co_return", "co_yield", "decltype", "delete", "dynamic_cast",
    "explicit", "export", "friend", "mutable", "namespace", "new", "noexcept", "not", "not_eq", "operator", "or",
    "or_eq", "private", "protected", "public", "reinterpret_cast", "requires", "static_cast", "template", "this",
    "throw", "try", "typeid", "typename", "using", "virtual", "wchar_t", "xor", "xor_eq"};

bool isKeyword(const std::string& text) {
    for (const char* k : kKeywords)
        if (text == k) return true;
    return false;
}

}  // namespace

std::string whyNotTableName(const std::string& text) {
    if (text.empty()) return "it is empty";
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
        bool digit = c >= '0' && c <= '9';
        if (!letter && !(digit && i > 0)) return "a C identifier is a letter or _, then letters, digits or _";
    }
    if (isKeyword(text)) return "it is a keyword of C or C++";
    if (text == "main") return "a program's main() could not include the header";
    // C reserves every name with a leading underscore at file scope, and C++
    // every name holding two in a row; the header adds _effect, _EFFECTS and
    // _SFX_H to the name, so a name that ends in one would give two.
    if (text[0] == '_') return "a name with a leading underscore is reserved";
    if (text.find("__") != std::string::npos) return "a name with two underscores in a row is reserved";
    if (text.back() == '_') return "the header's names " + text + "_effect and the like would hold two underscores";
    return "";
}

std::string tableNameForBank(const std::string& bankFileName) {
    std::string base = bankFileName, ident;
    size_t dot = base.rfind('.');
    if (dot != std::string::npos && dot > 0) base = base.substr(0, dot);
    // Lower case; any other character becomes one underscore between words.
    for (char c : base) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (ok)
            ident += c;
        else if (!ident.empty() && ident.back() != '_')
            ident += '_';
    }
    if (!ident.empty() && ident.back() == '_') ident.pop_back();
    if (ident.empty()) return "sfx";
    return whyNotTableName(ident).empty() ? ident : "sfx_" + ident;
}

std::vector<HeaderEffect> headerEffects(const Bank& bank) {
    std::vector<HeaderEffect> effects;
    for (const EffectRecord& r : bank.effects) effects.push_back({r.channel, recordWrites(r), recordLengthMs(r)});
    return effects;
}

std::string cHeader(const std::string& ident, const std::string& bankName, const std::vector<HeaderEffect>& effects,
                    bool asPlayed) {
    std::string guard;
    for (char c : ident) guard += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    const std::string macros = guard;
    guard += "_SFX_H";
    // The bank's name goes into a comment: nothing in it may end the comment.
    std::string bank;
    for (char c : bankName) {
        unsigned char u = static_cast<unsigned char>(c);
        bank += (u < 0x20 || u >= 0x7F) ? '?' : c;
    }
    for (size_t at; (at = bank.find("*/")) != std::string::npos;) bank[at + 1] = '_';

    const std::string& id = ident;
    std::string h;
    h += "/* " + id + ": the " + std::to_string(effects.size()) + " sound effects of the bank " + bank +
         ",\n * as the OPL2 register writes that play each of them. Made by sfxtool.\n"
         " *\n"
         " * With sfxed's player (player/sfxplay.h and sfxplay.c, included first):\n"
         " *\n"
         " *     SfxEffect e;\n"
         " *     sfxEffectFromPairs(&e, &" +
         id + "[n].writes[0][0], " + id + "[n].count, " + id +
         "[n].length_ms);\n"
         " *     sfxPlayEffect(&e, SFX_OWN_CHANNEL);   (or on a channel 0 to 8 of your choice)\n"
         " *\n"
         " * By hand, on an AdLib card (the OPL2 at ports 0x388 and 0x389), write\n"
         " * effect n's count (address, value) pairs in order, each like this:\n"
         " *     write the address to port 0x388, then read port 0x388 6 times;\n"
         " *     write the value to port 0x389, then read port 0x388 35 times.\n"
         " * The reads are the pause the chip needs after each write. The first pair\n"
         " * releases the key of the effect's channel and the last one sets it again,\n"
         " * so every play restarts the note. An effect whose count is 0 has no\n"
         " * channel of the chip (0 to 8) and plays nothing. With outp and inp\n"
         " * (Microsoft C, Open Watcom; outportb and inportb in Borland C and DJGPP):\n"
         " *\n"
         " *     const struct " +
         id + "_effect *e = &" + id +
         "[n];\n"
         " *     for (i = 0; i < e->count; i++) {\n"
         " *         outp(0x388, e->writes[i][0]);\n"
         " *         for (k = 0; k < 6; k++) inp(0x388);\n"
         " *         outp(0x389, e->writes[i][1]);\n"
         " *         for (k = 0; k < 35; k++) inp(0x388);\n"
         " *     }\n"
         " *\n"
         " * length_ms is how long the effect sounds by the chip's envelope rates,\n"
         " * in ms (rounded up), until it has faded out: the time after which its\n"
         " * channel is free. " +
         macros +
         "_FOREVER: it never ends by itself, and only a key-off\n"
         " * (its 0xB0 with bit 5 clear) or another play on its channel ends it.\n"
         " *\n";
    if (asPlayed)
        h += " * These are exactly the writes of the editor. They never write register\n"
             " * 0x01: an OPL2 (AdLib, Sound Blaster 1.x, 2.0 and Pro) plays the wave\n"
             " * forms 1 to 3 of an effect only once 0x01 = 0x20 (wave-select enable) has\n"
             " * been written, and as sines before; an OPL3 (Sound Blaster Pro 2, 16 and\n"
             " * later) plays them either way.\n";
    else
        h += " * Once, before the first effect, write the pairs of " + id +
             "_init the same way\n"
             " * (" +
             macros +
             "_INIT_COUNT of them; sfxInit() of the player does it): 0x01 = 0x20,\n"
             " * wave-select enable, lets an OPL2 (AdLib, Sound Blaster 1.x, 2.0 and Pro)\n"
             " * play the wave forms 1 to 3 that an effect may use; without it they sound\n"
             " * as sines there. An OPL3 (Sound Blaster Pro 2, 16 and later) plays them\n"
             " * either way. Music that uses wave forms needs the same write, and it\n"
             " * changes nothing else; a music driver that writes 0x01 = 0 turns the\n"
             " * wave forms off again.\n";
    h += " *\n"
         " * Every effect also writes 0xBD = 0xC0 (pair 11). The chip has one 0xBD for\n"
         " * all its channels: the write turns deep tremolo and deep vibrato on for\n"
         " * every channel and rhythm mode off, which silences the drums of music in\n"
         " * rhythm mode and gives channels 6 to 8 back to melody. A game whose music\n"
         " * sets 0xBD itself can write the music's value in that pair instead\n"
         " * (sfxSetRhythm of the player).\n"
         " */\n"
         "#ifndef " +
         guard + "\n#define " + guard + "\n\n";
    h += "/* bcc has no const; sfxplay.h uses the same macro. */\n"
         "#ifndef SFX_CONST\n#if defined(__BCC__)\n#define SFX_CONST\n#else\n#define SFX_CONST "
         "const\n#endif\n#endif\n\n";
    h += "#define " + macros + "_EFFECTS " + std::to_string(effects.size()) + "\n";
    h += "/* the length_ms of an effect that never ends by itself */\n#define " + macros + "_FOREVER 0xFFFF\n\n";
    char pair[32];
    if (!asPlayed) {
        std::snprintf(pair, sizeof pair, "{{0x%02X, 0x%02X}}", kWaveSelectEnable.reg, kWaveSelectEnable.value);
        h += "/* once, before any effect: wave-select enable */\n#define " + macros +
             "_INIT_COUNT 1\nstatic SFX_CONST unsigned char " + id + "_init[1][2] = " + pair + ";\n\n";
    }
    h += "struct " + id +
         "_effect {\n"
         "    int channel;                 /* the chip channel, 0 to 8 */\n"
         "    int count;                   /* pairs to write: 15, or 0 when there is no such channel */\n"
         "    unsigned int length_ms;      /* how long it sounds; " +
         macros +
         "_FOREVER: it never ends by itself */\n"
         "    unsigned char writes[15][2]; /* (address, value) in the order of writing */\n"
         "};\n\n";
    h += "static SFX_CONST struct " + id + "_effect " + id + "[" + std::to_string(effects.size()) + "] = {\n";
    for (size_t n = 0; n < effects.size(); ++n) {
        const HeaderEffect& e = effects[n];
        h += "    /* effect " + std::to_string(n);
        if (e.writes.empty()) h += ": channel " + std::to_string(e.channel) + " is not 0 to 8, it plays nothing";
        h += " */\n    {" + std::to_string(e.channel) + ", " + std::to_string(e.writes.size()) + ", " +
             (e.lengthMs == kLengthForever ? macros + "_FOREVER" : std::to_string(e.lengthMs)) + ", {";
        if (e.writes.empty()) h += "{0x00, 0x00}";
        for (size_t i = 0; i < e.writes.size(); ++i) {
            h += i == 0 ? "\n        " : i % 5 == 0 ? ",\n        " : ", ";
            std::snprintf(pair, sizeof pair, "{0x%02X, 0x%02X}", e.writes[i].reg, e.writes[i].value);
            h += pair;
        }
        if (!e.writes.empty()) h += "\n    ";
        h += "}}";
        h += n + 1 < effects.size() ? ",\n" : "\n";
    }
    h += "};\n\n#endif\n";
    return h;
}

std::string bankHeader(const Bank& bank, const std::string& bankName, const std::string& ident, bool asPlayed) {
    return cHeader(ident.empty() ? tableNameForBank(bankName) : ident, bankName, headerEffects(bank), asPlayed);
}
