// WOPL, the bank of the OPL3 Bank Editor and libADLMIDI: "WOPL3-BANK" 0,
// the version (16 bits, little-endian), the numbers of melodic and of
// percussion sets of 128 (16 bits, big-endian), the chip's flags (0x01 deep
// tremolo, 0x02 deep vibrato) and a volume model; from version 2 a name and
// MIDI bank numbers for each set (34 bytes); then the instruments, 62 bytes
// each (66 from version 3, with two delays at the end): a 32-byte name, the
// note offsets of both voices (signed, big-endian), velocity offset, second
// voice detune, percussion key, flags (0x01 four operators, 0x02 double
// voice, 0x04 blank, 0x38 the rhythm drum), 0xC0 of both voices, and the
// operators carrier 1, modulator 1, carrier 2, modulator 2, each as 0x20,
// 0x40, 0x60, 0x80 and 0xE0.
#include "instruments/bytes.h"
#include "instruments/formats.h"

using namespace instrument_bytes;

namespace {

constexpr std::string_view kWoplSignature("WOPL3-BANK\0", 11);
constexpr int kNewestVersion = 3;
constexpr size_t kHeaderSize = 19;
constexpr size_t kSetInfoSize = 34;
constexpr size_t kNameSize = 32;
constexpr int kFourOperators = 0x01, kDoubleVoice = 0x02, kBlank = 0x04, kRhythmMask = 0x38;
constexpr int kDeepTremolo = 0x01, kDeepVibrato = 0x02;
constexpr size_t kOperatorsAt = 42;

size_t instrumentSize(int version) { return version >= 3 ? 66 : 62; }

void readOperator(std::string_view b, size_t at, OperatorRegisters* op) {
    op->character = u8(b, at);
    op->level = u8(b, at + 1);
    op->attackDecay = u8(b, at + 2);
    op->sustainRelease = u8(b, at + 3);
    op->wave = u8(b, at + 4);
}

void putOperator(std::string* s, size_t at, const OperatorRegisters& op) {
    (*s)[at] = static_cast<char>(op.character);
    (*s)[at + 1] = static_cast<char>(op.level);
    (*s)[at + 2] = static_cast<char>(op.attackDecay);
    (*s)[at + 3] = static_cast<char>(op.sustainRelease);
    (*s)[at + 4] = static_cast<char>(op.wave);
}

Instrument readInstrument(std::string_view b, size_t at) {
    Instrument ins;
    ins.name = nameField(b, at, kNameSize);
    ins.voice[0].noteOffset = static_cast<int16_t>(be16(b, at + 32));
    ins.voice[1].noteOffset = static_cast<int16_t>(be16(b, at + 34));
    int key = u8(b, at + 38), flags = u8(b, at + 39);
    // libADLMIDI plays an instrument with a percussion key at that key,
    // whatever key started it (128 and up stand for 0 to 127).
    if (key != 0) ins.fixedNote = key & 0x7F;
    ins.fourOperators = (flags & kFourOperators) != 0;
    ins.doubleVoice = (flags & kDoubleVoice) != 0;
    ins.blank = (flags & kBlank) != 0;
    static const RhythmDrum kDrums[8] = {RhythmDrum::none,   RhythmDrum::bassDrum, RhythmDrum::snare,
                                         RhythmDrum::tomTom, RhythmDrum::cymbal,   RhythmDrum::hiHat,
                                         RhythmDrum::none,   RhythmDrum::none};
    ins.rhythmDrum = kDrums[(flags & kRhythmMask) >> 3];
    ins.voice[0].feedbackConnection = u8(b, at + 40);
    ins.voice[1].feedbackConnection = u8(b, at + 41);
    readOperator(b, at + kOperatorsAt, &ins.voice[0].carrier);
    readOperator(b, at + kOperatorsAt + 5, &ins.voice[0].modulator);
    readOperator(b, at + kOperatorsAt + 10, &ins.voice[1].carrier);
    readOperator(b, at + kOperatorsAt + 15, &ins.voice[1].modulator);
    return ins;
}

}  // namespace

