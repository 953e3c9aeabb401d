// The mesh array: scatter at load, sway and draw order, the far elements
// as impostor billboards (one instanced draw) and the near ones as the
// model, under water through the array programs and the mesh effect.
#include "terrain/mesh_array.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "app/globals.h"
#include "platform/gfx/gfx.h"
#include "platform/random.h"
#include "scene_graph/mesh.h"
#include "scene_graph/owned_frames.h"
#include "terrain/array_support.h"
#include "terrain/array_frames_draw.h"

namespace {

using namespace array_support;

// The value of g_app.shadow_mode for which render() takes the shader path instead of the plain
// one.
constexpr int32_t under_water_pass = 2;

// The translation sits in row 3 of the matrix, because points are row vectors here.
vec3 camera_position() {
  const mat4& w = *g_world.view_globals.world;
  return {w.m[3][0], w.m[3][1], w.m[3][2]};
}

// Raw pointers lent to the shared helpers. They go stale once load() or free_elements() replaces
// the tables, so take them afresh for each call.
element_tables tables_of(mesh_array& a) {
  return {a.sort_entries.get(), a.sway_sin.get(), a.scale.get(), a.sway_cos.get(), a.positions.get()};
}

// Truncates, so 3 elements at a complexity of 0.5 give 1. The clamp keeps a factor above 1 from
// running past the tables.
int32_t complexity_count(int32_t count) {
  return std::clamp(static_cast<int32_t>(static_cast<float>(count) * g_world.array_complexity), 0, count);
}

}  // namespace

mesh_array::mesh_array() {
  type = frame_type_mesh_array;
  set_name("mesh_array");
  model_scale = mat4_identity();
}

// The qualified name says which release() runs: in a destructor a virtual call would not reach a
// further derived class anyway.
mesh_array::~mesh_array() { mesh_array::release(); }

// The counts go to 0 together with the tables, since the loops elsewhere trust the counts before
// they index.
void mesh_array::free_elements() {
  sort_entries.reset();
  sway_sin.reset();
  scale.reset();
  sway_cos.reset();
  positions.reset();
  capacity = count = drawn_count = 0;
}

// Set width, height, radius and count before the call; they size the model, the quad and the
// tables. Only a null path returns false: a model that is not found, or a lack of memory for the
// elements, still returns true.
bool mesh_array::load(const char* model_path) {
  if (!model_path) return false;
  g_world.find_or_load_mesh(&model, model_path);
  if (model) {
    set_name(model->name);
    if (!(model->impostor_slot && *model->impostor_slot)) model->create_impostor();
    // Stretches the model's box to the array's size, with width serving both x and z. A model 2 m
    // wide and 5 m tall in a 10 by 10 array is scaled by 5 across and 2 upward. The 0.001 floor
    // keeps a flat model from dividing by zero.
    const vec3 extent = model->local_box_max - model->local_box_min;
    model_scale = mat4_scaling(width / std::max(extent.x, 0.001f), height / std::max(extent.y, 0.001f),
                               width / std::max(extent.z, 0.001f));
  }
  width = std::max(width, least_element_size);
  height = std::max(height, least_element_size);
  sway_rate = element_sway_rate(height);
  build_element_quad(quad, width, height);
  count = std::clamp(count, 0, array_element_limit);
  if (count > 0) {
    // The tables other than sort_entries are indexed by element number; sort_entries holds those
    // numbers in draw order.
    sort_entries = zeroed<array_sort_entry>(count);
    sway_sin = zeroed<float>(count);
    scale = zeroed<float>(count);
    sway_cos = zeroed<float>(count);
    positions = zeroed<vec3>(count);
    // One failed table drops them all, and the zero count carries the load on with an empty array.
    if (!sort_entries || !sway_sin || !scale || !sway_cos || !positions) {
      g_app.log_message("%s: no memory for %d elements", name, count);
      free_elements();
    } else {
      capacity = count;
    }
  }
  // The scatter below reads world_position(), so the frame's matrix has to be current first.
  update_world();
  // The scatter may return a smaller count; capacity keeps the allocated size.
  count = scatter_on_levelled_ground(tables_of(*this), count, radius, world_position(), height, is_dry);
  // The box as the array's, kept only as the frame's box.
  frame::radius = element_box(positions.get(), count, height, &box_min, &box_max);
  return true;
}

bool mesh_array::sort() {
  camera_distance = vec3_length(camera_position() - world_position());
  // The further the camera, the rarer the sort: an array 300 m away waits until 300 ms past
  // next_sort_time, one at 20 m only 20 ms.
  if (!(static_cast<float>(g_world.now_ms - next_sort_time) > camera_distance)) return false;
  if (count <= 0 || !sort_entries) return false;
  // The tables start zeroed, so the entries are numbered before the first sort. All count of them
  // are numbered, not just the drawn ones, so that a later rise in drawn_count meets valid element
  // numbers.
  if (drawn_count == 0) {
    drawn_count = complexity_count(count);
    for (int32_t i = 0; i < count; ++i) sort_entries[static_cast<size_t>(i)].element = i;
  }
  sort_by_view_depth(tables_of(*this), drawn_count, world_position(), *g_world.view_globals.view);
  next_sort_time = g_world.now_ms + sort_interval_ms;
  return true;
}

