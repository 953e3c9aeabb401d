// The sonar page ("ECHO SONAR"): the underwater surroundings of the source
// in four modes (forward fan, 2D and 3D synthetic pictures, echo trace),
// with MODE, ZOOM and LOCK and the Depth, Range, Gain and Noise knobs. It
// orders a new picture at most every 200 ms and draws it through the two
// display shaders, which wobble it and speckle it with sea clutter.
#include <algorithm>
#include <cmath>

#include "app/globals.h"
#include "gui/gui.h"
#include "gui/page_parts.h"
#include "navigation/naval_sonar.h"
#include "navigation/navigation.h"
#include "navigation/own_source.h"
#include "platform/gfx/gfx_device.h"
#include "platform/math/math.h"

namespace {

// Slots under which build() files the buttons in array 0; click() finds them again by the same
// numbers.
enum button_slot : int32_t { slot_mode = 4, slot_lock = 5, slot_zoom = 7 };
constexpr int32_t knob_array = 2;
enum knob_slot : int32_t { knob_depth = 1, knob_range, knob_gain, knob_noise };
// Sent by the page to its own handler to take a new source position and choose the depth range
// afresh. It must differ from the event numbers the window system sends.
constexpr int32_t private_event_source = 15;
constexpr int32_t click_sound = 4;
constexpr int image_control_strip = 435;
constexpr uint32_t white = 0xFFFFFFFFu;
constexpr uint32_t translucent_white = 0xC0FFFFFFu;
// The fan leaves out 0.25 radians at both ends of the half circle and spans about 151 degrees.
constexpr float fan_a0 = 0.25f, fan_a1 = math_pi - 0.25f;
constexpr int32_t fan_segments = 18;
// Knob values to metres: 500 m at 1, at least 10 m.
constexpr float knob_metres = 500.0f, least_metres = 10.0f;

// The clutter offsets of the modes 0 to 2, shared by every sonar page: they
// keep the clutter fixed to the world while the heading-up picture turns.
struct sonar_noise_offsets {
  // u and w add up the corrections for past turns; seen marks that last_heading holds a real
  // heading.
  float u = 0, w = 0, last_heading = 0;
  bool seen = false;
};
std::array<sonar_noise_offsets, 3> sonar_display_noise{};

// The offsets (U - u, W - w) of mode m for the source at (x, z), heading h.
std::array<float, 2> noise_offsets(int32_t m, float x, float z, float h, float range_m) {
  sonar_noise_offsets& o = sonar_display_noise[static_cast<size_t>(std::clamp(m, 0, 2))];
  // The first call adopts the present heading, so that the start value 0 is not taken for a turn.
  if (!o.seen) {
    o.seen = true;
    o.last_heading = h;
  }
  // Turning about a point far from the world origin would swing the clutter. The change of u and w
  // below for this small turn is added to the sums, which cancels it to first order: x = 0, z =
  // 1000, range 500 and a turn from 0 to 0.01 add about -0.01 to o.u, and u itself changes by
  // about -0.01.
  if (h != o.last_heading) {
    const float dh = h - o.last_heading;
    o.last_heading = h;
    o.u += dh / 2 * (-x * std::sin(h) - z * std::cos(h)) / range_m;
    o.w += dh / 2 * (x * std::cos(h) - z * std::sin(h)) / range_m;
  }
  // The position turned into the heading-up frame, in units of twice the range: travelling one
  // range shifts the clutter by 0.5.
  const float u = 0.5f * (x * std::cos(h) - z * std::sin(h)) / range_m;
  const float w = 0.5f * (z * std::cos(h) + x * std::sin(h)) / range_m;
  return {o.u - u, o.w - w};
}

void take_source(naval_sonar& sonar) {
  const own_source_fix f = own_source();
  sonar.own_x = f.position.x;
  sonar.own_y = f.position.y;
  sonar.own_z = f.position.z;
  sonar.own_heading = f.heading;
  // A source that is not an own vessel counts as standing still.
  sonar.own_speed = f.own ? f.speed : 0.0f;
}

// Keeps zoom as the reciprocal of the depth range. metres must not be zero; both callers pass at
// least 10.
void set_depth_range(naval_sonar& sonar, float metres) {
  sonar.depth_range = metres;
  sonar.zoom = 1.0f / metres;
}

// ZOOM: one and a half times the height above the ground, at least 10 m.
void choose_depth_range(naval_sonar& sonar, gui_window* w) {
  float ground = 0;
  g_world.ground_altitude(sonar.own_x, sonar.own_z, &ground);
  // 100 m above the ground gives 150 m and a knob at 0.3; 400 m gives 600 m with the knob at its
  // end; 5 m is raised from 7.5 to 10 m.
  set_depth_range(sonar, std::max(least_metres, 1.5f * (sonar.own_y - ground)));
  // Deeper than 500 m the knob stays at its end; the range stays as chosen.
  sonar.depth_knob = std::clamp(sonar.depth_range / knob_metres, 0.0f, 1.0f);
  if (gui_rect* knob = w->rect_slot(knob_array, knob_depth)) knob->offset_x = sonar.depth_knob;
}

// Lays out the page afresh from the values kept in the record, so lock and knob settings survive a
// rebuild, except the depth, which the event at the end chooses again.
void build(naval_sonar& sonar, gui_window* w) {
  sonar.window = w;
  // A page inside a parent window uses the second sonar picture, a free-standing one the first, so
  // the two do not overwrite each other.
  sonar.instance_index = w->parent ? 1 : 0;
  w->clear();
  w->open = 1;
  // The layout below is multiplied by this scale, so an embedded page shrinks as a whole.
  const float s = w->parent ? 0.75f * g_overlay.base_text_scale_y : 1.0f;
  sonar.scale = s;
  set_bezel_frame(w, -0.75f * s, -s, 0.75f * s, 0.9f * s, "ECHO SONAR");
  if (gui_rect* size = w->find_rect_by_kind(rk_size_box)) size->visible = 1;
  gui_rect* strip = add_rect(w, -0.73f * s, -0.93f * s, 0.73f * s, -0.55f * s, rk_plain, nullptr);
  g_overlay.load_resource_texture(image_control_strip, &strip->texture, 0);
  strip->set_fill_colour(63, 63, 63, 192);
  strip->filled = strip->framed = 0;
  // The strip lies behind the buttons and knobs and must not take their presses.
  strip->pressable = 0;
  const struct {
    const char* text;
    float x;
    int32_t slot;
  } buttons[] = {{"MODE", -0.65f, slot_mode}, {"ZOOM", -0.41f, slot_zoom}, {"LOCK", -0.17f, slot_lock}};
  for (const auto& b : buttons)
    w->set_rect_slot(0, b.slot,
                     add_rect(w, b.x * s, -0.85f * s, (b.x + 0.2f) * s, -0.7f * s, rk_picture_button_dark, b.text));
  gui_rect* lock = w->rect_slot(0, slot_lock);
  lock->toggle = 1;
  lock->checked = sonar.lock;
  const struct {
    const char* text;
    float x;
    int32_t slot;
    float value;
  } knobs[] = {{"Depth", 0.5f, knob_depth, sonar.depth_knob},
               {"Range", 0.35f, knob_range, sonar.range_knob},
               {"Gain", 0.2f, knob_gain, sonar.gain_knob},
               {"Noise", 0.05f, knob_noise, sonar.noise_knob}};
  for (const auto& k : knobs) {
    gui_rect* label = add_rect(w, k.x * s, -0.68f * s, (k.x + 0.15f) * s, -0.6f * s, rk_label, k.text);
    label->set_frame_colour(255, 255, 255, 255);
    label->set_text_colour(255, 255, 255, 255);
    label->font_5 = 1;
    gui_rect* knob = add_rect(w, k.x * s, -0.88f * s, (k.x + 0.15f) * s, -0.68f * s, rk_knob, nullptr);
    // The knob turns from 2.5 to -2.5 radians, so a value of 0.5 stands at angle 0.
    knob->angle_at_0 = 2.5f;
    knob->angle_at_1 = -2.5f;
    knob->offset_x = k.value;
    w->set_rect_slot(knob_array, k.slot, knob);
  }
  sonar.picture_x1 = -0.5925f * s;
  sonar.picture_y1 = -0.426f * s;
  sonar.picture_x2 = 0.32f * s;
  sonar.picture_y2 = 0.756f * s;
  sonar.fan_right = 0.588f * s;
  sonar.text_x = 0.4f * s;
  sonar.panel_line_x = 0.38f * s;
  sonar.menu_top = 0.71f * s;
  w->draw_events = 1;
  w->frame_events = 1;
  g_world.request_render_passes(pass_pictures);
  // Goes through the window's handler so that the record belonging to this window is used. It
  // comes last because the new depth range also moves the depth knob made above.
  if (w->handler) w->handler(w, private_event_source);
}

// Acts on the pressed button and plays the click sound; a press on another part returns before the
// sound.
void click(naval_sonar& sonar, gui_window* w) {
  const gui_rect* pressed = w->pressed_rect();
  if (!pressed) return;
  if (pressed == w->rect_slot(0, slot_mode))
    sonar.mode = (sonar.mode + 1) % 4;
  else if (pressed == w->rect_slot(0, slot_lock))
    sonar.lock = pressed->checked ? 1 : 0;
  else if (pressed == w->rect_slot(0, slot_zoom))
    choose_depth_range(sonar, w);
  else
    return;
  g_world.play_sound(click_sound, 0);
}

// Stores the knob position and the value derived from it. Gain and noise are applied when the
// picture is displayed, so in the modes with a picture they work even while it is locked.
void drag(naval_sonar& sonar, gui_window* w) {
  const gui_rect* pressed = w->pressed_rect();
  if (!pressed) return;
  const float v = std::clamp(pressed->offset_x, 0.0f, 1.0f);
  if (pressed == w->rect_slot(knob_array, knob_depth)) {
    sonar.depth_knob = v;
    // A knob at 0.5 gives 250 m; at 0.01 the 5 m are raised to 10. This replaces a depth range
    // chosen by ZOOM.
    set_depth_range(sonar, std::max(least_metres, knob_metres * v));
  } else if (pressed == w->rect_slot(knob_array, knob_range)) {
    sonar.range_knob = v;
    sonar.range = std::max(least_metres, knob_metres * v);
  } else if (pressed == w->rect_slot(knob_array, knob_gain)) {
    sonar.gain_knob = v;
    sonar.gain = v;
  } else if (pressed == w->rect_slot(knob_array, knob_noise)) {
    sonar.noise_knob = v;
    sonar.noise = v;
  }
}

void frame_event(naval_sonar& sonar) {
  // Lock stops the source as well as the picture, so the heading labels and the clutter stay
  // matched to the frozen picture.
  if (sonar.lock) return;
  take_source(sonar);
  // The echo trace takes a sample at each frame event; the other modes order a whole picture and
  // wait for the interval.
  if (sonar.mode == 3) {
    sonar.sample_echo_column();
  } else if (g_world.now_ms > sonar.next_render_ms) {
    sonar.render_picture(sonar.own_x, sonar.own_y, sonar.own_z, sonar.range, sonar.depth_range, -sonar.own_heading,
                         sonar.mode);
    sonar.next_render_ms = g_world.now_ms + sonar.render_interval_ms;
  }
}

gfx_texture* picture_of(const naval_sonar& sonar) {
  return g_world.picture(picture_sonar_0 + (sonar.instance_index == 1 ? 1 : 0));
}

// Stage 1 the clutter and the display shader with its constants.
void begin_display_shader(naval_sonar& sonar, gfx_pixel_shader* shader, float threshold) {
  gfx_device* d = g_app.device;
  if (!d) return;
  // Clutter strength from the noise knob and the sea fog. The max avoids a division by zero and
  // holds the fog term to at most 1: noise 0 with fog_sea at 5 or below gives 0.3, noise 1 with
  // fog_sea at 50 gives 0.315.
  const float v = 0.15f * (1 + sonar.noise + 5 / std::max(5.0f, g_world.fog_sea));
  const std::array<float, 2> o = noise_offsets(sonar.mode, sonar.own_x, sonar.own_z, sonar.own_heading, sonar.range);
  // Eight floats fill two shader constants of four; the last one is the mode's threshold.
  const float c[8] = {sonar.gain, v, 0.1f * v, 0.999f, o[0], o[1], sonar.range, threshold};
  d->set_texture(1, g_world.sea_clutter());
  d->set_pixel_shader(shader);
  d->set_pixel_shader_constant_f(0, c, 2);
}

// Must follow the picture at once, or the outlines, grid and labels after it would also go through
// the display shader.
void end_display_shader() {
  if (gfx_device* d = g_app.device) {
    d->set_pixel_shader(nullptr);
    d->set_texture(1, nullptr);
  }
}

void draw(naval_sonar& sonar) {
  const float s = sonar.scale;
  const float x1 = sonar.picture_x1, y1 = sonar.picture_y1, x2 = sonar.picture_x2, y2 = sonar.picture_y2;
  switch (sonar.mode) {
    case 0: {
      // The fan is wider than the picture rectangle and stands just above its lower edge: at scale
      // 1 its centre is near (-0.002, -0.376) and its radius about 0.59.
      const float cx = (x1 + sonar.fan_right) / 2, cy = y1 + 0.05f * s, r = (sonar.fan_right - x1) / 2;
      begin_display_shader(sonar, g_world.sonar_forward_shader, 0.001f);
      draw_textured_fan(cx, cy, r, fan_segments, fan_a0, fan_a1, white, picture_of(sonar));
      end_display_shader();
      // Arcs at fifths of the radius, so at a range of 500 m they stand 100 m apart.
      for (int i = 1; i <= 5; ++i)
        sonar.draw_fan_outline(cx, cy, 0.2f * static_cast<float>(i) * r, fan_segments, fan_a0, fan_a1,
                               translucent_white);
      sonar.draw_fan_labels(cx, cy, r, fan_a0, fan_a1, sonar.own_heading, sonar.range, white);
      sonar.draw_forward_panel(s, sonar.range, sonar.depth_range);
      break;
    }
    case 1:
    case 2:
      begin_display_shader(sonar, g_world.sonar_synth_shader, 0);
      if (gfx_texture* p = picture_of(sonar)) g_overlay.draw_image(x1, y1, x2, y2, g_overlay.picture_tint, p);
      end_display_shader();
      if (sonar.mode == 1)
        g_overlay.draw_grid(x1, y1, x2, y2, 5, 5, translucent_white);
      else
        g_overlay.draw_plus((x1 + x2) / 2, (y1 + y2) / 2, 0.04f, 0.05f, white);
      sonar.draw_status_panel(s, sonar.mode, sonar.range, sonar.depth_range);
      break;
    default:
      // Until there is an echo texture, the trace and its depth scale are left out and the status
      // panel stands alone.
      if (sonar.echo_texture) {
        g_overlay.draw_image(x1, y1, x2, y2, g_overlay.picture_tint, sonar.echo_texture);
        sonar.draw_depth_scale_ft(x1, y1, x2, y2);
      }
      sonar.draw_status_panel(s, 3, sonar.range, sonar.depth_range);
      break;
  }
}

}  // namespace

// Routes the window's events to the functions above, with the record passed in so that several
// windows can share this code.
void sonar_window_main(naval_sonar& sonar, gui_window* w, int event) {
  switch (event) {
    case event_build: build(sonar, w); break;
    case event_click: click(sonar, w); break;
    case event_drag: drag(sonar, w); break;
    case event_draw: draw(sonar); break;
    case event_frame: frame_event(sonar); break;
    // A page shown again may have an outdated source, so it gets the same fresh position and depth
    // range as after a build, even when locked.
    case event_reshown:
      if (w->handler) w->handler(w, private_event_source);
      break;
    case private_event_source:
      take_source(sonar);
      choose_depth_range(sonar, w);
      break;
    default: break;
  }
}

void sonar_window_proc(gui_window* window, int event) { sonar_window_main(sonar_of(window), window, event); }