bool readWopl(std::string_view b, InstrumentFile* file, std::string* reason) {
    if (!hasSignature(b, 0, kWoplSignature, "a WOPL bank", "it does not start with \"WOPL3-BANK\" 0", reason) ||
        !holds(b, kHeaderSize, "a WOPL header", reason))
        return false;
    int version = le16(b, 11);
    if (version > kNewestVersion) {
        *reason = "a WOPL bank of version " + std::to_string(version) + ", newer than " +
                  std::to_string(kNewestVersion) + ", the newest this reads";
        return false;
    }
    uint64_t melodic = be16(b, 13), percussion = be16(b, 15);
    uint64_t sets = melodic + percussion;
    uint64_t needed = kHeaderSize + (version >= 2 ? sets * kSetInfoSize : 0) + sets * 128 * instrumentSize(version);
    if (needed > b.size()) {
        *reason = "too short for its " + std::to_string(melodic) + " melodic and " + std::to_string(percussion) +
                  " percussion sets of 128 instruments (" + std::to_string(b.size()) + " bytes, not " +
                  std::to_string(needed) + ")";
        return false;
    }
    *file = {};
    if (!roomFor(static_cast<size_t>(sets * 128), *file, reason)) return false;
    file->format = "WOPL bank";
    file->saysDepth = true;
    file->deepTremolo = (u8(b, 17) & kDeepTremolo) != 0;
    file->deepVibrato = (u8(b, 17) & kDeepVibrato) != 0;
    size_t at = kHeaderSize + (version >= 2 ? static_cast<size_t>(sets) * kSetInfoSize : 0);
    for (uint64_t set = 0; set < sets; ++set)
        for (int k = 0; k < 128; ++k, at += instrumentSize(version)) {
            Instrument ins = readInstrument(b, at);
            if (set >= melodic) {
                ins.percussion = true;
                ins.percussionKey = k;
                // Without a key of its own it plays at the key it is on.
                if (ins.fixedNote < 0) ins.fixedNote = k;
            }
            file->instruments.push_back(ins);
        }
    return true;
}

std::string woplFile(const std::vector<Instrument>& instruments, bool deepTremolo, bool deepVibrato,
                     std::vector<std::string>* lost) {
    const size_t size = instrumentSize(kNewestVersion);
    std::string s(kHeaderSize + 2 * kSetInfoSize + 2 * 128 * size, '\0');
    s.replace(0, kWoplSignature.size(), kWoplSignature);
    putLe16(&s, 11, kNewestVersion);
    putBe16(&s, 13, 1);
    putBe16(&s, 15, 1);
    s[17] = static_cast<char>((deepTremolo ? kDeepTremolo : 0) | (deepVibrato ? kDeepVibrato : 0));
    bool cut = false;
    size_t first = kHeaderSize + 2 * kSetInfoSize;
    for (size_t i = 0; i < 256; ++i) {
        size_t at = first + i * size;
        if (i >= instruments.size() || i >= 128) {
            s[at + 39] = static_cast<char>(kBlank);
            continue;
        }
        const Instrument& ins = instruments[i];
        cut = putName(&s, at, kNameSize, ins.name) || cut;
        putBe16(&s, at + 32, ins.voice[0].noteOffset);
        putBe16(&s, at + 34, ins.voice[1].noteOffset);
        s[at + 38] = static_cast<char>(ins.fixedNote >= 0 ? ins.fixedNote : 0);
        static const int kRhythmBits[6] = {0, 0x08, 0x10, 0x18, 0x20, 0x28};
        s[at + 39] = static_cast<char>((ins.fourOperators ? kFourOperators : 0) | (ins.doubleVoice ? kDoubleVoice : 0) |
                                       (ins.blank ? kBlank : 0) | kRhythmBits[static_cast<int>(ins.rhythmDrum)]);
        s[at + 40] = static_cast<char>(ins.voice[0].feedbackConnection);
        s[at + 41] = static_cast<char>(ins.voice[1].feedbackConnection);
        putOperator(&s, at + kOperatorsAt, ins.voice[0].carrier);
        putOperator(&s, at + kOperatorsAt + 5, ins.voice[0].modulator);
        putOperator(&s, at + kOperatorsAt + 10, ins.voice[1].carrier);
        putOperator(&s, at + kOperatorsAt + 15, ins.voice[1].modulator);
    }
    if (lost) {
        if (cut) lost->push_back("names longer than 31 characters (cut)");
        if (instruments.size() > 128) lost->push_back("instruments after the 128th");
        for (const Instrument& ins : instruments)
            if (ins.fixedNote == 0) {
                lost->push_back("a fixed note of 0 (a percussion key of 0 means none)");
                break;
            }
    }
    return s;
}
