#pragma once
#include <cstdint>

#include "devices/sound_buffer.h"

// The sound device with its listener, the sound and music switches and the
// volumes: sounds in hundredths of a decibel, music 0..1000.
struct sound_manager {
  uint8_t sound_on = 1;
  uint8_t music_on = 1;
  // The device and its listener were set up.
  uint8_t device_ready = 0;
  int32_t volume_wind = -1500;
  int32_t volume_wave = -1000;
  int32_t volume_engine = -500;
  int32_t volume_sounds = 0;
  int32_t volume_music = 500;

  // Sets the device up; false when there is none (the program runs on
  // without sound). Without a sound card the device is a silent one.
  bool init_device();
  void release_device();

  // A wave file into a new buffer in the slot; false, with "Failed to load
  // %s" in the log, when it cannot be loaded. Release frees the buffer and
  // empties the slot.
  bool load_wave(const char* path, sound_buffer** slot);
  void release_buffer(sound_buffer** slot);
  // These accept a null buffer and do nothing with it; the first three only
  // while sound is on. Frequency in Hz, volume in hundredths of a decibel.
  void play_once(sound_buffer* buffer);
  void restart(sound_buffer* buffer);
  void play_looping(sound_buffer* buffer);
  void stop(sound_buffer* buffer);
  void set_frequency(sound_buffer* buffer, uint32_t hz);
  void set_volume(sound_buffer* buffer, int32_t volume);
  // Applies the deferred 3D settings of the listener and the sounds; once a
  // frame.
  void commit_listener();
};
