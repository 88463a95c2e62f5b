// The board sinks with the editor on the headless machine, against the
// simulated boards of both protocols: the board gets its reset, then
// exactly the writes of the machine's write log, and at the end the keys
// off; its chip sounds as the emulated chip does; a board unplugged, a
// board that reads slowly, a board that falls too far behind.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "bank/bank.h"
#include "opl/board_sink.h"
#include "opl/chip_facts.h"
#include "opl/fallback_sink.h"
#include "opl/recording_sink.h"
#include "opl/retrowave_sink.h"
#include "opl/serial_board_sink.h"
#include "support/editor_scripts.h"
#include "support/simulated_board.h"
#include "support/test_support.h"
#include "tools/sfxtool/design/recipes.h"

namespace {

using Event = SimulatedBoard::Event;

struct Protocol {
    const char* name;
    SimulatedBoard::Firmware firmware;
    std::unique_ptr<OplSink> (*make)(const std::string& path, std::string* error);
    const BoardProtocol& protocol;
    // What the chip gets of the sink's start, decoded as the firmware does.
    std::vector<Event> (*start)();
};

std::vector<Event> serialStart() {
    std::vector<Event> events;
    for (const BoardWrite& w : serialBoardStartWrites())
        events.push_back({false, (w.reg >> 9) & 1, static_cast<uint16_t>(w.reg & 0x1FF), w.value});
    return events;
}

// The chip reset twice (the expander's set-up drives /IC low as its pins
// become outputs, still latched low, before it sets them high; then the
// reset itself), and the OPL2 mode said once more.
std::vector<Event> retroWaveStart() { return {{true, 0, 0, 0}, {true, 0, 0, 0}, {false, 0, 0x105, 0x00}}; }

const Protocol kProtocols[] = {
    {"serial", SimulatedBoard::Firmware::serialPassthrough, makeSerialBoardSink, kSerialBoardProtocol, serialStart},
    {"retrowave", SimulatedBoard::Firmware::retroWave, makeRetroWaveSink, kRetroWaveProtocol, retroWaveStart},
};

// Stop Fx, Play Fx and the right button.
const char* const kStopFx = "click 220 155\n";
const char* const kPlayFx = "click 110 155\n";

// A second of the chip, and the board's time before the program plays.
constexpr int kFrames = kOplNativeRateHz;
constexpr int kPreroll = 4096;

class BoardSinkTest : public ::testing::TestWithParam<Protocol> {
protected:
    std::unique_ptr<OplSink> open(SimulatedBoard& board) {
        std::string error;
        std::unique_ptr<OplSink> sink = GetParam().make(board.path(), &error);
        EXPECT_TRUE(sink) << error;
        return sink;
    }
    // How many writes of the start reach the chip.
    size_t startWrites() {
        const std::vector<Event> start = GetParam().start();
        return static_cast<size_t>(std::count_if(start.begin(), start.end(), [](const Event& e) { return !e.reset; }));
    }
    // The board's events after its start, which must be the sink's start
    // exactly.
    size_t afterStart(const std::vector<Event>& events) {
        const std::vector<Event> start = GetParam().start();
        EXPECT_GE(events.size(), start.size());
        if (events.size() < start.size()) return events.size();
        EXPECT_TRUE(std::equal(start.begin(), start.end(), events.begin())) << "the reset the board's way: " << [&] {
            std::string got;
            for (size_t i = 0; i < start.size() + 2 && i < events.size(); ++i)
                got += events[i].reset ? "reset "
                                       : std::to_string(events[i].reg) + "=" + std::to_string(events[i].value) + " ";
            return got;
        }();
        return start.size();
    }
    // Runs the editor on a fresh board and finishes the sink: what the
    // board's chip got, after the start, and the machine's writes.
    struct BoardRun {
        EditorRun run;
        std::vector<Event> events;
        size_t from = 0;
        std::vector<OplWrite> writes;  // the first bank's, after the start
        std::vector<int> keyedOn;      // at the end
    };
    BoardRun runOnBoard(const std::string& dir, const std::string& tail, const std::string& script) {
        SimulatedBoard board(GetParam().firmware);
        BoardRun r;
        std::unique_ptr<OplSink> sink = open(board);
        if (!sink) return r;
        r.run = runEditorScriptInto(*sink, dir, tail, script);
        sink->finish();
        EXPECT_TRUE(board.waitUntilIdle());
        r.events = board.events();
        r.from = afterStart(r.events);
        r.writes = firstBankWrites(r.events, r.from);
        r.keyedOn = board.keyedOnChannels();
        EXPECT_FALSE(sink->lost(nullptr));
        return r;
    }
};

// The writes of the log, then the keys of what still sounds off: each such
// channel's two release rates made the fastest, then its key.
void expectLogThenKeysOff(const std::vector<OplWrite>& board, const std::vector<OplWrite>& log,
                          const std::vector<int>& soundingChannels) {
    ASSERT_GE(board.size(), log.size());
    EXPECT_EQ(std::vector<OplWrite>(board.begin(), board.begin() + static_cast<std::ptrdiff_t>(log.size())), log);
    std::vector<OplWrite> tail(board.begin() + static_cast<std::ptrdiff_t>(log.size()), board.end());
    ASSERT_EQ(tail.size(), 3 * soundingChannels.size());
    for (size_t i = 0; i < soundingChannels.size(); ++i) {
        const int c = soundingChannels[i];
        EXPECT_EQ(tail[3 * i].reg, oplOperatorRegister(kOplSustainRelease, c, false));
        EXPECT_EQ(tail[3 * i + 1].reg, oplOperatorRegister(kOplSustainRelease, c, true));
        EXPECT_EQ(tail[3 * i].value & 0x0F, 0x0F);
        EXPECT_EQ(tail[3 * i + 1].value & 0x0F, 0x0F);
        EXPECT_EQ(tail[3 * i + 2].reg, oplChannelRegister(kOplKeyBlock, c));
        EXPECT_EQ(tail[3 * i + 2].value & kOplKeyOn, 0);
    }
}

// The largest magnitude of the samples from a frame on.
int peakFrom(const std::vector<int16_t>& samples, size_t from) {
    int peak = 0;
    for (size_t i = from; i < samples.size(); ++i) peak = std::max(peak, std::abs(static_cast<int>(samples[i])));
    return peak;
}

}  // namespace

