// What every reader of instrument files keeps to on any bytes, shared by the
// fuzz targets instruments_*_fuzz (one per format): it either reads or says
// why not; what it reads is bounded, its names are printable text, its
// instruments put into an effect give fields in their ranges and the same
// fields again through the effect's own instrument; where the format has a
// writer, what is written reads back to the same registers.
#pragma once

#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "instruments/effect_instrument.h"
#include "instruments/formats.h"

using InstrumentWriter = std::string (*)(const std::vector<Instrument>& instruments);

inline bool fieldsInRange(const EffectRecord& r) {
    static const int kHighest[kFieldCount] = {1,  1,  1,  1,  15, 15, 63, 63, 15, 15, 15, 15,
                                              15, 15, 15, 15, -1, -1, 1,  7,  -1, 3,  3};
    for (int k = 1; k <= kFieldCount; ++k)
        if (kHighest[k - 1] >= 0 && (effectField(r, k) < 0 || effectField(r, k) > kHighest[k - 1])) return false;
    return true;
}

// The writer (when given) holds the first `kept` instruments; a format
// without a signature (signed_ false) may be taken for another by readerFor.
inline void checkInstrumentReader(InstrumentReader reader, const uint8_t* data, size_t size,
                                  InstrumentWriter writer = nullptr, size_t kept = 0, bool signed_ = true) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    InstrumentFile file;
    std::string reason;
    if (!reader(bytes, &file, &reason)) {
        FUZZ_CHECK(!reason.empty());
        return;
    }
    FUZZ_CHECK(reason.empty());
    FUZZ_CHECK(!file.format.empty());
    FUZZ_CHECK(file.instruments.size() <= kMostInstruments);
    // The format is found by its content: a file with a signature is given
    // to this reader.
    std::string why;
    if (signed_) FUZZ_CHECK(readerFor(bytes, &why) == reader);
    for (const Instrument& ins : file.instruments) {
        for (char c : ins.name) FUZZ_CHECK(c >= 0x20 && c <= 0x7E);
        FUZZ_CHECK(ins.fixedNote >= -1 && ins.fixedNote <= 127);
        FUZZ_CHECK(ins.percussionKey >= -1 && ins.percussionKey <= 127);
        EffectRecord r{};
        putInstrument(ins, &r, &file);
        FUZZ_CHECK(fieldsInRange(r));
        EffectRecord again{};
        FUZZ_CHECK(putInstrument(instrumentOfEffect(r, ins.name), &again).empty());
        FUZZ_CHECK(again == r);
    }
    if (writer == nullptr) return;
    std::string written = writer(file.instruments);
    InstrumentFile back;
    FUZZ_CHECK(reader(written, &back, &reason));
    for (size_t i = 0; i < file.instruments.size() && i < back.instruments.size() && i < kept; ++i) {
        const InstrumentVoice &a = file.instruments[i].voice[0], &b = back.instruments[i].voice[0];
        FUZZ_CHECK(a.modulator == b.modulator && a.carrier == b.carrier);
        FUZZ_CHECK(a.feedbackConnection == b.feedbackConnection);
    }
}
