#include "platform/win/display_loss.h"

#include <SDL.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace {

std::atomic<void (*)()> lost_handler{nullptr};
std::atomic<int> lost_status{1};
std::atomic<bool> ending{false};

// Xlib's handler for a broken connection: it must not return, or Xlib ends
// the process with exit() after all.
int on_connection_lost(Display*) {
  if (ending.exchange(true)) {
    // Another thread met the loss first and is ending the process.
    for (;;) pause();
  }
  if (void (*handler)() = lost_handler.load()) handler();
  _exit(lost_status.load());
}

}  // namespace

void set_display_lost_handler(void (*handler)(), int exit_status) {
  lost_handler.store(handler);
  lost_status.store(exit_status);
}

void watch_for_display_loss() {
  // The handler is Xlib's, one for the process and every connection; other
  // video drivers report no such loss.
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver && std::strcmp(driver, "x11") == 0) XSetIOErrorHandler(on_connection_lost);
}
