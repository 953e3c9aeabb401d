// The vehicle views page: the pilot, chase and remote camera, the own
// vehicle's stored viewpoints (jump to, add, delete, save to views.cfg), and
// the spring sliders that move the viewpoint, stored into the chosen row on
// release. While it is open the vehicle shows a yellow cross at its view
// frame.
#include <cstdio>

#include "app/globals.h"
#include "gui/gui.h"
#include "gui/page_parts.h"
#include "scene/scene.h"
#include "vehicle/vehicle.h"
#include "windows/sim_pages.h"
#include "windows/vehicle_panels.h"
#include "windows/view_frame_editor.h"

// Index of the vehicle whose viewpoints fill the list and caption. Setting it to -1 makes the next
// draw with an own vehicle refill both, which is how the handlers below ask for a refresh.
int32_t views_page_vehicle = -1;

namespace {

constexpr const char* plain_caption = "Vehicle Views";

// Rect slots (array 0).
constexpr int32_t slot_add = 1;
constexpr int32_t slot_delete = 2;
constexpr int32_t slot_pilot = 3;
constexpr int32_t slot_chase = 4;
constexpr int32_t slot_remote = 5;
constexpr int32_t slot_save = 6;

struct button_row {
  int32_t slot;
  float y1, y2;
  const char* text;
};

constexpr button_row buttons[] = {
    {slot_pilot, 0.7f, 0.85f, "Pilot View"},       {slot_chase, 0.5f, 0.65f, "Chase View"},
    {slot_remote, 0.3f, 0.45f, "Remote View"},     {slot_add, 0.1f, 0.25f, "Add position"},
    {slot_delete, -0.1f, 0.05f, "Delete position"}, {slot_save, -0.3f, -0.15f, "Save positions"},
};

gui_window* view_list(const gui_window* w) { return w->child_slot(1, 1); }

// The test for null comes first because with nothing pressed and an empty slot both pointers would
// be null and compare equal.
bool pressed_is(const gui_window* w, int32_t slot) {
  const gui_rect* r = w->pressed_rect();
  return r && r == w->rect_slot(0, slot);
}

// build_view_frame_page clears the window, so the buttons and sliders have to be added after it.
void build(gui_window* w) {
  build_view_frame_page(w, -0.8f, -0.9f, 0.8f, 1.08f, plain_caption, -0.65f, -0.02f, 0.05f, 0.85f);
  for (const button_row& b : buttons) {
    gui_rect* r = add_rect(w, 0.25f, b.y1, 0.7f, b.y2, rk_picture_button_dark, b.text);
    r->toggle = 0;
    w->set_rect_slot(0, b.slot, r);
  }
  add_view_frame_sliders(w, views_frame_layout);
  w->draw_events = 1;
  views_page_vehicle = -1;
}

// The stored index is compared at each draw, so a change of own vehicle is picked up here without
// any notice from elsewhere.
void draw(gui_window* w) {
  const vehicle* v = g_scene.own_vehicle;
  gui_window* list = view_list(w);
  if (v && v->vehicle_index != views_page_vehicle) {
    if (list) {
      list->clear_list();
      char row[32];
      // Labels count from 1 but list rows from 0: "Viewpoint 1" is row 0 and belongs to views[0].
      // The capacity bound keeps the list within the array store_view_frame writes to.
      for (int32_t i = 1; i <= v->view_count && i <= vehicle_view_capacity; ++i) {
        std::snprintf(row, sizeof row, "Viewpoint %d", i);
        list->add_list_item(row);
      }
    }
    char caption[96];
    std::snprintf(caption, sizeof caption, "Views for - %s", v->vehicle_name);
    w->set_caption(caption);
    // Recorded even when there is no list, so the refill runs once per vehicle and not at each
    // draw.
    views_page_vehicle = v->vehicle_index;
    g_world.dock_window_open = 1;
  } else if (!v && views_page_vehicle != -1) {
    if (list) list->clear_list();
    w->set_caption(plain_caption);
    views_page_vehicle = -1;
    g_world.dock_window_open = 0;
  }
  // Runs at each draw, not only after a refill, since a held slider moves the frame a little per
  // call.
  if (v) draw_view_frame_editor(w, views_frame_layout);
}

// Adding or deleting changes the number of rows, so those branches invalidate the list. The camera
// buttons leave it alone. With no row selected, the delete call receives -1.
void click(gui_window* w) {
  vehicle* v = g_scene.own_vehicle;
  if (!v) return;
  if (pressed_is(w, slot_add)) {
    v->add_view_position();
    views_page_vehicle = -1;
  } else if (pressed_is(w, slot_delete)) {
    v->remove_view_position(view_frame_row(w));
    views_page_vehicle = -1;
  } else if (pressed_is(w, slot_save)) {
    report_saved_file(v->write_views(), "Views saved", "views.cfg");
    views_page_vehicle = -1;
  } else if (pressed_is(w, slot_pilot)) {
    g_scene.select_vehicle(v->vehicle_index, 0);
  } else if (pressed_is(w, slot_chase)) {
    g_scene.attach_camera(true);
  } else if (pressed_is(w, slot_remote)) {
    g_scene.toggle_camera_view();
    // Whatever the toggle left, the remote view follows the vehicle.
    g_scene.look_at_target = false;
  }
}

void child_changed(gui_window* w) {
  // The lambda captures nothing, so it converts to the plain function pointer the shared handler
  // takes.
  view_frame_child_changed(w, views_frame_layout, [](vehicle& v, int32_t row) { v.select_view(row); });
}

}  // namespace

void vehicle_views_page(gui_window* window, int event) {
  switch (event) {
    case event_build: build(window); break;
    case event_draw: draw(window); break;
    case event_click: click(window); break;
    case event_child_changed: child_changed(window); break;
    // Closing clears dock_window_open but keeps the stored index. Without this reset, draw would
    // see the same vehicle, skip the refill and leave the flag at 0.
    case event_reshown: views_page_vehicle = -1; break;
    case event_close: g_world.dock_window_open = 0; break;
    default: break;
  }
}
