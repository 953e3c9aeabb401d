// Visual primitives: creation, geometry, path, textures, draping, the beam
// set-up, the box and the ray test.
#include "scene_graph/visual.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "app/globals.h"
#include "app/utilities.h"
#include "platform/gfx/gfx.h"
#include "platform/math/math.h"
#include "scene_graph/owned_frames.h"

namespace {

constexpr const char* source_name = "visual";
constexpr float beam_radius = 10.0f;  // m
// Beyond this many vertices a buffer would pass 2 GB.
constexpr int32_t max_vertex_count = 0x7FFFFFFF / static_cast<int32_t>(sizeof(visual_vertex));

int32_t primitives_of(int32_t type, int32_t count) {
  int32_t n = 0;
  if (type == PT_TRIANGLELIST)
    n = count / 3;
  else if (type == PT_TRIANGLESTRIP)
    n = count - 2;
  else if (type == PT_TRIANGLEFAN)
    n = count - 1;
  return std::max(n, 0);
}

}  // namespace

visual::visual() {
  type = frame_type_visual;
  set_name("visual");
}

visual::~visual() { visual::release(); }

hresult new_visual(visual** out) { return new_owned_frame(out); }

hresult create_visual(frame* parent, visual** out) { return create_owned_frame(parent, out); }

hresult delete_visual(visual*& v) { return delete_owned_frame(v); }

bool visual::set_geometry(int32_t type_code, int32_t count, const visual_vertex* vertices) {
  vertex_count = count;
  if (vertex_buffer) vertex_buffer->release();
  vertex_buffer = nullptr;
  primitive_count = 0;
  gfx_device* d = g_app.device;
  hresult r = D3DERR_INVALIDCALL;
  if (d && vertices && count > 0 && count <= max_vertex_count)
    r = d->create_vertex_buffer(static_cast<uint32_t>(count) * sizeof(visual_vertex), 0, visual_fvf, POOL_MANAGED,
                                &vertex_buffer);
  if (!g_app.check_hr(r, source_name, __LINE__)) {
    vertex_buffer = nullptr;
    return false;
  }
  void* data = nullptr;
  if (g_app.check_hr(vertex_buffer->lock(0, 0, &data, 0), source_name, __LINE__)) {
    std::memcpy(data, vertices, static_cast<size_t>(count) * sizeof(visual_vertex));
    vertex_buffer->unlock();
  }
  compute_box();
  primitive_type = type_code;
  // Strips and fans of fewer than three vertices draw nothing rather than
  // a negative count.
  primitive_count = primitives_of(type_code, count);
  return true;
}

bool visual::set_path_points(int32_t total, int32_t stride, int32_t offset, const vec3* points) {
  path_points = {};
  path_count = 0;
  if (!points || total <= 0 || stride <= 0 || offset < 0) return true;
  int32_t n = total / stride;
  std::vector<vec3> kept;
  if (kept.max_size() < static_cast<size_t>(n)) return false;
  kept.reserve(static_cast<size_t>(n));
  // Only points inside the caller's array: an offset of a stride or more
  // would otherwise read past its end.
  for (int32_t i = 0; i < n; ++i) {
    int64_t at = offset + static_cast<int64_t>(stride) * i;
    if (at >= total) break;
    kept.push_back(points[at]);
  }
  path_points = std::move(kept);
  path_count = static_cast<int32_t>(path_points.size());
  return true;
}

void visual::set_texture(const char* path, int32_t load_type) {
  if (!path || std::strcmp(path, name) == 0) return;
  g_app.release_texture(&texture);
  // The old night variant belongs to the old texture.
  g_app.release_texture(&night_texture);
  set_name(path);
  g_app.load_texture(path, &texture, load_type, true);
  char variant[utilities::path_size];
  size_t n = std::min(std::strlen(path), sizeof variant - 1);
  std::memcpy(variant, path, n);
  variant[n] = 0;
  has_night_texture = utilities::find_night_variant(variant, sizeof variant);
  if (has_night_texture) g_app.load_texture(variant, &night_texture, load_type, true);
}