TEST_P(BoardSinkTest, TheDefaultEffectAtStartUpIsTheLogAndSoundsAsTheEmulatedChip) {
    ScratchDir dir;
    BoardRun r = runOnBoard(dir.path(), "", "");
    const std::vector<OplWrite> log = chipWrites(r.run);
    ASSERT_EQ(log.size(), 15u);
    // The start-up play leaves channel 0 keyed on: the end keys it off.
    expectLogThenKeysOff(r.writes, log, {0});
    EXPECT_TRUE(r.keyedOn.empty());
    // What the board's chip makes of its reset and the log is what a
    // freshly reset emulated chip makes of the log.
    const std::vector<int16_t> board = renderBoardChip(r.events, r.from + 0, kPreroll, kFrames);
    std::vector<Event> untilTheEnd(r.events.begin(),
                                   r.events.begin() + static_cast<std::ptrdiff_t>(r.from + log.size()));
    const std::vector<int16_t> played = renderBoardChip(untilTheEnd, r.from, kPreroll, kFrames);
    const std::vector<int16_t> emulated = renderEmulated(log, kPreroll, kFrames);
    EXPECT_EQ(played, emulated);
    EXPECT_GT(peakFrom(emulated, 0), 1000);
    // With the keys off at the end, the board falls silent at once.
    EXPECT_LE(peakFrom(board, kFrames / 10), 2);
}

