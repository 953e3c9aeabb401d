// Precipitation: the particle box's fill, its per-frame move around the
// camera and its draw. Distances in metres, the frame step in seconds.
#include "ocean_sky/rain.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/globals.h"
#include "platform/gfx/gfx.h"
#include "platform/math/math.h"
#include "platform/random.h"

namespace {

// The flags describe rain_vertex as it lies in memory: three floats of position, then one texture
// pair, 20 bytes in all. A change to the struct needs a matching change here.
constexpr uint32_t rain_fvf = FVF_XYZ | FVF_TEX1;
constexpr uint32_t rain_stride = sizeof(rain_vertex);
// Groups are written while the write index is below these, so that a whole
// group always fits: vertices 0 to 1019 in quads, 0 to 1022 in triangles.
constexpr int32_t quad_fill_end = 1018;
constexpr int32_t triangle_fill_end = 1021;
// The box centre lies this many half edges ahead of the camera.
constexpr float centre_ahead = 1.5f;

vec3 row_of(const mat4& m, int r) { return {m.m[r][0], m.m[r][1], m.m[r][2]}; }

vec3 vertex_position(const rain_vertex& v) { return {v.x, v.y, v.z}; }
void set_position(rain_vertex* v, vec3 p) {
  v->x = p.x;
  v->y = p.y;
  v->z = p.z;
}

// The shift that brings a value back into [low, high] by one box edge, 0
// when it lies inside.
float wrap_shift(float value, float low, float high, float edge) {
  if (value < low) return edge;
  if (value > high) return -edge;
  return 0.0f;
}

// Each axis wraps on its own and by one edge at most per call. With h = 10 and the centre at 0, x
// = 12 comes back as -8, while x = 35 only reaches 15 and needs another call to get inside.
vec3 wrap_offset(vec3 p, vec3 centre, float h) {
  return {wrap_shift(p.x, centre.x - h, centre.x + h, 2.0f * h), wrap_shift(p.y, centre.y - h, centre.y + h, 2.0f * h),
          wrap_shift(p.z, centre.z - h, centre.z + h, 2.0f * h)};
}

}  // namespace

rain::rain() : world(mat4_identity()) {}

rain::~rain() { release(); }

// The buffer goes as well, because its texture coordinates and spread were written for the old
// layout and half_size; init_device_objects has to run again before anything can be drawn.
void rain::reset() {
  release();
  world = mat4_identity();
  previous_centre = centre = vec3{};
  quad_layout = 0;
  vertex_count = 0;
  fall_speed = 0;
  ahead = 0;
  half_size = 1;
  particle_size = 0.2f;
}

// Set quad_layout and half_size before this call: the fill writes texture coordinates for one
// layout, and update rewrites positions only. A repeated call keeps the existing buffer and
// texture but scatters the particles afresh.
bool rain::init_device_objects(const char* texture_path) {
  gfx_device* d = g_app.device;
  if (!d) return false;
  if (!vertex_buffer &&
      !g_app.check_hr(d->create_vertex_buffer(rain_vertex_capacity * rain_stride, 0, rain_fvf, POOL_MANAGED,
                                              &vertex_buffer),
                      "rain", __LINE__)) {
    vertex_buffer = nullptr;
    return false;
  }
  void* bits = nullptr;
  if (succeeded(vertex_buffer->lock(0, 0, &bits, 0)) && bits) {
    auto* v = static_cast<rain_vertex*>(bits);
    // What the fill leaves unwritten draws as degenerate triangles.
    std::memset(v, 0, rain_vertex_capacity * rain_stride);
    auto random_position = [this] {
      // Separate statements fix the order of the random draws as x, y, z.
      const float x = random_signed_unit() * half_size;
      const float y = random_signed_unit() * half_size;
      const float z = random_signed_unit() * half_size;
      return vec3{x, y, z};
    };
    int32_t i = 0;
    if (quad_layout) {
      while (i < quad_fill_end) {
        const vec3 a = random_position();
        v[i++] = {a.x, a.y, a.z, 0, 0};
        // Only the first corner carries the particle's place. The zero positions are placeholders
        // that update replaces, while the texture pairs stay as written here.
        v[i++] = {0, 0, 0, 1, 1};
        v[i++] = {0, 0, 0, 0, 1};
        const vec3 b = random_position();
        v[i++] = {b.x, b.y, b.z, 0, 0};
        v[i++] = {0, 0, 0, 1, 0};
        v[i++] = {0, 0, 0, 1, 1};
      }
    } else {
      while (i < triangle_fill_end) {
        const vec3 a = random_position();
        v[i++] = {a.x, a.y, a.z, 0.5f, 0};
        v[i++] = {0, 0, 0, 1, 1};
        v[i++] = {0, 0, 0, 0, 1};
      }
    }
    vertex_buffer->unlock();
  }
  if (texture_path && !texture) g_app.load_texture(texture_path, &texture, 2, true);
  return true;
}

