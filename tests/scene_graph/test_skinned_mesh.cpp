// Skinned meshes: the hierarchy and its skin from a file, bone positions of
// a two-bone bar through the device's blending and in software, the two
// tracks of the controller, the time stepping, bone checks, drawing rules,
// boxes, and freeing the model with its textures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "app/globals.h"
#include "platform/math/math.h"
#include "scene_graph/skinned_mesh.h"
#include "support_animated.h"
#include "support_models.h"
#include "support_scene_graph.h"

namespace {

// Gives each test an empty skinned mesh. The device's capabilities are copied into the globals
// first, because load_bar later overwrites one of them to steer how a skin is split between device
// and software.
struct skinned_test : model_test {
  CSkinnedMesh* s = nullptr;
  void SetUp() override {
    model_test::SetUp();
    device->get_device_caps(&g_app.device_caps);
    ASSERT_EQ(create_skinned_mesh(nullptr, &s), S_OK);
  }
  void TearDown() override {
    delete_skinned_mesh(s);
    model_test::TearDown();
  }
  // The bar loaded fresh with a blend palette of `palette` matrices (0: no
  // indexed blending, every combination in software).
  void load_bar(uint32_t palette, const char* texture = "") {
    // The capability is the highest usable index, not a count, so a palette of n matrices gives n
    // - 1. It must be set before the load, which decides there which groups the device can blend.
    g_app.device_caps.max_vertex_blend_matrix_index = palette > 0 ? palette - 1 : 0;
    write_model("models\\bar.x", two_bone_scene(texture));
    // The object is replaced, not just loaded again, so that track weights, times and drawing
    // flags from an earlier part of the test do not carry over.
    delete_skinned_mesh(s);
    ASSERT_EQ(create_skinned_mesh(nullptr, &s), S_OK);
    ASSERT_EQ(s->load("models\\bar.x"), S_OK);
  }
  // Looks the container up anew on each call, since every load_bar frees the one before. Null when
  // the holder frame is missing.
  skinned_mesh_container* bar() {
    skinned_frame* holder = find_skinned_frame(s->root, "skin_holder");
    return holder ? holder->mesh_container : nullptr;
  }
  // The frame's matrix relative to its parent, not the combined one. A missing frame gives a
  // default matrix, so the comparison fails instead of the test crashing.
  mat4 frame_matrix(const char* name) {
    skinned_frame* f = find_skinned_frame(s->root, name);
    return f ? f->transformation : mat4{};
  }
  // Draws of one render of the bar bent by the "bend" set at 0.5 s.
  std::vector<gfx_recorded_draw> draw_bent() {
    s->set_animation(0);
    s->set_time(0.5f);
    s->never_cull = true;
    s->min_draw_distance = -1;  // drawn with the camera at its origin too
    // Empties the recorder first, so the result holds the draws of this one render and nothing
    // from before.
    take_draws();
    s->render();
    return take_draws();
  }
};

// The number of references held on a cached texture. A slot whose texture is gone counts as 0 even
// if its path is still written there.
int skinned_cache_count(const char* path) {
  for (int i = 0; i < texture_cache_capacity; ++i)
    if (std::strcmp(g_app.cache.paths[i].data(), path) == 0 && g_app.cache.textures[i]) return g_app.cache.counts[i];
  return 0;
}

// Compares by the distance between the points, not coordinate by coordinate.
bool near(vec3 a, vec3 b, float tolerance = 1e-4f) { return vec3_length(a - b) <= tolerance; }

}  // namespace

