#include "instruments/instrument.h"

bool isEmptySlot(const Instrument& instrument) {
    if (!instrument.name.empty()) return false;
    for (const InstrumentVoice& v : instrument.voice)
        if (!(v.modulator == OperatorRegisters{}) || !(v.carrier == OperatorRegisters{}) || v.feedbackConnection != 0)
            return false;
    return true;
}
