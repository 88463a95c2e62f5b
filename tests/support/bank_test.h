// A test on banks in a scratch directory that is the DOS drive of a
// headless machine: the editor's own bank file code writes them, sfxtool
// reads them.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "dos/dos_drive.h"
#include "files/bank_file.h"
#include "hosts/headless/headless.h"
#include "sound/effect_table.h"
#include "support/test_support.h"

// What an import into a slot makes of it: the instrument's fields, with the
// slot's own F-number, octave and channel.
inline EffectRecord importedInto(EffectRecord instrument, const EffectRecord& slot) {
    instrument.frequencyNumber = slot.frequencyNumber;
    instrument.octave = slot.octave;
    instrument.channel = slot.channel;
    return instrument;
}

class BankTest : public ::testing::Test {
protected:
    void SetUp() override {
        useBackend(&machine);
        useDriveAt(dir.path());
    }
    // Saves the table as the editor would after start-up and the edits.
    std::string bank(
        const std::string& name, const std::function<void()>& edit = [] {}) {
        initEffectTable();
        edit();
        EXPECT_TRUE(saveBank(name));
        return dir.file(name);
    }
    HeadlessBackend machine;
    ScratchDir dir;
};
