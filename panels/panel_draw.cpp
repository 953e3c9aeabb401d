// What the panel's visual draws: the digital read-outs as texts on their
// instruments' faces and the page windows on the board, with the panel's
// current world transform. Read-outs are formatted every rendered frame.
#include <cmath>
#include <cstdlib>

#include "app/globals.h"
#include "gui/gui.h"
#include "panels/panel.h"
#include "platform/gfx/gfx_device.h"
#include "platform/math/math.h"
#include "platform/number_text.h"
#include "scene_graph/frame.h"

namespace {

constexpr float knots_per_mps = 1.945f;
constexpr float feet_per_metre = 3.28084f;
constexpr float degrees_per_radian = 57.29578f;
// GUI units span 640 pixels across at scale 1.
constexpr float gui_pixels = 640.0f;

// A value shown in degrees, negative ones turned into 0..360.
float compass(float radians) {
  const float d = radians * degrees_per_radian;
  return d < 0 ? d + 360.0f : d;
}

int32_t whole(float v) { return truncate_to_int32(v); }

// How each read-out shows its gauge source: a "%f" form of a value, or a
// "%d" form of its whole part.
enum class shown : uint8_t { decimal, whole_number };

struct readout {
  int32_t type;
  int32_t slot;
  shown form;
  const char* format;
  float (*convert)(float);
};

float same(float v) { return v; }
float knots(float v) { return v * knots_per_mps; }
float percent(float v) { return v * 100.0f; }
float feet(float v) { return v * feet_per_metre; }
float degrees(float v) { return v * degrees_per_radian; }
float absolute_degrees(float v) { return std::fabs(v) * degrees_per_radian; }

constexpr readout readout_table[] = {
    {101, gs_heading, shown::decimal, "%3.1f ~", compass},
    {102, gs_speed, shown::decimal, "%3.1f", knots},
    {103, gs_engine1_rpm, shown::whole_number, "%d", same},
    {104, gs_engine2_rpm, shown::whole_number, "%d", same},
    {105, gs_engine_rpm, shown::whole_number, "%d", same},
    {106, gs_fuel_fraction, shown::whole_number, "%d", percent},
    {107, gs_depth, shown::whole_number, "%d", same},
    {110, gs_vertical_speed, shown::decimal, "%3.1f", same},
    {111, gs_bank, shown::whole_number, "%d ~", absolute_degrees},
    {113, gs_ballast_fill, shown::decimal, "%3.1f%%", percent},
    {114, gs_ballast_flow, shown::decimal, "%3.1f", same},
    {115, gs_altitude, shown::whole_number, "%d", feet},
    {116, gs_azipod1_angle, shown::whole_number, "%03d ~", compass},
    {117, gs_azipod2_angle, shown::whole_number, "%03d ~", compass},
    {118, gs_thruster1, shown::whole_number, "%03d", percent},
    {119, gs_thruster2, shown::whole_number, "%03d", percent},
    {120, gs_autopilot_speed, shown::decimal, "%3.1f", knots},
    {121, gs_autopilot_heading, shown::whole_number, "%03d ~", compass},
    {122, gs_autopilot_vertical_speed, shown::decimal, "%3.1f", knots},
    {123, gs_rudder_position, shown::decimal, "%3.1f~", degrees},
    {124, gs_turn_rate, shown::decimal, "%3.1f~", degrees},
};

// The world transform of an instrument's read-out: its frame's, moved 0.01
// unit off the face along the frame's -z axis.
mat4 readout_world(const frame& f) {
  mat4 m = f.world;
  for (int k = 0; k < 3; ++k) m.m[3][k] -= 0.01f * m.m[2][k];
  return m;
}

void draw_readouts(const panel& p) {
  gfx_device* d = g_app.device;
  for (int32_t k = 0; k < p.instrument_count; ++k) {
    const instrument* i = p.instruments[static_cast<size_t>(k)];
    if (!i || i->type <= 100 || !i->frame || !i->frame->visible) continue;
    const mat4 world = readout_world(*i->frame);
    d->set_transform(TS_WORLD, &world);
    if (i->type == 109) {
      g_overlay.draw_heading_tape(i->text_x, i->text_y, i->colour, i->text_size, i->bold, p.source_float(gs_heading));
      continue;
    }
    char text[64];
    if (!format_readout(p, i->type, g_world.time_of_day, text, sizeof text)) continue;
    // The wind read-out's two lines sit a little lower.
    const float low = i->type == 112 ? 0.06f : 0.05f;
    const float high = i->type == 112 ? 0.04f : 0.05f;
    g_overlay.draw_text_box_sized(i->text_x - 0.1f, i->text_y - low, i->text_x + 0.1f, i->text_y + high, text,
                                  i->colour, i->text_size, i->bold, 1);
  }
  const mat4 identity = mat4_identity();
  d->set_transform(TS_WORLD, &identity);
}

void draw_pages(const panel& p, const mat4& board, float viewport_width, float viewport_height) {
  gfx_device* d = g_app.device;
  d->set_render_state(RS_CULLMODE, CULL_NONE);
  d->set_render_state(RS_ZWRITEENABLE, 0);
  for (int32_t k = 0; k < p.page_count; ++k) {
    gui_window* w = p.pages[static_cast<size_t>(k)];
    if (!w) continue;
    const int32_t index = p.page_instrument[static_cast<size_t>(k)];
    const instrument* i = index >= 0 && index < p.instrument_count ? p.instruments[static_cast<size_t>(index)] : nullptr;
    bool drawn = i && i->frame && i->frame->visible && !(i->type == 204 && g_app.flight_data_page_shown);
    mat4 m;
    if (drawn) {
      // Page units: `scale` across, 0.75 x `scale` up, so a square page
      // becomes a 4:3 picture on the board.
      m = mat4_scaling(i->scale, 0.75f * i->scale, 1.0f) * mat4_rotation_yaw_pitch_roll(i->beta, i->alfa, i->gama) *
          mat4_translation(i->x, i->y, i->z) * board;
      // A board hung in the world draws only the pages in front of the
      // camera; the default panel has its own view.
      const frame* holder = i->frame->parent;
      if (holder && holder->parent) drawn = point_in_view_cone(m.m[3][0], m.m[3][1], m.m[3][2]);
    }
    if (!drawn) {
      // Not drawn, so it takes no pointer either.
      w->open = 0;
      continue;
    }
    w->local = m;
    w->dirty = 1;
    g_overlay.base_text_scale_x = viewport_width / gui_pixels * i->scale;
    g_overlay.base_text_scale_y = viewport_height / gui_pixels * i->scale;
    w->draw();
    w->open = 1;
  }
  g_app.reset_cull_mode();
  d->set_render_state(RS_ZWRITEENABLE, 1);
}

}  // namespace

