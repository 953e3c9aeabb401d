// Animated frame hierarchies: key evaluation, loading the node tree and its
// animations, the animation time, drawing by pass and round, picking, and
// freeing the model with its textures.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "app/globals.h"
#include "app/utilities.h"
#include "platform/fs/fs.h"
#include "platform/math/math.h"
#include "scene_graph/caustics_pass.h"
#include "scene_graph/sframe.h"
#include "support_animated.h"
#include "support_models.h"
#include "support_scene_graph.h"

namespace {

constexpr float pi = 3.14159265f;

// Keys hold the conjugate of the rotation, as files do.
rotation_key turn(uint32_t time, float degrees) {
  // The angle comes in degrees about y and the conjugate flips the sign of x, y and z: turn(10,
  // 90) stores y = -0.707 and w = 0.707. The tests expect the unconjugated rotation on the node,
  // so evaluation has to undo the flip.
  quat q = quat_conjugate(quat_rotation_axis({0, 1, 0}, degrees * pi / 180));
  return {time, q.x, q.y, q.z, q.w};
}

// An animation node driving a target whose file matrix stands at (0, 2, 0).
struct animated_pair {
  // The animation holds the address of the target beside it in the same object, so a pair must be
  // used where it was built. A copy would still drive the target of the original.
  shierarchy_node target;
  shierarchy_node animation;
  animated_pair() {
    // Both matrices start equal. The file matrix supplies the parts that no key list covers, and
    // the local matrix is the one evaluation writes, so an untouched target still reads (0, 2, 0).
    target.file_matrix = target.local_matrix = mat4_translation(0, 2, 0);
    animation.is_animation = true;
    animation.target = &target;
  }
};

}  // namespace

// The last key's time, 20, is the period. Time 25 wraps to 5, halfway from 0 to 100, which gives
// 50. Time 39.5 wraps to 19.5, and 100 + 0.95 * 300 gives 385. A negative time is not wrapped up
// into the period.
TEST(sframe_keys, positions_at_and_between_keys_and_wrapped_by_the_last_key) {
  animated_pair p;
  p.animation.position_keys = {{0, 0, 0, 0}, {10, 100, 0, 0}, {20, 400, 0, 0}};
  const struct {
    float t;
    float x;
  } cases[] = {
      {0, 0},    {5, 50},  {10, 100}, {15, 250},
      {20, 0},   // the last key's time wraps to 0
      {25, 50},  {45, 50}, {39.5f, 385},
      {-5, 0},   // before every key: the first key holds
  };
  for (const auto& c : cases) {
    p.animation.evaluate_track(c.t);
    // Vectors are rows here, so the translation sits in the fourth row and m[3][0] is its x.
    EXPECT_NEAR(p.target.local_matrix.m[3][0], c.x, 1e-3f) << "t " << c.t;
  }
}

// A tie goes to the earlier key: 25 wraps to 5, exactly between the keys at 0 and 10, and gives
// key 0, while 5.5 already gives key 1. Time 26 wraps to 6 and so gives key 1 as well.
TEST(sframe_keys, matrix_keys_take_the_nearer_key_without_interpolating) {
  animated_pair p;
  // Each key's x equals its index, so the x read back names the key that was chosen, and a blend
  // of two keys would show up as a fraction.
  for (uint32_t k = 0; k < 3; ++k) p.animation.matrix_keys.push_back({10 * k, mat4_translation(float(k), 0, 0)});
  const struct {
    float t;
    float x;
  } cases[] = {{25, 0}, {26, 1}, {14, 1}, {16, 2}, {5, 0}, {5.5f, 1}};
  for (const auto& c : cases) {
    p.animation.evaluate_track(c.t);
    EXPECT_FLOAT_EQ(p.target.local_matrix.m[3][0], c.x) << "t " << c.t;
  }
}

