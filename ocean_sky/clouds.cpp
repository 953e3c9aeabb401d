// Cloud puffs: their scatter, the cover that picks how many show, the drift
// with the wind, the re-anchoring and wrapping around the camera, the
// distance sort and the draw. Distances in metres, times in ms of the frame
// clock.
#include "ocean_sky/clouds.h"
#include "ocean_sky/cloud_puff_fog.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/globals.h"
#include "platform/gfx/gfx.h"
#include "platform/math/math.h"
#include "platform/random.h"
#include "terrain/terrain_patch.h"

bool g_cloud_puffs_pixel_fog = false;

namespace {

constexpr uint32_t puff_fvf = FVF_XYZ | FVF_NORMAL | FVF_TEX1;
constexpr uint32_t puff_stride = sizeof(cloud_vertex);
// The earth's radius for the curvature drop of far puffs, m.
constexpr auto puff_earth_radius = static_cast<float>(earth_radius);
constexpr int32_t sort_interval_ms = 200;
// Puffs fade out over this many metres above twice the thickness over the
// base; beyond they are not drawn at all.
constexpr float fade_height = 5000.0f;
// Puffs farther than this many extents are not drawn (the square's corners).
constexpr float drawn_extents = 1.8f;
constexpr float sort_key_range = 5.0f;
// The emissive colour follows the fog colour at this scale (0..255 to a
// little above 1).
constexpr float emissive_scale = 1.0f / 192.0f;
constexpr float least_thickness = 1.0f;
constexpr float least_visibility = 1.0f;

float draw_unit() { return static_cast<float>(random_next()) / static_cast<float>(random_max); }

float clamp_cover(float c) { return std::isfinite(c) ? std::clamp(c, 0.0f, 1.0f) : 0.0f; }

// A puff whose four corners all lie beyond one plane of the clip volume
// gives no pixel. The margin, a hundredth of w, keeps puffs the device's
// half-pixel shift could still bring onto the edge.
constexpr float clip_margin = 0.01f;

// The puff's corners in clip space: centre +- right +- up.
bool puff_outside_view(const vec4& centre, const vec4& right, const vec4& up) {
  vec4 corner[4];
  corner[0] = vec4_add(vec4_add(centre, right), up);
  corner[1] = vec4_add(vec4_subtract(centre, right), up);
  corner[2] = vec4_subtract(vec4_add(centre, right), up);
  corner[3] = vec4_subtract(vec4_subtract(centre, right), up);
  bool beyond[6] = {true, true, true, true, true, true};
  for (const vec4& v : corner) {
    const float m = clip_margin * std::fabs(v.w);
    beyond[0] = beyond[0] && v.x < -v.w - m;
    beyond[1] = beyond[1] && v.x > v.w + m;
    beyond[2] = beyond[2] && v.y < -v.w - m;
    beyond[3] = beyond[3] && v.y > v.w + m;
    // Depth runs 0 to w.
    beyond[4] = beyond[4] && v.z < -m;
    beyond[5] = beyond[5] && v.z > v.w + m;
  }
  for (bool b : beyond)
    if (b) return true;
  return false;
}

// A puff's polygon in the billboard's plane: texture (0, 0) at the top
// left corner (-t, t / 2), (1, 1) at the bottom right (t, -t / 2), as the
// whole square maps them, as a list of fan triangles. Returns the vertices
// written.
uint32_t fill_outline(const puff_outline& o, float thickness, cloud_vertex* out) {
  auto corner = [&](int k) {
    const float u = o.u[static_cast<size_t>(k)], v = o.v[static_cast<size_t>(k)];
    return cloud_vertex{-thickness + 2.0f * thickness * u, 0.5f * thickness - thickness * v, 0, 0, 1, 0, u, v};
  };
  uint32_t n = 0;
  for (int k = 1; k + 1 < o.corner_count; ++k) {
    out[n++] = corner(0);
    out[n++] = corner(k);
    out[n++] = corner(k + 1);
  }
  return n;
}

// True when a pixel of alpha 0 leaves the target as it was: the alpha test
// throws it away, or blending weighs it by its alpha (fog changes only the
// colour, never the alpha).
bool zero_alpha_draws_nothing(const gfx_device* d) {
  uint32_t test = 0, func = CMP_ALWAYS, ref = 0, blend = 0, source = 0, dest = 0, op = BLENDOP_ADD;
  d->get_render_state(RS_ALPHATESTENABLE, &test);
  d->get_render_state(RS_ALPHAFUNC, &func);
  d->get_render_state(RS_ALPHAREF, &ref);
  if (test && ((func == CMP_GREATEREQUAL && ref >= 1) || (func == CMP_GREATER) || func == CMP_NEVER)) return true;
  d->get_render_state(RS_ALPHABLENDENABLE, &blend);
  d->get_render_state(RS_SRCBLEND, &source);
  d->get_render_state(RS_DESTBLEND, &dest);
  d->get_render_state(RS_BLENDOP, &op);
  return blend && source == BLEND_SRCALPHA && dest == BLEND_INVSRCALPHA && op == BLENDOP_ADD;
}

void set_fog_density(gfx_device* d, float visibility) {
  d->set_render_state(RS_FOGDENSITY, gfx_float_bits(2.3f / std::max(least_visibility, visibility)));
}

}  // namespace

