// Placeholder until the main screen lands.
#include "editor/main_screen.h"

const ControlSpec kControls[kControlCount] = {};
const int kEditTestOrder[23] = {};
const int kPanelOrder[24] = {};
ScreenBox fileBox = {80, 50, 250, 70};
ScreenBox playFxButton = {60, 120, 160, 190};
ScreenBox stopFxButton = {170, 120, 270, 190};
void drawMainScreen() {}
void refreshFileBox() {}
