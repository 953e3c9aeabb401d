#pragma once
// The scenery map pages' fixture: a temporary data tree whose scenery index
// the test fills, a fresh situation record, and presses, drags and wheel
// turns at geographic points of a page's map rect.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <string>

#include "app/globals.h"
#include "platform/gfx/gfx_device.h"
#include "situations/situation.h"
#include "support_windows.h"
#include "windows/scenery_map.h"

struct map_index_entry {
  const char* name;
  float west, south, east, north;
};

class scenery_map_test : public vehicle_panel_test {
 protected:
  void SetUp() override {
    vehicle_panel_test::SetUp();
    saved_count = g_world.scenery_count;
    saved_loaded = g_world.scenery_loaded;
    std::snprintf(saved_name, sizeof saved_name, "%s", g_world.scenery_name);
    g_world.scenery_name[0] = 0;
    g_world.scenery_loaded = 0;
    g_world.scenery_count = 0;
    g_world.status_text[0] = 0;
    g_situation = situation();
    g_scene.pointer.double_click = false;
    g_overlay.mouse_buttons = 0;
  }
  void TearDown() override {
    if (page && page->handler) page->handler(page, event_close);
    vehicle_panel_test::TearDown();
    g_world.scenery_count = saved_count;
    g_world.scenery_loaded = saved_loaded;
    std::snprintf(g_world.scenery_name, sizeof g_world.scenery_name, "%s", saved_name);
    g_scene.location_count = g_scene.title_count = 0;
    g_scene.pointer.double_click = false;
    g_overlay.mouse_buttons = 0;
    g_situation = situation();
  }
  // The index in the given order, tallest first as the world sorts it.
  static void set_index(std::initializer_list<map_index_entry> entries) {
    int32_t i = 0;
    for (const map_index_entry& e : entries) {
      const auto k = static_cast<size_t>(i);
      std::snprintf(g_world.scenery_names[k].data(), index_name_size, "%s", e.name);
      g_world.left_map_x[k] = e.west;
      g_world.lower_map_y[k] = e.south;
      g_world.right_map_x[k] = e.east;
      g_world.upper_map_y[k] = e.north;
      g_world.scenery_order[k] = i;
      ++i;
    }
    g_world.scenery_count = i;
  }
  void write(const std::string& scenery, const char* file, const std::string& text) const {
    folder.write("scenery/" + scenery + "/" + file, text);
  }
  // The map rect's projection as the page has it after a re-centre on
  // (east, north) at the record's zoom.
  scenery_map_view view_centred_on(float east, float north) const {
    const gui_rect& r = *map_rect(page);
    scenery_map_view v;
    fit_map_view(v, r.x1, r.y1, r.x2, r.y2, g_situation.map_zoom);
    v.centre_east = east;
    v.centre_north = north;
    return v;
  }
  // The marker on a geographic point of a view.
  void mark(const scenery_map_view& v, float east, float north) const {
    gui_rect& r = *map_rect(page);
    r.offset_x = map_x(v, east) - r.x1;
    r.offset_y = map_y(v, north) - r.y1;
  }
  void press_at(const scenery_map_view& v, float east, float north, bool double_click = false) {
    mark(v, east, north);
    g_scene.pointer.double_click = double_click;
    page->set_pressed_rect(map_rect(page));
    page->handler(page, event_press);
    g_scene.pointer.double_click = false;
  }
  // A drag with the left button to a point, after a press.
  void drag_to(const scenery_map_view& v, float east, float north) {
    mark(v, east, north);
    g_overlay.mouse_buttons = 1;
    page->set_pressed_rect(map_rect(page));
    page->handler(page, event_drag);
  }
  void wheel(bool forward) {
    page->hovered = page->index_of(map_rect(page)) + 1;
    page->handler(page, forward ? event_wheel_forward : event_wheel_back);
  }
  // Draws of the page's draw event that carry a colour.
  int drawn_in(uint32_t colour) {
    const std::vector<drawn_box> boxes = drawn();
    return static_cast<int>(std::count_if(boxes.begin(), boxes.end(), [&](const drawn_box& b) { return b.colour == colour; }));
  }

  // Vertices of that colour in the draws of the page's draw event (the
  // lists' symbols share draws).
  int vertices_in(uint32_t colour) {
    device->clear_recording();
    device->set_recording(true);
    page->handler(page, event_draw);
    device->set_recording(false);
    int n = 0;
    for (const gfx_recorded_draw& d : device->recorded_draws())
      for (const gfx_decoded_vertex& p : d.expanded()) n += p.diffuse == colour;
    return n;
  }

  work_folder folder;
  int32_t saved_count = 0;
  uint8_t saved_loaded = 0;
  char saved_name[128] = {};
};
