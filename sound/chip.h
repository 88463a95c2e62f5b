// Output to the OPL2 chip (ports 0x388/0x389) and the Sound Blaster mixer
// (0x224/0x225). The spacing of the writes comes only from counted reads of
// the status port, as on the real card.
#pragma once

#include <cstdint>
#include <string>

#include "bank/play_writes.h"
#include "sound/register_string.h"

// For each channel the 15 register addresses that the 15 value tokens of a
// register string go to, held as text in the same token form.
extern std::string ChannelRegisterMap[kChannelCount];
extern const char* const zeroRegisterString;

// Delay reads of the status port after an address and after a value.
constexpr int kReadsAfterAddress = 6;
constexpr int kReadsAfterData = 35;

// The writes of a play of the register string on ChannelRegisterMap, as
// playRegisterString writes them (bank/play_writes.h: registerWritesOn).
RegisterWrites registerWrites(const RegisterString& s);

void fillChannelRegisterMap();
void writeChipRegister(int address, int value);
void playRegisterString(const RegisterString& s);
void silenceAllChannels();
void prepareMixer();
