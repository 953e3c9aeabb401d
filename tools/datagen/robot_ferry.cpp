#include "tools/datagen/robot_ferry.h"

#include <cstring>

#include "platform/math/math.h"
#include "platform/xfile/x_writer.h"
#include "tools/datagen/animated_models.h"
#include "tools/datagen/output_files.h"

namespace {

// Ticks a second the scenery line gives the model (its third number).
constexpr uint32_t propeller_quarter_ticks = 5;  // 1.5 turns a second at 30 ticks a second
constexpr uint32_t scanner_quarter_ticks = 20;

x_animation turning(const char* name, const char* target, vec3 axis, uint32_t quarter_ticks) {
  x_animation a;
  a.name = name;
  a.target = target;
  for (uint32_t k = 0; k <= 4; ++k)
    a.rotation_keys.push_back(model_turn_key(quarter_ticks * k, axis, 0.5f * math_pi * static_cast<float>(k)));
  return a;
}

}  // namespace

// 24 m long and 7 m wide, bow along +z, the waterline at y = 0 (the script
// keeps that on the water), 1.2 m draught.
x_scene make_ferry_model() {
  x_scene s;
  const uint32_t ferry = x_add_frame(s, "ferry", x_none, mat4_identity());
  x_mesh hull;
  hull.name = "ferry_hull";
  hull.materials = {model_material(0.5f, 0.13f, 0.1f), model_material(0.1f, 0.18f, 0.38f),
                    model_material(0.93f, 0.93f, 0.9f), model_material(0.08f, 0.09f, 0.1f),
                    model_material(0.95f, 0.78f, 0.15f)};
  const uint32_t bottom = 0, topsides = 1, white = 2, black = 3, yellow = 4;
  // The hull in steps narrowing to the bow: red below the boot-top line,
  // blue above it.
  const float sections[][3] = {{-11, 8, 3.5f}, {8, 10, 2.6f}, {10, 11.5f, 1.5f}, {11.5f, 12.3f, 0.6f}};
  for (const auto& sct : sections) {
    add_model_box(hull, {-sct[2], -1.2f, sct[0]}, {sct[2], 0.3f, sct[1]}, bottom);
    add_model_box(hull, {-sct[2] - 0.02f, 0.3f, sct[0]}, {sct[2] + 0.02f, 1.6f, sct[1]}, topsides);
  }
  // The passenger deckhouse, the wheelhouse with its window band, and the
  // funnel.
  add_model_box(hull, {-2.9f, 1.6f, -8}, {2.9f, 4.0f, 5}, white);
  add_model_box(hull, {-2.95f, 2.6f, -7.5f}, {2.95f, 3.3f, 4.5f}, black);
  add_model_box(hull, {-2.1f, 4.0f, 1}, {2.1f, 6.0f, 4.5f}, white);
  add_model_box(hull, {-2.15f, 5.0f, 1.3f}, {2.15f, 5.6f, 4.55f}, black);
  add_model_box(hull, {-0.7f, 4.0f, -6.2f}, {0.7f, 6.8f, -4.6f}, yellow);
  add_model_box(hull, {-0.72f, 6.8f, -6.22f}, {0.72f, 7.4f, -4.58f}, black);
  x_add_mesh(s, std::move(hull), ferry);

  // The propeller behind the stern under water, four blades turning about
  // the ferry's length.
  const uint32_t propeller = x_add_frame(s, "propeller", ferry, mat4_translation(0, -0.7f, -11.4f));
  x_mesh blades;
  blades.name = "ferry_propeller";
  blades.materials = {model_material(0.72f, 0.55f, 0.25f)};
  add_model_box(blades, {-0.15f, -0.15f, -0.3f}, {0.15f, 0.15f, 0.3f}, 0);
  add_model_box(blades, {-0.75f, -0.1f, -0.04f}, {0.75f, 0.1f, 0.04f}, 0);
  add_model_box(blades, {-0.1f, -0.75f, -0.04f}, {0.1f, 0.75f, 0.04f}, 0);
  x_add_mesh(s, std::move(blades), propeller);

  // The radar scanner on the wheelhouse roof.
  const uint32_t scanner = x_add_frame(s, "scanner", ferry, mat4_translation(0, 6.2f, 2.5f));
  x_mesh bar;
  bar.name = "ferry_scanner";
  bar.materials = {model_material(0.95f, 0.95f, 0.95f), model_material(0.15f, 0.15f, 0.15f)};
  add_model_box(bar, {-0.06f, -0.2f, -0.06f}, {0.06f, 0.1f, 0.06f}, 1);
  add_model_box(bar, {-0.9f, 0.1f, -0.07f}, {0.9f, 0.25f, 0.07f}, 0);
  x_add_mesh(s, std::move(bar), scanner);

  s.animation_sets.push_back({"run",
                              {turning("turn_propeller", "propeller", {0, 0, 1}, propeller_quarter_ticks),
                               turning("turn_scanner", "scanner", {0, 1, 0}, scanner_quarter_ticks)}});
  return s;
}

// From the berth (bow south) straight across the basin, a right-hand turn
// of 30 m at the far side, a wait at the breakwater, back north, a second
// right-hand turn short of the quay and astern into the berth. A move ends
// at the first frame after its time, so each turn overshoots by up to a
// frame's turn: every round starts by putting the ferry back on its berth,
// bow south, and the zero-length move then puts it on the water.
const char* ferry_script() {
  return "on_water\n"
         "set_position 0 0 0 3.1416\n"
         "move 0 0 0 0\n"
         "set_speed 4\n"
         "set_sound horn2.wav\n"
         "play\n"
         "wait 3\n"
         "move 0 0 420 0\n"
         "move 0 0 30 3.1416\n"
         "wait 15\n"
         "set_sound horn2.wav\n"
         "play\n"
         "wait 3\n"
         "move 0 0 400 0\n"
         "move 0 0 30 3.1416\n"
         "set_speed 2\n"
         "move 0 0 -20 0\n"
         "set_speed 4\n"
         "wait 15\n"
         "goto 0\n";
}

bool write_robot_ferry(const std::string& run) {
  const std::string common = run + "/common/";
  const char* script = ferry_script();
  return x_write_scene_file((common + "robo_ferry_anim.x").c_str(), make_ferry_model(), x_write_format::text) &&
         write_output_file(common + "robo_ferry_anim.txt", script, std::strlen(script));
}
