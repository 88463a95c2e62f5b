// The one mapping between instruments and effects
// (instruments/effect_instrument.cpp): an effect's instrument is the bytes a
// play sends, an instrument goes back into the same fields, what an effect
// cannot hold is named, and MIDI notes become F-numbers and blocks at their
// equal-tempered pitch.
#include <gtest/gtest.h>

#include <cmath>

#include "instruments/effect_instrument.h"
#include "bank/bank.h"
#include "bank/play_writes.h"
#include "bank/register_text.h"

namespace {

TEST(EffectInstrument, IsWhatAPlaySends) {
    // The default effect's play: 0x20 = 0x80, 0x23 = 0xC0, 0x40 and 0x43 = 0,
    // 0x60 = 0xB7, 0x63 = 0x49, 0x80 = 0x78, 0x83 = 0x64, 0xC0 = 0x01, the
    // wave forms 0.
    Instrument ins = instrumentOfEffect(startBank()[0], "default");
    EXPECT_EQ(ins.name, "default");
    EXPECT_EQ(ins.voice[0].modulator, (OperatorRegisters{0x80, 0x00, 0xB7, 0x78, 0x00}));
    EXPECT_EQ(ins.voice[0].carrier, (OperatorRegisters{0xC0, 0x00, 0x49, 0x64, 0x00}));
    EXPECT_EQ(ins.voice[0].feedbackConnection, 0x01);
    // And for any record, the play's own values, hand-edited ones included
    // (an attenuation of 70 sends key-scale bits).
    EffectRecord r{};
    for (int seed = 0; seed < 200; ++seed) {
        for (int k = 1; k <= kFieldCount; ++k) effectField(r, k) = static_cast<int16_t>((seed * 37 + k * k * 11) % 16);
        r.modAttenuation = static_cast<int16_t>(seed % 80);
        r.carWaveForm = static_cast<int16_t>(seed % 8);
        PlayValues v = playValues(encodeRecord(r));
        Instrument i = instrumentOfEffect(r, "");
        ASSERT_EQ(i.voice[0].modulator, (OperatorRegisters{v[playModCharacter], v[playModLevel], v[playModAttackDecay],
                                                           v[playModSustainRelease], v[playModWave]}));
        ASSERT_EQ(i.voice[0].carrier, (OperatorRegisters{v[playCarCharacter], v[playCarLevel], v[playCarAttackDecay],
                                                         v[playCarSustainRelease], v[playCarWave]}));
        ASSERT_EQ(i.voice[0].feedbackConnection, v[playFeedbackConnection]);
    }
}

TEST(EffectInstrument, GoesBackIntoTheSameFields) {
    EffectRecord r{};
    for (int seed = 0; seed < 300; ++seed) {
        static const int kHighest[kFieldCount] = {1,  1,  1,  1,  15,   15, 63, 63, 15, 15, 15, 15,
                                                  15, 15, 15, 15, 1023, 7,  1,  7,  8,  3,  3};
        for (int k = 1; k <= kFieldCount; ++k)
            effectField(r, k) = static_cast<int16_t>((seed * 131 + k * 17 + seed * k * k) % (kHighest[k - 1] + 1));
        EffectRecord back{};
        back.frequencyNumber = r.frequencyNumber;
        back.octave = r.octave;
        back.channel = r.channel;
        std::vector<std::string> dropped = putInstrument(instrumentOfEffect(r, ""), &back);
        ASSERT_TRUE(dropped.empty()) << dropped.front();
        ASSERT_EQ(back, r) << seed;
    }
}

TEST(EffectInstrument, NamesWhatAnEffectCannotHold) {
    struct Case {
        const char* what;
        void (*edit)(Instrument*);
    } cases[] = {
        {"operators 3 and 4", [](Instrument* i) { i->fourOperators = true; }},
        {"the second voice", [](Instrument* i) { i->doubleVoice = true; }},
        {"rhythm-mode drum", [](Instrument* i) { i->rhythmDrum = RhythmDrum::snare; }},
        {"OPL3 wave forms 4 to 7", [](Instrument* i) { i->voice[0].carrier.wave = 6; }},
        {"sustained envelope (EG type)", [](Instrument* i) { i->voice[0].modulator.character = 0x21; }},
        {"key-scale rate", [](Instrument* i) { i->voice[0].carrier.character = 0x10; }},
        {"key-scale level", [](Instrument* i) { i->voice[0].modulator.level = 0x40; }},
        {"OPL3 output channels", [](Instrument* i) { i->voice[0].feedbackConnection = 0x31; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Instrument ins;
        ins.voice[0].carrier.attackDecay = 0xF0;
        c.edit(&ins);
        EffectRecord r{};
        std::vector<std::string> dropped = putInstrument(ins, &r);
        ASSERT_EQ(dropped.size(), 1u);
        EXPECT_NE(dropped[0].find(c.what), std::string::npos) << dropped[0];
        // The first four are what a listing calls not fitting.
        EXPECT_EQ(whatDoesNotFit(ins).size(), &c - cases < 4 ? 1u : 0u);
        EXPECT_EQ(r.carAttack, 15);
    }
    // An OPL3 wave form keeps its low two bits, the OPL2's wave forms.
    Instrument opl3;
    opl3.voice[0].modulator.wave = 5;
    opl3.voice[0].carrier.wave = 6;
    EffectRecord waves{};
    putInstrument(opl3, &waves);
    EXPECT_EQ(waves.modWaveForm, 1);
    EXPECT_EQ(waves.carWaveForm, 2);
    // The bank's shallow depths count only where the instrument uses them.
    InstrumentFile shallow;
    shallow.saysDepth = true;
    Instrument plain;
    EffectRecord r{};
    EXPECT_TRUE(putInstrument(plain, &r, &shallow).empty());
    plain.voice[0].carrier.character = 0xC1;
    std::vector<std::string> dropped = putInstrument(plain, &r, &shallow);
    ASSERT_EQ(dropped.size(), 2u);
    EXPECT_EQ(dropped[0], "the shallow tremolo of its bank");
    EXPECT_EQ(dropped[1], "the shallow vibrato of its bank");
    shallow.deepTremolo = shallow.deepVibrato = true;
    EXPECT_TRUE(putInstrument(plain, &r, &shallow).empty());
}

TEST(EffectInstrument, ReadsNotesByNumberAndName) {
    struct Case {
        const char* text;
        int note;
    } cases[] = {
        {"60", 60},  {"0", 0},     {"127", 127}, {"C4", 60}, {"c4", 60},  {"A4", 69},  {"C#4", 61},
        {"Db4", 61}, {"Bb3", 58},  {"B#3", 60},  {"C-1", 0}, {"G9", 127}, {"G#9", -1}, {"Cb-1", -1},
        {"128", -1}, {"0060", -1}, {"H4", -1},   {"C", -1},  {"C10", -1}, {"", -1},    {"C4 ", -1},
        {"-1", -1},  {"C#", -1},   {"c--1", -1}, {"4C", -1}, {"F#3", 54},
    };
    for (const Case& c : cases) EXPECT_EQ(parseMidiNote(c.text), c.note) << "'" << c.text << "'";
    for (int n = 0; n <= 127; ++n) EXPECT_EQ(parseMidiNote(midiNoteName(n)), n) << midiNoteName(n);
    EXPECT_EQ(midiNoteName(69), "A4");
}

// F-number * 49716 / 2^(20 - block) is the note's pitch, to within half a
// step of the F-number, in the lowest block that holds it; block 7 ends at
// F-number 1023, about 6.2 kHz, which F#8 (114) is below and G8 above.
TEST(EffectInstrument, PlaysANoteAtItsPitch) {
    ChipPitch a4;
    ASSERT_TRUE(chipPitchOfNote(69, &a4));
    EXPECT_EQ(a4.frequencyNumber, 580);
    EXPECT_EQ(a4.block, 4);
    for (int n = 0; n <= 127; ++n) {
        SCOPED_TRACE(n);
        ChipPitch p;
        double hz = 440 * std::pow(2.0, (n - 69) / 12.0);
        if (n > 114) {
            EXPECT_FALSE(chipPitchOfNote(n, &p));
            continue;
        }
        ASSERT_TRUE(chipPitchOfNote(n, &p));
        double step = 49716.0 / std::ldexp(1.0, 20 - p.block);
        EXPECT_LE(std::fabs(p.frequencyNumber * step - hz), step / 2 + 1e-9);
        EXPECT_LE(p.frequencyNumber, 1023);
        if (p.block > 0) {
            EXPECT_GT(hz / (step / 2), 1023.5) << "a lower block holds it";
        }
    }
}

TEST(EffectInstrument, SoundsAtTheKeyOrItsFixedNoteWithItsOffset) {
    Instrument ins;
    int note = 0;
    EXPECT_FALSE(soundingNote(ins, -1, &note));
    ASSERT_TRUE(soundingNote(ins, 60, &note));
    EXPECT_EQ(note, 60);
    ins.voice[0].noteOffset = 12;
    ASSERT_TRUE(soundingNote(ins, 60, &note));
    EXPECT_EQ(note, 72);
    ins.fixedNote = 32;
    ASSERT_TRUE(soundingNote(ins, -1, &note));
    EXPECT_EQ(note, 44);
    ASSERT_TRUE(soundingNote(ins, 50, &note)) << "a key given wins over the fixed note";
    EXPECT_EQ(note, 62);
}

}  // namespace
