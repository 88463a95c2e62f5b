// sfxtool sbi: an effect's instrument exchanged with SBI instrument files
// (the Sound Blaster Instrument format: "SBI" 0x1A, a 32-byte name, the
// eleven register bytes of a two-operator voice, padding to 52 bytes).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "bank/effect_record.h"
#include "bank/register_text.h"

constexpr size_t kSbiSize = 52;
constexpr size_t kSbiNameSize = 32;  // NUL-terminated: at most 31 characters
// The eleven register bytes of an instrument in the order the file holds them.
enum SbiByte {
    sbiModCharacter,
    sbiCarCharacter,  // 0x20: tremolo, vibrato, EG type, KSR, multiplier
    sbiModLevel,
    sbiCarLevel,  // 0x40: key-scale level, attenuation
    sbiModAttackDecay,
    sbiCarAttackDecay,
    sbiModSustainRelease,
    sbiCarSustainRelease,
    sbiModWave,
    sbiCarWave,
    sbiFeedbackConnection,  // 0xC0
    kSbiRegisterCount
};
using SbiRegisters = std::array<uint8_t, kSbiRegisterCount>;

// The file: the name (cut to 31 characters) and the registers.
std::string sbiFile(const std::string& name, const SbiRegisters& registers);
// False and *reason (a few words) when the bytes are not an SBI instrument.
// A file whose signature is "SBI" 0x1D, a variant some programs write
// (JuceOPLVSTi), is read as an ordinary one, with a *note saying so (empty
// otherwise).
bool parseSbi(const std::string& bytes, std::string* name, SbiRegisters* registers, std::string* reason,
              std::string* note);

// The instrument of an effect: the operator registers and 0xC0 as a play of
// its register string sends them (low 8 bits), whatever its channel.
SbiRegisters sbiRegistersOf(const RegisterString& s);
// Puts an instrument into the operator fields, feedback and connection of a
// record; its F-number, octave and channel stay. Returns what the record
// cannot hold and was left out (a few words each), empty when nothing.
std::vector<std::string> putSbiRegisters(const SbiRegisters& r, EffectRecord* record);
