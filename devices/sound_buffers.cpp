// The sound buffers and the manager's operations on them.
#include <new>

#include "app/globals.h"
#include "devices/sound_manager.h"
#include "platform/audio/audio.h"

namespace {

// A missing source is reported as out of memory, and any result without a case of its own becomes
// a plain E_FAIL.
hresult result_of(audio_result r) {
  switch (r) {
    case audio_result::ok: return S_OK;
    case audio_result::invalid: return E_INVALIDARG;
    case audio_result::no_source: return E_OUTOFMEMORY;
    default: return E_FAIL;
  }
}

}  // namespace

hresult sound_buffer::play(uint32_t, uint32_t, uint32_t flags) {
  // Set before the outcome is known, so even after a failed play the next stop still reaches the
  // audio layer.
  playing = true;
  return result_of(audio_sound_play(sound, (flags & sound_play_looping) != 0));
}

hresult sound_buffer::stop() {
  if (!playing) return S_OK;
  playing = false;
  audio_sound_stop(sound);
  return S_OK;
}

hresult sound_buffer::set_position(uint32_t byte) { return result_of(audio_sound_set_offset(sound, byte)); }

hresult sound_buffer::set_frequency(uint32_t hz) { return result_of(audio_sound_set_frequency(sound, hz)); }

hresult sound_buffer::set_volume(int32_t volume) { return result_of(audio_sound_set_volume(sound, volume)); }

hresult sound_buffer::set_3d_position(float x, float y, float z) {
  audio_sound_set_position(sound, x, y, z);
  return S_OK;
}

hresult sound_buffer::set_3d_velocity(float x, float y, float z) {
  audio_sound_set_velocity(sound, x, y, z);
  return S_OK;
}

hresult sound_buffer::set_min_distance(float metres) {
  audio_sound_set_min_distance(sound, metres);
  return S_OK;
}

// The object deletes itself, so the caller's pointer is dead afterwards; release_buffer nulls the
// slot for that reason.
void sound_buffer::release() {
  audio_sound_destroy(sound);
  delete this;
}

// The slot is emptied without releasing what it held, so a filled one must go through
// release_buffer first.
bool sound_manager::load_wave(const char* path, sound_buffer** slot) {
  if (!slot) return false;
  *slot = nullptr;
  wav_data data;
  sound_buffer* b = nullptr;
  if (device_ready && wav_load_file(path, &data)) b = new (std::nothrow) sound_buffer;
  if (b) b->sound = audio_sound_create(data);
  // Two failures meet here: b is null when the device, the file or the allocation failed, and
  // b->sound is null when only the sound could not be created. Deleting a null b does nothing, so
  // one path serves both.
  if (!b || !b->sound) {
    delete b;
    g_app.log_message("Failed to load %s", path ? path : "");
    return false;
  }
  *slot = b;
  return true;
}

void sound_manager::release_buffer(sound_buffer** slot) {
  if (!slot || !*slot) return;
  (*slot)->release();
  *slot = nullptr;
}

void sound_manager::play_once(sound_buffer* b) {
  if (b && sound_on) b->play(0, 0, 0);
}

void sound_manager::restart(sound_buffer* b) {
  if (!b || !sound_on) return;
  // A one-shot that ended by itself still has its playing flag, so it is stopped here too; the
  // rewind then makes the new play start at the first byte.
  b->stop();
  b->set_position(0);
  b->play(0, 0, 0);
}

void sound_manager::play_looping(sound_buffer* b) {
  if (b && sound_on) b->play(0, 0, sound_play_looping);
}

// Not tied to sound_on, so a loop started earlier can still be stopped after the switch goes off.
void sound_manager::stop(sound_buffer* b) {
  if (b) b->stop();
}

void sound_manager::set_frequency(sound_buffer* b, uint32_t hz) {
  if (b) b->set_frequency(hz);
}

void sound_manager::set_volume(sound_buffer* b, int32_t volume) {
  if (b) b->set_volume(volume);
}

void sound_manager::commit_listener() {
  if (device_ready) audio_commit();
}
