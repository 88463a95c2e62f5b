// The register writes of one play of an effect, as the editor makes them:
// each of the 15 value tokens of its register string goes to the register
// that the same token of its channel's row of the channel map names. Pure:
// the rows are passed in, or the filled map is used; no chip, no globals.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "bank/effect_record.h"
#include "bank/register_text.h"
#include "opl/opl_write.h"
#include "opl/voice.h"

constexpr int kChannelCount = 9;

// The nine row texts of the channel map once it is filled: for each
// channel the 15 register addresses that the value tokens go to, in the
// same token form.
extern const char* const kChannelRegisterRows[kChannelCount];
// The map as it is filled, for callers that work without the editor's.
const std::string* filledChannelRegisterMap();

// The writes a register string makes when it is played: its 15 values
// (their low bytes) to the registers of its channel's map row, in the order
// of the string; none for a channel outside 0 to 8, which has no row.
struct RegisterWrites {
    int16_t count;
    OplWrite writes[kRegisterTokens];
};
RegisterWrites registerWritesOn(const std::string map[kChannelCount], const RegisterString& s);

// The writes of a play of the record on the filled map: 15 in the order of
// writing, or none for a channel outside 0 to 8.
std::vector<OplWrite> recordWrites(const EffectRecord& record);
// How long a play of the record sounds by the envelope model, in whole ms
// (opl/voice.h: wholeLengthMs); 0 when it plays nothing or cannot sound.
unsigned recordLengthMs(const EffectRecord& record);

// The 15 values a play of the register string sends (their low 8 bits), in
// the order of writing, whatever its channel: 0xB0 (key off), 0x20, 0x23,
// 0x40, 0x43, 0x60, 0x63, 0x80, 0x83, 0xA0, 0xBD, 0xC0, 0xE0, 0xE3, 0xB0
// (key on), each on the channel's own registers.
using PlayValues = std::array<uint8_t, kRegisterTokens>;
PlayValues playValues(const RegisterString& s);
// Where each register's value stands in PlayValues.
enum PlayValue {
    playKeyOff,
    playModCharacter,
    playCarCharacter,
    playModLevel,
    playCarLevel,
    playModAttackDecay,
    playCarAttackDecay,
    playModSustainRelease,
    playCarSustainRelease,
    playFrequencyLow,
    playRhythm,
    playFeedbackConnection,
    playModWave,
    playCarWave,
    playKeyOn,
};

// The voice the chip makes of a play's values.
OplVoiceRegisters voiceRegistersOf(const PlayValues& values);
inline OplVoice voiceOfPlay(const PlayValues& values) { return voiceOf(voiceRegistersOf(values)); }

// Register 0x01 = 0x20, wave-select enable. An OPL2 plays the wave forms 1
// to 3 only once bit 5 of 0x01 is set and plays them as sines otherwise; an
// OPL3 needs no such bit. A play never writes 0x01 (the editor's own chip
// then is an OPL3, or whatever the card left there), so an export puts this
// write first, for the effect to sound the same on every player.
constexpr OplWrite kWaveSelectEnable{0x01, 0x20};
// The writes an export holds: kWaveSelectEnable and then the play's writes;
// with asPlayed exactly the play's writes.
std::vector<OplWrite> exportWrites(const std::vector<OplWrite>& play, bool asPlayed);
