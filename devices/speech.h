#pragma once
#include <cstdint>

// The speech voice.
struct speech {
  uint8_t speech_on = 1;
};
