// The array's look, elements, scatter, recentring, draw order, activity,
// picking and release. The draws are in array_draw.cpp.
#include "terrain/array.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <new>

#include "app/globals.h"
#include "app/utilities.h"
#include "platform/random.h"
#include "scene_graph/mesh.h"
#include "scene_graph/owned_frames.h"
#include "terrain/array_support.h"

namespace {

using namespace array_support;

// Searches only the first frame_name_size - 1 characters of the text; the zeroed buffer keeps the
// copy terminated. The word itself must be given in lower case, since only the text is lowered.
bool lower_contains(const char* text, const char* word) {
  char lower[frame_name_size] = {};
  for (size_t i = 0; text[i] && i + 1 < sizeof lower; ++i)
    lower[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
  return std::strstr(lower, word) != nullptr;
}

vec3 camera_position() {
  const mat4& w = *g_world.view_globals.world;
  return {w.m[3][0], w.m[3][1], w.m[3][2]};
}

// Lends the array's buffers to the support routines without passing ownership. The pointers die
// with the next allocate_elements or free_elements, so the bundle is made afresh for each call.
element_tables tables_of(array& a) {
  return {a.sort_entries.get(), a.sway_sin.get(), a.scale.get(), a.sway_cos.get(), a.positions.get()};
}

}  // namespace

// Two triangles with the origin at the middle of the base, so that scaling or leaning an element
// leaves its foot on the ground. Corners 4 and 5 repeat corners 2 and 1 exactly, which lets
// index_quad reduce the six to four.
void build_element_quad(quad_vertex* q, float w, float h) {
  const float half = 0.5f * w;
  q[0] = {-half, h, 0, 0xFFFFFFFFu, 0, 0};
  q[1] = {half, h, 0, 0xFFFFFFFFu, 1, 0};
  q[2] = {-half, 0, 0, 0xFFFFFFFFu, 0, 1};
  q[3] = {half, 0, 0, 0xFFFFFFFFu, 1, 1};
  q[4] = {-half, 0, 0, 0xFFFFFFFFu, 0, 1};
  q[5] = {half, h, 0, 0xFFFFFFFFu, 1, 0};
}

float element_sway_rate(float h) {
  // A height of 10 gives 1 rad/s, 2.5 gives sqrt(4) = 2, and anything from 0.4 down stays at 5. A
  // height that is not finite counts as 10.
  const float safe = std::isfinite(h) ? std::max(h, least_element_size) : 10.0f;
  return std::clamp(std::sqrt(10.0f / safe), 1.0f, 5.0f);
}

float element_sway_step(float seconds, float rate) {
  // The oscillator's step (c -= k s, then s += k c) keeps its swing only
  // while k is below 2; beyond, as in a simulated frame of a high rate, the
  // swing grows each frame until it is not a number. A sixth of a turn a
  // frame is more than the eye can follow.
  constexpr float most_sway_step = 1.0f;
  const float k = seconds * rate;
  // At 5 rad/s a frame of 0.02 s gives 0.1, while one of 0.5 s would give 2.5 and is held to 1. A
  // product that is not finite gives 0, which leaves the oscillator where it was.
  return std::isfinite(k) ? std::clamp(k, -most_sway_step, most_sway_step) : 0.0f;
}

void sort_farthest_first(array_sort_entry* entries, int32_t n) {
  if (!entries || n < 2) return;
  // A strict order: the comparison of the original gave no "equal", which
  // std::sort may answer by running outside the range.
  auto key = [](float d) { return std::isnan(d) ? INFINITY : d; };
  // A depth that is not a number is compared as infinity, because a raw NaN would break the
  // ordering std::sort relies on. Ties fall back to the element index, so equal depths do not
  // change places from one sort to the next.
  std::sort(entries, entries + n, [&](const array_sort_entry& a, const array_sort_entry& b) {
    const float da = key(a.depth), db = key(b.depth);
    if (da != db) return da > db;
    return a.element < b.element;
  });
}

float model_detail_distance() {
  // The camera's zoom: the wide field of view (1 rad) over the current one.
  const float fov = *g_world.view_globals.fov;
  // A view of 0.5 rad is a zoom of 2 and gives a quarter of dense_alt. A view of zero or less
  // counts as zoom 1, which avoids the division.
  const float zoom = fov > 0 ? 1.0f / fov : 1.0f;
  return 0.5f * g_world.dense_alt / std::max(zoom, 0.1f);
}

float camera_view_factor() { return *g_world.view_globals.fov; }

bool scene_lights_on() { return g_world.night || g_world.design_mode != 0; }

// Positions in the scene are relative to a movable origin, so the origin's height is taken off: a
// water level of 0 with an offset of 50 lies at -50.
float world_sea_level() { return g_world.water_level - g_world.origin_offset.y; }

array::array() {
  type = frame_type_array;
  set_name("array");
}

// The call is qualified because virtual dispatch no longer reaches derived classes in a
// destructor. After delete_array this is a second release; release_look and free_elements leave
// null pointers behind, so their second run finds nothing to free.
array::~array() { array::release(); }

// ---------------------------------------------------------------- look

void array::set_look(const char* path) {
  // A null path leaves the present look alone. A look already held is not released here, so a
  // change of look goes through reload_look, which calls release_look first.
  if (!path) return;
  if (lower_contains(path, ".x")) {
    alpha_reference = 8;
    set_name(path);
    g_world.find_or_load_mesh(&model, path);
    // The mesh can be shared with other arrays, so the impostor picture is made only when its slot
    // is missing or still empty.
    if (model && !(model->impostor_slot && *model->impostor_slot)) model->create_impostor();
  }
  // Also reached when the path named a mesh that could not be loaded; the same path is then tried
  // as a texture.
  if (!model) {
    set_name(path);
    g_app.load_texture(path, &day_texture, 1, true);
    char night[utilities::variant_size] = {};
    // The night name is worked out in place in this buffer, so a path that does not fit,
    // terminator included, simply gets no night look.
    if (std::strlen(path) < sizeof night) {
      std::snprintf(night, sizeof night, "%s", path);
      if (utilities::find_night_variant(night, sizeof night)) {
        has_night_texture = true;
        g_app.load_texture(night, &night_texture, 1, true);
      }
    }
  }
}

void array::release_look() {
  // With a model, day_texture is only a borrowed pointer to the impostor picture, set by render.
  // It is cleared here but not released; only textures the array loaded itself are handed back.
  if (model) {
    g_world.release_mesh(model);
    model = nullptr;
    day_texture = nullptr;
  } else {
    if (day_texture) g_app.release_texture(&day_texture);
    if (night_texture) g_app.release_texture(&night_texture);
  }
  day_texture = night_texture = nullptr;
  has_night_texture = false;
}

bool array::load(const char* path) {
  set_look(path);
  // The sizes are raised to their minimum first because the sway rate, the quad and later the box
  // are all derived from them.
  width = std::max(width, least_element_size);
  height = std::max(height, least_element_size);
  sway_rate = element_sway_rate(height);
  build_element_quad(quad, width, height);
  count = std::clamp(count, 0, array_element_limit);
  // When memory runs out, free_elements sets count to 0 and the array goes on as an empty one;
  // load still returns true.
  if (count > 0 && !allocate_elements(count)) {
    g_app.log_message("%s: no memory for %d elements", name, count);
    free_elements();
  }
  // The scatter works from world_position, so the world transform must be current before it.
  update_world();
  count = scatter_on_levelled_ground(tables_of(*this), count, radius, world_position(), height,
                                     is_dry && !follows_camera);
  // Remembers the radius these positions were laid out for; scatter_elements scales them by the
  // ratio of the new radius to this one.
  scattered_radius = radius;
  compute_box();
  return true;
}

void array::reload_look(const char* path) {
  release_look();
  set_look(path);
  compute_box();
}

// ---------------------------------------------------------------- elements

void array::free_elements() {
  sort_entries.reset();
  sway_sin.reset();
  scale.reset();
  sway_cos.reset();
  positions.reset();
  sorted_positions.reset();
  capacity = count = drawn_count = 0;
}

bool array::allocate_elements(int32_t n) {
  auto entries = zeroed<array_sort_entry>(n);
  auto s = zeroed<float>(n), q = zeroed<float>(n), c = zeroed<float>(n);
  auto p = zeroed<vec3>(n), sp = zeroed<vec3>(n);
  // All six buffers are obtained before a member is touched, so a failure leaves the former
  // buffers and capacity intact. Both callers then call free_elements to end up with an empty
  // array.
  if (!entries || !s || !q || !c || !p || !sp) return false;
  sort_entries = std::move(entries);
  sway_sin = std::move(s);
  scale = std::move(q);
  sway_cos = std::move(c);
  positions = std::move(p);
  sorted_positions = std::move(sp);
  capacity = n;
  drawn_count = 0;
  for (int32_t i = 0; i < n; ++i) sort_entries[static_cast<size_t>(i)].element = i;
  return true;
}

// Only ever grows. With a capacity of 100, a request for 80 changes nothing, not even count, while
// one for 200 replaces the buffers, loses the old positions and sets count to 200.
void array::reserve_elements(int32_t n) {
  n = std::min(n, array_element_limit);
  if (n <= capacity) return;
  if (!allocate_elements(n)) {
    g_app.log_message("%s: no memory for %d elements", name, n);
    free_elements();
    return;
  }
  // Elements laid out by a row start upright, unscaled.
  for (int32_t i = 0; i < n; ++i) scale[static_cast<size_t>(i)] = 1.0f;
  count = n;
}

// Takes offsets from the frame, asks for the altitude at the world point and returns it relative
// to the frame: ground at 120 under a frame at 100 gives 20. The frame's world position must be up
// to date, hence the update_world calls before the regrounding loops.
float array::grounded_height(float x, float z) const {
  float a = 0;
  g_world.array_element_altitude(x + world_x(), z + world_z(), texture_bits, &a, height);
  return a - world_y();
}

// The caller sets count or radius first and then calls this. Elements below the old capacity keep
// their layout, stretched to the new radius; those beyond it get random places. With the radius
// going from 100 to 200, an element at x = 30 moves to 60.
void array::scatter_elements() {
  if (count <= 0 || !visible) return;
  const int32_t k = capacity;
  const float f = radius / std::max(scattered_radius, 1.0f);
  count = std::min(count, array_element_limit);
  if (count > k) {
    // reserve_elements swaps in zeroed buffers, so the old positions are carried across it in a
    // copy.
    std::unique_ptr<vec3[]> saved = zeroed<vec3>(std::max(k, 1));
    if (!saved) return;
    for (int32_t i = 0; i < k; ++i) saved[static_cast<size_t>(i)] = positions[static_cast<size_t>(i)];
    const int32_t wanted = count;
    reserve_elements(wanted);
    if (capacity < wanted) return;
    for (int32_t i = 0; i < k; ++i) positions[static_cast<size_t>(i)] = saved[static_cast<size_t>(i)];
  }
  for (int32_t i = 0; i < count; ++i) {
    vec3& p = positions[static_cast<size_t>(i)];
    if (i < k) {
      p.x *= f;
      p.z *= f;
    } else {
      p.x = radius * (1.0f - 2.0f * unit_random());
      p.z = radius * (1.0f - 2.0f * unit_random());
    }
    // Taken after x and z are final, since the ground height depends on both.
    p.y = grounded_height(p.x, p.z);
    draw_element_traits(tables_of(*this), i);
  }
  // Zero makes the next sort choose the drawn share again and reset the entries to index order.
  drawn_count = 0;
  scattered_radius = radius;
  compute_box();
}

void array::build_quad() {
  width = std::max(width, least_element_size);
  height = std::max(height, least_element_size);
  sway_rate = element_sway_rate(height);
  build_element_quad(quad, width, height);
  compute_box();
}

// Moves the frame to the mean of its elements and takes the same vector off each, so they stay put
// in the world. Elements at x = 10 and 30 have a mean of 20: the frame moves by 20 and they become
// -10 and 10.
void array::center_on_elements() {
  if (count < 1 || !positions) return;
  vec3 c{};
  for (int32_t i = 0; i < count; ++i) c = c + positions[static_cast<size_t>(i)];
  c = c * (1.0f / static_cast<float>(count));
  move_by(c.x, c.y, c.z);
  for (int32_t i = 0; i < count; ++i) positions[static_cast<size_t>(i)] = positions[static_cast<size_t>(i)] - c;
  compute_box();
}

void array::reground_follow() {
  if (!follows_camera) return;
  texture_present = g_world.texture_near_camera(texture_bits, radius);
  // Stored with the origin offset added, so that a shift of the scene's origin is not mistaken for
  // camera travel in update_active.
  coverage_check_position = camera_position() + g_world.origin_offset;
  update_world();
  for (int32_t i = 0; i < count; ++i) {
    vec3& p = positions[static_cast<size_t>(i)];
    p.y = grounded_height(p.x, p.z);
  }
}

void array::set_color(int32_t r, int32_t g, int32_t b, int32_t a) {
  const color4 c{static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f, static_cast<float>(b) / 255.0f,
                 static_cast<float>(a) / 255.0f};
  material.diffuse = material.ambient = c;
}

frame* array::compute_box() {
  vec3 lo, hi;
  // The bounding radius goes to the base class's field; the array's own radius, which hides it, is
  // the half width of the scatter and stays as set.
  frame::radius = element_box(positions.get(), count, height, &lo, &hi);
  box_min = local_box_min = lo;
  box_max = local_box_max = hi;
  return this;
}

// ---------------------------------------------------------------- update

bool array::update_active() {
  if (follows_camera) {
    const vec3 c = camera_position() + g_world.origin_offset;
    // The texture search is repeated only after the camera has travelled coverage_check_distance
    // since the last one; in between, the stored answer serves.
    if (vec3_length(c - coverage_check_position) > coverage_check_distance) {
      texture_present = g_world.texture_near_camera(texture_bits, 2.0f * radius);
      coverage_check_position = c;
    }
    active = texture_present && g_app.use_plants;
    // Plants are dropped once the camera is 20 plant heights up: 10 m plants show only below a
    // camera height of 200.
    if (active) active = 20.0f * height > g_world.camera_height;
    return active;
  }
  if (light_mode) return true;
  active = g_app.use_arrays != 0;
  return active;
}

// Keeps elements in a square of half width radius around the camera. Beyond two radii the whole
// layout jumps along; between one and two the frame moves while the elements hold their world
// places; nearer, the frame stays and only the wrapping below acts.
void array::recentre_on_camera() {
  vec3 d = camera_position() - world_position();
  const float dist = vec3_length(d);
  if (dist > 2.0f * radius) {
    move_by(d.x, d.y, d.z);
    update_world();
    for (int32_t i = 0; i < count; ++i) {
      vec3& p = positions[static_cast<size_t>(i)];
      p.y = grounded_height(p.x, p.z);
    }
    d = {};
  } else if (dist > radius) {
    for (int32_t i = 0; i < count; ++i) positions[static_cast<size_t>(i)] = positions[static_cast<size_t>(i)] - d;
    move_by(d.x, d.y, d.z);
    update_world();
    // The frame now stands at the camera, so the window for the wrapping is centred on zero.
    d = {};
  }
  for (int32_t i = 0; i < count; ++i) {
    vec3& p = positions[static_cast<size_t>(i)];
    bool wrapped = false;
    // An element that leaves on one side comes back on the other, 2 x radius away. With radius 100
    // and the camera at d.x = 30 the window runs from -70 to 130, so x = -80 becomes 120. Only
    // wrapped elements need a new ground height.
    if (p.x < d.x - radius) p.x += 2.0f * radius, wrapped = true;
    else if (p.x > d.x + radius) p.x -= 2.0f * radius, wrapped = true;
    if (p.z < d.z - radius) p.z += 2.0f * radius, wrapped = true;
    else if (p.z > d.z + radius) p.z -= 2.0f * radius, wrapped = true;
    if (wrapped) p.y = grounded_height(p.x, p.z);
  }
}

void array::update() {
  if (!update_active()) return;
  if (follows_camera) recentre_on_camera();
  if (count > 0 && visible) {
    if (!g_app.paused) {
      if (sways) {
        advance_sway(tables_of(*this), std::clamp(drawn_count, 0, count),
                     element_sway_step(g_world.frame_time, sway_rate));
      } else if (strobe) {
        // The flash runs along 20 elements a second and starts again at count, so 30 lights take
        // 1.5 s.
        strobe_position = std::fmod(strobe_position + 20.0f * g_world.frame_time, static_cast<float>(count));
        // Written as a negated comparison so that a NaN position also returns to the first light.
        if (!(strobe_position >= 0) || strobe_position >= static_cast<float>(count)) strobe_position = 0;
      }
    }
    if (model && !(model->impostor_slot && *model->impostor_slot)) model->create_impostor();
    // The sort stands first in the condition because it must run for arrays without a model too;
    // the impostor is then redrawn only when a new order was made.
    if (sort() && model) model->update_impostor();
  }
  frame::update();
}

bool array::sort() {
  // Refreshed even when no sort is due, because the light sprites take their size and slope from
  // it.
  camera_distance = vec3_length(camera_position() - world_position());
  // The milliseconds since next_sort_time must exceed the distance in metres, so near arrays are
  // sorted more often: one 500 m away waits a further 500 ms after its interval.
  if (!(static_cast<float>(g_world.now_ms - next_sort_time) > camera_distance)) return false;
  if (count <= 0 || !sort_entries) return false;
  if (drawn_count == 0) {
    drawn_count = (draw_all || light_mode) ? count
                                           : static_cast<int32_t>(static_cast<float>(count) * g_world.array_complexity);
    drawn_count = std::clamp(drawn_count, 0, count);
    for (int32_t i = 0; i < count; ++i) sort_entries[static_cast<size_t>(i)].element = i;
  }
  sort_by_view_depth(tables_of(*this), drawn_count, world_position(), *g_world.view_globals.view);
  next_sort_time = g_world.now_ms + sort_interval_ms;
  for (int32_t i = 0; i < drawn_count; ++i)
    sorted_positions[static_cast<size_t>(i)] = positions[static_cast<size_t>(sort_entries[static_cast<size_t>(i)].element)];
  return true;
}

// ---------------------------------------------------------------- picking

bool array::intersect_ray(vec3 direction, vec3 origin, frame** out, float* distance) {
  // Without drawable elements the array answers as a plain frame.
  if (!active || !pickable || count <= 0) return frame::intersect_ray(direction, origin, out, distance);
  const vec3 offset = world_position() - origin;
  // For a unit direction, the length of the cross product is the distance from the ray's line to
  // the frame, so a miss of the bounding sphere is settled before any quad is tested.
  if (vec3_length(vec3_cross(offset, direction)) > frame::radius) return false;
  // Outside a nearest search the limit starts afresh here; within one it holds the best hit so
  // far, which these elements must beat.
  if (!g_world.pick_nearest) g_world.nearest_distance = 1000000.0f;
  bool hit = false;
  mat4 m = *g_world.view_globals.rotation_y;
  const int32_t n = std::clamp(drawn_count, 0, count);
  for (int32_t i = 0; i < n; ++i) {
    const vec3 p = world_position() + positions[static_cast<size_t>(i)];
    // Tests upright quads turned to the camera's heading; lean and height scale are left out.
    m.m[3][0] = p.x, m.m[3][1] = p.y, m.m[3][2] = p.z;
    for (int t = 0; t < 2; ++t) {
      vec3 v[3];
      for (int c = 0; c < 3; ++c) {
        const quad_vertex& q = quad[t * 3 + c];
        transform_point(&v[c], {q.x, q.y, q.z}, m);
      }
      float d = 0;
      if (!intersect_ray_triangle(origin, direction, v[0], v[1], v[2], &d)) continue;
      // The triangle test gives distances ahead of the origin as negative, so the sign is turned
      // for the comparison and turned back for the caller.
      const float along = -d;
      if (along > 0 && along < g_world.nearest_distance) {
        g_world.hit_normal = vec3_normalize(vec3_cross(v[1] - v[0], v[2] - v[0]));
        g_world.nearest_distance = along;
        if (out) *out = this;
        hit = true;
      }
    }
  }
  if (g_world.pick_nearest || !hit) return frame::intersect_ray(direction, origin, out, distance);
  if (distance) *distance = -g_world.nearest_distance;
  return true;
}

// ---------------------------------------------------------------- release

void array::release() {
  frame::release();
  release_look();
  free_elements();
}

hresult create_array(frame* parent, array** out) { return create_owned_frame(parent, out); }

hresult delete_array(frame** f) {
  // A null address or an empty pointer counts as success. Otherwise the frame leaves its parent
  // before it is released and destroyed, so the parent does not keep a pointer to it.
  if (!f || !*f) return S_OK;
  frame* p = *f;
  p->detach();
  p->release();
  delete p;
  *f = nullptr;
  return S_OK;
}
