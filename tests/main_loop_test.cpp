#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "hosts/headless/headless.h"
#include "app/run_editor.h"
#include "bank/register_text.h"
#include "editor/main_screen.h"
#include "hosts/headless/script.h"
#include "sound/effect_table.h"
#include "support/editor_scripts.h"
#include "support/test_support.h"

namespace {

// Every play writes 0xC0 to register 0xBD once; silencing writes 0 there.
int plays(const EditorRun& run) {
    int n = 0;
    for (const auto& w : chipWrites(run)) n += w.reg == 0xBD && w.value == 0xC0;
    return n;
}

EffectRecord defaults() {
    initEffectTable();
    return EffectTable[0];
}

EditorRun run(const std::string& script, const std::string& tail = "") {
    ScratchDir dir;
    return runEditorScript(dir.path(), tail, script);
}

}  // namespace

TEST(MainLoop, ClickThenRightClickPlaysTheNewValue) {
    // Modulator Attack right arrow: 11 -> 12, heard in token 6 (0x60 gets 0xC7).
    EditorRun r = run("click 420 270\nclick 600 300 right\n");
    EXPECT_EQ(EffectTable[0].modAttack, 12);
    std::vector<OplWrite> w = chipWrites(r);
    ASSERT_EQ(w.size(), 30u);
    EXPECT_EQ(w[15 + 5], (OplWrite{0x60, 0xC7}));
    EXPECT_EQ(w[29], (OplWrite{0xB0, 0x37}));
    EXPECT_EQ(r.hideLevel, 0);  // the pointer is shown again
}

TEST(MainLoop, HeldButtonStepsOncePerPassAndPlaysOnce) {
    defaults();
    // Held on the Carrier Attack right arrow (4 -> at most 15): a step after
    // every repeat pause of more than 0.15 s.
    EditorRun held = run("move 530 270\npress\nwait 800\nrelease\n");
    int steps = EffectTable[0].carAttack - 4;
    EXPECT_GE(steps, 4);
    EXPECT_LE(steps, 6);
    EditorRun longer = run("move 530 270\npress\nwait 5000\nrelease\n");
    EXPECT_EQ(EffectTable[0].carAttack, 15);
    // Held on Play Fx: one play (besides start-up's), because it waits for the release.
    EditorRun play = run("move 100 150\npress\nwait 2000\nrelease\n");
    EXPECT_EQ(plays(play), 2);
}

TEST(MainLoop, PressOnPlayReleaseOverAControl) {
    EditorRun r = run("move 100 150\npress\nmove 420 270\nrelease\n");
    EXPECT_EQ(plays(r), 2);
    EXPECT_EQ(EffectTable[0].modAttack, 12);
}

TEST(MainLoop, StopFxSilencesEveryChannel) {
    EditorRun r = run("click 200 150\n");
    std::vector<OplWrite> w = chipWrites(r);
    ASSERT_EQ(w.size(), 15u + 135u);
    for (size_t i = 15; i < w.size(); ++i) EXPECT_EQ(w[i].value, 0);
}

TEST(MainLoop, EnterActsAsALeftClickAndEscEnds) {
    EditorRun r = run("move 530 270\nkey Enter\nkey Esc\nclick 530 270\n");
    EXPECT_TRUE(r.ended);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(EffectTable[0].carAttack, 5);  // the Enter, not the click after Esc
    EXPECT_EQ(chipWrites(r).size(), 15u);    // Esc does not silence the chip
}

TEST(MainLoop, OtherKeysAndBothButtonsDoNothing) {
    const EffectRecord start = defaults();
    EditorRun r = run("move 530 270\nkey a Up F1 Space\npress both\nwait 500\nrelease\nclick 530 270 right\n");
    EXPECT_EQ(EffectTable[0], start);
    EXPECT_EQ(plays(r), 2);
}

TEST(MainLoop, FxNumberSelectsWithoutPlaying) {
    EditorRun r = run("click 265 100\nclick 265 100\n");
    EXPECT_EQ(currentEffect, 2);
    EXPECT_EQ(plays(r), 1);
    EditorRun right = run("click 265 100\nclick 300 300 right\n");
    std::vector<OplWrite> w = chipWrites(right);
    ASSERT_EQ(w.size(), 30u);
    EXPECT_EQ(w[29], (OplWrite{0xB0, 0x20}));  // effect 1 is all zero: key on, block 0
}

