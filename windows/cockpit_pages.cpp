// The head-up display and attitude indicator pages.
#include "windows/cockpit_pages.h"

#include <cmath>

#include "app/globals.h"
#include "gui/gui.h"
#include "platform/gfx/gfx_device.h"
#include "vehicle/vehicle.h"

int32_t hud_next_paint = 0;
int32_t attitude_next_paint = 0;

namespace {

constexpr uint32_t white = 0xFFFFFFFFu;
constexpr uint32_t green = 0xFF00FF00u;

void build(gui_window* w) {
  w->clear();
  w->open = 1;
  w->draw_events = 1;
  w->frame_events = 1;
}

// Repaints the picture once the clock is past the shared next-paint time.
void pace(int32_t& next_paint, void (scene_proxie::*paint)()) {
  if (g_world.now_ms <= next_paint) return;
  (g_world.*paint)();
  next_paint = g_world.now_ms + cockpit_paint_interval_ms;
}

// Half the screen's width in GUI units (a unit is 320 pixels across).
float screen_half_width() {
  gfx_viewport v{};
  if (!g_app.device || g_app.device->get_viewport(&v) != S_OK || v.width == 0) return 1.0f;
  return static_cast<float>(v.width) / 640.0f;
}

// The aim of the view as a plus outside the painted picture, which marks it
// itself inside: only on the screen page, with the camera in the own
// vehicle.
void draw_boresight(const gui_window* w) {
  const vehicle* own = g_scene.own_vehicle;
  if (!w->parent || !own || !own->inside_view) return;
  const view_pointers& view = g_world.view_globals;
  const float half_width = screen_half_width();
  const float x = half_width * std::tan(*view.look_heading) * view.projection->m[0][0];
  const float y = half_width * std::tan(*view.look_pitch) * view.projection->m[1][1];
  if (!std::isfinite(x) || !std::isfinite(y)) return;
  if (std::fabs(x) > 1 || std::fabs(y) > 1) g_overlay.draw_plus(x, -y, 0.1f, 0.1f, green);
}

// The picture upright over (-1, -1)..(1, 1) of the window.
void draw_picture(gfx_texture* texture) { g_overlay.draw_image_part(-1, -1, 1, 1, 0, 1, 1, 0, white, texture); }

}  // namespace

void hud_page(gui_window* w, int event) {
  switch (event) {
    case event_build: build(w); break;
    case event_frame: pace(hud_next_paint, &scene_proxie::paint_flight_data_display); break;
    case event_draw: {
      draw_boresight(w);
      gfx_texture* texture = g_world.hud_texture;
      gfx_device* d = g_app.device;
      if (!texture || !d) break;
      d->set_pixel_shader(g_world.hud_pixel_shader);
      draw_picture(texture);
      d->set_pixel_shader(nullptr);
      break;
    }
    default: break;
  }
}

void attitude_page(gui_window* w, int event) {
  switch (event) {
    case event_build:
      build(w);
      w->set_frame(-1, -1, 1, 1.08f, wk_dialog);
      w->set_caption("Attitude Indicator");
      w->draw_events = 1;
      w->frame_events = 1;
      break;
    case event_frame: pace(attitude_next_paint, &scene_proxie::paint_attitude_indicator); break;
    case event_draw:
      if (g_world.attitude_texture) draw_picture(g_world.attitude_texture);
      break;
    default: break;
  }
}
