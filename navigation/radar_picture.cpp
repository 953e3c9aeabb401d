// The radar picture. Once a second the world is drawn from straight above
// into the echo picture, each surface as a flat colour for its echo: black
// water, grey land above the sea, white objects and vessels. Every 50 ms the
// antenna sweeps one 12-degree wedge of it into the display picture through
// the radar shader (gain, sea and rain clutter, jitter) while the rest of the
// display picture fades, so echoes glow after the sweep and die away.
#include <array>
#include <cmath>

#include "app/globals.h"
#include "navigation/naval_radar.h"
#include "navigation/own_source.h"
#include "platform/gfx/gfx.h"
#include "platform/math/math.h"
#include "scene/render_passes.h"
#include "scene_graph/frame.h"
#include "scene_graph/mesh.h"
#include "vehicle/vehicle.h"

namespace {

constexpr float two_pi = 6.2831853f;
constexpr float half_pi = 1.5707964f;
constexpr float metres_per_nm = 1852.0f;
// The echo camera's absolute altitude, m, and its depth range below.
constexpr float eye_altitude = 1000.0f;
constexpr float depth_scale = 0.0002f;
constexpr uint32_t water_echo = 0xFF000000u;
constexpr uint32_t land_echo = 0xFF808080u;
constexpr uint32_t object_echo = 0xFFFFFFFFu;
// Clutter never falls below this.
constexpr float least_clutter = 0.3f;

gfx_texture* echo_picture(const naval_radar& r) {
  return g_world.picture(r.render_slot ? picture_radar_echo_1 : picture_radar_echo_0);
}

gfx_texture* display_picture(const naval_radar& r) {
  return g_world.picture(r.render_slot ? picture_radar_display_1 : picture_radar_display_0);
}

// Draws into level 0 of `target` with the large render-to-surface object.
template <class draw_fn>
void draw_into(gfx_texture* target, draw_fn&& draw) {
  draw_into_texture(target, g_world.large_renderer, draw, "naval_radar.h");
}

// Own course: the bearing to the next waypoint, else the heading. The
// waypoint number may name none of the shared list (then the heading).
float own_course(const vehicle& v, float x, float z, float heading) {
  const int32_t n = v.waypoint_index;
  if (n <= 0 || n > g_world.shared_waypoint_count || n > static_cast<int32_t>(g_world.shared_waypoints.size()))
    return heading;
  const auto& w = g_world.shared_waypoints[static_cast<size_t>(n - 1)];
  float wx = 0, wz = 0;
  g_world.geo_to_world(w[0], w[1], &wx, &wz);
  return std::atan2(wx - x, wz - z);
}

float distance_to_camera(const frame* f) { return f ? f->camera_distance : 0.0f; }

void render_vehicles(float half_width, bool tracks) {
  const int32_t n = g_scene.present_vehicle_count();
  for (int32_t i = 0; i < n; ++i) {
    vehicle* v = g_scene.vehicles[static_cast<size_t>(i)];
    if (!v || !v->model_frame) continue;
    const float d = distance_to_camera(v->model_frame);
    if (tracks && d < 4 * half_width) v->render_radar_track();
    if (tracks || d >= 2 * half_width) continue;
    if (!v->is_user_vehicle)
      v->model_frame->render();
    else if (v->simple_model)
      v->simple_model->render();
  }
}

void set_fog_colour(gfx_device* d, uint32_t colour) { d->set_render_state(RS_FOGCOLOR, colour); }

// The transforms and render states a radar pass changes, put back as they
// were when it ends, so the frame's own passes (and the GUI when the page
// runs inside its pass) find theirs.
class kept_states {
 public:
  explicit kept_states(gfx_device* d) : d_(d) {
    for (size_t i = 0; i < states.size(); ++i) d_->get_render_state(states[i], &values_[i]);
    for (size_t i = 0; i < transforms.size(); ++i) d_->get_transform(transforms[i], &matrices_[i]);
  }
  ~kept_states() {
    for (size_t i = 0; i < states.size(); ++i) d_->set_render_state(states[i], values_[i]);
    for (size_t i = 0; i < transforms.size(); ++i) d_->set_transform(transforms[i], &matrices_[i]);
  }
  kept_states(const kept_states&) = delete;
  kept_states& operator=(const kept_states&) = delete;

 private:
  static constexpr std::array<uint32_t, 16> states{
      RS_FOGENABLE,        RS_FOGCOLOR, RS_FOGTABLEMODE, RS_FOGVERTEXMODE, RS_FOGSTART,
      RS_FOGEND,           RS_ZENABLE,  RS_LIGHTING,     RS_CULLMODE,      RS_ALPHABLENDENABLE,
      RS_SRCBLEND,         RS_DESTBLEND, RS_SEPARATEALPHABLENDENABLE, RS_ALPHATESTENABLE, RS_STENCILENABLE,
      RS_COLORWRITEENABLE};
  static constexpr std::array<uint32_t, 3> transforms{TS_WORLD, TS_VIEW, TS_PROJECTION};
  gfx_device* d_;
  std::array<uint32_t, 16> values_{};
  std::array<mat4, 3> matrices_{};
};

}  // namespace

