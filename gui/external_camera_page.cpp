// The "External Camera" page: the own vehicle seen live by its secondary
// camera, outside (orbiting the vehicle) or inside (at one of its view
// positions); dragging the view pans, the wheel zooms. The one handler of the
// dialog, the external system window and a cockpit panel's page.
#include <algorithm>
#include <cmath>

#include "app/d3d_font.h"
#include "app/globals.h"
#include "gui/gui.h"
#include "gui/main_pages.h"
#include "gui/page_parts.h"
#include "platform/math/math.h"
#include "scene/scene_proxie.h"
#include "scene_graph/pov_camera.h"
#include "vehicle/vehicle.h"

namespace {

constexpr float start_yaw = math_pi / 2;
constexpr float start_pitch = 0.25f;
// An extra render of the view at most this often, ms.
constexpr int32_t extra_render_ms = 30;
// Field of view steps and limits inside, rad; distance steps outside as a
// share of the vehicle's size, and the nearest orbit, m.
constexpr float fov_step = 0.1f;
constexpr float narrowest_fov = 0.1f;
constexpr float widest_fov = 1.25f;
constexpr float distance_step = 0.05f;
constexpr float nearest_distance = 1.0f;
constexpr uint32_t white = 0xFFFFFFFFu;
constexpr float button_width = 0.3f, button_step = 0.35f;

enum rect_slot_index : int32_t { slot_external = 0, slot_internal, slot_next_view, slot_show_waves, slot_stab };

// Shared by every window showing the page: they steer the one camera.
struct camera_page_state {
  float half_width = 0, half_height = 0;  // of the view, GUI units
  float yaw = start_yaw, pitch = start_pitch;
  int32_t view_index = 0;
  int32_t next_render_ms = 0;
};

camera_page_state state;

vehicle* own() {
  vehicle* v = g_scene.own_vehicle;
  return v && v->chase_camera ? v : nullptr;
}

gui_rect* view_of(gui_window* w) { return w->find_rect_by_kind(rk_background); }

void reset_angles(gui_window* w) {
  state.yaw = start_yaw;
  state.pitch = start_pitch;
  if (gui_rect* view = view_of(w)) {
    view->offset_x = start_yaw;
    view->offset_y = -start_pitch;
  }
}

void build(gui_window* w) {
  const float hw = 0.35f * g_overlay.base_text_scale_x, hh = 0.35f * g_overlay.base_text_scale_y;
  state.half_width = hw;
  state.half_height = hh;
  w->clear();
  w->open = 1;
  w->set_frame(-hw, -hh, hw, hh + 0.08f, wk_dialog);
  w->set_position(g_overlay.base_text_scale_x - hw - 0.006f, g_overlay.base_text_scale_y - hh - 0.088f);
  w->set_caption("External Camera");
  if (gui_rect* view = view_of(w)) view->hover_active = view->pressable = view->draggable = 1;
  reset_angles(w);
  add_rect(w, -hw, -hh - 0.2f, hw - 0.25f, -hh + 0.01f, rk_caption, nullptr);
  // Five buttons 0.3 wide and 0.35 apart need a view 1.8 wide; a narrower
  // one (any screen under about 1650 pixels) narrows them to fit rather
  // than leave the last ones off the window's edge.
  const char* texts[] = {"External", "Internal", "Next View >>", "Show Waves", "Stab"};
  const float step = std::min(button_step, (2.0f * hw - 0.05f) / 5.0f);
  const float width = step * (button_width / button_step);
  for (int32_t i = 0; i < 5; ++i) {
    const float x1 = -hw + 0.05f + step * static_cast<float>(i);
    w->set_rect_slot(0, i, add_rect(w, x1, -hh - 0.18f, x1 + width, -hh - 0.03f, rk_button, texts[i]));
  }
  gui_rect* waves = w->rect_slot(0, slot_show_waves);
  waves->toggle = 1;
  waves->checked = g_app.camera_page_option ? 1 : 0;
  gui_rect* stab = w->rect_slot(0, slot_stab);
  stab->toggle = 1;
  if (vehicle* v = own()) stab->checked = v->chase_camera->upright ? 1 : 0;
  w->draw_events = 1;
  w->frame_events = 1;
  g_world.request_render_passes(pass_vehicle_camera);
}

void go_outside(gui_window* w, vehicle* v) {
  reset_angles(w);
  pov_camera* camera = v->chase_camera;
  camera->detach();
  camera->target = v->view_camera;
  camera->distance = v->model_size;
}

void go_inside(gui_window* w, vehicle* v) {
  if (!v->view_camera) return;
  state.yaw = state.pitch = 0;
  if (gui_rect* view = view_of(w)) view->offset_x = view->offset_y = 0;
  pov_camera* camera = v->chase_camera;
  camera->detach();
  v->view_camera->add_child(camera);
  if (v->view_frame) {
    v->view_camera->local = v->view_frame->local;
    v->view_camera->update_world();
  }
  camera->target = nullptr;
  camera->reset_transform();
}

void next_view(vehicle* v) {
  const int32_t count = std::clamp(v->view_count, 0, static_cast<int32_t>(v->views.size()));
  if (count < 1 || !v->view_camera) return;
  state.view_index = (state.view_index + 1) % count;
  const vec3& p = v->views[static_cast<size_t>(state.view_index)];
  v->view_camera->set_position(p.x, p.y, p.z);
}

void click(gui_window* w) {
  vehicle* v = own();
  const gui_rect* pressed = w->pressed_rect();
  if (!v || !pressed) return;
  if (pressed == w->rect_slot(0, slot_external))
    go_outside(w, v);
  else if (pressed == w->rect_slot(0, slot_internal))
    go_inside(w, v);
  else if (pressed == w->rect_slot(0, slot_next_view))
    next_view(v);
  else if (pressed == w->rect_slot(0, slot_show_waves))
    g_app.camera_page_option = pressed->checked ? 1 : 0;
  else if (pressed == w->rect_slot(0, slot_stab))
    v->chase_camera->upright = pressed->checked != 0;
}

// The drag offset is kept within one turn, so that however far the view is
// dragged the yaw is the angle it shows.
void dragged(gui_window* w) {
  gui_rect* view = view_of(w);
  if (!view || w->pressed_rect() != view) return;
  view->offset_x = std::remainder(view->offset_x, math_two_pi);
  state.yaw = view->offset_x;
  state.pitch = -view->offset_y;
}

void draw(gui_window*) {
  const float hw = state.half_width, hh = state.half_height;
  // Upright: the texture's first row at the top.
  if (g_world.camera_texture) g_overlay.draw_image_part(-hw, -hh, hw, hh, 0, 1, 1, 0, white, g_world.camera_texture);
  g_overlay.draw_rect(-hw, -hh, hw, hh, white);
  g_overlay.draw_text_box_sized(-hw, -hh, hw, -hh + 0.1f, "drag mouse to pan and rotate wheel to zoom", white, 1.0f,
                                false, text_centred);
}

bool pointer_on_view(gui_window* w) {
  const gui_rect* view = view_of(w);
  return view && w->hovered_rect() == view;
}

void per_frame(gui_window* w) {
  vehicle* v = own();
  if (!v) return;
  v->chase_camera->update(state.pitch, state.yaw);
  g_scene.render_vehicle_camera();
  if (g_world.now_ms > state.next_render_ms) {
    state.next_render_ms = g_world.now_ms + extra_render_ms;
    g_scene.render_vehicle_camera();
  }
  if (pointer_on_view(w)) g_app.gui_has_wheel = 1;
}

void wheel(gui_window* w, bool forward) {
  vehicle* v = own();
  if (!v || !pointer_on_view(w)) return;
  pov_camera* camera = v->chase_camera;
  const float sign = forward ? -1.0f : 1.0f;
  if (camera->parent) {
    camera->fov = std::clamp(camera->fov + sign * fov_step, narrowest_fov, widest_fov);
  } else {
    // A vehicle under half a metre would put the far limit below the near
    // one: the orbit then stays at the nearest distance.
    const float farthest = std::max(nearest_distance, 2.0f * v->model_size);
    camera->distance = std::clamp(camera->distance + sign * distance_step * v->model_size, nearest_distance, farthest);
  }
}

}  // namespace

void external_camera_page(gui_window* window, int event) {
  switch (event) {
    case event_build: build(window); break;
    case event_click: click(window); break;
    case event_drag: dragged(window); break;
    case event_draw: draw(window); break;
    case event_frame: per_frame(window); break;
    case event_wheel_forward: wheel(window, true); break;
    case event_wheel_back: wheel(window, false); break;
    default: break;
  }
}