// Checks the links as well as the counts, since drawing depends on the bones, the frames and the
// skin pointing at each other.
TEST_F(skinned_test, loads_frames_skin_and_controller) {
  load_bar(gfx_blend_palette_size);
  EXPECT_EQ(s->type, frame_type_skinned_mesh);
  EXPECT_STREQ(s->name, "models\\bar.x");
  ASSERT_NE(s->root, nullptr);
  ASSERT_NE(s->controller, nullptr);
  EXPECT_EQ(s->animation_set_count(), 3u);
  ASSERT_NE(find_skinned_frame(s->root, "bone_b"), nullptr);
  EXPECT_EQ(find_skinned_frame(s->root, "bone_a")->first_child, find_skinned_frame(s->root, "bone_b"));
  skinned_mesh_container* c = bar();
  ASSERT_NE(c, nullptr);
  ASSERT_NE(c->skin_info, nullptr);
  EXPECT_EQ(c->bone_offsets.size(), 2u);
  // The container points at the frame's own combined matrix instead of holding a copy, so a moved
  // bone is seen at the next draw. It also means the frames must live as long as the container
  // uses them.
  EXPECT_EQ(c->bone_matrix_pointers[1], &find_skinned_frame(s->root, "bone_b")->combined);
  // Both faces carry both bones: one combination of two slots.
  EXPECT_EQ(c->influences, 2u);
  EXPECT_EQ(c->attribute_groups, 1u);
  // Groups from this index on are blended in software. With one group in all, a value of 1 means
  // that none is, and 0 would mean that every group is.
  EXPECT_EQ(c->first_software_group, 1u);
  EXPECT_TRUE(c->mesh->get_fvf() & FVF_NORMAL);  // normals made for the drawable mesh
  // Set 0's length, in seconds and in the file's ticks.
  EXPECT_FLOAT_EQ(s->period, 1);
  EXPECT_FLOAT_EQ(s->ticks_per_second, 4800);
  // One second at 4800 ticks per second.
  EXPECT_FLOAT_EQ(s->period_ticks, 4800);
  // The box of the bar at rest.
  EXPECT_NEAR(s->local_box_max.x, 2, 1e-5f);
  EXPECT_NEAR(s->local_box_min.y, -0.1f, 1e-5f);
}

// The recorded draw holds rest positions, weights and the blend matrices. The test does the
// blending itself from these and compares the outcome with positions worked out beforehand for the
// bar bent at 0.5 s.
TEST_F(skinned_test, the_device_blends_the_bar_to_its_known_bent_positions) {
  load_bar(gfx_blend_palette_size);
  std::vector<gfx_recorded_draw> draws = draw_bent();
  ASSERT_EQ(draws.size(), 1u);
  const gfx_recorded_draw& d = draws[0];
  EXPECT_EQ(d.render_states[RS_INDEXEDVERTEXBLENDENABLE], 1u);
  // One weight is stored for two bones; the second weight is what remains up to 1.
  EXPECT_EQ(d.render_states[RS_VERTEXBLEND], VBF_1WEIGHTS);
  ASSERT_EQ(d.blend_matrices.size(), gfx_blend_palette_size);
  std::vector<bent_vertex> known = two_bone_bent_positions();
  ASSERT_EQ(d.vertex_count, known.size());
  for (uint32_t i = 0; i < d.vertex_count; ++i) {
    gfx_decoded_vertex v = d.vertex(i);
    vec3 rest{v.position.x, v.position.y, v.position.z};
    // Vertices are matched by their rest position, because the drawable mesh need not keep the
    // order of the file.
    auto k = std::find_if(known.begin(), known.end(), [&](const bent_vertex& b) { return near(b.rest, rest); });
    ASSERT_NE(k, known.end()) << rest.x << " " << rest.y;
    vec3 blended = device_blended_position(d, v);
    EXPECT_TRUE(near(blended, k->bent)) << "rest " << rest.x << " " << rest.y << ": " << blended.x << " " << blended.y;
  }
  // The blending states must be off again after the render, or the next ordinary mesh would be
  // drawn through the leftover bone matrices.
  EXPECT_EQ(device->state().render[RS_VERTEXBLEND], VBF_DISABLE);
  EXPECT_EQ(device->state().render[RS_INDEXEDVERTEXBLENDENABLE], 0u);
}

