// The vehicle's entries in the scene's drawing passes: the opaque model,
// its translucent parts and the designers' overlays, the deck quad that
// hides the sea inside the hull, the cockpit view drawn over everything,
// ropes and chains with their sag, and the recorded track for the path, the
// radar and the map. Every render state an entry changes is put back before
// it returns.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "app/globals.h"
#include "dynamics/rigid_body.h"
#include "platform/gfx/gfx.h"
#include "platform/math/math.h"
#include "scene_graph/frame.h"
#include "scene_graph/hierarchy.h"
#include "vehicle/vehicle.h"
#include "vehicle/vehicle_draw_batch.h"
#include "vehicle/water_mask_rect.h"

namespace {

constexpr float pi = 3.14159265f;
constexpr uint32_t green = 0xFF00FF00u;
constexpr uint32_t yellow = 0xFFFFFF00u;
constexpr uint32_t red = 0xFFFF0000u;
// The deck quad is black with alpha 1/255: all but invisible, it leaves its
// depth so that the sea drawn after it stays out of the hull.
constexpr uint32_t water_mask_colour = 0x01000000u;
// Above this height over the ground the cockpit view clears the depth
// buffer and draws with the near projection, m.
constexpr float cockpit_clear_height = 25.0f;
// Back faces of double-sided models sit a little deeper: the projection's
// _43 is scaled by this.
constexpr float back_face_depth_scale = 0.95f;
// Rope width per square root of vehicle size (m per sqrt m), and the
// narrowest rope, m (a vehicle of size 0 would repeat its texture over no
// length).
constexpr float rope_width_factor = 0.01f;
constexpr float least_rope_width = 0.01f;
constexpr float rope_repeat_widths = 10.0f;
constexpr int32_t cable_steps = 10;
// Two crossed quads a segment.
constexpr int32_t segment_vertices = 12;
// Ropes of one texture drawn at once: a draw holds this many whole ropes.
constexpr int32_t cable_batch_ropes = 8;
constexpr int32_t cable_batch_vertices = cable_batch_ropes * cable_steps * segment_vertices;

bool batching = true;

struct coloured_vertex {
  float x, y, z;
  uint32_t colour;
  float u, v;
};
static_assert(sizeof(coloured_vertex) == 24);
struct cable_vertex {
  float x, y, z, u, v;
};
static_assert(sizeof(cable_vertex) == 20);
static_assert(sizeof(vec3) == 12, "recordings are drawn straight from their arrays");

constexpr uint32_t fvf_coloured = FVF_XYZ | FVF_DIFFUSE | FVF_TEX1;
constexpr uint32_t fvf_cable = FVF_XYZ | FVF_TEX1;

// Puts back the render states and stage-0 texture an entry changes. The
// texture is held by the reference get_texture hands out until it is bound
// again, and that reference is given back then: otherwise every entry drawn
// would keep the texture (the reflection map, a plain colour) for good.
class saved_states {
 public:
  explicit saved_states(gfx_device* d) : d_(d) {
    if (!d_) return;
    for (size_t i = 0; i < kept_.size(); ++i) d_->get_render_state(kept_[i], &values_[i]);
    d_->get_texture(0, &texture_);
  }
  ~saved_states() {
    if (!d_) return;
    for (size_t i = 0; i < kept_.size(); ++i) d_->set_render_state(kept_[i], values_[i]);
    d_->set_texture(0, texture_);
    if (texture_) texture_->release();
  }
  saved_states(const saved_states&) = delete;
  saved_states& operator=(const saved_states&) = delete;

