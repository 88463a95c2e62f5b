// The AdLib BNK reader on any bytes: what every instrument reader keeps to
// (instrument_fuzz.h).
#include "instrument_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    checkInstrumentReader(readAdlibBnk, data, size);
    return 0;
}
