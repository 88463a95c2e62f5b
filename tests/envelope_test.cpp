// The envelope times and pitches of tools/sfxtool/envelope: the chip's rate
// tables worked by hand, then against renders of the default emulator.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "sound/register_string.h"
#include "opl/envelope.h"
#include "bank/play_writes.h"
#include "tools/sfxtool/render/render.h"
#include "opl/voice.h"

namespace {

constexpr double kForever = std::numeric_limits<double>::infinity();

TEST(Envelope, EffectiveRatesAddTheKeyScaleOffset) {
    struct Case {
        int rate, block, fnum;
        bool ksr;
        int expected;
    } cases[] = {
        {0, 7, 1023, false, 0},    // a rate of 0 stays 0 whatever the note
        {4, 4, 512, false, 18},    // 16 + (4 * 2 + 1) / 4 = 16 + 2
        {4, 4, 511, false, 18},    // bit 9 clear: 16 + 8 / 4
        {1, 0, 0, false, 4},       // the slowest rate that moves
        {15, 7, 1023, false, 63},  // 60 + 15 / 4 = 63
        {15, 7, 1023, true, 63},   // 60 + 15, at most 63
        {3, 5, 600, true, 23},     // 12 + 5 * 2 + 1
        {3, 5, 600, false, 14},    // 12 + 11 / 4
    };
    for (const Case& c : cases)
        EXPECT_EQ(effectiveRate(c.rate, c.block, c.fnum, c.ksr), c.expected)
            << c.rate << " " << c.block << " " << c.fnum << " " << c.ksr;
}

TEST(Envelope, TimesOfTheRateTables) {
    // The rows of rates 4 to 7, halved every four rates.
    EXPECT_DOUBLE_EQ(attackTimeMs(4), 2826.24);
    EXPECT_DOUBLE_EQ(attackTimeMs(7), 1597.44);
    EXPECT_DOUBLE_EQ(attackTimeMs(18), 1884.16 / 8);  // 235.52
    EXPECT_DOUBLE_EQ(attackTimeMs(59), 1597.44 / 8192);
    EXPECT_EQ(attackTimeMs(60), 0);
    EXPECT_EQ(attackTimeMs(3), kForever);
    EXPECT_DOUBLE_EQ(fullDecayTimeMs(4), 39280.64);
    EXPECT_DOUBLE_EQ(fullDecayTimeMs(38), 26173.44 / 256);  // 102.24
    // 60 to 63 all take the time of 60: 39280.64 / 2^14.
    for (int rate = 60; rate <= 63; ++rate) EXPECT_DOUBLE_EQ(fullDecayTimeMs(rate), 39280.64 / 16384);
    EXPECT_EQ(fullDecayTimeMs(0), kForever);
    EXPECT_EQ(sustainLevelDb(0), 0);
    EXPECT_EQ(sustainLevelDb(14), 42);
    EXPECT_EQ(sustainLevelDb(15), 93);
}

TEST(Envelope, PhasesOfTheDefaultEffect) {
    // Effect 0 after start-up: F-number 768 (bit 9 set), block 5, so the
    // key-scale offset is (5 * 2 + 1) / 4 = 2.
    // Carrier: attack 4 -> rate 18: 1884.16 / 2^3 = 235.52 ms; decay 9 ->
    // rate 38: 26173.44 / 2^8 = 102.24 ms for 96 dB, 18 dB of it (sustain 6)
    // 19.17 ms; release 4 -> rate 18: 26173.44 / 2^3 = 3271.68 ms, 78 dB of
    // it 2658.24 ms.
    EnvelopeTimes car = envelopeTimes({4, 9, 6, 4, 5, 768, false, false});
    EXPECT_NEAR(car.attackMs, 235.52, 1e-9);
    EXPECT_NEAR(car.decayMs, 19.17, 1e-9);
    EXPECT_NEAR(car.releaseMs, 2658.24, 1e-9);
    EXPECT_EQ(car.sustainDb, 18);
    // Modulator: attack 11 -> rate 46: 1884.16 / 2^10 = 1.84 ms; decay 7 ->
    // rate 30: 26173.44 / 2^6 = 408.96 ms, 21 of 96 dB 89.46 ms; release 8
    // -> rate 34: 204.48 ms, 75 of 96 dB 159.75 ms.
    EnvelopeTimes mod = envelopeTimes({11, 7, 7, 8, 5, 768, false, false});
    EXPECT_NEAR(mod.attackMs, 1.84, 1e-9);
    EXPECT_NEAR(mod.decayMs, 89.46, 1e-9);
    EXPECT_NEAR(mod.releaseMs, 159.75, 1e-9);
}

TEST(Envelope, RatesOfZeroHoldTheEnvelope) {
    struct Case {
        EnvelopeSetting s;
        EnvelopeHold hold;
    } cases[] = {
        {{0, 5, 5, 5, 4, 512}, EnvelopeHold::neverStarts},
        {{8, 0, 5, 5, 4, 512}, EnvelopeHold::atFullLevel},
        // Sustain level 0: the decay has nothing to do and the release runs.
        {{8, 0, 0, 5, 4, 512}, EnvelopeHold::none},
        {{8, 0, 0, 0, 4, 512}, EnvelopeHold::atSustainLevel},
        {{8, 5, 7, 0, 4, 512}, EnvelopeHold::atSustainLevel},
        // Held at 93 dB: silent, so the sound has ended.
        {{8, 5, 15, 0, 4, 512}, EnvelopeHold::none},
        {{8, 5, 7, 5, 4, 512}, EnvelopeHold::none},
        // The EG-type bit, which no effect sets, holds the sustain level.
        {{8, 5, 7, 5, 4, 512, false, true}, EnvelopeHold::atSustainLevel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.s.attack << " " << c.s.decay << " " << c.s.sustain << " " << c.s.release
                                          << " sustained " << c.s.sustained);
        EXPECT_EQ(envelopeHold(c.s), c.hold);
        EnvelopeTimes t = envelopeTimes(c.s);
        // A phase that never ends leaves the later ones infinite.
        EXPECT_TRUE(!std::isinf(t.attackMs) || std::isinf(t.decayMs));
        EXPECT_TRUE(!std::isinf(t.decayMs) || std::isinf(t.releaseMs));
    }
}

TEST(Envelope, FrequenciesAndNotes) {
    // 768 * 49716 / 2^15 * 0.5
    EXPECT_DOUBLE_EQ(operatorFrequencyHz(768, 5, 0), 582.609375);
    EXPECT_DOUBLE_EQ(operatorFrequencyHz(768, 5, 11), 11652.1875);  // multiplier 11 is x10
    EXPECT_EQ(operatorFrequencyHz(0, 7, 15), 0);
    const double factors[16] = {0.5, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 10, 12, 12, 15, 15};
    for (int m = 0; m < 16; ++m) EXPECT_EQ(multiplierFactor(m), factors[m]) << m;
    struct Case {
        double hz;
        const char* name;
        int midi;
        double cents;
    } cases[] = {
        {440, "A4", 69, 0},
        {261.6255653, "C4", 60, 0},
        // 69 + 12 log2(582.609375 / 440) = 73.8603: D5, 13.97 cents flat.
        {582.609375, "D5", 74, -13.9695},
        {466.1637615 * std::pow(2.0, 0.49 / 12), "A#4", 70, 49},
        {27.5, "A0", 21, 0},
        {8.1757989, "C-1", 0, 0},
        {7.7169, "B-2", -1, 0},
    };
    for (const Case& c : cases) {
        NearestNote n = nearestNote(c.hz);
        EXPECT_EQ(n.name, c.name) << c.hz;
        EXPECT_EQ(n.midiNumber, c.midi) << c.hz;
        EXPECT_NEAR(n.cents, c.cents, 0.01) << c.hz;
    }
    EXPECT_EQ(nearestNote(0).name, "");
}

// ------------------------------------------------------------ renders

// A voice whose modulator never starts, so that the carrier is heard alone
// as a plain sine (frequency modulation by a silent modulator).
EffectRecord carrierAlone(int attack, int decay, int sustain, int release, int block, int fnum, int multiplier) {
    EffectRecord r{};
    r.carAttack = static_cast<int16_t>(attack);
    r.carDecay = static_cast<int16_t>(decay);
    r.carSustain = static_cast<int16_t>(sustain);
    r.carRelease = static_cast<int16_t>(release);
    r.octave = static_cast<int16_t>(block);
    r.frequencyNumber = static_cast<int16_t>(fnum);
    r.carMultiplier = static_cast<int16_t>(multiplier);
    return r;
}

OplVoice voiceOfRecord(const EffectRecord& r) { return voiceOfPlay(playValues(encodeRecord(r))); }

// The level of the render at each sample: the largest magnitude over the
// last period of the note, in dB of full scale.
struct Level {
    std::vector<double> db;
    int rate;
    // The first time (ms) the level is at least the given dB; -1 when it
    // never is.
    double firstAt(double level) const {
        for (size_t i = 0; i < db.size(); ++i)
            if (db[i] >= level) return 1000.0 * i / rate;
        return -1;
    }
};

Level levelOf(const EffectRecord& r, const char* emulator, double seconds) {
    EffectSound sound;
    EXPECT_TRUE(renderWrites(recordWrites(r), emulator, kOplNativeRateHz, seconds, &sound));
    int period = static_cast<int>(std::ceil(kOplNativeRateHz / operatorHz(voiceOfRecord(r), kCarrier)));
    Level level{{}, sound.rateHz};
    for (size_t i = 0; i < sound.samples.size(); ++i) {
        int peak = 0;
        for (size_t k = i >= static_cast<size_t>(period) ? i - period + 1 : 0; k <= i; ++k)
            peak = std::max(peak, std::abs(static_cast<int>(sound.samples[k])));
        level.db.push_back(peak > 0 ? 20 * std::log10(peak / 32768.0) : -200);
    }
    return level;
}

// The attack: the time the render takes to come within 0.1 dB of the level
// it then holds (decay rate 0 above sustain level 1), against the table's
// time. Rates worked by hand (offset = (block * 2 + F-number bit 9) / 4):
TEST(EnvelopeRender, AttackTimesAgreeWithinTenPerCent) {
    struct Case {
        EffectRecord r;
        double ms;
    } cases[] = {
        // block 2, F-number 400 (bit 9 clear): offset 1, attack 3 -> rate 13:
        // 2252.80 / 2^2 = 563.2 ms. Multiplier 8 puts the note at 607 Hz.
        {carrierAlone(3, 0, 1, 0, 2, 400, 8), 563.2},
        // block 5, F-number 600 (bit 9 set): offset 2, attack 5 -> rate 22:
        // 1884.16 / 2^4 = 117.76 ms.
        {carrierAlone(5, 0, 1, 0, 5, 600, 1), 117.76},
        // block 7, F-number 700 (bit 9 set): offset 3, attack 6 -> rate 27:
        // 1597.44 / 2^5 = 49.92 ms.
        {carrierAlone(6, 0, 1, 0, 7, 700, 1), 49.92},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ms);
        EnvelopeTimes t = envelopeTimes(envelopeOf(voiceOfRecord(c.r), kCarrier));
        EXPECT_NEAR(t.attackMs, c.ms, 1e-9);
        double seconds = 2 * c.ms / 1000 + 0.1;
        Level probe = levelOf(c.r, kDefaultEmulator, seconds);
        double full = probe.db.back();  // held at full level
        double measured = probe.firstAt(full - 0.1);
        EXPECT_NEAR(measured, t.attackMs, 0.1 * t.attackMs);
    }
}