 private:
  static constexpr std::array<uint32_t, 7> kept_{RS_LIGHTING, RS_ZENABLE,    RS_ZWRITEENABLE, RS_CULLMODE,
                                                 RS_AMBIENT,  RS_DESTBLEND, RS_FOGENABLE};
  gfx_device* d_;
  std::array<uint32_t, 7> values_{};
  gfx_base_texture* texture_ = nullptr;
};

void model_box(const vehicle& v, vec3* lo, vec3* hi) {
  if (v.model) {
    *lo = v.model->local_box_min;
    *hi = v.model->local_box_max;
  } else {
    *lo = *hi = {};
  }
}

mat4 camera_rotation_at(vec3 at) {
  mat4 m = g_world.view_globals.world ? *g_world.view_globals.world : mat4_identity();
  m.m[3][0] = at.x;
  m.m[3][1] = at.y;
  m.m[3][2] = at.z;
  return m;
}

void with_subset_filter(int32_t filter, frame* f) {
  if (!f) return;
  g_world.transparency_pass = filter;
  f->render();
  g_world.transparency_pass = 0;
}

bool cable_attached(const rigid_body* c) { return c && (c->attached_frame || c->attached_body); }

vec3 cable_end(const rigid_body* c) {
  return c->attached_frame ? c->attached_frame->world_position() : c->attached_body->position;
}

bool tall_texture(void* t) {
  auto* texture = static_cast<gfx_texture*>(t);
  return texture && texture->level_height(0) > texture->level_width(0);
}

// The two crossed quads of a rope segment from p0 to p1, as a triangle
// list into `v`.
void segment_quads(vec3 p0, vec3 p1, vec3 right, vec3 up, float repeat, bool vertical_texture,
                   cable_vertex (&v)[segment_vertices]) {
  const float n = std::max(1.0f, std::floor(vec3_length(p1 - p0) / std::max(repeat, 1e-6f)));
  int k = 0;
  for (const vec3 across : {right, up}) {
    const vec3 corners[4] = {p0 - across, p0 + across, p1 - across, p1 + across};
    // Along the rope the texture repeats n times, across it once.
    const float along[4] = {0, 0, n, n};
    const float side[4] = {0, 1, 0, 1};
    for (int c : {0, 1, 2, 2, 1, 3}) {
      const float u = vertical_texture ? side[c] : along[c];
      const float t = vertical_texture ? along[c] : side[c];
      v[k++] = {corners[c].x, corners[c].y, corners[c].z, u, t};
    }
  }
}

// Segments of one texture gathered into one draw; flushed when the texture
// changes, when full, and at the end.
class cable_batch {
 public:
  explicit cable_batch(gfx_device* d) : d_(d) {}
  ~cable_batch() { flush(); }
  cable_batch(const cable_batch&) = delete;
  cable_batch& operator=(const cable_batch&) = delete;
  void use_texture(void* texture) {
    if (texture == texture_ && started_) return;
    flush();
    texture_ = texture;
    started_ = true;
    d_->set_texture(0, static_cast<gfx_texture*>(texture));
  }
  void add(const cable_vertex (&v)[segment_vertices]) {
    if (count_ + segment_vertices > cable_batch_vertices) flush();
    std::copy(std::begin(v), std::end(v), vertices_.begin() + count_);
    count_ += segment_vertices;
  }
  void flush() {
    if (count_ == 0) return;
    d_->draw_primitive_up(PT_TRIANGLELIST, static_cast<uint32_t>(count_ / 3), vertices_.data(), sizeof(cable_vertex));
    count_ = 0;
  }

 private:
  gfx_device* d_;
  void* texture_ = nullptr;
  bool started_ = false;
  int32_t count_ = 0;
  std::array<cable_vertex, cable_batch_vertices> vertices_;
};

// Matrix m turned by `angle` about its own y (true) or x axis.
mat4 turned(const mat4& m, bool about_y, float angle) {
  return (about_y ? mat4_rotation_y(angle) : mat4_rotation_x(angle)) * m;
}

}  // namespace

// ---------------------------------------------------------------- models

void vehicle::render_model(bool shadows_on) {
  if (!is_visible || !frame) return;
  g_world.transparency_pass = 1;
  if (g_world.night && lights_on) {
    frame->render();
  } else if (shadows_on && is_user_vehicle) {
    const int32_t mode = g_app.shadow_mode;
    g_app.shadow_mode = 1;
    g_world.set_mesh_shader_constants();
    frame->render();
    g_app.shadow_mode = mode;
  } else {
    frame->render();
  }
  g_world.transparency_pass = 0;
}

