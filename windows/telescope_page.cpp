// The telescope: a zoom knob narrowing the camera's view up to ten times,
// night vision, a dark ring round the view and a sight with heading and
// pitch tapes. Without an own vehicle it carries a laser of its own at the
// camera that fires where the camera looks while its button is on; with an
// own vehicle that button opens the weapons panel instead.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/d3d_font.h"
#include "app/globals.h"
#include "effects/weapon.h"
#include "gui/gui.h"
#include "gui/page_parts.h"
#include "scene_graph/frame.h"
#include "scene_graph/visual.h"
#include "vehicle/vehicle.h"
#include "windows/sim_pages.h"
#include "windows/telescope.h"

weapon* telescope_laser = nullptr;
int32_t telescope_fire_time = 0;
float telescope_zoom = 1;
float telescope_last_fov = 0;
uint8_t telescope_weapons_mode = 0;
std::array<line_vertex, sight_vertex_capacity> sight_vertices{};
int32_t sight_vertex_count = 0;

namespace {

constexpr int32_t beep_sound = 7;
constexpr int32_t fire_interval_ms = 100;
constexpr float two_pi = 6.2831855f;
constexpr float degrees_per_radian = 57.29578f;
// The sight's scale: window units per degree.
constexpr float units_per_degree = 0.016f;
// The knob runs the view from the default (0) to a tenth of it (1).
constexpr float knob_range = 0.9f;
constexpr uint32_t ring_colour = 0x80000000u;

constexpr int32_t knob_array = 6;
constexpr int32_t slot_knob = 1;
constexpr int32_t slot_night = 1, slot_off = 2, slot_laser = 3;

gui_rect* knob(const gui_window* w) { return w->rect_slot(knob_array, slot_knob); }
gui_rect* button(const gui_window* w, int32_t s) { return w->rect_slot(0, s); }

// Zoom, knob text and knob value from the camera's present view.
void show_zoom(const gui_window* w) {
  const float fov = g_scene.fov;
  telescope_last_fov = fov;
  telescope_zoom = fov > 0 ? g_scene.default_fov / fov : 1.0f;
  gui_rect* k = knob(w);
  if (!k) return;
  char text[32];
  std::snprintf(text, sizeof text, "X %3.1f", static_cast<double>(telescope_zoom));
  k->set_text(text);
  // The wheel narrows the view past the knob's end: the knob stops there,
  // the text tells the real zoom.
  const float value = g_scene.default_fov > 0 ? (1.0f - fov / g_scene.default_fov) / knob_range : 0.0f;
  k->offset_x = std::isfinite(value) ? std::clamp(value, 0.0f, 1.0f) : 0.0f;
}

void make_laser() {
  if (telescope_laser || !g_scene.effects) return;
  auto* laser = new weapon;
  std::snprintf(laser->name, sizeof laser->name, "%s", "Laser");
  if (!laser->load(g_scene.effects)) {
    delete laser;
    return;
  }
  laser->fixed_rotation = false;
  laser->fixed_elevation = false;
  laser->damage = 5;
  laser->beta_base_min = laser->gama_base_min = -two_pi;
  laser->beta_base_max = laser->gama_base_max = two_pi;
  telescope_laser = laser;
}

// The laser's frames hang under the effects root; a root that has gone took
// them with it, and the weapon frees only what is left.
void drop_laser() {
  weapon* laser = telescope_laser;
  telescope_laser = nullptr;
  delete laser;
}

// A scenery change or an unload deletes the effects root and the laser's
// frames with it: the laser is made again under the root there is now.
void keep_laser_in_world() {
  if (!telescope_laser || telescope_laser->base_frame) return;
  drop_laser();
  make_laser();
}

void add_button(gui_window* w, int32_t s, float x1, float y1, float x2, float y2, const char* text, bool top) {
  gui_rect* r = add_rect(w, x1, y1, x2, y2, rk_picture_button_white, text);
  r->on_top = top ? 1 : 0;
  w->set_rect_slot(0, s, r);
}

void reshown(gui_window* w) {
  make_laser();
  if (w->open)
    show_zoom(w);
  else
    g_scene.fov = g_scene.default_fov;
}

void build(gui_window* w) {
  w->clear();
  w->open = 1;
  w->reset(-0.95f, 0.61f, 0.95f, 0.84f, wk_dialog);
  // Square units on screen.
  const float m = std::min(g_overlay.base_text_scale_x, g_overlay.base_text_scale_y);
  w->set_scale(m, m);
  gui_rect* k = add_rect(w, 0.76f, -0.1f, 0.96f, 0.1f, rk_knob, "X 1.0");
  k->on_top = 1;
  w->set_rect_slot(knob_array, slot_knob, k);
  show_zoom(w);
  add_button(w, slot_night, 0.76f, -0.3f, 0.92f, -0.2f, "Night Vis", true);
  add_button(w, slot_off, 0.76f, 0.2f, 0.92f, 0.3f, "OFF", false);
  add_button(w, slot_laser, -0.94f, -0.06f, -0.78f, 0.06f, "Laser", true);
  button(w, slot_laser)->toggle = 1;
  telescope_weapons_mode = 0;
  reshown(w);
  w->frame_events = 1;
  w->draw_events = 1;
}

void dragged(const gui_window* w) {
  const gui_rect* k = knob(w);
  if (!k || w->pressed_rect() != k) return;
  g_scene.fov = g_scene.default_fov * (1.0f - knob_range * k->offset_x);
  show_zoom(w);
}

// Grey level of the sight: dark in daylight, light at night.
float sight_grey() { return 1.0f - std::clamp(g_world.light_color[1], 0.0f, 1.0f); }

void add_segment(float x1, float y1, float x2, float y2, uint32_t colour) {
  if (sight_vertex_count + 2 > sight_vertex_capacity) return;
  sight_vertices[static_cast<size_t>(sight_vertex_count++)] = {x1, y1, 0, colour};
  sight_vertices[static_cast<size_t>(sight_vertex_count++)] = {x2, y2, 0, colour};
}

void sight_text(float x1, float y1, float x2, float y2, const char* text) {
  const float k = sight_grey();
  g_overlay.batch_text_box(x1, y1, x2, y2, text, k, k, k, 1, true, text_centred | text_vertical_centred);
}

// One tape: labels every 10 degrees and ticks every 5 from `low` (degrees at
// the tape's start, -0.4) on; `along` places a tape position, `label` the
// label text of a value.
template <class tick_fn, class label_fn>
void draw_tape(float low, tick_fn tick, label_fn label) {
  auto first = static_cast<int32_t>(10 * std::trunc(low / 10));
  const float e = units_per_degree * (low - static_cast<float>(first));
  for (float p = -0.4f - e; p <= 0.4f; p += 0.16f) {
    if (p >= -0.4f) {
      tick(p, true);
      label(p, first);
    }
    first += 10;
    if (first >= 360) first -= 360;
  }
  for (float p = -0.4f - e + 0.08f; p <= 0.4f; p += 0.08f)
    if (p >= -0.4f) tick(p, false);
}

}  // namespace

