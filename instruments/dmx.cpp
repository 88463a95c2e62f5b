// The DMX sound library's OP2 bank, the GENMIDI lump of Doom-engine WAD
// files: "#OPL_II#", 175 records of 36 bytes (128 melodic instruments, then
// the percussion keys 35 to 81) and 175 names of 32 bytes. A record is the
// flags (0x01 fixed pitch, 0x04 double voice), the second voice's fine
// tuning, the fixed note, and two voices of 16 bytes: the modulator's 0x20,
// 0x60, 0x80, 0xE0, key-scale bits and level, 0xC0, the same six of the
// carrier, an unused byte and a signed 16-bit note offset.
#include <algorithm>

#include "instruments/bytes.h"
#include "instruments/formats.h"

using namespace instrument_bytes;

namespace {

constexpr std::string_view kDmxSignature = "#OPL_II#";
constexpr size_t kOp2Instruments = 175;
constexpr size_t kOp2Melodic = 128;
constexpr int kFirstPercussionKey = 35;
constexpr size_t kOp2RecordSize = 36;
constexpr size_t kOp2NameSize = 32;
constexpr size_t kOp2NamesAt = 8 + kOp2Instruments * kOp2RecordSize;
constexpr size_t kOp2Size = kOp2NamesAt + kOp2Instruments * kOp2NameSize;  // 11908
constexpr int kFixedPitch = 0x01, kDoubleVoice = 0x04;
// DMX plays a key an octave above its equal-tempered pitch: its key 0 is
// C0 (16.35 Hz), MIDI's C-1. A note offset of the file is that much below
// the one of the OPL3 Bank Editor, and a fixed note sounds an octave up.
constexpr int kDmxOctave = 12;
constexpr int kDmxPercussionNote = 60;

void readOperator(std::string_view b, size_t at, OperatorRegisters* op) {
    op->character = u8(b, at);
    op->attackDecay = u8(b, at + 1);
    op->sustainRelease = u8(b, at + 2);
    op->wave = u8(b, at + 3);
    // The key-scale bits and the level go into one 0x40 byte, as DMX's
    // players put them (without masking either).
    op->level = static_cast<uint8_t>(u8(b, at + 4) | u8(b, at + 5));
}

void putOperator(std::string* s, size_t at, const OperatorRegisters& op) {
    (*s)[at] = static_cast<char>(op.character);
    (*s)[at + 1] = static_cast<char>(op.attackDecay);
    (*s)[at + 2] = static_cast<char>(op.sustainRelease);
    (*s)[at + 3] = static_cast<char>(op.wave);
    (*s)[at + 4] = static_cast<char>(op.level & 0xC0);
    (*s)[at + 5] = static_cast<char>(op.level & 0x3F);
}

}  // namespace

bool readOp2(std::string_view b, InstrumentFile* file, std::string* reason) {
    if (!hasSignature(b, 0, kDmxSignature, "a DMX OP2 bank", "it does not start with \"#OPL_II#\"", reason) ||
        !holds(b, kOp2Size, "a DMX OP2 bank of 175 instruments", reason))
        return false;
    *file = {};
    file->format = "DMX OP2 bank";
    for (size_t i = 0; i < kOp2Instruments; ++i) {
        size_t at = 8 + i * kOp2RecordSize;
        int flags = le16(b, at);
        Instrument ins;
        ins.name = nameField(b, kOp2NamesAt + i * kOp2NameSize, kOp2NameSize);
        ins.doubleVoice = (flags & kDoubleVoice) != 0;
        bool fixed = (flags & kFixedPitch) != 0;
        if (fixed) ins.fixedNote = u8(b, at + 3) & 0x7F;
        if (i >= kOp2Melodic) {
            ins.percussion = true;
            ins.percussionKey = kFirstPercussionKey + static_cast<int>(i - kOp2Melodic);
            // DMX plays every percussion key as its key 60, unless the
            // instrument has a fixed note of its own.
            if (!fixed) ins.fixedNote = kDmxPercussionNote;
        }
        for (int v = 0; v < 2; ++v) {
            size_t voice = at + 4 + 16 * v;
            InstrumentVoice& iv = ins.voice[v];
            readOperator(b, voice, &iv.modulator);
            iv.feedbackConnection = u8(b, voice + 6);
            readOperator(b, voice + 7, &iv.carrier);
            // DMX leaves the offset out for a fixed note.
            iv.noteOffset = kDmxOctave + (fixed ? 0 : static_cast<int16_t>(le16(b, voice + 14)));
        }
        file->instruments.push_back(ins);
    }
    return true;
}

