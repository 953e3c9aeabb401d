/*
 * Opens the sound output, then the music output, and closes them in reverse order. A silent output
 * is only logged; set-up fails only when audio_open does.
 */
#include "devices/sound_manager.h"

#include "app/globals.h"
#include "devices/media.h"
#include "platform/audio/audio.h"

bool sound_manager::init_device() {
  device_ready = 0;
  if (!audio_open()) {
    g_app.log_message("No sound device: the program runs without sound");
    return false;
  }
  const bool sounds_silent = audio_output_kind() == audio_output::silent;
  // Called on its own line, not inside the condition below, so the music opens even when the
  // sounds are already silent.
  const bool music_silent = !media_open_device();
  if (sounds_silent || music_silent)
    g_app.log_message("No sound card: %s on a silent output",
                      sounds_silent && music_silent ? "sounds and music play" : sounds_silent ? "sounds play" : "music plays");
  // The listener's only setting: Doppler shift at its natural strength.
  audio_set_doppler_factor(1.0f);
  device_ready = 1;
  return true;
}

void sound_manager::release_device() {
  media_close_device();
  audio_close();
  device_ready = 0;
}
