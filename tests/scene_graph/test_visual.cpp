// Visual primitives: geometry and counts, boxes, draping, day and night
// textures, the ground-piece projection, owner draws, the beam and the ray
// test, with draws recorded on the null device.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "app/globals.h"
#include "platform/math/math.h"
#include "scene_graph/visual.h"
#include "support_models.h"

namespace {

// Gives each test one visual and a view whose two projections differ only in the near plane, 1
// against 1.5. That difference shows in m[3][2], so a recorded draw reveals which projection it
// used. The base SetUp runs first, since the visual needs what it prepares.
struct visual_test : model_test {
  visual* v = nullptr;
  mat4 projection = mat4_perspective_fov_lh(1, 1, 1, 1000);
  mat4 projection_offset = mat4_perspective_fov_lh(1, 1, 1.5f, 1000);
  void SetUp() override {
    model_test::SetUp();
    g_world.view_globals.projection = &projection;
    g_world.view_globals.projection_offset = &projection_offset;
    ASSERT_EQ(new_visual(&v), S_OK);
  }
  // The matrices are members of this fixture, so the global view pointers go back to neutral
  // before the fixture dies; otherwise they would dangle into the next test. The visual goes
  // before the base tears down.
  void TearDown() override {
    delete_visual(v);
    g_world.view_globals = neutral_view_pointers();
    model_test::TearDown();
  }
};

// A ground square of two triangles, 10 m across, facing up, at height y.
std::vector<visual_vertex> ground_square(float y = 0) {
  // The corners (-5, -5) and (5, 5) appear twice because a triangle list shares no vertices: two
  // triangles take six entries.
  const vec3 up{0, 1, 0};
  return {{{-5, y, -5}, up, {0, 1}}, {{-5, y, 5}, up, {0, 0}}, {{5, y, 5}, up, {1, 0}},
          {{-5, y, -5}, up, {0, 1}}, {{5, y, 5}, up, {1, 0}},  {{5, y, -5}, up, {1, 1}}};
}

// Copies the vertices out under a read-only lock, so the result stays valid after the unlock. The
// buffer must hold at least count vertices.
std::vector<visual_vertex> positions(gfx_vertex_buffer* b, int32_t count) {
  std::vector<visual_vertex> out(static_cast<size_t>(count));
  void* p = nullptr;
  EXPECT_EQ(b->lock(0, 0, &p, LOCK_READONLY), S_OK);
  std::memcpy(out.data(), p, out.size() * sizeof(visual_vertex));
  b->unlock();
  return out;
}

TEST_F(visual_test, geometry_gives_the_primitive_count_of_its_type) {
  // Only the count and type matter here, so the vertices stay zeroed. A list of 12 gives 12 / 3 =
  // 4 triangles and a strip 12 - 2 = 10. A strip of one vertex gives 0, not -1, and a line list
  // counts as no primitives at all.
  std::vector<visual_vertex> twelve(12);
  const struct {
    int32_t type, count, primitives;
  } cases[] = {{PT_TRIANGLELIST, 12, 4}, {PT_TRIANGLESTRIP, 12, 10}, {PT_TRIANGLEFAN, 12, 11},
               {PT_LINELIST, 12, 0},     {PT_TRIANGLESTRIP, 1, 0},   {PT_TRIANGLEFAN, 1, 0}};
  for (const auto& c : cases) {
    ASSERT_TRUE(v->set_geometry(c.type, c.count, twelve.data()));
    EXPECT_EQ(v->primitive_count, c.primitives) << c.type << " " << c.count;
    EXPECT_EQ(v->vertex_count, c.count);
  }
  // An empty geometry is refused, and the buffer of the earlier successful calls is gone
  // afterwards, so a failed call does not leave the old shape in place.
  EXPECT_FALSE(v->set_geometry(PT_TRIANGLELIST, 0, twelve.data()));
  EXPECT_EQ(v->vertex_buffer, nullptr);
  EXPECT_NE(log_text().find(" visual line "), std::string::npos);
}

TEST_F(visual_test, the_box_holds_the_origin_and_the_radius_ignores_the_vertical_scale) {
  // Every vertex has x of at least 2 and y of at least 1, so a box minimum of 0 can come only from
  // the origin being taken in.
  std::vector<visual_vertex> side = {{{2, 1, 1}, {}, {}}, {{4, 3, 1}, {}, {}}, {{3, 1, 2}, {}, {}}};
  v->scale_by(2, 3, 1);
  ASSERT_TRUE(v->set_geometry(PT_TRIANGLELIST, 3, side.data()));
  EXPECT_FLOAT_EQ(v->box_min.x, 0);
  EXPECT_FLOAT_EQ(v->box_min.y, 0);
  EXPECT_FLOAT_EQ(v->box_max.x, 4);
  EXPECT_FLOAT_EQ(v->local_box_max.y, 3);
  EXPECT_FLOAT_EQ(v->local_radius, vec3_length({4, 3, 1}));
  // The farthest vertex, (4, 3, 1), is about 5.10 from the origin. The x scale of 2 makes the
  // radius about 10.20; the vertical scale of 3 would have made it about 15.30.
  EXPECT_FLOAT_EQ(v->radius, v->local_radius * 2);
}

TEST_F(visual_test, draping_lays_every_vertex_on_the_ground) {
  // The piece sits at 5 and has to land on 2, so its local heights must become -3 at vertical
  // scale 1 and -1.5 at scale 2. Draping that forgot to divide by the scale would pass the first
  // case and fail the second.
  g_world.default_ground_height = 2;
  const struct { float scale; } cases[] = {{1}, {2}};
  for (const auto& c : cases) {
    visual* piece = nullptr;
    ASSERT_EQ(new_visual(&piece), S_OK);
    piece->scale_by(1, c.scale, 1);
    piece->set_position(0, 5, 0);
    std::vector<visual_vertex> square = ground_square(0.5f);
    ASSERT_TRUE(piece->set_geometry(PT_TRIANGLELIST, 6, square.data()));
    piece->conform_to_ground();
    for (const visual_vertex& p : positions(piece->vertex_buffer, 6))
      EXPECT_FLOAT_EQ(piece->local_to_world_y(p.position.x, p.position.y, p.position.z), 2) << c.scale;
    EXPECT_FALSE(piece->casts_shadow);
    delete_visual(piece);
  }
}

TEST_F(visual_test, textures_load_once_per_path_and_the_night_variant_shows_at_night) {
  write_texture("models\\road.png", 0xFF404040u);
  write_texture("models\\road_n.png", 0xFFFFFF00u);
  std::vector<visual_vertex> square = ground_square();
  ASSERT_TRUE(v->set_geometry(PT_TRIANGLELIST, 6, square.data()));
  // Only the day path is given; the night texture is found beside it under the same name with "_n"
  // before the extension.
  v->set_texture("models\\road.png", 0);
  gfx_texture* day = v->texture;
  ASSERT_NE(day, nullptr);
  ASSERT_TRUE(v->has_night_texture);
  v->set_texture("models\\road.png", 0);
  EXPECT_EQ(v->texture, day);
  // Starting from 0 makes a texture that is absent from the cache fail too. One holder is expected
  // after two calls, so setting the same path again must not add a count that nobody would give
  // back.
  int holders = 0;
  for (int i = 0; i < texture_cache_capacity; ++i)
    if (g_app.cache.textures[i] == day) holders = g_app.cache.counts[i];
  EXPECT_EQ(holders, 1);

  // The night texture is drawn with lighting off, so its colours do not depend on the lights.
  const struct {
    uint8_t night;
    bool night_texture;
    uint32_t lighting;
  } cases[] = {{0, false, 1}, {1, true, 0}};
  for (const auto& c : cases) {
    g_world.night = c.night;
    v->render();
    // Taking the draws also empties the record, which is why each case can expect exactly one.
    std::vector<gfx_recorded_draw> draws = take_draws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].textures[0], c.night_texture ? v->night_texture : day);
    EXPECT_EQ(draws[0].render_states[RS_LIGHTING], c.lighting);
    EXPECT_EQ(draws[0].fvf, visual_fvf);
    EXPECT_EQ(draws[0].primitive_count, 2u);
  }
}

