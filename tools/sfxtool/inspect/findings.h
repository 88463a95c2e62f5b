// sfxtool check: what in a bank will surprise a game developer, effect by
// effect. Each finding is one line that starts with the effect's number.
#pragma once

#include <string>
#include <vector>

#include "bank/bank.h"

enum class FindingKind {
    waveForm,        // a wave form other than 0: a sine on an OPL2 without 0x01 = 0x20
    rhythmRegister,  // writes the shared 0xBD
    cannotSound,     // no channel, or no heard operator ever starts
    neverEnds,       // a heard operator's envelope holds for ever
    outOfRange,      // a field outside its control's range
    sharedChannel,   // another effect plays on the same channel
};
constexpr int kFindingKindCount = 6;
// "wave-form", "rhythm-register", "cannot-sound", "never-ends",
// "out-of-range", "shared-channel".
const char* findingKindName(FindingKind kind);

struct Finding {
    int effect;
    FindingKind kind;
    std::string text;  // "effect 3: ..."
};

// The findings of one record, standing as effect n of a bank, apart from
// the channels it shares: in the order of FindingKind.
std::vector<Finding> recordFindings(const EffectRecord& record, int effect);
// The findings of a bank: of effect only, or with only < 0 of every
// effect that is not empty (an empty slot is no effect: the editor fills
// the unused ones so). Effects sharing a channel are found among the
// effects that are not empty and the one named.
std::vector<Finding> bankFindings(const Bank& bank, int only);
