#include "support/fresh_state.h"

#include <string>

#include "app/startup.h"
#include "files/bank_file.h"
#include "files/file_chooser.h"
#include "platform/backend.h"
#include "platform/dosfs.h"
#include "platform/host_file.h"
#include "screen/graphics.h"
#include "screen/input.h"
#include "sound/chip.h"
#include "sound/effect_table.h"

void resetGlobalState() {
    useBackend(nullptr);
    for (EffectRecord& r : EffectTable) r = EffectRecord{};
    currentEffect = 0;
    currentFileName.clear();
    currentBankFile = {};
    for (std::string& text : noticeTexts) text.clear();
    for (std::string& row : ChannelRegisterMap) row.clear();
    MouseState = {0, 0, 0};
    lastPoint = {0, 0};
    resetFileChooser();
    dosfsReset();
    hostSaveBeforeReplace = nullptr;
    hostSaveWithoutExchange = false;
}
