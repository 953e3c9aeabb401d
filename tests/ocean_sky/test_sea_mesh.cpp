// The sea mesh on a null device: the tiled sea's index sets and levels, the
// adaptive mesh's limits, rebuilds and moves, its detail blend and the bow
// wave, the origin shift, the caustic animation, and the recorded draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <set>
#include <tuple>

#include "app/globals.h"
#include "ocean_sky/sea.h"
#include "ocean_sky/sea_tile_view.h"
#include "platform/gfx/gfx.h"
#include "scene/world_effects.h"
#include "scene_graph/caustics_pass.h"
#include "support_sea.h"

namespace {

// Reads a buffer's contents as the device holds them.
template <typename T>
const T* contents(gfx_buffer* b) {
  // Points into the buffer's own storage rather than at a copy, so a later fill shows through the
  // same pointer. It holds only as long as the buffer keeps that storage.
  return reinterpret_cast<const T*>(b->data_.data());
}

int log_count(const char* text) {
  int n = 0;
  // Moves on one character after each hit, so a count taken before and after an action tells how
  // many lines the action logged.
  for (const char* p = std::strstr(g_app.log_text, text); p; p = std::strstr(p + 1, text)) ++n;
  return n;
}

// Fixture for a sea on a null device, stepped by the test thread itself. No step is handed to the
// worker unless a test calls update, so a test may read and overwrite the wave fields directly.
class sea_mesh_test : public sea_world_test {
 protected:
  void SetUp() override {
    sea_world_test::SetUp();
    g_world.view_globals = neutral_view_pointers();
    camera = mat4_identity();
    g_world.view_globals.world = &camera;
    g_world.camera_altitude = 10.0f;
    g_world.now_ms = 1000;
    s = std::make_unique<sea>();
    ASSERT_TRUE(s->init_device_objects());
    // One step while the worker idles: the fills read its fields and cell.
    s->step_waves();
  }
  void TearDown() override {
    // The sea goes first, while the device that made its buffers still exists; the base class
    // takes its world down last.
    s.reset();
    for (gfx_texture*& t : g_world.kelvin_textures) {
      if (t) t->release();
      t = nullptr;
    }
    g_world.view_globals = neutral_view_pointers();
    sea_world_test::TearDown();
  }
  // A picture of one byte a texel with every texel `level`.
  gfx_texture* flat_picture(uint32_t side, uint8_t level, pixel_format format = FMT_L8) {
    gfx_texture* t = nullptr;
    if (g_app.device->create_texture(side, side, 1, 0, format, POOL_MANAGED, &t) != S_OK) return nullptr;
    gfx_locked_rect r;
    if (t->lock_rect(0, &r, nullptr, 0) == S_OK) {
      // Goes row by row at the locked pitch, which may be wider than the texels. The length is the
      // pitch itself, so formats of four bytes a texel are filled whole too.
      for (uint32_t y = 0; y < side; ++y) std::memset(static_cast<uint8_t*>(r.bits) + y * r.pitch, level, r.pitch);
      t->unlock_rect(0);
    }
    return t;
  }
  void adaptive() {
    // Leaving the tiled mode builds the adaptive mesh at once, so a test can read its vertices
    // right after this call.
    s->set_use_tiles(false);
    ASSERT_FALSE(s->use_tiles);
  }
  mat4 camera;
  std::unique_ptr<sea> s;
};

TEST_F(sea_mesh_test, level_index_sets_have_the_parts_counts_and_follow_each_other) {
  // A level has 128 >> l cells a side at 6 indices each, and from level 1 on 12 more indices per
  // cell of a side for the border triangles. Level 0 gives 6 x 128 x 128 = 98304; level 1 gives 6
  // x 64 x 64 + 12 x 64 = 25344.
  const int32_t counts[sea_tile_levels] = {98304, 25344, 6528, 1728, 480, 144};
  int32_t first = 0;
  for (int l = 0; l < sea_tile_levels; ++l) {
    EXPECT_EQ(s->level_count[l], counts[l]) << "level " << l;
    EXPECT_EQ(s->level_first[l], first) << "level " << l;
    first += counts[l];
  }
  EXPECT_EQ(s->ring_index_count, 98280u);
  EXPECT_EQ(s->ring_vertex_count, sea_grid_vertices);
  const uint32_t* ring = contents<uint32_t>(s->ring_indices);
  for (uint32_t i = 0; i < s->ring_index_count; ++i) ASSERT_LT(ring[i], sea_grid_vertices);
  const uint32_t* tiles = contents<uint32_t>(s->mesh_indices);
  for (int32_t i = 0; i < first; ++i) ASSERT_LT(tiles[i], sea_grid_vertices);
}

TEST_F(sea_mesh_test, edge_triangles_lie_flat_along_the_border_through_each_coarse_edge_midpoint) {
  const uint32_t* tiles = contents<uint32_t>(s->mesh_indices);
  for (int l = 1; l < sea_tile_levels; ++l) {
    const int32_t cells = sea_size >> l;
    const int32_t step = 1 << l;
    // The border triangles come after the level's cells: one triangle for each coarse edge on four
    // sides, 4 x 3 x cells indices. A draw can therefore leave them out just by using a shorter
    // count.
    const int32_t edges = s->level_first[l] + 6 * cells * cells;
    ASSERT_EQ(s->level_first[l] + s->level_count[l], edges + 12 * cells);
    for (int32_t t = edges; t < edges + 12 * cells; t += 3) {
      int32_t x[3], z[3];
      for (int k = 0; k < 3; ++k) {
        // Vertices are numbered x by x, so the division gives x and the remainder z.
        x[k] = static_cast<int32_t>(tiles[t + k]) / sea_grid_side;
        z[k] = static_cast<int32_t>(tiles[t + k]) % sea_grid_side;
      }
      // On one border line, the ends one coarse step apart, the third in
      // the middle between them.
      const bool along_z = x[0] == x[1] && x[1] == x[2] && (x[0] == 0 || x[0] == sea_size);
      const bool along_x = z[0] == z[1] && z[1] == z[2] && (z[0] == 0 || z[0] == sea_size);
      ASSERT_TRUE(along_z || along_x) << "level " << l << " index " << t;
      // The set sorts the three places along the border. On level 1 they might be 0, 1 and 2: the
      // ends two apart, the middle one being the vertex a finer neighbour has there and the coarse
      // edge skips.
      std::set<int32_t> at;
      for (int k = 0; k < 3; ++k) at.insert(along_z ? z[k] : x[k]);
      ASSERT_EQ(at.size(), 3u);
      EXPECT_EQ(*at.rbegin() - *at.begin(), step);
      EXPECT_EQ(*std::next(at.begin()) * 2, *at.begin() + *at.rbegin());
    }
  }
}

TEST_F(sea_mesh_test, tile_levels_follow_the_distance_in_patches) {
  // Full detail within half a patch of the eye, then a level coarser every
  // patch and a half.
  const struct {
    float patches;
    int32_t level;
  } cases[] = {{0.0f, 0},  {0.49f, 0}, {0.5f, 1},   {1.99f, 1},   {2.0f, 2},   {5.0f, 4},
               {6.49f, 4}, {6.5f, 5},  {500.0f, 5}, {-1.0f, 0}, {std::nanf(""), 5}};
  // Worked for 5.0: (5 - 0.5) / 1.5 = 3 whole steps past the first limit, so level 4. A distance
  // exactly on a limit takes the coarser level. NaN gets the coarsest, which costs the least to
  // draw.
  for (const auto& c : cases) EXPECT_EQ(sea::tile_level(c.patches), c.level) << c.patches;
}

TEST_F(sea_mesh_test, detail_sets_the_radius_and_lead_and_is_held_within_its_range) {
  const struct {
    float detail;
    float held;
    int32_t radius;
  } cases[] = {{15000.0f, 15000.0f, 15}, {20000.0f, 16500.0f, 16}, {-5.0f, 0.0f, 0}, {NAN, 0.0f, 0}, {999.0f, 999.0f, 0}};
  // The radius is the held detail in whole thousands, so 16500 gives 16 and 999 gives 0. For 15000
  // the lead is 0.75 x sqrt(22500) = 112.5 cells. A NaN must be replaced before the square root,
  // or the lead would carry it into the mesh position.
  for (const auto& c : cases) {
    s->detail = c.detail;
    // The detail is held within its range here, not when it is assigned, so a change to it needs
    // this call.
    s->reset_mesh();
    EXPECT_EQ(s->detail, c.held) << c.detail;
    EXPECT_EQ(s->tile_radius, c.radius) << c.detail;
    EXPECT_TRUE(std::isfinite(s->lead_cells)) << c.detail;
    EXPECT_NEAR(s->lead_cells, 0.75f * std::sqrt(1.5f * c.held), 1e-3f);
  }
}

TEST_F(sea_mesh_test, the_adaptive_mesh_stays_within_its_limits_on_whole_cells) {
  adaptive();
  for (float height : {0.0f, 40.0f, 3000.0f}) {
    s->mesh_height = height;
    s->reset_mesh();
    ASSERT_GT(s->mesh_vertex_count, 5u);
    EXPECT_LE(s->mesh_vertex_count, sea_mesh_vertex_limit);
    EXPECT_LE(s->mesh_index_count, sea_mesh_index_limit);
    EXPECT_EQ(s->mesh_index_count % 3, 0u);
    const sea_vertex* v = contents<sea_vertex>(s->mesh_vertices);
    for (uint32_t i = 0; i < s->mesh_vertex_count; ++i) {
      // Right after a reset the buffer holds cell numbers, not metres, and vertex_x keeps the same
      // numbers as integers. A fraction here would mean the two no longer name the same cell.
      ASSERT_EQ(v[i].position.x, std::floor(v[i].position.x));
      ASSERT_EQ(v[i].position.z, std::floor(v[i].position.z));
      ASSERT_EQ(s->vertex_x[i], static_cast<int32_t>(v[i].position.x));
    }
    const uint32_t* idx = contents<uint32_t>(s->mesh_indices);
    // The buffers have room for the limits, so an index past the current count would read a
    // leftover vertex without any error.
    for (uint32_t i = 0; i < s->mesh_index_count; ++i) ASSERT_LT(idx[i], s->mesh_vertex_count);
  }
  // With a rule that splits every large triangle (a negative slope), the
  // limits are what stop the refinement.
  s->detail_slope = -1.0f;
  s->mesh_height = 0.0f;
  s->reset_mesh();
  // The vertex limit is met exactly, so it is the one that stops this refinement; the index limit
  // just has to hold as well.
  EXPECT_EQ(s->mesh_vertex_count, sea_mesh_vertex_limit);
  EXPECT_LE(s->mesh_index_count, sea_mesh_index_limit);
}

TEST_F(sea_mesh_test, the_adaptive_mesh_is_rebuilt_only_past_a_factor_e_to_the_quarter_with_an_8_cell_floor) {
  adaptive();
  const float cell = s->wave_cell;
  // Altitude is in metres while the mesh height is in wave cells, so each height below is
  // multiplied by the cell size.
  g_world.camera_altitude = 100.0f * cell;
  s->fill_mesh_vertices();
  EXPECT_NEAR(s->mesh_log_height, std::log(100.0f), 1e-4f);
  EXPECT_NEAR(s->mesh_height, 100.0f, 1e-3f);
  g_world.camera_altitude = 100.0f * cell * std::exp(0.24f);
  s->fill_mesh_vertices();
  EXPECT_NEAR(s->mesh_height, 100.0f, 1e-3f) << "within the step: no rebuild";
  // The rebuild goes by the logarithm of the height: 0.26 is past the step of 0.25, where 0.24 was
  // not. The mesh is then made for 100 x e^0.26, about 129.7 cells.
  g_world.camera_altitude = 100.0f * cell * std::exp(0.26f);
  s->fill_mesh_vertices();
  EXPECT_NEAR(s->mesh_height, 100.0f * std::exp(0.26f), 1e-2f);
  // A boat on the water: heights under 8 cells all count as 8.
  g_world.camera_altitude = 1.0f * cell;
  s->fill_mesh_vertices();
  EXPECT_NEAR(s->mesh_log_height, std::log(8.0f), 1e-4f);
  const float kept = s->mesh_height;
  // The floor comes before the logarithm, so a height of -5 is harmless too. The comparison is
  // exact because no rebuild may happen at all.
  for (float h : {0.2f, 3.0f, 7.9f, -5.0f}) {
    g_world.camera_altitude = h * cell;
    s->fill_mesh_vertices();
    EXPECT_EQ(s->mesh_height, kept) << h;
  }
}

TEST_F(sea_mesh_test, the_adaptive_mesh_follows_the_camera_in_steps_of_16_cells) {
  s->wave_height = 0.0f;  // flat: positions are the cells themselves
  s->init_spectrum(true);
  adaptive();
  s->step_waves();
  const float cell = s->wave_cell;
  const float lead = s->lead_cells;  // forward is +z
  auto centre_x = [&] {
    s->fill_mesh_vertices();
    // Vertex 4 is the centre of the mesh. It is returned by value, since the next fill overwrites
    // the buffer.
    return contents<sea_vertex>(s->mesh_vertices)[4].position;
  };
  camera.m[3][0] = 0.0f;
  const vec3 a = centre_x();
  EXPECT_NEAR(a.x, 0.0f, 1e-4f);
  // The lead is cut to a whole number and then to a multiple of 16; a lead of 112.5 cells would
  // put the centre at 112.
  EXPECT_NEAR(a.z, static_cast<float>(static_cast<int32_t>(lead) / 16 * 16) * cell, 1e-3f);
  camera.m[3][0] = 15.0f * cell;
  EXPECT_NEAR(centre_x().x, 0.0f, 1e-4f);
  camera.m[3][0] = 17.0f * cell;
  EXPECT_NEAR(centre_x().x, 16.0f * cell, 1e-3f);
  camera.m[3][0] = -17.0f * cell;
  // The cut goes toward zero: -17 cells gives -16, where rounding down would give -32. So from -15
  // to 15 the centre stays at 0.
  EXPECT_NEAR(centre_x().x, -16.0f * cell, 1e-3f);
}

TEST_F(sea_mesh_test, coarse_vertices_blend_their_normal_and_foam_by_the_detail_weight) {
  adaptive();
  // This first fill settles the mesh for the camera's height. The second one then reads the fields
  // written by hand below without another rebuild, and no wave step comes between to replace them.
  s->fill_mesh_vertices();
  for (int32_t i = 0; i < sea_size * sea_row_stride; ++i) {
    s->wave_normals[i] = {0.6f, 0.8f, 0.0f};
    s->foam[i] = 0.8f;
  }
  s->fill_mesh_vertices();
  const sea_vertex* v = contents<sea_vertex>(s->mesh_vertices);
  int coarse = 0, fine = 0;
  for (uint32_t i = 0; i < s->mesh_vertex_count; ++i) {
    const float r = s->vertex_detail[i];
    // The weight falls as the triangles around a vertex grow. For r = 1 it is 0.5 - 0.01 = 0.49,
    // which gives a normal of (0.294, 0.902, 0) and foam of 0.392. It reaches 0 near r = 9.5, from
    // where the normal points straight up. The blended normal is not brought back to unit length.
    const float w = r == 0.0f ? 1.0f : std::max(0.0f, 1.0f / (1.0f + r) - 0.01f * r);
    (r == 0.0f ? fine : coarse)++;
    ASSERT_NEAR(v[i].normal.x, 0.6f * w, 1e-5f) << i;
    ASSERT_NEAR(v[i].normal.y, (1.0f - w) + 0.8f * w, 1e-5f) << i;
    ASSERT_NEAR(v[i].foam, 0.8f * w, 1e-5f) << i;
  }
  EXPECT_GT(coarse, 0);
  EXPECT_GT(fine, 0);
}

// ---- Bow wave

class bow_wave_test : public sea_mesh_test {
 protected:
  // On a flat sea each still vertex has a height of exactly 0, so any height found by these tests
  // comes from the bow wave. The source is fresh for 200 ms and moves along +z at 5 m/s, above the
  // 2.5 m/s it needs.
  void SetUp() override {
    sea_mesh_test::SetUp();
    s->wave_height = 0.0f;
    s->init_spectrum(true);
    adaptive();
    s->step_waves();
    // Every texel 50 above the still level.
    g_world.kelvin_textures[0] = flat_picture(bow_wave_side, 177);
    g_world.kelvin_textures[1] = flat_picture(bow_wave_side, 177);
    s->use_displacement = 1;
    s->wave_source.expiry_ms = g_world.now_ms + 200;
    s->wave_source.wave_scale = 1.0f;
    s->wave_source.length = 20.0f;
    s->wave_source.position = {0.0f, 0.0f, 150.0f};
    s->wave_source.velocity = {0.0f, 0.0f, 5.0f};
  }
  // The highest vertex after a fill, m above the still sea.
  float highest() {
    s->fill_mesh_vertices();
    const sea_vertex* v = contents<sea_vertex>(s->mesh_vertices);
    float top = -1e9f;
    for (uint32_t i = 0; i < s->mesh_vertex_count; ++i) top = std::max(top, v[i].position.y);
    return top;
  }
  // Height a texel step of 50 raises the sea at this source's speed.
  float raised() const {
    const float v = vec3_length(s->wave_source.velocity);
    const float lambda = std::max(1.0f, 1.5707964f * v * v / 9.81f);
    const float rho = 80.0f / (lambda * s->wave_source.wave_scale);
    return 0.05f / rho * 50.0f;
  }
};

TEST_F(bow_wave_test, a_fast_fresh_source_raises_the_sea_by_the_picture) {
  EXPECT_NEAR(highest(), raised(), 1e-4f);
}

TEST_F(bow_wave_test, slow_expired_or_switched_off_sources_leave_the_sea_plain) {
  s->wave_source.velocity = {0.0f, 0.0f, 2.5f};
  EXPECT_NEAR(highest(), 0.0f, 1e-6f) << "2.5 m/s is not faster than 2.5";
  s->wave_source.velocity = {0.0f, 0.0f, 5.0f};
  // An expiry equal to the present time counts as past.
  s->wave_source.expiry_ms = g_world.now_ms;
  EXPECT_NEAR(highest(), 0.0f, 1e-6f) << "expired";
  s->wave_source.expiry_ms = g_world.now_ms + 200;
  s->use_displacement = 0;
  EXPECT_NEAR(highest(), 0.0f, 1e-6f) << "displacement off";
}

TEST_F(bow_wave_test, malformed_sources_give_the_plain_fill) {
  const sea_wave_source good = s->wave_source;
  const float expected = raised();
  // Starts from the good source each time, so a case tests a single bad value. The last case
  // changes nothing and must give the full rise again: the bad ones may leave nothing behind.
  auto with = [&](auto change) {
    s->wave_source = good;
    change(s->wave_source);
    return highest();
  };
  EXPECT_NEAR(with([](sea_wave_source& w) { w.length = 0.0f; }), 0.0f, 1e-6f);
  EXPECT_NEAR(with([](sea_wave_source& w) { w.length = -3.0f; }), 0.0f, 1e-6f);
  EXPECT_NEAR(with([](sea_wave_source& w) { w.wave_scale = 0.0f; }), 0.0f, 1e-6f);
  EXPECT_NEAR(with([](sea_wave_source& w) { w.wave_scale = -1.0f; }), 0.0f, 1e-6f);
  EXPECT_NEAR(with([](sea_wave_source& w) { w.position.x = NAN; }), 0.0f, 1e-6f);
  EXPECT_NEAR(with([](sea_wave_source& w) { w.velocity.z = INFINITY; }), 0.0f, 1e-6f);
  EXPECT_NEAR(with([](sea_wave_source&) {}), expected, 1e-4f);
}

TEST_F(bow_wave_test, pictures_that_are_not_1024_square_one_byte_texels_are_refused_once_with_a_log_line) {
  const struct {
    uint32_t side;
    pixel_format format;
  } cases[] = {{512, FMT_L8}, {bow_wave_side, FMT_A8R8G8B8}};
  for (const auto& c : cases) {
    // The global holds the reference that TearDown gives up, so the old picture is released here
    // before its place is taken.
    g_world.kelvin_textures[0]->release();
    g_world.kelvin_textures[0] = flat_picture(c.side, 177, c.format);
    ASSERT_NE(g_world.kelvin_textures[0], nullptr);
    const int before = log_count("bow-wave picture 1");
    EXPECT_NEAR(highest(), 0.0f, 1e-6f);
    // The second fill refuses the same picture again but must not add to the log, since fills come
    // with the frames. A new picture in the same place is reported afresh, as the second case
    // shows.
    EXPECT_NEAR(highest(), 0.0f, 1e-6f);
    EXPECT_EQ(log_count("bow-wave picture 1"), before + 1);
  }
}

TEST_F(bow_wave_test, only_texels_two_inside_the_picture_are_read) {
  // A single vertex row along the track: put the source so that the
  // picture's edge falls between grid points and compare with the bound.
  const sea_vertex* v = contents<sea_vertex>(s->mesh_vertices);
  s->fill_mesh_vertices();
  const float vz = 2.0f;  // heading along +z
  s->wave_source.velocity = {0.0f, 0.0f, vz * 4.0f};
  const float speed = vec3_length(s->wave_source.velocity);
  const float lambda = std::max(1.0f, 1.5707964f * speed * speed / 9.81f);
  const float rho = 80.0f / lambda;
  // Filled again because the speed changed. At 8 m/s lambda is 10.2 m and rho 7.8 texels a metre,
  // and the loop must see heights made with that scale.
  s->fill_mesh_vertices();
  int raised_count = 0;
  for (uint32_t i = 0; i < s->mesh_vertex_count; ++i) {
    if (v[i].position.y == 0.0f) continue;
    ++raised_count;
    // Heading pi about the track: K = 512 - tx, M = 50 - tz.
    const float tx = rho * (v[i].position.x - s->wave_source.position.x);
    const float tz = rho * (v[i].position.z - s->wave_source.position.z);
    // The source itself sits at k = 512, m = 50. Ahead of it the picture is left after 47 / 7.8,
    // about 6 m; behind it the wake reaches 972 / 7.8, about 125 m.
    const float k = -tx + 512.0f, m = -tz + 50.0f;
    ASSERT_GE(k, 3.0f - 1e-3f);
    ASSERT_LT(k, 1022.0f + 1e-3f);
    ASSERT_GE(m, 3.0f - 1e-3f);
    ASSERT_LT(m, 1022.0f + 1e-3f);
  }
  EXPECT_GT(raised_count, 0);
}

// ---- Origin shift, mode switch, caustics

TEST_F(sea_mesh_test, an_origin_shift_by_a_whole_patch_keeps_the_origin_and_the_waves_in_the_world) {
  s->step_waves();
  // The waves repeat after one patch, so moving the origin by whole patches changes nothing that
  // can be seen. shift_origin may take them off again, which keeps the origin near 0 however far
  // the world is shifted.
  const float patch = s->wave_patch;
  float before = 0, after = 0;
  s->surface_height(31.3f, -12.7f, &before);
  s->shift_origin(-patch, 2.0f * patch);
  EXPECT_NEAR(s->sea_origin_x, 0.0f, 1e-3f);
  EXPECT_NEAR(s->sea_origin_z, 0.0f, 1e-3f);
  // The same place in the world, named in the coordinates after the shift; the height there must
  // not change, or the sea would jump when the origin moves.
  s->surface_height(31.3f - patch, -12.7f + 2.0f * patch, &after);
  EXPECT_NEAR(after, before, 1e-4f);
  // A shift by part of a patch moves the origin with the world.
  s->shift_origin(-300.0f, 0.0f);
  float moved = 0;
  s->surface_height(31.3f - patch - 300.0f, -12.7f + 2.0f * patch, &moved);
  EXPECT_NEAR(moved, before, 1e-3f);
  EXPECT_LT(std::fabs(s->sea_origin_x), patch);
}

TEST_F(sea_mesh_test, shifts_beside_running_steps_refill_only_from_steps_the_main_thread_holds) {
  // Run under ThreadSanitizer by tools/tsan.sh: a refill during a step
  // would read the fields the worker writes.
  for (int i = 0; i < 300; ++i) {
    s->update();
    s->shift_origin(3.7f, -1.3f);
    // Whether the worker has finished by now depends on timing, so the flag is checked just in the
    // case where it must be set: the worker still has the step, and the refill has to wait.
    if (!s->main_thread_owns_step()) {
      EXPECT_TRUE(s->refill_pending);
    }
  }
  // Once the last step is ready, a single update takes it over and makes up the refill that was
  // put off.
  ASSERT_TRUE(wait_until([&] { return s->step_ready.load(); }));
  s->update();
  EXPECT_FALSE(s->refill_pending);
}

TEST_F(sea_mesh_test, switching_modes_rebuilds_the_mesh_of_the_new_mode) {
  s->step_waves();
  s->fill_tile_vertices();
  EXPECT_EQ(s->tile_vertex_count, sea_grid_vertices);
  s->set_use_tiles(false);
  EXPECT_GT(s->mesh_vertex_count, 5u);
  // The two modes share the mesh buffers, so a count left over from the old mode would describe
  // vertices that are no longer there.
  EXPECT_EQ(s->tile_vertex_count, 0u);
  s->set_use_tiles(true);
  EXPECT_EQ(s->tile_vertex_count, sea_grid_vertices);
  EXPECT_EQ(s->ring_index_count, 98280u);
}

TEST_F(sea_mesh_test, the_caustic_frame_wraps_every_1_6_s_and_the_models_record_follows) {
  g_world.caustics_on = 1;
  std::array<gfx_texture*, wave_texture_count> kept = g_world.wave_textures;
  // A different address for each frame, compared here but not followed, shows which frame the
  // record took. The real pictures are put back at the end.
  for (int i = 0; i < wave_texture_count; ++i)
    g_world.wave_textures[static_cast<size_t>(i)] = reinterpret_cast<gfx_texture*>(static_cast<uintptr_t>(0x1000 + 16 * i));
  // 32 frames of 0.05 s make the 1.6 s. 3.26 s is two rounds and 0.06 s, so frame 1. The times
  // keep off the exact multiples of 0.05, where rounding could give either frame.
  const struct {
    float time;
    int32_t frame;
  } cases[] = {{0.0f, 0}, {0.049f, 0}, {0.051f, 1}, {1.549f, 30}, {1.551f, 31}, {1.61f, 0}, {3.21f, 0}, {3.26f, 1}};
  for (const auto& c : cases) {
    s->sea_time = c.time;
    s->update_caustics();
    EXPECT_EQ(g_world.caustic_frame, c.frame) << c.time;
    g_world.fill_model_caustics();
    EXPECT_EQ(model_caustics().picture, g_world.wave_textures[static_cast<size_t>(c.frame)]);
  }
  g_world.caustics_on = 0;
  g_world.fill_model_caustics();
  EXPECT_EQ(model_caustics().picture, nullptr);
  g_world.wave_textures = kept;
}

TEST_F(sea_mesh_test, the_caustic_pattern_drifts_with_the_wind_unless_paused) {
  g_world.wind_x = 2.0f;
  g_world.wind_z = -1.0f;
  // The drift is wind times real frame time: 2 x 0.5 = 1 and -1 x 0.5 = -0.5. The second update,
  // made under pause, must add nothing to it.
  g_world.real_frame_time = 0.5f;
  s->update_caustics();
  EXPECT_NEAR(s->caustic_offset_x, 1.0f, 1e-6f);
  EXPECT_NEAR(s->caustic_offset_z, -0.5f, 1e-6f);
  g_app.paused = 1;
  s->update_caustics();
  g_app.paused = 0;
  EXPECT_NEAR(s->caustic_offset_x, 1.0f, 1e-6f);
  // Translation by -0.2 x the drift, then the scale of five repeats a patch.
  const float k = 5.0f / s->wave_patch;
  // The drift is scaled along with the pattern, because the translation is applied before the
  // scale: -0.2 x 1 x k in x, and -0.2 x -0.5 x k = 0.1 k in z.
  EXPECT_NEAR(g_world.caustics_matrix.m[3][0], -0.2f * k, 1e-6f);
  EXPECT_NEAR(g_world.caustics_matrix.m[3][2], 0.1f * k, 1e-6f);
  EXPECT_NEAR(g_world.caustics_matrix.m[0][0], k, 1e-6f);
}

// ---- Draws

class sea_draw_test : public sea_mesh_test {
 protected:
  void SetUp() override {
    sea_mesh_test::SetUp();
    g_world.water_effect =
        load_world_effect(water_effect_id, "no water effect", water_effect_parameters, g_world.water_handles);
    ASSERT_NE(g_world.water_effect, nullptr);
    gfx_device* d = g_app.device;
    view = mat4_look_at_lh({0, 20, 0}, {0, 0, 100}, {0, 1, 0});
    projection = mat4_perspective_fov_lh(1.0f, 1.33f, 1.0f, 100000.0f);
    d->set_transform(TS_VIEW, &view);
    d->set_transform(TS_PROJECTION, &projection);
    // The height agrees with the eye of the view matrix. Tile levels go by the camera's position
    // while leaving tiles out goes by the view and projection, so the two must describe one
    // camera.
    camera.m[3][1] = 20.0f;
    s->step_waves();
  }
  void TearDown() override {
    // These switches are globals and would change the draws of later tests. They are cleared here
    // and not at the end of each test, so an assertion that stops a test early cannot leave them
    // set.
    g_sea_tiles_unculled = false;
    g_sea_blocks_whole = false;
    g_sea_blocks_at_tile_level = false;
    g_app.device->set_recording(false);
    g_app.device->clear_recording();
    g_world.release_effects();
    sea_mesh_test::TearDown();
  }
  // Draws inside one pass of the effect, recorded.
  template <typename draw_fn>
  std::vector<gfx_recorded_draw> recorded(draw_fn draw) {
    // The draws need an open pass, since the sea sets parameters of the effect between them.
    // Recording covers just the callback, and the list is returned as a copy, so two recordings
    // can be compared.
    gfx_device* d = g_app.device;
    gfx_effect* e = g_world.water_effect;
    e->set_technique("ShadedScene");
    uint32_t passes = 0;
    e->begin(&passes, 0);
    e->begin_pass(0);
    d->clear_recording();
    d->set_recording(true);
    draw();
    d->set_recording(false);
    e->end_pass();
    e->end();
    return d->recorded_draws();
  }
  // Null if the draw carries no parameter of that name; callers that read the value directly count
  // on its being there.
  static const gfx_param* param(const gfx_recorded_draw& r, const char* name) {
    for (const gfx_param& p : r.effect_params)
      if (std::strcmp(p.name, name) == 0) return &p;
    return nullptr;
  }
  // A draw of tiles (not of the ring, which may come in several draws).
  static bool tile_draw(const gfx_recorded_draw& r) {
    const gfx_param* p = param(r, "tile_places");
    return p && p->value[0] == 1.0f;
  }
  mat4 view, projection;
};

TEST_F(sea_draw_test, the_tiled_sea_draws_the_ring_then_961_tiles_by_level) {
  // Every tile, whatever the view.
  g_sea_tiles_unculled = true;
  s->fill_tile_vertices();
  const auto draws = recorded([&] { s->render_tiles(); });
  ASSERT_GE(draws.size(), 2u);
  // The ring first: its own buffers, bump scale 1, one instance.
  EXPECT_EQ(draws[0].instance_count, 1u);
  EXPECT_EQ(draws[0].primitive_count, 98280u / 3);
  EXPECT_EQ(draws[0].stride, 28u);
  EXPECT_EQ(draws[0].index_size, 4u);
  ASSERT_NE(param(draws[0], "bump_scale"), nullptr);
  EXPECT_EQ(param(draws[0], "bump_scale")->value[0], 1.0f);
  // The expected count starts with the ring and gains each tile's whole level, border included,
  // even where the border is not drawn. The sea's own count works the same way.
  uint32_t tiles = 0, indices = s->ring_index_count, bordered_tiles = 0;
  for (size_t i = 1; i < draws.size(); ++i) {
    const gfx_recorded_draw& r = draws[i];
    tiles += r.instance_count;
    // A draw is known by where its indices start. If the start is that of no level, the level
    // stays -1 and the test stops.
    int level = -1;
    for (int l = 0; l < sea_tile_levels; ++l)
      if (static_cast<int32_t>(r.start_index) == s->level_first[l]) level = l;
    ASSERT_GE(level, 0);
    // The level's cells, with the border triangles after them or without.
    const int32_t cells = sea_size >> level;
    const bool bordered = level > 0 && r.primitive_count * 3 == static_cast<uint32_t>(s->level_count[level]);
    ASSERT_TRUE(bordered || r.primitive_count * 3 == static_cast<uint32_t>(6 * cells * cells));
    indices += r.instance_count * static_cast<uint32_t>(s->level_count[level]);
    ASSERT_NE(param(r, "tile_places"), nullptr);
    EXPECT_EQ(param(r, "tile_places")->value[0], 1.0f);
    // Every instance's place is a whole number of patches from the base,
    // and its level the one its distance gives.
    const float base_x = r.effect_params.empty() ? 0 : param(r, "g_mWorld")->value[12];
    const float base_z = param(r, "g_mWorld")->value[14];
    for (uint32_t k = 0; k < r.instance_count; ++k) {
      // An instance's constant holds its x and z offset in metres, then its bump scale.
      const vec4 place = r.vs_constants[k];
      const float tx = place.x / s->wave_patch, tz = place.y / s->wave_patch;
      ASSERT_NEAR(tx, std::round(tx), 1e-4f);
      ASSERT_NEAR(tz, std::round(tz), 1e-4f);
      // From the tile's middle to the camera; distances for the levels are measured from there,
      // not from the tile's corner.
      const vec3 rel{camera.m[3][0] - (base_x + place.x) - 0.5f * s->wave_patch, camera.m[3][1],
                     camera.m[3][2] - (base_z + place.y) - 0.5f * s->wave_patch};
      EXPECT_EQ(sea::tile_level(vec3_length(rel) / s->wave_patch), level);
      // With a radius of 15, a tile 10 patches away gets 1 - 0.75 x 10 / 15 = 0.5, and from 20
      // patches on the bumps are gone.
      EXPECT_NEAR(place.z, std::max(0.0f, 1.0f - 0.75f * vec3_length(rel) / s->wave_patch / 15.0f), 1e-4f);
      // The border closes the cracks toward a finer tile beside; where
      // there is none it is left out.
      bool finer = false;
      for (const auto& [dx, dz] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 1}}) {
        const int32_t nx = static_cast<int32_t>(std::round(tx)) + dx, nz = static_cast<int32_t>(std::round(tz)) + dz;
        // Beyond the outermost tile there is no neighbour to meet, so that side asks for no
        // border.
        if (std::abs(nx) > s->tile_radius || std::abs(nz) > s->tile_radius) continue;
        const vec3 n{rel.x - static_cast<float>(dx) * s->wave_patch, rel.y, rel.z - static_cast<float>(dz) * s->wave_patch};
        finer = finer || sea::tile_level(vec3_length(n) / s->wave_patch) < level;
      }
      EXPECT_EQ(bordered, finer) << "tile " << tx << ", " << tz;
      bordered_tiles += bordered ? 1 : 0;
    }
  }
  // A radius of 15 gives 31 x 31 tiles.
  EXPECT_EQ(tiles, 961u);
  EXPECT_GT(bordered_tiles, 0u);
  EXPECT_LT(bordered_tiles, tiles / 2);
  EXPECT_EQ(s->tile_indices_drawn, indices);
  // Bump scale and places are turned off again for the draws that follow.
  EXPECT_EQ(g_world.water_effect->params_.params[g_world.water_effect->get_parameter_by_name({}, "tile_places").id - 1]
                .value[0],
            0.0f);
}

