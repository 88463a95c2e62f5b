#include "tools/sfxtool/export/asm.h"

#include <cstdio>

#include "bank/play_writes.h"
#include "opl/voice.h"
#include "tools/sfxtool/cli/arguments.h"
#include "tools/sfxtool/cli/commands.h"

namespace {

// The text of a comment line: no line end may come from the bank's name.
std::string commentText(const std::string& text) {
    std::string s;
    for (char c : text) {
        unsigned char u = static_cast<unsigned char>(c);
        s += (u < 0x20 || u >= 0x7F) ? '?' : c;
    }
    return s;
}

std::string upper(const std::string& s) {
    std::string u;
    for (char c : s) u += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    return u;
}

}  // namespace

std::string nasmInclude(const std::string& id, const std::string& bankName, const std::vector<HeaderEffect>& effects,
                        bool asPlayed) {
    const std::string macros = upper(id);
    std::string s;
    s += "; " + id + ": the " + std::to_string(effects.size()) + " sound effects of the bank " + commentText(bankName) +
         " for nasm: the OPL2 register\n"
         "; writes that play each of them, and real-mode routines that make them. Made\n"
         "; by sfxtool.\n"
         ";\n";
    if (!asPlayed) s += ";     call " + id + "_init       ; once: 0x01 = 0x20, wave-select enable\n";
    s += ";     mov  bx, 3\n"
         ";     call " +
         id +
         "_play       ; effect 3, on its own channel\n"
         ";     call " +
         id +
         "_length     ; AX = how long it sounds, in ms\n"
         ";     ...\n"
         ";     call " +
         id +
         "_stop       ; key-off of effect 3's channel\n"
         ";\n"
         "; The routines keep every register but the result in AX, and take the\n"
         "; tables from DS (as in a .COM program). A play writes the effect's\n"
         "; (register, value) pairs with " +
         id +
         "_write: the register to port 0x388, 6\n"
         "; reads of port 0x388, the value to port 0x389, 35 reads of port 0x388. An\n"
         "; effect without a channel of the chip (0 to 8) has no pairs and plays\n"
         "; nothing. " +
         macros +
         "_FOREVER as a length: it never ends by itself.\n"
         ";\n";
    if (asPlayed)
        s += "; These are exactly the writes of the editor; they never write 0x01, so an\n"
             "; OPL2 plays every wave form as a sine.\n";
    else
        s += "; Without " + id +
             "_init an OPL2 (AdLib, Sound Blaster 1.x to Pro) plays the\n"
             "; wave forms 1 to 3 as sines; music that uses wave forms needs it too.\n";
    s += "; Every effect writes 0xBD = 0xC0 (its 11th pair), which all channels share:\n"
         "; deep tremolo and vibrato on, rhythm mode off (the drums of music stop).\n"
         "\n"
         "%ifndef " +
         macros +
         "_SFX_INC\n"
         "%define " +
         macros +
         "_SFX_INC\n"
         "\n" +
         macros + "_EFFECTS equ " + std::to_string(effects.size()) + "\n" + macros +
         "_FOREVER equ 0xFFFF\n"
         "\n"
         "; The effects: the address of each; then each: its count of pairs (15, or 0),\n"
         "; its length in ms, its pairs in the order of writing.\n" +
         id + "_effects:\n";
    for (size_t n = 0; n < effects.size(); ++n)
        s += std::string(n % 8 == 0 ? "    dw " : ", ") + id + "_fx" + std::to_string(n) +
             (n % 8 == 7 || n + 1 == effects.size() ? "\n" : "");
    char pair[16];
    for (size_t n = 0; n < effects.size(); ++n) {
        const HeaderEffect& e = effects[n];
        s += id + "_fx" + std::to_string(n) + ":";
        if (e.writes.empty()) s += " ; channel " + std::to_string(e.channel) + " is not 0 to 8: it plays nothing";
        s += "\n    db " + std::to_string(e.writes.size()) + "\n    dw " +
             (e.lengthMs == kLengthForever ? macros + "_FOREVER" : std::to_string(e.lengthMs)) + "\n";
        for (size_t i = 0; i < e.writes.size(); ++i) {
            std::snprintf(pair, sizeof pair, "0x%02X, 0x%02X", e.writes[i].reg, e.writes[i].value);
            s += std::string(i % 5 == 0 ? "    db " : ", ") + pair + (i % 5 == 4 ? "\n" : "");
        }
    }
    s += "\n"
         "; Writes AH to the register AL.\n" +
         id +
         "_write:\n"
         "    push cx\n"
         "    push dx\n"
         "    mov dx, 0x388\n"
         "    out dx, al\n"
         "    mov cx, 6\n"
         ".address:\n"
         "    in al, dx\n"
         "    loop .address\n"
         "    inc dx\n"
         "    mov al, ah\n"
         "    out dx, al\n"
         "    dec dx\n"
         "    mov cx, 35\n"
         ".value:\n"
         "    in al, dx\n"
         "    loop .value\n"
         "    pop dx\n"
         "    pop cx\n"
         "    ret\n"
         "\n";
    if (!asPlayed) {
        char init[16];
        std::snprintf(init, sizeof init, "0x%02X%02X", kWaveSelectEnable.value, kWaveSelectEnable.reg);
        s += "; 0x01 = 0x20, once before the first effect.\n" + id +
             "_init:\n"
             "    push ax\n"
             "    mov ax, " +
             init + "\n    call " + id +
             "_write\n"
             "    pop ax\n"
             "    ret\n"
             "\n";
    }
    s += "; SI = the table of effect BX.\n" + id +
         "_find:\n"
         "    push bx\n"
         "    shl bx, 1\n"
         "    mov si, [" +
         id +
         "_effects + bx]\n"
         "    pop bx\n"
         "    ret\n"
         "\n"
         "; Plays effect BX (0 to " +
         std::to_string(effects.size() - 1) + ").\n" + id +
         "_play:\n"
         "    push ax\n"
         "    push cx\n"
         "    push si\n"
         "    call " +
         id +
         "_find\n"
         "    xor cx, cx\n"
         "    mov cl, [si]\n"
         "    add si, 3\n"
         "    cld\n"
         "    jcxz .done\n"
         ".pair:\n"
         "    lodsw\n"
         "    call " +
         id +
         "_write\n"
         "    loop .pair\n"
         ".done:\n"
         "    pop si\n"
         "    pop cx\n"
         "    pop ax\n"
         "    ret\n"
         "\n"
         "; Keys off effect BX's channel: its last pair with the key bit clear.\n" +
         id +
         "_stop:\n"
         "    push ax\n"
         "    push si\n"
         "    call " +
         id +
         "_find\n"
         "    cmp byte [si], 0\n"
         "    je .done\n"
         "    mov ax, [si + 3 + 2 * 14]\n"
         "    and ah, 0x1F\n"
         "    call " +
         id +
         "_write\n"
         ".done:\n"
         "    pop si\n"
         "    pop ax\n"
         "    ret\n"
         "\n"
         "; AX = the length of effect BX in ms.\n" +
         id +
         "_length:\n"
         "    push si\n"
         "    call " +
         id +
         "_find\n"
         "    mov ax, [si + 1]\n"
         "    pop si\n"
         "    ret\n"
         "\n"
         "%endif\n";
    return s;
}

namespace {

struct AsmOptions {
    std::string bank, out, name;
    bool asPlayed = false;
};

int runAsm(const AsmOptions& o) {
    return writeTables("asm", "labels", o.bank, o.out, o.name,
                       [&](const std::string& ident, const std::string& bankName, const std::vector<HeaderEffect>& e) {
                           return nasmInclude(ident, bankName, e, o.asPlayed);
                       });
}

}  // namespace

void addAsmCommand(CLI::App& app) {
    static AsmOptions options;
    CLI::App* a = app.add_subcommand("asm", "Write the register writes of all 26 effects as a nasm include file");
    a->add_option("BANK", options.bank, "The bank file (.SFX)")->required();
    a->add_option("OUT", options.out, "The .inc file")->required();
    a->add_option("--name", options.name, "The prefix of the labels (default: the bank's name, game for GAME.SFX)");
    a->add_flag("--as-played", options.asPlayed, "Only the editor's writes: no NAME_init (0x01 = 0x20)");
    a->footer(
        "The include holds each effect's pairs and length and the real-mode routines NAME_init,\n"
        "NAME_play, NAME_stop and NAME_length (BX = the effect) for 16-bit programs.");
    registerCommand(a, [] { return runAsm(options); });
}
