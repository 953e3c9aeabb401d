#include "scene/scene.h"

#include "app/globals.h"

bool scene::start_up() { return true; }

void scene::shut_down() {}

void scene::update() {}

void scene::render_scene() {
  // Without a device there is nothing to draw; leave the processor to others.
  if (!g_app.device) sleep_ms(10);
}

bool scene::handle_window_message(hwnd, uint32_t, wparam, lparam) { return false; }

void scene::save_situation(const char*, const char*, bool) {
  if (g_app.halted || g_app.at_start_screen) return;
}

bool scene::reset_device() { return false; }
