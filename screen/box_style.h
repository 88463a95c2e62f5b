// The colours of the pop-up boxes: a light grey face lit from the top right,
// blue text, and a brown selection bar put on with xor (on the face it turns
// grey into blue and blue text into grey).
#pragma once

#include <cstdint>

constexpr int16_t kBoxFaceColour = 7;
constexpr int16_t kBoxLitColour = 15;
constexpr int16_t kBoxShadeColour = 8;
constexpr int16_t kBoxTextColour = 1;
constexpr int16_t kBoxBarColour = 6;
