#pragma once
// An object array: many identical small objects (plants, bushes, path and
// runway lights, strobes, approach slope lights) as one frame. Each element
// is a position relative to the frame with a sway phase and a height scale;
// every element is a camera-facing quad showing a texture, or the impostor
// picture of one shared .x model.
//
// Units: metres, seconds, radians; element positions relative to the
// frame's world position, along the world axes. Main thread only.
#include <cstdint>
#include <memory>

#include "platform/gfx/gfx_types.h"
#include "platform/math/math.h"
#include "platform/result.h"
#include "scene_graph/frame.h"

class gfx_texture;
struct mesh;

// One corner of an element quad (XYZ | DIFFUSE | TEX1, 24 bytes).
struct quad_vertex {
  float x = 0, y = 0, z = 0;
  uint32_t colour = 0;
  float u = 0, v = 0;
};
constexpr uint32_t quad_vertex_fvf = FVF_XYZ | FVF_DIFFUSE | FVF_TEX1;

struct array_sort_entry {
  int32_t element = 0;
  float depth = 0;
};

// Arrays the creators make hold at most this many elements; more would only
// be a mistyped number.
constexpr int32_t array_element_limit = 65536;
// A quad thinner or lower than this would give a sway rate of sqrt(10 / 0).
constexpr float least_element_size = 0.01f;
// Relative height of an element the texture mask keeps off the ground; such
// elements are never drawn.
constexpr float hidden_element_height = -10000.0f;

// The six corners of a quad w wide and h high, standing on its base.
void build_element_quad(quad_vertex* quad, float w, float h);
// clamp(sqrt(10 / h), 1, 5) rad/s, with h at least least_element_size.
float element_sway_rate(float h);
// The angle, rad, a swaying element's oscillator turns through in a frame of
// `seconds` at `rate` rad/s.
float element_sway_step(float seconds, float rate);
// Orders the entries farthest first (greatest depth first); equal depths
// keep index order, and depths that are not numbers count as farthest.
void sort_farthest_first(array_sort_entry* entries, int32_t n);
// The model detail distance: 0.5 x [dense_alt] over the camera's zoom (at
// least 0.1); models nearer than it are drawn as themselves.
float model_detail_distance();
// The camera's view factor: lateral distance over depth at the edge of the
// view.
float camera_view_factor();
// Whether the scene's lights are on (night, or the designer at work).
bool scene_lights_on();
// The sea level in world metres.
float world_sea_level();

struct array : frame {
  std::unique_ptr<array_sort_entry[]> sort_entries;
  int32_t next_sort_time = 0;
  bool has_night_texture = false;
  bool sways = true;
  bool light_mode = false;
  bool is_dry = true;
  bool follows_camera = false;
  uint32_t texture_bits = 0xFFFFFFFFu;
  vec3 coverage_check_position{0, 0, 0};
  bool texture_present = true;
  bool draw_all = false;
  bool strobe = false;
  bool vasi = false;
  float row_length = 100.0f;
  float row_spacing = 10.0f;
  float row_heading = 0;
  float strobe_position = 0;
  // 3.5 degrees, rad.
  float glide_slope = 0.061086524f;
  int32_t capacity = 0;
  int32_t count = 0;
  int32_t drawn_count = 0;
  // Elements lie within plus or minus this of the frame in x and z (the
  // frame's bounding radius is frame::radius).
  float radius = 100.0f;
  float width = 10.0f;
  float height = 10.0f;
  float sway_rate = 1.0f;
  float scattered_radius = 100.0f;
  float coverage_check_distance = 50.0f;
  std::unique_ptr<float[]> sway_sin;
  std::unique_ptr<float[]> scale;
  std::unique_ptr<float[]> sway_cos;
  std::unique_ptr<vec3[]> positions;
  std::unique_ptr<vec3[]> sorted_positions;
  gfx_material material{{1, 1, 1, 1}, {1, 1, 1, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}, 0};
  gfx_texture* day_texture = nullptr;
  gfx_texture* night_texture = nullptr;
  quad_vertex quad[6] = {};
  mesh* model = nullptr;
  int32_t alpha_reference = 128;
  mat4 element_matrix;
  // Draws of the per-element kind go one call per element instead of one
  // instanced call per array (the benchmark's reference).
  bool one_by_one = false;

  array();
  ~array() override;

  bool load(const char* path);
  void reload_look(const char* path);
  void reserve_elements(int32_t n);
  void scatter_elements();
  void build_quad();
  void center_on_elements();
  void reground_follow();
  void set_color(int32_t r, int32_t g, int32_t b, int32_t a);
  frame* compute_box() override;

  void release() override;
  void render() override;
  void update() override;
  bool update_active() override;
  bool intersect_ray(vec3 direction, vec3 origin, frame** out, float* distance) override;

  // The draw order refresh (also from the render when next_sort_time is 0);
  // true when the order was made anew. The model's impostor is refreshed
  // after it by the update alone: the render is inside the frame's scene,
  // where the impostor's render-to-surface cannot begin one of its own.
  bool sort();
  // Recentres a camera-following array and wraps its elements.
  void recentre_on_camera();
  // Altitude of an element by texture mask, relative to the frame.
  float grounded_height(float x, float z) const;

  // The draws the render chooses between.
  void draw_faded();
  void draw_billboards();
  void draw_with_shader();
  void draw_light_sprites();

 private:
  void set_look(const char* path);
  void release_look();
  // Frees the buffers; count and capacity become 0.
  void free_elements();
  // Buffers for n elements, zeroed; false (none kept) when they cannot be
  // had.
  bool allocate_elements(int32_t n);
};

// A new owned array attached to `parent` (when given); E_FAIL when
// allocation fails (*out null).
hresult create_array(frame* parent, array** out);
// Detaches, releases and destroys an array, decal, blinker or mesh array
// and clears the pointer; 0, also for an empty one.
hresult delete_array(frame** f);
