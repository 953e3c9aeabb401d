/*
 * Moves the own vehicle's view frame with three sliders and stores its position into an entry of
 * the vehicle or its model. Drawing turns each slider's offset into a small step of the frame; the
 * child-changed event then resets the slider and copies the frame's position into the selected
 * row. The pages keep no position of their own: the frame itself carries it from the draws to the
 * release. A page is built first, because that clears the window, and its sliders are added
 * afterwards.
 */
#include "windows/view_frame_editor.h"

#include <cmath>
#include <cstdio>

#include "app/globals.h"
#include "gui/gui.h"
#include "gui/page_parts.h"
#include "platform/gfx/gfx_device.h"
#include "scene_graph/frame.h"
#include "scene_graph/hierarchy.h"
#include "vehicle/vehicle.h"

namespace {

constexpr float row_step = 0.2f;
// Offsets this small (of -1..1) are a slider at rest.
constexpr float dead_band = 0.01f;
constexpr int32_t slider_count = 3;

gui_window* slider(const gui_window* w, int32_t axis) { return w->child_slot(0, axis + 1); }

vec3 local_position(const frame& f) { return {f.local_x(), f.local_y(), f.local_z()}; }

}  // namespace

const view_frame_layout views_frame_layout{-0.65f, -0.3f, 0.05f, -0.2f, -0.55f, -0.2f, 0.15f, 0.0f,
                                           view_store::view_position};
const view_frame_layout box_frame_layout{-0.5f, -0.3f, 0.5f, -0.2f, -0.4f, -0.2f, -0.2f, -0.1f, view_store::box_corner};
const view_frame_layout dock_frame_layout{-0.5f, -0.3f, 0.5f, -0.2f, -0.4f, -0.2f, -0.2f, -0.1f, view_store::dock_point};

void add_view_frame_sliders(gui_window* w, const view_frame_layout& l) {
  for (int32_t axis = 0; axis < slider_count; ++axis) {
    // Window y grows upwards, so later axes subtract more. With slider_y1 at -0.3 and slider_y2 at
    // -0.2, X spans -0.3 to -0.2 and Z spans -0.7 to -0.6.
    const float dy = row_step * static_cast<float>(axis);
    gui_window* s = add_control(w, l.slider_x1, l.slider_y1 - dy, l.slider_x2, l.slider_y2 - dy, wk_slider_red_green);
    s->set_slider_value(view_slider_rest);
    w->set_child_slot(0, axis + 1, s);
  }
}

void draw_view_frame_editor(gui_window* w, const view_frame_layout& l) {
  vehicle* v = g_scene.own_vehicle;
  if (!v || !v->view_frame) return;
  frame* f = v->view_frame;
  // The text boxes are given in the window's own coordinates, so its matrix has to be set before
  // the batch is drawn.
  if (gfx_device* d = g_app.device) d->set_transform(TS_WORLD, &w->world);
  const float at[slider_count] = {f->local_x(), f->local_y(), f->local_z()};
  static constexpr const char* formats[slider_count] = {"X = %4.2f", "Y = %4.2f", "Z = %4.2f"};
  g_overlay.begin_text(0);
  char text[48];
  for (int32_t axis = 0; axis < slider_count; ++axis) {
    const float dy = row_step * static_cast<float>(axis);
    std::snprintf(text, sizeof text, formats[axis], static_cast<double>(at[axis]));
    g_overlay.batch_text_box(l.text_x1, l.text_y1 - dy, l.text_x2, l.text_y2 - dy, text, 1, 1, 0, 1, false, 0);
  }
  g_overlay.flush_text(0);
  // Starts from the position just printed, so the read-out shows a step only at the next draw.
  // Axes whose slider rests keep their value.
  float moved[slider_count] = {at[0], at[1], at[2]};
  bool any = false;
  for (int32_t axis = 0; axis < slider_count; ++axis) {
    const gui_window* s = slider(w, axis);
    if (!s) continue;
    // Maps 0..255 to -1..1: 0 gives -1, 127.5 gives 0 and 255 gives 1.
    const float offset = (s->slider_value() - view_slider_rest) / view_slider_rest;
    if (std::fabs(offset) <= dead_band) continue;
    // Cubing keeps the sign, so either half of the slider moves its own way. Offset 0.5 gives 10 *
    // 0.125 = 1.25 m/s, or 0.025 m in a 0.02 s frame. The frame time keeps the speed independent
    // of the drawing rate.
    moved[axis] += view_slider_speed * offset * offset * offset * g_world.real_frame_time;
    any = true;
  }
  if (any) f->set_position(moved[0], moved[1], moved[2]);
}

