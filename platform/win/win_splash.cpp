// The desktop picture: a borderless software-drawn window outside the
// message queue (it has no window record and no procedure).
#include <SDL.h>

#include <cstring>

#include "platform/win/win_internal.h"

namespace {
SDL_Window* picture_window = nullptr;
}

bool show_desktop_picture(const uint32_t* argb, int width, int height, int pitch) {
  if (!argb || width <= 0 || height <= 0 || pitch < width * 4) return false;
  if (win().headless || !win_init()) return false;
  // A plain software surface: an accelerated one would bring a GL context of
  // its own and take the graphics device's context off its window.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (picture_window) {
    int w = 0, h = 0;
    SDL_GetWindowSize(picture_window, &w, &h);
    if (w != width || h != height) hide_desktop_picture();
  }
  if (!picture_window) {
    picture_window = SDL_CreateWindow("", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                      SDL_WINDOW_BORDERLESS | SDL_WINDOW_SKIP_TASKBAR | SDL_WINDOW_ALWAYS_ON_TOP);
    if (!picture_window) return false;
  }
  SDL_Surface* target = SDL_GetWindowSurface(picture_window);
  if (!target) return false;
  SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(argb), width, height, 32, pitch,
                                                           SDL_PIXELFORMAT_ARGB8888);
  if (!source) return false;
  SDL_BlitSurface(source, nullptr, target, nullptr);
  SDL_FreeSurface(source);
  SDL_UpdateWindowSurface(picture_window);
  // Let the window system map and paint it now; the program is busy loading.
  SDL_PumpEvents();
  return true;
}

void hide_desktop_picture() {
  if (!picture_window) return;
  SDL_DestroyWindow(picture_window);
  picture_window = nullptr;
}
