// Placeholder until the main screen lands.
#include "editor/main_screen.h"

void drawMainScreen() {}
void refreshFileBox() {}
