// SFXED_OPL and --device: the emulators, the sinks of sink_list.inc by
// their word in any case, and both at once.
#include <gtest/gtest.h>

#include "opl/opl_sinks.h"

TEST(OplSinks, TheChoiceNamesAnEmulatorASinkOrBoth) {
    struct Case {
        const char* text;
        bool ok, emulated, alsoEmulated;
        const char *emulator, *kind, *argument;
    };
    const Case cases[] = {
        {"", true, true, false, "nuked", "", ""},
        {"Mame", true, true, false, "mame", "", ""},
        {"serial:/dev/ttyUSB0", true, false, false, "nuked", "serial", "/dev/ttyUSB0"},
        {"SERIAL:/dev/ttyUSB0", true, false, false, "nuked", "serial", "/dev/ttyUSB0"},
        {"RetroWave:/dev/ttyACM0", true, false, false, "nuked", "retrowave", "/dev/ttyACM0"},
        {"serial:/dev/serial/by-id/usb-1a86:x+y", true, false, false, "nuked", "serial",
         "/dev/serial/by-id/usb-1a86:x+y"},
        {"nuked+serial:/dev/ttyUSB0", true, false, true, "nuked", "serial", "/dev/ttyUSB0"},
        {"Woody+retrowave:/dev/ttyACM0", true, false, true, "woody", "retrowave", "/dev/ttyACM0"},
        {"record:w.txt", true, false, false, "nuked", "record", "w.txt"},
        {"serial:", true, false, false, "nuked", "serial", ""},
        {"opl3+serial:/dev/ttyUSB0", false, true, false, "nuked", "", ""},
        {"nuked+mame", false, true, false, "nuked", "", ""},
        {"usb:/dev/ttyUSB0", false, true, false, "nuked", "", ""},
    };
    for (const Case& c : cases) {
        OplSinkChoice choice;
        std::string error;
        EXPECT_EQ(parseOplSinkChoice(c.text, &choice, &error), c.ok) << c.text;
        EXPECT_EQ(choice.emulated, c.emulated) << c.text;
        EXPECT_EQ(choice.alsoEmulated, c.alsoEmulated) << c.text;
        EXPECT_EQ(choice.emulator, c.emulator) << c.text;
        EXPECT_EQ(choice.kind, c.kind) << c.text;
        EXPECT_EQ(choice.argument, c.argument) << c.text;
        if (!c.ok) {
            EXPECT_EQ(error, "\"" + std::string(c.text) + "\" names no emulator (nuked, mame or woody) and no sink");
        }
    }
}

TEST(OplSinks, TheBoardsAreAmongTheForms) {
    const std::vector<std::string> forms = oplSinkForms();
    ASSERT_EQ(forms.size(), 3u);
    EXPECT_EQ(forms[1].rfind("serial:PATH  ", 0), 0u) << forms[1];
    EXPECT_EQ(forms[2].rfind("retrowave:PATH  ", 0), 0u) << forms[2];
    OplSinkChoice choice;
    std::string error;
    parseOplSinkChoice("serial:", &choice, &error);
    EXPECT_EQ(makeOplSink(choice, &error), nullptr);
    EXPECT_EQ(error, "serial: needs the path of the board's port (serial:/dev/ttyUSB0)");
}
