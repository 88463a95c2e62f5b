// The formats built on the 11 register bytes of the Sound Blaster's SBI
// record: SBI, its bank IBK, the instrument block of CMF songs and the
// Apogee Sound System's TMB.
#include "instruments/bytes.h"
#include "instruments/formats.h"

using namespace instrument_bytes;

namespace {

constexpr size_t kSbiSize = 52;
constexpr size_t kSbiNameSize = 32;
constexpr size_t kIbkInstruments = 128;
constexpr size_t kIbkRecordSize = 16;
constexpr size_t kIbkNameSize = 9;
constexpr size_t kIbkNamesAt = 4 + kIbkInstruments * kIbkRecordSize;
constexpr size_t kIbkSize = kIbkNamesAt + kIbkInstruments * kIbkNameSize;  // 3204
constexpr size_t kTmbRecordSize = 13;
constexpr size_t kTmbSize = 256 * kTmbRecordSize;  // 3328

// The percussion voice byte of the SBI and IBK record (6 to 10: the rhythm
// drums), its transposition and its percussion pitch.
void readPercussionBytes(std::string_view b, size_t at, Instrument* ins) {
    uint8_t voice = u8(b, at);
    ins->voice[0].noteOffset = static_cast<int8_t>(u8(b, at + 1));
    if (voice == 0) return;
    ins->percussion = true;
    ins->fixedNote = u8(b, at + 2) & 0x7F;
    static const RhythmDrum kDrums[5] = {RhythmDrum::bassDrum, RhythmDrum::snare, RhythmDrum::tomTom,
                                         RhythmDrum::cymbal, RhythmDrum::hiHat};
    if (voice >= 6 && voice <= 10) ins->rhythmDrum = kDrums[voice - 6];
}

void putPercussionBytes(std::string* s, size_t at, const Instrument& ins) {
    static const uint8_t kVoices[6] = {0, 6, 7, 8, 9, 10};
    (*s)[at] = static_cast<char>(kVoices[static_cast<int>(ins.rhythmDrum)]);
    (*s)[at + 1] = static_cast<char>(static_cast<int8_t>(ins.voice[0].noteOffset));
    (*s)[at + 2] = static_cast<char>(ins.fixedNote >= 0 ? ins.fixedNote : 0);
}

// What a record of these formats cannot hold of an instrument: a second
// voice, and a fixed note outside the rhythm drums.
void sayRecordLosses(const Instrument& ins, std::vector<std::string>* lost) {
    if (ins.fourOperators || ins.doubleVoice) lost->push_back("second voices (" + ins.name + ")");
    if (ins.fixedNote >= 0 && ins.rhythmDrum == RhythmDrum::none)
        lost->push_back("fixed notes of instruments that are no rhythm drum (" + ins.name + ")");
}

}  // namespace

bool readSbi(std::string_view b, InstrumentFile* file, std::string* reason) {
    bool variant = b.size() >= 4 && b.substr(0, 4) == std::string_view("SBI\x1D", 4);
    if (!variant && (b.size() < 4 || b.substr(0, 4) != std::string_view("SBI\x1A", 4))) {
        *reason = "not an SBI instrument (it does not start with \"SBI\" 0x1A)";
        return false;
    }
    if (!holds(b, 4 + kSbiNameSize + kRecordRegisters, "an SBI instrument", reason)) return false;
    *file = {};
    file->format = "SBI instrument";
    if (variant)
        file->notes.push_back("its signature is \"SBI\" 0x1D, not 0x1A (as JuceOPLVSTi writes it): read as an SBI");
    Instrument ins;
    ins.name = nameField(b, 4, kSbiNameSize);
    readRegisterRecord(b, 4 + kSbiNameSize, &ins.voice[0]);
    // The variant fills the rest of the record with blanks.
    if (!variant && b.size() >= 4 + kSbiNameSize + kRecordRegisters + 3)
        readPercussionBytes(b, 4 + kSbiNameSize + kRecordRegisters, &ins);
    file->instruments.push_back(ins);
    return true;
}

std::string sbiFile(const Instrument& ins, std::vector<std::string>* lost) {
    std::string s(kSbiSize, '\0');
    s.replace(0, 4, "SBI\x1A");
    bool cut = putName(&s, 4, kSbiNameSize, ins.name);
    putRegisterRecord(&s, 4 + kSbiNameSize, ins.voice[0]);
    putPercussionBytes(&s, 4 + kSbiNameSize + kRecordRegisters, ins);
    if (lost) {
        if (cut) lost->push_back("names longer than 31 characters (cut)");
        sayRecordLosses(ins, lost);
    }
    return s;
}