TEST_F(visual_test, ground_pieces_use_the_offset_projection_without_depth_writes_and_tracks_do_not) {
  std::vector<visual_vertex> square = ground_square();
  ASSERT_TRUE(v->set_geometry(PT_TRIANGLELIST, 6, square.data()));
  // A larger near plane gives a smaller depth for the same point: at 10 m about 0.851 with near
  // 1.5 against 0.901 with near 1. A road therefore wins the depth test over ground at its own
  // height, while a track is drawn as an ordinary solid.
  const struct {
    bool track;
    const mat4* drawn_with;
    uint32_t z_writes;
  } cases[] = {{false, &projection_offset, 0}, {true, &projection, 1}};
  for (const auto& c : cases) {
    v->is_road = !c.track;
    v->is_track = c.track;
    v->render();
    std::vector<gfx_recorded_draw> draws = take_draws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_FLOAT_EQ(draws[0].projection.m[3][2], c.drawn_with->m[3][2]) << c.track;
    EXPECT_EQ(draws[0].render_states[RS_ZWRITEENABLE], c.z_writes);
    EXPECT_EQ(draws[0].render_states[RS_CULLMODE], CULL_NONE);
    // The offset projection must not outlast the piece's own draw, or whatever is drawn next would
    // be shifted in depth as well.
    mat4 after;
    device->get_transform(TS_PROJECTION, &after);
    EXPECT_FLOAT_EQ(after.m[3][2], projection.m[3][2]);
  }
}