void vehicle::render_edit_overlays() {
  if (is_visible) {
    if (lights_on || g_world.night) render_light_halos();
    with_subset_filter(2, frame);
  } else {
    with_subset_filter(2, effects_frame);
  }
  gfx_device* d = g_app.device;
  if (!d || !is_user_vehicle || inside_view || !view_frame) return;
  const scene_proxie& w = g_world;
  if (!w.box_window_open && !w.dock_window_open && !w.components_window_open && !w.elements_window_open &&
      !g_app.see_labels)
    return;
  saved_states keep(d);
  d->set_render_state(RS_LIGHTING, 0);
  d->set_texture(0, nullptr);
  if (w.box_window_open) {
    if (model_frame && model) {
      // The box that box.cfg holds and the box editor moves.
      d->set_transform(TS_WORLD, &model_frame->world);
      g_world.draw_box_3d(model->box_min, model->box_max, 0, green);
    }
    d->set_transform(TS_WORLD, &view_frame->world);
    g_world.draw_origin_cross(0.5f * model_size, yellow);
  } else if (w.dock_window_open) {
    d->set_transform(TS_WORLD, &view_frame->world);
    g_world.draw_origin_cross(0.5f * model_size, yellow);
  } else if (w.components_window_open || w.elements_window_open) {
    d->set_render_state(RS_ZENABLE, ZB_FALSE);
    render_element_overlay();
    if (w.components_window_open && selected_component > 0 && selected_component <= component_count) {
      hierarchy* c = components[static_cast<size_t>(selected_component - 1)];
      if (c) {
        // A component is a hierarchy frame: its box is the one of its model's
        // parts, in its own axes (its own local box stays empty).
        d->set_transform(TS_WORLD, &c->world);
        g_world.draw_box_3d(c->box_min, c->box_max, 0, yellow);
      }
    }
    d->set_transform(TS_WORLD, &view_frame->world);
    g_world.draw_origin_cross(0.1f, yellow);
  } else {
    d->set_transform(TS_WORLD, &view_frame->world);
    g_world.draw_origin_cross(0.1f, yellow);
    const mat4 facing = camera_rotation_at(view_frame->world_position());
    d->set_transform(TS_WORLD, &facing);
    g_world.draw_marker(0, 0, 0.1f, 2, yellow);
  }
}

void vehicle::render_element_overlay() {
  gfx_device* d = g_app.device;
  if (!d) return;
  const float a = std::max(1.0f, model_size / 10.0f);
  for (int32_t i = 0; i < element_count && i < vehicle_element_capacity; ++i) {
    const rigid_body* e = element_list[static_cast<size_t>(i)];
    if (!e) continue;
    const bool chosen = i == selected_element ||
                        (g_world.components_window_open && selected_component > 0 &&
                         e->component_link == selected_component);
    const uint32_t colour = chosen ? red : yellow;
    mat4 m = e->world;
    if (e->kind == element_body) {
      m.m[3][0] = e->position.x;
      m.m[3][1] = e->position.y;
      m.m[3][2] = e->position.z;
    }
    const mat4 mv = turned(m, true, 0.5f * pi), mh = turned(m, false, 0.5f * pi);
    const float angle = e->wing_al0 + e->deflection;
    auto mark = [&](const mat4& at, int32_t kind, float size) {
      d->set_transform(TS_WORLD, &at);
      g_world.draw_marker(0, 0, size, kind, colour);
    };
    switch (e->kind) {
      case element_body:
        for (const mat4& at : {m, mv, mh}) mark(at, 2, 0.2f * a);
        break;
      case element_point: mark(m, 0, 0.1f * a); break;
      case element_wheel:
        mark(mv, 2, 0.2f * a);
        mark(mv, 0, 0.1f * a);
        break;
      case element_bumper:
        mark(m, 4, 0.05f * a);
        mark(mv, 3, 0.2f * a);
        break;
      case element_wing:
        mark(m, 1, 2 * a * angle);
        mark(mh, 5, 0.2f * a);
        break;
      case element_drag:
      case element_frame: mark(m, 0, 0.3f * a); break;
      case element_motor:
        mark(mv, 3, e->throttle);
        mark(m, 2, 0.1f * a);
        break;
      case element_trotor:
        mark(mv, 3, 0.3f * a + 2 * a * angle);
        mark(m, 2, 0.3f * a);
        break;
      case element_cable:
      case element_hook: mark(m, 4, 0.05f * a); break;
      case element_mrotor:
        mark(m, 1, 0.5f * a + 2 * a * angle);
        mark(mh, 2, 0.5f * a);
        break;
      case element_balloon:
        mark(m, 1, 0.5f * a + e->throttle);
        for (const mat4& at : {m, mv, mh}) mark(at, 2, 0.5f * a);
        break;
      case element_mass:
        for (const mat4& at : {m, mv, mh}) mark(at, 2, 0.1f * a);
        break;
      default: break;
    }
    char number[16];
    std::snprintf(number, sizeof number, "%d", static_cast<int>(i + 1));
    const mat4 facing = camera_rotation_at({m.m[3][0], m.m[3][1], m.m[3][2]});
    d->set_transform(TS_WORLD, &facing);
    const float x = 0.05f * a;
    g_overlay.draw_text_box_sized(x, x, x + 0.4f * a, x + 0.2f * a, number, colour, 0.5f * a, false, 0);
  }
}

