// The one place where a program's choice of where the OPL2's writes go is
// read (SFXED_OPL for the editor): the name of an emulator, in any case
// ("nuked", "mame", "woody": the chip emulated on the audio device),
// KIND:ARGUMENT for one of the sinks of opl/sink_list.inc (the word in any
// case), or EMULATOR+KIND:ARGUMENT for both: the sink, and the emulator
// beside it.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "opl/opl_sink.h"

struct OplSinkChoice {
    bool emulated = true;  // an emulator on the audio device, made by the host
    std::string emulator = "nuked";
    std::string kind, argument;  // otherwise: a sink of sink_list.inc
    bool alsoEmulated = false;   // and the emulator plays too
};

// Reads the choice; empty means the default emulator. False and *error for
// a text that names nothing.
bool parseOplSinkChoice(std::string_view text, OplSinkChoice* choice, std::string* error);
// The sink of a choice that is not an emulator; nullptr and *error when it
// cannot be made.
std::unique_ptr<OplSink> makeOplSink(const OplSinkChoice& choice, std::string* error);
// "KIND:ARGUMENT" forms, one a line, for a message or --help.
std::vector<std::string> oplSinkForms();
