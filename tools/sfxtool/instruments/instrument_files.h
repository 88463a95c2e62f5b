// The instrument files of games and editors on the host: read whole, one
// instrument picked from them, and an instrument put into a slot of a bank.
// sfxtool list, import and sbi import share these.
#pragma once

#include <string>

#include "instruments/formats.h"

// The largest file these commands read: a Doom-engine WAD with its GENMIDI
// lump can be tens of megabytes; instrument files are a few kilobytes.
constexpr size_t kLargestInstrumentFile = 256u << 20;

// Reads the file at path and the instruments in it, found by content, or
// with `only` by that reader. False after one line on stderr ("sfxtool
// COMMAND: cannot VERB PATH: REASON"); the reader's notes go to stderr too.
bool readInstrumentsAt(const std::string& command, const std::string& verb, const std::string& path,
                       InstrumentReader only, size_t maxBytes, InstrumentFile* file);

// FILE, FILE:INDEX or FILE:NAME: the file (the longest start of the text
// that names a file of the host, else the text before its last ':') and what
// follows it.
void splitInstrumentArgument(const std::string& text, std::string* path, std::string* selector);

// The instrument the selector names (an index as sfxtool list shows it, or
// a name without regard to case; empty when the file holds one), or -1
// after one line on stderr.
int pickInstrument(const std::string& command, const std::string& shown, const InstrumentFile& file,
                   const std::string& selector);

// An instrument put into effect N of a bank.
struct ImportRequest {
    std::string command;           // "import", "sbi import"
    std::string in, bank, effect;  // as the user gave them
    std::string note;              // --note, when noteGiven
    bool noteGiven = false;
    InstrumentReader only = nullptr;  // the one format taken (sbi import)
    size_t maxBytes = kLargestInstrumentFile;
    bool startBank = true;  // a bank that is not there is made
    bool report = true;     // the new effect on stdout
};
// The exit status: 0, 1 for a failure, 2 for wrong usage; each said in one
// line on stderr.
int importInstrument(const ImportRequest& request);
