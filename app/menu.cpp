#include "app/menu.h"

void menuBarTest(int16_t) {}