namespace {

bool draws_water_mask(const vehicle& v) { return v.is_visible && v.hide_water && v.model_frame; }

// The deck quad of the water mask, in the model frame.
std::array<coloured_vertex, 4> water_mask_quad(const vehicle& v) {
  vec3 lo, hi;
  model_box(v, &lo, &hi);
  const float h = v.boat_alt + v.deck_alt;
  return {{{hi.x, h, lo.z, water_mask_colour, 1, 0},
           {lo.x, h, lo.z, water_mask_colour, 0, 0},
           {hi.x, h, hi.z, water_mask_colour, 1, 1},
           {lo.x, h, hi.z, water_mask_colour, 0, 1}}};
}

}  // namespace

bool widen_by_water_mask(const vehicle& v, win_rect* rect, bool* any) {
  gfx_device* d = g_app.device;
  if (!d || !draws_water_mask(v)) return true;
  mat4 view, projection;
  gfx_viewport port{};
  if (d->get_transform(TS_VIEW, &view) != S_OK || d->get_transform(TS_PROJECTION, &projection) != S_OK ||
      d->get_viewport(&port) != S_OK)
    return false;
  const mat4 to_clip = mat4_multiply(mat4_multiply(v.model_frame->world, view), projection);
  // A pixel more each way for the rasteriser's rounding.
  float left = 1e30f, top = 1e30f, right = -1e30f, bottom = -1e30f;
  for (const coloured_vertex& c : water_mask_quad(v)) {
    const vec4 p = vec4_transform({c.x, c.y, c.z, 1.0f}, to_clip);
    if (!(p.w > 1e-3f)) return false;
    const float x = static_cast<float>(port.x) + (0.5f + 0.5f * p.x / p.w) * static_cast<float>(port.width);
    const float y = static_cast<float>(port.y) + (0.5f - 0.5f * p.y / p.w) * static_cast<float>(port.height);
    if (!std::isfinite(x) || !std::isfinite(y)) return false;
    left = std::min(left, x);
    right = std::max(right, x);
    top = std::min(top, y);
    bottom = std::max(bottom, y);
  }
  auto pixel = [](float f, uint32_t lo, uint32_t hi) {
    return static_cast<int32_t>(std::clamp(f, static_cast<float>(lo), static_cast<float>(hi)));
  };
  const win_rect r{pixel(std::floor(left) - 1.0f, port.x, port.x + port.width),
                   pixel(std::floor(top) - 1.0f, port.y, port.y + port.height),
                   pixel(std::ceil(right) + 1.0f, port.x, port.x + port.width),
                   pixel(std::ceil(bottom) + 1.0f, port.y, port.y + port.height)};
  if (r.right <= r.left || r.bottom <= r.top) return true;
  if (!*any) {
    *rect = r;
  } else {
    rect->left = std::min(rect->left, r.left);
    rect->top = std::min(rect->top, r.top);
    rect->right = std::max(rect->right, r.right);
    rect->bottom = std::max(rect->bottom, r.bottom);
  }
  *any = true;
  return true;
}