std::string op2File(const std::vector<Instrument>& instruments, std::vector<std::string>* lost) {
    std::string s(kOp2Size, '\0');
    s.replace(0, kDmxSignature.size(), kDmxSignature);
    bool cut = false, fourOperators = false, rhythm = false, offsets = false;
    for (size_t i = 0; i < instruments.size() && i < kOp2Instruments; ++i) {
        const Instrument& ins = instruments[i];
        size_t at = 8 + i * kOp2RecordSize;
        bool fixed = ins.fixedNote >= 0;
        putLe16(&s, at, (fixed ? kFixedPitch : 0) | (ins.doubleVoice || ins.fourOperators ? kDoubleVoice : 0));
        s[at + 2] = static_cast<char>(0x80);  // no detuning of the second voice
        if (fixed) {
            // A fixed note sounds with no offset: the one the instrument has
            // goes into the note.
            int note = ins.fixedNote + ins.voice[0].noteOffset - kDmxOctave;
            offsets = offsets || note < 0 || note > 127;
            s[at + 3] = static_cast<char>(std::min(127, std::max(0, note)));
        }
        for (int v = 0; v < 2; ++v) {
            size_t voice = at + 4 + 16 * v;
            const InstrumentVoice& iv = ins.voice[v];
            putOperator(&s, voice, iv.modulator);
            s[voice + 6] = static_cast<char>(iv.feedbackConnection);
            putOperator(&s, voice + 7, iv.carrier);
            putLe16(&s, voice + 14, fixed ? 0 : iv.noteOffset - kDmxOctave);
        }
        cut = putName(&s, kOp2NamesAt + i * kOp2NameSize, kOp2NameSize, ins.name) || cut;
        fourOperators = fourOperators || ins.fourOperators;
        rhythm = rhythm || ins.rhythmDrum != RhythmDrum::none;
    }
    if (lost) {
        if (cut) lost->push_back("names longer than 31 characters (cut)");
        if (instruments.size() > kOp2Instruments) lost->push_back("instruments after the 175th");
        if (fourOperators) lost->push_back("four-operator voices (written as two two-operator voices)");
        if (rhythm) lost->push_back("rhythm-mode drums (written as melodic voices)");
        if (offsets) lost->push_back("fixed notes outside 0 to 127 once the offset is in them");
    }
    return s;
}

// A WAD file: "IWAD" or "PWAD", the number of lumps and the offset of their
// directory, whose 16-byte entries give each lump's offset, size and name of
// up to 8 characters. The instruments are its GENMIDI lump; of several, the
// last one counts, as in the games.
bool readWad(std::string_view b, InstrumentFile* file, std::string* reason) {
    if (b.size() < 4 || (b.substr(0, 4) != "IWAD" && b.substr(0, 4) != "PWAD")) {
        *reason = "not a WAD file (it does not start with \"IWAD\" or \"PWAD\")";
        return false;
    }
    if (!holds(b, 12, "a WAD header", reason)) return false;
    uint64_t lumps = le32(b, 4), directory = le32(b, 8);
    if (lumps > 0x7FFFFFFF || directory > 0x7FFFFFFF || directory + lumps * 16 > b.size()) {
        *reason = "its directory of " + std::to_string(lumps) + " lumps at offset " + std::to_string(directory) +
                  " runs past its end (" + std::to_string(b.size()) + " bytes)";
        return false;
    }
    const std::string_view kName("GENMIDI\0", 8);
    int64_t found = -1;
    for (uint64_t i = 0; i < lumps; ++i) {
        size_t entry = static_cast<size_t>(directory + i * 16);
        bool same = true;
        for (size_t k = 0; k < 8 && same; ++k) {
            char c = b[entry + 8 + k];
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
            same = c == kName[k];
        }
        if (same) found = static_cast<int64_t>(entry);
    }
    if (found < 0) {
        *reason = "a WAD file without a GENMIDI lump";
        return false;
    }
    uint64_t at = le32(b, static_cast<size_t>(found)), size = le32(b, static_cast<size_t>(found) + 4);
    if (at > 0x7FFFFFFF || size > 0x7FFFFFFF || at + size > b.size()) {
        *reason = "its GENMIDI lump runs past its end";
        return false;
    }
    std::string why;
    if (!readOp2(b.substr(static_cast<size_t>(at), static_cast<size_t>(size)), file, &why)) {
        *reason = "its GENMIDI lump is " + why;
        return false;
    }
    file->format = "GENMIDI lump of a WAD file, a DMX OP2 bank";
    return true;
}