void visual::conform_to_ground() {
  if (!vertex_buffer) return;
  void* data = nullptr;
  if (!g_app.check_hr(vertex_buffer->lock(0, 0, &data, 0), source_name, __LINE__)) return;
  auto* v = static_cast<visual_vertex*>(data);
  float vertical = local.m[1][1] != 0 ? local.m[1][1] : 1.0f;
  for (int32_t i = 0; i < vertex_count; ++i) {
    vec3 p = v[i].position;
    float ground = 0;
    g_world.ground_altitude(local_to_world_x(p.x, p.y, p.z), local_to_world_z(p.x, p.y, p.z), &ground);
    v[i].position.y = (ground - world_y()) / vertical;
  }
  vertex_buffer->unlock();
  casts_shadow = false;
  compute_box();
}

void visual::make_laser_beam() {
  g_app.load_texture("graphics\\sun.dds", &texture, 0, true);
  set_name("laser_beam");
  local_radius = radius = beam_radius;
  is_beam = true;
}

void visual::set_material_colour(float r, float g, float b, float a) {
  material = gfx_material{};
  material.diffuse = material.ambient = {r, g, b, a};
}

void visual::release() {
  frame::release();
  if (vertex_buffer) vertex_buffer->release();
  vertex_buffer = nullptr;
  g_app.release_texture(&texture);
  g_app.release_texture(&night_texture);
  path_points = {};
  path_count = 0;
  draw_operation = nullptr;
  draw_argument = nullptr;
}

frame* visual::compute_box() {
  local_box_min = local_box_max = box_min = box_max = {};
  local_radius = radius = 0;
  void* data = nullptr;
  if (vertex_buffer && vertex_buffer->lock(0, 0, &data, LOCK_READONLY) == S_OK) {
    const auto* v = static_cast<const visual_vertex*>(data);
    for (int32_t i = 0; i < vertex_count; ++i) {
      local_radius = std::max(local_radius, vec3_length(v[i].position));
      box_min = vec3_minimize(box_min, v[i].position);
      box_max = vec3_maximize(box_max, v[i].position);
    }
    vertex_buffer->unlock();
  }
  float sx = axis_length_x(), sz = axis_length_z();
  if (is_beam) {
    local_radius = radius = beam_radius;
    local_box_min = box_min = {-1, -1, -1};
    local_box_max = box_max = {1, 1, 1};
  } else {
    local_box_min = box_min;
    local_box_max = box_max;
    // The vertical scale does not widen the ground a piece covers.
    radius = local_radius * std::max(sx, sz);
  }
  return this;
}

bool visual::intersect_ray(vec3 direction, vec3 origin, frame** out, float* distance) {
  if (active && pickable && vertex_count > 0 && primitive_type == PT_TRIANGLELIST && vertex_buffer) {
    if (vec3_length(vec3_cross(world_position() - origin, direction)) > radius) return false;
    void* data = nullptr;
    if (g_app.check_hr(vertex_buffer->lock(0, 0, &data, LOCK_READONLY), source_name, __LINE__)) {
      const auto* v = static_cast<const visual_vertex*>(data);
      for (int32_t k = 0; k + 2 < vertex_count; k += 3) {
        vec3 a, b, c;
        local_to_world(&a, v[k].position);
        local_to_world(&b, v[k + 1].position);
        local_to_world(&c, v[k + 2].position);
        float t = 0;
        if (!intersect_ray_triangle(origin, direction, a, b, c, &t)) continue;
        if (g_world.pick_nearest) {
          if (-t > 0 && -t < g_world.nearest_distance) {
            g_world.hit_normal = vec3_normalize(vec3_cross(b - a, c - a));
            g_world.nearest_distance = -t;
            *out = this;
          }
        } else if (t < 0) {
          vertex_buffer->unlock();
          g_world.hit_normal = vec3_normalize(vec3_cross(b - a, c - a));
          *out = this;
          *distance = t;
          return true;
        }
      }
      vertex_buffer->unlock();
    }
  }
  return frame::intersect_ray(direction, origin, out, distance);
}
