// The air-search scope: every other vehicle of the scene as a contact with
// a heading tick round the camera, five range rings and a zoom, head-up on
// the own vehicle (or the view), and the data of one selected contact with a
// lock-on notice when the own vehicle's selected guided weapon holds it.
// Nothing is rendered off-screen: each draw reads the vehicles afresh.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "app/globals.h"
#include "app/overlay_store.h"
#include "effects/weapon.h"
#include "gui/gui.h"
#include "gui/page_parts.h"
#include "navigation/nav_units.h"
#include "platform/gfx/gfx_device.h"
#include "scene_graph/frame.h"
#include "vehicle/vehicle.h"
#include "windows/aviation_radar.h"
#include "windows/sim_pages.h"

int32_t aviation_radar_zoom = 0;
float aviation_radar_range = 1;
int32_t aviation_radar_selection = -1;
std::array<line_vertex, aviation_radar_tick_capacity> aviation_radar_ticks{};
int32_t aviation_radar_tick_count = 0;

namespace {

// Ranges in nautical miles from the centre to the outer ring, indexed by aviation_radar_zoom.
constexpr float zoom_table[] = {0.25f, 0.5f, 1, 2, 5, 10, 20, 50, 100};
constexpr int32_t zoom_last = static_cast<int32_t>(sizeof zoom_table / sizeof zoom_table[0]) - 1;
constexpr int32_t weapons_panel_command = 47;
constexpr float half_pi = 1.5707964f;
// Circles and crosses are drawn 3/4 as wide to stay round on screen.
constexpr float across = 0.75f;

constexpr uint32_t faint_ring = 0x4000FF00u;
constexpr uint32_t outer_ring = 0x8000FF00u;
constexpr uint32_t bright = 0xFF00FF00u;

constexpr int32_t slot_scope = 0;
// The scope.
constexpr float scope_x1 = -0.65f, scope_y1 = -0.7f, scope_x2 = 0.32f, scope_y2 = 0.65f;

struct button_place {
  float y1, y2;
  const char* text;
};
constexpr button_place buttons[] = {{0.17f, 0.3f, "Z OUT"},    {0.01f, 0.14f, "Z IN"}, {-0.18f, -0.05f, "PREV"},
                                    {-0.34f, -0.21f, "NEXT"}, {-0.53f, -0.4f, "CLEAR"}};

// Selects the first vehicle that is not a user vehicle; a null entry also stops the search. If
// there is no such vehicle the index equals the count, which matches no contact in draw.
void reset_selection() {
  const int32_t n = g_scene.present_vehicle_count();
  int32_t i = 0;
  while (i < n && g_scene.vehicles[static_cast<size_t>(i)] && g_scene.vehicles[static_cast<size_t>(i)]->is_user_vehicle)
    ++i;
  aviation_radar_selection = i;
}

void build(gui_window* w) {
  w->clear();
  w->open = 1;
  w->set_frame(-0.7f, -0.75f, 0.65f, 0.77f, wk_dialog);
  if (gui_rect* back = w->find_rect_by_kind(rk_background)) back->set_fill_colour(63, 63, 63, 191);
  if (gui_rect* title = w->find_rect_by_kind(rk_caption)) title->set_fill_colour(127, 127, 127, 255);
  w->set_caption("AVIATION RADAR");
  gui_rect* scope = add_rect(w, scope_x1, scope_y1, scope_x2, scope_y2, rk_plain, nullptr);
  scope->set_fill_colour(0, 80, 0, 255);
  scope->filled = 1;
  w->set_rect_slot(0, slot_scope, scope);
  // On a cockpit panel the weapons panel cannot take the radar's place.
  if (w->parent) w->set_rect_slot(0, 1, add_rect(w, 0.35f, 0.52f, 0.62f, 0.65f, rk_picture_button_white, "WEAPN"));
  // Starts at 2 whether or not slot 1 was filled, so these buttons keep the same slots on each
  // kind of window.
  int32_t s = 2;
  for (const button_place& b : buttons)
    w->set_rect_slot(0, s++, add_rect(w, 0.35f, b.y1, 0.62f, b.y2, rk_picture_button_white, b.text));
  reset_selection();
  w->draw_events = 1;
}

void click(gui_window* w) {
  const int32_t n = g_scene.present_vehicle_count();
  if (w->pressed_caption_is("WEAPN")) {
    g_overlay.gui_command = weapons_panel_command;
    w->open = 0;
  } else if (w->pressed_caption_is("Z OUT")) {
    // Zooming stops at the ends of the table. The range has to be set along with the index,
    // because draw reads only the range.
    aviation_radar_zoom = std::min(aviation_radar_zoom + 1, zoom_last);
    aviation_radar_range = zoom_table[aviation_radar_zoom];
  } else if (w->pressed_caption_is("Z IN")) {
    aviation_radar_zoom = std::max(aviation_radar_zoom - 1, 0);
    aviation_radar_range = zoom_table[aviation_radar_zoom];
  } else if (w->pressed_caption_is("PREV")) {
    // Wraps to the last vehicle from 0 and also from -1, nothing selected. In an empty scene it
    // gives -1.
    aviation_radar_selection = aviation_radar_selection - 1 < 0 ? n - 1 : aviation_radar_selection - 1;
  } else if (w->pressed_caption_is("NEXT")) {
    // Goes from -1 to the first vehicle and from the last back to it.
    aviation_radar_selection = aviation_radar_selection + 1 > n - 1 ? 0 : aviation_radar_selection + 1;
  } else if (w->pressed_caption_is("CLEAR")) {
    aviation_radar_selection = -1;
  }
}

void text(float x1, float y1, float x2, float y2, const char* value, uint32_t colour) {
  g_overlay.draw_text_box_font(x1, y1, x2, y2, value, colour, 1, 1, 1, 0);
}

// The selected contact's name, speed, height, range and bearing, and the
// lock-on notice of the own vehicle's selected guided weapon.
void write_data(const vehicle& c, float d, float m) {
  char line[160];
  text(scope_x1 + 0.05f, scope_y1 + 0.05f, scope_x1 + 0.5f, scope_y1 + 0.15f, c.vehicle_name, bright);
  std::snprintf(line, sizeof line, "%d kts", static_cast<int32_t>(knots(c.speed)));
  text(scope_x2 - 0.2f, scope_y1 + 0.05f, scope_x2, scope_y1 + 0.15f, line, bright);
  std::snprintf(line, sizeof line, "%3.1f kft", static_cast<double>(0.001f * feet(c.altitude)));
  text(scope_x1 + 0.05f, scope_y2 - 0.1f, scope_x1 + 0.35f, scope_y2, line, bright);
  // The angle m runs anticlockwise from the x axis, a compass bearing clockwise from the z axis,
  // hence 90 degrees minus m. A contact at m = 180 gives -90, corrected to 270. As atan2 stays
  // within half a turn, one correction is enough.
  float bearing = (half_pi - m) * degrees_per_radian;
  if (bearing < 0) bearing += 360;
  if (bearing > 360) bearing -= 360;
  std::snprintf(line, sizeof line, "%3.1f nm %d ~", static_cast<double>(d), static_cast<int32_t>(bearing));
  text(scope_x2 - 0.25f, scope_y2 - 0.1f, scope_x2, scope_y2, line, bright);
  const vehicle* own = g_scene.own_vehicle;
  const weapon* w = own ? own->selected_weapon() : nullptr;
  // Testing c.frame keeps a weapon without a target from matching a contact without a frame.
  if (w && w->weapon_guided && c.frame && w->target == c.frame) {
    std::snprintf(line, sizeof line, "%s - LOCK ON", w->name);
    text(scope_x1 + 0.05f, scope_y1 + 0.15f, scope_x1 + 0.5f, scope_y1 + 0.25f, line, bright);
  }
}

void add_tick(float x1, float y1, float x2, float y2) {
  // Adds both ends or neither, so the count stays even and each pair forms one line. There is room
  // for 128 ticks; further ones are dropped.
  if (aviation_radar_tick_count + 2 > aviation_radar_tick_capacity) return;
  aviation_radar_ticks[static_cast<size_t>(aviation_radar_tick_count++)] = {x1, y1, 0, bright};
  aviation_radar_ticks[static_cast<size_t>(aviation_radar_tick_count++)] = {x2, y2, 0, bright};
}

void draw_ticks() {
  gfx_device* d = g_app.device;
  if (!d || aviation_radar_tick_count < 2) return;
  set_plain_untextured(d);
  // Position and diffuse colour, the layout in which add_tick fills line_vertex; the two must
  // change together.
  d->set_fvf(FVF_XYZ | FVF_DIFFUSE);
  d->draw_primitive_up(PT_LINELIST, static_cast<uint32_t>(aviation_radar_tick_count / 2), aviation_radar_ticks.data(),
                       sizeof(line_vertex));
}

void draw() {
  const float range = aviation_radar_range;
  const float cx = 0.5f * (scope_x1 + scope_x2), cy = 0.5f * (scope_y1 + scope_y2);
  const float rho = 0.5f * (scope_y2 - scope_y1) - 0.05f;
  // Screen units per nautical mile. rho is 0.625, so at a range of 5 k is 0.125 and a contact 2 nm
  // away lies 0.25 from the centre.
  const float k = rho / range;
  char label[32];
  for (int32_t n = 1; n <= 5; ++n) {
    // Rings at fifths of the range: 1, 2, 3, 4 and 5 nm at a range of 5. The fifth lies exactly at
    // rho.
    const float r = 0.2f * static_cast<float>(n) * range;
    g_overlay.draw_circle(cx, cy, r * k, n == 5 ? outer_ring : faint_ring, 36, 0, across);
    std::snprintf(label, sizeof label, "%4.2f", static_cast<double>(r));
    text(cx, cy + r * k - 0.1f, cx + 0.1f, cy + r * k, label, outer_ring);
  }
  g_overlay.draw_plus(cx, cy, across * rho, rho, outer_ring);

  const vehicle* own = g_scene.own_vehicle;
  // Subtracted from each angle below, so the negative sign turns the scope head-up. Heading east,
  // h is -90 degrees; a contact due east has m = 0, so a is 90 and it appears straight up.
  const float h = own ? -own->heading : *g_world.view_globals.heading;
  const vec3 camera = g_scene.world_position();
  // The ticks are gathered anew on each draw; without the reset they would pile up until the
  // buffer was full.
  aviation_radar_tick_count = 0;
  const int32_t count = g_scene.present_vehicle_count();
  for (int32_t i = 0; i < count; ++i) {
    const vehicle* c = g_scene.vehicles[static_cast<size_t>(i)];
    if (!c || !c->frame || (own && c->vehicle_index == own->vehicle_index)) continue;
    const vec3 p = c->frame->world_position();
    // Distances are horizontal and measured from the camera, not from the own vehicle. Height is
    // left out.
    const float dx = nautical_miles(p.x - camera.x), dz = nautical_miles(p.z - camera.z);
    const float d = std::sqrt(dx * dx + dz * dz);
    const float m = std::atan2(dz, dx);
    const float a = m - h;
    const float px = cx + across * std::cos(a) * d * k, py = cy + std::sin(a) * d * k;
    const bool selected = i == aviation_radar_selection;
    // Written before the range test, so a selected contact beyond the outer ring still shows its
    // data.
    if (selected) write_data(*c, d, m);
    // Worded this way so that a distance that is NaN is skipped as well, along with one equal to
    // the range.
    if (!(range > d)) continue;
    if (selected)
      g_overlay.draw_rect(px - 0.02f, py - 0.025f, px + 0.02f, py + 0.025f, bright);
    else
      g_overlay.draw_plus(px, py, 0.02f, 0.025f, bright);
    // The contact's compass heading as a screen angle, turned like its position. A contact on the
    // own vehicle's heading gives 90 degrees, a tick straight up.
    const float t = half_pi - c->heading - h;
    // 0.06 to 0.08 is the same 3/4 as across, so ticks look equally long in each direction.
    add_tick(px, py, px + 0.06f * std::cos(t), py + 0.08f * std::sin(t));
  }
  draw_ticks();
}

}  // namespace

// Showing the page again picks a new contact but keeps the zoom, which all radar pages share.
void aviation_radar_page(gui_window* window, int event) {
  switch (event) {
    case event_build: build(window); break;
    case event_click: click(window); break;
    case event_draw: draw(); break;
    case event_reshown: reset_selection(); break;
    default: break;
  }
}
