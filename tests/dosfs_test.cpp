#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <random>
#include <set>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "files/bank_file.h"
#include "dos/dos_drive.h"
#include "dos/dos_names.h"
#include "machine/platform.h"
#include "support/dosfs_before.h"
#include "support/editor_scripts.h"
#include "support/test_support.h"

// The DOS wildcard rule over names laid out as 8 + 3 characters: "*" makes
// the rest of its part (name or extension) match anything, characters after
// it included; "?" matches any character or none at the end.
TEST(DosWildcard, StarAndQuestionMarkInNameAndExtension) {
    struct Case {
        const char* pattern;
        const char* name;
        bool matches;
    } cases[] = {
        {"*.SFX", "BOOM.SFX", true},
        {"*.sfx", "BOOM.SFX", true},
        {"*.SFX", "BOOM.SBI", false},
        {"*.*", "BOOM.SFX", true},
        {"*.*", "README", true},
        {"*", "README", true},
        {"*", "BOOM.SFX", false},  // no extension in the pattern: names without one
        {"BOOM.*", "BOOM.SFX", true},
        {"BOOM.*", "BOOM", true},
        {"BOOM.*", "BOOMS.SFX", false},
        {"*.S*", "BOOM.SFX", true},
        {"*.S*", "BOOM.SBI", true},
        {"*.S*", "BOOM.S", true},
        {"*.S*", "BOOM.TXT", false},
        {"*.S*", "BOOM", false},
        {"*.SF*X", "A.SFY", true},  // what follows "*" does not count
        {"*.*X", "A.SFY", true},
        {"B*.SFX", "BOOM.SFX", true},
        {"B*.SFX", "ALARM.SFX", false},
        {"A*Z.SFX", "ALARM.SFX", true},
        {"?.SFX", "A.SFX", true},
        {"?.SFX", "AB.SFX", false},
        {"A?.SFX", "A.SFX", true},
        {"BOOM.SF?", "BOOM.SF", true},
        {"BOOM.S?X", "BOOM.SFX", true},
        {"BOOM.S?X", "BOOM.SFY", false},
        {"????????.???", "LONGNA~1.SFX", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dosWildcardMatch(c.pattern, c.name), c.matches) << c.pattern << " against " << c.name;
}

namespace {

std::vector<std::string> sortedUnique(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

// Names that make the aliases meet: long names sharing their first
// characters (all of them, all but the sixth, only the first few), case-only
// twins, names that look like aliases, odd characters, dots and blanks.
std::string randomName(std::mt19937& rng, const std::vector<std::string>& existing) {
    static const char* const kStarts[] = {
        "",        "a",  "sound", "sound effects ", "soundx", "bank 0", "bank 1", "LONGNA", "LONGNA~1",
        "SOUND~1", "x~", "S",     "so und.e",       "~",      "BOOM",   "b"};
    static const char* const kEnds[] = {".sfx", ".SFX", ".Sfx", ".s", ".sfxx", "", ".", ".txt", ".s f x", " .sfx"};
    static const char kChars[] = "aAbB09~ ._-#\xe9";
    std::uniform_int_distribution<int> pick(0, 99);
    if (!existing.empty() && pick(rng) < 15) {  // a case-only twin of a name there is
        std::string twin = existing[static_cast<size_t>(pick(rng)) % existing.size()];
        for (char& c : twin)
            if (std::isalpha(static_cast<unsigned char>(c)) && pick(rng) < 50) c ^= 0x20;
        return twin;
    }
    std::string name = kStarts[static_cast<size_t>(pick(rng)) % std::size(kStarts)];
    int extra = pick(rng) % 12;
    for (int i = 0; i < extra; ++i) name += kChars[static_cast<size_t>(pick(rng)) % (sizeof kChars - 1)];
    if (pick(rng) < 40) name += std::to_string(pick(rng) * 137);
    name += kEnds[static_cast<size_t>(pick(rng)) % std::size(kEnds)];
    while (!name.empty() && name[0] == '.') name.erase(0, 1);  // hidden names are not listed
    return name.empty() ? "_" : name;
}

}  // namespace

// The aliases are the ones the first numbering gave: DOS names kept, upper
// case where that is free, then the smallest free number for each base.
TEST(DosNames, NumberedAsBefore) {
    struct Case {
        std::vector<std::string> names;
        std::vector<std::string> dosNames;
    } cases[] = {
        {{"long name.sfx"}, {"LONGNA~1.SFX"}},
        {{"BOOM.SFX", "Boom.sfx", "boom.sfx"}, {"BOOM.SFX", "BOOM~1.SFX", "BOOM~2.SFX"}},
        {{"Boom.sfx", "boom.sfx"}, {"BOOM.SFX", "BOOM~1.SFX"}},  // the first in byte order keeps the name
        {{"LONGNA~1.SFX", "long name.sfx"}, {"LONGNA~1.SFX", "LONGNA~2.SFX"}},
        {{"a.b.c", "readme file", "x y.s f x"}, {"AB~1.C", "README~1", "XY~1.SFX"}},
        {{"SOUND~10.SFX", "sound effects 1.sfx", "sound effects 10.sfx", "sound effects 2.sfx", "sound effects 3.sfx",
          "sound effects 4.sfx", "sound effects 5.sfx", "sound effects 6.sfx", "sound effects 7.sfx",
          "sound effects 8.sfx", "sound effects 9.sfx", "sound effectz.sfx"},
         {"SOUND~10.SFX", "SOUNDE~1.SFX", "SOUNDE~2.SFX", "SOUNDE~3.SFX", "SOUNDE~4.SFX", "SOUNDE~5.SFX",
          "SOUNDE~6.SFX", "SOUNDE~7.SFX", "SOUNDE~8.SFX", "SOUNDE~9.SFX", "SOUND~11.SFX", "SOUND~12.SFX"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(dosNamesOf(c.names), c.dosNames) << c.names[0];
        EXPECT_EQ(dosNamesBefore(c.names), c.dosNames) << c.names[0];
    }
    // Random sets, and directories of names that share all but their sixth
    // character, or only their first few, where the first numbering was
    // slow.
    std::mt19937 rng(17);
    for (int round = 0; round < 300; ++round) {
        std::vector<std::string> names;
        const int count = 1 + static_cast<int>(rng() % (round < 250 ? 60 : 3000));
        for (int i = 0; i < count; ++i) names.push_back(randomName(rng, names));
        names = sortedUnique(names);
        ASSERT_EQ(dosNamesOf(names), dosNamesBefore(names)) << "round " << round;
    }
    for (const char* format : {"bank %05d name.sfx", "soundx%05d.sfx", "s%06d long.sfx", "%07d long.sfx"}) {
        std::vector<std::string> names;
        for (int i = 0; i < 20000; ++i) {
            char name[64];
            std::snprintf(name, sizeof name, format, i * 7919 % 20000);
            names.push_back(name);
        }
        names = sortedUnique(names);
        EXPECT_EQ(dosNamesOf(names), dosNamesBefore(names)) << format;
    }
}

namespace {

// Waits until the directory's last change is older than the span in which
// the drive does not keep a listing (two clock ticks, at least 10 ms).
void letTheDirectorySettle() { std::this_thread::sleep_for(std::chrono::milliseconds(60)); }

std::vector<std::string> findAll(const std::string& pattern) {
    std::vector<std::string> found;
    uint8_t area[43] = {};
    dosSetDiskTransferArea(area);
    for (bool carry = dosFindFirst(pattern, 0); !carry; carry = dosFindNext())
        found.push_back(reinterpret_cast<const char*>(area + kDtaNameOffset));
    return found;
}

// Every answer of the drive is the one a fresh reading of the directory
// gives: the listing, the file each name finds, the matches of patterns.
void expectAsAFreshReading(const ScratchDir& dir, const std::string& step) {
    std::vector<DosDirectoryEntry> listed = driveInUse().list();
    std::vector<DosDirectoryEntry> fresh = dosfsListBefore(dir.path());
    ASSERT_EQ(listed.size(), fresh.size()) << step;
    std::vector<std::string> names = {"NOSUCH.SFX", "C:BOOM.SFX", "SOUNDEFFECTS.SFX", "LONGNAME.SFXX"};
    for (size_t i = 0; i < fresh.size(); ++i) {
        ASSERT_EQ(listed[i].hostName, fresh[i].hostName) << step;
        ASSERT_EQ(listed[i].dosName, fresh[i].dosName) << step << ": " << fresh[i].hostName;
        std::string lower = fresh[i].dosName;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        names.insert(names.end(), {fresh[i].hostName, fresh[i].dosName, lower, "C:" + fresh[i].dosName});
    }
    // A sample of the names, so that a long run stays short.
    std::shuffle(names.begin(), names.end(), std::mt19937(static_cast<unsigned>(names.size())));
    if (names.size() > 60) names.resize(60);
    for (const std::string& n : names) {
        const std::string host = resolveBefore(fresh, n);
        EXPECT_EQ(driveInUse().resolve(n), host.empty() ? "" : dir.file(host)) << step << ": " << n;
    }
    for (const char* pattern :
         {"*.SFX", "*.*", "*", "S*.SFX", "SOUNDE~?.*", "BOOM.SFX", "boom.sfx", "Sound effects 1.sfx"})
        EXPECT_EQ(findAll(pattern), findBefore(fresh, pattern)) << step << ": " << pattern;
}

}  // namespace

// The drive keeps its listing while the directory stays as it was, and
// reads it again once it has changed: random creations, deletions, renames
// (also onto a name there is), case-only twins, long names sharing their
// first characters, links whose targets change elsewhere, directories and
// hidden files, one after another or with time for the listing to be kept.
TEST(DosDrive, AKeptListingAnswersAsAFreshReading) {
    ScratchDir dir, elsewhere;
    useDriveAt(dir.path());
    std::mt19937 rng(1);
    std::vector<std::string> names;  // the files of dir
    auto anyName = [&] { return names[rng() % names.size()]; };
    int settled = 0;
    for (int step = 0; step < 400; ++step) {
        std::string what;
        switch (names.empty() ? 0 : rng() % 10) {
        case 0:
        case 1:
        case 2: {
            std::string n = randomName(rng, names);
            dir.write(n, "x");
            what = "create " + n;
            break;
        }
        case 3: {
            std::string n = anyName();
            std::remove(dir.file(n).c_str());
            what = "delete " + n;
            break;
        }
        case 4: {
            std::string from = anyName(), to = rng() % 3 ? randomName(rng, names) : anyName();
            std::rename(dir.file(from).c_str(), dir.file(to).c_str());
            what = "rename " + from + " to " + to;
            break;
        }
        case 5: {
            // A link to a file elsewhere, to a directory, or to nothing.
            std::string n = randomName(rng, names), target = elsewhere.file("t" + std::to_string(step));
            if (rng() % 3 == 0)
                mkdir(target.c_str(), 0755);
            else if (rng() % 2)
                elsewhere.write("t" + std::to_string(step), "x");
            what = "link " + n + (symlink(target.c_str(), dir.file(n).c_str()) == 0 ? "" : " (not made)");
            break;
        }
        case 6: {
            // A link's target changes while the directory does not.
            std::string t = elsewhere.file("t" + std::to_string(rng() % (step + 1)));
            struct stat st;
            if (stat(t.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
                rmdir(t.c_str());
                elsewhere.write(t.substr(t.rfind('/') + 1), "x");
            } else {
                std::remove(t.c_str());
                mkdir(t.c_str(), 0755);
            }
            what = "change the target " + t;
            break;
        }
        case 7: {
            std::string n = rng() % 2 ? ".hidden" + std::to_string(step) : randomName(rng, names);
            what = "directory " + n + (mkdir(dir.file(n).c_str(), 0755) == 0 ? "" : " (not made)");
            break;
        }
        case 8:
            letTheDirectorySettle();
            ++settled;
            what = "settle";
            break;
        default:
            dir.write(".hidden" + std::to_string(step), "x");
            what = "hidden file";
            break;
        }
        names.clear();
        for (const DosDirectoryEntry& e : dosfsListBefore(dir.path())) names.push_back(e.hostName);
        // Twice: the second lookup is answered from what the first kept.
        expectAsAFreshReading(dir, "step " + std::to_string(step) + ", " + what);
        expectAsAFreshReading(dir, "step " + std::to_string(step) + ", " + what + ", again");
        if (HasFatalFailure()) return;
    }
    EXPECT_GT(settled, 20);
    EXPECT_GT(names.size(), 50u);
}

// Directory reading is paid once per change. Right after a change the
// listing is not kept, since another change within the same clock tick may
// leave the directory's times as they were.
TEST(DosDrive, ReadsTheDirectoryOncePerChange) {
    ScratchDir dir, elsewhere;
    useDriveAt(dir.path());
    for (int i = 0; i < 40; ++i) dir.write("sound effects " + std::to_string(i) + ".sfx", bankText(zeroBank()));
    dir.write("BOOM.SFX", bankText(zeroBank()));
    letTheDirectorySettle();
    auto lookups = [](size_t banks = 41) {
        EXPECT_EQ(fileExists("BOOM.SFX"), 1);
        EXPECT_TRUE(loadBank("SOUNDE~5.SFX"));
        EXPECT_EQ(findAll("*.SFX").size(), banks);
        EXPECT_NE(driveInUse().resolve("sound effects 7.sfx"), "");
    };
    const uint64_t first = driveInUse().directoryReads();
    lookups();
    EXPECT_EQ(driveInUse().directoryReads(), first + 1);
    lookups();
    EXPECT_EQ(driveInUse().directoryReads(), first + 1);

    // A change: read again, and again at each lookup until the change is
    // two clock ticks old (a second change within the same tick could leave
    // the directory's times as they are); then once more, and kept.
    dir.write("NEW.SFX", "x");
    lookups(42);
    EXPECT_GT(driveInUse().directoryReads(), first + 1);
    letTheDirectorySettle();
    const uint64_t settled = driveInUse().directoryReads();
    lookups(42);
    lookups(42);
    EXPECT_LE(driveInUse().directoryReads(), settled + 1);

    // A change whose directory times are put back as they were: the time of
    // the last change of the directory's own record still moves.
    struct stat before;
    ASSERT_EQ(stat(dir.path().c_str(), &before), 0);
    dir.write("LATE.SFX", "x");
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(utimensat(AT_FDCWD, dir.path().c_str(), times, 0), 0);
    EXPECT_EQ(fileExists("LATE.SFX"), 1);

    // A link whose target becomes a directory elsewhere leaves the listing.
    elsewhere.write("target", "x");
    ASSERT_EQ(symlink(elsewhere.file("target").c_str(), dir.file("LINK.SFX").c_str()), 0);
    letTheDirectorySettle();
    EXPECT_EQ(fileExists("LINK.SFX"), 1);
    EXPECT_EQ(fileExists("LINK.SFX"), 1);
    std::remove(elsewhere.file("target").c_str());
    mkdir(elsewhere.file("target").c_str(), 0755);
    EXPECT_EQ(fileExists("LINK.SFX"), 0);

    // Another directory, and the same path naming another directory.
    ScratchDir other;
    other.write("OTHER.SFX", "x");
    useDriveAt(other.path());
    EXPECT_EQ(fileExists("BOOM.SFX"), 0);
    EXPECT_EQ(fileExists("OTHER.SFX"), 1);
    useDriveAt(dir.path());
    EXPECT_EQ(fileExists("BOOM.SFX"), 1);
    ASSERT_EQ(std::rename(dir.path().c_str(), (dir.path() + ".away").c_str()), 0);
    ASSERT_EQ(std::rename(other.path().c_str(), dir.path().c_str()), 0);
    EXPECT_EQ(fileExists("BOOM.SFX"), 0);
    EXPECT_EQ(fileExists("OTHER.SFX"), 1);
    ASSERT_EQ(std::rename(dir.path().c_str(), other.path().c_str()), 0);
    ASSERT_EQ(std::rename((dir.path() + ".away").c_str(), dir.path().c_str()), 0);
}

// A directory that takes longer to read than a change takes to settle is
// read once per change: the reading waits for the change to settle.
TEST(DosDrive, ALargeDirectoryIsReadOncePerChange) {
    ScratchDir dir;
    useDriveAt(dir.path());
    for (int i = 0; i < 40000; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "F%05d.SFX", i);
        dir.write(name, "");
    }
    letTheDirectorySettle();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(fileExists("F00001.SFX"), 1);
    const auto reading = std::chrono::steady_clock::now() - start;
    // The lookups come when 4 ms of the span in which a change settles are
    // left (two clock ticks, at least 10 ms).
    timespec tick{0, 0};
    clock_getres(CLOCK_REALTIME_COARSE, &tick);
    const auto settles = std::max(std::chrono::nanoseconds(2 * tick.tv_nsec), std::chrono::nanoseconds(10000000));
    if (reading < std::chrono::milliseconds(5)) GTEST_SKIP() << "the directory is read faster than a change settles";
    for (int change = 0; change < 3; ++change) {
        const uint64_t before = driveInUse().directoryReads();
        dir.write("NEW" + std::to_string(change) + ".SFX", "x");
        std::this_thread::sleep_for(settles - std::chrono::milliseconds(4));
        EXPECT_EQ(findAll("*.SFX").size(), 40001u + change);
        EXPECT_EQ(findAll("*.SFX").size(), 40001u + change);
        EXPECT_EQ(fileExists("NEW" + std::to_string(change) + ".SFX"), 1);
        EXPECT_EQ(driveInUse().directoryReads(), before + 1);
    }
}

// A kept listing never sends a save elsewhere: Save writes the file that was
// opened, whatever names the directory gives now, and Save As writes the
// file its name finds now.
TEST(DosDrive, SavesReachTheChosenFileWhateverTheListingKept) {
    ScratchDir dir;
    useDriveAt(dir.path());
    std::vector<std::string> one = zeroBank(), two = zeroBank();
    one[0] = std::string(kZeroLine).substr(0, 60) + "&H1";
    two[0] = std::string(kZeroLine).substr(0, 60) + "&H2";
    dir.write("sound effects 1.sfx", bankText(one));
    dir.write("sound effects 2.sfx", bankText(two));
    dir.write("boom.sfx", bankText(one));
    letTheDirectorySettle();

    BankLoad loaded;
    ASSERT_TRUE(loadBank("SOUNDE~2.SFX", nullptr, &loaded));
    ASSERT_EQ(EffectTable[0].channel, 2);
    EffectTable[1].channel = 7;  // the edit
    const uint64_t reads = driveInUse().directoryReads();
    EXPECT_EQ(fileExists("SOUNDE~2.SFX"), 1);
    EXPECT_EQ(driveInUse().directoryReads(), reads);  // the listing is kept
    // Save of a directory as listed reads nothing: the new version takes the
    // name of the old.
    std::string name = "SOUNDE~2.SFX", reason;
    ASSERT_TRUE(saveBankInto(&loaded.file, &name, &reason)) << reason;
    EXPECT_EQ(name, "SOUNDE~2.SFX");
    EXPECT_EQ(driveInUse().directoryReads(), reads);
    letTheDirectorySettle();

    // A new file sorting first takes the alias; Save still writes the file
    // that was opened, and the name shown becomes its alias now.
    dir.write("sound effects 0.sfx", bankText(one));
    ASSERT_TRUE(saveBankInto(&loaded.file, &name, &reason)) << reason;
    EXPECT_EQ(name, "SOUNDE~3.SFX");
    EXPECT_NE(dir.read("sound effects 2.sfx").find("&H7\r\n"), std::string::npos);
    EXPECT_EQ(dir.read("sound effects 1.sfx"), bankText(one));
    // Save As of the alias writes the file it names now.
    ASSERT_TRUE(saveBank("SOUNDE~1.SFX", &reason)) << reason;
    EXPECT_NE(dir.read("sound effects 0.sfx").find("&H7\r\n"), std::string::npos);
    EXPECT_EQ(dir.read("sound effects 1.sfx"), bankText(one));

    // A case-only twin sorting first takes the upper-case name.
    letTheDirectorySettle();
    ASSERT_TRUE(loadBank("BOOM.SFX", nullptr, &loaded));
    EffectTable[2].channel = 6;
    EXPECT_EQ(fileExists("BOOM.SFX"), 1);
    dir.write("Boom.sfx", bankText(two));
    name = "BOOM.SFX";
    ASSERT_TRUE(saveBankInto(&loaded.file, &name, &reason)) << reason;
    EXPECT_EQ(name, "BOOM~1.SFX");
    EXPECT_EQ(dir.read("Boom.sfx"), bankText(two));
    EXPECT_NE(dir.read("boom.sfx").find("&H6\r\n"), std::string::npos);

    // The file opened replaced by another under its name: nothing written.
    letTheDirectorySettle();
    ASSERT_TRUE(loadBank("BOOM~1.SFX", nullptr, &loaded));
    EXPECT_EQ(fileExists("BOOM~1.SFX"), 1);
    dir.write("other", bankText(two));
    ASSERT_EQ(std::rename(dir.file("other").c_str(), dir.file("boom.sfx").c_str()), 0);
    name = "BOOM~1.SFX";
    EXPECT_FALSE(saveBankInto(&loaded.file, &name, &reason));
    EXPECT_EQ(reason, "another file has taken its name");
    EXPECT_EQ(dir.read("boom.sfx"), bankText(two));
}

// A child that has become another user does not take its parent's listing:
// a directory the user may not list hides its files from it.
TEST(DosDrive, AChildOfAnotherUserReadsTheDirectoryItself) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to become another user";
    ScratchDir dir;
    dir.write("SECRET.SFX", bankText(zeroBank()));
    chmod(dir.path().c_str(), 0711);
    useDriveAt(dir.path());
    letTheDirectorySettle();
    ASSERT_EQ(fileExists("SECRET.SFX"), 1);
    ASSERT_EQ(fileExists("SECRET.SFX"), 1);  // kept
    ChildOutcome got = inChild([] { return std::to_string(fileExists("SECRET.SFX")); }, ChildAs::nobody);
    SKIP_IF_CHILD_COULD_NOT(got);
    EXPECT_EQ(got.text, "0");
    chmod(dir.path().c_str(), 0755);
}
