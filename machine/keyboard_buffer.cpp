#include "machine/keyboard_buffer.h"

bool TypeAheadBuffer::push(PcKey key) {
    if (count == slots.size()) return false;
    slots[(first + count) % slots.size()] = key;
    ++count;
    return true;
}

bool TypeAheadBuffer::pop(PcKey* key) {
    if (count == 0) return false;
    *key = slots[first];
    first = (first + 1) % slots.size();
    --count;
    return true;
}