void vehicle::render_water_mask() {
  gfx_device* d = g_app.device;
  if (!d || !draws_water_mask(*this)) return;
  const std::array<coloured_vertex, 4> quad = water_mask_quad(*this);
  saved_states keep(d);
  d->set_transform(TS_WORLD, &model_frame->world);
  d->set_texture(0, static_cast<gfx_texture*>(deck_texture));
  d->set_fvf(fvf_coloured);
  d->draw_primitive_up(PT_TRIANGLESTRIP, 2, quad.data(), sizeof(coloured_vertex));
}

void vehicle::render_last_pass() {
  gfx_device* d = g_app.device;
  if (!d || !frame) return;
  render_track_line();
  g_world.draw_navaid_beams();
  const view_pointers& view = g_world.view_globals;
  if (g_app.hide_water || hide_water || g_world.camera_height > cockpit_clear_height) {
    // From here the vehicle draws over everything drawn before it.
    if (view.projection_near) d->set_transform(TS_PROJECTION, view.projection_near);
    d->clear(0, nullptr, CLEAR_ZBUFFER, 0, 1.0f, 0);
  }
  if (pilot_frame) pilot_frame->active = false;
  const uint8_t caustics = g_world.caustics_on;
  g_world.caustics_on = 0;
  if (g_app.use_double_sided) {
    mat4 projection;
    uint32_t cull = 0;
    d->get_transform(TS_PROJECTION, &projection);
    d->get_render_state(RS_CULLMODE, &cull);
    mat4 deeper = projection;
    deeper.m[3][2] *= back_face_depth_scale;
    d->set_transform(TS_PROJECTION, &deeper);
    d->set_render_state(RS_CULLMODE, CULL_CW);
    const bool under_water = !g_world.camera_above_water;
    if (under_water) g_world.set_fog_and_light(true);
    with_subset_filter(1, frame);
    d->set_render_state(RS_CULLMODE, cull);
    d->set_transform(TS_PROJECTION, &projection);
    render_model(g_world.shadows_on != 0);
    if (under_water) g_world.set_fog_and_light(false);
  } else {
    render_model(g_world.shadows_on != 0);
  }
  render_edit_overlays();
  if (pilot_frame) pilot_frame->active = true;
  g_world.caustics_on = caustics;
  render_cables();
  if (view.projection) d->set_transform(TS_PROJECTION, view.projection);
}

void vehicle::render_helpers() {
  render_edit_overlays();
  render_track_line();
  render_cables();
  if (is_user_vehicle) g_world.draw_navaid_beams();
}

void vehicle::render_basic() {
  render_model(false);
  render_edit_overlays();
  render_cables();
}

// ---------------------------------------------------------------- ropes and chains