// A quaternion holds half the angle, so the expected values use half of what the node turns by.
// Time 5 lies halfway to 90 degrees, which is 45 degrees and therefore pi / 8. Time 22.5 wraps to
// 2.5, a quarter of the way, which is 22.5 degrees and pi / 16.
TEST(sframe_keys, rotations_follow_the_shorter_arc_and_keep_the_file_translation) {
  animated_pair p;
  p.animation.rotation_keys = {turn(0, 0), turn(10, 90), turn(20, 180)};
  const struct {
    float t;
    quat expected;  // the rotation the node turns by
  } cases[] = {
      {5, {0, std::sin(pi / 8), 0, std::cos(pi / 8)}},
      {10, {0, std::sin(pi / 4), 0, std::cos(pi / 4)}},
      {15, {0, std::sin(3 * pi / 8), 0, std::cos(3 * pi / 8)}},
      {22.5f, {0, std::sin(pi / 16), 0, std::cos(pi / 16)}},  // wrapped to 2.5
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.t);
    p.animation.evaluate_track(c.t);
    // There are no position keys here, so the (0, 2, 0) of the file matrix must survive as the
    // translation after the rotation.
    expect_matrix_near(p.target.local_matrix, mat4_rotation_quaternion(c.expected) * mat4_translation(0, 2, 0));
  }
}

// The point (1, 0, 0) is doubled to (2, 0, 0), turned a quarter about y to (0, 0, -2), then moved
// by (1, 2, 3) to (1, 2, 1). A turn the other way would end at z = 5. The y of 2 also shows that
// position keys replace the file's translation, since adding both would give 4.
TEST(sframe_keys, scale_then_rotation_then_translation) {
  animated_pair p;
  p.animation.scale_keys = {{0, 2, 2, 2}, {10, 2, 2, 2}};
  p.animation.rotation_keys = {turn(0, 90), turn(10, 90)};
  p.animation.position_keys = {{0, 1, 2, 3}, {10, 1, 2, 3}};
  // Both keys of each list are equal, so any time between them gives the same values and only the
  // order of the three steps is tested.
  p.animation.evaluate_track(3);
  vec3 moved = vec3_transform_coord({1, 0, 0}, p.target.local_matrix);
  EXPECT_NEAR(moved.x, 1, 1e-5f);
  EXPECT_NEAR(moved.y, 2, 1e-5f);
  EXPECT_NEAR(moved.z, 1, 1e-5f);
}

// The two halves fail for different reasons. First there are keys but no target to write to, then
// there is a target but no keys. In both cases the local matrix must stay as it was, and the
// missing target must not be dereferenced.
TEST(sframe_keys, an_animation_without_target_or_keys_changes_nothing) {
  animated_pair p;
  p.animation.target = nullptr;
  p.animation.position_keys = {{0, 5, 5, 5}};
  p.animation.evaluate_track(1);
  p.animation.target = &p.target;
  p.animation.position_keys.clear();
  p.animation.evaluate_track(1);
  expect_matrix_near(p.target.local_matrix, mat4_translation(0, 2, 0));
}

namespace {

// Gives each test a fresh hierarchy without a parent. It is created after the base fixture is set
// up and deleted before the base is torn down, so its whole life falls inside that of the base
// fixture's environment.
struct sframe_test : model_test {
  SHierarchy* h = nullptr;
  void SetUp() override {
    model_test::SetUp();
    ASSERT_EQ(create_shierarchy(nullptr, &h), S_OK);
  }
  void TearDown() override {
    delete_shierarchy(h);
    model_test::TearDown();
  }
  // Looks only in the current model and answers null while none is loaded, so tests assert on the
  // pointer before they read through it.
  shierarchy_node* node(const char* name) { return h->current_model ? h->current_model->find_node(name) : nullptr; }
  // Walks the list of loaded models. Tests use it to tell a load that replaced the model from one
  // that put a second model beside it.
  int count_models() const {
    int n = 0;
    for (shierarchy_model* m = h->models; m; m = m->next) ++n;
    return n;
  }
};

// The reference count of a cached texture, or 0 when no slot holds it. A slot counts only while
// its texture pointer is set, so a path left behind in an emptied slot reads as 0. The comparison
// is exact, so callers must pass the path in the form the cache stores, folder included.
int cache_count(const char* path) {
  for (int i = 0; i < texture_cache_capacity; ++i)
    if (std::strcmp(g_app.cache.paths[i].data(), path) == 0 && g_app.cache.textures[i]) return g_app.cache.counts[i];
  return 0;
}

// A text model written by hand, for what the writer cannot make.
void write_text(const char* path, const std::string& text) {
  ASSERT_TRUE(fs_write_file_atomic(path, text.data(), text.size()));
}

}  // namespace