TEST_F(sea_draw_test, above_16500_the_tiled_sea_has_radius_16) {
  g_sea_tiles_unculled = true;
  // Held at 16500 by the reset, so the radius is 16 and not 30. The reset also replaces the mesh,
  // so the tiles are filled again before drawing.
  s->detail = 30000.0f;
  s->reset_mesh();
  s->fill_tile_vertices();
  const auto draws = recorded([&] { s->render_tiles(); });
  uint32_t tiles = 0;
  for (size_t i = 1; i < draws.size(); ++i) tiles += draws[i].instance_count;
  EXPECT_EQ(tiles, 33u * 33u);
}

// The tiles left out are those behind and beside the camera; the ones drawn
// are drawn as every tile would be, and the count of drawn indices stays
// that of every tile.
TEST_F(sea_draw_test, tiles_outside_the_view_are_left_out_and_still_counted) {
  // Tiles whole, so that each draw's range is a whole level.
  g_sea_blocks_whole = true;
  s->fill_tile_vertices();
  g_sea_tiles_unculled = true;
  const std::vector<gfx_recorded_draw> every = recorded([&] { s->render_tiles(); });
  const uint32_t every_count = s->tile_indices_drawn;
  g_sea_tiles_unculled = false;
  const std::vector<gfx_recorded_draw> in_view = recorded([&] { s->render_tiles(); });
  // The number stays that of the uncut sea, so it does not change as the camera turns.
  EXPECT_EQ(s->tile_indices_drawn, every_count);
  auto places = [](const std::vector<gfx_recorded_draw>& draws) {
    // A tile is known by its level's first index and its constant. Every tile in view must be
    // found in the full set, so leaving tiles out changes neither the level, the place nor the
    // bump scale of the rest.
    std::set<std::tuple<uint32_t, float, float, float>> out;
    for (size_t i = 0; i < draws.size(); ++i)
      for (uint32_t k = 0; tile_draw(draws[i]) && k < draws[i].instance_count; ++k) {
        const vec4 p = draws[i].vs_constants[k];
        out.insert({draws[i].start_index, p.x, p.y, p.z});
      }
    return out;
  };
  const auto all = places(every), shown = places(in_view);
  EXPECT_LT(shown.size(), all.size());
  EXPECT_GT(shown.size(), 0u);
  for (const auto& p : shown) EXPECT_EQ(all.count(p), 1u);
  // The ring comes first, as before.
  ASSERT_FALSE(in_view.empty());
  EXPECT_EQ(in_view[0].instance_count, 1u);
}

