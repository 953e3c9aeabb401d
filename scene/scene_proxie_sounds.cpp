// The world object's music, scene sounds and web read: what the pages, the
// vehicles and the scene ask of the sound manager and of the web.
#include <cstdio>
#include <cstring>

#include "app/globals.h"
#include "app/utilities.h"
#include "devices/media.h"
#include "devices/sound_manager.h"
#include "platform/net/http.h"

namespace {

constexpr int32_t custom_sound = 11;
// The web read holds the frame up: a server that does not answer within
// these gives nothing.
constexpr long url_connect_timeout_ms = 3000;
constexpr long url_timeout_ms = 5000;

sound_buffer* scene_sound(int32_t index) {
  if (index < 0 || index >= scene_sound_count) return nullptr;
  return g_scene.sounds[static_cast<size_t>(index)];
}

// Sounds named by pages and scripts come from the data tree: a relative
// path that never climbs out of it.
bool inside_data_tree(const char* path) {
  if (!path || !path[0] || path[0] == '\\' || path[0] == '/' || std::strchr(path, ':')) return false;
  const char* part = path;
  while (true) {
    const size_t n = std::strcspn(part, "\\/");
    if (n == 2 && part[0] == '.' && part[1] == '.') return false;
    if (!part[n]) return true;
    part += n + 1;
  }
}

void play_track(const char* path, bool repeat) {
  media_open(path);
  media_set_volume(g_sound.volume_music);
  if (repeat)
    media_play_repeat();
  else
    media_play();
}

}  // namespace

void scene_proxie::play_sound(int32_t index, int32_t type) {
  sound_buffer* b = scene_sound(index);
  switch (type) {
    case 0: g_sound.play_once(b); break;
    case 1: g_sound.restart(b); break;
    case 2: g_sound.play_looping(b); break;
    default: break;
  }
}

void scene_proxie::set_sound_volume(int32_t index, int32_t volume) { g_sound.set_volume(scene_sound(index), volume); }

void scene_proxie::stop_sound(int32_t index) { g_sound.stop(scene_sound(index)); }

void scene_proxie::load_custom_sound(const char* path) {
  if (!g_sound.device_ready) return;
  sound_buffer*& slot = g_scene.sounds[custom_sound];
  g_sound.release_buffer(&slot);
  // An empty name only stops the sound playing.
  if (!path || !path[0]) return;
  if (!inside_data_tree(path)) {
    g_app.log_message("Failed to load %s", path ? path : "");
    return;
  }
  if (!g_sound.load_wave(path, &slot)) return;
  g_sound.set_volume(slot, g_sound.volume_sounds);
  g_sound.play_once(slot);
}

void scene_proxie::play_music_file(const char* path, bool repeat) {
  if (!g_sound.device_ready || !g_sound.music_on) return;
  play_track(path, repeat);
}

void scene_proxie::play_next_music() {
  if (!g_sound.device_ready || !g_sound.music_on) return;
  media_stop();
  media_close();
  char name[260] = "music\\*.*";
  if (!utilities::random_file(name, "intro.mp3")) return;
  char path[300];
  std::snprintf(path, sizeof path, "music\\%s", name);
  play_track(path, false);
}

void scene_proxie::stop_music() {
  media_stop();
  media_close();
}

bool scene_proxie::read_url(const char* url, char* buffer, int32_t* size) {
  if (!url || !buffer || !size || *size <= 0) return false;
  http_options options;
  options.user_agent = "InetURL/1.0";
  options.timeout_ms = url_timeout_ms;
  options.connect_timeout_ms = url_connect_timeout_ms;
  options.max_body = static_cast<size_t>(*size);
  options.keep_truncated = true;
  const http_response response = http_get(url, options);
  // Opened means a server answered; without an answer the buffer stays as
  // it was.
  if (!response.ok() && response.status == 0) return false;
  std::memset(buffer, 0, static_cast<size_t>(*size));
  // A reply other than 2xx, or one broken off, counts as a failed read.
  if (!response.ok()) {
    *size = 0;
    return true;
  }
  std::memcpy(buffer, response.body.data(), response.body.size());
  *size = static_cast<int32_t>(response.body.size());
  return true;
}