TEST_P(BoardSinkTest, EveryCategorysEffectIsTheLogAndSoundsAsTheEmulatedChip) {
    for (int i = 0; i < kRecipeCount; ++i) {
        SCOPED_TRACE(kRecipes[i].name);
        ScratchDir dir;
        Bank bank = startBank();
        bank[0] = drawRecipe(kRecipes[i], 1);
        bank[0].channel = static_cast<int16_t>(i % kOplChannels);
        dir.write("CAT.SFX", bankText(bank));
        BoardRun r = runOnBoard(dir.path(), "cat", "");
        const std::vector<OplWrite> log = chipWrites(r.run);
        ASSERT_EQ(log.size(), 15u);
        expectLogThenKeysOff(r.writes, log, {i % kOplChannels});
        EXPECT_TRUE(r.keyedOn.empty());
        std::vector<Event> played(r.events.begin(),
                                  r.events.begin() + static_cast<std::ptrdiff_t>(r.from + log.size()));
        const std::vector<int16_t> emulated = renderEmulated(log, kPreroll, kFrames / 2);
        EXPECT_EQ(renderBoardChip(played, r.from, kPreroll, kFrames / 2), emulated);
        EXPECT_GT(peakFrom(emulated, 0), 100);
    }
}

TEST_P(BoardSinkTest, StopFxsSilenceIsExactlyTheLogAndLeavesNothingToKeyOff) {
    ScratchDir dir;
    BoardRun r = runOnBoard(dir.path(), "", std::string(kPlayFx) + kStopFx);
    const std::vector<OplWrite> log = chipWrites(r.run);
    ASSERT_EQ(log.size(), 15u + 15u + 135u);
    EXPECT_EQ(r.writes, log);
    EXPECT_TRUE(r.keyedOn.empty());
    const std::vector<int16_t> emulated = renderEmulated(log, kPreroll, kFrames / 4);
    EXPECT_EQ(renderBoardChip(r.events, r.from, kPreroll, kFrames / 4), emulated);
}

TEST_P(BoardSinkTest, QuitLeavesEveryChannelOfTheBoardKeyedOff) {
    ScratchDir dir;
    BoardRun r = runOnBoard(dir.path(), "", std::string(kPlayFx) + kQuit + "key Down Enter\n");
    ASSERT_TRUE(r.run.ended);
    const std::vector<OplWrite> log = chipWrites(r.run);
    EXPECT_EQ(r.writes, log);  // Quit's silence keys off everything itself
    EXPECT_TRUE(r.keyedOn.empty());
}

TEST_P(BoardSinkTest, EscLeavesTheNoteToTheEndsKeysOff) {
    ScratchDir dir;
    BoardRun r = runOnBoard(dir.path(), "", std::string(kPlayFx) + "key Esc\n");
    ASSERT_TRUE(r.run.ended);
    // Esc ends the editor without its silence, as on DOS; the board's
    // channel is keyed off all the same.
    expectLogThenKeysOff(r.writes, chipWrites(r.run), {0});
    EXPECT_TRUE(r.keyedOn.empty());
}

TEST_P(BoardSinkTest, AnUnpluggedBoardIsNoticedAtTheNextWriteAndTheEmulatorGoesOn) {
    ScratchDir dir;
    SimulatedBoard board(GetParam().firmware);
    RecordingSink emulator;
    std::string error;
    std::unique_ptr<OplSink> made = GetParam().make(board.path(), &error);
    ASSERT_TRUE(made) << error;
    FallbackSink sinks(std::move(made), &emulator, false);
    std::vector<std::string> said;
    sinks.onLost = [&](const std::string& reason) { said.push_back(reason); };
    // The start-up play reaches the board; then its cable is pulled, and
    // the user plays the effect and stops it.
    const std::string script = std::string("shot unplug\n") + kPlayFx + kStopFx;
    EditorRun run = runEditorScriptInto(sinks, dir.path(), "", script, [&](const std::string&) {
        EXPECT_TRUE(board.waitForWrites(startWrites() + 15));
        board.unplug();
    });
    ASSERT_EQ(said.size(), 1u);
    EXPECT_FALSE(said[0].empty());
    EXPECT_FALSE(sinks.primaryPlays());
    EXPECT_TRUE(sinks.emulatorPlays());
    // The editor went on as without a board.
    EditorRun plain = runEditorScript(dir.path(), "", std::string("shot x\n") + kPlayFx + kStopFx);
    EXPECT_EQ(run.ports.size(), plain.ports.size());
    EXPECT_TRUE(run.ports == plain.ports);
    EXPECT_EQ(run.screen, plain.screen);
    // The emulator got the chip's state, then every write from the one at
    // which the loss was noticed: its registers end as the log leaves them.
    const std::vector<OplWrite> log = chipWrites(run);
    std::array<int, 256> expected, got;
    expected.fill(-1);
    got.fill(-1);
    for (const OplWrite& w : log) expected[w.reg] = w.value;
    for (const OplWrite& w : emulator.writes) got[w.reg] = w.value;
    EXPECT_EQ(got, expected);
    // Noticed at the first write of the play: the emulator was handed the
    // state (the start-up play, its key off) and then all of the play but
    // its first write, which the state holds.
    const size_t playWrites = 15, stopWrites = 135;
    ASSERT_GE(emulator.writes.size(), playWrites - 1 + stopWrites);
    std::vector<OplWrite> afterState(emulator.writes.end() - static_cast<std::ptrdiff_t>(playWrites - 1 + stopWrites),
                                     emulator.writes.end());
    EXPECT_EQ(afterState, std::vector<OplWrite>(log.begin() + 16, log.end()));
    sinks.finish();
}

