/*
 * Builds two animated scenes and writes them as text .x files: a mast with a turning antenna, and
 * a skinned figure with two animation sets. The radar is plain boxes hung on two frames. The
 * figure starts from one bone table, which supplies the frames, the skin offsets and the animation
 * targets, so the three agree by name and position. Tubes of weighted rings form its skin, and the
 * per-vertex weights are turned into per-bone lists once the last tube is in. The material, key
 * and box helpers sit outside the unnamed namespace because other model builders call them too.
 */
#include "tools/datagen/animated_models.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/math/math.h"
#include "platform/xfile/x_writer.h"
#include "tools/datagen/mesh_normals.h"

x_material model_material(float r, float g, float b) {
  x_material m;
  m.diffuse = {r, g, b, 1};
  m.power = 12;
  m.specular = {0.2f, 0.2f, 0.2f, 1};
  m.emissive = {0, 0, 0, 1};
  return m;
}

// Keys store the conjugate of the rotation they turn a frame by, as model
// files do.
x_rotation_key model_turn_key(uint32_t time, vec3 axis, float angle) {
  return {time, quat_conjugate(quat_rotation_axis(axis, angle))};
}

// Corner i takes the high x, y or z where bit 0, 1 or 2 of i is set, so corner 5 is (hi.x, lo.y,
// hi.z). The side table relies on that numbering, and on `lo` being below `hi` on each axis:
// swapping one pair would turn the winding inside out while the normals stayed put.
void add_model_box(x_mesh& m, vec3 lo, vec3 hi, uint32_t material_index) {
  // Taken before the corners go in, so that a second box in the same mesh indexes its own: the
  // radar's housing starts at 8.
  auto base = static_cast<uint32_t>(m.positions.size());
  for (int i = 0; i < 8; ++i) m.positions.push_back({(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z});
  const uint32_t sides[6][4] = {{0, 2, 3, 1}, {5, 7, 6, 4}, {4, 6, 2, 0}, {1, 3, 7, 5}, {4, 0, 1, 5}, {2, 6, 7, 3}};
  const vec3 outward[6] = {{0, 0, -1}, {0, 0, 1}, {-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}};
  for (int i = 0; i < 6; ++i) {
    const uint32_t* s = sides[i];
    auto n = static_cast<uint32_t>(m.normals.size());
    m.normals.push_back(outward[i]);
    x_mesh_add_face(m, {base + s[0], base + s[1], base + s[2], base + s[3]}, {n, n, n, n});
    m.face_materials.push_back(material_index);
  }
}

namespace {

// ---------------------------------------------------------------- radar

x_scene make_radar() {
  x_scene s;
  uint32_t mast = x_add_frame(s, "mast", x_none, mat4_identity());
  x_mesh post;
  post.name = "post";
  post.materials = {model_material(0.85f, 0.85f, 0.82f), model_material(0.25f, 0.25f, 0.28f)};
  add_model_box(post, {-0.08f, 0, -0.08f}, {0.08f, 3.0f, 0.08f}, 0);
  add_model_box(post, {-0.2f, 3.0f, -0.2f}, {0.2f, 3.25f, 0.2f}, 1);
  x_add_mesh(s, std::move(post), mast);

  // The antenna turns about the mast's axis on top of the housing.
  uint32_t antenna = x_add_frame(s, "antenna", mast, mat4_translation(0, 3.25f, 0));
  // In the antenna's space y = 0 is the top of the housing. Both boxes are centred on x = z = 0,
  // so they spin in place.
  x_mesh bar;
  bar.name = "scanner";
  bar.materials = {model_material(0.95f, 0.95f, 0.95f), model_material(0.1f, 0.1f, 0.1f)};
  add_model_box(bar, {-0.05f, 0, -0.05f}, {0.05f, 0.15f, 0.05f}, 1);
  add_model_box(bar, {-0.9f, 0.15f, -0.06f}, {0.9f, 0.3f, 0.06f}, 0);
  x_add_mesh(s, std::move(bar), antenna);

  // The keys run from tick 0 to tick 120. At a full turn the quaternion is the negative of the
  // first one but the same orientation, and each neighbouring pair is only a quarter turn apart,
  // which keeps the direction of turning unambiguous.
  x_animation turn;
  turn.name = "turn_antenna";
  turn.target = "antenna";
  // A quarter turn every 30 ticks; the last key closes the circle.
  for (uint32_t k = 0; k <= 4; ++k) turn.rotation_keys.push_back(model_turn_key(30 * k, {0, 1, 0}, 0.5f * math_pi * k));
  turn.has_options = true;
  s.animation_sets.push_back({"scan", {turn}});
  return s;
}

// ---------------------------------------------------------------- figure
//
// About 1.8 m tall, facing +z, feet at y = 0. Bones are frames placed by
// translations only, so each bone's offset is minus its position in the
// rest pose.

enum bone_id { hips, spine, head, arm_l, arm_r, leg_l, leg_r, bone_total };

struct bone_def {
  const char* name;
  int parent;
  vec3 at;  // relative to the parent
};

// A parent must stand before its children, because make_figure looks up the parent's frame while
// it walks this table in order. The order must also match bone_id, which indexes it.
constexpr bone_def bones[bone_total] = {
    {"hips", -1, {0, 0.9f, 0}},        {"spine", hips, {0, 0.1f, 0}},   {"head", spine, {0, 0.55f, 0}},
    {"arm_l", spine, {-0.24f, 0.43f, 0}}, {"arm_r", spine, {0.24f, 0.43f, 0}}, {"leg_l", hips, {-0.1f, 0, 0}},
    {"leg_r", hips, {0.1f, 0, 0}},
};

// Sums the offsets up the parent chain until the -1 of the root. For the head that is 0.55 + 0.1 +
// 0.9, so y = 1.55.
vec3 rest_position(int bone) {
  vec3 p{};
  for (int b = bone; b >= 0; b = bones[b].parent) p = p + bones[b].at;
  return p;
}

// A ring of a tube: its centre and the bone weights of its vertices.
struct ring {
  vec3 centre;
  std::array<float, bone_total> weights{};
};

// Bones not listed keep weight 0. Nothing normalises the rest, so the listed weights must add up
// to 1.
ring make_ring(vec3 centre, std::initializer_list<std::pair<int, float>> weights) {
  ring r;
  r.centre = centre;
  for (auto [b, w] : weights) r.weights[static_cast<size_t>(b)] = w;
  return r;
}

// Gathers tubes into one mesh. `vertex_weights` runs parallel to `mesh.positions`, one entry a
// vertex, so vertices may be added only together with their weights. Call finish() once, after the
// last tube.
struct skin_builder {
  x_mesh mesh;
  std::vector<std::array<float, bone_total>> vertex_weights;

  // A square tube through the rings, half-width `half`, closed at both
  // ends; rings run along y (up or down).
  void add_tube(const std::vector<ring>& rings, float half, uint32_t material_index) {
    // First vertex of each ring. Four rings, as in the torso, give 16 vertices, 12 wall faces and
    // 2 end caps.
    std::vector<uint32_t> starts;
    for (const ring& r : rings) {
      starts.push_back(static_cast<uint32_t>(mesh.positions.size()));
      const float corners[4][2] = {{-half, -half}, {half, -half}, {half, half}, {-half, half}};
      for (const auto& c : corners) {
        mesh.positions.push_back({r.centre.x + c[0], r.centre.y, r.centre.z + c[1]});
        vertex_weights.push_back(r.weights);
      }
    }
    // Only the first and last ring are compared, so the heights between must run steadily one way
    // and the list must not be empty. The arms are listed downwards, 1.43 to 0.82, and the swap
    // below still makes `a` the lower ring, which keeps the walls facing outwards.
    bool upward = rings.back().centre.y > rings.front().centre.y;
    for (size_t i = 0; i + 1 < rings.size(); ++i) {
      uint32_t a = upward ? starts[i] : starts[i + 1], b = upward ? starts[i + 1] : starts[i];
      for (uint32_t k = 0; k < 4; ++k) {
        uint32_t k1 = (k + 1) % 4;
        // Clockwise seen from outside, the lower ring first.
        x_mesh_add_face(mesh, {a + k, b + k, b + k1, a + k1});
        mesh.face_materials.push_back(material_index);
      }
    }
    // The caps use opposite corner orders, since one is seen from below and the other from above.
    uint32_t low = upward ? starts.front() : starts.back(), high = upward ? starts.back() : starts.front();
    x_mesh_add_face(mesh, {low + 0, low + 1, low + 2, low + 3});
    mesh.face_materials.push_back(material_index);
    x_mesh_add_face(mesh, {high + 3, high + 2, high + 1, high + 0});
    mesh.face_materials.push_back(material_index);
  }

  // Turns the weights stored by vertex into the lists by bone that the skin data wants, and fills
  // in the header counts.
  void finish() {
    uint32_t most_vertex = 0;
    for (const auto& w : vertex_weights) {
      uint32_t n = 0;
      for (float f : w) n += f > 0 ? 1 : 0;
      most_vertex = std::max(most_vertex, n);
    }
    for (int b = 0; b < bone_total; ++b) {
      x_skin_weights s;
      s.bone_name = bones[b].name;
      vec3 p = rest_position(b);
      // The mesh is modelled in the figure's space, so this moves a vertex into the bone's own:
      // for arm_r, whose rest position is (0.24, 1.43, 0), the point (0.26, 1.43, 0) becomes
      // (0.02, 0, 0).
      s.offset = mat4_translation(-p.x, -p.y, -p.z);
      for (size_t v = 0; v < vertex_weights.size(); ++v) {
        if (vertex_weights[v][static_cast<size_t>(b)] <= 0) continue;
        s.vertices.push_back(static_cast<uint32_t>(v));
        s.weights.push_back(vertex_weights[v][static_cast<size_t>(b)]);
      }
      // A bone that moves no vertex gets no entry, so the bone count below is read from the
      // finished list and not from bone_total.
      if (!s.vertices.empty()) mesh.skin_weights.push_back(std::move(s));
    }
    mesh.skin_header.present = true;
    mesh.skin_header.max_weights_per_vertex = most_vertex;
    // A wall face joins two rings and the vertices of a ring share one set of weights, so a face
    // meets at most twice the influences of a vertex: 4 here, with 2 a vertex.
    mesh.skin_header.max_weights_per_face = 2 * most_vertex;
    mesh.skin_header.bone_count = static_cast<uint32_t>(mesh.skin_weights.size());
  }
};

x_mesh figure_mesh() {
  skin_builder k;
  k.mesh.name = "figure_skin";
  k.mesh.materials = {model_material(0.9f, 0.72f, 0.58f), model_material(0.15f, 0.35f, 0.7f), model_material(0.25f, 0.25f, 0.3f)};
  // Indices into the material list above, so the two must keep the same order.
  const uint32_t skin = 0, shirt = 1, trousers = 2;
  // Torso, hips to shoulders, bending at the waist.
  k.add_tube({make_ring({0, 0.86f, 0}, {{hips, 1}}), make_ring({0, 1.0f, 0}, {{hips, 0.5f}, {spine, 0.5f}}),
              make_ring({0, 1.2f, 0}, {{spine, 1}}), make_ring({0, 1.45f, 0}, {{spine, 1}})},
             0.17f, shirt);
  // Neck and head.
  k.add_tube({make_ring({0, 1.45f, 0}, {{spine, 1}}), make_ring({0, 1.55f, 0}, {{spine, 0.5f}, {head, 0.5f}}),
              make_ring({0, 1.6f, 0}, {{head, 1}}), make_ring({0, 1.82f, 0}, {{head, 1}})},
             0.1f, skin);
  // Arms hang from the shoulders, the top ring shared with the spine.
  for (int side = 0; side < 2; ++side) {
    int arm = side == 0 ? arm_l : arm_r;
    float x = side == 0 ? -0.26f : 0.26f;
    k.add_tube({make_ring({x, 1.43f, 0}, {{spine, 0.5f}, {arm, 0.5f}}), make_ring({x, 1.33f, 0}, {{arm, 1}}),
                make_ring({x, 1.0f, 0}, {{arm, 1}}), make_ring({x, 0.82f, 0}, {{arm, 1}})},
               0.06f, side == 0 ? shirt : shirt);
    int leg = side == 0 ? leg_l : leg_r;
    float lx = side == 0 ? -0.1f : 0.1f;
    k.add_tube({make_ring({lx, 0.9f, 0}, {{hips, 0.5f}, {leg, 0.5f}}), make_ring({lx, 0.8f, 0}, {{leg, 1}}),
                make_ring({lx, 0.4f, 0}, {{leg, 1}}), make_ring({lx, 0.0f, 0}, {{leg, 1}})},
               0.075f, trousers);
  }
  k.finish();
  // The mesh is a member of `k`, which a plain return would copy.
  return std::move(k.mesh);
}

constexpr uint32_t figure_ticks_per_second = 4800;
constexpr uint32_t quarter = figure_ticks_per_second / 2;  // ticks of a quarter of the two-second loop

// An animation turning one bone about an axis through the given angles at
// quarter-loop steps.
x_animation swing(const char* name, int bone, vec3 axis, std::initializer_list<float> degrees) {
  x_animation a;
  a.name = name;
  a.target = bones[bone].name;
  uint32_t k = 0;
  for (float d : degrees) a.rotation_keys.push_back(model_turn_key(quarter * k++, axis, d * math_pi / 180));
  return a;
}

x_scene make_figure() {
  x_scene s;
  s.ticks_per_second = figure_ticks_per_second;
  s.has_ticks_per_second = true;
  std::array<uint32_t, bone_total> frame_of{};
  for (int b = 0; b < bone_total; ++b) {
    const bone_def& d = bones[b];
    uint32_t parent = d.parent < 0 ? x_none : frame_of[static_cast<size_t>(d.parent)];
    frame_of[static_cast<size_t>(b)] = x_add_frame(s, d.name, parent, mat4_translation(d.at.x, d.at.y, d.at.z));
  }
  // The skin hangs from a root frame of its own with no transform, outside the bone hierarchy, so
  // its vertices stay in the space the bone offsets assume.
  uint32_t body = x_add_frame(s, "body", x_none, mat4_identity());
  x_add_mesh(s, figure_mesh(), body);

  const vec3 sideways{1, 0, 0}, forward{0, 0, 1};
  // The legs swing in opposite phase, and each arm runs against the leg on its own side.
  x_animation_set walk{"walk", {}};
  walk.animations.push_back(swing("walk_leg_l", leg_l, sideways, {25, 0, -25, 0, 25}));
  walk.animations.push_back(swing("walk_leg_r", leg_r, sideways, {-25, 0, 25, 0, -25}));
  walk.animations.push_back(swing("walk_arm_l", arm_l, sideways, {-20, 0, 20, 0, -20}));
  walk.animations.push_back(swing("walk_arm_r", arm_r, sideways, {20, 0, -20, 0, 20}));
  // The low value repeats the hips' height in the bone table. The body is highest at the odd keys,
  // where both legs pass through 0 degrees.
  x_animation bob;
  bob.name = "walk_bob";
  bob.target = "hips";
  for (uint32_t k = 0; k <= 4; ++k) bob.position_keys.push_back({quarter * k, {0, k % 2 ? 0.93f : 0.9f, 0}});
  walk.animations.push_back(bob);
  s.animation_sets.push_back(walk);

  x_animation_set wave{"wave", {}};
  // Measured from the hanging rest pose: 150 degrees leaves the arm 30 short of straight up, and
  // 115 holds it 25 above level.
  wave.animations.push_back(swing("wave_arm", arm_r, forward, {150, 115, 150, 115, 150}));
  wave.animations.push_back(swing("wave_head", head, forward, {0, -8, 0, 8, 0}));
  s.animation_sets.push_back(wave);
  // The tubes were added without normals, so this has to follow x_add_mesh.
  add_missing_normals(s);
  return s;
}

}  // namespace

x_scene make_radar_model() { return make_radar(); }
x_scene make_figure_model() { return make_figure(); }

bool write_animated_models(const std::string& run) {
  const std::string common = run + "/common/";
  // If the radar cannot be written, the figure is not attempted.
  return x_write_scene_file((common + "radar_anim.x").c_str(), make_radar_model(), x_write_format::text) &&
         x_write_scene_file((common + "figure.x").c_str(), make_figure_model(), x_write_format::text);
}