// Each tile of the finest levels is drawn by its blocks in view, plus the
// level's border triangles: every (tile, triangle) pair the whole-tile draws
// make whose triangle reaches into the view is drawn, and none twice.
TEST_F(sea_draw_test, blocks_in_view_draw_every_triangle_of_the_tiles_that_can_show) {
  // Blocks normally take a level of their own, with other triangles than the whole tile has. Held
  // at the tile's level, both ways of drawing use the same triangles and can be compared one by
  // one.
  g_sea_blocks_at_tile_level = true;
  s->fill_tile_vertices();
  const uint32_t* tiles = contents<uint32_t>(s->mesh_indices);
  const sea_vertex* patch = contents<sea_vertex>(s->mesh_vertices);
  ASSERT_NE(tiles, nullptr);
  ASSERT_NE(patch, nullptr);
  using drawn_triangle = std::tuple<float, float, uint32_t, uint32_t, uint32_t>;
  auto triangles = [&](const std::vector<gfx_recorded_draw>& draws, size_t* count) {
    std::set<drawn_triangle> out;
    *count = 0;
    for (size_t i = 0; i < draws.size(); ++i)
      for (uint32_t k = 0; tile_draw(draws[i]) && k < draws[i].instance_count; ++k)
        for (uint32_t t = 0; t < draws[i].primitive_count; ++t) {
          const uint32_t* v = tiles + draws[i].start_index + 3 * t;
          // The place of the instance is part of the key, because all tiles of a level share the
          // same indices. The set hides repeats, so the count beside it shows whether a triangle
          // was drawn twice.
          out.insert({draws[i].vs_constants[k].x, draws[i].vs_constants[k].y, v[0], v[1], v[2]});
          ++*count;
        }
    return out;
  };
  g_sea_blocks_whole = true;
  size_t whole_count = 0, block_count = 0;
  const auto whole = triangles(recorded([&] { s->render_tiles(); }), &whole_count);
  const uint32_t whole_indices = s->tile_indices_drawn;
  g_sea_blocks_whole = false;
  const auto blocks = triangles(recorded([&] { s->render_tiles(); }), &block_count);
  EXPECT_EQ(s->tile_indices_drawn, whole_indices);
  EXPECT_EQ(block_count, blocks.size()) << "a triangle drawn twice";
  EXPECT_LT(blocks.size(), whole.size());
  for (const drawn_triangle& t : blocks) ASSERT_EQ(whole.count(t), 1u);

  // Each triangle left out lies wholly beyond one side of the view.
  const auto draws = recorded([&] { s->render_tiles(); });
  ASSERT_GE(draws.size(), 2u);
  const gfx_param* world = param(draws[1], "g_mWorld");
  ASSERT_NE(world, nullptr);
  // World, view and projection multiplied in the order for row vectors, as the sums below apply
  // them. Draw 1 is used because its world matrix is the base that the tile offsets are added to.
  const mat4 m = mat4_multiply(
      mat4_multiply(mat4_translation(world->value[12], world->value[13], world->value[14]), view), projection);
  size_t left_out = 0;
  for (const drawn_triangle& t : whole) {
    if (blocks.count(t)) continue;
    ++left_out;
    const auto [ox, oz, a, b, c] = t;
    // Counts the corners beyond left, right, bottom, top and near in clip space, before any
    // division by w. Three beyond the same side mean the triangle cannot show. Corners beyond
    // different sides prove nothing, as such a triangle may still cross the view. The far side is
    // not accepted as a reason.
    int beyond[5] = {0, 0, 0, 0, 0};
    for (uint32_t v : {a, b, c}) {
      const vec3 p{patch[v].position.x + ox, patch[v].position.y, patch[v].position.z + oz};
      const float x = p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0];
      const float y = p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1];
      const float z = p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2];
      const float w = p.x * m.m[0][3] + p.y * m.m[1][3] + p.z * m.m[2][3] + m.m[3][3];
      beyond[0] += x < -w;
      beyond[1] += x > w;
      beyond[2] += y < -w;
      beyond[3] += y > w;
      beyond[4] += z < 0;
    }
    ASSERT_TRUE(std::count(std::begin(beyond), std::end(beyond), 3) > 0) << "a triangle in view left out";
  }
  EXPECT_GT(left_out, 0u);
}