void draw_telescope_sight() {
  const auto g = static_cast<uint32_t>(255.0f * sight_grey());
  const uint32_t colour = 0xFF000000u | g << 16 | g << 8 | g;
  sight_vertex_count = 0;
  g_overlay.begin_text(1);
  char text[32];

  float heading = g_scene.heading * degrees_per_radian;
  float low = heading - 25;
  while (low < 0) low += 360;
  while (low >= 360) low -= 360;
  draw_tape(
      low, [&](float x, bool big) { add_segment(x, 0.7f, x, big ? 0.75f : 0.73f, colour); },
      [&](float x, int32_t value) {
        std::snprintf(text, sizeof text, "%03d", value);
        sight_text(x - 0.05f, 0.6f, x + 0.05f, 0.7f, text);
      });
  add_segment(0, 0.6f, 0, 0.78f, colour);
  if (heading < 0) heading += 360;
  std::snprintf(text, sizeof text, "%05.1f", static_cast<double>(heading));
  sight_text(-0.06f, 0.82f, 0.06f, 0.9f, text);
  g_overlay.draw_thick_rect(-0.06f, 0.82f, 0.06f, 0.9f, colour);

  add_segment(-0.075f, 0, 0.075f, 0, colour);
  add_segment(0, -0.1f, 0, 0.1f, colour);

  const float pitch = g_scene.pitch * degrees_per_radian;
  float pitch_low = pitch - 25;
  while (pitch_low < -180) pitch_low += 360;
  while (pitch_low > 180) pitch_low -= 360;
  draw_tape(
      pitch_low, [&](float y, bool big) { add_segment(0.55f, y, big ? 0.58f : 0.565f, y, colour); },
      [&](float y, int32_t value) {
        std::snprintf(text, sizeof text, "%02d", std::abs(value));
        sight_text(0.45f, y - 0.05f, 0.55f, y + 0.05f, text);
      });
  add_segment(0.45f, 0, 0.58f, 0, colour);

  float ty = 0, tx = 0;
  if (g_world.target_screen_offset(&ty, &tx, true)) {
    add_segment(tx, ty - 0.05f, tx, ty + 0.05f, colour);
    add_segment(tx - 0.05f, ty, tx + 0.05f, ty, colour);
  }
  std::snprintf(text, sizeof text, "%c %05.1f", pitch > 0 ? '+' : '-', static_cast<double>(std::fabs(pitch)));
  sight_text(0.6f, -0.04f, 0.72f, 0.04f, text);
  g_overlay.draw_thick_rect(0.6f, -0.04f, 0.72f, 0.04f, colour);

  g_overlay.draw_thick_lines(sight_vertices.data(), sight_vertex_count / 2, 0.002f);
  g_overlay.flush_text(1);
}