clouds::clouds() : world(mat4_identity()) {
  puff_material.diffuse = {0.35f, 0.35f, 0.35f, 1.0f};
  puff_material.ambient = {0.5f, 0.5f, 0.5f, 1.0f};
  puff_material.emissive = {0.25f, 0.25f, 0.25f, 1.0f};
}

clouds::~clouds() { release(); }

void clouds::reset() {
  release();
  world = mat4_identity();
  puff_count = 0;
  extent = 25000.0f;
  thickness = 1000.0f;
  cover = 0;
  puffs = {};
  puff_quad = {};
  next_sort_ms = 0;
  puffs_drawn = 0;
  puff_outlines = {};
  layer.world = mat4_identity();
  layer.texture_number = 0;
}

void clouds::load() {
  layer.build();
  set_thickness(thickness);
  set_extent(extent);
  for (int32_t i = 0; i < cloud_texture_count; ++i) {
    char path[64];
    std::snprintf(path, sizeof path, "graphics\\cloud%d.dds", i);
    gfx_texture*& slot = puff_textures[static_cast<size_t>(i)];
    if (!slot) g_app.load_texture(path, &slot, 2, true);
    puff_outlines_of_texture(slot, &puff_outlines[static_cast<size_t>(i)]);
  }
}

void clouds::set_thickness(float t) {
  // A layer without thickness would ask for endless puffs.
  thickness = t >= least_thickness ? t : least_thickness;
  if (!std::isfinite(thickness)) thickness = least_thickness;
  const float a = thickness, b = 0.5f * thickness;
  puff_quad = {{{-a, b, 0, 0, 1, 0, 0, 0},
                {a, b, 0, 0, 1, 0, 1, 0},
                {-a, -b, 0, 0, 1, 0, 0, 1},
                {a, -b, 0, 0, 1, 0, 1, 1},
                {-a, -b, 0, 0, 1, 0, 0, 1},
                {a, b, 0, 0, 1, 0, 1, 0}}};
}

void clouds::set_extent(float e) {
  extent = e;
  for (int32_t i = 0; i < cloud_puff_capacity; ++i) {
    cloud_puff& p = puffs[static_cast<size_t>(i)];
    p.z = extent * (1.0f - 2.0f * draw_unit());
    p.x = extent * (1.0f - 2.0f * draw_unit());
    p.y = 0;
    p.seed = static_cast<float>(i) + 0.1f;
    p.sort_key = sort_key_range * (1.0f - 2.0f * draw_unit());
  }
}

