#pragma once
// Drawing shared by the array, the decal and the mesh array: element
// placement with sway, the quad states, light sprites, layered fog, and the
// batch of camera-facing quads that goes to the device as one instanced
// draw (or one draw per element).
#include <cstdint>
#include <vector>

#include "platform/gfx/gfx_types.h"
#include "platform/math/math.h"

class gfx_device;
class gfx_texture;
struct quad_vertex;

// The leaning vector of an element whose sway test height is given (world
// m): the water's motion (current and surge) when the sea lies above it,
// scaled by 0.05 x the sway rate when `scale_water`; else the wind times
// that factor.
vec3 element_lean(float sway_rate, float test_height, bool scale_water);
// The second row of an element's matrix: (V.x (s + 1), q, V.z (s + 1))
// when it sways, else the camera heading rotation's.
vec3 element_up(bool sways, vec3 lean, float s, float q);
// The camera's heading rotation with the row and the position put in.
mat4 element_matrix_from(vec3 world_position, vec3 up);

void set_quad_states(gfx_device* d, int32_t alpha_reference, uint32_t ambient, const gfx_material& material,
                     gfx_texture* texture);
void restore_quad_states(gfx_device* d);
void begin_light_sprites(gfx_device* d);
void end_light_sprites(gfx_device* d);
// sqrt(max(0.02 x view factor x distance, 1)).
float light_sprite_scale(float camera_distance);
// Fog density (per metre) between an element and the camera across the
// top of the fog layer (world heights, m).
float layered_fog_density(float element_height, float camera_height, float fog_top);

// The quads of one draw in their order: position, second row, alpha
// (0..255) and fog density (0: the device's).
struct element_instances {
  std::vector<gfx_instance> items;
  void clear() { items.clear(); }
  void add(vec3 position, vec3 up, uint32_t alpha, float fog_density);
  int32_t size() const { return static_cast<int32_t>(items.size()); }
};
// Test-only: the instanced draws go to the device's plain instanced draw
// (draw_primitive_up_instanced), which sends every instance, those outside
// the view too, as before the view test; the pictures of both are compared.
extern bool g_array_draws_every_instance;
// The batch the frames fill while drawing (kept, so its room stays).
element_instances& frame_draw_batch();
// Draws the batch with the quad: one instanced draw, or with `one_by_one`
// one draw per element with its own world matrix, vertex alpha and fog
// density. Returns the draw calls made.
// Registers of the array programs that every shader draw sets: the view
// projection (c0..c3), the sun's direction, diffuse and ambient (c4..c6),
// the eye with the shadow reach (c7), the fade row (c8; `fade` is 1 / r^2
// of a camera-following field, else 0) and the caustics matrix (c18..c21).
void set_array_program_constants(gfx_device* d, float fade);
// What the under-water programs read besides: fog off, the water's reach
// (c16), the far shadow map's light matrix (c22..c25), the water colour
// near and deep (pixel c4, c5), the caustic frame in stage 1 and the far
// shadow map in stage 2. The caller empties stages 1 and 2 afterwards.
void set_under_water_constants(gfx_device* d);
// The same through the array programs (constants c12..c15 and c17 as they
// read them); `element_matrix` is the scratch the array keeps.
void draw_instances_with_shader(gfx_device* d, const quad_vertex* quad, const element_instances& batch,
                                bool under_water, bool one_by_one, mat4* element_matrix);
int32_t draw_element_instances(gfx_device* d, const quad_vertex* quad, const element_instances& batch,
                               bool one_by_one);
