#include "app/main_loop.h"

#include "screen/input.h"

void mainLoop() {
    for (;;) {
        int16_t code;
        do {
            code = pollInput();
        } while (code == kInputNone);
    }
}
