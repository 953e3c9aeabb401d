#pragma once
// Driving the settings pages (Graphic, Land, Water) on a root of their own:
// opening one, its boxes by text, clicks, slider drags and releases, the
// labels, and the tabs with the command they leave for the next update.
#include <string>

#include "gui/gui.h"
#include "support_gui.h"

class settings_pages_driver {
 public:
  settings_pages_driver();
  ~settings_pages_driver();

  gui_window* open(page_handler handler);
  gui_rect* box(const char* text);
  void click(gui_rect* r);
  void click(const char* text) { click(box(text)); }
  // Slider `slot` of the page at `value`, as a drag tells the page.
  void slide(int32_t slot, float value);
  // The release of slider `slot` where it stands.
  void release(int32_t slot);
  float thumb(int32_t slot) const;
  std::string label(int32_t slot) const;
  // The tab clicked, then the GUI update that runs its command: the page
  // shown after it becomes `page`.
  void tab(const char* text);

  gui_driver driver;
  gui root;
  gui_window* page = nullptr;
};
