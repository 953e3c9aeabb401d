// The sails panel: automatic trim, spinnaker and the compass panel; reef and
// sheet of the main sail and the jib on four sliders; the apparent wind as
// text; and three arrows over the dial picture: the apparent wind and the
// drive of each sail. The sheet sliders set only how far a sheet is eased;
// its side changes by dragging the sail itself in the view.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/globals.h"
#include "dynamics/rigid_body.h"
#include "gui/gui.h"
#include "gui/page_parts.h"
#include "panels/panel.h"
#include "platform/number_text.h"
#include "vehicle/vehicle.h"
#include "windows/sim_pages.h"
#include "windows/vehicle_panels.h"

int32_t sails_sync_time = 0;

namespace {

constexpr int32_t click_sound = 4;
constexpr int image_sails_dial = 467;
// The controls follow the vehicle at most this often (ms), and leave a
// slider alone this long after it moved.
constexpr int32_t sync_interval_ms = 100;
constexpr int32_t drag_hold_ms = 200;
constexpr float half_pi = 1.5707964f;
constexpr float pi = 3.1415927f;
constexpr float knots_per_mps = 1.945f;
constexpr float degrees_per_radian = 57.29578f;
constexpr float slider_full = 255.0f;

// Rect slots (array 0) and slider slots (child array 0).
constexpr int32_t slot_auto = 0, slot_spinnaker = 1, slot_compass = 2, slot_wind = 3;
constexpr int32_t slider_main_reef = 0, slider_jib_reef = 1, slider_main_sheet = 2, slider_jib_sheet = 3;

// The dial's centre, where the arrows start.
constexpr float dial_x = -0.16f, dial_y = -0.47f;
constexpr uint32_t wind_colour = 0xC0FFA000u;
constexpr uint32_t main_colour = 0xC0008000u;
constexpr uint32_t jib_colour = 0xC000FF00u;

struct check_place {
  int32_t slot;
  float y1, y2;
  const char* text;
};
constexpr check_place checks[] = {{slot_auto, -0.95f, -0.8f, "Auto Sail"},
                                  {slot_spinnaker, -0.77f, -0.62f, "Spinnaker"},
                                  {slot_compass, -0.59f, -0.44f, "Compass"}};

struct slider_place {
  int32_t slot;
  float y1, y2;
  const char* label;
  const char* hint_above;  // a hint line over the slider's label, or null
  float hint_y1, hint_y2;
};
constexpr slider_place sliders[] = {
    {slider_main_reef, 0.55f, 0.65f, "Main Reef", "To control the sails - turn off auto sail", 0.68f, 0.78f},
    {slider_jib_reef, 0.4f, 0.5f, "Jib Reef", nullptr, 0, 0},
    {slider_main_sheet, 0.15f, 0.25f, "Main Sheet", "To change sides - drag the sail itself", 0.28f, 0.38f},
    {slider_jib_sheet, 0.0f, 0.1f, "Jib Sheet", nullptr, 0, 0},
};

gui_rect* slot(const gui_window* w, int32_t index) { return w->rect_slot(0, index); }
gui_window* slider(const gui_window* w, int32_t index) { return w->child_slot(0, index); }

gui_rect* add_label(gui_window* w, float x1, float y1, float x2, float y2, const char* text) {
  gui_rect* r = add_rect(w, x1, y1, x2, y2, rk_label, text);
  r->set_frame_colour(255, 255, 255, 255);
  // Light letters on the dark bezel.
  r->set_text_colour(255, 255, 255, 255);
  r->font_1 = 1;
  return r;
}

void build(gui_window* w) {
  w->clear();
  w->open = 1;
  set_bezel_frame(w, -0.8f, -1.1f, 0.8f, 0.98f, "SAILS PANEL");
  if (gui_rect* size = w->find_rect_by_kind(rk_size_box)) size->visible = 1;
  for (const check_place& c : checks) {
    gui_rect* r = add_rect(w, 0.25f, c.y1, 0.65f, c.y2, rk_picture_button_dark, c.text);
    r->toggle = 1;
    r->font_1 = 1;
    w->set_rect_slot(0, c.slot, r);
  }
  for (const slider_place& s : sliders) {
    w->set_child_slot(0, s.slot, add_slider(w, -0.3f, s.y1, 0.65f, s.y2, 0));
    if (s.hint_above) add_label(w, -0.65f, s.hint_y1, 0.65f, s.hint_y2, s.hint_above);
    add_label(w, -0.65f, s.y1, -0.35f, s.y2, s.label);
  }
  gui_rect* wind = add_rect(w, 0.25f, -0.4f, 0.65f, -0.02f, rk_drop_field, nullptr);
  wind->set_fill_colour(255, 255, 255, 195);
  wind->font_1 = 1;
  wind->centred = 0;
  w->set_rect_slot(0, slot_wind, wind);
  gui_rect* dial = add_rect(w, -0.52f, -0.95f, 0.2f, 0, rk_picture, nullptr);
  g_overlay.load_resource_texture(image_sails_dial, &dial->texture, 0);
  dial->framed = 0;
  w->draw_events = 1;
}

// The wind's direction off the bow in whole degrees, 0..359: the side it
// blows from, cut toward zero as the display shows it.
int32_t wind_from_degrees(float apparent_wind_angle) {
  int32_t d = truncate_to_int32(-apparent_wind_angle * degrees_per_radian);
  if (d < 0) d += 360;
  return d;
}

void copy_vehicle(const gui_window* w, const vehicle& v) {
  if (gui_rect* r = slot(w, slot_auto)) r->checked = v.auto_sail_on ? 1 : 0;
  if (gui_rect* r = slot(w, slot_spinnaker)) r->checked = v.spinnaker_up ? 1 : 0;
  if (gui_window* s = slider(w, slider_main_reef)) s->set_slider_value(slider_full * v.main_sail);
  if (gui_window* s = slider(w, slider_jib_reef)) s->set_slider_value(slider_full * v.jib_sail);
  if (gui_window* s = slider(w, slider_main_sheet)) s->set_slider_value(sheet_slider_value(v.main_sail_angle));
  if (gui_window* s = slider(w, slider_jib_sheet)) s->set_slider_value(sheet_slider_value(v.jib_sail_angle));
  if (gui_rect* r = slot(w, slot_wind)) {
    char text[96];
    std::snprintf(text, sizeof text, "Apparent\nWind\n%4.2f kts\nFrom %03d~", v.apparent_wind_speed * knots_per_mps,
                  wind_from_degrees(v.apparent_wind_angle));
    r->set_text(text);
  }
}

void draw(gui_window* w) {
  const vehicle* v = g_scene.own_vehicle;
  if (!v) return;
  if (g_world.now_ms > sails_sync_time) {
    copy_vehicle(w, *v);
    sails_sync_time = g_world.now_ms + sync_interval_ms;
  }
  const float wind = std::min(0.35f, 0.035f * v->apparent_wind_speed);
  g_overlay.fill_sector(dial_x, dial_y, wind, v->apparent_wind_angle, wind_colour, 3.0f, wind);
  const float main = std::max(0.1f, 0.35f * v->main_sail_drive);
  g_overlay.fill_sector(dial_x, dial_y, main, pi - v->main_sail_angle, main_colour, 3.0f, main);
  const float jib = std::max(0.1f, 0.35f * v->jib_sail_drive);
  g_overlay.fill_sector(dial_x, dial_y, jib, pi - v->jib_sail_angle, jib_colour, 3.1f, jib);
}

void click(gui_window* w) {
  vehicle* v = g_scene.own_vehicle;
  const gui_rect* pressed = w->pressed_rect();
  if (!v || !pressed) return;
  if (pressed == slot(w, slot_auto)) v->auto_sail_on = pressed->checked ? 1 : 0;
  if (pressed == slot(w, slot_spinnaker)) {
    v->spinnaker_up = pressed->checked ? 1 : 0;
    v->toggle_spinnaker();
    return;
  }
  if (pressed == slot(w, slot_compass)) {
    const bool on = pressed->checked != 0;
    if (on) g_scene.load_panel("panels\\compass.cfg");
    g_app.panel_shown = on ? 1 : 0;
    if (g_scene.panel.frame) g_scene.panel.frame->visible = on;
    g_world.play_sound(click_sound, 0);
  }
}

// A sheet eased by the slider's share of a quarter turn, on the side the
// sail stands now (a sail amidships goes to the positive side).
float eased_sheet(float angle, float value) { return sign_of(angle) * half_pi * value / slider_full; }

void slider_moved(gui_window* w) {
  vehicle* v = g_scene.own_vehicle;
  const gui_window* s = w->active_child();
  if (!v || !s) return;
  sails_sync_time = g_world.now_ms + drag_hold_ms;
  const float value = s->slider_value();
  if (s == slider(w, slider_main_reef)) {
    v->main_sail = value / slider_full;
    v->apply_sail_states();
  } else if (s == slider(w, slider_jib_reef)) {
    v->jib_sail = value / slider_full;
    v->apply_sail_states();
  } else if (s == slider(w, slider_main_sheet)) {
    v->main_sail_angle = eased_sheet(v->main_sail_angle, value);
  } else if (s == slider(w, slider_jib_sheet)) {
    v->jib_sail_angle = eased_sheet(v->jib_sail_angle, value);
  }
}

}  // namespace

float sheet_slider_value(float sheet_angle) {
  return std::clamp(std::fabs(slider_full * sheet_angle / half_pi), 0.0f, slider_full);
}

void sails_page(gui_window* window, int event) {
  switch (event) {
    case event_build: build(window); break;
    case event_click: click(window); break;
    case event_draw: draw(window); break;
    case event_child_dragged: slider_moved(window); break;
    default: break;
  }
}
