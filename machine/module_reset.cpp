#include "machine/module_reset.h"

#include <vector>

namespace {

struct Registered {
    const char* module;
    void (*reset)();
};

// Filled while the program's statics are made, before main.
std::vector<Registered>& registry() {
    static std::vector<Registered> modules;
    return modules;
}

}  // namespace

ModuleReset::ModuleReset(const char* module, void (*reset)()) { registry().push_back({module, reset}); }

void resetEveryModule() {
    for (const Registered& m : registry()) m.reset();
}
