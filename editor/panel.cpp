// Placeholder until the panel lands.
#include "editor/panel.h"

int32_t barLength(int, int32_t) { return 0; }
void drawPanel() {}
