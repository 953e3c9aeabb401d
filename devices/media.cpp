#include "devices/media.h"

#include <cstring>

#include "app/globals.h"
#include "platform/music/music.h"

bool media_open_device() { return music_open_device() == music_output::device; }

void media_close_device() { music_close_device(); }

void media_open(const char* path) {
  if (!path || std::strlen(path) > static_cast<size_t>(media_max_path)) return;
  music_open(path);
}

void media_play() { music_play(false, g_app.main_window); }

void media_play_repeat() { music_play(true, nullptr); }

void media_set_volume(int volume) { music_set_volume(volume); }

void media_stop() { music_stop(); }

void media_close() { music_close(); }
