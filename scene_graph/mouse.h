#pragma once
#include "platform/win/win.h"

// The pointer state of the scene: look angles, drags, double clicks and the
// routing of pointer events.
struct mouse {
  int32_t x = 0, y = 0;
  void on_message(hwnd window, uint32_t message, wparam wp, lparam lp);
};