TEST_F(visual_test, the_shadowed_pass_draws_flat_with_its_technique_and_hands_it_back) {
  gfx_effect* effect = nullptr;
  ASSERT_EQ(gfx_create_effect_from_resource_name(device, "mesh_effect", &effect), S_OK);
  g_world.mesh_effect = effect;
  // The technique the caller has chosen. The visual switches to its own for the draw and must put
  // this one back for the meshes that follow.
  effect->set_technique("MeshUseShadow");
  std::vector<visual_vertex> square = ground_square();
  ASSERT_TRUE(v->set_geometry(PT_TRIANGLELIST, 6, square.data()));
  g_app.shadow_mode = 1;
  v->render();
  std::vector<gfx_recorded_draw> draws = take_draws();
  ASSERT_EQ(draws.size(), 1u);
  // A technique's id is its index in the array plus one, hence the subtraction.
  const gfx_effect_technique& flat = effect->techniques_[effect->get_technique_by_name("MeshUseShadow3").id - 1];
  EXPECT_EQ(draws[0].vertex_shader, flat.passes[0].vertex);
  EXPECT_EQ(effect->get_current_technique().id, effect->get_technique_by_name("MeshUseShadow").id);
  // The global pointer is cleared before the release, so the teardown cannot reach a released
  // effect.
  g_world.mesh_effect = nullptr;
  effect->release();
}

// The callback ignores its argument, so the count is kept outside it and reset before each case.
int owner_draws = 0;
void count_owner_draw(void*) { ++owner_draws; }

TEST_F(visual_test, owner_draws_skip_the_opaque_round_and_the_shadow_pass_draws_nothing) {
  std::vector<visual_vertex> square = ground_square();
  ASSERT_TRUE(v->set_geometry(PT_TRIANGLELIST, 6, square.data()));
  visual* child = nullptr;
  ASSERT_EQ(create_visual(v, &child), S_OK);
  ASSERT_TRUE(child->set_geometry(PT_TRIANGLELIST, 6, square.data()));
  int argument = 0;
  v->draw_operation = count_owner_draw;
  v->draw_argument = &argument;
  owner_draws = 0;
  // The parent has geometry of its own, yet only the child's draw is counted: an owner draw
  // replaces the parent's buffer. Round 1 skips the callback but still goes on to the child, and
  // shadow mode 0 stops both.
  const struct {
    int32_t mode, round;
    int owner_calls;
    size_t draws;  // the child's
  } cases[] = {{3, 0, 1, 1}, {3, 1, 0, 1}, {3, 2, 1, 1}, {0, 0, 0, 0}};
  for (const auto& c : cases) {
    owner_draws = 0;
    g_app.shadow_mode = c.mode;
    g_world.transparency_pass = c.round;
    v->render();
    EXPECT_EQ(owner_draws, c.owner_calls) << c.mode << " " << c.round;
    EXPECT_EQ(take_draws().size(), c.draws) << c.mode << " " << c.round;
  }
}

