// The wake ribbon: device objects of each kind, the step that spreads,
// drifts and fades the segments and lays new ones, its draw and its
// origin shift.
#include "ocean_sky/wake.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "app/globals.h"
#include "platform/gfx/gfx.h"

namespace {

constexpr uint32_t wake_fvf = FVF_XYZ | FVF_DIFFUSE | FVF_TEX1;
constexpr uint32_t opaque_white = 0xFFFFFFFFu;
// The V wake's outer edges spread at this share of the speed; the trail's
// edges at a quarter of it.
constexpr float arm_spread = 0.63f;
constexpr float trail_spread = 0.25f;
// The V wake's outer texture v runs a quarter repeat behind the inner.
constexpr float arm_texture_lag = 0.25f;
// The texture repeats along the ribbon are kept at or below this.
constexpr float texture_wrap = 25.0f;
// The inner edges stand up to 1 m above the sea (1 % of the segment
// length), toward the camera's side of the water.
constexpr float lift_share = 0.01f;
// The wash acts less on each older segment.
constexpr float wash_fade = 0.8f;
// A last segment fainter than this goes; brighter than grow_intensity,
// one more is laid.
constexpr float fade_intensity = 0.01f;
constexpr float grow_intensity = 0.02f;

uint32_t white_with_alpha(float alpha) {
  const float a = std::clamp(alpha, 0.0f, 255.0f);
  return static_cast<uint32_t>(std::isfinite(a) ? a : 0.0f) << 24 | 0x00FFFFFFu;
}

}  // namespace

wake::wake() { type = frame_type_wake; }

wake::~wake() { wake::release(); }

hresult create_wake(frame* parent, wake** out) {
  *out = new (std::nothrow) wake;
  if (!*out) return E_FAIL;
  attach_created_frame(parent, *out, "wake");
  return S_OK;
}

hresult delete_wake(wake*& w) {
  if (!w) return S_OK;
  w->detach();
  w->release();
  delete w;
  w = nullptr;
  return S_OK;
}

void wake::release() {
  frame::release();
  if (ribbon_vertices) ribbon_vertices->release();
  if (ribbon_indices) ribbon_indices->release();
  ribbon_vertices = nullptr;
  ribbon_indices = nullptr;
  if (texture) g_app.release_texture(&texture);
  texture = nullptr;
}

void wake::init(bool single_ribbon) {
  release();
  single = single_ribbon;
  gfx_device* d = g_app.device;
  if (!d) return;
  const uint32_t per_segment = static_cast<uint32_t>(vertices_per_segment());
  // Room for 27 segments, of which 25 are used: 108 or 54 vertices, and
  // four triangles a segment for the V wake, two for the trail.
  const uint32_t vertex_bytes = single ? 1296u : 2592u;
  const uint32_t index_bytes = single ? 324u : 648u;
  if (!g_app.check_hr(d->create_vertex_buffer(vertex_bytes, 0, wake_fvf, POOL_MANAGED, &ribbon_vertices), "wake",
                      __LINE__) ||
      !g_app.check_hr(d->create_index_buffer(index_bytes, 0, FMT_INDEX16, POOL_MANAGED, &ribbon_indices), "wake",
                      __LINE__))
    return;
  void* p = nullptr;
  if (!g_app.check_hr(ribbon_vertices->lock(0, 0, &p, 0), "wake", __LINE__)) return;
  auto* v = static_cast<wake_vertex*>(p);
  vertex_count = 0;
  for (int32_t k = 0; k < wake_segment_capacity; ++k) {
    if (single) {
      v[vertex_count++] = {{}, opaque_white, 0.0f, 0.0f};
      v[vertex_count++] = {{}, opaque_white, 1.0f, 0.0f};
    } else {
      v[vertex_count++] = {{}, opaque_white, 1.0f, 0.0f};
      v[vertex_count++] = {{}, opaque_white, 0.0f, 0.0f};
      v[vertex_count++] = {{}, opaque_white, 0.0f, 0.0f};
      v[vertex_count++] = {{}, opaque_white, 1.0f, 0.0f};
    }
  }
  ribbon_vertices->unlock();
  if (!g_app.check_hr(ribbon_indices->lock(0, 0, &p, 0), "wake", __LINE__)) return;
  auto* out = static_cast<uint16_t*>(p);
  uint32_t n = 0;
  auto put = [&](uint32_t a, uint32_t b, uint32_t c) {
    out[n++] = static_cast<uint16_t>(a);
    out[n++] = static_cast<uint16_t>(b);
    out[n++] = static_cast<uint16_t>(c);
  };
  for (uint32_t k = 0; k + 1 < wake_segment_capacity; ++k) {
    const uint32_t a = per_segment * k, b = a + per_segment;
    put(a, a + 1, b + 1);
    put(b + 1, b, a);
    if (!single) {
      put(a + 2, a + 3, b + 2);
      put(a + 3, b + 3, b + 2);
    }
  }
  ribbon_indices->unlock();
  g_app.load_texture(single ? "graphics\\wakes.jpg" : "graphics\\wakeb.jpg", &texture, 2, true);
}

