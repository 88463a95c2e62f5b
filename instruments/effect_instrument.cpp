#include "instruments/effect_instrument.h"

#include <cctype>
#include <cmath>

#include "bank/play_writes.h"
#include "bank/register_text.h"

namespace {

int16_t bits(uint8_t byte, int shift, int mask) { return static_cast<int16_t>((byte >> shift) & mask); }

constexpr double kChipRateHz = 49716.0;

}  // namespace

Instrument instrumentOfEffect(const EffectRecord& record, const std::string& name) {
    const PlayValues p = playValues(encodeRecord(record));
    Instrument ins;
    ins.name = name;
    InstrumentVoice& v = ins.voice[0];
    v.modulator = {p[playModCharacter], p[playModLevel], p[playModAttackDecay], p[playModSustainRelease],
                   p[playModWave]};
    v.carrier = {p[playCarCharacter], p[playCarLevel], p[playCarAttackDecay], p[playCarSustainRelease], p[playCarWave]};
    v.feedbackConnection = p[playFeedbackConnection];
    return ins;
}

std::vector<std::string> whatDoesNotFit(const Instrument& ins) {
    std::vector<std::string> out;
    if (ins.fourOperators) out.push_back("operators 3 and 4 (of a four-operator voice)");
    if (ins.doubleVoice) out.push_back("the second voice (of a double voice)");
    if (ins.rhythmDrum != RhythmDrum::none) out.push_back("the rhythm-mode drum (it plays as a melodic voice)");
    if ((ins.voice[0].modulator.wave | ins.voice[0].carrier.wave) & 0xFC)
        out.push_back("OPL3 wave forms 4 to 7 (taken as 0 to 3)");
    return out;
}

std::vector<std::string> putInstrument(const Instrument& ins, EffectRecord* record, const InstrumentFile* from) {
    const InstrumentVoice& v = ins.voice[0];
    EffectRecord& e = *record;
    const OperatorRegisters* op[2] = {&v.modulator, &v.carrier};
    int16_t* tremolo[2] = {&e.modTremolo, &e.carTremolo};
    int16_t* vibrato[2] = {&e.modVibrato, &e.carVibrato};
    int16_t* multiplier[2] = {&e.modMultiplier, &e.carMultiplier};
    int16_t* attenuation[2] = {&e.modAttenuation, &e.carAttenuation};
    int16_t* attack[2] = {&e.modAttack, &e.carAttack};
    int16_t* decay[2] = {&e.modDecay, &e.carDecay};
    int16_t* sustain[2] = {&e.modSustain, &e.carSustain};
    int16_t* release[2] = {&e.modRelease, &e.carRelease};
    int16_t* wave[2] = {&e.modWaveForm, &e.carWaveForm};
    for (int k = 0; k < 2; ++k) {
        *tremolo[k] = bits(op[k]->character, 7, 1);
        *vibrato[k] = bits(op[k]->character, 6, 1);
        *multiplier[k] = bits(op[k]->character, 0, 15);
        *attenuation[k] = bits(op[k]->level, 0, 63);
        *attack[k] = bits(op[k]->attackDecay, 4, 15);
        *decay[k] = bits(op[k]->attackDecay, 0, 15);
        *sustain[k] = bits(op[k]->sustainRelease, 4, 15);
        *release[k] = bits(op[k]->sustainRelease, 0, 15);
        *wave[k] = bits(op[k]->wave, 0, 3);
    }
    e.feedback = bits(v.feedbackConnection, 1, 7);
    e.connection = bits(v.feedbackConnection, 0, 1);

    std::vector<std::string> dropped = whatDoesNotFit(ins);
    uint8_t character = v.modulator.character | v.carrier.character;
    if (character & 0x20) dropped.push_back("sustained envelope (EG type)");
    if (character & 0x10) dropped.push_back("key-scale rate");
    if ((v.modulator.level | v.carrier.level) & 0xC0) dropped.push_back("key-scale level");
    if (v.feedbackConnection & 0xF0) dropped.push_back("OPL3 output channels");
    if (from != nullptr && from->saysDepth) {
        if (!from->deepTremolo && (character & 0x80)) dropped.push_back("the shallow tremolo of its bank");
        if (!from->deepVibrato && (character & 0x40)) dropped.push_back("the shallow vibrato of its bank");
    }
    return dropped;
}

int parseMidiNote(const std::string& text) {
    if (text.empty()) return -1;
    if (std::isdigit(static_cast<unsigned char>(text[0]))) {
        if (text.size() > 3 || text.find_first_not_of("0123456789") != std::string::npos) return -1;
        int n = std::stoi(text);
        return n <= 127 ? n : -1;
    }
    static const int kSemitone[7] = {9, 11, 0, 2, 4, 5, 7};  // A to G
    char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    if (letter < 'A' || letter > 'G') return -1;
    int semitone = kSemitone[letter - 'A'];
    size_t i = 1;
    if (i < text.size() && (text[i] == '#' || text[i] == 'b')) semitone += text[i++] == '#' ? 1 : -1;
    std::string octave = text.substr(i);
    bool negative = !octave.empty() && octave[0] == '-';
    std::string digits = octave.substr(negative ? 1 : 0);
    if (digits.size() != 1 || !std::isdigit(static_cast<unsigned char>(digits[0]))) return -1;
    int note = (digits[0] - '0') * (negative ? -1 : 1) * 12 + 12 + semitone;
    return note >= 0 && note <= 127 ? note : -1;
}

std::string midiNoteName(int note) {
    static const char* const kNames[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    return std::string(kNames[note % 12]) + std::to_string(note / 12 - 1);
}

bool chipPitchOfNote(int note, ChipPitch* pitch) {
    double hz = 440.0 * std::pow(2.0, (note - 69) / 12.0);
    for (int block = 0; block < 8; ++block) {
        long f = std::lround(hz * std::ldexp(1.0, 20 - block) / kChipRateHz);
        if (f <= 1023) {
            *pitch = {static_cast<int>(f), block};
            return true;
        }
    }
    return false;
}

bool soundingNote(const Instrument& ins, int key, int* note) {
    int played = key >= 0 ? key : ins.fixedNote;
    if (played < 0) return false;
    *note = played + ins.voice[0].noteOffset;
    return true;
}
