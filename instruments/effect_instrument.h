// The one place where an instrument meets the editor's effect: an effect's
// 23 fields as an instrument, an instrument put into the fields, and the
// MIDI notes that give an effect its F-number and octave.
#pragma once

#include <string>
#include <vector>

#include "instruments/instrument.h"
#include "bank/effect_record.h"

// The instrument of an effect: as its first voice the register bytes a play
// of it sends (their low 8 bits, whatever the fields hold), on no channel
// and at no note.
Instrument instrumentOfEffect(const EffectRecord& record, const std::string& name);

// What of the instrument no effect can hold as a whole (a few words each,
// the same ones an import says): its operators 3 and 4, its second voice,
// its rhythm drum, OPL3 wave forms. Empty when it fits an effect.
std::vector<std::string> whatDoesNotFit(const Instrument& instrument);

// Puts the instrument's first voice into the operator fields, feedback and
// connection of the record; its F-number, octave and channel stay. Returns
// what the record cannot hold and was left out: what whatDoesNotFit says,
// then the bits a play never sends (the EG type, key-scale rate, OPL3
// output bits) and those the editor's controls do not reach (key-scale
// level), and, when the file says its instruments play with the chip's
// shallow tremolo or vibrato, that depth (every play sets the deep ones).
std::vector<std::string> putInstrument(const Instrument& instrument, EffectRecord* record,
                                       const InstrumentFile* from = nullptr);

// A MIDI note number from its text: "60", or a name such as "C4", "c#4" or
// "Eb-1" (C4 is 60, A4 is 69); -1 for anything else and for notes outside 0
// to 127.
int parseMidiNote(const std::string& text);
// "C4" for 60.
std::string midiNoteName(int note);

// The F-number and block nearest to a MIDI note's equal-tempered pitch (A4 =
// 440 Hz, the chip's rate 49716 Hz), in the lowest block that holds it.
// False for notes above what block 7 reaches (F-number 1023: about 6.2 kHz).
struct ChipPitch {
    int frequencyNumber = 0;
    int block = 0;
};
bool chipPitchOfNote(int note, ChipPitch* pitch);

// The MIDI note whose pitch the instrument sounds at (*note, which the
// offset may take outside 0 to 127): played by the key, or with no key (-1)
// at its fixed note, with its first voice's note offset either way. False
// when there is neither a key nor a fixed note.
bool soundingNote(const Instrument& instrument, int key, int* note);