// The release: with an attack at once and the fastest decay to sustain
// level 2 (6 dB), the render falls at the release rate. Its slope in dB per
// ms, fitted by least squares to the level of each period from 10 to 45 dB
// below full level, gives the time of 36 dB, which the table puts at 36 of
// 96 dB of its full time. Nuked OPL3 (the default) falls about 7% slower
// than the table, MAME's fmopl within 2%.
TEST(EnvelopeRender, ReleaseTimesAgreeWithinTenPerCent) {
    struct Case {
        EffectRecord r;
        double fullMs;
    } cases[] = {
        // block 4, F-number 512 (bit 9 set): offset 2, release 4 -> rate 18:
        // 26173.44 / 2^3 = 3271.68 ms.
        {carrierAlone(15, 15, 2, 4, 4, 512, 1), 3271.68},
        // block 1, F-number 300: offset 0, release 6 -> rate 24: 39280.64 /
        // 2^5 = 1227.52 ms. Multiplier 12 (x12) for a note of 341 Hz.
        {carrierAlone(15, 15, 2, 6, 1, 300, 12), 1227.52},
        // block 6, F-number 800 (bit 9 set): offset 3, release 9 -> rate 39:
        // 22446.08 / 2^8 = 87.68 ms.
        {carrierAlone(15, 15, 2, 9, 6, 800, 1), 87.68},
    };
    for (const char* emulator : {kDefaultEmulator, "mame"})
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << emulator << " " << c.fullMs);
            OplVoice voice = voiceOfRecord(c.r);
            EnvelopeSetting s = envelopeOf(voice, kCarrier);
            EXPECT_NEAR(fullDecayTimeMs(effectiveRate(s.release, s.block, s.frequencyNumber)), c.fullMs, 1e-9);
            EXPECT_NEAR(envelopeTimes(s).releaseMs, c.fullMs * 90 / 96, 1e-9);  // from 6 dB to the end
            Level probe = levelOf(c.r, emulator, c.fullMs * 0.6 / 1000 + 0.05);
            int period = static_cast<int>(std::ceil(kOplNativeRateHz / operatorHz(voice, kCarrier)));
            size_t loudest = std::max_element(probe.db.begin(), probe.db.end()) - probe.db.begin();
            double full = probe.db[loudest];
            double st = 0, sd = 0, stt = 0, std_ = 0;
            int n = 0;
            for (size_t i = loudest + period; i < probe.db.size(); i += period) {
                double d = probe.db[i] - full;
                if (d > -10) continue;
                if (d < -45) break;
                double t = 1000.0 * i / probe.rate;
                st += t;
                sd += d;
                stt += t * t;
                std_ += t * d;
                ++n;
            }
            ASSERT_GT(n, 10);
            double slope = (n * std_ - st * sd) / (n * stt - st * st);  // dB per ms, negative
            double expected = c.fullMs * 36 / 96;
            EXPECT_NEAR(36 / -slope, expected, 0.1 * expected);
        }
}