void wake::update() {
  step();
  frame::update();
}

void wake::step() {
  if (!visible) {
    // Not drawn in its last render: the ribbon starts afresh when it is.
    countdown = 0.0f;
    segment_count = 0;
    return;
  }
  const float s = frame::speed();
  emit_point = world_position() + world_forward() * forward_offset;
  speed = s + vec3_length(wash) / std::max(s, 1.0f);
  heading = frame_heading(this);
  // Until the vehicle gives the segment length there is no step to lay.
  if (!(segment_length > 0.0f) || !std::isfinite(segment_length) || !ribbon_vertices) return;
  void* p = nullptr;
  if (!g_app.check_hr(ribbon_vertices->lock(0, 0, &p, 0), "wake", __LINE__)) return;
  auto* v = static_cast<wake_vertex*>(p);

  const float dt = g_world.frame_time;
  const float y0 = g_world.water_level - g_world.origin_offset.y;
  const float decay = dt / std::sqrt(segment_length);
  lift = std::min(segment_length * lift_share, 1.0f) * std::clamp(g_world.camera_height_above_sea, -1.0f, 1.0f);
  countdown -= dt * speed;
  // In the shore map the water effect lights the wake; drawn on flat water
  // it takes the light level.
  const float alpha_scale = g_world.waves_on ? 255.0f : 255.0f * g_world.light_color[1];
  move_segments(v, dt, y0, decay, alpha_scale);
  const int32_t last = std::max(vertices_per_segment() * segment_count - 1, 0);
  tail_point = v[last].position;

  texture_v += dt * speed / segment_length;
  if (!std::isfinite(texture_v)) texture_v = 0.0f;
  if (texture_v > texture_wrap) {
    // As many repeats as it ran past, from every vertex alike, so the
    // pattern does not jump.
    const float shift = texture_wrap * (std::ceil(texture_v / texture_wrap) - 1.0f);
    texture_v -= shift;
    for (int32_t i = 0; i < vertex_count; ++i) v[i].v -= shift;
  }
  if (emitting) {
    lay_emitter(v, y0);
    if (countdown < 0.0f) add_segment(v);
  }
  ribbon_vertices->unlock();
}

void wake::move_segments(wake_vertex* v, float dt, float y0, float decay, float alpha_scale) {
  const float current_x = g_world.current_x, current_z = g_world.current_z;
  // A long step (a high simulation rate) would turn these negative and
  // fold the ribbon over: they stop at 0.
  const float arm_keep = std::max(0.0f, 1.0f - 2.0f * decay);
  const float trail_keep = std::max(0.0f, 1.0f - 5.0f * decay);
  const float fade_keep = std::max(0.0f, 1.0f - decay);
  const int32_t count = std::min(segment_count, wake_segment_capacity);
  if (!single) {
    const float bx = dt * (current_x + wash.x), bz = dt * (current_z + wash.z);
    for (int32_t i = 0; i < count; ++i) {
      wake_segment& seg = segments[static_cast<size_t>(i)];
      const float sx = dt * seg.vx, sz = dt * seg.vz;
      const uint32_t colour = white_with_alpha(alpha_scale * std::min(seg.intensity, 1.0f));
      wake_vertex* q = v + 4 * i;
      q[0].position = {q[0].position.x + bx - sx, y0, q[0].position.z + bz - sz};
      q[1].position = {q[1].position.x + bx - spread * sx, y0 + lift, q[1].position.z + bz - spread * sz};
      q[2].position = {q[2].position.x + bx + spread * sx, y0 + lift, q[2].position.z + bz + spread * sz};
      q[3].position = {q[3].position.x + bx + sx, y0, q[3].position.z + bz + sz};
      for (int32_t k = 0; k < 4; ++k) q[k].diffuse = colour;
      seg.vx *= arm_keep;
      seg.vz *= arm_keep;
      seg.intensity *= fade_keep;
    }
    return;
  }
  const float bx = dt * current_x, bz = dt * current_z;
  float wx = dt * wash.x, wz = dt * wash.z;
  for (int32_t i = 0; i < count; ++i) {
    wake_segment& seg = segments[static_cast<size_t>(i)];
    const float sx = dt * seg.vx, sz = dt * seg.vz;
    const uint32_t colour = white_with_alpha(alpha_scale * std::min(seg.intensity, 1.0f));
    wake_vertex* q = v + 2 * i;
    q[0].position = {q[0].position.x + bx + wx - sx, y0 + lift, q[0].position.z + bz + wz - sz};
    q[1].position = {q[1].position.x + bx + wx + sx, y0 + lift, q[1].position.z + bz + wz + sz};
    q[0].diffuse = q[1].diffuse = colour;
    seg.vx *= trail_keep;
    seg.vz *= trail_keep;
    seg.intensity *= fade_keep;
    wx *= wash_fade;
    wz *= wash_fade;
  }
}

