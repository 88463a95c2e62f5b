// The host's local time of day, as the PC's clock gives it to a backend.
#pragma once

#include <cstdint>

// Milliseconds since local midnight.
int64_t localTimeOfDayMs();