void vehicle::render_cables() {
  gfx_device* d = g_app.device;
  const int32_t docks = dock_line_mask();
  const bool tow = cable_attached(tow_cable), hook = cable_attached(hook_cable);
  if (!d || (!tow && !hook && docks == 0)) return;
  const float w = std::max(least_rope_width, rope_width_factor * std::sqrt(std::max(0.0f, model_size)));
  const mat4 camera = g_world.view_globals.world ? *g_world.view_globals.world : mat4_identity();
  const vec3 right = vec3{camera.m[0][0], camera.m[0][1], camera.m[0][2]} * w;
  const vec3 up = vec3{camera.m[1][0], camera.m[1][1], camera.m[1][2]} * w;
  const mat4 identity = mat4_identity();
  saved_states keep(d);
  d->set_transform(TS_WORLD, &identity);
  d->set_material(&g_world.plain_material);
  d->set_render_state(RS_CULLMODE, CULL_NONE);
  d->set_render_state(RS_AMBIENT, g_app.ambient_colour);
  d->set_fvf(fvf_cable);
  cable_batch batch(d);
  auto draw = [&](const rigid_body* c, void* texture) {
    if (batching)
      batch.use_texture(texture);
    else
      d->set_texture(0, static_cast<gfx_texture*>(texture));
    const bool vertical = tall_texture(texture);
    const vec3 a = c->position, b = cable_end(c);
    const float sag = std::sqrt(std::max(0.0f, c->rest_length * c->rest_length - c->line_length * c->line_length));
    vec3 previous = a;
    for (int32_t k = 1; k <= cable_steps; ++k) {
      const float t = static_cast<float>(k) / cable_steps;
      vec3 p = vec3_lerp(a, b, t);
      p.y -= sag * std::sin(pi * t);
      if (batching) {
        cable_vertex v[segment_vertices];
        segment_quads(previous, p, right, up, rope_repeat_widths * w, vertical, v);
        batch.add(v);
      } else {
        render_cable_segment(previous, p, right, up, rope_repeat_widths * w, vertical);
      }
      previous = p;
    }
  };
  for (const rigid_body* c : {tow_cable, hook_cable})
    if (cable_attached(c)) draw(c, c->attached_frame ? chain_texture : rope_texture);
  for (int32_t pass = 0; pass < 2; ++pass)
    for (int32_t i = 0; i < vehicle_dock_capacity; ++i) {
      const rigid_body* c = dock_lines[static_cast<size_t>(i)];
      const bool chain = (chain_mask >> i) & 1;
      if (!(docks >> i & 1) || !cable_attached(c) || chain != (pass == 1)) continue;
      draw(c, chain ? chain_texture : rope_texture);
    }
  // Drawn before the saved states come back.
  batch.flush();
}

void vehicle::render_cable_segment(vec3 p0, vec3 p1, vec3 right, vec3 up, float repeat, bool vertical_texture) {
  gfx_device* d = g_app.device;
  if (!d) return;
  cable_vertex v[segment_vertices];
  segment_quads(p0, p1, right, up, repeat, vertical_texture, v);
  d->draw_primitive_up(PT_TRIANGLELIST, 4, v, sizeof(cable_vertex));
}

// ---------------------------------------------------------------- recorded paths

namespace {

void draw_points_strip(gfx_device* d, const vec3* points, int32_t count) {
  d->set_fvf(FVF_XYZ);
  d->draw_primitive_up(PT_LINESTRIP, static_cast<uint32_t>(count - 1), points, sizeof(vec3));
}

void draw_track(const vehicle& v, gfx_texture* texture) {
  gfx_device* d = g_app.device;
  const int32_t n = std::min(v.track_count, vehicle_recording_capacity);
  if (!d || n < 2) return;
  // Track points are absolute; the world moves them back by the origin.
  const vec3 o = g_world.origin_offset;
  const mat4 shift = mat4_translation(-o.x, -o.y, -o.z);
  saved_states keep(d);
  d->set_transform(TS_WORLD, &shift);
  d->set_texture(0, texture);
  d->set_render_state(RS_LIGHTING, 0);
  draw_points_strip(d, v.track_points.data(), n);
}

}  // namespace

void vehicle::render_track_line() {
  if (g_app.replay_path_option) draw_track(*this, g_world.yellow_texture);
}

void vehicle::render_radar_track() { draw_track(*this, g_world.white_texture); }

void vehicle::render_map_trail() {
  gfx_device* d = g_app.device;
  const int32_t n = std::min(trail_point_count, vehicle_recording_capacity);
  if (!d || n < 2) return;
  saved_states keep(d);
  d->set_texture(0, g_world.green_texture);
  draw_points_strip(d, trail_points.data(), n);
}

void set_vehicle_draw_batching(bool on) { batching = on; }
bool vehicle_draw_batching() { return batching; }
