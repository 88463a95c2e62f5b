#include "tools/sfxtool/export/sbi.h"

#include "bank/play_writes.h"

std::string sbiFile(const std::string& name, const SbiRegisters& registers) {
    std::string s = "SBI\x1A";
    std::string field = name.substr(0, kSbiNameSize - 1);
    field.resize(kSbiNameSize, '\0');
    s += field;
    s.append(registers.begin(), registers.end());
    s.resize(kSbiSize, '\0');
    return s;
}

bool parseSbi(const std::string& bytes, std::string* name, SbiRegisters* registers, std::string* reason,
              std::string* note) {
    note->clear();
    bool variant = bytes.size() >= 4 && bytes.compare(0, 4, "SBI\x1D") == 0;
    if (!variant && (bytes.size() < 4 || bytes.compare(0, 4, "SBI\x1A") != 0)) {
        *reason = "not an SBI instrument (it does not start with \"SBI\" 0x1A)";
        return false;
    }
    if (variant) *note = "its signature is \"SBI\" 0x1D, not 0x1A (as JuceOPLVSTi writes it): read as an SBI";
    if (bytes.size() < 4 + kSbiNameSize + kSbiRegisterCount) {
        *reason = "too short for an SBI instrument (" + std::to_string(bytes.size()) + " bytes)";
        return false;
    }
    std::string field = bytes.substr(4, kSbiNameSize);
    *name = field.substr(0, field.find('\0'));
    for (size_t i = 0; i < kSbiRegisterCount; ++i) (*registers)[i] = static_cast<uint8_t>(bytes[4 + kSbiNameSize + i]);
    return true;
}

SbiRegisters sbiRegistersOf(const RegisterString& s) {
    PlayValues v = playValues(s);
    return {v[playModCharacter],   v[playCarCharacter],   v[playModLevel],          v[playCarLevel],
            v[playModAttackDecay], v[playCarAttackDecay], v[playModSustainRelease], v[playCarSustainRelease],
            v[playModWave],        v[playCarWave],        v[playFeedbackConnection]};
}

namespace {
int16_t bits(uint8_t byte, int shift, int mask) { return static_cast<int16_t>((byte >> shift) & mask); }
}  // namespace

std::vector<std::string> putSbiRegisters(const SbiRegisters& r, EffectRecord* record) {
    EffectRecord& e = *record;
    const uint8_t* character[2] = {&r[sbiModCharacter], &r[sbiCarCharacter]};
    int16_t* tremolo[2] = {&e.modTremolo, &e.carTremolo};
    int16_t* vibrato[2] = {&e.modVibrato, &e.carVibrato};
    int16_t* multiplier[2] = {&e.modMultiplier, &e.carMultiplier};
    for (int op = 0; op < 2; ++op) {
        *tremolo[op] = bits(*character[op], 7, 1);
        *vibrato[op] = bits(*character[op], 6, 1);
        *multiplier[op] = bits(*character[op], 0, 15);
    }
    e.modAttenuation = bits(r[sbiModLevel], 0, 63);
    e.carAttenuation = bits(r[sbiCarLevel], 0, 63);
    e.modAttack = bits(r[sbiModAttackDecay], 4, 15);
    e.modDecay = bits(r[sbiModAttackDecay], 0, 15);
    e.carAttack = bits(r[sbiCarAttackDecay], 4, 15);
    e.carDecay = bits(r[sbiCarAttackDecay], 0, 15);
    e.modSustain = bits(r[sbiModSustainRelease], 4, 15);
    e.modRelease = bits(r[sbiModSustainRelease], 0, 15);
    e.carSustain = bits(r[sbiCarSustainRelease], 4, 15);
    e.carRelease = bits(r[sbiCarSustainRelease], 0, 15);
    e.modWaveForm = bits(r[sbiModWave], 0, 3);
    e.carWaveForm = bits(r[sbiCarWave], 0, 3);
    e.feedback = bits(r[sbiFeedbackConnection], 1, 7);
    e.connection = bits(r[sbiFeedbackConnection], 0, 1);

    std::vector<std::string> dropped;
    if ((r[sbiModCharacter] | r[sbiCarCharacter]) & 0x20) dropped.push_back("sustained envelope (EG type)");
    if ((r[sbiModCharacter] | r[sbiCarCharacter]) & 0x10) dropped.push_back("key-scale rate");
    if ((r[sbiModLevel] | r[sbiCarLevel]) & 0xC0) dropped.push_back("key-scale level");
    if ((r[sbiModWave] | r[sbiCarWave]) & 0xFC) dropped.push_back("OPL3 wave forms 4 to 7");
    if (r[sbiFeedbackConnection] & 0xF0) dropped.push_back("OPL3 output channels");
    return dropped;
}

std::string sbiOfEffect(const EffectRecord& record, const std::string& name) {
    return sbiFile(name, sbiRegistersOf(encodeRecord(record)));
}

std::string sbiDefaultName(const std::string& bankName, int n) {
    return (bankName + " effect " + std::to_string(n)).substr(0, kSbiNameSize - 1);
}
