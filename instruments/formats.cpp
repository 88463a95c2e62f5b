#include "instruments/formats.h"

namespace {

struct Signature {
    size_t at;
    std::string_view text;
    InstrumentReader reader;
};

const Signature kSignatures[] = {
    {0, std::string_view("SBI\x1A", 4), readSbi},
    {0, std::string_view("SBI\x1D", 4), readSbi},
    {0, std::string_view("IBK\x1A", 4), readIbk},
    {0, "CTMF", readCmf},
    {2, "ADLIB-", readAdlibBnk},
    {0, "#OPL_II#", readOp2},
    {0, "IWAD", readWad},
    {0, "PWAD", readWad},
    {0, std::string_view("WOPL3-BANK\0", 11), readWopl},
};

}  // namespace

InstrumentReader readerFor(std::string_view bytes, std::string* reason) {
    for (const Signature& s : kSignatures)
        if (bytes.size() >= s.at + s.text.size() && bytes.substr(s.at, s.text.size()) == s.text) return s.reader;
    // The formats without a signature are known by their size and the ranges
    // of their fields.
    InstrumentFile unused;
    std::string why;
    for (InstrumentReader r : {readTmb, readAdlibIns})
        if (r(bytes, &unused, &why)) return r;
    *reason =
        "not an instrument file of a format this reads (SBI, IBK, AdLib BNK or INS, DMX OP2 or a WAD with one, "
        "WOPL, Apogee TMB, CMF)";
    return nullptr;
}

bool readInstrumentFile(std::string_view bytes, InstrumentFile* file, std::string* reason) {
    InstrumentReader reader = readerFor(bytes, reason);
    return reader != nullptr && reader(bytes, file, reason);
}