// The note of a render is the carrier's frequency: rising zero crossings
// counted over half a second, each placed between its two samples.
TEST(EnvelopeRender, ThePitchOfARenderIsTheCarriersFrequency) {
    for (const EffectRecord& r : {carrierAlone(15, 0, 1, 0, 5, 768, 0), carrierAlone(15, 0, 1, 0, 2, 345, 13),
                                  carrierAlone(15, 0, 1, 0, 7, 1000, 1)}) {
        double hz = operatorHz(voiceOfRecord(r), kCarrier);
        SCOPED_TRACE(hz);
        EffectSound sound;
        ASSERT_TRUE(renderWrites(recordWrites(r), kDefaultEmulator, 49716, 0.6, &sound));
        const std::vector<int16_t>& x = sound.samples;
        double first = -1, last = -1;
        int crossings = 0;
        for (size_t i = 4971; i + 1 < x.size(); ++i) {
            // The chip's sine rests one step below 0, so cross at -0.5.
            double a = x[i] + 0.5, b = x[i + 1] + 0.5;
            if (a < 0 && b >= 0) {
                double at = i + a / (a - b);
                if (first < 0) first = at;
                last = at;
                ++crossings;
            }
        }
        ASSERT_GT(crossings, 10);
        double measured = (crossings - 1) * 49716.0 / (last - first);
        EXPECT_NEAR(measured, hz, hz * 0.005);
    }
}

}  // namespace
