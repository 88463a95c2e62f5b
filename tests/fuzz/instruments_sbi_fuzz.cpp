// The SBI reader on any bytes: what every instrument reader keeps to
// (instrument_fuzz.h), and the SBI writer reads back.
#include "instrument_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    checkInstrumentReader(
        readSbi, data, size, [](const std::vector<Instrument>& i) { return sbiFile(i.at(0)); }, 1);
    return 0;
}
