#include "scene/settings_file.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/globals.h"
#include "platform/fs/fs.h"

bool read_keyed_lines(const char* path, int max_lines, std::vector<keyed_line>* lines) {
  lines->clear();
  FILE* f = fs_fopen(path, "r");
  if (!f) return false;
  char buffer[512];
  while (static_cast<int>(lines->size()) < max_lines && std::fgets(buffer, sizeof buffer, f)) {
    size_t len = std::strlen(buffer);
    if (len == sizeof buffer - 1 && buffer[len - 1] != '\n') {
      // An over-long line is skipped whole; reading goes on after it.
      int c;
      while ((c = std::fgetc(f)) != EOF && c != '\n') {
      }
      continue;
    }
    keyed_line line;
    line.text = buffer;
    line.value = std::strtof(buffer, nullptr);
    lines->push_back(std::move(line));
  }
  std::fclose(f);
  return true;
}

void scene::load_window_settings() {
  std::vector<keyed_line> lines;
  if (!read_keyed_lines(settings_file_name, settings_max_lines, &lines)) return;
  for (const keyed_line& l : lines) {
    const char* t = l.text.c_str();
    if (std::strstr(t, "[window_mode]")) g_app.window_mode = static_cast<int32_t>(l.value);
    if (std::strstr(t, "[window_width]")) g_app.window_width = static_cast<int32_t>(l.value);
    if (std::strstr(t, "[window_height]")) g_app.window_height = static_cast<int32_t>(l.value);
    if (std::strstr(t, "[music_on]")) g_sound.music_on = l.value != 0.0f;
    if (std::strstr(t, "[speech_on]")) g_speech.speech_on = l.value != 0.0f;
    if (std::strstr(t, "[sound_on]")) g_sound.sound_on = l.value != 0.0f;
    if (std::strstr(t, "[in_background]")) g_controls.in_background = l.value != 0.0f;
  }
}
