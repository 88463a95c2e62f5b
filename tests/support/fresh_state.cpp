#include "support/fresh_state.h"

#include "machine/module_reset.h"

void resetGlobalState() { resetEveryModule(); }