void clouds::set_cover(float c) {
  cover = clamp_cover(c);
  const float across = 2.0f * extent / thickness;
  const float wanted = across * across * cover;
  puff_count = std::isfinite(wanted)
                   ? static_cast<int32_t>(std::clamp(wanted, 0.0f, static_cast<float>(cloud_puff_capacity)))
                   : 0;
  // The puffs in use are those of the largest keys: an even random choice
  // that grows with the cover without reshuffling the ones already shown.
  std::stable_sort(puffs.begin(), puffs.end(),
                   [](const cloud_puff& a, const cloud_puff& b) { return a.sort_key > b.sort_key; });
  layer.set_cover(cover);
}

void clouds::update() {
  const scene_proxie& w = g_world;
  if (puff_count > 0) {
    puff_count = std::min(puff_count, cloud_puff_capacity);
    float& ax = world.m[3][0];
    float& ay = world.m[3][1];
    float& az = world.m[3][2];
    if (!g_app.paused) {
      ax += w.wind_x * w.frame_time;
      az += w.wind_z * w.frame_time;
    }
    ay = w.cloud_base - w.origin_offset.y + 0.5f * thickness;
    const mat4& camera = *w.view_globals.world;
    const float camx = camera.m[3][0], camy = camera.m[3][1], camz = camera.m[3][2];
    const float dx = camx - ax, dz = camz - az;
    const auto n = static_cast<size_t>(puff_count);
    if (std::fabs(dx) > extent || std::fabs(dz) > extent) {
      for (size_t i = 0; i < n; ++i) {
        puffs[i].x -= dx;
        puffs[i].z -= dz;
      }
      ax += dx;
      az += dz;
    }
    const float cx = camx - ax, cz = camz - az;
    for (size_t i = 0; i < n; ++i) {
      cloud_puff& p = puffs[i];
      if (p.x > cx + extent) p.x -= 2.0f * extent;
      if (p.x < cx - extent) p.x += 2.0f * extent;
      if (p.z > cz + extent) p.z -= 2.0f * extent;
      if (p.z < cz - extent) p.z += 2.0f * extent;
      const float ex = p.x + ax - camx, ey = p.y + ay - camy, ez = p.z + az - camz;
      p.distance = std::sqrt(ex * ex + ey * ey + ez * ez);
      // The drop of the earth's surface at that distance.
      p.y = std::sqrt(std::max(0.0f, puff_earth_radius * puff_earth_radius - p.distance * p.distance)) - puff_earth_radius;
    }
    if (w.now_ms >= next_sort_ms) {
      next_sort_ms = w.now_ms + sort_interval_ms;
      std::stable_sort(puffs.begin(), puffs.begin() + puff_count,
                       [](const cloud_puff& a, const cloud_puff& b) { return a.distance > b.distance; });
    }
  }
  layer.update();
}

