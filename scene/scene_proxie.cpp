#include "scene/scene_proxie.h"

#include <cstring>

void scene_proxie::set_status_text(const char* text) {
  size_t n = text ? std::strlen(text) : 0;
  if (n >= sizeof status_text) n = sizeof status_text - 1;
  if (n) std::memcpy(status_text, text, n);
  status_text[n] = 0;
}

void scene_proxie::play_next_music() {}
