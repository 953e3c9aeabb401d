// The sea's faster paths in the whole frame (at 1280 x 720 on a real window
// under Xvfb) and in the water's maps, against the paths they replace with
// the world held still: the read-back pictures agree within 1/255 per
// channel on at least 99.9 % of the pixels, and the faster path hands
// fewer vertices to the device.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "app/globals.h"
#include "ocean_sky/sea.h"
#include "ocean_sky/sea_tile_view.h"
#include "platform/gfx/gfx.h"
#include "platform/gfx/gfx_device.h"
#include "platform/gfx/gfx_work_counts.h"
#include "run_together.h"
#include "scene/scene_render.h"
#include "support_water_inputs.h"
#include "support_world_frame.h"
#include "terrain/terrain_patch_view.h"
#include "vehicle/vehicle.h"

namespace {

// The tests share the start-up world, then the harbour's: each draws its
// frames with the world held still and puts back the switches it turns.
[[maybe_unused]] const bool together = run_suite_together("sea_frame_display");

struct sea_frame_display : shared_world_test {
  void TearDown() override {
    g_sea_blocks_whole = false;
    g_sea_blocks_at_tile_level = false;
    g_sea_land_unculled = false;
    g_sea_ring_whole = false;
    g_land_patches_unculled = false;
    g_shore_deep_patches_drawn = false;
    g_floor_fogged_patches_drawn = false;
    g_land_under_sea_drawn = false;
    g_sky_drawn_first = false;
    g_sky_split_off = false;
    g_scene.draw_steps = nullptr;
  }

  static bool start_world(const char* situation = nullptr) { return use_world("sea_frame_display", situation); }

  // The frame, and the vertices its draws handed to the device.
  static std::vector<uint32_t> frame_now(uint64_t* vertices) {
    const uint64_t before = gfx_vertices_drawn(g_app.device);
    g_scene.render_scene();
    *vertices = gfx_vertices_drawn(g_app.device) - before;
    return back_buffer_pixels();
  }

  // The frame of the faster path against the path it replaces (set by
  // `replaced`), drawn before and after it: the same pixels, and the faster
  // path hands fewer vertices to the device (unless `fewer` is clear).
  // Gives the vertices of both.
  static void faster_against_replaced(bool* replaced, uint64_t* faster_vertices = nullptr,
                                      uint64_t* replaced_vertices = nullptr, bool fewer = true) {
    ASSERT_TRUE(g_world.waves_on) << "the camera sees the tiled sea";
    uint64_t old_vertices = 0, new_vertices = 0, again_vertices = 0;
    *replaced = true;
    const std::vector<uint32_t> old_frame = frame_now(&old_vertices);
    *replaced = false;
    const std::vector<uint32_t> new_frame = frame_now(&new_vertices);
    *replaced = true;
    const std::vector<uint32_t> old_again = frame_now(&again_vertices);
    *replaced = false;

    ASSERT_EQ(old_frame.size(), static_cast<size_t>(world_view_width) * world_view_height);
    ASSERT_GE(share_alike(old_frame, old_again), 0.999) << "the world stood still between the frames";
    EXPECT_GE(share_alike(old_frame, new_frame), 0.999);
    EXPECT_EQ(old_vertices, again_vertices);
    if (fewer) {
      EXPECT_LT(new_vertices, old_vertices);
    }
    if (faster_vertices) *faster_vertices = new_vertices;
    if (replaced_vertices) *replaced_vertices = old_vertices;
  }

  // The pixels one step passes within a frame (every call of it), counted
  // by a step of `counted` that calls count_step_pixels, with `*replaced`
  // set to `value` for the frame.
  static inline uint64_t step_pixels = 0;
  template <class draw_fn>
  static void count_step_pixels(draw_fn draw) {
    gfx_begin_pixel_count(g_app.device);
    draw();
    step_pixels += gfx_end_pixel_count(g_app.device);
  }
  static uint64_t step_pixels_in_frame(const world_draw_steps& counted, bool* replaced, bool value) {
    *replaced = value;
    g_scene.draw_steps = &counted;
    step_pixels = 0;
    g_scene.render_scene();
    g_scene.draw_steps = nullptr;
    *replaced = false;
    return step_pixels;
  }

