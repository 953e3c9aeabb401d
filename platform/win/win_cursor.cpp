// The pointer's shape: the four system cursors the program uses, made once
// and kept until the program ends.
#include <SDL.h>

#include <array>

#include "platform/win/win_internal.h"

namespace {

int current_shape = cursor_arrow;
std::array<SDL_Cursor*, 4> made{};

SDL_SystemCursor system_cursor_of(int shape) {
  switch (shape) {
    case cursor_size_all: return SDL_SYSTEM_CURSOR_SIZEALL;
    case cursor_size_we: return SDL_SYSTEM_CURSOR_SIZEWE;
    case cursor_size_ns: return SDL_SYSTEM_CURSOR_SIZENS;
    default: return SDL_SYSTEM_CURSOR_ARROW;
  }
}

}  // namespace

void set_cursor_shape(int shape) {
  if (shape < cursor_arrow || shape > cursor_size_ns) shape = cursor_arrow;
  current_shape = shape;
  if (!win().sdl_video) return;
  SDL_Cursor*& c = made[static_cast<size_t>(shape)];
  if (!c) c = SDL_CreateSystemCursor(system_cursor_of(shape));
  if (c) SDL_SetCursor(c);
}

int cursor_shape() { return current_shape; }
