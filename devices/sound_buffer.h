#pragma once
#include <cstdint>

#include "platform/result.h"

struct audio_sound;

// Play flag of sound_buffer::play: loop until stopped.
constexpr uint32_t sound_play_looping = 1;

// One loaded sound, owned by whoever loaded it; made by
// sound_manager::load_wave. The 3D settings take effect at the listener's
// next commit.
struct sound_buffer {
  audio_sound* sound = nullptr;
  // Set by play, cleared by stop; a one-shot sound that ended by itself
  // keeps it.
  bool playing = false;

  hresult play(uint32_t reserved, uint32_t priority, uint32_t flags);
  // Only a playing buffer is stopped; otherwise nothing happens.
  hresult stop();
  // Play cursor, bytes from the start of the sound's data.
  hresult set_position(uint32_t byte);
  // Hz; 0 plays at the file's own rate.
  hresult set_frequency(uint32_t hz);
  // Hundredths of a decibel: 0 full, down to -10000.
  hresult set_volume(int32_t volume);
  // Metres and metres per second in world axes, and the distance within
  // which the sound keeps its full volume.
  hresult set_3d_position(float x, float y, float z);
  hresult set_3d_velocity(float x, float y, float z);
  hresult set_min_distance(float metres);
  // Releases the sound and frees this object.
  void release();
};