TEST_F(sea_mesh_test, block_ranges_hold_each_fine_level_once_and_its_border_after) {
  const uint32_t* tiles = contents<uint32_t>(s->mesh_indices);
  ASSERT_NE(tiles, nullptr);
  auto triangle_set = [&](int32_t first, int32_t count) {
    // A multiset keeps repeats, so a triangle stored twice, or one lost and another doubled, makes
    // the comparison fail.
    std::multiset<std::tuple<uint32_t, uint32_t, uint32_t>> out;
    for (int32_t i = first; i < first + count; i += 3) out.insert({tiles[i], tiles[i + 1], tiles[i + 2]});
    return out;
  };
  // Follows the layout of the index buffer: the whole levels first, then for each fine level its
  // blocks, its border and the sides of its blocks. A range that overlaps or leaves a gap fails at
  // its first index.
  int32_t end = s->level_first[sea_tile_levels - 1] + s->level_count[sea_tile_levels - 1];
  for (int l = 0; l < sea_block_levels; ++l) {
    // Cells along one side of a block at this level, each cell being two triangles or 6 indices.
    const int32_t per = (sea_size >> l) / sea_tile_blocks;
    std::multiset<std::tuple<uint32_t, uint32_t, uint32_t>> joined;
    for (int b = 0; b < sea_blocks_per_tile; ++b) {
      // The ranges follow each other after the whole levels.
      EXPECT_EQ(s->block_first[l][b], end) << "level " << l << " block " << b;
      EXPECT_EQ(s->block_count[l][b], 6 * per * per);
      end = s->block_first[l][b] + s->block_count[l][b];
      // Every vertex of a block lies within its square, edges included.
      const uint32_t x0 = static_cast<uint32_t>(b / sea_tile_blocks) * (sea_size / sea_tile_blocks);
      const uint32_t z0 = static_cast<uint32_t>(b % sea_tile_blocks) * (sea_size / sea_tile_blocks);
      for (int32_t i = s->block_first[l][b]; i < end; ++i) {
        const uint32_t x = tiles[i] / sea_grid_side, z = tiles[i] % sea_grid_side;
        // Neighbouring blocks share the vertices on their common line, so both ends are included.
        ASSERT_TRUE(x >= x0 && x <= x0 + sea_size / sea_tile_blocks && z >= z0 && z <= z0 + sea_size / sea_tile_blocks)
            << "level " << l << " block " << b;
      }
      const auto part = triangle_set(s->block_first[l][b], s->block_count[l][b]);
      joined.insert(part.begin(), part.end());
    }
    EXPECT_EQ(s->border_first[l], end);
    // Level 0 has no border: no finer tile can lie beside it.
    EXPECT_EQ(s->border_count[l], l == 0 ? 0 : 12 * (sea_size >> l));
    const auto border = triangle_set(s->border_first[l], s->border_count[l]);
    joined.insert(border.begin(), border.end());
    // The sides of each block follow (their own test).
    end = s->edge_first[l][sea_blocks_per_tile - 1][3] + s->edge_count[l][sea_blocks_per_tile - 1][3];
    // Blocks and border together are exactly the whole level, so drawing by blocks loses nothing
    // and adds nothing.
    EXPECT_EQ(joined, triangle_set(s->level_first[l], s->level_count[l])) << "level " << l;
  }
  EXPECT_LE(static_cast<uint32_t>(end), sea_mesh_index_capacity);
}