void update_radar_picture(naval_radar& r) {
  const own_source_fix fix = own_source();
  r.own_x = fix.position.x;
  r.own_y = fix.position.y;
  r.own_z = fix.position.z;
  r.own_heading = fix.heading;
  if (fix.own) {
    r.own_speed = fix.own->speed;
    r.own_course = own_course(*fix.own, r.own_x, r.own_z, fix.heading);
  } else {
    r.own_course = 0;
  }
  if (!r.drawn) return;
  const float range_m = r.range_nm * metres_per_nm;
  const float half_width = range_m / r.picture_scale;
  const vec3 origin = g_world.origin_offset;
  const float absolute_x = r.own_x + origin.x, absolute_z = r.own_z + origin.z;
  switch (r.mode) {
    case radar_head_up: r.display_rotation = r.own_heading; r.bearing_reference = 0; break;
    case radar_course_up: r.display_rotation = r.bearing_reference = r.own_course; break;
    case radar_true_motion:
      r.display_rotation = r.bearing_reference = 0;
      // The display centre stays where it is in the world: measured in
      // absolute metres, so a shift of the floating origin moves nothing.
      r.offset_x += r.previous_x - absolute_x;
      r.offset_z += r.previous_z - absolute_z;
      break;
    default: r.display_rotation = r.bearing_reference = 0; break;
  }
  r.previous_x = absolute_x;
  r.previous_z = absolute_z;
  const int32_t now = g_world.now_ms;
  if (now > r.next_picture_time && !g_app.at_start_screen) {
    render_radar_echoes(r, r.own_x, r.own_z, half_width);
    r.next_picture_time = now + r.picture_period;
    r.picture_x = absolute_x;
    r.picture_z = absolute_z;
    r.picture_range_nm = r.range_nm;
  }
  if (now > r.next_sweep_time) {
    const float a = 0.5f * (r.picture_x - absolute_x) / half_width;
    const float b = 0.5f * (r.picture_z - absolute_z) / half_width;
    paint_radar_sweep(r, a, b);
    r.next_sweep_time = now + r.sweep_period;
  }
  r.drawn = false;
}

void render_radar_echoes(naval_radar& r, float x, float z, float half_width) {
  gfx_device* d = g_app.device;
  if (!d || half_width <= 0) return;
  draw_into(echo_picture(r), [&] {
    const kept_states keep(d);
    const mat4 view = mat4_translation(-x, g_world.origin_offset.y - eye_altitude, -z) * mat4_rotation_x(-half_pi);
    const mat4 projection = mat4_scaling(1 / half_width, 1 / half_width, depth_scale);
    gfx_light kept_light;
    const bool had_light = d->get_light(0, &kept_light) == S_OK;
    gfx_light light;
    light.type = LIGHT_DIRECTIONAL;
    light.diffuse = {1, 1, 1, 1};
    light.specular = {0, 0, 0, 1};
    light.ambient = {1, 1, 1, 1};
    light.direction = {0, -1, 0};
    light.range = 100000.0f;
    d->set_light(0, &light);
    d->clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, water_echo, 1.0f, 0);
    const shared_view_scope shared(view, projection);
    g_app.set_default_states(true);
    d->set_transform(TS_VIEW, &view);
    d->set_transform(TS_PROJECTION, &projection);
    // Linear fog that starts and ends at 0: every pixel takes the fog
    // colour, so each pass paints flat silhouettes.
    d->set_render_state(RS_FOGENABLE, 1);
    d->set_render_state(RS_FOGTABLEMODE, FOG_LINEAR);
    d->set_render_state(RS_FOGVERTEXMODE, FOG_NONE);
    d->set_render_state(RS_FOGSTART, 0);
    d->set_render_state(RS_FOGEND, 0);
    // The land pressed flat to sea level lays a depth sheet there; only
    // land above it passes the depth test and shows grey.
    set_fog_colour(d, water_echo);
    g_scene.terrain.render_flat();
    set_fog_colour(d, land_echo);
    g_scene.terrain.render_textured(true);
    set_fog_colour(d, object_echo);
    const uint8_t kept_culling = g_app.no_culling;
    g_app.no_culling = 1;
    // With "OVER" objects echo through higher land.
    if (r.overlay_on) d->set_render_state(RS_ZENABLE, 0);
    for (frame* root : {g_scene.anchors, g_scene.transps, g_scene.effects, g_scene.objects})
      if (root) root->render();
    d->set_render_state(RS_ZENABLE, 1);
    if (r.tracks_on) render_vehicles(half_width, true);
    render_vehicles(half_width, false);
    g_app.no_culling = kept_culling;
    if (had_light) d->set_light(0, &kept_light);
  });
}

