// The bank formats of games and editors: readers from bytes and writers to
// bytes. Every reader checks sizes and counts before it uses them and says
// in a few words why bytes are not of its format; none keeps a pointer into
// the bytes it was given.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "instruments/instrument.h"

// How many instruments a reader takes from one file at most; the largest
// banks of real use (several General MIDI sets in one WOPL) hold a few
// thousand.
constexpr size_t kMostInstruments = 131072;

// Each reader: true and *file, or false and *reason ("not an IBK bank (it
// does not start with "IBK" 0x1A)", "too short for its 128 instruments").
using InstrumentReader = bool (*)(std::string_view bytes, InstrumentFile* file, std::string* reason);

bool readSbi(std::string_view bytes, InstrumentFile* file, std::string* reason);
bool readIbk(std::string_view bytes, InstrumentFile* file, std::string* reason);
bool readTmb(std::string_view bytes, InstrumentFile* file, std::string* reason);
bool readCmf(std::string_view bytes, InstrumentFile* file, std::string* reason);
bool readAdlibBnk(std::string_view bytes, InstrumentFile* file, std::string* reason);
bool readAdlibIns(std::string_view bytes, InstrumentFile* file, std::string* reason);
bool readOp2(std::string_view bytes, InstrumentFile* file, std::string* reason);
bool readWad(std::string_view bytes, InstrumentFile* file, std::string* reason);
bool readWopl(std::string_view bytes, InstrumentFile* file, std::string* reason);

// The format of the bytes, found by their content (the signature, or for
// the formats without one their size and the ranges of their fields), and
// its reader; nullptr when no format fits, with *reason naming them.
InstrumentReader readerFor(std::string_view bytes, std::string* reason);
// readerFor and the reader at once.
bool readInstrumentFile(std::string_view bytes, InstrumentFile* file, std::string* reason);

// The writers. Each takes the instruments in order and says in *lost (a few
// words each, once) what its format cannot hold of them; empty when nothing.

// A 52-byte SBI file; the name is cut to 31 characters.
std::string sbiFile(const Instrument& instrument, std::vector<std::string>* lost = nullptr);
// An IBK bank: 128 instruments (empty slots after the given ones), names cut
// to 8 characters.
std::string ibkFile(const std::vector<Instrument>& instruments, std::vector<std::string>* lost = nullptr);
// A DMX OP2 bank (a GENMIDI lump): 128 melodic instruments and 47 for the
// percussion keys 35 to 81; the given ones in order, names cut to 31
// characters.
std::string op2File(const std::vector<Instrument>& instruments, std::vector<std::string>* lost = nullptr);
// A WOPL bank of version 3: one melodic set of 128 (the given ones in order,
// blank entries after them) and one empty percussion set, with the deep
// tremolo and vibrato of the chip as given.
std::string woplFile(const std::vector<Instrument>& instruments, bool deepTremolo, bool deepVibrato,
                     std::vector<std::string>* lost = nullptr);