// After each fine level's border: the border triangles of each side of each
// block, those on the tile's sides together being the level's border.
TEST_F(sea_mesh_test, block_edges_hold_the_border_triangles_of_each_side_of_each_block) {
  const uint32_t* tiles = contents<uint32_t>(s->mesh_indices);
  ASSERT_NE(tiles, nullptr);
  using triangle = std::tuple<uint32_t, uint32_t, uint32_t>;
  for (int l = 0; l < sea_block_levels; ++l) {
    // A block keeps its span in fine cells at each level; the number of coarse edges along a side,
    // per, halves as the step doubles.
    const int32_t step = 1 << l, per = (sea_size >> l) / sea_tile_blocks, span = sea_size / sea_tile_blocks;
    int32_t end = s->border_first[l] + s->border_count[l];
    std::multiset<triangle> outer;
    for (int b = 0; b < sea_blocks_per_tile; ++b) {
      const int32_t x0 = b / sea_tile_blocks * span, z0 = b % sea_tile_blocks * span;
      for (int side = 0; side < 4; ++side) {
        EXPECT_EQ(s->edge_first[l][b][side], end) << "level " << l << " block " << b << " side " << side;
        ASSERT_EQ(s->edge_count[l][b][side], l == 0 ? 0 : 3 * per);
        end = s->edge_first[l][b][side] + s->edge_count[l][b][side];
        // On the side's line, the ends a step apart and the third between.
        const bool along_z = side < 2;
        // Sides run low x, high x, low z, high z. The first two lie at a fixed x and go along z,
        // the other two the other way round.
        const int32_t line = side == 0 ? x0 : side == 1 ? x0 + span : side == 2 ? z0 : z0 + span;
        std::set<int32_t> ends;
        for (int32_t t = s->edge_first[l][b][side]; t < end; t += 3) {
          std::set<int32_t> at;
          for (int k = 0; k < 3; ++k) {
            const int32_t x = static_cast<int32_t>(tiles[t + k]) / sea_grid_side;
            const int32_t z = static_cast<int32_t>(tiles[t + k]) % sea_grid_side;
            ASSERT_EQ(along_z ? x : z, line) << "level " << l << " block " << b << " side " << side;
            at.insert(along_z ? z : x);
          }
          ASSERT_EQ(at.size(), 3u);
          EXPECT_EQ(*at.rbegin() - *at.begin(), step);
          EXPECT_EQ(*std::next(at.begin()) * 2, *at.begin() + *at.rbegin());
          // The lower end names the coarse edge. With per different ends, the first at the block's
          // start and the last one step before its end, the side is covered without a gap.
          ends.insert(*at.begin());
        }
        // One for each coarse edge along the block's side.
        EXPECT_EQ(ends.size(), static_cast<size_t>(l == 0 ? 0 : per));
        if (!ends.empty()) {
          EXPECT_EQ(*ends.begin(), along_z ? z0 : x0);
          EXPECT_EQ(*ends.rbegin(), (along_z ? z0 : x0) + span - step);
        }
        // Sides inside the tile are stored as well, because two blocks of one tile can have
        // different levels. Just the outer ones take part in the comparison with the tile's
        // border.
        const bool on_tile_side = (side == 0 && x0 == 0) || (side == 1 && x0 + span == sea_size) ||
                                  (side == 2 && z0 == 0) || (side == 3 && z0 + span == sea_size);
        for (int32_t t = s->edge_first[l][b][side]; on_tile_side && t < end; t += 3)
          outer.insert({tiles[t], tiles[t + 1], tiles[t + 2]});
      }
    }
    std::multiset<triangle> border;
    for (int32_t t = s->border_first[l]; t < s->border_first[l] + s->border_count[l]; t += 3)
      border.insert({tiles[t], tiles[t + 1], tiles[t + 2]});
    EXPECT_EQ(outer, border) << "level " << l;
    EXPECT_LE(static_cast<uint32_t>(end), sea_mesh_index_capacity);
  }
}

