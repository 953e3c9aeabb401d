#pragma once
// A frame that draws geometry built in code: one vertex buffer of 32-byte
// vertices (position, normal, texture coordinate) drawn as one primitive
// run with a day texture and, at night, its "_n" variant. The scenery
// builders make ground patches, runways, roads and tracks of it; panels
// draw their page windows through an owner-supplied draw operation; weapons
// turn one into a laser beam (a camera-facing strip with a flare).
//
// Flat ground pieces are drawn with the camera's offset projection (a near
// plane a little farther) and without depth writes, so they lie over the
// terrain without fighting it; tracks are drawn with the plain projection
// and write depth.
//
// The texture's path is kept in the frame's name.
#include <array>
#include <cstdint>
#include <vector>

#include "platform/gfx/gfx_types.h"
#include "platform/result.h"
#include "scene_graph/frame.h"

class gfx_vertex_buffer;
class gfx_texture;
class gfx_effect;

struct visual_vertex {
  vec3 position;
  vec3 normal;
  vec2 texcoord;
};
static_assert(sizeof(visual_vertex) == 32);
constexpr uint32_t visual_fvf = FVF_XYZ | FVF_NORMAL | FVF_TEX1;

// The beam strip: at most this many segments, six vertices each.
constexpr int32_t beam_max_segments = 8;
constexpr int32_t beam_strip_capacity = 64;
struct beam_vertex {
  vec3 position;
  uint32_t colour = 0;
};
static_assert(sizeof(beam_vertex) == 16);
constexpr uint32_t beam_fvf = FVF_XYZ | FVF_DIFFUSE;

// Fills `out` with `segments` quads (clamped to 1..8) along start..end, each
// as two triangles offset by -side and +side; returns the vertex count.
int32_t build_beam_strip(vec3 start, vec3 end, vec3 side, int32_t segments, uint32_t colour,
                         std::array<beam_vertex, beam_strip_capacity>& out);

using visual_draw_operation = void (*)(void* argument);

struct visual : frame {
  bool is_patch = false;
  bool is_runway = false;
  bool is_road = false;
  bool is_track = false;
  bool is_beam = false;
  bool has_night_texture = false;
  bool beam_flare = false;
  bool beam_on = false;
  // Shape numbers of a ground-following object, kept for its builder.
  std::array<float, 5> shape{10, 0, 0, 0, 100};
  float beam_length = 1000.0f;  // m
  float beam_width = 0.1f;      // m, half width of the strip
  float flare_size = 1.0f;      // m, half size of the flare quad
  int32_t vertex_count = 0;
  int32_t primitive_count = 0;
  int32_t path_count = 0;
  int32_t primitive_type = PT_TRIANGLELIST;
  gfx_material material{{1, 1, 1, 1}, {1, 1, 1, 1}, {}, {}, 0};
  gfx_vertex_buffer* vertex_buffer = nullptr;
  gfx_texture* texture = nullptr;
  gfx_texture* night_texture = nullptr;
  // The owner's polyline (a road's or a track's points).
  std::vector<vec3> path_points;
  // Owner-supplied drawing: when both are set it replaces the visual's own
  // main-pass drawing.
  void* draw_argument = nullptr;
  visual_draw_operation draw_operation = nullptr;

  visual();
  ~visual() override;

  // A new vertex buffer from `count` vertices; false (logged) when it
  // cannot be made.
  bool set_geometry(int32_t type, int32_t count, const visual_vertex* vertices);
  // Every stride-th of `total` points from `offset`.
  bool set_path_points(int32_t total, int32_t stride, int32_t offset, const vec3* points);
  // The day texture and its night variant; the same path again loads nothing.
  void set_texture(const char* path, int32_t load_type);
  void conform_to_ground();
  void make_laser_beam();
  void set_material_colour(float r, float g, float b, float a);

  void release() override;
  void render() override;
  void render_chart() override;
  void render_height() override;
  void render_sonar() override;
  frame* compute_box() override;
  bool intersect_ray(vec3 direction, vec3 origin, frame** out, float* distance) override;

  // The main draws and the beam.
  void draw_fixed_function();
  void draw_effect_plain();
  void draw_effect_shadowed();
  void draw_beam();

 private:
  bool can_draw() const { return vertex_buffer && primitive_count > 0; }
  // The vertex buffer bound and drawn as its primitives.
  void draw_geometry();
  // The flat effect draw of the ground piece in one colour over its texture;
  // the far shadow cascade's matrix too when `far_cascade`.
  void draw_flat_effect(gfx_effect* e, const vec4& colour, bool far_cascade);
  // The projection and depth writes of ground pieces, and back.
  void begin_ground_draw();
  void end_ground_draw();
};

hresult new_visual(visual** out);
hresult create_visual(frame* parent, visual** out);
hresult delete_visual(visual*& v);
