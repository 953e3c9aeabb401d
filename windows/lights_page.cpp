// The lights panel: the own vehicle's light groups under the master switch,
// the view's flood lights, and a plan of the vehicle with each light a small
// square in its colour, filled when on. A boat is drawn from above and from
// the side, with masts and spreaders up to its lights; other vehicles from
// above, nose up, with wing bars out to theirs.
#include <algorithm>
#include <array>
#include <cmath>

#include "app/globals.h"
#include "dynamics/rigid_body.h"
#include "gui/gui.h"
#include "gui/page_parts.h"
#include "scene_graph/frame.h"
#include "vehicle/vehicle.h"
#include "windows/sim_pages.h"
#include "windows/vehicle_panels.h"

// Clicks write the switches into the vehicle and each draw reads them back into the buttons, so a
// change made elsewhere shows up here as well. The vehicle labelled last is remembered, and a
// different one makes the next draw choose the labels and the kind of plan anew. The plan places
// lights by their share of the model's box, which fits models of different sizes to the same
// symbol. The flood lights belong to the application and not to the vehicle, so their button works
// without one.
uint8_t lights_boat_mode = 0;
// Only compared by address in this page, never read through, so it does not keep the vehicle alive
// or need it to be.
const vehicle* lights_label_vehicle = nullptr;

