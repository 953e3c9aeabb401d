/*
 * Hands each track operation to the platform's music player, first noting it in the test list when
 * one is set; opening and closing the device leave no note.
 */
#include "devices/media.h"

#include <cstring>

#include "app/globals.h"
#include "platform/music/music.h"

namespace {

// Borrowed, never freed here: the list must stay alive until recording is switched off with null.
std::vector<std::string>* recorded = nullptr;

void record(const std::string& line) {
  if (recorded) recorded->push_back(line);
}

}  // namespace

void media_record_into(std::vector<std::string>* calls) { recorded = calls; }

bool media_open_device() { return music_open_device() == music_output::device; }

void media_close_device() { music_close_device(); }

void media_open(const char* path) {
  // Tested before recording, so a refused path leaves no "open" line; exactly 96 characters still
  // pass.
  if (!path || std::strlen(path) > static_cast<size_t>(media_max_path)) return;
  record(std::string("open ") + path);
  music_open(path);
}

void media_play() {
  record("play");
  music_play(false, g_app.main_window);
}

void media_play_repeat() {
  record("play repeat");
  music_play(true, nullptr);
}

void media_set_volume(int volume) {
  record("volume " + std::to_string(volume));
  music_set_volume(volume);
}

void media_stop() {
  record("stop");
  music_stop();
}

void media_close() {
  record("close");
  music_close();
}
