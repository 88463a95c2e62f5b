// Output to the OPL2 chip (ports 0x388/0x389) and the Sound Blaster mixer
// (0x224/0x225). The spacing of the writes comes only from counted reads of
// the status port, as on the real card.
#pragma once

#include <cstdint>
#include <string>

#include "opl/opl_write.h"
#include "sound/register_string.h"

constexpr int kChannelCount = 9;
// For each channel the 15 register addresses that the 15 value tokens of a
// register string go to, held as text in the same token form.
extern std::string ChannelRegisterMap[kChannelCount];
extern const char* const zeroRegisterString;

// Delay reads of the status port after an address and after a value.
constexpr int kReadsAfterAddress = 6;
constexpr int kReadsAfterData = 35;

// The nine row texts the map holds once it is filled.
extern const char* const kChannelRegisterRows[kChannelCount];

// The writes a register string makes when it is played: its 15 values
// (their low bytes) to the registers of its channel's map row, in the order
// of the string; none for a channel outside 0 to 8, which has no row.
struct RegisterWrites {
    int16_t count;
    OplWrite writes[kRegisterTokens];
};
// On the given map of nine rows...
RegisterWrites registerWritesOn(const std::string map[kChannelCount], const RegisterString& s);
// ...and on ChannelRegisterMap, as playRegisterString writes them.
RegisterWrites registerWrites(const RegisterString& s);
// The map as fillChannelRegisterMap leaves it, for callers that work
// without the editor's globals.
const std::string* filledChannelRegisterMap();

void fillChannelRegisterMap();
void writeChipRegister(int address, int value);
void playRegisterString(const RegisterString& s);
void silenceAllChannels();
void prepareMixer();
