#pragma once
// The vehicle designer's tests: a private working folder for the
// "vehicles" tree, a null device of 1280 x 720 that records draws, a GUI
// root driven headless, and own vehicles read from vehicle.cfg texts the
// tests write, with their frames and default elements.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../gui/support_gui.h"
#include "app/globals.h"
#include "gui/gui.h"
#include "gui/main_pages.h"
#include "vehicle/vehicle.h"

struct gfx_device;

// Lines of a text, either line end.
std::vector<std::string> lines_of(const std::string& text);

class designer_test : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Writes "vehicles/<folder>/vehicle.cfg".
  void write_cfg(const std::string& folder, const std::string& text) const;
  // A vehicle of the folder with that vehicle.cfg read over the defaults and
  // the frames loading makes; its elements are not built.
  std::unique_ptr<vehicle> read_vehicle(const std::string& folder, const std::string& text, int32_t index = 0);
  // The same with its type's default elements.
  std::unique_ptr<vehicle> built_vehicle(const std::string& folder, const std::string& text, int32_t index = 0);
  // The vehicle made the scene's only one and its own (null: none).
  void own(vehicle* v);
  // The text of a file under the working folder; empty when missing.
  std::string file(const std::string& relative) const;

  work_folder folder;
  gfx_device* device = nullptr;
  gui_driver driver;
  gui root;
};

// A designer page opened in the root and driven with its events.
class page_test : public designer_test {
 protected:
  void TearDown() override {
    if (page) page->close();
    page = nullptr;
    designer_test::TearDown();
  }
  gui_window* open(page_handler handler) {
    root.open_page(handler);
    page = root.find_page(handler);
    return page;
  }
  void frame() { page->handler(page, event_frame); }
  gui_window* list(int32_t slot) const { return page->child_slot(0, slot); }
  gui_rect* edit() const { return gui_driver::find(*page, rk_edit); }
  gui_rect* status() const { return page->rect_slot(6, 2); }
  void click(const char* text) {
    gui_rect* r = gui_driver::find(*page, rk_button, text);
    if (!r) r = gui_driver::find(*page, rk_tab, text);
    ASSERT_NE(r, nullptr) << text;
    driver.click(root, *page, *r);
  }
  void press_row(gui_window* l, int32_t row) {
    l->select_list_item(row);
    page->set_active_child(l);
    page->handler(page, event_child_pressed);
  }
  // The first row starting with the text; -1 when none.
  static int32_t row_of(const gui_window* l, const std::string& start) {
    const std::vector<std::string> rows = list_rows(*l);
    for (size_t i = 0; i < rows.size(); ++i)
      if (rows[i].rfind(start, 0) == 0) return static_cast<int32_t>(i);
    return -1;
  }
  void answer(int32_t code, bool yes) {
    root.close_page(message_page);
    g_overlay.message_tag = code;
    g_overlay.message_answer = yes ? 1 : 0;
    page->handler(page, event_answered);
  }
  bool asked(const char* caption, const char* text, int32_t code) const {
    return std::strstr(g_overlay.message_caption, caption) && std::strcmp(g_overlay.message_text, text) == 0 &&
           g_overlay.message_tag == code;
  }

  gui_window* page = nullptr;
};