// The file is asked for as Spin.x and the name comes back in lower case. The model names its
// texture without a folder, and the cache entry shows that the model's own folder was put in
// front.
TEST_F(sframe_test, loads_the_node_tree_meshes_and_animations) {
  write_texture("models\\paint.png", 0xFF808080u);
  write_model("models\\Spin.x", spinner_scene("paint.png"));
  ASSERT_EQ(h->load("models\\Spin.x"), S_OK);
  EXPECT_EQ(h->type, frame_type_animated_hierarchy);
  EXPECT_STREQ(h->name, "models\\spin.x");
  EXPECT_STREQ(h->folder, "models");
  EXPECT_FALSE(h->unlit);
  EXPECT_FLOAT_EQ(h->anim_length, 20);
  EXPECT_EQ(count_models(), 1);

  shierarchy_node* post = node("post");
  shierarchy_node* spinner = node("spinner");
  ASSERT_NE(post, nullptr);
  ASSERT_NE(spinner, nullptr);
  EXPECT_EQ(post->first_child, spinner);
  EXPECT_FLOAT_EQ(spinner->file_matrix.m[3][1], 2);
  ASSERT_NE(post->meshes, nullptr);
  EXPECT_EQ(post->meshes->material_count, 1u);
  EXPECT_NE(post->meshes->textures[0], nullptr);
  EXPECT_EQ(cache_count("models\\paint.png"), 1);
  // Ambient follows diffuse.
  EXPECT_FLOAT_EQ(post->meshes->materials[0].ambient.r, 0.5f);

  shierarchy_node* set = node("scan");
  ASSERT_NE(set, nullptr);
  EXPECT_TRUE(set->is_animation);
  // Asserted before the lines below read through the pointer. The animation is bound to its node
  // by pointer, not just by name.
  ASSERT_NE(h->current_model->animations, nullptr);
  EXPECT_EQ(h->current_model->animations->target, spinner);
  EXPECT_EQ(h->current_model->animations->rotation_keys.size(), 3u);

  // The box holds the post and the bar on top, around the frame's origin.
  EXPECT_NEAR(h->box_min.x, -1, 1e-5f);
  EXPECT_NEAR(h->box_min.y, 0, 1e-5f);
  EXPECT_NEAR(h->box_max.y, 2.1f, 1e-5f);
  // The radius is measured from the frame's origin to the far corner of the box, not from the
  // middle of the box.
  EXPECT_NEAR(h->radius, vec3_length(h->box_max), 1e-5f);
}

// The scan covers 180 degrees in 20 time units, so time 10 is a quarter turn. Time 10.005 differs
// from the last applied time by only 0.005, which is too little to evaluate again, and last_time
// must stay at 10 so that small steps add up against it.
TEST_F(sframe_test, set_time_moves_only_past_the_threshold) {
  write_model("models\\spin.x", spinner_scene());
  ASSERT_EQ(h->load("models\\spin.x"), S_OK);
  shierarchy_node* spinner = node("spinner");
  ASSERT_NE(spinner, nullptr);
  // 0 right after loading is no change: the file's matrices stay.
  h->set_time(0);
  expect_matrix_near(spinner->local_matrix, mat4_translation(0, 2, 0));
  h->set_time(10);
  expect_matrix_near(spinner->local_matrix, mat4_rotation_y(pi / 2) * mat4_translation(0, 2, 0));
  EXPECT_FLOAT_EQ(h->last_time, 10);
  // The combined matrix follows at once.
  expect_matrix_near(spinner->combined, spinner->local_matrix * h->world);
  h->set_time(10.005f);
  EXPECT_FLOAT_EQ(h->last_time, 10);
}

