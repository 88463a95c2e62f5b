// The formats of Ad Lib's own tools, which hold each operator as 13
// separate parameters rather than as register bytes: the single
// instrument INS of the Instrument Maker and the bank BNK of Visual
// Composer 1.5.
#include "instruments/bytes.h"
#include "instruments/formats.h"

using namespace instrument_bytes;

namespace {

// The 13 parameters of an operator in the order of the files, each with
// the highest value it can take.
enum AdlibParameter {
    adlibKsl,
    adlibMultiple,
    adlibFeedback,
    adlibAttack,
    adlibSustainLevel,
    adlibSustaining,  // the EG type
    adlibDecay,
    adlibRelease,
    adlibOutputLevel,
    adlibTremolo,
    adlibVibrato,
    adlibKsr,
    adlibFm,  // 1: frequency modulation, 0: additive (the opposite of 0xC0 bit 0)
    kAdlibParameters
};
constexpr int kAdlibHighest[kAdlibParameters] = {3, 15, 7, 15, 15, 1, 15, 15, 63, 1, 1, 1, 1};

using AdlibOperator = int[kAdlibParameters];

OperatorRegisters registersOf(const AdlibOperator p, int wave) {
    OperatorRegisters r;
    r.character =
        static_cast<uint8_t>((p[adlibTremolo] & 1) << 7 | (p[adlibVibrato] & 1) << 6 | (p[adlibSustaining] & 1) << 5 |
                             (p[adlibKsr] & 1) << 4 | (p[adlibMultiple] & 15));
    r.level = static_cast<uint8_t>((p[adlibKsl] & 3) << 6 | (p[adlibOutputLevel] & 63));
    r.attackDecay = static_cast<uint8_t>((p[adlibAttack] & 15) << 4 | (p[adlibDecay] & 15));
    r.sustainRelease = static_cast<uint8_t>((p[adlibSustainLevel] & 15) << 4 | (p[adlibRelease] & 15));
    r.wave = static_cast<uint8_t>(wave & 7);
    return r;
}

// The voice of a modulator and a carrier; feedback and connection are the
// modulator's.
InstrumentVoice voiceOf(const AdlibOperator modulator, const AdlibOperator carrier, int modWave, int carWave) {
    InstrumentVoice v;
    v.modulator = registersOf(modulator, modWave);
    v.carrier = registersOf(carrier, carWave);
    v.feedbackConnection = static_cast<uint8_t>((modulator[adlibFeedback] & 7) << 1 | (modulator[adlibFm] & 1 ? 0 : 1));
    return v;
}

constexpr size_t kBnkHeaderSize = 28;
constexpr size_t kBnkNameRecordSize = 12;
constexpr size_t kBnkDataRecordSize = 30;

}  // namespace

// INS: a 16-bit 0, the 13 parameters of the modulator and of the carrier as
// 16-bit numbers, and in the 80-byte files the two wave forms as 16-bit
// numbers and 22 bytes that some tools fill with a name. It has no
// signature: the size, the leading 0 and every parameter in its range tell
// it from other files.
bool readAdlibIns(std::string_view b, InstrumentFile* file, std::string* reason) {
    const std::string kind = "not an AdLib INS instrument";
    if (b.size() != 54 && b.size() != 80) {
        *reason = kind + " (it is " + std::to_string(b.size()) + " bytes, not 54 or 80)";
        return false;
    }
    if (le16(b, 0) != 0) {
        *reason = kind + " (it does not start with a 16-bit 0)";
        return false;
    }
    AdlibOperator op[2];
    for (int k = 0; k < 2; ++k)
        for (int p = 0; p < kAdlibParameters; ++p) {
            int v = le16(b, 2 + 26 * k + 2 * p);
            if (v > kAdlibHighest[p]) {
                *reason = kind + " (a parameter is " + std::to_string(v) + ", above its range 0 to " +
                          std::to_string(kAdlibHighest[p]) + ")";
                return false;
            }
            op[k][p] = v;
        }
    int wave[2] = {0, 0};
    if (b.size() == 80)
        for (int k = 0; k < 2; ++k) {
            wave[k] = le16(b, 54 + 2 * k);
            if (wave[k] > 7) {
                *reason = kind + " (a wave form is " + std::to_string(wave[k]) + ")";
                return false;
            }
        }
    *file = {};
    file->format = "AdLib INS instrument";
    Instrument ins;
    ins.voice[0] = voiceOf(op[0], op[1], wave[0], wave[1]);
    // The tools that write a name put it after the wave forms; the others
    // leave bytes there that are no text.
    if (b.size() == 80) {
        std::string_view tail = b.substr(58, 20);
        size_t end = tail.find('\0');
        std::string name = nameField(b, 58, 20);
        if (end != std::string_view::npos && end > 0 && name.find('?') == std::string::npos) ins.name = name;
    }
    file->instruments.push_back(ins);
    return true;
}

// BNK: a header (the version, "ADLIB-", the numbers of entries used and in
// all, the offsets of the names and of the data), then the names (an index
// into the data, a used flag, 9 bytes of name) and the data records (the
// mode, 0 melodic or 1 percussive; the rhythm voice; the 13 parameters of
// each operator as bytes; the two wave forms).
bool readAdlibBnk(std::string_view b, InstrumentFile* file, std::string* reason) {
    if (!hasSignature(b, 2, "ADLIB-", "an AdLib BNK bank", "it has no \"ADLIB-\" after its version", reason) ||
        !holds(b, kBnkHeaderSize, "an AdLib BNK header", reason))
        return false;
    size_t count = le16(b, 10);
    uint64_t namesAt = le32(b, 12), dataAt = le32(b, 16);
    if (namesAt + count * kBnkNameRecordSize > b.size()) {
        *reason = "its " + std::to_string(count) + " names at offset " + std::to_string(namesAt) +
                  " run past its end (" + std::to_string(b.size()) + " bytes)";
        return false;
    }
    *file = {};
    file->format = "AdLib BNK bank";
    for (size_t i = 0; i < count; ++i) {
        size_t name = static_cast<size_t>(namesAt) + i * kBnkNameRecordSize;
        uint64_t at = dataAt + uint64_t{le16(b, name)} * kBnkDataRecordSize;
        if (at + kBnkDataRecordSize > b.size()) {
            *reason = "the data of instrument " + std::to_string(i) + " lies past its end";
            *file = {};
            return false;
        }
        size_t d = static_cast<size_t>(at);
        AdlibOperator op[2];
        for (int k = 0; k < 2; ++k)
            for (int p = 0; p < kAdlibParameters; ++p) op[k][p] = u8(b, d + 2 + 13 * k + p);
        Instrument ins;
        ins.name = nameField(b, name + 3, 9);
        ins.blank = u8(b, name + 2) == 0;
        ins.voice[0] = voiceOf(op[0], op[1], u8(b, d + 28), u8(b, d + 29));
        if (u8(b, d) != 0) {
            ins.percussion = true;
            // The rhythm voice numbers of Ad Lib's driver: 6 bass drum, 7
            // snare, 8 tom-tom, 9 cymbal, 10 hi-hat.
            static const RhythmDrum kDrums[5] = {RhythmDrum::bassDrum, RhythmDrum::snare, RhythmDrum::tomTom,
                                                 RhythmDrum::cymbal, RhythmDrum::hiHat};
            uint8_t voice = u8(b, d + 1);
            if (voice >= 6 && voice <= 10) ins.rhythmDrum = kDrums[voice - 6];
        }
        file->instruments.push_back(ins);
    }
    return true;
}