// With no palette, group 0 is already a software group. The vertices are then blended before the
// draw and handed over directly, which is why the world matrix is the identity and the format
// carries a plain position without blend weights.
TEST_F(skinned_test, software_blending_matches_the_device_beyond_its_palette) {
  load_bar(0);
  EXPECT_EQ(bar()->first_software_group, 0u);
  std::vector<gfx_recorded_draw> draws = draw_bent();
  ASSERT_EQ(draws.size(), 1u);
  const gfx_recorded_draw& d = draws[0];
  EXPECT_EQ(d.kind, gfx_draw_kind::indexed_up);
  EXPECT_EQ(d.render_states[RS_VERTEXBLEND], VBF_DISABLE);
  EXPECT_TRUE(mat4_is_identity(d.world));
  EXPECT_EQ(d.fvf & FVF_POSITION_MASK, FVF_XYZ);
  std::vector<bent_vertex> known = two_bone_bent_positions();
  std::vector<vec3> software;
  for (const gfx_decoded_vertex& v : d.expanded()) software.push_back({v.position.x, v.position.y, v.position.z});
  // The comparison runs both ways. This loop finds bent positions that were never drawn, and the
  // next finds drawn vertices that are not among the known ones. Either loop alone would miss the
  // other mistake.
  for (const bent_vertex& k : known)
    EXPECT_TRUE(std::any_of(software.begin(), software.end(), [&](vec3 p) { return near(p, k.bent); }))
        << k.bent.x << " " << k.bent.y;
  for (vec3 p : software)
    EXPECT_TRUE(std::any_of(known.begin(), known.end(), [&](const bent_vertex& k) { return near(p, k.bent); }))
        << p.x << " " << p.y;

  // The device's path over the same model, blended from what it was given.
  load_bar(gfx_blend_palette_size);
  std::vector<gfx_recorded_draw> hardware = draw_bent();
  ASSERT_EQ(hardware.size(), 1u);
  std::vector<gfx_decoded_vertex> expanded = hardware[0].expanded();
  ASSERT_EQ(expanded.size(), software.size());
  for (size_t i = 0; i < expanded.size(); ++i) {
    vec3 p = device_blended_position(hardware[0], expanded[i]);
    // The tolerance is ten times tighter than the one against the known positions, since both
    // paths blend the same matrices and weights.
    EXPECT_TRUE(std::any_of(software.begin(), software.end(), [&](vec3 q) { return near(p, q, 1e-5f); }));
  }
}

TEST_F(skinned_test, tracks_play_blend_and_switch_sets) {
  load_bar(gfx_blend_palette_size);
  const struct {
    const char* name;
    float weight_low, weight_high;
    float height;  // of bone_a
  } cases[] = {{"0.3 and 0.7", 0.3f, 0.7f, 7}, {"equal", 1, 1, 5}, {"one side off", 0, 2, 10}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    s->blend_animations(1, 2, c.weight_low, c.weight_high);
    const anim_controller& k = *s->controller;
    EXPECT_TRUE(k.tracks[0].enabled && k.tracks[1].enabled);
    EXPECT_EQ(k.tracks[0].set, 1u);
    EXPECT_EQ(k.tracks[1].set, 2u);
    EXPECT_FLOAT_EQ(k.tracks[0].weight, c.weight_low);
    EXPECT_FLOAT_EQ(k.tracks[1].weight, c.weight_high);
    s->set_time(0.25f);
    EXPECT_NEAR(frame_matrix("bone_a").m[3][1], c.height, 1e-4f);
  }
  // One set again: track 1 goes off.
  s->set_animation(2);
  EXPECT_FALSE(s->controller->tracks[1].enabled);
  EXPECT_FLOAT_EQ(s->controller->tracks[1].weight, 0);
  EXPECT_FLOAT_EQ(s->controller->tracks[0].weight, 1);
  // A set that does not exist leaves the set before, enabled at weight 1.
  s->set_track_weight(0, 0.2f);
  s->set_animation(99);
  EXPECT_EQ(s->controller->tracks[0].set, 2u);
  EXPECT_TRUE(s->controller->tracks[0].enabled);
  EXPECT_FLOAT_EQ(s->controller->tracks[0].weight, 1);
  s->set_time(0.5f);
  EXPECT_NEAR(frame_matrix("bone_a").m[3][1], 10, 1e-4f);
}

