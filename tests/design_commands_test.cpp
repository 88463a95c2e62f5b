// sfxtool generate, mutate and random as a user runs them: what they write
// into a bank, and what they leave as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

#include "files/bank_file.h"
#include "sound/register_string.h"
#include "support/file_readers.h"
#include "support/test_support.h"
#include "tools/sfxtool/design/design_bank.h"
#include "tools/sfxtool/design/recipes.h"
#include "bank/effect_record.h"

namespace {

std::string q(const std::string& path) { return "'" + path + "'"; }

std::vector<std::string> bankLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) lines.push_back(l.substr(0, l.find('\r')));
    return lines;
}

EffectRecord recordOfLine(const std::string& line) {
    EffectRecord r{};
    decodeBankLine(line, &r);
    return r;
}

std::string variedBank() {
    std::ifstream in(std::string(SFXED_SOURCE_DIR) + "/tests/golden/banks/VARIED.SFX", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(Generate, AMissingBankIsMadeWithTheStartValuesAndTheNewEffect) {
    ScratchDir dir;
    std::string out, err;
    ASSERT_EQ(runSfxtool("generate pickup " + q(dir.file("new.sfx")) + " 5 --seed 42", &out, &err), 0) << err;
    std::string text = dir.read("new.sfx");
    EXPECT_EQ(text.size(), 1690u);
    std::vector<std::string> expected(26, kZeroLine);
    expected[0] = kDefaultLine0;
    expected[5] = encodeRecord(drawRecipe(*findRecipe("pickup"), 42));
    EXPECT_EQ(text, bankText(expected));
    EXPECT_EQ(out.substr(0, out.find('\n')), "effect 5 of " + dir.file("new.sfx") + " (a new bank): pickup, seed 42");
    EXPECT_NE(out.find("  frequencyNumber  733\n"), std::string::npos) << out;
    EXPECT_NE(out.find("  sounds: length "), std::string::npos) << out;
}

TEST(Generate, TheOther25EffectsStayAsTheyWereAndTheSameSeedGivesTheSameEffect) {
    ScratchDir dir;
    dir.write("A.SFX", variedBank());
    dir.write("B.SFX", variedBank());
    const std::vector<std::string> before = bankLines(variedBank());
    std::string outA, outB;
    ASSERT_EQ(runSfxtool("generate explosion " + q(dir.file("A.SFX")) + " 7 --seed 9", &outA), 0);
    ASSERT_EQ(runSfxtool("generate explosion " + q(dir.file("B.SFX")) + " 7 --seed 9", &outB), 0);
    std::vector<std::string> a = bankLines(dir.read("A.SFX"));
    ASSERT_EQ(a.size(), 26u);
    for (int n = 0; n < 26; ++n)
        if (n != 7) {
            EXPECT_EQ(a[n], before[n]) << "effect " << n;
        }
    EXPECT_EQ(dir.read("A.SFX"), dir.read("B.SFX"));
    EXPECT_EQ(outA.substr(outA.find('\n')), outB.substr(outB.find('\n')));
    // It keeps the channel of the slot.
    EXPECT_EQ(recordOfLine(a[7]).channel, recordOfLine(before[7]).channel);
}

TEST(Generate, ListsTheCategoriesAndRefusesOthers) {
    std::string out, err;
    ASSERT_EQ(runSfxtool("generate --list", &out), 0);
    std::vector<std::string> lines = bankLines(out);
    ASSERT_EQ(lines.size(), static_cast<size_t>(kRecipeCount));
    for (int i = 0; i < kRecipeCount; ++i) EXPECT_EQ(lines[i].rfind(kRecipes[i].name, 0), 0u) << lines[i];
    ScratchDir dir;
    EXPECT_EQ(runSfxtool("generate thunder " + q(dir.file("x.sfx")) + " 1", nullptr, &err), 2);
    EXPECT_NE(err.find("no category is called 'thunder'"), std::string::npos) << err;
    EXPECT_EQ(runSfxtool("generate laser " + q(dir.file("x.sfx")) + " 26", nullptr, &err), 2);
    EXPECT_FALSE(dir.exists("x.sfx"));
}

TEST(Generate, AlsoWritesTheEffectAsAWav) {
    ScratchDir dir;
    ASSERT_EQ(runSfxtool("generate blip " + q(dir.file("b.sfx")) + " 1 --seed 3 --wav " + q(dir.file("b.wav"))), 0);
    AudioClip clip;
    std::string error;
    ASSERT_TRUE(readAudioFile(dir.file("b.wav"), &clip, &error)) << error;
    EXPECT_EQ(clip.rateHz, 49716);
    // A blip is over within 40 ms; the render holds 0.1 s of silence after it.
    EXPECT_GT(clip.mono.size(), 49716u / 10);
    EXPECT_LT(clip.mono.size(), 49716u / 5);
    // A WAV that cannot be written (an empty name is none) leaves the bank as it was.
    const std::string bank = dir.read("b.sfx");
    std::string err;
    EXPECT_EQ(runSfxtool("generate bell " + q(dir.file("b.sfx")) + " 1 --seed 3 --wav ''", nullptr, &err), 1);
    EXPECT_NE(err.find("cannot write : no such file"), std::string::npos) << err;
    EXPECT_EQ(dir.read("b.sfx"), bank);
}

// Outputs that name the bank, as the bank's drive finds names (without
// regard to case), are refused before anything is written: the WAV of a
// new bank, of an existing one, and any other output of a command that
// reads a bank. (Before, 'generate pickup NEW.SFX 1 --wav new.sfx' wrote
// the WAV under the bank's name and then refused the bank.)
TEST(DesignCommands, AnOutputThatIsTheBankIsRefusedBeforeAnythingIsWritten) {
    struct Case {
        const char* what;
        std::string bank, command, refused;
    } cases[] = {
        {"a new bank, its name in other case", "", "generate pickup NEW.SFX 1 --seed 1 --wav new.sfx",
         "new.sfx: it is the bank file"},
        {"a new bank, the same name", "", "generate pickup NEW.SFX 1 --seed 1 --wav NEW.SFX",
         "NEW.SFX: it is the bank file"},
        {"a new bank, another way to its directory", "", "generate pickup NEW.SFX 1 --seed 1 --wav ./New.Sfx",
         "./New.Sfx: it is the bank file"},
        {"a bank there, its name in other case", "B.SFX", "generate pickup B.SFX 1 --seed 1 --wav b.sfx",
         "b.sfx: it is the input file"},
        {"an export beside the bank", "B.SFX", "wav B.SFX 1 b.Sfx", "b.Sfx: it is the input file"},
        {"a header beside the bank", "B.SFX", "header B.SFX b.sfx", "b.sfx: it is the input file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir work;
        if (!c.bank.empty()) work.write(c.bank, variedBank());
        const int status = std::system(
            ("cd " + q(work.path()) + " && " + SFXTOOL_PATH + " " + c.command + " >/dev/null 2>" + q(work.file("err")))
                .c_str());
        EXPECT_EQ(WEXITSTATUS(status), 1);
        EXPECT_EQ(work.read("err"), "sfxtool: cannot write " + c.refused + "\n");
        unlink(work.file("err").c_str());
        std::vector<std::string> left;
        for (const char* name : {"NEW.SFX", "new.sfx", "New.Sfx", "b.sfx", "b.Sfx"})
            if (work.exists(name)) left.push_back(name);
        EXPECT_EQ(left, std::vector<std::string>());
        if (!c.bank.empty()) {
            EXPECT_EQ(work.read(c.bank), variedBank());
        }
    }
}

TEST(Mutate, ToAnotherSlotLeavesTheFirstAsItWasAndKeepsTheLockedFields) {
    ScratchDir dir;
    dir.write("M.SFX", variedBank());
    const std::vector<std::string> before = bankLines(variedBank());
    std::string err;
    ASSERT_EQ(runSfxtool("mutate " + q(dir.file("M.SFX")) + " 0 --amount 0.5 --seed 4 --to 9 --lock octave,carAttack",
                         nullptr, &err),
              0)
        << err;
    std::vector<std::string> after = bankLines(dir.read("M.SFX"));
    for (int n = 0; n < 26; ++n)
        if (n != 9) {
            EXPECT_EQ(after[n], before[n]) << "effect " << n;
        }
    EffectRecord from = recordOfLine(before[0]), to = recordOfLine(after[9]);
    EXPECT_NE(from, to);
    EXPECT_EQ(to.octave, from.octave);
    EXPECT_EQ(to.carAttack, from.carAttack);
    EXPECT_EQ(to.channel, from.channel);
}

TEST(DesignCommands, AnEmptyOrWrongSlotOrSeedIsAUsageErrorAndTheBankStaysAsItWas) {
    ScratchDir dir;
    dir.write("M.SFX", variedBank());
    const std::string b = q(dir.file("M.SFX"));
    for (const std::string& args :
         {"mutate " + b + " 0 --seed 1 --to ''", "mutate " + b + " 0 --seed 1 --to 26", "mutate " + b + " 0 --seed ''",
          "random " + b + " 0 --seed -1", "generate bell " + b + " 0 --seed 99999999999999999999",
          "generate bell " + b + " 0 --seed 1.5", "generate bell " + b + " '' --seed 1",
          "match " + b + " " + b + " 0 --seed 0x10 --seconds 0"}) {
        dir.write("M.SFX", variedBank());
        std::string out, err;
        EXPECT_EQ(runSfxtool(args, &out, &err), 2) << args;
        EXPECT_EQ(out, "") << args;
        EXPECT_EQ(dir.read("M.SFX"), variedBank()) << args;
        EXPECT_EQ(err.find("are needed"), std::string::npos) << args << err;
    }
    // The largest seed there is is a seed.
    EXPECT_EQ(runSfxtool("random " + b + " 1 --seed 18446744073709551615"), 0);
}

TEST(Mutate, ALockedFieldOutsideItsRangeIsRefusedAndAnUnknownFieldIsAUsageError) {
    ScratchDir dir;
    std::vector<std::string> lines(26, kZeroLine);
    lines[2] = "&H00&H01&H01&H50&H00&HF5&HF5&H33&H33&H00&HC0&H00&H00&H00&H35&H0";  // modAttenuation 80
    dir.write("O.SFX", bankText(lines));
    std::string err;
    EXPECT_EQ(runSfxtool("mutate " + q(dir.file("O.SFX")) + " 2 --lock modAttenuation", nullptr, &err), 1);
    EXPECT_NE(err.find("modAttenuation is 80, not 0 to 63, and it is locked"), std::string::npos) << err;
    EXPECT_EQ(dir.read("O.SFX"), bankText(lines));
    // Unlocked, it is brought into its range.
    ASSERT_EQ(runSfxtool("mutate " + q(dir.file("O.SFX")) + " 2 --seed 1 --lock frequencyNumber"), 0);
    EXPECT_LE(recordOfLine(bankLines(dir.read("O.SFX"))[2]).modAttenuation, 63);
    EXPECT_EQ(runSfxtool("mutate " + q(dir.file("O.SFX")) + " 2 --lock atack", nullptr, &err), 2);
    EXPECT_NE(err.find("no field is called 'atack'"), std::string::npos) << err;
    EXPECT_EQ(runSfxtool("mutate " + q(dir.file("O.SFX")) + " 2 --amount 1.5", nullptr, &err), 2);
}

TEST(Random, DrawsTheUnlockedFieldsAndPrintsTheSeedItTook) {
    ScratchDir dir;
    std::string out;
    ASSERT_EQ(runSfxtool("random " + q(dir.file("R.SFX")) + " 3 --lock channel,octave", &out), 0);
    size_t at = out.find("random, seed ");
    ASSERT_NE(at, std::string::npos) << out;
    std::string seed = out.substr(at + 13, out.find('\n') - at - 13);
    std::string first = bankLines(dir.read("R.SFX"))[3];
    EXPECT_EQ(recordOfLine(first).octave, 0);  // the start value of effect 3
    // The printed seed makes the same effect again.
    ScratchDir again;
    ASSERT_EQ(runSfxtool("random " + q(again.file("R.SFX")) + " 3 --lock channel,octave --seed " + seed), 0);
    EXPECT_EQ(bankLines(again.read("R.SFX"))[3], first);
}

namespace {
// Every command that puts one effect into a bank, with the bank as W, the
// slot as N and an SBI instrument as I.
const char* const kSlotCommands[] = {"generate bell W N --seed 1", "mutate W N --seed 1",
                                     "random W N --seed 1",        "mutate W 0 --seed 1 --to N",
                                     "sbi import I W N",           "match T W N --candidates 3 --jobs 1"};

// The instrument and the recording the commands take: effect 2 of the
// varied bank.
bool makeSlotCommandInputs(const ScratchDir& dir) {
    const std::string varied = q(std::string(SFXED_SOURCE_DIR) + "/tests/golden/banks/VARIED.SFX");
    return runSfxtool("sbi export " + varied + " 2 " + q(dir.file("i.sbi"))) == 0 &&
           runSfxtool("wav " + varied + " 2 " + q(dir.file("t.wav")) + " --seconds 0.3") == 0;
}

std::string commandLine(const char* command, const ScratchDir& dir, const std::string& bank, int n) {
    std::string line = command;
    auto put = [&](const std::string& word, const std::string& what) {
        size_t at = line.find(" " + word + " ");
        if (at == std::string::npos && line.size() >= word.size() + 1 &&
            line.compare(line.size() - word.size() - 1, std::string::npos, " " + word) == 0)
            at = line.size() - word.size() - 1;
        if (at != std::string::npos) line.replace(at + 1, word.size(), what);
    };
    put("W", q(dir.file(bank)));
    put("I", q(dir.file("i.sbi")));
    put("T", q(dir.file("t.wav")));
    put("N", std::to_string(n));
    return line;
}
}  // namespace

// A hand-edited bank: a token of effect 0 written as &H1FF, lower-case
// digits, a comment after the tokens, blanks, a byte-order mark, LF line
// ends and a line end missing on the last line. A command that writes slot
// 5 leaves the 25 other lines byte for byte as the file holds them (each
// then ends in CR LF, as every bank written). (Before, each record was
// written again from its values: effect 0's channel went from 0 to 7 and
// its 0xB0 value from 0x37 to 0x20, with status 0.)
TEST(DesignCommands, AHandEditedBankKeepsEveryOtherLineAsItStands) {
    ScratchDir dir;
    std::vector<std::string> lines = bankLines(variedBank());
    lines[0] = "\xEF\xBB\xBF" + std::string(kDefaultLine0).replace(0, 4, "&H1FF");
    lines[1] = "&h00&h80&hc0&h00&h00&hb7&h49&h78&h64&h00&hc0&h01&h00&h00&h37&h2";
    lines[2] += "   ' the laser of level 2, by hand";
    lines[3] = " " + lines[3];
    std::string text;
    for (const std::string& l : lines) text += l + "\n";
    text.pop_back();
    ASSERT_TRUE(makeSlotCommandInputs(dir));
    for (const char* command : kSlotCommands) {
        SCOPED_TRACE(command);
        dir.write("H.SFX", text);
        std::string err;
        EXPECT_EQ(runSfxtool(commandLine(command, dir, "H.SFX", 5), nullptr, &err), 0) << err;
        const std::string written = dir.read("H.SFX");
        std::vector<std::string> after;
        for (size_t at = 0; at < written.size();) {
            size_t end = written.find("\r\n", at);
            ASSERT_NE(end, std::string::npos) << "every line ends in CR LF";
            after.push_back(written.substr(at, end - at));
            at = end + 2;
        }
        ASSERT_EQ(after.size(), 26u);
        for (int k = 0; k < 26; ++k)
            if (k != 5) {
                EXPECT_EQ(after[static_cast<size_t>(k)], lines[static_cast<size_t>(k)]) << "line " << k + 1;
            }
        EXPECT_NE(after[5], lines[5]);
    }
}

// The bank is the result of a command that writes one: once it is written
// the status is 0, and a report that cannot be written after it (standard
// output closed or full) is a warning. So a script that tries again on a
// failure never changes the bank twice. (Before: the bank changed and the
// status was 1.)
TEST(DesignCommands, TheBankIsTheResultAndAReportThatCannotBeWrittenIsAWarning) {
    ScratchDir dir;
    ASSERT_TRUE(makeSlotCommandInputs(dir));
    for (const char* output : {">&-", ">/dev/full"}) {
        for (const char* command : kSlotCommands) {
            SCOPED_TRACE(std::string(command) + " " + output);
            dir.write("R.SFX", variedBank());
            const int status = std::system((std::string(SFXTOOL_PATH) + " " + commandLine(command, dir, "R.SFX", 5) +
                                            " " + output + " 2>" + q(dir.file("err")))
                                               .c_str());
            EXPECT_EQ(WEXITSTATUS(status), 0);
            EXPECT_NE(dir.read("R.SFX"), variedBank()) << "the bank was not written";
            const std::string err = dir.read("err");
            if (std::string(command).rfind("sbi ", 0) == 0) {
                EXPECT_EQ(err, "") << "sbi import prints no report";
                continue;
            }
            EXPECT_EQ(err.rfind("sfxtool: warning: the bank was written, but not the report of it: ", 0), 0u) << err;
            EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        }
    }
    // Where the report is all there is, it is the result: a failure.
    EXPECT_EQ(WEXITSTATUS(std::system(
                  (std::string(SFXTOOL_PATH) + " show " + q(dir.file("R.SFX")) + " >/dev/full 2>/dev/null").c_str())),
              1);
}

// A line that a load reads only in part (a channel in decimal, 9999, whose
// window reads 39 when it is written again as "&H270F") is kept as the
// file holds it when another slot is written; written into its own slot,
// where it would come back as another value, it is refused and nothing is
// written.
TEST(DesignCommands, ALineThatCannotCarryItsValuesIsKeptAndNeverWrittenAgain) {
    ScratchDir dir;
    std::vector<std::string> lines(26, kZeroLine);
    lines[4] = "&H00&H01&H01&H00&H00&HF5&HF5&H33&H33&H00&HC0&H00&H00&H00&H359999";
    dir.write("W.SFX", bankText(lines));
    ASSERT_TRUE(makeSlotCommandInputs(dir));
    std::string err;
    for (const char* command : kSlotCommands) {
        SCOPED_TRACE(command);
        dir.write("W.SFX", bankText(lines));
        EXPECT_EQ(runSfxtool(commandLine(command, dir, "W.SFX", 1), nullptr, &err), 0) << err;
        EXPECT_EQ(bankLines(dir.read("W.SFX"))[4], lines[4]);
    }
    // sbi import keeps the slot's channel, which its line cannot carry.
    dir.write("W.SFX", bankText(lines));
    EXPECT_EQ(runSfxtool(commandLine("sbi import I W N", dir, "W.SFX", 4), nullptr, &err), 1);
    EXPECT_EQ(err, "sfxtool sbi import: cannot write " + dir.file("W.SFX") +
                       ": effect 4 holds values its line cannot carry (see sfxtool show); nothing was written\n");
    EXPECT_EQ(dir.read("W.SFX"), bankText(lines));
    // What is not a bank at all is not replaced by one.
    dir.write("notes.txt", "shopping list\r\n");
    EXPECT_NE(runSfxtool("generate bell " + q(dir.file("notes.txt")) + " 1 --seed 1", nullptr, &err), 0);
    EXPECT_EQ(dir.read("notes.txt"), "shopping list\r\n");
}

// The rule itself: a line of the file that no longer reads as the record
// the table holds for it (the file changed after it was read), or a file
// that could not be read again, keeps nothing; the line it names is the
// first such line.
TEST(DesignCommands, TheRuleRefusesALineThatIsNotWhatWasRead) {
    std::vector<std::string> file(26, kZeroLine);
    EffectRecord table[26];
    for (int k = 0; k < 26; ++k) table[k] = recordOfLine(file[static_cast<size_t>(k)]);
    const EffectRecord r = recordOfLine(kDefaultLine0);
    std::vector<std::string> lines;
    EXPECT_EQ(linesWithOnlySlotChanged(file, table, 3, r, &lines), -1);
    std::vector<std::string> expected = file;
    expected[3] = encodeRecord(r);
    EXPECT_EQ(lines, expected);
    file[7] = kDefaultLine0;
    EXPECT_EQ(linesWithOnlySlotChanged(file, table, 3, r, &lines), 7);
    EXPECT_EQ(linesWithOnlySlotChanged(file, table, 7, r, &lines), -1);
    EXPECT_EQ(linesWithOnlySlotChanged({}, table, 3, r, &lines), 0);
}

// generate --count K --to M fills slots M to M + K - 1 with the seeds S,
// S + 1, ..., each on its slot's channel, in one write; the other slots
// stay; slots past 25 and --wav with several effects are wrong usage.
TEST(Generate, CountFillsSeveralSlotsWithTheSeedsThatFollow) {
    ScratchDir dir;
    dir.write("G.SFX", variedBank());
    const std::vector<std::string> before = bankLines(variedBank());
    std::string out, err;
    ASSERT_EQ(runSfxtool("generate laser " + q(dir.file("G.SFX")) + " 0 --count 3 --to 20 --seed 18446744073709551614",
                         &out, &err),
              0)
        << err;
    const std::vector<std::string> after = bankLines(dir.read("G.SFX"));
    const uint64_t seeds[3] = {18446744073709551614ull, 18446744073709551615ull, 0};  // round past 2^64 - 1
    for (int n = 0; n < 26; ++n) {
        SCOPED_TRACE(n);
        if (n < 20 || n > 22) {
            EXPECT_EQ(after[n], before[n]);
            continue;
        }
        EffectRecord expected = drawRecipe(*findRecipe("laser"), seeds[n - 20]);
        expected.channel = recordOfLine(before[n]).channel;
        EXPECT_EQ(recordOfLine(after[n]), expected);
        EXPECT_NE(out.find("effect " + std::to_string(n) + " of " + dir.file("G.SFX") + ": laser, seed " +
                           std::to_string(seeds[n - 20]) + "\n"),
                  std::string::npos)
            << out;
    }
    for (const char* args : {" 0 --count 3 --to 24", " 24 --count 3", " 0 --count 2 --wav x.wav", " 0 --count 0"}) {
        EXPECT_EQ(runSfxtool("generate bell " + q(dir.file("G.SFX")) + args, nullptr, &err), 2) << args;
        EXPECT_EQ(bankLines(dir.read("G.SFX")), after) << args;
    }
}

// mutate and random mark each field that changed with what it was, and
// only those; the sounds: line names the emulator that measured it.
TEST(Mutate, MarksTheFieldsThatChanged) {
    ScratchDir dir;
    const EffectRecord from = recordOfLine(bankLines(variedBank())[4]);
    for (const std::string command : {"mutate", "random"}) {
        SCOPED_TRACE(command);
        dir.write("M.SFX", variedBank());
        std::string out, err;
        ASSERT_EQ(runSfxtool(command + " " + q(dir.file("M.SFX")) + " 4 --seed 8", &out, &err), 0) << err;
        const EffectRecord to = recordOfLine(bankLines(dir.read("M.SFX"))[4]);
        int marked = 0;
        for (int k = 1; k <= kFieldCount; ++k) {
            const std::string name = kFieldNames[k - 1];
            const size_t at = out.find("\n  " + name + " ");
            ASSERT_NE(at, std::string::npos) << name;
            const std::string line = out.substr(at + 1, out.find('\n', at + 1) - at - 1);
            const bool changed = effectField(to, k) != effectField(from, k);
            EXPECT_EQ(line.find("(was " + std::to_string(effectField(from, k)) + ")") != std::string::npos, changed)
                << line;
            marked += changed;
        }
        EXPECT_GT(marked, 0);
        EXPECT_NE(out.find(" (nuked)\n"), std::string::npos) << out;
        EXPECT_NE(out.find("  sounds: length "), std::string::npos) << out;
    }
}

// --lock pitch (octave, frequencyNumber and carMultiplier) keeps the note
// sfxtool info gives, whatever the amount, over a table of seeds; README's
// "more change, same pitch".
TEST(Mutate, LockPitchKeepsInfosNote) {
    ScratchDir dir;
    std::string err;
    ASSERT_EQ(runSfxtool("generate --count 3 laser " + q(dir.file("P.SFX")) + " 1 --seed 4", nullptr, &err), 0) << err;
    auto note = [&](int n) {
        std::string out;
        EXPECT_EQ(runSfxtool("info " + q(dir.file("P.SFX")) + " " + std::to_string(n), &out), 0);
        return out.substr(out.find("  note "), out.find('\n', out.find("  note ")) - out.find("  note "));
    };
    for (int n = 1; n <= 3; ++n) {
        const std::string before = note(n);
        for (const char* amount : {"0.3", "1"})
            for (int seed : {1, 99}) {
                SCOPED_TRACE(std::to_string(n) + " " + amount + " " + std::to_string(seed));
                ASSERT_EQ(runSfxtool("mutate " + q(dir.file("P.SFX")) + " " + std::to_string(n) + " --amount " +
                                         amount + " --lock pitch --seed " + std::to_string(seed) + " --to 10",
                                     nullptr, &err),
                          0)
                    << err;
                EXPECT_EQ(note(10), before);
            }
    }
}

}  // namespace
