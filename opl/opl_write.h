// One write to a register of the OPL2: the register's address and the byte
// it receives.
#pragma once

#include <cstdint>

struct OplWrite {
    uint8_t reg;
    uint8_t value;
    bool operator==(const OplWrite&) const = default;
};