void rain::set_intensity(float x) {
  // This has to come before the clamp, which would let a NaN through to the integer cast. Infinity
  // also ends up as 0, not as the full count.
  if (!std::isfinite(x)) x = 0.0f;
  vertex_count = static_cast<int32_t>(std::clamp(static_cast<float>(rain_vertex_capacity) * x, 0.0f,
                                                 static_cast<float>(rain_vertex_capacity)));
}

// Moves only the anchor, so every particle moves in the world by the same amount while the stored
// vertices stay untouched.
void rain::shift(float dx, float dy, float dz) {
  world.m[3][0] += dx;
  world.m[3][1] += dy;
  world.m[3][2] += dz;
}

void rain::update() {
  const scene_proxie& w = g_world;
  const mat4& camera = *w.view_globals.world;
  const float h = half_size;
  const vec3 anchor = row_of(world, 3);
  // The centre is relative to the anchor, like the vertices. With h = 10 and ahead = 0 it lies 15
  // m in front of the camera.
  centre = row_of(camera, 3) - anchor + row_of(camera, 2) * (centre_ahead * h + ahead);

  auto move_box = [this] { shift(centre.x, centre.y, centre.z); };
  if (vertex_count == 0 || !vertex_buffer) {
    if (vec3_length(centre) > h) move_box();
    previous_centre = centre;
    return;
  }
  void* bits = nullptr;
  if (!g_app.check_hr(vertex_buffer->lock(0, 0, &bits, 0), "rain", __LINE__) || !bits) {
    // The anchor has not moved yet at this point, so it still agrees with the vertices that could
    // not be reached.
    previous_centre = centre;
    return;
  }
  auto* v = static_cast<rain_vertex*>(bits);
  const bool paused = g_app.paused != 0;
  vec3 l, m, o;
  if (!paused) {
    const float dt = w.frame_time;
    l = w.camera_above_water ? vec3{w.wind_x, -fall_speed, w.wind_z} * dt
                             : vec3{w.surge_current_x, -fall_speed, w.surge_current_z} * dt;
    m = row_of(camera, 0) * particle_size;
    // The camera-driven movement of the box is added to the sprite's up edge, which stretches
    // particles into streaks. It must be taken before the anchor moves below, while both centres
    // are measured from the same anchor.
    o = row_of(camera, 1) * particle_size + (centre - previous_centre);
  }

  const float length = vec3_length(centre);
  if (length > h) {
    move_box();
    // A short move keeps the particles where they are in the world; a long
    // one (an origin shift, a jump) carries them along with the box.
    if (length < 2.0f * h)
      for (int32_t i = 0; i < vertex_count; ++i) set_position(&v[i], vertex_position(v[i]) - centre);
    // Measured from the moved anchor the centre is now 0. Storing that as previous_centre keeps
    // the re-anchoring itself out of the next frame's streak.
    centre = vec3{};
  }

  const int32_t n = vertex_count;
  if (paused) {
    for (int32_t i = 0; i < n - 3; i += 3) {
      // The first corner decides the shift for its whole triangle, so no sprite is torn across the
      // box. Both halves of a quad agree because their first corners coincide after an unpaused
      // update.
      const vec3 s = wrap_offset(vertex_position(v[i]), centre, h);
      for (int32_t k = 0; k < 3; ++k) set_position(&v[i + k], vertex_position(v[i + k]) + s);
    }
  } else if (quad_layout) {
    // At the full 1024 vertices the last group starts at 1014 and ends at 1019, just as in the
    // fill.
    for (int32_t i = 0; i < n - 6; i += 6) {
      vec3 a = vertex_position(v[i]);
      a = a + wrap_offset(a, centre, h);
      const vec3 b = a + l;
      set_position(&v[i], b);
      set_position(&v[i + 1], b + m - o);
      set_position(&v[i + 2], b - o);
      set_position(&v[i + 3], b);
      set_position(&v[i + 4], b + m);
      set_position(&v[i + 5], b + m - o);
    }
  } else {
    for (int32_t i = 0; i < n - 3; i += 3) {
      vec3 a = vertex_position(v[i]);
      a = a + wrap_offset(a, centre, h) + l;
      set_position(&v[i], a);
      // The base runs one more step of l ahead of the tip, so faster particles draw longer:
      // falling at 9 m/s with a 0.02 s step adds 0.18 m.
      set_position(&v[i + 1], a + l - m * 0.5f - o);
      set_position(&v[i + 2], a + l + m * 0.5f - o);
    }
  }
  vertex_buffer->unlock();
  previous_centre = centre;
}

