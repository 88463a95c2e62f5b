// The state a module holds from one call to the next, and how it is put
// back. Each module that keeps state of its own (the program's globals, a
// tool's record of what it has read) registers, in the file that holds
// that state, how the state is put back as the program found it when it
// was loaded; resetEveryModule() asks every module linked into the program
// to do so. The tests call it before and after each test, so no test sees
// what another left, and a module's state that is linked is always reset
// with it (tests/scripts/module_state.sh finds state kept in a file that
// registers no reset).
#pragma once

class ModuleReset {
public:
    ModuleReset(const char* module, void (*reset)());
    ModuleReset(const ModuleReset&) = delete;
    ModuleReset& operator=(const ModuleReset&) = delete;
};

void resetEveryModule();
