#pragma once
#include <cstdint>

// The speech voice.
struct speech {
  uint8_t speech_on = 1;

  // Starts the voice; stops what is being spoken; releases the voice.
  void init();
  void stop();
  void release();
  // Speaks the text while speech is on.
  void speak(const char* text);
};