// Changes only data in memory; writing a file is a separate step of the page. A false return means
// nothing was changed.
bool store_view_frame(vehicle& v, view_store target, int32_t row) {
  if (!v.view_frame) return false;
  const vec3 p = local_position(*v.view_frame);
  switch (target) {
    case view_store::view_position:
      // A list not yet refilled may offer rows past the vehicle's viewpoints.
      if (row < 0 || row >= v.view_count || row >= vehicle_view_capacity) return false;
      v.views[static_cast<size_t>(row)] = p;
      return true;
    case view_store::box_corner:
      if (!v.model) return false;
      // The box the vehicle reads from box.cfg, kept in the model and its frame.
      (row > 0 ? v.model->box_max : v.model->box_min) = p;
      // The frame holds its own copy of the box, so both are set to the same corner or they would
      // disagree.
      if (v.model_frame) (row > 0 ? v.model_frame->box_max : v.model_frame->box_min) = p;
      return true;
    case view_store::dock_point:
      if (row < 0 || row >= vehicle_dock_capacity) return false;
      v.dock_points[static_cast<size_t>(row)] = p;
      return true;
  }
  return false;
}

// True means the event belonged to a slider, even if nothing could be stored, so the caller must
// not treat it as a list choice.
bool release_view_frame_slider(gui_window* w, const view_frame_layout& l, int32_t row) {
  const gui_window* active = w->active_child();
  for (int32_t axis = 0; axis < slider_count; ++axis) {
    gui_window* s = slider(w, axis);
    // Without the null test, a missing slider would match when no child is active.
    if (!s || s != active) continue;
    // Reset before the vehicle is looked up, so the slider returns to rest without one too; left
    // off the middle, it would go on moving the frame at each draw.
    s->set_slider_value(view_slider_rest);
    if (vehicle* v = g_scene.own_vehicle) store_view_frame(*v, l.target, row);
    return true;
  }
  return false;
}

gui_window* build_view_frame_page(gui_window* w, float x1, float y1, float x2, float y2, const char* caption,
                                  float list_x1, float list_y1, float list_x2, float list_y2) {
  w->clear();
  w->open = 1;
  set_bezel_frame(w, x1, y1, x2, y2, caption);
  if (gui_rect* close = w->find_rect_by_kind(rk_close_box)) close->set_text_colour(255, 255, 255, 255);
  if (gui_rect* size = w->find_rect_by_kind(rk_size_box)) size->set_text_colour(255, 255, 255, 255);
  gui_window* list = add_list(w, list_x1, list_y1, list_x2, list_y2);
  w->set_child_slot(1, 1, list);
  return list;
}

// Gives -1 for a missing list as well as for no selection, so callers need one check.
int32_t view_frame_row(const gui_window* w) {
  const gui_window* list = w->child_slot(1, 1);
  return list ? list->selected_list_index() : -1;
}

// Sliders are tried first and end the handling. Otherwise `choose` runs only if the list is the
// active child, and it may receive row -1.
void view_frame_child_changed(gui_window* w, const view_frame_layout& l, void (*choose)(vehicle&, int32_t)) {
  const int32_t row = view_frame_row(w);
  if (release_view_frame_slider(w, l, row)) return;
  const gui_window* list = w->child_slot(1, 1);
  if (!list || w->active_child() != list) return;
  if (vehicle* v = g_scene.own_vehicle) choose(*v, row);
}

void report_saved_file(bool written, const char* saved, const char* file) {
  if (written) {
    g_world.set_status_text(saved);
    return;
  }
  g_world.format_status_text("%s could not be written", file);
}
