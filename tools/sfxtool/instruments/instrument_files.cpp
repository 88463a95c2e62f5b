#include "tools/sfxtool/instruments/instrument_files.h"

#include <sys/stat.h>

#include <cctype>
#include <cstdio>

#include "host/host_file.h"
#include "instruments/effect_instrument.h"
#include "tools/sfxtool/cli/arguments.h"
#include "tools/sfxtool/cli/bank_files.h"
#include "tools/sfxtool/design/design_bank.h"

namespace {

bool isHostFile(const std::string& path) {
    struct stat st;
    return !path.empty() && stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

std::string lowered(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// An entry that holds an instrument: not marked blank, not an empty slot.
bool holdsInstrument(const Instrument& ins) { return !ins.blank && !isEmptySlot(ins); }

}  // namespace

bool readInstrumentsAt(const std::string& command, const std::string& verb, const std::string& path,
                       InstrumentReader only, size_t maxBytes, InstrumentFile* file) {
    std::string bytes, reason;
    // One byte more than is taken tells a file that is too large; a reader
    // of one format alone reads what it needs of the start.
    size_t readBytes = only != nullptr ? maxBytes : maxBytes + 1;
    if (!readHostFile(path, readBytes, &bytes, &reason)) {
        say(command, "cannot read " + path + ": " + reason);
        return false;
    }
    if (bytes.size() > maxBytes && only == nullptr) {
        say(command, "cannot " + verb + " " + path + ": it is larger than " + std::to_string(maxBytes >> 20) +
                         " MiB, more than an instrument file or a WAD of these formats holds");
        return false;
    }
    bool ok = only != nullptr ? only(bytes, file, &reason) : readInstrumentFile(bytes, file, &reason);
    if (!ok) {
        say(command, "cannot " + verb + " " + path + ": " + reason);
        return false;
    }
    for (const std::string& note : file->notes) say(command, "note: " + path + ": " + note);
    return true;
}

void splitInstrumentArgument(const std::string& text, std::string* path, std::string* selector) {
    *path = text;
    selector->clear();
    if (isHostFile(text)) return;
    for (size_t colon = text.find(':'); colon != std::string::npos; colon = text.find(':', colon + 1))
        if (isHostFile(text.substr(0, colon))) {
            *path = text.substr(0, colon);
            *selector = text.substr(colon + 1);
            return;
        }
    size_t last = text.rfind(':');
    if (last != std::string::npos && last > 0) {
        *path = text.substr(0, last);
        *selector = text.substr(last + 1);
    }
}

int pickInstrument(const std::string& command, const std::string& shown, const InstrumentFile& file,
                   const std::string& selector) {
    const std::vector<Instrument>& all = file.instruments;
    if (selector.empty()) {
        int only = -1, count = 0;
        for (size_t i = 0; i < all.size(); ++i)
            if (holdsInstrument(all[i])) {
                only = static_cast<int>(i);
                ++count;
            }
        if (count == 1) return only;
        say(command, shown + (count == 0 ? " holds no instrument"
                                         : " holds " + std::to_string(count) +
                                               " instruments: name one as FILE:INDEX or FILE:NAME (sfxtool list " +
                                               shown + " shows them)"));
        return -1;
    }
    if (selector.find_first_not_of("0123456789") == std::string::npos) {
        size_t i = selector.size() <= 9 ? std::stoul(selector) : all.size();
        if (i >= all.size()) {
            say(command, shown + " has no instrument " + selector +
                             (all.empty() ? " (it holds none)"
                                          : " (its instruments are 0 to " + std::to_string(all.size() - 1) + ")"));
            return -1;
        }
        if (!holdsInstrument(all[i])) {
            say(command, "entry " + selector + " of " + shown + " holds no instrument (it is " +
                             (all[i].blank ? "marked blank" : "empty") + ")");
            return -1;
        }
        return static_cast<int>(i);
    }
    std::vector<int> named;
    for (size_t i = 0; i < all.size(); ++i)
        if (holdsInstrument(all[i]) && lowered(all[i].name) == lowered(selector)) named.push_back(static_cast<int>(i));
    if (named.empty()) {
        say(command, shown + " has no instrument named '" + selector + "' (sfxtool list " + shown + " shows them)");
        return -1;
    }
    if (named.size() > 1)
        say(command, "note: " + shown + " has " + std::to_string(named.size()) + " instruments named '" + selector +
                         "': the first, " + std::to_string(named[0]) + ", is taken");
    return named[0];
}

int importInstrument(const ImportRequest& o) {
    const std::string& command = o.command;
    int n = effectArgument(command, o.effect);
    if (n < 0) return 2;
    int key = -1;
    if (o.noteGiven) {
        key = parseMidiNote(o.note);
        if (key < 0) {
            say(command,
                "--note: the note must be a MIDI note number 0 to 127 or a name like C4 or F#3, not '" + o.note + "'");
            return 2;
        }
    }
    std::string path, selector;
    if (o.only != nullptr)
        path = o.in;
    else
        splitInstrumentArgument(o.in, &path, &selector);
    InstrumentFile file;
    if (!readInstrumentsAt(command, "import", path, o.only, o.maxBytes, &file)) return 1;
    int index = pickInstrument(command, path, file, selector);
    if (index < 0) return 1;
    const Instrument& ins = file.instruments[static_cast<size_t>(index)];

    OpenedBank bank;
    bank.file.path = o.bank;
    if (o.startBank ? !openOrStartBank(o.bank, &bank) : !readBankAt(o.bank, &bank.bank, &bank.file)) return 1;
    const bool created = bank.created;
    EffectRecord record = bank.bank[n];
    // What an effect cannot hold is left out, and the user is told.
    std::vector<std::string> dropped = putInstrument(ins, &record, &file);
    int note = 0;
    bool pitched = soundingNote(ins, key, &note);
    if (pitched) {
        int highest = 127;
        for (ChipPitch p; !chipPitchOfNote(highest, &p);) --highest;
        ChipPitch pitch;
        if (note < 0 || note > highest || !chipPitchOfNote(note, &pitch)) {
            say(command, "cannot import " + o.in + ": with its note offset of " +
                             std::to_string(ins.voice[0].noteOffset) + " it sounds at MIDI note " +
                             std::to_string(note) + ", outside the notes the chip plays (0 to " +
                             std::to_string(highest) + ", " + midiNoteName(highest) + ")");
            return 1;
        }
        record.frequencyNumber = static_cast<int16_t>(pitch.frequencyNumber);
        record.octave = static_cast<int16_t>(pitch.block);
    }
    if (!dropped.empty())
        say(
            command, "note: " + o.in + " sets what an effect cannot hold, left out: " + [&] {
                std::string list;
                for (size_t i = 0; i < dropped.size(); ++i) list += (i ? ", " : "") + dropped[i];
                return list;
            }());
    if (!storeEffect(command, bank, n, record)) return 1;
    if (!o.report) return 0;
    std::string what = "instrument " + std::to_string(index) + (ins.name.empty() ? "" : " '" + ins.name + "'") +
                       " of " + path + " (" + file.format + ")";
    if (pitched)
        what += ", at " + midiNoteName(note) + (key < 0 ? " (its fixed note)" : "");
    else
        what += ", at the slot's own F-number and octave";
    std::printf("effect %d of %s%s: %s\n", n, o.bank.c_str(), created ? " (a new bank)" : "", what.c_str());
    printFields(record);
    printFeatures(record);
    return 0;
}
