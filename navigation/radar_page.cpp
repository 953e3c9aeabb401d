// The marine radar page: the plan display on the left, the control strip on
// the right (toggles, knobs, range and centring buttons). All its state is
// the record of its kind (cockpit page or page with a parent), so closing
// and reopening a page keeps its settings.
#include <cmath>

#include "app/globals.h"
#include "gui/gui.h"
#include "gui/page_parts.h"
#include "navigation/naval_radar.h"

namespace {

constexpr int32_t click_sound = 4;
constexpr int image_control_strip = 435;

// The values index both the controls table and the page's rect slots in list 0, so an enumerator
// and its table row must be added or moved together, ahead of control_count. VRM and EBL each
// appear twice, once as a button and once as a knob.
enum radar_control : int32_t {
  control_vrm,
  control_ebl,
  control_mode,
  control_mob,
  control_acq,
  control_ring,
  control_over,
  control_track,
  knob_ebl,
  knob_rain,
  knob_colour,
  knob_vrm,
  knob_sea,
  knob_gain,
  control_range_down,
  control_range_up,
  control_north,
  control_west,
  control_centre,
  control_east,
  control_south,
  control_count
};

// Corners are given for a page scale of 1, with y upwards; build multiplies them by the real
// scale.
struct control_place {
  const char* text;
  int32_t kind;
  bool toggle;
  float x1, y1, x2, y2;
  // Cockpit pages letter every control small except the arrows and "O".
  bool small_font;
};

constexpr int32_t button = rk_picture_button_dark;
constexpr control_place controls[control_count] = {
    {"VRM", button, true, 0.574f, 0.273f, 0.696f, 0.385f, true},
    {"EBL", button, true, 0.341f, 0.273f, 0.465f, 0.385f, true},
    {"MODE", button, false, 0.574f, 0.52f, 0.696f, 0.633f, true},
    {"MOB", button, true, 0.341f, 0.518f, 0.465f, 0.631f, true},
    {"ACQ", button, false, 0.341f, -0.584f, 0.503f, -0.466f, true},
    {"RING", button, true, 0.341f, -0.446f, 0.503f, -0.356f, true},
    {"OVER", button, true, 0.527f, -0.446f, 0.689f, -0.356f, true},
    {"TRACK", button, true, 0.527f, -0.584f, 0.689f, -0.466f, true},
    {"EBL", rk_knob, false, 0.35f, 0.071f, 0.523f, 0.243f, true},
    {"RAIN", rk_knob, false, 0.35f, -0.129f, 0.523f, 0.043f, true},
    {"COLOR", rk_knob, false, 0.35f, -0.329f, 0.523f, -0.157f, true},
    {"VRM", rk_knob, false, 0.52f, 0.071f, 0.695f, 0.243f, true},
    {"SEA", rk_knob, false, 0.52f, -0.129f, 0.695f, 0.043f, true},
    {"GAIN", rk_knob, false, 0.52f, -0.329f, 0.695f, -0.157f, true},
    {"RNG -", button, false, 0.342f, -0.732f, 0.504f, -0.619f, true},
    {"RNG +", button, false, 0.527f, -0.73f, 0.689f, -0.617f, true},
    {"^", button, false, 0.472f, 0.52f, 0.565f, 0.633f, false},
    {"<", button, false, 0.341f, 0.395f, 0.465f, 0.508f, false},
    {"O", button, false, 0.472f, 0.396f, 0.565f, 0.509f, false},
    {">", button, false, 0.573f, 0.397f, 0.696f, 0.509f, false},
    {"v", button, false, 0.473f, 0.273f, 0.566f, 0.386f, false},
};

// The knobs turn from +2.5 rad at value 0 to -2.5 rad at value 1.
constexpr float knob_angle_at_0 = 2.5f, knob_angle_at_1 = -2.5f;

gui_rect* control(const gui_window* w, int32_t c) { return w->rect_slot(0, c); }

// Ties a button to its flag in the record; null means the control is no toggle. build reads the
// flag to restore the button and click writes it, so a new toggle needs only its case here.
bool* toggle_flag(naval_radar& r, int32_t c) {
  switch (c) {
    case control_vrm: return &r.vrm_on;
    case control_ebl: return &r.ebl_on;
    case control_mob: return &r.mob_on;
    case control_ring: return &r.rings_on;
    case control_over: return &r.overlay_on;
    case control_track: return &r.tracks_on;
    default: return nullptr;
  }
}

// Used by build to restore a knob, and null for anything else. Drags do not write through it but
// go through the record's setters, so a new knob needs a case here and another in drag.
float* knob_position(naval_radar& r, int32_t c) {
  switch (c) {
    case knob_ebl: return &r.ebl_slider;
    case knob_rain: return &r.rain_slider;
    case knob_colour: return &r.colour_slider;
    case knob_vrm: return &r.vrm_slider;
    case knob_sea: return &r.sea_slider;
    case knob_gain: return &r.gain_slider;
    default: return nullptr;
  }
}

// Recreates the whole page from the record, which is how settings outlive the window. The old
// rects are cleared before new ones are added and stored in the slots that click and drag search.
// The render slot set here also selects which pair of radar pictures this page uses.
void build(naval_radar& r, gui_window* w) {
  r.window = w;
  r.render_slot = w->parent ? 1 : 0;
  w->clear();
  w->open = 1;
  const float s = w->parent ? 0.75f * g_overlay.base_text_scale_y : 1.0f;
  r.page_scale = s;
  set_bezel_frame(w, -0.82f * s, -0.84f * s, 0.74f * s, 0.76f * s, "MARINE RADAR");
  if (gui_rect* size = w->find_rect_by_kind(rk_size_box)) {
    size->visible = 1;
    size->set_text_colour(255, 255, 255, 255);
  }
  if (gui_rect* close = w->find_rect_by_kind(rk_close_box)) close->set_text_colour(255, 255, 255, 255);
  gui_rect* strip = add_rect(w, 0.31f * s, -0.78f * s, 0.72f * s, 0.7f * s, rk_plain, nullptr);
  g_overlay.load_resource_texture(image_control_strip, &strip->texture, 0);
  strip->set_fill_colour(127, 127, 127, 127);
  strip->filled = strip->framed = 0;
  for (int32_t c = 0; c < control_count; ++c) {
    const control_place& p = controls[c];
    gui_rect* rect = add_rect(w, p.x1 * s, p.y1 * s, p.x2 * s, p.y2 * s, p.kind, p.text);
    w->set_rect_slot(0, c, rect);
    if (const bool* flag = toggle_flag(r, c)) {
      rect->toggle = 1;
      rect->checked = *flag ? 1 : 0;
    }
    if (const float* knob = knob_position(r, c)) {
      rect->angle_at_0 = knob_angle_at_0;
      rect->angle_at_1 = knob_angle_at_1;
      // offset_x carries the knob's value, the same field that drag reads back.
      rect->offset_x = *knob;
    }
    if (p.small_font) r.radar_set_small_font();
  }
  // At scale 1 the height is 1.45 and the width 1.0875, so the right edge falls at 0.2975, just
  // short of the control strip at 0.31.
  r.display_y1 = -0.76f * s;
  r.display_y2 = 0.69f * s;
  r.display_x1 = -0.79f * s;
  // A width of 0.75 of the height keeps the scope's circles round on 4:3.
  r.display_x2 = r.display_x1 + 0.75f * (r.display_y2 - r.display_y1);
  r.display_centre_x = 0.5f * (r.display_x1 + r.display_x2);
  r.display_centre_y = 0.5f * (r.display_y1 + r.display_y2);
  w->draw_events = 1;
  w->frame_events = 1;
  g_world.request_render_passes(pass_pictures);
}

// Finds the pressed rect among the slots by pointer. Returns -1 when nothing is pressed or the
// rect is not in the table, such as the close box, so callers must test for it before indexing
// controls.
int32_t pressed_control(const gui_window* w) {
  const gui_rect* pressed = w->pressed_rect();
  if (!pressed) return -1;
  for (int32_t c = 0; c < control_count; ++c)
    if (control(w, c) == pressed) return c;
  return -1;
}

void click(naval_radar& r, gui_window* w) {
  const int32_t c = pressed_control(w);
  // Knobs are left to drag, so they neither act nor sound here.
  if (c < 0 || controls[c].kind == rk_knob) return;
  // The flag copies the button's checked state instead of being flipped, so the record and what
  // the page shows cannot drift apart.
  if (bool* flag = toggle_flag(r, c)) {
    *flag = control(w, c)->checked != 0;
    // Runs when the button goes off as well as on, after the new flag is stored.
    if (c == control_mob) r.mark_man_overboard();
  }
  switch (c) {
    case control_mode: r.next_mode(); break;
    case control_range_up: r.step_range(1); break;
    case control_range_down: r.step_range(-1); break;
    case control_centre: r.centre(); break;
    case control_acq: r.acquire_next(); break;
    // The arguments are steps east and north, so north is (0, 1) and west is (-1, 0).
    case control_north: r.move_offset(0, 1); break;
    case control_south: r.move_offset(0, -1); break;
    case control_east: r.move_offset(1, 0); break;
    case control_west: r.move_offset(-1, 0); break;
    default: break;
  }
  g_world.play_sound(click_sound, 0);
}

void drag(naval_radar& r, gui_window* w) {
  const int32_t c = pressed_control(w);
  if (c < 0 || controls[c].kind != rk_knob) return;
  // The GUI has already turned the knob; its value is handed to the matching setter.
  const float v = control(w, c)->offset_x;
  switch (c) {
    case knob_ebl: r.set_ebl(v); break;
    case knob_vrm: r.set_vrm(v); break;
    case knob_colour: r.set_colour(v); break;
    case knob_rain: r.set_rain(v); break;
    case knob_sea: r.set_sea(v); break;
    case knob_gain: r.set_gain(v); break;
    default: break;
  }
}

}  // namespace

// The build event has to come first, since clicks and drags look controls up in the slots it fills
// and drawing uses the page scale it sets. On a frame event update_radar_picture refreshes the own
// position and course, but paints only if the record's drawn flag is set, and then clears it, so a
// page that is not being drawn costs no radar passes.
void radar_window_main(naval_radar& radar, gui_window* window, int event) {
  if (!window) return;
  switch (event) {
    case event_build: build(radar, window); break;
    case event_click: click(radar, window); break;
    case event_drag: drag(radar, window); break;
    case event_draw: draw_radar_ppi(radar, radar.page_scale); break;
    case event_frame: update_radar_picture(radar); break;
    default: break;
  }
}

void radar_window_proc(gui_window* window, int event) { radar_window_main(radar_for(window), window, event); }