TEST_F(visual_test, a_beam_is_eight_camera_facing_quads_and_a_flare) {
  v->make_laser_beam();
  v->beam_length = 100;
  v->beam_width = 0.5f;
  // Below the line of sight, so the camera sees the beam from the side.
  v->set_position(0, -2, 10);
  // With the beam switched off, neither strip nor flare is drawn, although its length and width
  // are set.
  v->beam_on = false;
  v->render();
  EXPECT_TRUE(take_draws().empty());

  v->beam_on = true;
  v->beam_flare = true;
  v->render();
  std::vector<gfx_recorded_draw> draws = take_draws();
  ASSERT_EQ(draws.size(), 2u);
  const gfx_recorded_draw& strip = draws[0];
  EXPECT_EQ(strip.primitive_type, PT_TRIANGLELIST);
  EXPECT_EQ(strip.primitive_count, 16u);
  EXPECT_EQ(strip.fvf, beam_fvf);
  // Each quad is two triangles, six vertices, and covers 100 / 8 = 12.5 m of the beam. Quad 3, for
  // example, starts at vertex 18 and runs from z = 47.5 to z = 60. The first vertex lies at the
  // near end and the third at the far end.
  for (uint32_t q = 0; q < 8; ++q) {
    gfx_decoded_vertex first = strip.vertex(q * 6), third = strip.vertex(q * 6 + 2);
    EXPECT_NEAR(first.position.z, 10 + 12.5f * q, 1e-4f);
    EXPECT_NEAR(third.position.z, 10 + 12.5f * (q + 1), 1e-4f);
    // Seen from the camera at the origin, the strip spreads sideways (x).
    EXPECT_NEAR(std::fabs(first.position.x), 0.5f, 1e-4f);
    EXPECT_EQ(first.diffuse & 0x00FFFFFFu, 0x00FF0000u);
  }
  const gfx_recorded_draw& flare = draws[1];
  EXPECT_EQ(flare.primitive_type, PT_TRIANGLESTRIP);
  EXPECT_EQ(flare.primitive_count, 2u);
  // The flare sits at the beam's far end, 10 + 100 = 110, and is drawn without a depth test, so a
  // surface there cannot cut into it.
  EXPECT_EQ(flare.render_states[RS_ZENABLE], ZB_FALSE);
  EXPECT_FLOAT_EQ(flare.world.m[3][2], 110);

  // Round 1 is the opaque round, which a beam leaves out entirely.
  g_world.transparency_pass = 1;
  v->render();
  EXPECT_TRUE(take_draws().empty());
}

TEST_F(visual_test, rays_test_triangle_lists_only_and_go_on_to_the_children) {
  std::vector<visual_vertex> square = ground_square();
  const vec3 down{0, -1, 0};
  frame* out = nullptr;
  float distance = 0;
  ASSERT_TRUE(v->set_geometry(PT_TRIANGLELIST, 6, square.data()));
  EXPECT_TRUE(v->intersect_ray(down, {1, 10, 1}, &out, &distance));
  EXPECT_EQ(out, v);
  // The distance comes back negative for a hit ahead of the ray's start: from height 10 down to 0
  // is -10, and down to the child at -2 is -12.
  EXPECT_NEAR(distance, -10, 1e-5f);

  // The same corners as a strip: the strip is not tested, its child is.
  ASSERT_TRUE(v->set_geometry(PT_TRIANGLESTRIP, 6, square.data()));
  visual* child = nullptr;
  ASSERT_EQ(create_visual(v, &child), S_OK);
  std::vector<visual_vertex> low = ground_square(-2);
  ASSERT_TRUE(child->set_geometry(PT_TRIANGLELIST, 6, low.data()));
  // The parent's radius is widened well past the ray, so its own bounds cannot keep the ray from
  // the child.
  v->radius = 100;
  // Cleared so that the hit from the first ray cannot pass for this one.
  out = nullptr;
  EXPECT_TRUE(v->intersect_ray(down, {1, 10, 1}, &out, &distance));
  EXPECT_EQ(out, child);
  EXPECT_NEAR(distance, -12, 1e-5f);
}

TEST_F(visual_test, path_points_keep_every_stride_th_point_inside_the_array) {
  std::vector<vec3> points;
  for (int i = 0; i < 10; ++i) points.push_back({static_cast<float>(i), 0, 0});
  // Points run from 0 to 9. Stride 3 from offset 1 keeps 1, 4 and 7, and stops because 10 is
  // outside; stride 4 from 5 keeps 5 and 9. The visual is reused, so each call must replace the
  // earlier points.
  const struct {
    int32_t stride, offset;
    std::vector<float> kept;
  } cases[] = {{2, 0, {0, 2, 4, 6, 8}}, {3, 1, {1, 4, 7}}, {4, 5, {5, 9}}};
  for (const auto& c : cases) {
    ASSERT_TRUE(v->set_path_points(10, c.stride, c.offset, points.data()));
    std::vector<float> kept;
    for (const vec3& p : v->path_points) kept.push_back(p.x);
    EXPECT_EQ(kept, c.kept) << c.stride << " " << c.offset;
    EXPECT_EQ(v->path_count, static_cast<int32_t>(c.kept.size()));
  }
}

}  // namespace