// One update moves the time by speed * frame time, here 30 * 0.1 = 3, over a length of 20. So 19
// becomes 22 and wraps to 2, and 1 becomes -2 and wraps to 18. With a trigger distance the time
// does not wrap: it stops at 19.9 or at 0. The end lies just short of 20 because time 20 would
// show the first key again.
TEST_F(sframe_test, the_time_steps_by_rate_wraps_and_stops_at_the_trigger_ends) {
  write_model("models\\spin.x", spinner_scene());
  ASSERT_EQ(h->load("models\\spin.x"), S_OK);
  g_world.frame_time = 0.1f;
  const struct {
    const char* name;
    float speed, trigger, camera;
    bool animation_on, design, visible;
    // The time before the update and the time expected after it.
    float start, expected;
  } cases[] = {
      {"loops", 30, 0, 0, false, false, true, 0, 3},
      {"wraps past the length", 30, 0, 0, false, false, true, 19, 2},
      {"backwards wraps below 0", -30, 0, 0, false, false, true, 1, 18},
      {"design mode stands still", 30, 0, 0, false, true, true, 5, 5},
      {"invisible keeps its time", 30, 0, 0, false, false, false, 5, 5},
      {"inside the trigger runs forward to the end", 30, 50, 10, false, false, true, 19, 19.9f},
      {"outside the trigger runs back to 0", 30, 50, 100, false, false, true, 2, 0},
      {"the animation switch runs forward", 30, 50, 100, true, false, true, 4, 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Every input of the step is set again in each row, so no row depends on the one before it.
    h->animate = true;
    h->anim_speed = c.speed;
    h->trigger_distance = c.trigger;
    h->camera_distance = c.camera;
    h->visible = c.visible;
    g_app.animation_on = c.animation_on;
    g_world.design_mode = c.design ? 1 : 0;
    h->anim_time = c.start;
    h->update();
    EXPECT_NEAR(h->anim_time, c.expected, 1e-4f);
  }
}

// The steps share one object, so each load also has to cope with what the previous one left
// behind. A bare file name gives the folder as a single dot.
TEST_F(sframe_test, paths_missing_files_scrambled_and_night_forms) {
  write_model("spin.x", spinner_scene());
  ASSERT_EQ(h->load("spin.x"), S_OK);
  EXPECT_STREQ(h->folder, ".");

  // A missing file still changes the name and the folder, although the model shown remains the
  // earlier one. After a failed load the name therefore does not tell which model is in memory.
  EXPECT_EQ(h->load("models\\Gone.x"), E_FAIL);
  EXPECT_STREQ(h->name, "models\\gone.x");
  EXPECT_STREQ(h->folder, "models");
  EXPECT_NE(h->current_model, nullptr);  // the model before stays

  write_model("models\\plain.x", spinner_scene());
  // Only hidden.xx is written, never hidden.x. The load below asks for hidden.x, finds the
  // scrambled form in its place, and keeps the name it was asked for.
  ASSERT_TRUE(utilities::scramble_file("models\\plain.x", "models\\hidden.xx"));
  ASSERT_EQ(h->load("models\\hidden.x"), S_OK);
  EXPECT_STREQ(h->name, "models\\hidden.x");
  EXPECT_EQ(count_models(), 1);

  write_model("models\\lamp.x", spinner_scene());
  // The night form is a single box from 0 to 5, a shape unlike the spinner, so the box measured
  // after the load tells which of the two files was read.
  write_model("models\\lamp_n.x", single_mesh_scene([] {
                x_mesh m;
                m.materials = {plain_material(1, 1, 0, 1)};
                add_box(m, {0, 0, 0}, {5, 5, 5}, 0);
                return m;
              }()));
  ASSERT_EQ(h->load("models\\lamp.x"), S_OK);
  EXPECT_TRUE(h->unlit);
  EXPECT_STREQ(h->name, "models\\lamp.x");
  EXPECT_NEAR(h->box_max.x, 5, 1e-5f);  // the night model is the one loaded
}

// The only face names vertex 7 while the mesh has just three vertices, so the file parses up to
// there and is then refused. The pointer comparison shows that the earlier model was kept as it
// was, not loaded again.
TEST_F(sframe_test, a_refused_file_keeps_the_model_before) {
  write_model("models\\spin.x", spinner_scene());
  ASSERT_EQ(h->load("models\\spin.x"), S_OK);
  shierarchy_model* first = h->current_model;
  write_text("models\\bad.x", "xof 0303txt 0032\nFrame broken {\n Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,7;; }\n}\n");
  EXPECT_NE(h->load("models\\bad.x"), S_OK);
  EXPECT_EQ(h->current_model, first);
  EXPECT_EQ(count_models(), 1);
}

// Each animation but the first has one fault. "odd_type" has a key list of unknown type 7 after a
// good one, "twice" has two position lists, "nobody" names a frame that does not exist, and
// "overlong" announces a million keys but holds one. What was read before the fault is kept, and
// the load still succeeds.
TEST_F(sframe_test, faulty_animations_keep_what_they_read_and_the_load_goes_on) {
  write_text("models\\faults.x",
             "xof 0303txt 0032\n"
             "Frame arm { FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1;; } }\n"
             "Animation good { { arm } AnimationKey { 2; 2; 0;3;1,0,0;;, 8;3;2,0,0;;; } }\n"
             "Animation odd_type { { arm } AnimationKey { 2; 1; 0;3;1,0,0;;; } AnimationKey { 7; 1; 0;1;5;;; } }\n"
             "Animation twice { { arm } AnimationKey { 2; 1; 0;3;1,0,0;;; } AnimationKey { 2; 1; 40;3;1,0,0;;; } }\n"
             "Animation nobody { { leg } AnimationKey { 2; 1; 0;3;1,0,0;;; } }\n"
             "Animation overlong { { arm } AnimationKey { 2; 1000000; 0;3;1,0,0;;; } }\n"
             "AnimationSet set {\n"
             " Animation first { { arm } AnimationKey { 7; 1; 0;1;5;;; } }\n"
             " Animation second { { arm } AnimationKey { 2; 1; 0;3;1,0,0;;; } }\n"
             "}\n");
  ASSERT_EQ(h->load("models\\faults.x"), S_OK);
  // Newest first: the list is built by prepending. The first failure in a
  // set ends the set: "second" is never read.
  const struct {
    const char* name;
    // Whether the animation found its frame. A fault in the keys does not undo this, as "overlong"
    // and "first" show.
    bool target;
    size_t keys;
  } expected[] = {{"first", true, 0},  {"overlong", true, 0}, {"nobody", false, 0},
                  {"twice", true, 1}, {"odd_type", true, 1}, {"good", true, 2}};
  shierarchy_node* a = h->current_model->animations;
  for (const auto& e : expected) {
    // A list that is too short must stop the test here, since the lines below read through the
    // pointer.
    ASSERT_NE(a, nullptr) << e.name;
    EXPECT_EQ(a->name, e.name);
    EXPECT_EQ(a->target != nullptr, e.target) << e.name;
    EXPECT_EQ(a->position_keys.size(), e.keys) << e.name;
    a = a->next_animation;
  }
  EXPECT_EQ(a, nullptr);
  // The second list of "twice" was refused before its time could count.
  EXPECT_FLOAT_EQ(h->anim_length, 8);
}

// The count tells the two possible mistakes apart. After the second load, 2 would mean that the
// first model kept its reference, and 0 that the new model lost its own.
TEST_F(sframe_test, releasing_frees_the_model_and_gives_its_textures_back) {
  write_texture("models\\paint.png", 0xFF808080u);
  write_model("models\\spin.x", spinner_scene("paint.png"));
  ASSERT_EQ(h->load("models\\spin.x"), S_OK);
  ASSERT_EQ(cache_count("models\\paint.png"), 1);
  // A second load replaces the first and takes its own reference.
  ASSERT_EQ(h->load("models\\spin.x"), S_OK);
  EXPECT_EQ(count_models(), 1);
  EXPECT_EQ(cache_count("models\\paint.png"), 1);
  h->release();
  EXPECT_EQ(h->models, nullptr);
  EXPECT_EQ(h->current_model, nullptr);
  EXPECT_EQ(cache_count("models\\paint.png"), 0);
  // Released objects draw nothing.
  take_draws();
  h->render();
  EXPECT_TRUE(take_draws().empty());
}

// Subset 0 is opaque red and subset 1 is half-transparent blue, so the red of the first draw tells
// which subset it was. The frame's (0, 5, 0) and the object's (10, 0, 0) combine to the world
// position (10, 5) that each case expects.
TEST_F(sframe_test, subsets_are_drawn_by_pass_and_transparency_round) {
  x_mesh m;
  m.materials = {plain_material(1, 0, 0, 1), plain_material(0, 0, 1, 0.5f)};
  add_box(m, {-1, -1, -1}, {1, 1, 1}, 0);
  add_box(m, {2, -1, -1}, {3, 1, 1}, 1);
  x_scene s;
  x_add_mesh(s, std::move(m), x_add_frame(s, "part", x_none, mat4_translation(0, 5, 0)));
  write_model("models\\two.x", s);
  ASSERT_EQ(h->load("models\\two.x"), S_OK);
  h->set_position(10, 0, 0);
  h->update_world();
  h->never_cull = true;
  // The view globals keep the address of this local, so it must stay alive for every render in the
  // test.
  mat4 rotation = mat4_identity();
  g_world.view_globals.rotation = &rotation;
  g_app.above_water = 1;
  gfx_texture* waves = nullptr;
  ASSERT_EQ(device->create_texture(4, 4, 1, 0, FMT_A8R8G8B8, POOL_MANAGED, &waves), S_OK);
  // The caustics pass draws with this picture. It is set for all cases, yet only shadow mode 2 may
  // use it, as the draw counts show.
  model_caustics().picture = waves;
  model_caustics().texture_matrix = mat4_scaling(0.5f, 0.5f, 1);

  const struct {
    const char* name;
    int32_t shadow_mode, round;
    bool unlit;
    int draws;
    float first_red;  // diffuse red of the first draw's material
  } cases[] = {
      {"every subset", 3, 0, false, 2, 1},
      {"opaque round", 3, 1, false, 1, 1},
      {"half-transparent round", 3, 2, false, 1, 0},
      {"caustics draw each subset twice", 2, 0, false, 4, 1},
      {"unlit", 3, 0, true, 2, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    g_app.shadow_mode = c.shadow_mode;
    g_world.transparency_pass = c.round;
    h->unlit = c.unlit;
    // Lighting is switched on before each case, so a 0 recorded in a draw can only come from the
    // render itself.
    device->set_render_state(RS_LIGHTING, 1);
    take_draws();
    h->render();
    std::vector<gfx_recorded_draw> draws = take_draws();
    // Guards the indexing below: with fewer draws than expected the test ends here instead of
    // reading past the vector.
    ASSERT_EQ(static_cast<int>(draws.size()), c.draws);
    EXPECT_FLOAT_EQ(draws[0].material.diffuse.r, c.first_red);
    EXPECT_FLOAT_EQ(draws[0].world.m[3][0], 10);
    EXPECT_FLOAT_EQ(draws[0].world.m[3][1], 5);
    EXPECT_EQ(draws[0].render_states[RS_LIGHTING], c.unlit ? 0u : 1u);
    EXPECT_EQ(draws[0].render_states[RS_NORMALIZENORMALS], 1u);
    // The second draw is already the caustics one, so the overlay follows directly on the subset
    // it belongs to. It is added onto the picture, and its texture coordinates come from the
    // camera-space position through the caustics matrix, not from the mesh.
    if (c.shadow_mode == 2) {
      EXPECT_EQ(draws[1].render_states[RS_DESTBLEND], static_cast<uint32_t>(BLEND_ONE));
      EXPECT_EQ(draws[1].stage_states[0][TSS_TEXCOORDINDEX], TSS_TCI_CAMERASPACEPOSITION);
      EXPECT_EQ(draws[1].textures[0], waves);
      EXPECT_FLOAT_EQ(draws[1].texture_transforms[0].m[0][0], 0.5f);
    }
    if (c.round == 2) {
      // Untextured and see-through above water: glass with the reflection.
      EXPECT_EQ(draws[0].stage_states[0][TSS_TEXCOORDINDEX], TSS_TCI_CAMERASPACEREFLECTIONVECTOR);
    }
  }
  // The last case was unlit and earlier ones used generated coordinates, so these values show that
  // the render puts the device state back.
  EXPECT_EQ(device->state().render[RS_LIGHTING], 1u);
  EXPECT_EQ(device->state().stage[0][TSS_TEXCOORDINDEX], 0u);

  // Without a caustics picture the pass without shadows draws each subset once.
  model_caustics().picture = nullptr;
  // The picture pointer and the device's stage are both cleared before the test gives up its
  // reference, so the render that follows cannot reach the texture through either.
  device->set_texture(0, nullptr);
  waves->release();
  g_app.shadow_mode = 2;
  g_world.transparency_pass = 0;
  take_draws();
  h->render();
  EXPECT_EQ(take_draws().size(), 2u);

  // Not drawn from closer than its least distance.
  g_app.shadow_mode = 3;
  g_world.transparency_pass = 0;
  // No camera is this far away, so the least distance must win even though never_cull is still
  // set.
  h->min_draw_distance = 1e9f;
  take_draws();
  h->render();
  EXPECT_TRUE(take_draws().empty());
}

// The object is turned a quarter about y, but its box must be drawn with the translation alone.
TEST_F(sframe_test, a_shown_box_is_drawn_along_the_world_axes_at_the_frames_position) {
  write_model("models\\spin.x", spinner_scene());
  ASSERT_EQ(h->load("models\\spin.x"), S_OK);
  h->set_rotation(0.5f * pi, 0, 0);
  h->set_position(4, 6, 8);
  h->update_world();
  h->never_cull = true;
  h->show_box = true;
  g_world.origin_offset = {0, 7, 0};
  g_app.shadow_mode = 3;
  g_world.transparency_pass = 0;
  // Makes sure the turn really reached the world matrix. Without it a box drawn with the full
  // matrix would look the same and the test would prove nothing.
  ASSERT_GT(std::fabs(h->world.m[0][2]), 0.9f);  // turned a quarter about y
  take_draws();
  h->render();
  std::vector<gfx_recorded_draw> draws = take_draws();
  // The frame's own box and drop line, the post and the bar, then the box of
  // the model and its drop line.
  ASSERT_EQ(draws.size(), 6u);
  const gfx_recorded_draw& box = draws[4];
  EXPECT_EQ(box.primitive_type, PT_LINESTRIP);
  expect_matrix_near(box.world, mat4_translation(4, 6, 8));
  EXPECT_EQ(box.render_states[RS_LIGHTING], 0u);
  for (const gfx_decoded_vertex& v : box.expanded()) {
    EXPECT_EQ(v.diffuse, 0xFFFFFF00u);
    // Exact comparison is right here: the corners are copied from the box without any arithmetic,
    // so each coordinate equals either the minimum or the maximum.
    EXPECT_TRUE(v.position.x == h->box_min.x || v.position.x == h->box_max.x);
    EXPECT_TRUE(v.position.y == h->box_min.y || v.position.y == h->box_max.y);
    EXPECT_TRUE(v.position.z == h->box_min.z || v.position.z == h->box_max.z);
  }
  std::vector<gfx_decoded_vertex> drop = draws[5].expanded();
  ASSERT_EQ(drop.size(), 2u);
  EXPECT_FLOAT_EQ(drop[0].position.y, 6);
  // The object stands at height 6 and the origin offset is 7, so the line ends at -13.
  EXPECT_FLOAT_EQ(drop[1].position.y, -(6 + 7));  // down by the world height plus the origin's
  EXPECT_EQ(drop[1].diffuse, 0xFFFFFF00u);
  EXPECT_EQ(device->state().render[RS_LIGHTING], 1u);

  // Passes drawn without culling show no boxes; without show_box neither.
  g_app.no_culling = 1;
  // Only the post and the bar remain. Each of the two conditions is tested alone, which is why
  // no_culling goes back to 0 before show_box is cleared.
  h->render();
  EXPECT_EQ(take_draws().size(), 2u);
  g_app.no_culling = 0;
  h->show_box = false;
  h->render();
  EXPECT_EQ(take_draws().size(), 2u);
}

// The rectangles pass through the middle of the box, not along its faces: the object stands at z =
// 20 and a ray from z = 0 hits at exactly 20. The height of 1 lies inside the box's 0 to 2.1. The
// last ray runs 5 to the side and misses.
TEST_F(sframe_test, rays_pick_the_crossed_rectangles_of_the_box) {
  write_model("models\\spin.x", spinner_scene());
  ASSERT_EQ(h->load("models\\spin.x"), S_OK);
  h->set_position(0, 0, 20);
  h->update_world();
  const struct {
    const char* name;
    vec3 origin, direction;
    bool nearest, hit;
    float distance;
  } cases[] = {
      {"along z through the middle", {0, 1, 0}, {0, 0, 1}, false, true, 20},
      {"from behind", {0, 1, 40}, {0, 0, -1}, false, true, 20},
      {"along x", {-30, 1, 20}, {1, 0, 0}, false, true, 30},
      {"nearest mode", {0, 1, 0}, {0, 0, 1}, true, true, 20},
      {"beside the radius", {5, 1, 0}, {0, 0, 1}, false, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    g_world.pick_nearest = c.nearest;
    // Nearest mode only accepts a hit closer than this value, so it starts out far beyond every
    // case and is reset for each.
    g_world.nearest_distance = 1000000.0f;
    frame* out = nullptr;
    float distance = 0;
    bool answer = h->intersect_ray(c.direction, c.origin, &out, &distance);
    EXPECT_EQ(out == h, c.hit);
    // In nearest mode the return value is left unchecked; the answer is read from the out pointer
    // and from the global distance.
    if (!c.nearest) {
      EXPECT_EQ(answer, c.hit);
    }
    if (c.hit && c.nearest) {
      EXPECT_NEAR(g_world.nearest_distance, c.distance, 1e-3f);
    }
    if (c.hit && !c.nearest) {
      // Outside nearest mode the distance comes back negative, so a hit 20 ahead reads -20.
      EXPECT_NEAR(-distance, c.distance, 1e-3f);
      // The normal may point along the ray or against it, so only the size of the product is
      // compared.
      EXPECT_NEAR(std::fabs(vec3_dot(g_world.hit_normal, c.direction)), 1, 1e-4f);
    }
  }
}

// The start box is inside out, with its minimum at +1000000 and its maximum at -1000000, so that
// the first vertex measured would replace both. With no vertices it stays so, and the radius is
// 1000000 * sqrt(3).
TEST_F(sframe_test, a_file_without_meshes_keeps_the_start_box) {
  x_scene s;
  x_add_frame(s, "empty", x_none, mat4_identity());
  write_model("models\\empty.x", s);
  ASSERT_EQ(h->load("models\\empty.x"), S_OK);
  EXPECT_FLOAT_EQ(h->box_min.x, 1000000.0f);
  EXPECT_FLOAT_EQ(h->box_max.y, -1000000.0f);
  EXPECT_NEAR(h->radius, 1732050.8f, 1.0f);
}

// The search name "spin" is shorter than the node's name, so part of the name is enough to match.
// A name match alone does not suffice: "post" exists but is refused for where its box lies.
TEST_F(sframe_test, find_centred_node_wants_a_mesh_round_the_origin) {
  write_model("models\\spin.x", spinner_scene());
  ASSERT_EQ(h->load("models\\spin.x"), S_OK);
  // The bar's box is centred on the spinner's origin; the post's is a metre
  // up.
  EXPECT_EQ(h->find_centred_node("spin"), node("spinner"));
  EXPECT_EQ(h->find_centred_node("post"), nullptr);
}
