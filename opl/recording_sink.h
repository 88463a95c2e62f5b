// A sink that keeps every write it is given, in order; with a file, it
// writes them there at the end, one "RR VV" line each in upper-case
// hexadecimal (SFXED_OPL=record:FILE), as sfxtool regs prints a play.
#pragma once

#include <string>
#include <vector>

#include "opl/opl_sink.h"

class RecordingSink : public OplSink {
public:
    RecordingSink() = default;
    explicit RecordingSink(std::string file) : path(std::move(file)) {}
    ~RecordingSink() override { finish(); }

    void write(OplWrite w) override { writes.push_back(w); }
    // Writes the file once (when there is one); false when it could not.
    void finish() override;
    std::string describe() const override;

    std::vector<OplWrite> writes;
    bool written = false;

private:
    std::string path;
};

std::string writesAsText(const std::vector<OplWrite>& writes);
