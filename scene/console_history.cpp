// The console history and the progress line of the world object.
#include <cstdarg>
#include <cstring>

#include "app/globals.h"
#include "platform/win/wsprintf.h"
#include "scene/scene_proxie.h"

int scene_proxie::push_message(const char* text) {
  // Line 1023 falls off; line 0 takes the new text.
  std::memmove(&messages[1], &messages[0], sizeof(messages[0]) * (messages.size() - 1));
  auto& line = messages[0];
  size_t n = text ? std::strlen(text) : 0;
  // A longer text keeps its first 127 characters.
  if (n >= line.size()) n = line.size() - 1;
  if (n) std::memcpy(line.data(), text, n);
  line[n] = 0;
  return ++message_count;
}

void scene_proxie::clear_messages() {
  for (auto& line : messages) line.fill(0);
  message_count = 0;
}

void scene_proxie::print_status(const char* format, ...) {
  va_list args;
  va_start(args, format);
  win_vsprintf(progress_text, sizeof progress_text, format, args);
  va_end(args);
  // Onto whichever start-up screen is open; with none it is only kept.
  g_overlay.show_status_line(progress_text);
}
