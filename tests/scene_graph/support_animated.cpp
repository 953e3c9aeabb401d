/*
 * Builds two small animated scenes in memory and supplies the numbers their tests compare against.
 * The scene builders fill an x_scene with frames, meshes and animation sets, using turn_key and
 * moved for the keys. For the skinned bar, two_bone_bent_positions holds positions worked out by
 * hand, while device_blended_position redoes the vertex blending of a recorded draw, so a test can
 * hold one against the other.
 */
#include "support_animated.h"

#include <cmath>

#include "platform/math/math.h"
#include "support_models.h"

namespace {

constexpr float pi = 3.14159265f;

// Keys hold the conjugate of the rotation, as files do.
x_rotation_key turn_key(uint32_t time, vec3 axis, float degrees) {
  return {time, quat_conjugate(quat_rotation_axis(axis, degrees * pi / 180))};
}

// Two equal keys hold the target still at one place. At 4800 ticks a second they span exactly one
// second.
x_animation moved(const char* target, vec3 at) {
  x_animation a;
  a.name = std::string("move_") + target;
  a.target = target;
  a.position_keys = {{0, at}, {4800, at}};
  return a;
}

}  // namespace

x_scene two_bone_scene(const char* texture) {
  x_scene s;
  uint32_t a = x_add_frame(s, "bone_a", x_none, mat4_identity());
  x_add_frame(s, "bone_b", a, mat4_translation(1, 0, 0));
  uint32_t holder = x_add_frame(s, "skin_holder", x_none, mat4_identity());
  x_mesh bar;
  bar.name = "bar";
  // Each x adds its upper vertex, then its lower one, so x = 1 yields vertices 2 and 3. The faces
  // and the skin weights below count on this order.
  for (float x : {0.0f, 1.0f, 2.0f}) {
    bar.positions.push_back({x, 0.1f, 0});
    bar.positions.push_back({x, -0.1f, 0});
    bar.texcoords.push_back({x / 2, 0});
    bar.texcoords.push_back({x / 2, 1});
  }
  // Seen from -z, clockwise: the front faces the camera of the tests.
  x_mesh_add_face(bar, {1, 0, 2, 3});
  x_mesh_add_face(bar, {3, 2, 4, 5});
  bar.face_materials = {0, 0};
  bar.materials = {plain_material(0.8f, 0.6f, 0.4f, 1, texture)};
  x_skin_weights wa, wb;
  wa.bone_name = "bone_a";
  wa.offset = mat4_identity();
  wa.vertices = {0, 1, 2, 3};
  wa.weights = {1, 1, 0.5f, 0.5f};
  wb.bone_name = "bone_b";
  // Undoes the rest position of bone_b: vertex (2, 0.1, 0) becomes (1, 0.1, 0) relative to the
  // bone.
  wb.offset = mat4_translation(-1, 0, 0);
  wb.vertices = {2, 3, 4, 5};
  wb.weights = {0.5f, 0.5f, 1, 1};
  bar.skin_weights = {wa, wb};
  bar.skin_header = {true, 2, 2, 2};
  x_add_mesh(s, std::move(bar), holder);

  s.ticks_per_second = 4800;
  s.has_ticks_per_second = true;
  x_animation bend;
  bend.name = "bend_b";
  bend.target = "bone_b";
  bend.rotation_keys = {turn_key(0, {0, 0, 1}, 0), turn_key(2400, {0, 0, 1}, 90), turn_key(4800, {0, 0, 1}, 0)};
  s.animation_sets.push_back({"bend", {bend}});
  s.animation_sets.push_back({"low", {moved("bone_a", {0, 0, 0})}});
  s.animation_sets.push_back({"high", {moved("bone_a", {0, 10, 0})}});
  return s;
}

// For the end vertex, (1, 0.1, 0) relative to bone_b turns into (-0.1, 1, 0) and lands at (0.9, 1,
// 0). The upper middle vertex averages (1, 0.1, 0) from bone_a with (0.9, 0, 0) from bone_b,
// giving (0.95, 0.05, 0).
std::vector<bent_vertex> two_bone_bent_positions() {
  return {
      {{0, 0.1f, 0}, {0, 0.1f, 0}},        {{0, -0.1f, 0}, {0, -0.1f, 0}},
      {{1, 0.1f, 0}, {0.95f, 0.05f, 0}},   {{1, -0.1f, 0}, {1.05f, -0.05f, 0}},
      {{2, 0.1f, 0}, {0.9f, 1, 0}},        {{2, -0.1f, 0}, {1.1f, 1, 0}},
  };
}

vec3 device_blended_position(const gfx_recorded_draw& draw, const gfx_decoded_vertex& v) {
  uint32_t blend = draw.render_states[RS_VERTEXBLEND];
  // A state of n weights uses n + 1 matrices, so 1 means two; VBF_0WEIGHTS does not fit that count
  // and is mapped to one.
  uint32_t matrices = blend == VBF_0WEIGHTS ? 1 : blend + 1;
  bool indexed = draw.render_states[RS_INDEXEDVERTEXBLENDENABLE] != 0;
  vec3 p{v.position.x, v.position.y, v.position.z}, out{};
  float rest = 1;
  for (uint32_t k = 0; k < matrices; ++k) {
    // The last matrix takes what the stored weights leave of 1, so a single stored 0.5 gives 0.5
    // and 0.5.
    float w = k + 1 < matrices ? v.blend_weights[k] : rest;
    rest -= w;
    // Indices are packed a byte each, lowest first: 0x0201 selects matrix 1, then matrix 2.
    uint32_t index = indexed ? (v.blend_indices >> (8 * k)) & 0xFF : k;
    // NaN fails every nearness check, so an index outside the palette cannot pass as a position.
    if (index >= draw.blend_matrices.size()) return {NAN, NAN, NAN};
    out = out + vec3_transform_coord(p, draw.blend_matrices[index]) * w;
  }
  return out;
}

x_scene spinner_scene(const char* texture) {
  x_scene s;
  uint32_t post = x_add_frame(s, "post", x_none, mat4_identity());
  x_mesh pole;
  pole.materials = {plain_material(0.5f, 0.5f, 0.5f, 1, texture)};
  add_box(pole, {-0.1f, 0, -0.1f}, {0.1f, 2, 0.1f}, 0);
  x_add_mesh(s, std::move(pole), post);
  uint32_t spinner = x_add_frame(s, "spinner", post, mat4_translation(0, 2, 0));
  x_mesh bar;
  bar.materials = {plain_material(0.9f, 0.9f, 0.9f, 1)};
  add_box(bar, {-1, -0.1f, -0.05f}, {1, 0.1f, 0.05f}, 0);
  x_add_mesh(s, std::move(bar), spinner);
  x_animation turn;
  turn.name = "turn";
  turn.target = "spinner";
  // The middle key settles which way round the half turn goes.
  turn.rotation_keys = {turn_key(0, {0, 1, 0}, 0), turn_key(10, {0, 1, 0}, 90), turn_key(20, {0, 1, 0}, 180)};
  s.animation_sets.push_back({"scan", {turn}});
  return s;
}