TEST_P(BoardSinkTest, ABoardThatReadsSlowlyNeverHoldsTheEditorAndGetsEveryWriteInOrder) {
    ScratchDir dir;
    SimulatedBoard board(GetParam().firmware);
    // The board takes nothing from before the sink opens: everything the
    // editor writes waits in the sink's queue.
    board.stopReading();
    // However long the run takes on a loaded machine, the board does not
    // count as stopped meanwhile.
    std::string error;
    std::unique_ptr<BoardSink> sink = BoardSink::open(board.path(), GetParam().protocol, &error, std::chrono::hours(1));
    ASSERT_TRUE(sink) << error;
    BoardSink& boardSink = *sink;
    // If a write waited for the board, the run would not end while the
    // board reads nothing; it starts reading by itself only after a limit
    // that only a hang reaches.
    std::atomic<bool> done{false}, watchdogFired{false};
    std::thread watchdog([&] {
        for (int i = 0; i < 600 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (!done) {
            watchdogFired = true;
            board.startReading();
        }
    });
    std::string script;
    for (int i = 0; i < 5; ++i) script += std::string(kPlayFx) + kStopFx;
    EditorRun run = runEditorScriptInto(*sink, dir.path(), "", script);
    done = true;
    watchdog.join();
    EXPECT_FALSE(watchdogFired) << "a write waited for the board";
    const std::vector<OplWrite> log = chipWrites(run);
    ASSERT_EQ(log.size(), 15u + 5 * (15u + 135u));
    EXPECT_EQ(boardSink.waiting(), log.size());
    std::string reason;
    EXPECT_FALSE(sink->lost(&reason)) << reason;
    board.startReading();
    sink->finish();
    EXPECT_TRUE(board.waitUntilIdle());
    const std::vector<Event> events = board.events();
    EXPECT_EQ(firstBankWrites(events, afterStart(events)), log);
}

TEST_P(BoardSinkTest, ABoardThatFallsTooFarBehindIsLostAndKeyedOffAtTheEnd) {
    SimulatedBoard board(GetParam().firmware);
    std::string error;
    std::unique_ptr<BoardSink> sink = BoardSink::open(board.path(), GetParam().protocol, &error, std::chrono::hours(1));
    ASSERT_TRUE(sink) << error;
    // Channel 0 keyed on and a thousand writes reach the board; then it
    // stops reading, and more writes come than the queue holds.
    std::vector<OplWrite> reached = {{0xB0, 0x31}};
    for (int i = 0; i < 1000; ++i) reached.push_back({0xA8, static_cast<uint8_t>(i)});
    for (const OplWrite& w : reached) sink->write(w);
    ASSERT_TRUE(board.waitForWrites(startWrites() + reached.size()));
    board.stopReading();
    // The writer holds one batch for the port; the queue fills behind it.
    std::vector<OplWrite> queued;
    const size_t limit = BoardSink::kQueueBound + GetParam().protocol.batchLimit + 1;
    while (queued.size() < limit && !sink->lost(nullptr)) {
        queued.push_back({0xA8, static_cast<uint8_t>(queued.size())});
        sink->write(queued.back());
    }
    EXPECT_GT(queued.size(), BoardSink::kQueueBound);
    std::string reason;
    ASSERT_TRUE(sink->lost(&reason));
    EXPECT_EQ(reason, "it takes the writes more slowly than they come");
    board.startReading();
    sink->finish();
    EXPECT_TRUE(board.waitUntilIdle());
    // What reached the board is what was sent, in order, up to where it
    // fell behind (the batch the writer held, too); what waited then is
    // dropped, and at the end every channel is keyed off.
    const std::vector<Event> events = board.events();
    std::vector<OplWrite> got = firstBankWrites(events, afterStart(events));
    std::array<uint8_t, 256> none{};
    const std::vector<OplWrite> keysOff = keyOffWrites(none, true);
    ASSERT_GE(got.size(), reached.size() + keysOff.size());
    const size_t held = got.size() - reached.size() - keysOff.size();
    EXPECT_LE(held, GetParam().protocol.batchLimit);
    reached.insert(reached.end(), queued.begin(), queued.begin() + static_cast<std::ptrdiff_t>(held));
    EXPECT_EQ(std::vector<OplWrite>(got.begin(), got.begin() + static_cast<std::ptrdiff_t>(reached.size())), reached);
    for (size_t i = 0; i < keysOff.size(); ++i) EXPECT_EQ(got[reached.size() + i].reg, keysOff[i].reg) << i;
    EXPECT_TRUE(board.keyedOnChannels().empty());
}

TEST_P(BoardSinkTest, ABoardThatHasStoppedReadingIsLostAndKeyedOffAtTheEnd) {
    SimulatedBoard board(GetParam().firmware);
    board.stopReading();
    std::string error;
    std::unique_ptr<BoardSink> sink =
        BoardSink::open(board.path(), GetParam().protocol, &error, std::chrono::milliseconds(100));
    ASSERT_TRUE(sink) << error;
    sink->write({0xB0, 0x31});
    std::string reason;
    for (int i = 0; i < 60000 && !sink->lost(&reason); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(reason, "it has stopped taking the writes");
    sink->write({0xA0, 0x44});  // no longer for the board
    board.startReading();
    sink->finish();
    EXPECT_TRUE(board.waitUntilIdle());
    // The reset it was given, then every channel keyed off; what waited
    // for it then is dropped.
    const std::vector<Event> events = board.events();
    std::array<uint8_t, 256> registers{};
    registers[0xB0] = 0x31;
    registers[0xA0] = 0x44;
    EXPECT_EQ(firstBankWrites(events, afterStart(events)), keyOffWrites(registers, true));
    EXPECT_TRUE(board.keyedOnChannels().empty());
}

INSTANTIATE_TEST_SUITE_P(Protocols, BoardSinkTest, ::testing::ValuesIn(kProtocols),
                         [](const ::testing::TestParamInfo<Protocol>& info) { return std::string(info.param.name); });

TEST(KeyOffWrites, KeyOffOnlyWhatSoundsWithTheFastestReleaseAndTheDrums) {
    std::array<uint8_t, 256> regs{};
    regs[0xB0] = 0x31;  // channel 0 keyed on, block 4
    regs[0x80] = 0x78;
    regs[0x83] = 0x60;
    regs[0xB4] = 0x11;  // channel 4 keyed off
    regs[0xB8] = 0x2A;  // channel 8 keyed on
    regs[0x92] = 0x4F;
    regs[0x95] = 0x40;
    regs[0xBD] = 0x31;  // rhythm mode, bass drum and hi-hat
    const std::vector<OplWrite> expected = {{0x80, 0x7F}, {0x83, 0x6F}, {0xB0, 0x11}, {0x92, 0x4F},
                                            {0x95, 0x4F}, {0xB8, 0x0A}, {0xBD, 0x20}};
    EXPECT_EQ(keyOffWrites(regs, false), expected);
    EXPECT_EQ(keyOffWrites(regs, true).size(), 9u * 3 + 1);
    regs.fill(0);
    EXPECT_TRUE(keyOffWrites(regs, false).empty());
}
