#include "support/fresh_state.h"

#include "host/host_file.h"
#include "machine/module_reset.h"

void resetGlobalState() {
    resetEveryModule();
    // The host's test seams (the host sits below the modules' resets).
    hostSaveBeforeReplace = nullptr;
    hostSaveWithoutExchange = false;
}
