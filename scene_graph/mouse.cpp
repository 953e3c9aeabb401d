#include "scene_graph/mouse.h"

void mouse::on_message(hwnd, uint32_t message, wparam, lparam lp) {
  if (message == WM_MOUSEMOVE) {
    x = static_cast<int16_t>(loword(static_cast<uintptr_t>(lp)));
    y = static_cast<int16_t>(hiword(static_cast<uintptr_t>(lp)));
  }
}
