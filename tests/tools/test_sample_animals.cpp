// The generated animals and the harbour ferry: the gull's two shapes morph
// vertex for vertex, the dolphin's skin and sets, and the ferry's script
// keeps it inside the basin and clear of the quay.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "app/globals.h"
#include "effects/robot.h"
#include "platform/math/math.h"
#include "scene/scene_proxie.h"
#include "tools/datagen/robot_ferry.h"
#include "tools/datagen/sample_animals.h"
#include "tools/datagen/sample_bay_shape.h"

namespace {

TEST(sample_animals, the_gulls_two_shapes_share_their_vertex_order_and_differ_only_in_height) {
  // The two models are the end shapes of one morph, so a vertex index must mean the same point of
  // the bird in both.
  const x_scene up = make_gull_model(true), down = make_gull_model(false);
  ASSERT_EQ(up.meshes.size(), 1u);
  ASSERT_EQ(down.meshes.size(), 1u);
  const x_mesh &a = up.meshes[0], &b = down.meshes[0];
  ASSERT_EQ(a.positions.size(), b.positions.size());
  // Equal corner and face tables make index v name the same point in both meshes, which the
  // pairwise comparison below depends on.
  EXPECT_EQ(a.corner_vertices, b.corner_vertices);
  EXPECT_EQ(a.face_start, b.face_start);
  EXPECT_EQ(a.corner_normals.size(), a.corner_vertices.size()) << "a normal for every corner";
  // Both starts lie on the failing side of the limits below, -1 under 0.25 and 1 above -0.15, so a
  // mesh without vertices cannot pass.
  float highest_up = -1, lowest_down = 1;
  for (size_t v = 0; v < a.positions.size(); ++v) {
    EXPECT_FLOAT_EQ(a.positions[v].x, b.positions[v].x) << v;
    EXPECT_FLOAT_EQ(a.positions[v].z, b.positions[v].z) << v;
    highest_up = std::max(highest_up, a.positions[v].y);
    lowest_down = std::min(lowest_down, b.positions[v].y);
  }
  EXPECT_GT(highest_up, 0.25f) << "wing tips raised";
  EXPECT_LT(lowest_down, -0.15f) << "wing tips lowered";
}

TEST(sample_animals, the_dolphin_is_skinned_to_its_bones_with_the_three_sets_the_animals_look_for) {
  const x_scene s = make_dolphin_model();
  std::set<std::string> sets;
  for (const x_animation_set& a : s.animation_sets) sets.insert(a.name);
  // A set ignores order and merges repeats, so this checks which names exist and not how many sets
  // carry each one.
  EXPECT_EQ(sets, (std::set<std::string>{"walk", "pause", "loiter"}));
  ASSERT_EQ(s.meshes.size(), 1u);
  const x_mesh& m = s.meshes[0];
  // One sum per vertex, gathered over the bones. A vertex that no bone names stays at 0 and fails
  // the check for 1.
  std::vector<float> total(m.positions.size(), 0.0f);
  for (const x_skin_weights& w : m.skin_weights) {
    EXPECT_NE(s.find_frame(w.bone_name), x_none) << w.bone_name;
    // The two lists of a bone run in parallel: weights[k] belongs to the vertex whose index is
    // vertices[k].
    for (size_t k = 0; k < w.vertices.size(); ++k) total[w.vertices[k]] += w.weights[k];
  }
  for (size_t v = 0; v < total.size(); ++v) EXPECT_NEAR(total[v], 1.0f, 1e-5) << "vertex " << v;
  for (const vec3& p : m.positions) {
    EXPECT_LT(std::fabs(p.z), 1.35f);
    EXPECT_LT(std::fabs(p.x), 0.4f);
  }
}

TEST(sample_animals, the_gulls_cry_and_the_dolphins_whistle_stay_within_full_scale) {
  for (const auto& samples : {synthesize_gull_cry(), synthesize_dolphin_whistle()}) {
    ASSERT_FALSE(samples.empty());
    float top = 0;
    // The peak is taken on the absolute value, so a negative swing past -1 counts as much as a
    // positive one.
    for (float v : samples) top = std::max(top, std::fabs(v));
    EXPECT_LE(top, 1.0f);
    // The lower bound turns away a sound that has samples but is close to silence.
    EXPECT_GT(top, 0.2f);
  }
}

TEST(robot_ferry, its_script_sails_it_round_the_basin_clear_of_the_quay_and_back_to_its_berth) {
  g_world = scene_proxie{};
  g_world.water_level = 0;
  frame root;
  frame* ferry = nullptr;
  ASSERT_TRUE(create_frame(&root, &ferry, "common\\robo_ferry_anim.x"));
  ferry->set_rotation(ferry_berth_heading, 0, 0);
  // The ferry starts 8 below the water level of 0, and the loop later demands height 0 while it is
  // moving.
  ferry->set_position(static_cast<float>(ferry_berth_east), -8, static_cast<float>(ferry_berth_north));
  auto* bot = new robot;
  ferry->add_child(bot);
  bot->owned = true;
  // The robot gets a heap copy of the script, with one more byte for the terminator. The offsets
  // in line_starts count from the start of this copy.
  bot->script_text = static_cast<char*>(std::malloc(std::strlen(ferry_script()) + 1));
  std::strcpy(bot->script_text, ferry_script());
  bot->parse_script();
  ASSERT_GT(bot->line_count, 10);
  // "goto 0\n" has 7 characters, so its last occurrence at length - 7 means the script ends with
  // the jump back to its first line.
  EXPECT_EQ(std::string(ferry_script()).rfind("goto 0\n"), std::strlen(ferry_script()) - 7);
  // The slowest frames the clock gives: the turns overshoot most.
  g_world.frame_time = 0.1f;
  int departures = 0, rounds = 0;
  float southmost = 1e9f;
  // The step limit ends the loop if the script gets stuck, and the count of rounds after the loop
  // then fails.
  for (int step = 0; step < 20000 && rounds < 2; ++step) {
    const int line = bot->next_line;
    // The command is looked up before the update, because next_line may have moved on afterwards.
    // The min keeps the index on the last line when next_line has run past the end.
    const char* text = bot->script_text + bot->line_starts[std::min(line, bot->line_count - 1)];
    ferry->update();
    // A command counts in the step in which next_line leaves it, so one that lasts many steps
    // counts once. The newline in the comparison admits only a bare "play".
    if (bot->next_line != line && std::strncmp(text, "play\n", 5) == 0) ++departures;
    // Only the first 12 characters are compared, since arguments follow the command. Passing this
    // line marks the start of a round.
    if (bot->next_line != line && std::strncmp(text, "set_position", 12) == 0) {
      ++rounds;
      EXPECT_NEAR(ferry->world_x(), ferry_berth_east, 1e-3) << "each round starts on the berth";
      EXPECT_NEAR(ferry->world_z(), ferry_berth_north, 1e-3);
      // Headings of +3.1416 and -3.1416 are the same direction, so the sign is dropped before
      // comparing.
      EXPECT_NEAR(std::fabs(frame_heading(ferry)), 3.1416f, 1e-3);
    }
    const vec3 p = ferry->world_position();
    // z grows to the north, so the smallest z is the southernmost point reached.
    southmost = std::min(southmost, p.z);
    if (step > 3 && bot->state == robot_moving) {
      EXPECT_NEAR(p.y, 0, 1e-4) << "on the water at step " << step;
    }
    // Bow and stern inside the basin and off the quay's face, clear of
    // the launch's berth (within 5 m of the quay's middle).
    const vec3 f = ferry->world_forward();
    // Each end is found along the ferry's heading. With f = (0, 0, -1) and p.z = -50, the end at
    // 12.3 lies at n = -62.3 and the one at -12 at n = -38.
    for (float end : {-12.0f, 12.3f}) {
      const float e = p.x + end * f.x, n = p.z + end * f.z;
      EXPECT_LT(std::hypot(e, n), sample_bay::basin_radius - 10) << "step " << step;
      EXPECT_LT(n, sample_bay::quay_north - sample_bay::quay_face - 1) << "step " << step;
      // With the 3.5 added, each end has to stay west of e = -8.5.
      EXPECT_LT(e + 3.5f, -5.0f) << "step " << step;
    }
  }
  EXPECT_EQ(rounds, 2);
  EXPECT_EQ(departures, 2) << "one horn at each departure";
  EXPECT_LT(southmost, -100) << "it crosses the basin";
  root.release();
  // Puts the globals back, so that a later test does not inherit the frame time of 0.1.
  g_world = scene_proxie{};
}

}  // namespace