bool format_readout(const struct panel& p, int32_t type, float time_of_day_hours, char* out, size_t size) {
  if (!out || size == 0) return false;
  out[0] = 0;
  for (const readout& r : readout_table) {
    if (r.type != type) continue;
    const float v = r.convert(p.source_float(r.slot));
    if (r.form == shown::whole_number)
      std::snprintf(out, size, r.format, whole(v));
    else
      std::snprintf(out, size, r.format, static_cast<double>(v));
    return true;
  }
  if (type == 108) {
    const float t = std::fabs(time_of_day_hours);
    const int32_t h = whole(t);
    const int32_t m = whole(60.0f * (t - static_cast<float>(h)));
    const int32_t s = whole(3600.0f * (t - static_cast<float>(h))) - 60 * m;
    std::snprintf(out, size, "%02d:%02d:%02d", h, m, s);
    return true;
  }
  if (type == 112) {
    const float angle = wrap_angle(p.source_float(gs_apparent_wind_angle) - p.source_float(gs_heading));
    std::snprintf(out, size, "%d kt\n%d~", whole(p.source_float(gs_apparent_wind_speed) * knots_per_mps),
                  whole(compass(angle)));
    return true;
  }
  return false;
}

void draw_panel_visual(void* argument) {
  auto* p = static_cast<panel*>(argument);
  gfx_device* d = g_app.device;
  // The board is not mirrored in the water.
  if (!p || !d || g_app.mirror_pass) return;
  gfx_viewport viewport;
  d->get_viewport(&viewport);
  const float width = static_cast<float>(viewport.width);
  const float height = static_cast<float>(viewport.height);
  const float kept_x = g_overlay.base_text_scale_x;
  const float kept_y = g_overlay.base_text_scale_y;
  g_overlay.base_text_scale_x = width / gui_pixels;
  g_overlay.base_text_scale_y = height / gui_pixels;
  g_overlay.fit_text_scale();
  d->set_render_state(RS_LIGHTING, 0);
  // The visual's transform, taken before the read-outs leave the identity
  // in its place: pages placed by the identity would stand at the world's
  // origin instead of on the board.
  mat4 board;
  d->get_transform(TS_WORLD, &board);
  if (p->digital_count > 0) draw_readouts(*p);
  if (p->page_count > 0) draw_pages(*p, board, width, height);
  d->set_render_state(RS_LIGHTING, 1);
  g_overlay.base_text_scale_x = kept_x;
  g_overlay.base_text_scale_y = kept_y;
}
