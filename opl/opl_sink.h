// Where the OPL2's register writes go. The machine's OPL2 device hands each
// write to its sink in order, at the time the program makes it; what is
// done with it is the sink's: an emulated chip on the audio device (the
// desktop's and the web page's), a recording (the tests'), nothing. A new
// kind of sink is one file of its own and one line in opl/sink_list.inc,
// where SFXED_OPL finds it (opl/opl_sinks.h).
#pragma once

#include <string>

#include "opl/opl_write.h"

class OplSink {
public:
    virtual ~OplSink() = default;
    virtual void write(OplWrite w) = 0;
    // The FM volumes of the card's mixer, as factors of the left and right
    // output; a sink that makes no sound of its own ignores them.
    virtual void setGains(float left, float right) {
        (void)left;
        (void)right;
    }
    // Before the program ends: what was written is played or kept to its
    // end. Nothing is written afterwards.
    virtual void finish() {}
    // What plays the writes, for the start-up line and the window title
    // ("the emulated Nuked OPL3").
    virtual std::string describe() const = 0;
    // Whether the sink can no longer play what it is given (a board that
    // was unplugged), and why; what it is given from then on goes nowhere.
    // (A board's sink looks at its port to find out.)
    virtual bool lost(std::string* reason) {
        (void)reason;
        return false;
    }
};

// Writes go nowhere.
class NullSink : public OplSink {
public:
    void write(OplWrite) override {}
    std::string describe() const override { return "no chip"; }
};
