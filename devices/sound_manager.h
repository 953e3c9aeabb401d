#pragma once
#include <cstdint>

// The sound device with its listener, switches and volumes (hundredths of a
// decibel).
struct sound_manager {
  uint8_t ready = 0;
  uint8_t sound_on = 1;
  uint8_t music_on = 1;
  int32_t volume_wind = -1500;
  int32_t volume_wave = -1000;
  int32_t volume_engine = -500;
  int32_t volume_sounds = 0;
  int32_t volume_music = 500;

  // Creates the sound device; `ready` tells whether it exists.
  void init_device();
  void release_device();
};
