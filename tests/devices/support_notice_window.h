/*
 * Registers a window class, creates one window and publishes it in g_app.main_window while the
 * object lives, so two objects must not overlap.
 */
#pragma once
// A headless window standing in for the main window that music notices go
// to.
#include <cstdio>

#include "app/globals.h"
#include "platform/win/win.h"

struct notice_window {
  notice_window() {
    set_headless(true);
    window_class cls;
    cls.proc = def_window_proc;
    std::snprintf(cls.class_name, sizeof cls.class_name, "music notices");
    unregister_class("music notices");
    register_class(cls);
    window = create_window(0, "music notices", "m", 0, 0, 0, 100, 100, nullptr);
    g_app.main_window = window;
  }
  ~notice_window() {
    // Cleared first, so that nobody finds the handle of a destroyed window.
    g_app.main_window = nullptr;
    destroy_window(window);
    unregister_class("music notices");
  }
  notice_window(const notice_window&) = delete;
  notice_window& operator=(const notice_window&) = delete;
  hwnd window = nullptr;
};