bool readIbk(std::string_view b, InstrumentFile* file, std::string* reason) {
    if (!hasSignature(b, 0, std::string_view("IBK\x1A", 4), "an IBK bank", "it does not start with \"IBK\" 0x1A",
                      reason) ||
        !holds(b, kIbkSize, "an IBK bank of 128 instruments", reason))
        return false;
    *file = {};
    file->format = "IBK bank";
    for (size_t i = 0; i < kIbkInstruments; ++i) {
        Instrument ins;
        size_t at = 4 + i * kIbkRecordSize;
        readRegisterRecord(b, at, &ins.voice[0]);
        readPercussionBytes(b, at + kRecordRegisters, &ins);
        ins.name = nameField(b, kIbkNamesAt + i * kIbkNameSize, kIbkNameSize);
        file->instruments.push_back(ins);
    }
    return true;
}

std::string ibkFile(const std::vector<Instrument>& instruments, std::vector<std::string>* lost) {
    std::string s(kIbkSize, '\0');
    s.replace(0, 4, "IBK\x1A");
    bool cut = false;
    std::vector<std::string> more;
    for (size_t i = 0; i < instruments.size() && i < kIbkInstruments; ++i) {
        const Instrument& ins = instruments[i];
        size_t at = 4 + i * kIbkRecordSize;
        putRegisterRecord(&s, at, ins.voice[0]);
        putPercussionBytes(&s, at + kRecordRegisters, ins);
        cut = putName(&s, kIbkNamesAt + i * kIbkNameSize, kIbkNameSize, ins.name) || cut;
        sayRecordLosses(ins, &more);
    }
    if (lost) {
        if (cut) lost->push_back("names longer than 8 characters (cut)");
        if (instruments.size() > kIbkInstruments) lost->push_back("instruments after the 128th");
        lost->insert(lost->end(), more.begin(), more.end());
    }
    return s;
}

// TMB has no signature: it is 256 records of 13 bytes, 128 melodic and 128
// for the percussion keys, and nothing else. The size and the unused bits of
// the wave and 0xC0 bytes tell it from other files of that size.
bool readTmb(std::string_view b, InstrumentFile* file, std::string* reason) {
    if (b.size() != kTmbSize) {
        *reason = "not an Apogee TMB bank (it is " + std::to_string(b.size()) + " bytes, not " +
                  std::to_string(kTmbSize) + ")";
        return false;
    }
    for (size_t i = 0; i < 256; ++i) {
        size_t at = i * kTmbRecordSize;
        if ((u8(b, at + 8) | u8(b, at + 9)) > 7 || u8(b, at + 10) > 0x3F) {
            *reason = "not an Apogee TMB bank (instrument " + std::to_string(i) +
                      " sets bits of the wave form or 0xC0 bytes that no OPL has)";
            return false;
        }
    }
    *file = {};
    file->format = "Apogee TMB bank";
    for (size_t i = 0; i < 256; ++i) {
        Instrument ins;
        size_t at = i * kTmbRecordSize;
        readRegisterRecord(b, at, &ins.voice[0]);
        int8_t transpose = static_cast<int8_t>(u8(b, at + 11));
        if (i < 128) {
            ins.voice[0].noteOffset = transpose;
        } else {
            // A percussion record's transposition byte is the key it plays.
            ins.percussion = true;
            ins.percussionKey = static_cast<int>(i - 128);
            ins.fixedNote = transpose & 0x7F;
        }
        file->instruments.push_back(ins);
    }
    return true;
}

// A CMF song: "CTMF", the version (1.0 or 1.1), the offset of the
// instrument block, and at 0x24 the number of instruments (a byte in 1.0, a
// 16-bit number in 1.1); each instrument is a 16-byte record whose first 11
// bytes are the SBI registers.
bool readCmf(std::string_view b, InstrumentFile* file, std::string* reason) {
    if (!hasSignature(b, 0, "CTMF", "a CMF song", "it does not start with \"CTMF\"", reason) ||
        !holds(b, 0x28, "a CMF header", reason))
        return false;
    uint16_t version = le16(b, 4);
    if (version != 0x0100 && version != 0x0101) {
        *reason = "a CMF song of version " + std::to_string(version >> 8) + "." + std::to_string(version & 0xFF) +
                  ", not 1.0 or 1.1";
        return false;
    }
    size_t at = le16(b, 6);
    size_t count = version == 0x0100 ? u8(b, 0x24) : le16(b, 0x24);
    if (at + count * 16 > b.size()) {
        *reason = "its " + std::to_string(count) + " instruments at offset " + std::to_string(at) +
                  " run past its end (" + std::to_string(b.size()) + " bytes)";
        return false;
    }
    *file = {};
    file->format = "CMF song";
    for (size_t i = 0; i < count; ++i) {
        Instrument ins;
        readRegisterRecord(b, at + i * 16, &ins.voice[0]);
        file->instruments.push_back(ins);
    }
    return true;
}