// The near tiles go block by block, each block at the level its own
// distance gives (never finer than its tile's), with border triangles on
// exactly the sides that meet a finer block; no two blocks side by side lie
// more than a level apart, which the border triangles could not close.
TEST_F(sea_draw_test, blocks_take_the_level_of_their_own_distance_and_border_only_finer_neighbours) {
  s->fill_tile_vertices();
  const auto draws = recorded([&] { s->render_tiles(); });
  size_t first_tile = 0;
  while (first_tile < draws.size() && !tile_draw(draws[first_tile])) ++first_tile;
  ASSERT_LT(first_tile, draws.size());
  const gfx_param* world = param(draws[first_tile], "g_mWorld");
  ASSERT_NE(world, nullptr);
  const float base_x = world->value[12], base_z = world->value[14], patch = s->wave_patch;
  // Blocks along one side of the whole sea. Numbering them across tiles lets neighbours in
  // different tiles be compared like those in one.
  const int32_t radius = s->tile_radius, grid = (2 * radius + 1) * sea_tile_blocks;
  // Patches from the camera to the point (x, z) of the tile (tx, tz).
  auto patches = [&](int32_t tx, int32_t tz, float x, float z) {
    return vec3_length({camera.m[3][0] - (base_x + static_cast<float>(tx) * patch + x), camera.m[3][1],
                        camera.m[3][2] - (base_z + static_cast<float>(tz) * patch + z)}) /
           patch;
  };
  // The level expected of block (gx, gz) of the grid of blocks.
  auto level_of = [&](int32_t gx, int32_t gz) {
    const int32_t tx = gx / sea_tile_blocks - radius, tz = gz / sea_tile_blocks - radius;
    const int32_t tile = sea::tile_level(patches(tx, tz, 0.5f * patch, 0.5f * patch));
    if (tile >= sea_block_levels) return tile;
    const float quarter = patch / sea_tile_blocks;
    const float bx = static_cast<float>(gx % sea_tile_blocks) + 0.5f, bz = static_cast<float>(gz % sea_tile_blocks) + 0.5f;
    return std::clamp(sea::tile_level(patches(tx, tz, bx * quarter, bz * quarter)), tile, sea_block_levels - 1);
  };
  // In the order of the stored sides, so that the index e means the same side here and in
  // edge_first.
  const int32_t steps[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
  auto inside = [&](int32_t gx, int32_t gz) { return gx >= 0 && gz >= 0 && gx < grid && gz < grid; };

  std::set<std::pair<int32_t, int32_t>> blocks;
  std::set<std::tuple<int32_t, int32_t, int>> edges;
  int coarser_than_tile = 0;
  for (size_t i = first_tile; i < draws.size(); ++i) {
    const gfx_recorded_draw& r = draws[i];
    if (!tile_draw(r)) continue;
    const auto start = static_cast<int32_t>(r.start_index);
    for (int l = 0; l < sea_block_levels; ++l) {
      for (int b = 0; b < sea_blocks_per_tile; ++b) {
        // A draw is matched to a block by its first index and its count, and to a side by its
        // first index. Level 0 is left out for sides, as its side ranges are empty and have no
        // start of their own.
        const bool block = start == s->block_first[l][b] && r.primitive_count * 3 == static_cast<uint32_t>(s->block_count[l][b]);
        int side = -1;
        for (int e = 0; e < 4; ++e)
          if (l > 0 && start == s->edge_first[l][b][e]) side = e;
        if (!block && side < 0) continue;
        for (uint32_t k = 0; k < r.instance_count; ++k) {
          const int32_t tx = static_cast<int32_t>(std::round(r.vs_constants[k].x / patch));
          const int32_t tz = static_cast<int32_t>(std::round(r.vs_constants[k].y / patch));
          // From the tile's place, which runs from -radius to radius, to a block number that
          // starts at 0.
          const int32_t gx = (tx + radius) * sea_tile_blocks + b / sea_tile_blocks;
          const int32_t gz = (tz + radius) * sea_tile_blocks + b % sea_tile_blocks;
          ASSERT_EQ(level_of(gx, gz), l) << "block " << gx << ", " << gz;
          if (block) {
            EXPECT_TRUE(blocks.insert({gx, gz}).second) << "a block drawn twice";
            coarser_than_tile += l > sea::tile_level(patches(tx, tz, 0.5f * patch, 0.5f * patch)) ? 1 : 0;
          } else {
            EXPECT_TRUE(edges.insert({gx, gz, side}).second) << "a side drawn twice";
          }
        }
      }
    }
    // No tile of the finest levels is drawn whole or with the tile's border.
    for (int l = 0; l < sea_block_levels; ++l) {
      EXPECT_NE(start, s->level_first[l]);
      EXPECT_FALSE(start == s->border_first[l] && s->border_count[l] > 0);
    }
  }
  ASSERT_FALSE(blocks.empty());
  EXPECT_GT(coarser_than_tile, 0) << "the far blocks of a near tile are coarser";
  EXPECT_FALSE(edges.empty());
  for (const auto& [gx, gz] : blocks) {
    const int32_t level = level_of(gx, gz);
    for (int e = 0; e < 4; ++e) {
      const int32_t nx = gx + steps[e][0], nz = gz + steps[e][1];
      // A side on the rim of the sea has no neighbour there and must have no border triangles.
      const bool finer = inside(nx, nz) && level_of(nx, nz) < level;
      EXPECT_EQ(edges.count({gx, gz, e}), finer ? 1u : 0u) << "block " << gx << ", " << gz << " side " << e;
      if (inside(nx, nz)) {
        EXPECT_GE(level_of(nx, nz), level - 1) << "block " << gx << ", " << gz << " side " << e;
      }
    }
  }
  // A side without its block would be a strip of border triangles with nothing behind it.
  for (const auto& [gx, gz, e] : edges) EXPECT_EQ(blocks.count({gx, gz}), 1u) << "a side of a block not drawn";

  // Fewer triangles than every block at its tile's level.
  auto triangles = [](const std::vector<gfx_recorded_draw>& list) {
    uint64_t n = 0;
    for (const gfx_recorded_draw& r : list) n += static_cast<uint64_t>(r.primitive_count) * r.instance_count;
    return n;
  };
  g_sea_blocks_at_tile_level = true;
  const auto at_tile_level = recorded([&] { s->render_tiles(); });
  g_sea_blocks_at_tile_level = false;
  // The gain that coarser far blocks are for, with the extra side triangles already counted in.
  EXPECT_LT(triangles(draws), triangles(at_tile_level));
}

TEST_F(sea_draw_test, the_adaptive_mesh_is_one_draw_at_the_sea_origin_and_level) {
  adaptive();
  s->fill_mesh_vertices();
  g_world.water_level = 2.0f;
  g_world.origin_offset.y = 0.5f;
  // Set after the fill, so the draw must take the origin from the sea at the time it is made; the
  // vertices do not contain it.
  s->sea_origin_x = 12.0f;
  s->sea_origin_z = -7.0f;
  const auto draws = recorded([&] { s->render_adaptive(); });
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].primitive_count, s->mesh_index_count / 3);
  EXPECT_EQ(draws[0].num_vertices, s->mesh_vertex_count);
  const gfx_param* world = param(draws[0], "g_mWorld");
  ASSERT_NE(world, nullptr);
  EXPECT_EQ(world->value[12], 12.0f);
  // Water level less the world's own vertical offset: 2 - 0.5.
  EXPECT_EQ(world->value[13], 1.5f);
  EXPECT_EQ(world->value[14], -7.0f);
  const mat4 expected = mat4_multiply(mat4_multiply(mat4_translation(12.0f, 1.5f, -7.0f), view), projection);
  const gfx_param* wvp = param(draws[0], "g_mWorldViewProjection");
  // Walks both matrices as 16 floats in a row; the tolerance allows for the large terms of a far
  // plane at 100000.
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(wvp->value[static_cast<size_t>(i)], (&expected.m[0][0])[i], 1e-3f);
}

}  // namespace
