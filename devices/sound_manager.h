#pragma once
#include <cstdint>

// A loaded wave with its play state; made only by the sound manager.
struct sound_buffer;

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

  // A wave file into a new buffer in the slot; false, with "Failed to load
  // %s" in the log, when it cannot be loaded. Release empties the slot.
  bool load_wave(const char* path, sound_buffer** slot);
  void release_buffer(sound_buffer** slot);
  // These act on a buffer that exists; playing happens only while sound is
  // on. Frequency in Hz, volume in hundredths of a decibel.
  void play_once(sound_buffer* buffer);
  void restart(sound_buffer* buffer);
  void play_looping(sound_buffer* buffer);
  void stop(sound_buffer* buffer);
  void set_frequency(sound_buffer* buffer, uint32_t hz);
  void set_volume(sound_buffer* buffer, int32_t volume);
  // Applies the listener's deferred 3D settings.
  void commit_listener();
};