void wake::lay_emitter(wake_vertex* v, float y0) {
  const float c = std::cos(heading), s = std::sin(heading);
  const vec3 h{-half_width * c, 0.0f, half_width * s};
  const vec3 left{emit_point.x - h.x, y0, emit_point.z - h.z};
  const vec3 right{emit_point.x + h.x, y0, emit_point.z + h.z};
  if (!single) {
    segments[0] = {-arm_spread * speed * c, arm_spread * speed * s, std::log(speed + 1.0f)};
    v[0].position = v[1].position = left;
    v[2].position = v[3].position = right;
    v[0].u = 1.0f;
    v[0].v = texture_v - arm_texture_lag;
    v[1].u = 0.0f;
    v[1].v = texture_v;
    v[2].u = 0.0f;
    v[2].v = texture_v;
    v[3].u = 1.0f;
    v[3].v = texture_v - arm_texture_lag;
    return;
  }
  const float e = speed_factor * speed;
  segments[0] = {-trail_spread * e * c, trail_spread * e * s, std::log(std::max(e, 0.0f) + 1.0f)};
  v[0].position = {left.x, y0 + lift, left.z};
  v[1].position = {right.x, y0 + lift, right.z};
  v[0].u = 0.0f;
  v[0].v = texture_v;
  v[1].u = 1.0f;
  v[1].v = texture_v;
}

void wake::add_segment(wake_vertex* v) {
  if (segment_count <= 0) {
    segment_count = 1;
  } else {
    const float last = segments[static_cast<size_t>(segment_count - 1)].intensity;
    if (last >= fade_intensity && last > grow_intensity)
      segment_count = std::min(segment_count + 1, wake_segment_capacity);
    else if (last < fade_intensity)
      segment_count = std::max(segment_count - 1, 1);
  }
  radius = static_cast<float>(segment_count) * segment_length;
  const int32_t per = vertices_per_segment();
  for (int32_t j = segment_count - 1; j >= 1; --j) {
    for (int32_t k = 0; k < per; ++k) v[per * j + k] = v[per * (j - 1) + k];
    segments[static_cast<size_t>(j)] = segments[static_cast<size_t>(j - 1)];
  }
  countdown = segment_length;
}

void wake::render() {
  // Not in the shadow-map pass; with the waves on only in the shore map
  // (which draws every frame), with a flat sea only in the normal passes.
  if (g_app.shadow_mode == 0) return;
  if ((g_world.waves_on != 0) != (g_app.no_culling != 0)) return;
  frame::render();
  gfx_device* d = g_app.device;
  if (!d || !visible || segment_count < 2 || !(segment_length > 0.0f) || !ribbon_vertices || !ribbon_indices) return;
  const int32_t count = std::min(segment_count, wake_segment_capacity);
  const uint32_t per = static_cast<uint32_t>(vertices_per_segment());
  d->set_transform(TS_WORLD, &g_world.identity_matrix);
  d->set_render_state(RS_CULLMODE, CULL_NONE);
  d->set_render_state(RS_LIGHTING, 0);
  d->set_render_state(RS_ZWRITEENABLE, 0);
  d->set_material(&g_world.plain_material);
  d->set_texture(0, texture);
  d->set_indices(ribbon_indices);
  d->set_fvf(wake_fvf);
  d->set_stream_source(0, ribbon_vertices, 0, sizeof(wake_vertex));
  d->draw_indexed_primitive(PT_TRIANGLELIST, 0, 0, per * static_cast<uint32_t>(count), 0,
                            per * static_cast<uint32_t>(count - 1));
  d->set_render_state(RS_CULLMODE, static_cast<uint32_t>(g_app.cull_normal));
  d->set_render_state(RS_LIGHTING, 1);
  d->set_render_state(RS_ZWRITEENABLE, 1);
}

void wake::shift_origin() {
  if (!ribbon_vertices) return;
  void* p = nullptr;
  if (!g_app.check_hr(ribbon_vertices->lock(0, 0, &p, 0), "wake", __LINE__)) return;
  auto* v = static_cast<wake_vertex*>(p);
  const int32_t n = std::min(vertices_per_segment() * segment_count, vertex_count);
  const vec3 shift = g_world.origin_shift;
  for (int32_t i = 0; i < n; ++i) v[i].position = v[i].position - shift;
  ribbon_vertices->unlock();
}