  // The frame with the sky drawn by the path `*replaced` selects against
  // the faster one (alike), and the sky's pixels in each: {replaced, faster}.
  static std::pair<uint64_t, uint64_t> sky_pixels_against(bool* replaced) {
    faster_against_replaced(replaced, nullptr, nullptr, false);
    static world_draw_steps counted = real_world_draw_steps();
    counted.sky = [](bool plain) { count_step_pixels([plain] { real_world_draw_steps().sky(plain); }); };
    return {step_pixels_in_frame(counted, replaced, true), step_pixels_in_frame(counted, replaced, false)};
  }

  // The tiles drawn block by block against each tile in view drawn whole:
  // the near tiles reach behind and beside the camera.
  static void blocks_against_whole_tiles() {
    g_sea_blocks_at_tile_level = true;
    faster_against_replaced(&g_sea_blocks_whole);
    g_sea_blocks_at_tile_level = false;
  }

  // The frame with the water drawn by the four-input effect it had
  // before, by the effect in use, and by the four-input one again.
  static void two_inputs_against_four() {
    uint64_t vertices = 0;
    std::vector<uint32_t> four, four_again;
    {
      four_input_water_effect old;
      ASSERT_TRUE(old.ok());
      four = frame_now(&vertices);
    }
    const std::vector<uint32_t> two = frame_now(&vertices);
    {
      four_input_water_effect old;
      ASSERT_TRUE(old.ok());
      four_again = frame_now(&vertices);
    }
    ASSERT_EQ(four.size(), static_cast<size_t>(world_view_width) * world_view_height);
    ASSERT_GE(share_alike(four, four_again), 0.999) << "the world stood still between the frames";
    EXPECT_GE(share_alike(four, two), 0.999);
  }
};

// The refraction map, the shore map and the frame that samples them.
struct water_maps {
  std::vector<uint32_t> refraction, shore, frame;
  uint64_t vertices = 0;
};

water_maps water_maps_now() {
  water_maps m;
  const uint64_t before = gfx_vertices_drawn(g_app.device);
  g_scene.render_refraction_map();
  g_scene.render_shore_map();
  m.vertices = gfx_vertices_drawn(g_app.device) - before;
  m.refraction = target_texels(g_world.refraction_texture);
  m.shore = target_texels(g_world.shore_map);
  g_scene.render_scene();
  m.frame = back_buffer_pixels();
  return m;
}

// A map drawn with `*switched` set to `value` (put back after), the
// vertices its draw handed to the device, and the frame that samples it.
struct map_and_frame {
  std::vector<uint32_t> map, frame;
  uint64_t vertices = 0;
};

template <class draw_fn>
map_and_frame map_now(bool* switched, bool value, draw_fn draw, gfx_texture* target) {
  *switched = value;
  map_and_frame m;
  const uint64_t before = gfx_vertices_drawn(g_app.device);
  draw();
  m.vertices = gfx_vertices_drawn(g_app.device) - before;
  m.map = target_texels(target);
  g_scene.render_scene();
  m.frame = back_buffer_pixels();
  *switched = false;
  return m;
}

// What `now` gives with every land patch drawn, with the patches outside
// the view left out, and with every patch again.
template <class maps_fn>
auto culled_against_every(maps_fn now) {
  struct three {
    decltype(now()) every, culled, again;
  } t;
  g_land_patches_unculled = true;
  t.every = now();
  g_land_patches_unculled = false;
  t.culled = now();
  g_land_patches_unculled = true;
  t.again = now();
  g_land_patches_unculled = false;
  return t;
}

// The start-up world's tests first, then the harbour's.

TEST_F(sea_frame_display, blocks_out_of_view_left_out_draw_the_same_start_up_frame) {
  if (!start_world()) GTEST_SKIP() << "no GL device";
  blocks_against_whole_tiles();
}

TEST_F(sea_frame_display, tiles_under_the_land_left_out_draw_the_same_start_up_frame) {
  if (!start_world()) GTEST_SKIP() << "no GL device";
  // The start-up camera looks over open water: the land may hide little
  // there, but what it hides changes nothing.
  uint64_t faster = 0, replaced = 0;
  faster_against_replaced(&g_sea_land_unculled, &faster, &replaced, false);
  EXPECT_LE(faster, replaced);
}

// The outer ring drawn by its blocks in view against the whole ring.
TEST_F(sea_frame_display, ring_blocks_in_view_draw_the_same_start_up_frame_as_the_whole_ring) {
  if (!start_world()) GTEST_SKIP() << "no GL device";
  faster_against_replaced(&g_sea_ring_whole);
}

TEST_F(sea_frame_display, water_of_two_inputs_a_pixel_draws_the_start_up_frame_of_four) {
  if (!start_world()) GTEST_SKIP() << "no GL device";
  ASSERT_TRUE(g_world.waves_on) << "the camera sees the tiled sea";
  two_inputs_against_four();
}

// The land drawn into the shadow cascades, the shadow map and the
// reflection map without the patches outside each view: the same maps as
// every patch drawn, from fewer vertices.
TEST_F(sea_frame_display, land_patches_outside_a_shadow_box_left_out_draw_the_same_shadow_maps) {
  if (!start_world()) GTEST_SKIP() << "no GL device";
  ASSERT_TRUE(g_world.shadows_on && g_world.reflection_maps_on) << "the start-up world has shadows and a mirror";
  struct maps {
    std::vector<std::vector<float>> shadows;
    std::vector<uint32_t> reflection;
    uint64_t vertices = 0;
  };
  auto maps_now = [] {
    maps m;
    const uint64_t before = gfx_vertices_drawn(g_app.device);
    g_scene.update_shadow_cascades(true);
    g_scene.place_shadow_map_light();
    g_scene.render_shadow_map();
    g_scene.render_reflection_map();
    m.vertices = gfx_vertices_drawn(g_app.device) - before;
    for (gfx_texture* t : g_world.shadow_maps) m.shadows.push_back(float_target_texels(t));
    m.reflection = target_texels(g_world.reflection_texture);
    return m;
  };
  const auto [every, in_box, again] = culled_against_every(maps_now);

  ASSERT_FALSE(every.shadows[0].empty());
  ASSERT_FALSE(every.reflection.empty());
  ASSERT_EQ(every.shadows, again.shadows) << "the world stood still between the passes";
  ASSERT_GE(share_alike(every.reflection, again.reflection), 0.999);
  for (size_t i = 0; i < every.shadows.size(); ++i) EXPECT_EQ(every.shadows[i], in_box.shadows[i]) << "shadow map " << i;
  EXPECT_GE(share_alike(every.reflection, in_box.reflection), 0.999);
  EXPECT_EQ(every.vertices, again.vertices);
  EXPECT_LT(in_box.vertices, every.vertices / 2) << "most of the near land lies outside the shadow boxes";
}

// The sea floor and the shores drawn into the refraction and shore maps
// without the land patches outside the view: the maps and the frame are
// those of every patch drawn.
TEST_F(sea_frame_display, land_patches_out_of_view_left_out_of_the_water_maps_draw_the_same_maps) {
  if (!start_world("situations\\Harbour Departure.txt")) GTEST_SKIP() << "no GL device";
  ASSERT_TRUE(g_world.waves_on && g_world.reflection_maps_on) << "the camera sees the sea with its maps";
  const auto [every, in_view, again] = culled_against_every(water_maps_now);

  ASSERT_FALSE(every.refraction.empty());
  ASSERT_FALSE(every.shore.empty());
  ASSERT_EQ(every.frame.size(), static_cast<size_t>(world_view_width) * world_view_height);
  ASSERT_GE(share_alike(every.frame, again.frame), 0.999) << "the world stood still between the frames";
  ASSERT_GE(share_alike(every.refraction, again.refraction), 0.999);
  EXPECT_GE(share_alike(every.refraction, in_view.refraction), 0.999);
  EXPECT_GE(share_alike(every.shore, in_view.shore), 0.999);
  EXPECT_GE(share_alike(every.frame, in_view.frame), 0.999);
  EXPECT_EQ(every.vertices, again.vertices);
  EXPECT_LT(in_view.vertices, every.vertices);
}

TEST_F(sea_frame_display, blocks_out_of_view_left_out_draw_the_same_harbour_frame) {
  if (!start_world("situations\\Harbour Departure.txt")) GTEST_SKIP() << "no GL device";
  blocks_against_whole_tiles();
}

// The far blocks of the near tiles drawn a level coarser, as far as the
// tiles that level draws: fewer vertices, and a frame that differs only
// along the waves' finest crests (a few pixels in a thousand, a few
// hundredths of a level on the mean).
TEST_F(sea_frame_display, blocks_at_the_level_of_their_own_distance_draw_all_but_the_same_harbour_frame) {
  if (!start_world("situations\\Harbour Departure.txt")) GTEST_SKIP() << "no GL device";
  ASSERT_TRUE(g_world.waves_on) << "the camera sees the tiled sea";
  uint64_t tile_level_vertices = 0, own_vertices = 0, again_vertices = 0;
  g_sea_blocks_at_tile_level = true;
  const std::vector<uint32_t> tile_level = frame_now(&tile_level_vertices);
  g_sea_blocks_at_tile_level = false;
  const std::vector<uint32_t> own = frame_now(&own_vertices);
  g_sea_blocks_at_tile_level = true;
  const std::vector<uint32_t> again = frame_now(&again_vertices);
  g_sea_blocks_at_tile_level = false;
  ASSERT_EQ(tile_level.size(), static_cast<size_t>(world_view_width) * world_view_height);
  ASSERT_GE(share_alike(tile_level, again), 0.999) << "the world stood still between the frames";
  EXPECT_GE(share_alike(tile_level, own), 0.99);
  EXPECT_LE(mean_difference(tile_level, own), 0.05);
  EXPECT_EQ(tile_level_vertices, again_vertices);
  EXPECT_LT(own_vertices, tile_level_vertices);
}

// The shore map leaves out the sea floor lying wholly below its foam band:
// the same map from fewer vertices, and the same frame.
TEST_F(sea_frame_display, sea_floor_below_the_foam_band_left_out_of_the_shore_map_draws_the_same_map) {
  if (!start_world("situations\\Harbour Departure.txt")) GTEST_SKIP() << "no GL device";
  ASSERT_TRUE(g_world.waves_on && g_world.camera_above_water) << "the frame draws the shore map";
  auto shore_now = [](bool deep_drawn) {
    return map_now(&g_shore_deep_patches_drawn, deep_drawn, [] { g_scene.render_shore_map(); }, g_world.shore_map);
  };
  const map_and_frame every = shore_now(true), shallow = shore_now(false), again = shore_now(true);
  ASSERT_FALSE(every.map.empty());
  ASSERT_EQ(every.map, again.map) << "the world stood still between the maps";
  EXPECT_TRUE(std::any_of(every.map.begin(), every.map.end(), [](uint32_t t) { return t != 0; })) << "foam drawn";
  EXPECT_EQ(shallow.map, every.map);
  EXPECT_GE(share_alike(every.frame, shallow.frame), 0.999);
  EXPECT_EQ(every.vertices, again.vertices);
  EXPECT_LT(2 * shallow.vertices, every.vertices) << "most of the harbour's floor lies deep";
}

// The refraction map leaves out the floor lying wholly beyond the water's
// fog: the same map, within a level (the fog colour's rounding against
// the cleared colour's), and the same frame, from far fewer vertices.
TEST_F(sea_frame_display, floor_beyond_the_waters_fog_left_out_of_the_refraction_map_draws_the_same_map) {
  if (!start_world("situations\\Harbour Departure.txt")) GTEST_SKIP() << "no GL device";
  ASSERT_TRUE(g_world.reflection_maps_on && g_world.camera_above_water) << "the frame draws the refraction map";
  auto refraction_now = [](bool fogged_drawn) {
    return map_now(&g_floor_fogged_patches_drawn, fogged_drawn, [] { g_scene.render_refraction_map(); },
                   g_world.refraction_texture);
  };
  const map_and_frame every = refraction_now(true), near = refraction_now(false), again = refraction_now(true);
  ASSERT_FALSE(every.map.empty());
  ASSERT_EQ(every.map, again.map) << "the world stood still between the maps";
  ASSERT_EQ(near.map.size(), every.map.size());
  for (size_t i = 0; i < every.map.size(); ++i)
    for (int shift : {0, 8, 16}) {
      const int a = static_cast<int>(every.map[i] >> shift & 0xFF), b = static_cast<int>(near.map[i] >> shift & 0xFF);
      ASSERT_LE(std::abs(a - b), 1) << "texel " << i;
    }
  EXPECT_GE(share_alike(every.frame, near.frame), 0.999);
  EXPECT_EQ(every.vertices, again.vertices);
  EXPECT_LT(2 * near.vertices, every.vertices) << "most of the floor in view lies beyond the fog";
}

// The harbour's camera stands low by the quay, with land on most sides:
// most of the near sea lies under the land and is left out.
TEST_F(sea_frame_display, tiles_under_the_land_left_out_draw_the_same_harbour_frame) {
  if (!start_world("situations\\Harbour Departure.txt")) GTEST_SKIP() << "no GL device";
  ASSERT_TRUE(g_world.camera_above_water);
  uint64_t faster = 0, replaced = 0;
  faster_against_replaced(&g_sea_land_unculled, &faster, &replaced);
  EXPECT_LT(faster, replaced * 4 / 5) << "a fifth of the vertices lay under the land";
}

// By the quay most of the land in view lies under the water: clipped away
// below the lowest trough, it is shaded no more, and the sea drawn over it
// leaves the same frame.
TEST_F(sea_frame_display, land_under_the_sea_clipped_away_draws_the_same_harbour_frame_with_fewer_pixels) {
  if (!start_world("situations\\Harbour Departure.txt")) GTEST_SKIP() << "no GL device";
  ASSERT_TRUE(g_world.camera_above_water);
  faster_against_replaced(&g_land_under_sea_drawn, nullptr, nullptr, false);
  static world_draw_steps counted = real_world_draw_steps();
  counted.terrain_shaded = [] { count_step_pixels([] { real_world_draw_steps().terrain_shaded(); }); };
  const uint64_t drawn = step_pixels_in_frame(counted, &g_land_under_sea_drawn, true),
                 clipped = step_pixels_in_frame(counted, &g_land_under_sea_drawn, false);
  EXPECT_LT(clipped + 100000, drawn) << "the harbour's sea floor covers more than 100,000 pixels of the view";
}

// The shaded land of the frame leaves out the patches wholly outside the
// view: the same frame from fewer vertices.
TEST_F(sea_frame_display, land_patches_out_of_view_left_out_draw_the_same_harbour_frame) {
  if (!start_world("situations\\Harbour Departure.txt")) GTEST_SKIP() << "no GL device";
  ASSERT_TRUE(g_app.use_dense) << "the frame draws the shaded land";
  faster_against_replaced(&g_land_patches_unculled);
}

// The sky drawn after the land (the launch in the water hides it: the sea
// goes after the launch), where the land left the far depth, against the
// sky drawn first under it: the same frame, and the pixels under the land
// are not shaded twice.
TEST_F(sea_frame_display, the_sky_behind_the_land_draws_the_same_harbour_frame_with_fewer_pixels) {
  if (!start_world("situations\\Harbour Departure.txt")) GTEST_SKIP() << "no GL device";
  ASSERT_TRUE(g_world.camera_above_water);
  const auto [first, behind] = sky_pixels_against(&g_sky_drawn_first);
  EXPECT_LT(behind + 50000, first) << "the quay and the hills cover more than 50,000 pixels of the sky";
}

// The launch in the water hides it, so its hull and mask go before the sea:
// the sky within the rectangle the mask may cover goes after the land, and
// around it after the sea, against all of the sky after the land: the same
// frame, and the sea's pixels are not shaded as sky first.
TEST_F(sea_frame_display, the_sky_around_a_hulls_mask_goes_behind_the_sea_and_draws_the_same_harbour_frame) {
  if (!start_world("situations\\Harbour Departure.txt")) GTEST_SKIP() << "no GL device";
  ASSERT_TRUE(g_world.camera_above_water);
  bool masked = false;
  for (int32_t i = 0; i < g_scene.vehicle_count; ++i)
    if (g_scene.vehicles[static_cast<size_t>(i)] && g_scene.vehicles[static_cast<size_t>(i)]->water_masked) masked = true;
  ASSERT_TRUE(masked) << "the launch hides the water";
  const auto [after_land, split] = sky_pixels_against(&g_sky_split_off);
  EXPECT_LT(split + 200000, after_land) << "the sea covers more than 200,000 pixels of the sky";
}

// The outer ring drawn by its blocks in view against the whole ring.
TEST_F(sea_frame_display, ring_blocks_in_view_draw_the_same_harbour_frame_as_the_whole_ring) {
  if (!start_world("situations\\Harbour Departure.txt")) GTEST_SKIP() << "no GL device";
  faster_against_replaced(&g_sea_ring_whole);
}

TEST_F(sea_frame_display, water_of_two_inputs_a_pixel_draws_the_harbour_frame_of_four) {
  if (!start_world("situations\\Harbour Departure.txt")) GTEST_SKIP() << "no GL device";
  ASSERT_TRUE(g_world.waves_on && g_world.reflection_maps_on) << "the camera sees the sea with its maps";
  two_inputs_against_four();
}

// Without waves the water is the flat tiles over the land patches, drawn
// by the flat programs, which keep the ground's depth in place of the foam.
TEST_F(sea_frame_display, flat_water_of_two_inputs_a_pixel_draws_the_harbour_frame_of_four) {
  if (!start_world("situations\\Harbour Departure.txt")) GTEST_SKIP() << "no GL device";
  const uint8_t kept_waves = g_world.waves_on;
  g_world.waves_on = 0;
  two_inputs_against_four();
  g_world.waves_on = kept_waves;
}

// A start straight into a situation, as the program makes it: the first
// frame after the load draws the near sea (the tile patch, with the waves
// of a finished step) over water maps drawn in that frame, not the sea
// floor under a surface left empty nor a black sea over maps never drawn.
// The frame's flags that switch the waves and the maps on are planned only
// inside that first frame.
// Its own window and world: it starts the scene the program's way itself.
struct first_sea_frame_display : world_window_test {
  first_sea_frame_display() : world_window_test("first_sea_frame_display", true) {}
};

TEST_F(first_sea_frame_display, the_first_frame_after_a_situation_load_draws_the_near_sea_with_its_waves_and_maps) {
  g_scene.situation_follows_start = true;
  const bool started = g_scene.start_up() && !g_app.device->is_null();
  g_scene.situation_follows_start = false;
  if (!started) GTEST_SKIP() << "no GL device";
  ASSERT_TRUE(g_scene.load_situation("situations\\Harbour Departure.txt"));
  gfx_device* d = g_app.device;
  d->set_recording(true);
  g_scene.update();
  g_scene.render_scene();
  d->set_recording(false);
  ASSERT_TRUE(g_world.waves_on && g_world.reflection_maps_on && g_world.camera_above_water)
      << "the camera looks down on the waves with their maps";

  // The draws into the frame and into each water map, by the surface they
  // went into.
  gfx_surface* back = nullptr;
  gfx_surface* reflection = nullptr;
  gfx_surface* refraction = nullptr;
  ASSERT_EQ(d->get_back_buffer(0, 0, 0, &back), S_OK);
  ASSERT_TRUE(g_world.reflection_texture && g_world.refraction_texture);
  ASSERT_EQ(g_world.reflection_texture->get_surface_level(0, &reflection), S_OK);
  ASSERT_EQ(g_world.refraction_texture->get_surface_level(0, &refraction), S_OK);
  // The tile patch's draws (the water program places them by their
  // instances; the outer ring is drawn in one place).
  auto placed_tiles = [](const gfx_recorded_draw& r) {
    for (const gfx_param& p : r.effect_params)
      if (std::strcmp(p.name, "tile_places") == 0) return p.value[0] == 1.0f;
    return false;
  };
  uint32_t tiles = 0, reflected = 0, refracted = 0, maps_before_sea = 0;
  float shortest = 1e9f;
  for (const gfx_recorded_draw& r : d->recorded_draws()) {
    if (r.render_target == reflection) ++reflected;
    if (r.render_target == refraction) ++refracted;
    if (r.render_target != back || r.stride != sizeof(sea_vertex) || !placed_tiles(r)) continue;
    if (tiles == 0) maps_before_sea = std::min(reflected, refracted);
    tiles += r.instance_count;
    for (uint32_t i = 0; i < r.vertex_count; ++i) shortest = std::min(shortest, vec3_length(r.vertex(i).normal));
  }
  for (gfx_surface* surface : {back, reflection, refraction}) surface->release();
  d->clear_recording();
  EXPECT_GT(tiles, 0u) << "the near sea's tiles are drawn in the first frame";
  EXPECT_NEAR(shortest, 1.0f, 0.01f) << "every vertex has its wave's normal";
  EXPECT_GT(maps_before_sea, 0u) << "the reflection and the refraction were drawn before the sea that shows them";
}

}  // namespace
