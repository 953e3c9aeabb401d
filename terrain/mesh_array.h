#pragma once
// A mesh array: one .x model scattered many times, drawn as the model
// itself nearer than the scene's model detail distance and as billboards of
// its impostor picture beyond it. No loader creates one; it is offered for
// arrays of models that must show their geometry close by. Main thread
// only.
#include <cstdint>
#include <memory>

#include "platform/gfx/gfx_types.h"
#include "platform/math/math.h"
#include "platform/result.h"
#include "scene_graph/frame.h"
#include "terrain/array.h"

struct mesh;

struct mesh_array : frame {
  std::unique_ptr<array_sort_entry[]> sort_entries;
  int32_t next_sort_time = 0;
  bool sways = true;
  bool is_dry = true;
  int32_t capacity = 0;
  int32_t count = 0;
  int32_t drawn_count = 0;
  // Scatter half-size, m (the frame's bounding radius is frame::radius).
  float radius = 100.0f;
  float width = 10.0f;
  float height = 10.0f;
  float sway_rate = 1.0f;
  std::unique_ptr<float[]> sway_sin;
  std::unique_ptr<float[]> scale;
  std::unique_ptr<float[]> sway_cos;
  mat4 model_scale;
  std::unique_ptr<vec3[]> positions;
  gfx_material material{{1, 1, 1, 1}, {1, 1, 1, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}, 0};
  mesh* model = nullptr;
  int32_t alpha_reference = 8;
  quad_vertex quad[6] = {};
  mat4 element_matrix;
  // One draw per far element instead of one instanced draw.
  bool one_by_one = false;
  // What the last plain draw drew: billboards and models.
  int32_t billboards_drawn = 0;
  int32_t models_drawn = 0;

  mesh_array();
  ~mesh_array() override;

  bool load(const char* model_path);
  // As array::sort: true when the order was made anew; the update refreshes
  // the impostor after it.
  bool sort();

  void release() override;
  void render() override;
  void update() override;
  bool intersect_ray(vec3 direction, vec3 origin, frame** out, float* distance) override;

  // The view test of a near element: its point within the view cone
  // widened by the margin (m).
  static bool in_view_cone(vec3 p, float margin);

 private:
  void free_elements();
  void draw_plain();
  void draw_with_shader();
  // Entries in draw order from which elements are nearer than the model
  // detail distance.
  int32_t first_near_entry() const;
  // The full models of the entries from `near_from` on that stand in the
  // view cone, leaning with the sway; the effect path is the under-water
  // one. Returns how many were drawn.
  int32_t draw_near_models(const vec3& origin, int32_t near_from, bool with_effect);
};

// A new owned mesh array attached to `parent` (when given); E_FAIL when
// allocation fails (*out null). delete_array deletes it.
hresult create_mesh_array(frame* parent, mesh_array** out);