void mesh_array::update() {
  if (count > 0 && visible) {
    if (!g_app.paused && sways)
      advance_sway(tables_of(*this), std::clamp(drawn_count, 0, count),
                   element_sway_step(g_world.frame_time, sway_rate));
    if (model && !(model->impostor_slot && *model->impostor_slot)) model->create_impostor();
    // sort() stands first so that the order is renewed even without a model. The impostor is
    // refreshed only with a new order, which ties its cost to the sort's pace.
    if (sort() && model) model->update_impostor();
  }
  frame::update();
}

void mesh_array::render() {
  frame::render();
  if (count <= 0 || !visible) return;
  // next_sort_time stays 0 until a sort succeeds, so an array rendered before its first update is
  // given an order here.
  if (next_sort_time == 0) sort();
  if (g_app.shadow_mode == under_water_pass)
    draw_with_shader();
  else
    draw_plain();
}

// Relies on the entries running from far to near. Depths of 900, 400, 120 and 50 with a detail
// distance of 150 give 2: entries 0 and 1 are billboards, the rest models. With nothing near it
// returns drawn_count, which leaves the model loop empty.
int32_t mesh_array::first_near_entry() const {
  const float detail = model_detail_distance();
  int32_t j = 0;
  while (j < drawn_count && !(sort_entries[static_cast<size_t>(j)].depth < detail)) ++j;
  return j;
}

bool mesh_array::in_view_cone(vec3 p, float margin) {
  vec3 v;
  transform_point(&v, p, *g_world.view_globals.view);
  // More than the margin behind the camera plane: no part of the element reaches the view.
  if (v.z < -margin) return false;
  // Within the margin behind the plane the element is kept, and the division below never meets a
  // zero or negative z.
  if (v.z <= 0) return true;
  // A point 30 m right and 40 m up at a depth of 100 m is 50 m off the axis; a margin of 10 makes
  // that 40 / 100 = 0.4, which must be below the view factor.
  return (std::sqrt(v.x * v.x + v.y * v.y) - margin) / v.z < camera_view_factor();
}

void mesh_array::draw_plain() {
  gfx_device* d = g_app.device;
  if (!d || !sort_entries) return;
  // Taken again at each draw, so a change of array_complexity shows without waiting for a sort.
  drawn_count = complexity_count(count);
  gfx_texture* impostor = model && model->impostor_slot ? *model->impostor_slot : nullptr;
  set_quad_states(d, alpha_reference, g_app.ambient_colour, material, impostor);
  const vec3 origin = world_position();
  const int32_t near_from = first_near_entry();
  element_instances& batch = frame_draw_batch();
  // The batch is borrowed by reference, so anything left from an earlier use is dropped first.
  batch.clear();
  for (int32_t j = 0; j < near_from; ++j) {
    const size_t e = static_cast<size_t>(sort_entries[static_cast<size_t>(j)].element);
    const vec3 w = origin + positions[e];
    const vec3 lean = element_lean(sway_rate, w.y + height, true);
    batch.add(w, element_up(sways, lean, sway_sin[e], scale[e]), 255, 0);
  }
  billboards_drawn = batch.size();
  draw_element_instances(d, quad, batch, one_by_one);
  // The quad states are undone before the models are drawn, so that they do not inherit them.
  restore_quad_states(d);
  models_drawn = draw_near_models(origin, near_from, false);
}

void mesh_array::draw_with_shader() {
  gfx_device* d = g_app.device;
  if (!d || !sort_entries) return;
  drawn_count = complexity_count(count);
  gfx_vertex_shader* vs = g_world.array_under_water_vertex_shader;
  gfx_pixel_shader* ps = g_world.array_under_water_pixel_shader;
  const vec3 origin = world_position();
  const int32_t near_from = first_near_entry();
  // Without both programs the billboards are skipped, but the near models below are still drawn.
  if (vs && ps) {
    d->set_render_state(RS_ALPHAREF, static_cast<uint32_t>(alpha_reference));
    d->set_render_state(RS_CULLMODE, CULL_NONE);
    d->set_material(&material);
    d->set_texture(0, model && model->impostor_slot ? *model->impostor_slot : nullptr);
    d->set_fvf(quad_vertex_fvf);
    // The array's under-water set-up, so that nothing an earlier draw left
    // in the programs' registers or stages shades the billboards.
    set_array_program_constants(d, 0.0f);
    set_under_water_constants(d);
    d->set_vertex_shader(vs);
    d->set_pixel_shader(ps);
    element_instances& batch = frame_draw_batch();
    batch.clear();
    for (int32_t j = 0; j < near_from; ++j) {
      const size_t e = static_cast<size_t>(sort_entries[static_cast<size_t>(j)].element);
      const vec3 w = origin + positions[e];
      const vec3 lean = element_lean(sway_rate, w.y + height, false);
      batch.add(w, element_up(sways, lean, sway_sin[e], scale[e]), 255, 0);
    }
    draw_instances_with_shader(d, quad, batch, true, one_by_one, &element_matrix);
    // Fog, programs, extra texture stages, alpha reference and culling are reset here, before the
    // near models would start from the billboards' settings.
    d->set_render_state(RS_FOGTABLEMODE, FOG_EXP);
    d->set_render_state(RS_FOGVERTEXMODE, FOG_NONE);
    d->set_render_state(RS_FOGENABLE, 1);
    d->set_vertex_shader(nullptr);
    d->set_pixel_shader(nullptr);
    d->set_texture(1, nullptr);
    d->set_texture(2, nullptr);
    d->set_render_state(RS_ALPHAREF, 1);
    d->set_render_state(RS_CULLMODE, static_cast<uint32_t>(g_app.cull_normal));
  }
  draw_near_models(origin, near_from, true);
}