void clouds::render() {
  puffs_drawn = 0;
  gfx_device* d = g_app.device;
  if (!d) return;
  const scene_proxie& w = g_world;
  const float top = w.cloud_base + thickness;
  if (w.camera_altitude > top) {
    layer.render();
    if (w.camera_altitude > w.cloud_base + 2.0f * thickness + fade_height) return;
  } else if (g_app.show_cloud_layer) {
    layer.render();
  }

  const float fog_top = w.fog_alt - w.origin_offset.y;
  const float cy = w.view_globals.world->m[3][1], ly = world.m[3][1];
  float visibility;
  if (std::min(cy, ly) > fog_top) {
    visibility = w.fog_max;
  } else if (fog_top > std::max(ly, cy)) {
    visibility = w.fog_air;
  } else {
    // The fog top lies between the camera and the clouds: only the share of
    // the sight line inside the fog is hazy.
    const float dy = std::fabs(ly - cy);
    const float inside = std::max(1.0f, std::min(fog_top - std::min(cy, ly), dy));
    visibility = std::min(w.fog_max, w.fog_air * dy / inside);
  }
  set_fog_density(d, visibility);
  d->set_render_state(RS_CULLMODE, CULL_NONE);
  d->set_render_state(RS_ZWRITEENABLE, 0);

  const float a = std::min(1.0f, 1.0f - (w.camera_altitude - w.cloud_base - 2.0f * thickness) / fade_height);
  // Puffs faded below half a step of 1/255 change no pixel: the alpha test
  // drops them, and blending would round back to what lay under them.
  if (puff_count > 0 && a * 255.0f >= 0.5f) {
    puff_material.diffuse.a = puff_material.ambient.a = puff_material.emissive.a = a;
    puff_material.emissive.r = static_cast<float>(w.fog_color[0]) * emissive_scale;
    puff_material.emissive.g = static_cast<float>(w.fog_color[1]) * emissive_scale;
    puff_material.emissive.b = static_cast<float>(w.fog_color[2]) * emissive_scale;
    d->set_material(&puff_material);
    d->set_fvf(puff_fvf);
    mat4 m = *w.view_globals.rotation;
    const float limit = drawn_extents * extent;
    const auto n = static_cast<size_t>(std::min(puff_count, cloud_puff_capacity));
    // Puffs out of sight are left out: on the software renderer each draw
    // costs its set-up even when clipping leaves nothing of it.
    mat4 view, projection;
    d->get_transform(TS_VIEW, &view);
    d->get_transform(TS_PROJECTION, &projection);
    const mat4 view_projection = mat4_multiply(view, projection);
    // A square facing the camera lies at one eye depth, so its fog factor
    // is the same at every corner and pixel: taken at the vertices, the
    // pixel program has no exponential to work out per pixel. Within a
    // quarter of a degree the depth across a square changes by under 1 %
    // of its width, a fog change far below a step of 1/255.
    // The squares' normal (the billboard's third row) along the view's depth.
    const float facing = m.m[2][0] * view.m[0][2] + m.m[2][1] * view.m[1][2] + m.m[2][2] * view.m[2][2];
    uint32_t table_fog = FOG_NONE, vertex_fog = FOG_NONE, range_fog = 0;
    d->get_render_state(RS_FOGTABLEMODE, &table_fog);
    d->get_render_state(RS_FOGVERTEXMODE, &vertex_fog);
    d->get_render_state(RS_RANGEFOGENABLE, &range_fog);
    const bool fog_at_vertices = !g_cloud_puffs_pixel_fog && table_fog == FOG_EXP && !range_fog && facing > 0.99999f;
    if (fog_at_vertices) {
      d->set_render_state(RS_FOGTABLEMODE, FOG_NONE);
      d->set_render_state(RS_FOGVERTEXMODE, FOG_EXP);
    }
    const vec4 right = vec4_transform({m.m[0][0] * thickness, m.m[0][1] * thickness, m.m[0][2] * thickness, 0.0f},
                                      view_projection);
    const float half_height = 0.5f * thickness;
    const vec4 up = vec4_transform({m.m[1][0] * half_height, m.m[1][1] * half_height, m.m[1][2] * half_height, 0.0f},
                                   view_projection);
    // The square's width and height in pixels times the puff's w.
    gfx_viewport port;
    d->get_viewport(&port);
    const auto port_w = static_cast<float>(port.width), port_h = static_cast<float>(port.height);
    const float width_w = std::hypot(right.x * port_w, right.y * port_h);
    const float height_w = std::hypot(up.x * port_w, up.y * port_h);
    uint32_t min_filter = TEXF_LINEAR, mag_filter = TEXF_LINEAR;
    d->get_sampler_state(0, SAMP_MINFILTER, &min_filter);
    d->get_sampler_state(0, SAMP_MAGFILTER, &mag_filter);
    // Anisotropic filtering reaches farther than the outlines allow for.
    const bool trim = !g_cloud_puffs_untrimmed && min_filter <= TEXF_LINEAR && mag_filter <= TEXF_LINEAR &&
                      zero_alpha_draws_nothing(d);
    std::array<cloud_vertex, 3 * (puff_outline_corner_limit - 2)> outline_vertices;
    for (size_t i = 0; i < n; ++i) {
      const cloud_puff& p = puffs[i];
      if (!(p.distance < limit)) continue;
      m.m[3][0] = p.x + world.m[3][0];
      m.m[3][1] = p.y + world.m[3][1];
      m.m[3][2] = p.z + world.m[3][2];
      const vec4 centre = vec4_transform({m.m[3][0], m.m[3][1], m.m[3][2], 1.0f}, view_projection);
      if (puff_outside_view(centre, right, up)) continue;
      const auto picture = static_cast<size_t>(static_cast<int32_t>(p.seed) % cloud_texture_count);
      const puff_outline_set& outlines = puff_outlines[picture];
      if (trim && puff_textures[picture] && outlines.level_count > 0) {
        // Only the part of the picture whose alpha can pass the alpha test.
        const float w_abs = std::fabs(centre.w);
        const int32_t level = puff_outline_level(outlines, width_w / w_abs, height_w / w_abs);
        const uint32_t count = fill_outline(outlines.outline[static_cast<size_t>(level)], thickness, outline_vertices.data());
        if (count == 0) continue;
        d->set_transform(TS_WORLD, &m);
        d->set_texture(0, puff_textures[picture]);
        d->draw_primitive_up(PT_TRIANGLELIST, count / 3, outline_vertices.data(), puff_stride);
      } else {
        d->set_transform(TS_WORLD, &m);
        d->set_texture(0, puff_textures[picture]);
        d->draw_primitive_up(PT_TRIANGLELIST, 2, puff_quad.data(), puff_stride);
      }
      ++puffs_drawn;
    }
    if (fog_at_vertices) {
      d->set_render_state(RS_FOGTABLEMODE, table_fog);
      d->set_render_state(RS_FOGVERTEXMODE, vertex_fog);
    }
  }
  set_fog_density(d, g_app.fog_distance);
  d->set_render_state(RS_CULLMODE, static_cast<uint32_t>(g_app.cull_normal));
  d->set_render_state(RS_ZWRITEENABLE, 1);
}

