// The WOPL reader on any bytes: what every instrument reader keeps to
// (instrument_fuzz.h), and the WOPL writer reads back.
#include "instrument_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    checkInstrumentReader(
        readWopl, data, size, [](const std::vector<Instrument>& i) { return woplFile(i, true, true); }, 128);
    return 0;
}
