// Opening and closing pages. A page is a window of the GUI with its handler;
// it hears the open event each time it opens and the close event each time
// it closes.
#include "gui/gui.h"

bool gui_window::toggle_page(page_handler handler) {
  if (!handler) return false;
  for (const std::unique_ptr<gui_window>& page : pages) {
    if (page->handler != handler) continue;
    page->open = page->open ? 0 : 1;
    handler(page.get(), page->open ? event_open : event_close);
    return page->open != 0;
  }
  auto page = std::make_unique<gui_window>();
  page->parent = this;
  page->open = 1;
  gui_window* opened = page.get();
  pages.push_back(std::move(page));
  opened->set_page(handler);
  return true;
}

void framed_page(gui_window* window, int event) {
  if (event == event_open && window->rects.empty()) {
    window->add_rect(2);
    window->add_rect(3);
  }
}

bool gui_window::page_open(page_handler handler) const {
  for (const std::unique_ptr<gui_window>& page : pages)
    if (page->handler == handler) return page->open != 0;
  return false;
}

// The pages have nothing to step yet.
void gui::update() {}
