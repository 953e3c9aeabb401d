#include "tools/datagen/crew_figures.h"

#include <cmath>
#include <cstdio>
#include <initializer_list>

#include "platform/fs/fs.h"
#include "platform/math/math.h"
#include "platform/xfile/x_writer.h"
#include "tools/datagen/animated_models.h"
#include "tools/datagen/mesh_normals.h"
#include "tools/datagen/output_files.h"
#include "tools/datagen/texture_canvas.h"

namespace {

// The fleet folders these files go into.
constexpr const char* motor_boat_folder = "Harbour Launch";
constexpr const char* yacht_folder = "Day Sloop";
constexpr const char* ship_folder = "Harbour Tug";

constexpr uint32_t pilot_ticks = 4800;  // a second of the figure's sets

x_rotation_key turn_key(uint32_t time, vec3 axis, float degrees) {
  return {time, quat_conjugate(quat_rotation_axis(axis, degrees * math_pi / 180))};
}

// A bone turning about an axis through the angles, one key every `step`
// ticks.
x_animation swing(const char* bone, vec3 axis, uint32_t step, std::initializer_list<float> degrees) {
  x_animation a;
  a.name = std::string(bone) + "_swing";
  a.target = bone;
  uint32_t k = 0;
  for (float d : degrees) a.rotation_keys.push_back(turn_key(step * k++, axis, d));
  return a;
}

x_animation_set pose_set(const char* name, std::initializer_list<x_animation> animations) {
  x_animation_set s{name, {}};
  for (const x_animation& a : animations) s.animations.push_back(a);
  return s;
}

x_material material(float r, float g, float b) {
  x_material m;
  m.diffuse = {r, g, b, 1};
  m.power = 10;
  m.specular = {0.15f, 0.15f, 0.15f, 1};
  m.emissive = {0, 0, 0, 1};
  return m;
}

// An axis-aligned box, faces clockwise seen from outside.
x_mesh box_mesh(const char* name, vec3 lo, vec3 hi, x_material m) {
  x_mesh mesh;
  mesh.name = name;
  mesh.materials = {m};
  for (int i = 0; i < 8; ++i)
    mesh.positions.push_back({(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z});
  const uint32_t faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  for (const auto& f : faces) {
    x_mesh_add_face(mesh, {f[0], f[1], f[2], f[3]});
    mesh.face_materials.push_back(0);
  }
  return mesh;
}

// A plain weave as a height map: threads crossing every 4 texels.
image sailcloth() {
  image img = make_argb_picture(64, 64);
  if (img.empty()) return img;
  for (uint32_t y = 0; y < 64; ++y)
    for (uint32_t x = 0; x < 64; ++x) {
      const bool over = ((x / 4) + (y / 4)) % 2 == 0;
      const float along = over ? std::sin(math_pi * static_cast<float>(x % 4) / 4) : std::sin(math_pi * static_cast<float>(y % 4) / 4);
      const float h = 0.5f + 0.35f * along;
      put_texel(img, x, y, argb_of(h, h, h));
    }
  return img;
}

bool write_text(const std::string& path, const std::string& text) {
  return write_output_file(path, text.data(), text.size());
}

}  // namespace

x_scene make_pilot_figure() {
  x_scene s = make_figure_model();
  s.animation_sets.clear();
  const vec3 pitch{1, 0, 0}, roll{0, 0, 1};
  const uint32_t half = pilot_ticks / 2, fifth = pilot_ticks / 5;
  // Standing still, and standing by for the launch.
  s.animation_sets.push_back(pose_set("stop", {swing("hips", pitch, pilot_ticks, {0, 0})}));
  // Running: legs and arms swing in 0.8 s.
  s.animation_sets.push_back(pose_set("run", {swing("leg_l", pitch, fifth, {40, 0, -40, 0, 40}),
                                              swing("leg_r", pitch, fifth, {-40, 0, 40, 0, -40}),
                                              swing("arm_l", pitch, fifth, {-30, 0, 30, 0, -30}),
                                              swing("arm_r", pitch, fifth, {30, 0, -30, 0, 30})}));
  // Lying down under the wing over one second.
  s.animation_sets.push_back(pose_set("prone", {swing("hips", pitch, half, {0, 45, 85}),
                                                swing("leg_l", pitch, half, {0, -5, -10}),
                                                swing("leg_r", pitch, half, {0, -5, -10})}));
  // The hands on the stick or bar, pulled back to pushed forward.
  s.animation_sets.push_back(pose_set("pull", {swing("arm_l", pitch, half, {-80, -50, -20}),
                                               swing("arm_r", pitch, half, {-80, -50, -20})}));
  // Leaning from the left to the right.
  s.animation_sets.push_back(pose_set("left", {swing("spine", roll, half, {20, 0, -20})}));
  s.animation_sets.push_back(pose_set("stand", {swing("spine", pitch, half, {0, 5, 0})}));
  // The right hand pushing the throttle from idle to full.
  s.animation_sets.push_back(pose_set("push", {swing("arm_r", pitch, half, {-20, -55, -90})}));
  // The feet on the pedals, left to right.
  s.animation_sets.push_back(pose_set("right", {swing("leg_l", pitch, half, {-15, 0, 15}),
                                                swing("leg_r", pitch, half, {15, 0, -15})}));
  return s;
}

// Key times are the crew file's frames: 0-20 the wheel from full left to
// full right, 20-40 the throttle lever from astern to ahead, 40-60 the main
// sheet hauled in, 60-80 a reef tucked in, 80-120 an idle look around.
x_scene make_crew_figure() {
  x_scene s;
  s.ticks_per_second = 25;
  s.has_ticks_per_second = true;
  const uint32_t root = x_add_frame(s, "crew_body", x_none, mat4_identity());
  x_add_mesh(s, box_mesh("crew_torso", {-0.2f, 0.8f, -0.12f}, {0.2f, 1.45f, 0.12f}, material(0.85f, 0.3f, 0.15f)),
             root);
  x_add_mesh(s, box_mesh("crew_legs", {-0.18f, 0, -0.1f}, {0.18f, 0.8f, 0.1f}, material(0.2f, 0.22f, 0.3f)), root);
  const uint32_t head = x_add_frame(s, "crew_head", root, mat4_translation(0, 1.45f, 0));
  x_add_mesh(s, box_mesh("crew_face", {-0.1f, 0, -0.1f}, {0.1f, 0.25f, 0.12f}, material(0.9f, 0.72f, 0.58f)), head);
  const uint32_t arms = x_add_frame(s, "crew_arms", root, mat4_translation(0, 1.35f, 0));
  x_add_mesh(s, box_mesh("crew_sleeves", {-0.3f, -0.06f, 0}, {0.3f, 0.06f, 0.45f}, material(0.85f, 0.3f, 0.15f)),
             arms);

  x_animation arm_keys;
  arm_keys.name = "crew_arm_track";
  arm_keys.target = "crew_arms";
  const vec3 roll{0, 0, 1}, pitch{1, 0, 0}, yaw{0, 1, 0};
  const struct {
    uint32_t time;
    vec3 axis;
    float degrees;
  } arm_track[] = {{0, roll, 40},   {10, roll, 0},   {20, roll, -40}, {21, pitch, 30},  {30, pitch, 0},
                   {40, pitch, -30}, {41, pitch, -20}, {50, pitch, 20}, {60, pitch, 35}, {61, pitch, -60},
                   {70, pitch, -100}, {80, pitch, -60}, {120, pitch, 0}};
  for (const auto& k : arm_track) arm_keys.rotation_keys.push_back(turn_key(k.time, k.axis, k.degrees));
  x_animation head_keys;
  head_keys.name = "crew_head_track";
  head_keys.target = "crew_head";
  for (const auto& [time, degrees] : {std::pair<uint32_t, float>{0, 0}, {80, 0}, {90, 30}, {100, 0}, {110, -30},
                                      {120, 0}})
    head_keys.rotation_keys.push_back(turn_key(time, yaw, degrees));
  s.animation_sets.push_back({"crew_track", {arm_keys, head_keys}});
  add_missing_normals(s);
  return s;
}

bool write_crew_and_effect_files(const std::string& run) {
  const std::string pilots = run + "/pilots";
  if (!fs_create_directories(pilots + "/skipper")) {
    std::fprintf(stderr, "cannot create %s/skipper\n", pilots.c_str());
    return false;
  }
  if (!x_write_scene_file((pilots + "/skipper/pilot.x").c_str(), make_pilot_figure(), x_write_format::text) ||
      !x_write_scene_file((pilots + "/crew_hand.x").c_str(), make_crew_figure(), x_write_format::text)) {
    std::fprintf(stderr, "cannot write the figures in %s\n", pilots.c_str());
    return false;
  }
  const std::string boat = run + "/vehicles/" + motor_boat_folder, yacht = run + "/vehicles/" + yacht_folder,
                    ship = run + "/vehicles/" + ship_folder;
  for (const std::string& f : {boat, yacht})
    if (!fs_create_directories(f)) {
      std::fprintf(stderr, "cannot create %s\n", f.c_str());
      return false;
    }
  // The helmsman at the wheel; the yacht's hand on the main sheet.
  const std::string helmsman =
      "crew_hand\n0.0\t[x_pos]\n0.2\t[y_pos]\n-1.6\t[z_pos]\n0\t[alfa]\n25\t[fps]\n0\t[steer0]\n20\t[steer1]\n"
      "80\t[loop0]\n120\t[loop1]\n4\t[delay]\n0\t[auto_loop]\n1\t[auto_hide]\n1\t[scale_steer]\n";
  const std::string boat_hand = helmsman + "20\t[throt0]\n40\t[throt1]\n1\t[scale_throt]\n";
  const std::string sheet_hand =
      "crew_hand\n0.6\t[x_pos]\n0.2\t[y_pos]\n-2.4\t[z_pos]\n3.14\t[alfa]\n25\t[fps]\n40\t[sailb0]\n60\t[sailb1]\n"
      "60\t[reefb0]\n80\t[reefb1]\n80\t[loop0]\n120\t[loop1]\n6\t[delay]\n1\t[auto_loop]\n1\t[auto_hide]\n";
  // The funnel's grey smoke and a white puff at the whistle while the horn
  // sounds (a negative red marks it).
  const std::string smokes =
      "2\t[smokes_num]\n0\t[smoke_x]\n7.5\t[smoke_y]\n-3\t[smoke_z]\n70\t[smoke_r]\n70\t[smoke_g]\n75\t[smoke_b]\n"
      "48\t[smoke_n]\n1.5\t[smoke_s]\n\n0\t[smoke_x]\n8.2\t[smoke_y]\n-2.2\t[smoke_z]\n-240\t[smoke_r]\n240\t[smoke_g]\n"
      "240\t[smoke_b]\n0.4\t[smoke_s]\n";
  // The sails' cloth weave.
  const std::string effects = "2\nsailb 0.4 0.2 sailcloth.dds\nsails 0.4 0.2 sailcloth.dds\n";
  // The ship's folder comes with its definition; a folder without one would
  // be no vehicle.
  if (fs_is_directory(ship)) {
    if (!write_text(ship + "/smokes.cfg", smokes)) return false;
  } else {
    std::fprintf(stderr, "no %s folder: its smokes.cfg is not written\n", ship_folder);
  }
  return write_picture(yacht + "/sailcloth.dds", sailcloth(), image_file_format::dds) &&
         write_text(boat + "/pilot0.cfg", boat_hand) && write_text(yacht + "/pilot0.cfg", helmsman) &&
         write_text(yacht + "/pilot1.cfg", sheet_hand) && write_text(yacht + "/effects.cfg", effects);
}
