// The DMX OP2 reader on any bytes: what every instrument reader keeps to
// (instrument_fuzz.h), and the OP2 writer reads back.
#include "instrument_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    checkInstrumentReader(
        readOp2, data, size, [](const std::vector<Instrument>& i) { return op2File(i); }, 175);
    return 0;
}