// A time in ticks is divided by 4800 to reach the tracks in seconds, so 4800 ticks is position 1.
// Both tracks receive it, although only track 0 is playing. The two-value call then sets each
// track on its own.
TEST_F(skinned_test, times_ticks_positions_and_set_queries) {
  load_bar(gfx_blend_palette_size);
  s->set_ticks(4800);
  EXPECT_DOUBLE_EQ(s->track_position(0), 1.0);
  EXPECT_DOUBLE_EQ(s->track_position(1), 1.0);
  s->set_track_positions(0.25, 0.75);
  EXPECT_DOUBLE_EQ(s->track_position(1), 0.75);
  // Advancing moves the controller's time and the enabled track (track 0
  // plays "bend": 45 degrees at 0.25 s, 90 at 0.5 s).
  double before = s->global_time();
  s->advance_time(0.25f);
  EXPECT_DOUBLE_EQ(s->global_time(), before + 0.25);
  EXPECT_DOUBLE_EQ(s->track_position(0), 0.5);
  expect_matrix_near(frame_matrix("bone_b"), mat4_rotation_z(3.14159265f / 2) * mat4_translation(1, 0, 0), 1e-4f);
  // Setting a position also moves the frames at once, without a further advance: 0.125 s of the
  // bend is 22.5 degrees, or pi / 8.
  s->set_track_position(0, 0.125f);
  expect_matrix_near(frame_matrix("bone_b"), mat4_rotation_z(3.14159265f / 8) * mat4_translation(1, 0, 0), 1e-4f);

  uint32_t index = 0;
  // The set is named in lower case, so the search ignores case.
  EXPECT_TRUE(s->find_animation_set("HIGH", &index));
  EXPECT_EQ(index, 2u);
  EXPECT_FALSE(s->find_animation_set("run", &index));
  const char* set_name = nullptr;
  EXPECT_TRUE(s->animation_set_name(1, &set_name));
  EXPECT_STREQ(set_name, "low");
  // Three sets have the indices 0 to 2, so 3 is the first one out of range. A period asked for
  // beyond the end is 0 and not an error.
  EXPECT_FALSE(s->animation_set_name(3, &set_name));
  EXPECT_FLOAT_EQ(s->get_period(5), 0);
}

