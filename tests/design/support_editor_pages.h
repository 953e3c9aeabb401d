#pragma once
// The fixture of the elevation and texture editor tests and of the Design
// menu's way into and out of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "../gui/support_gui.h"
#include "app/globals.h"
#include "design/design_pages.h"
#include "design/designer_views.h"
#include "design/editor_page_parts.h"
#include "design/grid_editing.h"
#include "design/scenery_design.h"
#include "gui/gui.h"
#include "platform/gfx/gfx_device.h"
#include "support_scenery_designer.h"

// An editor page as the GUI root over a null device of 1280 x 720, on a
// 64 x 64 matrix of 30 m cells with a 40 x 40 grid, the camera looking
// straight down on cell (32, 32) so that the screen's centre is that cell.
class editor_page_test : public scenery_designer_test {
 public:
  static constexpr int32_t side = 64;  // matrix cells each way
  static constexpr float cell = 30.0f;  // metres

 protected:
  void SetUp() override {
    scenery_designer_test::SetUp();
    ASSERT_EQ(gfx_create_null_device(1280, 720, &device), S_OK);
    g_app.device = device;
    g_app.present_parameters.back_buffer_width = 1280;
    g_app.present_parameters.back_buffer_height = 720;
    g_designer.grid_cols = g_designer.grid_rows = 40;
    std::snprintf(g_world.scenery_name, sizeof g_world.scenery_name, "%s", "Design");
    write_scenery(side, side, std::vector<int16_t>(side * side, 0), 0.0, side * cell / 111120.0);
    set_editor_camera(32, 32, 10, 1, editor_lowest_pitch, 0);
    g_overlay.mouse_buttons = 0;
    g_overlay.gui_command = 0;
    g_world.status_text[0] = 0;
  }
  void TearDown() override {
    root.close();
    root.clear();
    root.handler = nullptr;
    g_overlay.mouse_buttons = 0;
    g_overlay.gui_command = 0;
    editor_camera = {};
    g_scene.terrain.rows = g_scene.terrain.cols = 0;
    scenery_designer_test::TearDown();
    g_app.release_cached_textures();
    g_app.device = nullptr;
    if (device) device->release();
  }

  void open(page_handler page) {
    root.set_page(page);
    driver.refresh(root);
    // The draw places the grid's camera, which the picks look through.
    root.handler(&root, event_draw);
  }
  gui_rect* field(int32_t n) { return root.rect_slot(field_slots, n); }
  gui_rect* control(int32_t slot) { return root.rect_slot(0, slot); }
  void click(int32_t slot) { driver.click(root, root, *control(slot)); }
  // Commits a typed text and answers what the field shows.
  std::string commit(int32_t n, const char* typed) {
    field(n)->set_text(typed);
    root.handler(&root, event_enter);
    return field(n)->get_text();
  }
  // A press at the view's centre with the buttons given and its release.
  void press_view(int32_t buttons) {
    g_overlay.mouse_buttons = buttons;
    driver.press_at(root, root, 0, 0);
    driver.release(root);
  }
  // A press at the view's centre with the buttons given, then a move by
  // (dx, dy) GUI units.
  void drag(int32_t buttons, float dx, float dy) {
    g_overlay.mouse_buttons = buttons;
    driver.press_at(root, root, 0, 0);
    driver.move_to(root, root, dx, dy);
    driver.release(root);
  }
  // A Shift drag on the view: it moves, and strokes still pending are
  // written back first.
  void shift_drag() {
    driver.shift = true;
    drag(1, 0.0f, 0.1f);
    driver.shift = false;
  }
  static float highest_vertex() {
    float y = -1e9f;
    for (const grid_vertex& v : grid_vertices()) y = std::max(y, v.y);
    return y;
  }
  // The held matrix's height and texture index at cell (row, col).
  static int16_t height_at(int32_t row, int32_t col) { return held_heights()[static_cast<size_t>(row * side + col)]; }
  static int32_t texture_at(int32_t row, int32_t col) {
    return g_designer.texture_map[static_cast<size_t>(row * side + col)];
  }
  static int16_t highest_cell() {
    const std::vector<int16_t> h = held_heights();
    return h.empty() ? int16_t{0} : *std::max_element(h.begin(), h.end());
  }

  gfx_device* device = nullptr;
  gui_driver driver;
  gui root;
};