namespace {

constexpr int32_t beep_sound = 7;
constexpr int32_t button_array = 1;
constexpr int32_t slot_anchor = 1, slot_running = 2, slot_cabin = 3, slot_master = 4, slot_source = 5, slot_mesh = 6,
                  slot_flood = 7;

constexpr uint32_t symbol_colour = 0xC0FFFFFFu;
constexpr uint32_t mast_colour = 0x80FFFFFFu;
constexpr uint32_t cabin_colour = 0xFFFFFF00u;
constexpr float half_pi = 1.5707964f;
// Box extents below this (m) give their coordinate 0: a flat or empty box.
constexpr float least_extent = 0.001f;

struct group_button {
  int32_t slot;
  int32_t entry;  // of the vehicle's light switches
};
// Master and flood are left out on purpose: the first is the vehicle's lights_on, the second an
// application setting, and neither has an entry in light_on.
constexpr std::array<group_button, 5> groups = {{{slot_anchor, light_switch_anchor},
                                                 {slot_running, light_switch_navigation},
                                                 {slot_cabin, light_switch_cabin},
                                                 {slot_source, light_switch_source},
                                                 {slot_mesh, light_switch_mesh}}};

struct button_place {
  int32_t slot;
  float x1, y1, x2, y2;
  const char* text;  // null: the group label the vehicle's kind gives
};
constexpr button_place buttons[] = {
    {slot_anchor, -0.65f, -0.9f, -0.25f, -0.75f, nullptr},
    {slot_running, -0.2f, -0.9f, 0.2f, -0.75f, nullptr},
    {slot_cabin, 0.25f, -0.9f, 0.65f, -0.75f, "Cabin Light"},
    {slot_master, 0.25f, 0.8f, 0.65f, 0.95f, "Master"},
    {slot_source, -0.2f, 0.8f, 0.2f, 0.95f, "Source Lights"},
    {slot_mesh, -0.65f, 0.8f, -0.25f, 0.95f, "Mesh Lights"},
    {slot_flood, -0.2f, -0.7f, 0.2f, -0.55f, "Flood Lights"},
};

gui_rect* slot(const gui_window* w, int32_t index) { return w->rect_slot(button_array, index); }

bool checked(const gui_window* w, int32_t index) {
  const gui_rect* r = slot(w, index);
  return r && r->checked;
}

void set_checked(const gui_window* w, int32_t index, bool on) {
  if (gui_rect* r = slot(w, index)) r->checked = on ? 1 : 0;
}

// No vehicle counts as not a boat, which gives the labels of the other vehicles.
bool is_boat(const vehicle* v) { return v && v->type == vehicle_boat; }

void label_groups(const gui_window* w) {
  if (gui_rect* r = slot(w, slot_anchor)) r->set_text(lights_boat_mode ? "Anchor Light" : "Strobe Light");
  if (gui_rect* r = slot(w, slot_running)) r->set_text(lights_boat_mode ? "Running Light" : "Nav Light");
}

void build(gui_window* w) {
  w->clear();
  w->open = 1;
  lights_boat_mode = is_boat(g_scene.own_vehicle) ? 1 : 0;
  set_bezel_frame(w, -0.7f, -1.0f, 0.7f, 1.08f, "LIGHTS PANEL");
  if (gui_rect* size = w->find_rect_by_kind(rk_size_box)) size->visible = 1;
  w->set_position(g_overlay.base_text_scale_x - 0.7f, g_overlay.base_text_scale_y - 1.08f);
  for (const button_place& b : buttons) {
    gui_rect* r = add_rect(w, b.x1, b.y1, b.x2, b.y2, rk_picture_button_dark, b.text);
    r->toggle = 1;
    w->set_rect_slot(button_array, b.slot, r);
  }
  // The anchor and running buttons were made with a null text, so this must follow the loop that
  // fills their slots.
  label_groups(w);
  lights_label_vehicle = g_scene.own_vehicle;
  w->draw_events = 1;
}

void click(gui_window* w) {
  const gui_rect* pressed = w->pressed_rect();
  if (vehicle* v = g_scene.own_vehicle; v && pressed) {
    for (const group_button& g : groups) {
      if (pressed != slot(w, g.slot)) continue;
      const bool on = pressed->checked != 0;
      // A group switched on brings the master with it; off leaves it.
      v->lights_on = (v->lights_on || on) ? 1 : 0;
      v->light_on[g.entry] = on ? 1 : 0;
      v->apply_light_states(false);
      set_checked(w, slot_master, v->lights_on != 0);
      g_world.play_sound(beep_sound, 0);
    }
    if (pressed == slot(w, slot_master)) {
      v->lights_on = pressed->checked ? 1 : 0;
      v->apply_light_states(true);
      // Read back from the vehicle after the call, so the group buttons show whatever states it
      // left.
      for (const group_button& g : groups) set_checked(w, g.slot, v->light_on[g.entry] != 0);
      g_world.play_sound(beep_sound, 0);
    }
  }
  // Done on every click, with or without a vehicle. Draw keeps the button equal to the setting, so
  // a click on another button writes back the same value.
  g_app.flood_lights = checked(w, slot_flood) ? 1 : 0;
}

// The model box's extents (m); 0 for an extent too small to divide by.
struct plan_box {
  float x = 0, y = 0, z = 0, zc = 0;
};

plan_box box_of(const frame& f) {
  // A box from -2 to 2 gives 4; one whose upper bound lies below its lower bound gives 0, just as
  // a flat one does.
  auto extent = [](float lo, float hi) { return hi - lo >= least_extent ? hi - lo : 0.0f; };
  plan_box b;
  b.x = extent(f.box_min.x, f.box_max.x);
  b.y = extent(f.box_min.y, f.box_max.y);
  b.z = extent(f.box_min.z, f.box_max.z);
  // Positions along the vehicle are measured from the middle of the box, because the model's
  // origin need not lie there; x and y are taken from the origin.
  b.zc = 0.5f * (f.box_max.z + f.box_min.z);
  return b;
}

// value / extent, or 0 where the box has no such extent.
float share(float value, float extent) { return extent > 0 ? value / extent : 0.0f; }

void draw_light(float x1, float y1, float x2, float y2, uint32_t colour, bool on) {
  if (on)
    g_overlay.fill_rect(x1, y1, x2, y2, colour);
  else
    g_overlay.draw_rect(x1, y1, x2, y2, colour);
}

// Draws two views that share the lengthwise coordinate h: from above, centred on y = -0.3, and
// from the side, with heights counted from y = 0.4. Each light therefore appears twice.
void draw_boat(const vehicle& v, const plan_box& b) {
  g_overlay.fill_hull_symbol(0, -0.3f, 0.133f, 0.8f, -half_pi, symbol_colour);
  g_overlay.fill_half_hull_symbol(0, 0.4f, 0.133f, 0.8f, -half_pi, symbol_colour);
  // A negative count draws no light, and one above the capacity stops at the end of the light
  // arrays.
  const int32_t count = std::min(std::max(v.light_count, 0), vehicle_light_capacity);
  for (int32_t i = 0; i < count; ++i) {
    const size_t n = static_cast<size_t>(i);
    const vec3 p = v.light_positions[n];
    // For a box from z = -5 to 15 the middle is 5 and the extent 20, so a light at z = 10 lands at
    // 0.25 and one at the far end at 0.5.
    const float h = share(p.z - b.zc, b.z);  // along the hull
    const float g = 0.5f * share(p.y, b.y);  // height
    const float l = -0.5f * share(p.x, b.x);  // across, mirrored
    // A light at 6 m in a box 10 m high has g = 0.3, so its mast runs from 0.4 to 0.7, the centre
    // of its square. Masts are drawn before their light so that the square lies on top.
    if (g > 0.05f) g_overlay.fill_rect(h - 0.01f, 0.4f, h + 0.01f, g + 0.4f, mast_colour);
    if (std::fabs(l) > 0.1f) {
      const float s = sign_of(l);
      // The spreader starts 0.1 from the centre line and stops at the near edge of the light's
      // square. With l = -0.25 it runs from -0.4 to -0.53, and the square covers -0.57 to -0.53.
      g_overlay.fill_rect(h - 0.01f, 0.1f * s - 0.3f, h + 0.01f, l - 0.3f - 0.02f * s, mast_colour);
    }
    const uint32_t colour = v.light_colours[n];
    // The same light_on array holds the group switches, which are read by their light_switch
    // entries.
    const bool on = v.light_on[n] != 0;
    draw_light(h - 0.02f, l - 0.32f, h + 0.02f, l - 0.28f, colour, on);
    draw_light(h - 0.02f, g + 0.38f, h + 0.02f, g + 0.42f, colour, on);
  }
  // The cabin light is drawn at a fixed place amidships in both views, and unlike the other lights
  // it leaves no outline when off.
  if (v.light_on[light_switch_cabin]) {
    g_overlay.draw_rect(-0.03f, -0.33f, 0.03f, -0.27f, cabin_colour);
    g_overlay.draw_rect(-0.03f, 0.37f, 0.03f, 0.43f, cabin_colour);
    g_overlay.fill_rect(-0.02f, -0.32f, 0.02f, -0.28f, cabin_colour);
    g_overlay.fill_rect(-0.02f, 0.38f, 0.02f, 0.42f, cabin_colour);
  }
}

// One view only, with x across the panel and z up it. Unlike the boat's view from above, x is not
// mirrored here.
void draw_other(const vehicle& v, const plan_box& b) {
  g_overlay.fill_hull_symbol(0, 0.1f, 0.133f, 0.6f, 0, symbol_colour);
  const int32_t count = std::min(std::max(v.light_count, 0), vehicle_light_capacity);
  for (int32_t i = 0; i < count; ++i) {
    const size_t n = static_cast<size_t>(i);
    const vec3 p = v.light_positions[n];
    const float f = 0.7f * share(p.x, b.x);  // across
    const float g = 0.7f * share(p.z - b.zc, b.z);  // along
    if (std::fabs(f) > 0.1f) {
      const float s = sign_of(f);
      // The bar leaves the hull at 0.1 and ends where the square begins: a light at half the box's
      // width has f = 0.35, so the bar runs from 0.1 to 0.33.
      g_overlay.fill_rect(0.1f * s, g - 0.02f, f - 0.02f * s, g + 0.02f, mast_colour);
    }
    draw_light(f - 0.02f, g - 0.02f, f + 0.02f, g + 0.02f, v.light_colours[n], v.light_on[n] != 0);
  }
  if (v.light_on[light_switch_cabin]) {
    g_overlay.draw_rect(-0.03f, -0.03f, 0.03f, 0.03f, cabin_colour);
    g_overlay.fill_rect(-0.02f, -0.02f, 0.02f, 0.02f, cabin_colour);
  }
}

void draw(gui_window* w) {
  const vehicle* v = g_scene.own_vehicle;
  if (v) {
    set_checked(w, slot_master, v->lights_on != 0);
    for (const group_button& g : groups) set_checked(w, g.slot, v->light_on[g.entry] != 0);
  }
  set_checked(w, slot_flood, g_app.flood_lights != 0);
  // This must come before the plan is drawn, because lights_boat_mode also decides which of the
  // two plans is used. Losing the vehicle counts as a change too.
  if (v != lights_label_vehicle) {
    lights_boat_mode = is_boat(v) ? 1 : 0;
    label_groups(w);
    lights_label_vehicle = v;
  }
  // Without a model there is nothing to scale the plan by: the panel's
  // background alone.
  if (!v || !v->model_frame) return;
  const plan_box b = box_of(*v->model_frame);
  if (lights_boat_mode)
    draw_boat(*v, b);
  else
    draw_other(*v, b);
}

}  // namespace

void lights_page(gui_window* window, int event) {
  switch (event) {
    case event_build: build(window); break;
    case event_click: click(window); break;
    case event_draw: draw(window); break;
    default: break;
  }
}