// From 4750 a step of 100 reaches 4850 and wraps to 50; from 50 a step back reaches -50 and wraps
// to 4750. With a trigger distance the time stops at 4799.9 or 0 instead. The full period is
// avoided as an end because it would show the start of the set again.
TEST_F(skinned_test, the_time_steps_by_rate_wraps_and_stops_at_the_trigger_ends) {
  load_bar(gfx_blend_palette_size);
  g_world.frame_time = 0.1f;
  // 4800 ticks a period; a step of 100 ticks at speed 1000.
  const struct {
    const char* name;
    float speed, trigger, camera;
    bool design, visible;
    float start, expected;
  } cases[] = {
      {"loops", 1000, 0, 0, false, true, 0, 100},
      {"wraps past the period", 1000, 0, 0, false, true, 4750, 50},
      {"backwards below 0", -1000, 0, 0, false, true, 50, 4750},
      {"design mode stands still", 1000, 0, 0, true, true, 300, 300},
      {"culled objects run too", 1000, 0, 0, false, false, 300, 400},
      {"inside the trigger forward to the end", 1000, 20, 10, false, true, 4750, 4799.9f},
      {"outside the trigger back to 0", 1000, 20, 30, false, true, 50, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    s->animate = true;
    s->anim_speed = c.speed;
    s->trigger_distance = c.trigger;
    s->camera_distance = c.camera;
    s->visible = c.visible;
    g_world.design_mode = c.design ? 1 : 0;
    s->anim_time = c.start;
    s->update();
    EXPECT_NEAR(s->anim_time, c.expected, 1e-2f);
    // The controller works in seconds, so 300 ticks must read 0.0625. The design mode row shows
    // that update hands the time to the track even when it does not advance it, since the row
    // before left the track elsewhere.
    EXPECT_NEAR(s->track_position(0), c.expected / 4800, 1e-5f);
  }
}

TEST_F(skinned_test, bones_without_frames_and_out_of_range_bones_are_refused) {
  // A bone that names no frame fails the load.
  x_scene scene = two_bone_scene();
  // The second bone is renamed to a frame that is not in the scene, while its weights stay valid,
  // so the missing frame is the only reason to refuse the file.
  scene.meshes[0].skin_weights[1].bone_name = "bone_c";
  write_model("models\\orphan.x", scene);
  EXPECT_EQ(s->load("models\\orphan.x"), E_FAIL);

  // More bones than a skin may have refuses the file.
  scene = two_bone_scene();
  x_skin_weights spare = scene.meshes[0].skin_weights[0];
  // The added bones carry zero weights, so they leave the shape as it is and only their number can
  // be at fault. The resize keeps the two real bones and fills up to one more than the limit.
  spare.weights.assign(spare.weights.size(), 0.0f);
  scene.meshes[0].skin_weights.resize(gfx_max_skin_bones + 1, spare);
  write_model("models\\crowd.x", scene);
  CSkinnedMesh* other = nullptr;
  ASSERT_EQ(create_skinned_mesh(nullptr, &other), S_OK);
  EXPECT_NE(other->load("models\\crowd.x"), S_OK);
  // A fresh object is used, so a root that is still null shows that the refused load left nothing
  // behind.
  EXPECT_EQ(other->root, nullptr);
  delete_skinned_mesh(other);

  // A combination naming a bone the skin does not have is not drawn.
  for (uint32_t palette : {gfx_blend_palette_size, 0u}) {
    SCOPED_TRACE(palette);
    load_bar(palette);
    // The bar has bones 0 and 1 only, so index 7 would read outside the bone arrays. The change
    // has to follow the load, which builds the combinations. Both the device path and the software
    // path must check it.
    bar()->bone_combinations[0].bone_ids[1] = 7;
    EXPECT_TRUE(draw_bent().empty());
  }
}

// The bar's material is opaque, so it appears in round 0, which draws everything, and in the
// opaque round 1, but not in the half-transparent round 2.
TEST_F(skinned_test, drawing_rules_of_rounds_materials_and_plain_meshes) {
  load_bar(gfx_blend_palette_size);
  const struct {
    int32_t round;
    size_t draws;
  } rounds[] = {{0, 1}, {1, 1}, {2, 0}};
  for (const auto& r : rounds) {
    g_world.transparency_pass = r.round;
    EXPECT_EQ(draw_bent().size(), r.draws) << "round " << r.round;
  }
  g_world.transparency_pass = 0;

  // A plain mesh without materials or normals: grey, with normals made.
  x_scene plain;
  uint32_t f = x_add_frame(plain, "crate", x_none, mat4_translation(0, 3, 0));
  x_mesh m;
  // The last argument leaves out the normals. With the face materials cleared as well, the loader
  // has to supply both.
  add_box(m, {-1, -1, -1}, {1, 1, 1}, 0, false);
  m.face_materials.clear();
  x_add_mesh(plain, std::move(m), f);
  plain.animation_sets.push_back({"still", {}});
  write_model("models\\crate.x", plain);
  ASSERT_EQ(s->load("models\\crate.x"), S_OK);
  s->never_cull = true;
  s->min_draw_distance = -1;
  take_draws();
  s->render();
  std::vector<gfx_recorded_draw> draws = take_draws();
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_FLOAT_EQ(draws[0].material.diffuse.r, 0.5f);
  EXPECT_TRUE(draws[0].fvf & FVF_NORMAL);
  EXPECT_FLOAT_EQ(draws[0].world.m[3][1], 3);
  EXPECT_EQ(draws[0].render_states[RS_SPECULARENABLE], 1u);
  EXPECT_NEAR(vec3_length(draws[0].vertex(0).normal), 1, 1e-4f);
}

// Both models have no usable extent of their own, and each needs a replacement so that culling and
// picking have a box and a radius to work with. The radius for the empty model is 1, not the
// distance to a corner of its box.
TEST_F(skinned_test, boxes_of_unmeasurable_and_single_point_models) {
  // No mesh at all: the unit box and radius 1.
  x_scene empty;
  x_add_frame(empty, "nothing", x_none, mat4_identity());
  empty.animation_sets.push_back({"still", {}});
  write_model("models\\empty.x", empty);
  ASSERT_EQ(s->load("models\\empty.x"), S_OK);
  EXPECT_FLOAT_EQ(s->box_min.x, -1);
  EXPECT_FLOAT_EQ(s->box_max.z, 1);
  EXPECT_FLOAT_EQ(s->radius, 1);

  // Every vertex in one point: the box reaches from the origin to it.
  x_scene point;
  x_mesh m;
  // A box measured from these vertices would have no size. Stretched to the origin it runs from
  // (0, 0, 0) to (2, 3, 4), with the radius sqrt(29), about 5.39.
  m.positions = {{2, 3, 4}, {2, 3, 4}, {2, 3, 4}};
  x_mesh_add_face(m, {0, 1, 2});
  x_add_mesh(point, std::move(m), x_none);
  write_model("models\\point.x", point);
  ASSERT_EQ(s->load("models\\point.x"), S_OK);
  EXPECT_NEAR(s->box_min.x, 0, 1e-6f);
  EXPECT_NEAR(s->box_max.y, 3, 1e-6f);
  EXPECT_NEAR(s->radius, vec3_length({2, 3, 4}), 1e-5f);
}

// A file without animation sets gives no controller, so release has to free the frames and
// textures whether or not there is one.
TEST_F(skinned_test, releasing_frees_the_model_and_gives_its_textures_back) {
  write_texture("models\\skin.png", 0xFFC08060u);
  const struct {
    const char* name;
    bool animated;
  } cases[] = {{"with a controller", true}, {"without a controller", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    x_scene scene = two_bone_scene("skin.png");
    // Only the animation sets go; the skin and its texture stay, so the texture count must be the
    // same in both cases.
    if (!c.animated) scene.animation_sets.clear();
    write_model("models\\bar.x", scene);
    ASSERT_EQ(s->load("models\\bar.x"), S_OK);
    EXPECT_EQ(s->controller != nullptr, c.animated);
    EXPECT_EQ(skinned_cache_count("models\\skin.png"), 1);
    s->release();
    EXPECT_EQ(s->root, nullptr);
    EXPECT_EQ(s->controller, nullptr);
    EXPECT_EQ(skinned_cache_count("models\\skin.png"), 0);
  }
  // A second load replaces the model before it.
  write_model("models\\bar.x", two_bone_scene("skin.png"));
  ASSERT_EQ(s->load("models\\bar.x"), S_OK);
  ASSERT_EQ(s->load("models\\bar.x"), S_OK);
  // A count of 2 would mean that the replaced model never gave its reference back.
  EXPECT_EQ(skinned_cache_count("models\\skin.png"), 1);
}

// The distance is measured to the object's position, not to the surface of the bar, so a ray from
// the origin reports 10. The second ray passes 5 to the side, outside the radius, and must leave
// the out pointer alone.
TEST_F(skinned_test, picking_by_the_radius_round_the_position) {
  load_bar(gfx_blend_palette_size);
  s->set_position(0, 0, 10);
  s->update_world();
  frame* out = nullptr;
  float distance = 0;
  EXPECT_TRUE(s->intersect_ray({0, 0, 1}, {0, 0, 0}, &out, &distance));
  EXPECT_EQ(out, s);
  EXPECT_FLOAT_EQ(distance, 10);
  out = nullptr;
  EXPECT_FALSE(s->intersect_ray({0, 0, 1}, {5, 0, 0}, &out, &distance));
  EXPECT_EQ(out, nullptr);
  g_world.pick_nearest = 1;
  // Starts far beyond the object so that the hit at 10 counts as nearer and replaces it.
  g_world.nearest_distance = 1000000.0f;
  s->intersect_ray({0, 0, 1}, {0, 0, 0}, &out, &distance);
  EXPECT_EQ(out, s);
  EXPECT_FLOAT_EQ(g_world.nearest_distance, 10);
}
