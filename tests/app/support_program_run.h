#pragma once
// The whole program run in-process under Xvfb (win_main on its own window):
// the display opened for it and everything it leaves in the process's
// globals put back after. Inline, as test programs of other folders run the
// program too.
#include <SDL.h>

#include <csignal>

#include "app/globals.h"
#include "gui/gui.h"
#include "platform/log.h"
#include "platform/win/win.h"

// Opens the display for a run; false (the caller skips) without one.
inline bool open_program_display() {
  set_headless(false);
  win_shutdown();
  // Reopening the display right after another test closed it now and then
  // lands on a driver without windows: reopen it a few times.
  for (int attempt = 0; attempt < 5 && !(win_init() && has_display()); ++attempt) {
    win_shutdown();
    SDL_Delay(100);
  }
  if (!win_init() || !has_display()) return false;
  g_app.reset();
  return true;
}

// After win_main returned: the hooks and handlers it set go, the models'
// cached textures go while the device's context still stands, then the
// display.
inline void close_program_display() {
  g_scene.draw_steps = nullptr;
  set_platform_log_sink(nullptr);
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) std::signal(sig, SIG_DFL);
  g_world.sun_light = nullptr;
  g_scene.settings_loaded = 0;
  g_gui.handler = nullptr;
  g_gui.kind = wk_dialog;
  g_app.at_start_screen = 0;
  g_app.release_cached_textures();
  set_headless(true);
  win_shutdown();
  unregister_class("Marivane");
  g_app.reset();
}
