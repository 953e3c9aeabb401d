// Sound buffers and the music track. No audio layer is attached yet, so the
// device is never ready and no buffer is ever made: every operation on a
// buffer finds none and does nothing.
#include "app/globals.h"
#include "devices/sound_manager.h"
#include "devices/speech.h"

bool sound_manager::load_wave(const char* path, sound_buffer** slot) {
  if (slot) *slot = nullptr;
  g_app.log_message("Failed to load %s", path ? path : "");
  return false;
}

void sound_manager::release_buffer(sound_buffer** slot) {
  if (slot) *slot = nullptr;
}

void sound_manager::play_once(sound_buffer*) {}
void sound_manager::restart(sound_buffer*) {}
void sound_manager::play_looping(sound_buffer*) {}
void sound_manager::stop(sound_buffer*) {}
void sound_manager::set_frequency(sound_buffer*, uint32_t) {}
void sound_manager::set_volume(sound_buffer*, int32_t) {}
void sound_manager::commit_listener() {}

// No speech layer either: nothing is spoken.
void speech::speak(const char*) {}