int32_t clouds::puff_outline_level(const puff_outline_set& set, float width, float height) const {
  gfx_device* d = g_app.device;
  uint32_t mip = TEXF_NONE, bias_bits = 0, least_level = 0;
  d->get_sampler_state(0, SAMP_MIPFILTER, &mip);
  d->get_sampler_state(0, SAMP_MIPMAPLODBIAS, &bias_bits);
  d->get_sampler_state(0, SAMP_MAXMIPLEVEL, &least_level);
  const int32_t last = set.level_count - 1;
  if (mip == TEXF_NONE) return 0;
  if (!(width > 0.0f) || !(height > 0.0f)) return last;
  // Texels a pixel steps over, the larger of the two axes, times the root
  // of two that a rolled view can add to it.
  const float rho = 1.4142136f * std::max(static_cast<float>(set.width) / width, static_cast<float>(set.height) / height);
  float lod = std::log2(rho) + gfx_bits_float(bias_bits);
  lod = std::max(lod, static_cast<float>(least_level));
  if (!std::isfinite(lod)) return last;
  // The level above the rounded-up one: linear mip filtering blends in the
  // next level, and the renderer's own estimate of the level is rough.
  const float level = std::ceil(lod) + 1.0f;
  if (level <= 0.0f) return 0;
  return level >= static_cast<float>(last) ? last : static_cast<int32_t>(level);
}

void clouds::shift_origin(float dx, float dy, float dz) {
  world.m[3][0] += dx;
  world.m[3][1] += dy;
  world.m[3][2] += dz;
  layer.shift(dx, dy, dz);
}

void clouds::release() {
  puff_outlines = {};
  for (gfx_texture*& t : puff_textures)
    if (t) g_app.release_texture(&t);
  layer.release();
}