namespace {

// A machine whose time of day reads the given values one after another
// (then ever later ones), counting the reads.
class ScriptedClock : public HeadlessBackend {
public:
    explicit ScriptedClock(std::vector<int32_t> readings) : readings(std::move(readings)) {}
    int32_t timeOfDay() override {
        const int32_t later = static_cast<int32_t>(100 * (reads + 1 - readings.size()));
        const int32_t t = reads < readings.size() ? readings[reads] : readings.back() + later;
        ++reads;
        return t;
    }
    size_t reads = 0;

private:
    std::vector<int32_t> readings;
};

// How many times the repeat pause after one click reads the time of day
// before the program polls again (the session reads it nowhere else).
size_t pauseReads(const std::vector<int32_t>& readings) {
    ScratchDir dir;
    ScriptedClock m(readings);
    Script script;
    std::string error;
    EXPECT_TRUE(parseScript("click 420 270\n", &script, &error)) << error;
    ScriptPlayer player(m, script);
    m.onInputRequest = [&](bool keyboard) { player.step(keyboard); };
    runEditorHeadless(m, dir.path());
    EXPECT_EQ(EffectTable[0].modAttack, 12);  // the click was handled
    return m.reads;
}

}  // namespace

// The pause lasts until the time of day has moved on by more than 15
// hundredths from its first reading, either way.
TEST(MainLoop, RepeatPauseEndsOnlyPastFifteenHundredths) {
    EXPECT_EQ(pauseReads({1000, 1001, 1014, 1015, 1016}), 5u);  // 15 does not end it, 16 does
    EXPECT_EQ(pauseReads({1000, 1015, 1015, 1017}), 4u);
    EXPECT_EQ(pauseReads({1000, 985, 984}), 3u);  // a clock set back
    // Over midnight (8640000 hundredths a day) the difference is large: the
    // pause ends at once.
    EXPECT_EQ(pauseReads({8639995, 2}), 2u);
}

namespace {

// A bank no other test uses: every field of every effect in its range, and
// effect 1 far from the start values.
std::vector<EffectRecord> offeredRecords() {
    std::vector<EffectRecord> bank(kEffectCount);
    for (int n = 0; n < kEffectCount; ++n)
        for (int k = 1; k <= kFieldCount; ++k)
            effectField(bank[static_cast<size_t>(n)], k) = static_cast<int16_t>((3 * n + k) % (fieldMaximum(k) + 1));
    return bank;
}

std::string textOf(const std::vector<EffectRecord>& bank) {
    std::vector<std::string> lines;
    for (const EffectRecord& r : bank) lines.push_back(encodeRecord(r));
    return bankText(lines);
}

// A headless machine that hands the program a bank, as the web page does
// for Undo and its sound tools, from the first look after it is armed.
class OfferingMachine : public HeadlessBackend {
public:
    std::vector<EffectRecord> bank;
    bool armed = false;
    int offers = 0;
    size_t portsAtOffer = 0, chipWritesAtOffer = 0;

private:
    bool offeredBank(EffectRecord* table) override {
        if (!armed) return false;
        armed = false;
        ++offers;
        std::copy(bank.begin(), bank.end(), table);
        portsAtOffer = portLog.size();
        chipWritesAtOffer = opl.log.size();
        return true;
    }
};

}  // namespace

// A bank offered while the main screen waits replaces the bank in the
// editor: the current effect and the file name stay, the panel is drawn as
// after a click (the screen is the one the same clicks give on that bank
// loaded from its file), and nothing reaches a port or the drive.
TEST(MainLoop, AnOfferedBankIsTakenWhileTheMainScreenWaits) {
    const std::vector<EffectRecord> offered = offeredRecords();
    const std::string script = "click 265 100\nwait 500\n";  // Fx number up: effect 1
    ScratchDir dir;
    const std::string start = bankText(defaultBank());
    dir.write("BANK.SFX", start);
    OfferingMachine m;
    m.tail = "bank";
    m.bank = offered;
    Script lines;
    std::string error;
    ASSERT_TRUE(parseScript(script, &lines, &error)) << error;
    ScriptPlayer player(m, lines);
    m.onInputRequest = [&](bool keyboard) {
        player.step(keyboard);
        // The click is done; the program waits in the main loop.
        if (player.linesDone() == 1 && m.offers == 0) m.armed = true;
    };
    runEditorHeadless(m, dir.path());
    ASSERT_EQ(m.offers, 1);
    for (int n = 0; n < kEffectCount; ++n) EXPECT_EQ(EffectTable[n], offered[static_cast<size_t>(n)]) << n;
    EXPECT_EQ(currentEffect, 1);
    EXPECT_EQ(currentFileName, "BANK.SFX");
    EXPECT_EQ(m.portLog.size(), m.portsAtOffer);
    EXPECT_EQ(m.opl.log.size(), m.chipWritesAtOffer);
    EXPECT_EQ(m.hideLevel, 0);  // the pointer is shown again
    EXPECT_EQ(dir.read("BANK.SFX"), start);

    ScratchDir loaded;
    loaded.write("BANK.SFX", textOf(offered));
    EditorRun same = runEditorScript(loaded.path(), "bank", script);
    EXPECT_TRUE(m.screen == same.screen) << "the panel is not the one the offered bank shows";
    EXPECT_EQ(currentEffect, 1);
}