void rain::render() {
  gfx_device* d = g_app.device;
  if (vertex_count == 0 || !vertex_buffer || !d) return;
  const scene_proxie& w = g_world;
  d->set_transform(TS_WORLD, &world);
  d->set_transform(TS_PROJECTION, w.view_globals.projection_near);
  // The two layouts wind in opposite directions, and the movement in the up edge can flip a sprite
  // over, so culling would drop visible particles.
  d->set_render_state(RS_CULLMODE, CULL_NONE);
  // Without the upper limit a light above 1 would spill into the neighbouring colour's bits.
  auto channel = [](float v) { return static_cast<uint32_t>(std::clamp(v, 0.0f, 255.0f)); };
  uint32_t ambient;
  if (quad_layout) {
    d->set_render_state(RS_ZENABLE, ZB_TRUE);
    const float u = 255.0f * w.underwater_brightness;
    ambient = 0xFF000000u | channel(u * w.light_color[0]) << 16 | channel(u * w.light_color[1]) << 8 |
              channel(u * w.light_color[2]);
  } else {
    d->set_render_state(RS_ZENABLE, ZB_FALSE);
    // Single triangles take the mean of the light as grey: light of 1, 0.5 and 0 gives 127 in each
    // channel.
    const uint32_t g = channel(255.0f * (w.light_color[0] + w.light_color[1] + w.light_color[2]) / 3.0f);
    ambient = 0xFF000000u | g << 16 | g << 8 | g;
  }
  d->set_render_state(RS_AMBIENT, ambient);
  d->set_texture(0, texture);
  d->set_material(&w.plain_material);
  d->set_fvf(rain_fvf);
  d->set_stream_source(0, vertex_buffer, 0, rain_stride);
  d->draw_primitive(PT_TRIANGLELIST, 0, static_cast<uint32_t>(vertex_count / 3));
  // Depth test, culling, ambient and projection are put back for the draws that follow; the world
  // matrix, texture and material stay as set here.
  d->set_render_state(RS_ZENABLE, ZB_TRUE);
  d->set_render_state(RS_CULLMODE, static_cast<uint32_t>(g_app.cull_normal));
  d->set_render_state(RS_AMBIENT, 0);
  d->set_transform(TS_PROJECTION, w.view_globals.projection);
}

void rain::release() {
  if (vertex_buffer) {
    vertex_buffer->release();
    // The null pointer lets release run twice, as after reset and then the destructor, and tells
    // init_device_objects to create a new buffer.
    vertex_buffer = nullptr;
  }
  if (texture) g_app.release_texture(&texture);
}
