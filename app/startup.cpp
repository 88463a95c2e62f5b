#include "app/startup.h"

#include <cstdint>

#include "app/main_loop.h"
#include "app/menu.h"
#include "machine/module_reset.h"
#include "editor/main_screen.h"
#include "editor/panel.h"
#include "files/bank_file.h"
#include "machine/platform.h"
#include "screen/graphics.h"
#include "screen/input.h"
#include "sound/chip.h"
#include "sound/effect_table.h"
#include "sound/register_string.h"

std::string noticeTexts[kNoticeCount + 1];
std::string currentFileName;

namespace {
const ModuleReset reset("start-up", [] {
    for (std::string& text : noticeTexts) text.clear();
    currentFileName.clear();
});
}  // namespace

namespace {

// The notice texts are stored scrambled: each byte c of a text of length L
// stands for (c + L) XOR kNoticeMask.
constexpr uint8_t kNoticeMask = 0xA5;
constexpr int kNoticeLengths[kNoticeCount] = {17, 21, 17, 10, 21, 13, 21};
const uint8_t kScrambledNotices[kNoticeCount][21] = {
    {0xC5, 0xB2, 0xCC, 0xAF, 0xB0, 0x8E, 0x74, 0xD9, 0xE4, 0xD8, 0x86, 0x74, 0xC5, 0xB9, 0xBF, 0xBA, 0xB0},
    {0xAB, 0xAE, 0xAE, 0xAB, 0xB1, 0xBC, 0xC1, 0x70, 0xAE, 0xB5, 0xC2,
     0x70, 0xCF, 0xAC, 0xD4, 0xB7, 0xB2, 0x75, 0xE1, 0xD2, 0x76},
    {0xD5, 0xB8, 0xBB, 0xB5, 0xBD, 0x8E, 0x74, 0xAF, 0xB0, 0xBB, 0xC0, 0x74, 0xC2, 0xB3, 0xB8, 0xBF, 0xAF},
    {0xED, 0xC2, 0xB8, 0xC3, 0xC7, 0x8E, 0xCB, 0xBF, 0xBA, 0xD2},
    {0xCF, 0xC2, 0xC2, 0xB5, 0xBD, 0xC1, 0x70, 0xC1, 0xBC, 0xAB, 0xC0,
     0x74, 0x70, 0xB2, 0xAF, 0xC2, 0xC1, 0x70, 0xC1, 0xAB, 0xBC},
    {0x8A, 0x86, 0x78, 0xB6, 0xD0, 0x78, 0xB7, 0x78, 0xBA, 0xB7, 0xBE, 0xC1, 0x7E},
    {0xCB, 0xC1, 0xB1, 0x70, 0xBF, 0xBB, 0xB7, 0xBC, 0xC1, 0x89, 0x70,
     0xDF, 0xBB, 0xB7, 0xBC, 0x70, 0xAF, 0xC1, 0xB9, 0xC1, 0x76},
};

}  // namespace

void unscrambleNoticeTexts() {
    for (int t = 0; t < kNoticeCount; ++t) {
        int length = kNoticeLengths[t];
        std::string text;
        for (int i = 0; i < length; ++i)
            text.push_back(static_cast<char>((kScrambledNotices[t][i] + length) ^ kNoticeMask));
        noticeTexts[t + 1] = text;
    }
}

std::string bankNameFromCommandTail(const std::string& tail) {
    size_t start = 0;
    while (start < tail.size() && tail[start] == ' ') ++start;
    std::string s;
    for (size_t i = start; i < tail.size(); ++i) {
        char c = tail[i];
        s.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
    }
    while (!s.empty() && s.back() == ' ') s.pop_back();
    if (s.empty()) return "";
    size_t backslash = s.rfind('\\');
    if (backslash != std::string::npos) s = s.substr(backslash + 1);
    size_t dot = s.find('.');
    if (dot != std::string::npos) s = s.substr(0, dot);
    return s + ".SFX";
}

void runEditor() {
    enterGraphicsMode();
    unscrambleNoticeTexts();
    fillChannelRegisterMap();
    initEffectTable();
    prepareMixer();

    currentFileName.clear();
    currentBankFile = {};
    std::string name = bankNameFromCommandTail(dosCommandTail());
    BankLoad loaded;
    if (!name.empty() && fileExists(name) == 1) {
        // The whole file is read before anything changes: a bank that cannot
        // be read leaves the start values and no file name, so a later Save
        // cannot overwrite it with them.
        std::string reason;
        if (loadBank(name, &reason, &loaded)) {
            currentFileName = name;
            currentBankFile = loaded.file;
        } else {
            dosWriteLineToConsole("sfxed: cannot load " + name + ": " + reason);
        }
    }

    drawMainScreen();
    drawPanel();
    playRegisterString(encodeEffect(currentEffect));
    // The mouse is looked for last, on purpose: without one, the
    // screen is drawn and effect 0 sounds before the program says so and ends.
    mouseService(kMouseDetect);
    mouseService(kMouseShow);
    if (!loaded.looksLikeBank) {
        mouseService(kMouseHide);
        noteNotABank(name, 8);
        mouseService(kMouseShow);
    }
    mainLoop();
}

void shutDown() {
    silenceAllChannels();
    enterTextMode();
    dosExit(0);
}
