/*
 * Drives the settings pages by clicking rects through the GUI driver, or by setting a slider and
 * calling the page's handler directly. The current page pointer is shared by the helpers, so open
 * must come before them, and a change of tab replaces it.
 */
#include "support_settings_pages.h"

#include <gtest/gtest.h>

#include <cstring>

#include "app/globals.h"
#include "gui/main_pages.h"
#include "gui/settings_parts.h"

settings_pages_driver::settings_pages_driver() { root.kind = wk_menu_bar; }

// The pages are closed while the driver's fonts and hooks are still in place. The command is
// global and would otherwise reach the next test's GUI.
settings_pages_driver::~settings_pages_driver() {
  root.clear();
  g_overlay.gui_command = 0;
}

gui_window* settings_pages_driver::open(page_handler handler) {
  root.open_page(handler);
  page = root.find_page(handler);
  EXPECT_NE(page, nullptr);
  return page;
}

gui_rect* settings_pages_driver::box(const char* text) {
  gui_rect* r = gui_driver::find(*page, rk_check_box, text);
  EXPECT_NE(r, nullptr) << text;
  return r;
}

// The rect's centre is mapped through the page's own transform, so the rect must be in the page's
// units.
void settings_pages_driver::click(gui_rect* r) {
  ASSERT_NE(r, nullptr);
  driver.click(root, *page, *r);
}

// The page learns which slider moved from its active child, so that is set before the event is
// sent.
void settings_pages_driver::slide(int32_t slot, float value) {
  gui_window* s = page->child_slot(slider_slots, slot);
  ASSERT_NE(s, nullptr) << slot;
  s->set_slider_value(value);
  page->set_active_child(s);
  page->handler(page, event_child_dragged);
}

void settings_pages_driver::release(int32_t slot) {
  page->set_active_child(page->child_slot(slider_slots, slot));
  page->handler(page, event_child_changed);
}

float settings_pages_driver::thumb(int32_t slot) const { return page->child_slot(slider_slots, slot)->slider_value(); }

std::string settings_pages_driver::label(int32_t slot) const {
  return page->rect_slot(label_slots, slot)->get_text();
}

void settings_pages_driver::tab(const char* text) {
  click(gui_driver::find(*page, rk_tab, text));
  // The click just leaves a command; the update carries it out, so the new page is looked up after
  // it. Any text but Water or Land stands for the Graphic page.
  root.update();
  page_handler shown = std::strcmp(text, "Water") == 0 ? water_settings_page
                       : std::strcmp(text, "Land") == 0 ? land_settings_page
                                                         : graphic_settings_page;
  page = root.find_page(shown);
  EXPECT_TRUE(page && page->open) << text;
}