void paint_radar_sweep(naval_radar& r, float a, float b) {
  gfx_device* d = g_app.device;
  gfx_texture* display = display_picture(r);
  if (!d) return;
  draw_into(display, [&] {
    const kept_states keep(d);
    if (r.clear_picture) {
      d->clear(0, nullptr, CLEAR_TARGET, 0x00000000u, 1.0f, 0);
      r.clear_picture = false;
    }
    if (r.sweep_angle < 0) r.sweep_angle += two_pi;
    if (r.sweep_angle > two_pi) r.sweep_angle -= two_pi;
    r.sweep_angle -= r.sweep_step;
    const float theta = r.sweep_angle;
    const mat4 identity = mat4_identity();
    d->set_material(&g_world.plain_material);
    d->set_transform(TS_WORLD, &identity);
    d->set_transform(TS_VIEW, &identity);
    d->set_transform(TS_PROJECTION, &identity);
    d->set_render_state(RS_CULLMODE, CULL_NONE);
    d->set_render_state(RS_ZENABLE, 0);
    d->set_render_state(RS_LIGHTING, 0);
    d->set_render_state(RS_FOGENABLE, 0);
    // One blend for colour and alpha alike, and no alpha test: the picture's
    // alpha fades with its colour.
    d->set_render_state(RS_ALPHABLENDENABLE, 1);
    d->set_render_state(RS_SEPARATEALPHABLENDENABLE, 0);
    d->set_render_state(RS_ALPHATESTENABLE, 0);
    d->set_render_state(RS_STENCILENABLE, 0);
    d->set_render_state(RS_COLORWRITEENABLE, 0xF);
    // The afterglow: every texel of the picture, colour and alpha, times
    // 252/255 through the blend. The picture is the target, and a texture
    // cannot be read while it is drawn into.
    // Untextured: a texture left on stage 0 (the page's font) would
    // modulate the fade's alpha.
    for (uint32_t stage = 0; stage < 3; ++stage) d->set_texture(stage, nullptr);
    d->set_render_state(RS_SRCBLEND, BLEND_ZERO);
    d->set_render_state(RS_DESTBLEND, BLEND_SRCALPHA);
    g_overlay.fill_rect(-1.01f, -1.01f, 1.01f, 1.01f, r.persistence_alpha << 24);
    d->set_render_state(RS_SRCBLEND, BLEND_SRCALPHA);
    d->set_render_state(RS_DESTBLEND, BLEND_INVSRCALPHA);
    d->set_texture(0, echo_picture(r));
    d->set_texture(1, g_world.sea_clutter());
    d->set_texture(2, g_world.rain_clutter());
    d->set_pixel_shader(g_world.radar_pixel_shader);
    const float g = 0.2f * r.gain;
    const float precipitation =
        g_scene.sky.rain.intensity() + g_scene.sky.hail.intensity() + g_scene.sky.snow.intensity();
    const float constants[4] = {
        r.gain,
        std::max(least_clutter, r.sea_clutter * g_scene.terrain.wave_height * 0.2f * g),
        std::max(least_clutter, r.rain_clutter * precipitation * g),
        r.echo_threshold,
    };
    d->set_pixel_shader_constant_f(0, constants, 1);
    const float range_m = r.range_nm * metres_per_nm;
    const float offset = std::sqrt(r.offset_x * r.offset_x + r.offset_z * r.offset_z);
    const float s = r.picture_scale * (1 + offset / range_m);
    const float phi = r.display_rotation, delta = r.sweep_step;
    struct sweep_vertex {
      float x, y, z, u, v;
    };
    const sweep_vertex wedge[3] = {
        {0, 0, 0, 0.5f - a, 0.5f + b},
        {s * std::cos(theta), s * std::sin(theta), 0, 0.5f * (1 + s * std::cos(theta - phi)) - a,
         0.5f * (1 - s * std::sin(theta - phi)) + b},
        {s * std::cos(theta - delta), s * std::sin(theta - delta), 0,
         0.5f * (1 + s * std::cos(theta - delta - phi)) - a, 0.5f * (1 - s * std::sin(theta - delta - phi)) + b},
    };
    d->set_fvf(FVF_XYZ | FVF_TEX1);
    d->draw_primitive_up(PT_TRIANGLELIST, 1, wedge, sizeof(sweep_vertex));
    d->set_pixel_shader(nullptr);
    for (uint32_t stage = 0; stage < 3; ++stage) d->set_texture(stage, nullptr);
  });
}
