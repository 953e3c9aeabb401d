// The docking points editor: the sixteen dock points of the own vehicle
// listed, the view frame put on the chosen one and moved by the spring
// sliders, the moved position stored as that point, and all sixteen saved
// to cables.cfg. Lines made afterwards start from the moved points.
#include <cstdio>

#include "app/globals.h"
#include "gui/gui.h"
#include "gui/page_parts.h"
#include "scene/scene.h"
#include "vehicle/vehicle.h"
#include "windows/sim_pages.h"
#include "windows/vehicle_panels.h"
#include "windows/view_frame_editor.h"

// Each draw keeps the page in step with the own vehicle: it compares the vehicle's index with the
// one listed last and, when they differ, refills the point list and the caption, then runs the
// shared view frame editor. Building, saving and reshowing the page set the remembered index to
// -1, which makes the next draw refill. A choice in the list goes to the shared child handler with
// a callback that views that dock point.
int32_t dock_points_page_vehicle = -1;

namespace {

constexpr const char* plain_caption = "Docking Points";
constexpr int32_t slot_save = 3;

gui_window* point_list(const gui_window* w) { return w->child_slot(1, 1); }

void build(gui_window* w) {
  build_view_frame_page(w, -0.6f, -0.8f, 0.6f, 0.88f, plain_caption, -0.5f, 0.1f, 0.5f, 0.7f);
  w->set_rect_slot(0, slot_save, add_rect(w, 0.05f, -0.1f, 0.5f, 0.05f, rk_picture_button_mid, "Save positions"));
  add_view_frame_sliders(w, dock_frame_layout);
  w->draw_events = 1;
  dock_points_page_vehicle = -1;
}

void draw(gui_window* w) {
  const vehicle* v = g_scene.own_vehicle;
  gui_window* list = point_list(w);
  if (v && v->vehicle_index != dock_points_page_vehicle) {
    g_scene.attach_camera(true);
    if (list) {
      list->clear_list();
      char row[32];
      for (int32_t i = 1; i <= vehicle_dock_capacity; ++i) {
        std::snprintf(row, sizeof row, "Point - %d", i);
        list->add_list_item(row);
      }
    }
    char caption[96];
    std::snprintf(caption, sizeof caption, "Dock Points - %s", v->vehicle_name);
    w->set_caption(caption);
    dock_points_page_vehicle = v->vehicle_index;
    // Set here and not in build, so the flag goes up only once a vehicle is listed; losing the
    // vehicle or closing the page takes it down.
    g_world.dock_window_open = 1;
  } else if (!v && dock_points_page_vehicle != -1) {
    // The test against -1 lets this clearing run once, not on every draw without a vehicle.
    if (list) list->clear_list();
    w->set_caption("Dock Points");
    dock_points_page_vehicle = -1;
    g_world.dock_window_open = 0;
  }
  if (v) draw_view_frame_editor(w, dock_frame_layout);
}

void click(gui_window* w) {
  vehicle* v = g_scene.own_vehicle;
  const gui_rect* pressed = w->pressed_rect();
  if (!v || !pressed || pressed != w->rect_slot(0, slot_save)) return;
  report_saved_file(v->write_cables(), "Dock points saved", "cables.cfg");
  // Forgetting the listed vehicle makes the next draw attach the camera again and rebuild the
  // list.
  dock_points_page_vehicle = -1;
}

void child_changed(gui_window* w) {
  view_frame_child_changed(w, dock_frame_layout, [](vehicle& v, int32_t row) { v.view_dock_point(row); });
}

}  // namespace

void docking_points_page(gui_window* window, int event) {
  switch (event) {
    case event_build: build(window); break;
    case event_draw: draw(window); break;
    case event_click: click(window); break;
    case event_child_changed: child_changed(window); break;
    case event_reshown: dock_points_page_vehicle = -1; break;
    case event_close: g_world.dock_window_open = 0; break;
    default: break;
  }
}
