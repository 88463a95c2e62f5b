#include "app/copy_to.h"

#include <string>

#include "screen/dialog.h"
#include "sound/effect_table.h"

bool isEffectEmpty(int16_t effect) { return recordIsEmpty(EffectTable[effect]); }

void copyTo(int16_t source, int16_t target) {
    if (!isEffectEmpty(target)) {
        std::string rows[5] = {"", " Effect number " + std::to_string(target) + " ", "  is not empty! ",
                               "    Overwrite ", "     Cancel "};
        // Original, "Esc does not close the "is not empty!" box": only
        // Overwrite and Cancel answer; Esc (0) and a click on a text row ask
        // again.
        int16_t answer;
        do {
            answer = showDialog(rows, 4, 157, 20, 4);
        } while (answer != 3 && answer != 4);
        if (answer == 4) return;
    }
    copyEffect(source, target);
}
