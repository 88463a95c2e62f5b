// Helpers shared by the tests: scratch directories, bank files, headless
// runs of the editor driven by a script.
#pragma once

#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "platform/headless/script.h"

// A fresh empty directory, removed with everything in it when the object goes.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    const std::string& path() const { return dir; }
    std::string file(const std::string& name) const { return dir + "/" + name; }
    void write(const std::string& name, const std::string& contents) const;
    std::string read(const std::string& name) const;
    bool exists(const std::string& name) const;

private:
    std::string dir;
};

// The outcome of one headless run.
struct EditorRun {
    int status = 0;
    bool ended = false;  // the program ended by itself (Esc, Quit, no mouse)
    std::vector<PortOperation> ports;
    std::vector<uint8_t> screen;
    std::vector<std::string> console;
    std::vector<std::vector<uint8_t>> shots;  // the screen at each "shot" line
    int hideLevel = 0;
};

// Runs the editor in dir with the command tail and the script (the format of
// sfxtool run --script); a "shot" line keeps the screen in shots.
EditorRun runEditorScript(const std::string& dir, const std::string& tail, const std::string& script,
                          bool mouse = true);

// Only the (address, value) pairs written to the OPL2.
struct ChipWrite {
    int address, value;
    bool operator==(const ChipWrite&) const = default;
};
std::vector<ChipWrite> chipWrites(const std::vector<PortOperation>& ports);

// Runs sfxtool with the arguments (a shell command line); returns the exit
// status and fills out/err.
int runSfxtool(const std::string& args, std::string* out = nullptr, std::string* err = nullptr);

// The default bank line of effect 0 and of an all-zero effect.
extern const char* const kDefaultLine0;
extern const char* const kZeroLine;
std::string bankText(const std::vector<std::string>& lines);  // joined with CR LF after each
