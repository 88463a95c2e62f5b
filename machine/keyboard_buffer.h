// The BIOS keyboard buffer: the keys typed and not yet taken, oldest first.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "machine/platform.h"

// One key as the BIOS keeps it.
struct PcKey {
    uint8_t character;  // 0 for an extended key
    uint8_t scanCode;
    bool operator==(const PcKey&) const = default;
};

// The BIOS keeps 16 slots and one stays free to tell a full buffer from an
// empty one, so it holds kKeyboardBufferKeys (15) keys; a key typed into a
// full buffer is lost (the PC beeps).
class TypeAheadBuffer {
public:
    bool push(PcKey key);  // false when full: the key is dropped
    bool pop(PcKey* key);  // false when empty
    const PcKey& front() const { return slots[first]; }
    size_t size() const { return count; }
    bool empty() const { return count == 0; }
    void clear() { first = count = 0; }

private:
    std::array<PcKey, kKeyboardBufferKeys> slots{};
    size_t first = 0, count = 0;
};

// The buffer with what a backend and a test want to know of it.
struct KeyboardBuffer {
    using Key = PcKey;
    TypeAheadBuffer keys;
    uint64_t keyboardReads = 0;  // reads by the program, with or without a key
    uint64_t keysTaken = 0;
    uint64_t flushes = 0;
    // Types a key; false when the buffer is full and the key is lost.
    bool pushKey(uint8_t character, uint8_t scanCode) { return keys.push({character, scanCode}); }
};
