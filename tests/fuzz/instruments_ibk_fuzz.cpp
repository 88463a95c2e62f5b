// The IBK reader on any bytes: what every instrument reader keeps to
// (instrument_fuzz.h), and the IBK writer reads back.
#include "instrument_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    checkInstrumentReader(
        readIbk, data, size, [](const std::vector<Instrument>& i) { return ibkFile(i); }, 128);
    return 0;
}