int32_t mesh_array::draw_near_models(const vec3& origin, int32_t near_from, bool with_effect) {
  if (!model || !model->loaded()) return 0;
  // One matrix serves all elements. Its translation row is overwritten for each, and its up row
  // too when the array sways, so nothing carries over from the element before.
  mat4 w = model_scale * world;
  const float m = model_scale.m[1][1];
  // The larger side, so an element whose base point is just outside the cone but whose body
  // reaches in is still drawn.
  const float margin = std::max(width, height);
  int32_t drawn = 0;
  for (int32_t j = near_from; j < drawn_count; ++j) {
    const size_t e = static_cast<size_t>(sort_entries[static_cast<size_t>(j)].element);
    const vec3 p = origin + positions[e];
    if (!in_view_cone(p, margin)) continue;
    w.m[3][0] = p.x, w.m[3][1] = p.y, w.m[3][2] = p.z;
    if (sways) {
      // Above water the lean scales with the height over it.
      const vec3 lean = element_lean(sway_rate, p.y + height, !with_effect) * m;
      // Row 1 is where the model's up axis goes. Changing it shears the top sideways while points
      // at y = 0 stay put. With sway_sin at -1 the model is upright, at 0 it leans by lean, at 1
      // by twice that.
      w.m[1][0] = lean.x * (sway_sin[e] + 1.0f);
      w.m[1][1] = m * scale[e];
      w.m[1][2] = lean.z * (sway_sin[e] + 1.0f);
    }
    if (with_effect)
      model->draw_with_effect(w);
    else
      model->draw_at(w);
    ++drawn;
  }
  return drawn;
}

// Picks against the billboard quads, near elements included, not against the model's triangles.
bool mesh_array::intersect_ray(vec3 direction, vec3 origin, frame** out, float* distance) {
  if (!active || !pickable || count <= 0) return frame::intersect_ray(direction, origin, out, distance);
  const vec3 offset = world_position() - origin;
  // The length of the cross product is the distance from the centre to the ray's line only for a
  // direction of unit length. The radius is the frame's bounding one, not the scatter half-size.
  if (vec3_length(vec3_cross(offset, direction)) > frame::radius) return false;
  // Without pick_nearest this search starts afresh; with it, the best distance found by earlier
  // frames stands and has to be beaten.
  if (!g_world.pick_nearest) g_world.nearest_distance = 1000000.0f;
  bool hit = false;
  const int32_t n = std::clamp(drawn_count, 0, count);
  for (int32_t i = 0; i < n; ++i) {
    const mat4 m = element_matrix_from(world_position() + positions[static_cast<size_t>(i)],
                                       element_up(false, {}, 0, 1.0f));
    for (int t = 0; t < 2; ++t) {
      vec3 v[3];
      for (int c = 0; c < 3; ++c) transform_point(&v[c], {quad[t * 3 + c].x, quad[t * 3 + c].y, quad[t * 3 + c].z}, m);
      float d = 0;
      if (!intersect_ray_triangle(origin, direction, v[0], v[1], v[2], &d)) continue;
      // A hit ahead of the origin comes back as a negative d, so the sign is turned before the
      // comparison.
      if (-d > 0 && -d < g_world.nearest_distance) {
        g_world.hit_normal = vec3_normalize(vec3_cross(v[1] - v[0], v[2] - v[0]));
        g_world.nearest_distance = -d;
        if (out) *out = this;
        hit = true;
      }
    }
  }
  // In nearest mode the base search goes on even after a hit, so that it can still offer something
  // closer.
  if (g_world.pick_nearest || !hit) return frame::intersect_ray(direction, origin, out, distance);
  // Handed back negative, the same sign the triangle test gives.
  if (distance) *distance = -g_world.nearest_distance;
  return true;
}

// A second call, such as the destructor's after an explicit one, finds no model and no tables and
// changes nothing.
void mesh_array::release() {
  if (model) g_world.release_mesh(model);
  model = nullptr;
  free_elements();
}

hresult create_mesh_array(frame* parent, mesh_array** out) { return create_owned_frame(parent, out); }