namespace {

void draw(const gui_window* w) {
  if (g_scene.fov != telescope_last_fov) show_zoom(w);
  g_overlay.fill_ring(0, 0, 1.0f, 1.3f, ring_colour, 36, 0);
  draw_telescope_sight();
  if (!telescope_laser || !telescope_laser->beam || !telescope_laser->beam->beam_on) return;
  const float range = telescope_laser->beam->beam_length;
  char text[160];
  if (const frame* hit = g_world.last_hit_frame) {
    const char* name = std::strrchr(hit->name, '\\');
    std::snprintf(text, sizeof text, "RANGE = %3.1f - Hit = %s - %d", static_cast<double>(range),
                  name ? name + 1 : hit->name, hit->damage);
  } else {
    std::snprintf(text, sizeof text, "RANGE = %3.1f", static_cast<double>(range));
  }
  const float k = sight_grey();
  g_overlay.draw_text_box(-0.4f, -0.2f, 0.4f, -0.1f, text, k, k, k, 1, true, text_centred | text_vertical_centred);
}

void per_frame(const gui_window* w) {
  gui_rect* third = button(w, slot_laser);
  if (g_scene.own_vehicle) {
    if (!telescope_weapons_mode && third) {
      third->set_text("Weapons");
      third->toggle = 0;
      third->checked = 0;
      telescope_weapons_mode = 1;
    }
    return;
  }
  if (telescope_weapons_mode && third) {
    third->set_text("Laser");
    third->toggle = 1;
    telescope_weapons_mode = 0;
  }
  keep_laser_in_world();
  weapon* laser = telescope_laser;
  if (!laser) return;
  if (third && third->checked && g_world.now_ms > telescope_fire_time) {
    laser->fire();
    telescope_fire_time = g_world.now_ms + fire_interval_ms;
  }
  const mat4& view = *g_world.view_globals.world;
  if (laser->base_frame) laser->base_frame->set_position(view.m[3][0], view.m[3][1] + 1, view.m[3][2]);
  laser->aim_bearing = *g_world.view_globals.heading;
  laser->aim_elevation = *g_world.view_globals.pitch;
  laser->slew_turret();
  laser->update();
}

void click(gui_window* w) {
  const gui_rect* pressed = w->pressed_rect();
  if (!pressed) return;
  if (pressed == button(w, slot_night)) {
    g_app.night_vision = g_app.night_vision ? 0 : 1;
    g_world.play_sound(beep_sound, 0);
  } else if (pressed == button(w, slot_off)) {
    w->close();
  } else if (pressed == button(w, slot_laser) && g_scene.own_vehicle) {
    g_gui.toggle_page(weapons_page);
  }
}

void closed() {
  drop_laser();
  g_app.night_vision = 0;
  g_scene.fov = g_scene.default_fov;
}

}  // namespace

void telescope_page(gui_window* window, int event) {
  switch (event) {
    case event_build: build(window); break;
    case event_click: click(window); break;
    case event_drag: dragged(window); break;
    case event_draw: draw(window); break;
    case event_frame: per_frame(window); break;
    case event_reshown: reshown(window); break;
    case event_close: closed(); break;
    default: break;
  }
}
