// Sprinkles on a recording null device: the resources of each kind, the
// bursts' decay, the streams' shots and bounds, the bow spray, drops and
// jets meeting the sea or the ground, the blast's light, the origin shift,
// long simulation steps and the draws of each kind.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "effects/sprinkle.h"
#include "scene_graph/light.h"
#include "support_effects.h"

namespace {

// Each test gets one sprinkle as a child of `owner`, stepped at 60 frames a second. The sea lies
// at 0 and the ground at -100, so falling water meets the sea unless a test moves one of them.
struct sprinkle_test : effects_test {
  frame* owner = nullptr;
  sprinkle* s = nullptr;
  void SetUp() override {
    effects_test::SetUp();
    reset_light_table();
    // Real and simulated time agree here, so the step counts expected below are counts of 1/60 s.
    // The test of long steps sets them apart.
    g_world.real_frame_time = g_world.frame_time = 1.0f / 60;
    g_world.water_level = 0;
    g_world.default_ground_height = -100;
    ASSERT_TRUE(create_frame(nullptr, &owner, "owner"));
    ASSERT_EQ(create_sprinkle(owner, &s), S_OK);
  }
  // Deleting the owner takes the sprinkle with it, before the base fixture tears down its own
  // part.
  void TearDown() override {
    delete_frame(owner);
    reset_light_table();
    effects_test::TearDown();
  }
  // The sprinkle placed at `at` looking along +z, its world matrix current.
  void place(vec3 at) {
    s->set_position(at.x, at.y, at.z);
    s->update_world();
  }
  // Copies the whole buffer, used or not, so that tests can also check the points beyond the
  // count. It suits only kinds whose buffer holds sprinkle_point: the bow spray has no buffer and
  // the tracer's holds another vertex type.
  std::vector<sprinkle_point> points() {
    std::vector<sprinkle_point> out(sprinkle_capacity);
    void* data = nullptr;
    EXPECT_EQ(s->vertex_buffer->lock(0, 0, &data, 0), S_OK);
    std::memcpy(out.data(), data, sizeof(sprinkle_point) * out.size());
    s->vertex_buffer->unlock();
    return out;
  }
  // Looks for the failure message of a texture load, so it proves that a path was tried, not that
  // it was found. Earlier messages count too unless the log is emptied first.
  bool logged(const char* path) const {
    return std::strstr(g_app.log_text, (std::string("Failed to load ") + path).c_str()) != nullptr;
  }
};

bool finite(vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

TEST_F(sprinkle_test, a_new_sprinkle_is_an_owned_kind_7_frame_with_its_defaults) {
  EXPECT_EQ(s->type, 0);
  EXPECT_TRUE(s->owned);
  EXPECT_EQ(s->parent, owner);
  EXPECT_EQ(s->kind, sprinkle_kind_none);
  EXPECT_FLOAT_EQ(s->drag, 10);
  EXPECT_FLOAT_EQ(s->speed, 300);
  EXPECT_FLOAT_EQ(s->spread.y, 0.7f);
  EXPECT_TRUE(s->remove_when_done);
  // Deleting a null sprinkle must succeed, and deleting a real one must clear the caller's pointer
  // and unhook it from its parent, so that TearDown does not meet it again.
  sprinkle* none = nullptr;
  EXPECT_EQ(delete_sprinkle(none), S_OK);
  s->burst_size = 1;
  ASSERT_TRUE(s->init(nullptr, sprinkle_kind_fire));
  s->count = 10;
  // The blast gives the sprinkle a flash light as a child, so the deletion below has to deal with
  // that as well.
  s->emit_blast();
  EXPECT_EQ(delete_sprinkle(s), S_OK);
  EXPECT_EQ(s, nullptr);
  EXPECT_EQ(owner->child_count, 0);
}

// An empty working folder for the test's span: no texture is found, so
// the log names every one tried, whatever folder the test runs from.
struct empty_folder {
  // Read by the member initialiser, before the constructor body changes the working folder; the
  // destructor goes back to it.
  std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::path here =
      std::filesystem::temp_directory_path() / ("korrin_sprinkle_test_" + std::to_string(::getpid()));
  empty_folder() {
    std::filesystem::remove_all(here);
    std::filesystem::create_directories(here);
    std::filesystem::current_path(here);
  }
  // Leaves the folder before deleting it, so the process is never left in a working folder that is
  // gone.
  ~empty_folder() {
    std::filesystem::current_path(before);
    std::filesystem::remove_all(here);
  }
};

// One sprinkle goes through every kind in turn, so each init must also drop what the one before it
// made: the bow spray follows the tracer and has to end up with no buffer.
TEST_F(sprinkle_test, init_makes_each_kinds_buffer_and_loads_its_own_textures) {
  const empty_folder folder;
  const struct {
    int32_t kind;
    // For the point kinds 8192 bytes hold 512 points of 16 bytes. Zero stands for the bow spray,
    // which has no vertex buffer at all.
    uint32_t buffer_bytes, fvf;
    bool takes_path;
    // Fixed textures 0 to 3 (null: none).
    const char* fixed[4];
  } cases[] = {
      {sprinkle_kind_fire, 8192, sprinkle_point_fvf, true, {}},
      {sprinkle_kind_splash, 8192, sprinkle_point_fvf, true, {}},
      {sprinkle_kind_tracer, 5120, tracer_vertex_fvf, false,
       {"graphics\\flame.dds", "graphics\\splash.dds", "graphics\\splash.dds", "graphics\\blast.dds"}},
      {sprinkle_kind_bow_spray, 0, 0, true, {}},
      {sprinkle_kind_drops, 8192, sprinkle_point_fvf, false, {"graphics\\bsplash.dds", "graphics\\ssplash.dds"}},
      {sprinkle_kind_jet, 8192, sprinkle_point_fvf, false, {"graphics\\bsplash.dds", "graphics\\ssplash.dds"}},
  };
  for (const auto& c : cases) {
    // Emptied for each kind; otherwise a texture tried by an earlier kind would count for this
    // one.
    g_app.log_text[0] = 0;
    s->burst_size = 2;
    // A path of its own, so no earlier failure is remembered for it.
    const std::string given = "given_" + std::to_string(c.kind) + ".dds";
    EXPECT_TRUE(s->init(given.c_str(), c.kind)) << c.kind;
    EXPECT_EQ(s->kind, c.kind);
    if (c.buffer_bytes == 0) {
      EXPECT_EQ(s->vertex_buffer, nullptr);
    } else {
      ASSERT_NE(s->vertex_buffer, nullptr) << c.kind;
      gfx_buffer_desc desc;
      s->vertex_buffer->get_desc(&desc);
      EXPECT_EQ(desc.size, c.buffer_bytes) << c.kind;
      EXPECT_EQ(desc.pool, POOL_MANAGED) << c.kind;
      EXPECT_EQ(desc.format, c.fvf) << c.kind;
    }
    for (const char* path : c.fixed) {
      if (path) {
        EXPECT_TRUE(logged(path)) << c.kind << " " << path;
      }
    }
    EXPECT_EQ(logged(given.c_str()), c.takes_path) << c.kind;
  }
  // The points start in the cube of half-edge `burst_size`, white.
  s->burst_size = 2;
  // The burst size has to be set before this call, because init spreads the points by it.
  ASSERT_TRUE(s->init(nullptr, sprinkle_kind_splash));
  for (const sprinkle_point& p : points()) {
    EXPECT_LE(std::fabs(p.position.x), 2);
    EXPECT_LE(std::fabs(p.position.y), 2);
    EXPECT_EQ(p.colour, 0xFFFFFFFFu);
  }
  // Without a device there is no buffer: init says so and nothing breaks.
  g_app.device = nullptr;
  EXPECT_FALSE(s->init(nullptr, sprinkle_kind_fire));
  EXPECT_EQ(s->vertex_buffer, nullptr);
  // The count is set so that the burst and the update have particles to handle while there is no
  // buffer to write them to.
  s->count = 100;
  s->emit_burst();
  s->update();
  // Put back so that teardown finds the globals as SetUp left them.
  g_app.device = device;
}

TEST_F(sprinkle_test, the_tracer_geometry_holds_the_shell_and_two_atlases) {
  // Set before init, which bakes the size into the vertices: with 2 the streak reaches 3 x 2 = 6 m
  // behind and 2 m ahead.
  s->sprite_size = 2;
  ASSERT_TRUE(s->init(nullptr, sprinkle_kind_tracer));
  void* data = nullptr;
  ASSERT_EQ(s->vertex_buffer->lock(0, 0, &data, 0), S_OK);
  const auto* v = static_cast<const tracer_vertex*>(data);
  // The cross-section: 1 m square, the middle of the texture's top half.
  EXPECT_FLOAT_EQ(v[0].position.x, -1);
  EXPECT_FLOAT_EQ(v[0].position.y, 1);
  EXPECT_FLOAT_EQ(v[0].u, 0.25f);
  EXPECT_FLOAT_EQ(v[3].u, 0.75f);
  EXPECT_FLOAT_EQ(v[3].v, 0.5f);
  // The streak runs from 3 sizes behind to 1 ahead, u from tail to head.
  float tail = 0, head = 0;
  // Vertices 6 to 17 are the streak, after the six of the cross-section. Starting both extremes at
  // 0 works because the streak reaches to both sides of the origin.
  for (int i = 6; i < 18; ++i) {
    tail = std::min(tail, v[i].position.z);
    head = std::max(head, v[i].position.z);
    EXPECT_FLOAT_EQ(v[i].u, v[i].position.z < 0 ? 0 : 1);
  }
  EXPECT_FLOAT_EQ(tail, -6);
  EXPECT_FLOAT_EQ(head, 2);
  // Cell 4j + k of each atlas: splash half-size 10, blast 20.
  const tracer_vertex& splash_cell = v[sprinkle_tracer_first_splash + 6 * (4 * 2 + 1)];
  // The cell is j = 2, k = 1, so number 9, starting 54 vertices into its atlas. Its first corner
  // has u = 1/4 and v = 2/4.
  EXPECT_FLOAT_EQ(splash_cell.u, 0.25f);
  EXPECT_FLOAT_EQ(splash_cell.v, 0.5f);
  EXPECT_FLOAT_EQ(splash_cell.position.x, -10);
  // Cell 15 is the last of the sixteen, and vertex 3 of its six is the corner where both texture
  // coordinates reach 1.
  const tracer_vertex& blast_cell = v[sprinkle_tracer_first_blast + 6 * 15 + 3];
  EXPECT_FLOAT_EQ(blast_cell.u, 1);
  EXPECT_FLOAT_EQ(blast_cell.v, 1);
  EXPECT_FLOAT_EQ(blast_cell.position.x, 20);
  s->vertex_buffer->unlock();
}

TEST_F(sprinkle_test, bursts_end_after_37_86_and_196_steps_at_60_frames_a_second) {
  const struct {
    const char* what;
    float burst_size;
    bool visible;
    int steps;
  } cases[] = {
      {"size 1", 1, true, 37},
      {"size 5", 5, true, 86},
      {"out of view", 1, false, 196},
  };
  for (const auto& c : cases) {
    sprinkle* b = nullptr;
    // A fresh sprinkle for each case, because a finished burst leaves remove_pending set and its
    // intensity decayed.
    ASSERT_EQ(create_sprinkle(owner, &b), S_OK);
    b->count = 255;
    b->burst_size = c.burst_size;
    ASSERT_TRUE(b->init(nullptr, sprinkle_kind_fire));
    b->emit_burst();
    int steps = 0;
    // The limit of 1000 only keeps a burst that never ends from hanging the test; the longest
    // expected case takes 196 steps.
    while (!b->remove_pending && steps < 1000) {
      b->visible = c.visible;
      b->update();
      ++steps;
    }
    EXPECT_EQ(steps, c.steps) << c.what;
    delete_sprinkle(b);
  }
  // A vehicle's splash goes inactive and can burst again.
  s->count = 255;
  // With this off, the end of a burst makes the sprinkle inactive instead of marking it for
  // removal, so that it can be used again.
  s->remove_when_done = false;
  ASSERT_TRUE(s->init(nullptr, sprinkle_kind_splash));
  s->emit_burst();
  // 200 steps outlast even the 196 of a burst out of view.
  for (int i = 0; i < 200; ++i) s->update();
  EXPECT_FALSE(s->remove_pending);
  EXPECT_FALSE(s->active);
  s->emit_burst();
  EXPECT_TRUE(s->active);
}

TEST_F(sprinkle_test, a_fire_burst_cools_from_white_and_a_splash_falls_to_the_ground) {
  // Eight points make two rounds of the four colour steps, so point 7 can be compared with point
  // 3.
  s->count = 8;
  ASSERT_TRUE(s->init(nullptr, sprinkle_kind_fire));
  s->emit_burst();
  const std::vector<sprinkle_point> emitted = points();
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(emitted[static_cast<size_t>(i)].colour, 0u) << "emitted at the origin, unseen";
    EXPECT_FLOAT_EQ(emitted[static_cast<size_t>(i)].position.x, 0);
  }
  EXPECT_EQ(emitted[8].colour, 0xFFFFFFFFu) << "beyond the count untouched";
  for (int i = 0; i < 8; ++i) EXPECT_GE(s->velocity[static_cast<size_t>(i)].y, 0) << "an upward hemisphere";
  s->update();
  std::vector<sprinkle_point> p = points();
  // Intensity 640: the first colour white, every fourth alike.
  EXPECT_NEAR(s->intensity, 640, 0.01f);
  EXPECT_EQ(p[0].colour, 0xFFFFFFFFu);
  // At this intensity the fourth point has already lost some blue, 192 of 255, while the first is
  // still full white.
  EXPECT_EQ(p[3].colour, 0xFFFFFFC0u);
  EXPECT_EQ(p[7].colour, p[3].colour);
  // The velocity is read after the update, so this also fixes the order within a step: the point
  // moves from the origin by the velocity that the step leaves behind, not by the one it was
  // emitted with.
  vec3 moved = s->velocity[0] * g_world.frame_time;
  EXPECT_FLOAT_EQ(p[0].position.y, moved.y);

  // A splash thrown up from 1 m above ground comes down on it.
  sprinkle* splash = nullptr;
  ASSERT_EQ(create_sprinkle(owner, &splash), S_OK);
  // The ground at 0 is raised above the sea at -10, so the splash must land on the ground.
  g_world.default_ground_height = 0;
  g_world.water_level = -10;
  splash->set_position(0, 1, 0);
  splash->update_world();
  splash->count = 64;
  splash->remove_when_done = false;
  ASSERT_TRUE(splash->init(nullptr, sprinkle_kind_splash));
  splash->emit_burst();
  int steps = 0;
  while (!splash->hit && steps < 600) {
    splash->update();
    ++steps;
  }
  EXPECT_TRUE(splash->hit);
  // The particles leave upwards from 1 m, so a hit within the first few steps would mean that the
  // surface was tested wrongly.
  EXPECT_GT(steps, 5);
}

TEST_F(sprinkle_test, a_second_blast_reuses_the_flash_of_the_first) {
  s->count = 16;
  ASSERT_TRUE(s->init(nullptr, sprinkle_kind_fire));
  // Keeps the sprinkle usable after its first blast, which the second one below needs.
  s->remove_when_done = false;
  s->emit_blast();
  light* flash = s->flash_light;
  ASSERT_NE(flash, nullptr);
  EXPECT_EQ(flash->parent, s);
  // 3840 is 5 x 768, the same factor of 5 that ties the range to the intensity after the update.
  EXPECT_FLOAT_EQ(flash->d3d_light.range, 3840);
  s->update();
  EXPECT_NEAR(flash->d3d_light.range, 5 * s->intensity, 0.01f) << "the flash dims with the blast";
  EXPECT_TRUE(flash->active);
  for (int i = 0; i < 100; ++i) s->update();
  EXPECT_FALSE(flash->active) << "out with the blast";
  // Compared after the second blast: an unchanged number of children shows that no second light
  // was added beside the first.
  const int32_t children = s->child_count;
  s->emit_blast();
  EXPECT_EQ(s->flash_light, flash);
  EXPECT_TRUE(flash->active);
  EXPECT_EQ(s->child_count, children);
}

TEST_F(sprinkle_test, a_tracer_stream_holds_63_shells_and_animates_their_impacts) {
  s->interval_ms = 100;
  s->speed = 300;
  ASSERT_TRUE(s->init(nullptr, sprinkle_kind_tracer));
  place({0, 10, 0});
  s->emitting = true;
  for (int shot = 1; shot <= 64; ++shot) {
    // One millisecond more than the interval, so every update fires exactly one shell.
    g_world.now_ms += 101;
    s->update();
    EXPECT_TRUE(s->emitted);
    // Cleared by hand so that the next round's check sees a new shot and not the old flag.
    s->emitted = false;
    // The 64th shot finds the list full and the count stays at 63.
    EXPECT_EQ(s->count, std::min(shot, 63));
  }
  EXPECT_FLOAT_EQ(s->velocity[0].z, 300);
  // New shells enter at index 0 and push the others back. The newest has not moved yet, although
  // this same update moved the older ones.
  EXPECT_FLOAT_EQ(s->world_position[0].z, 0) << "the newest at the muzzle";
  // The owner marks an impact; its animation runs 24 frames a second, and
  // it moves by its velocity, whose vertical part is that frame counter: a
  // splash left drifting at 2 m/s rises as it plays.
  s->emitting = false;
  s->state[5] = tracer_water_splash;
  s->velocity[5] = {2, 0, 0};
  const vec3 at = s->world_position[5];
  float risen = 0;
  for (int i = 1; i <= 30; ++i) {
    s->update();
    // Step i sets the frame counter to 0.4 x i and then moves the splash by it for 1/60 s. Over 30
    // steps that is 0.4 x 465 / 60 = 3.1 m. The counter ends at 12, short of the 16 at which the
    // animation is over.
    risen += (i * 24.0f / 60) / 60;
  }
  EXPECT_NEAR(s->velocity[5].y, 30 * 24.0f / 60, 1e-3f);
  EXPECT_NEAR(s->world_position[5].x, at.x + 2 * 30.0f / 60, 1e-4f);
  EXPECT_NEAR(s->world_position[5].y, at.y + risen, 1e-4f);
  EXPECT_FLOAT_EQ(s->world_position[5].z, at.z);
  EXPECT_LT(s->velocity[6].y, 0) << "shells in flight fall";
}

TEST_F(sprinkle_test, the_bow_spray_throws_pairs_sideways_at_most_256_and_empties_out_of_view) {
  s->sprite_size = 1;
  s->spray_width = 2;
  s->fade_rate = 128;
  // Alpha starts at fade_rate x alpha_life, 128 x 4 = 512, and loses 128 a second. It may exceed
  // 255, which keeps a particle opaque for a while before it fades.
  s->alpha_life = 4;  // 4 s to fade: long enough to fill the list
  ASSERT_TRUE(s->init("graphics\\bsplash.dds", sprinkle_kind_bow_spray));
  EXPECT_FLOAT_EQ(s->quad[0].position.x, -0.5f);
  EXPECT_FLOAT_EQ(s->quad[3].position.y, 0.5f);
  EXPECT_FLOAT_EQ(s->quad[0].v, 1);
  place({0, 0, 0});
  // The displacement is what the frame moved in one step, and the spray divides it by the step's
  // time to get its speed. Nothing resets it here, so each update sees the same 10 m/s.
  s->displacement = {0, 0, 10 * g_world.frame_time};  // 10 m/s ahead
  s->emitting = true;
  s->update();
  EXPECT_NEAR(s->speed, 10, 1e-3f);
  EXPECT_GT(s->velocity[0].x, 9) << "thrown to the right";
  // Particles are thrown two at a time, the right one at the even index and its mirror at the
  // next.
  EXPECT_LT(s->velocity[1].x, -9) << "and its mirror to the left";
  EXPECT_FLOAT_EQ(s->alpha[0], 512);
  int32_t most = 0;
  // More than enough steps to fill the list; `most` keeps the peak, because the count itself can
  // fall as particles fade.
  for (int i = 0; i < 2000; ++i) {
    s->update();
    most = std::max(most, s->count);
  }
  EXPECT_EQ(most, 256);
  // Slower than 2.5 m/s nothing is thrown; the count follows the fading.
  s->displacement = {0, 0, 2 * g_world.frame_time};
  const int32_t before = s->count;
  // 400 steps are about 6.7 s, longer than the 4 s a particle takes to fade.
  for (int i = 0; i < 400 && s->count > 0; ++i) s->update();
  EXPECT_LT(s->count, before);
  s->visible = false;
  s->update();
  EXPECT_EQ(s->count, 0);
}

TEST_F(sprinkle_test, drops_stream_up_to_511_and_splash_on_the_sea_or_the_ground) {
  const struct {
    const char* what;
    int32_t kind;
    // The impact is expected at the higher of the two surfaces: ground 20 over sea 0 gives 20,
    // ground -50 under sea 2 gives 2.
    float ground, sea, impact;
  } cases[] = {
      {"drops over the sea", sprinkle_kind_drops, -50, 0, 0},
      {"drops over land above the sea", sprinkle_kind_drops, 20, 0, 20},
      {"jet over the sea", sprinkle_kind_jet, -50, 2, 2},
      {"jet over land", sprinkle_kind_jet, 30, 2, 30},
  };
  for (const auto& c : cases) {
    sprinkle* d = nullptr;
    ASSERT_EQ(create_sprinkle(owner, &d), S_OK);
    g_world.default_ground_height = c.ground;
    g_world.water_level = c.sea;
    d->sprite_size = 0.5f;
    d->speed = 5;
    // With no interval and the clock moving 16 ms a step, each update lets one drop go.
    d->interval_ms = 0;
    ASSERT_TRUE(d->init(nullptr, c.kind));
    d->set_position(0, 100, 0);
    d->update_world();
    d->emitting = true;
    bool hit = false;
    // Stops at the first hit, so exactly one splash should exist and its position is still close
    // to where it was born. The limit of 600 steps is 10 s, time enough to fall from 100 m.
    for (int i = 0; i < 600 && !hit; ++i) {
      g_world.now_ms += 16;
      d->update();
      hit = d->hit;
    }
    ASSERT_TRUE(hit) << c.what;
    EXPECT_FLOAT_EQ(d->impact_point.y, c.impact) << c.what;
    EXPECT_EQ(d->splash_count, 1) << c.what;
    // Born a sprite size above the surface, moved by one step since.
    EXPECT_NEAR(d->world_position[0].y, c.impact + 0.5f, 0.2f) << c.what;
    delete_sprinkle(d);
  }
  // A stream far too long to land never holds more than 511 drops.
  g_world.default_ground_height = -1.0e9f;
  g_world.water_level = -1.0e9f;
  for (int32_t kind : {sprinkle_kind_drops, sprinkle_kind_jet}) {
    ASSERT_TRUE(s->init(nullptr, kind));
    // Emptied by hand so that the second kind starts from nothing and not from the first one's
    // full list.
    s->count = 0;
    s->interval_ms = 0;
    s->emitting = true;
    // 600 steps offer more drops than the 511 that fit, so the limit is really reached.
    for (int i = 0; i < 600; ++i) {
      g_world.now_ms += 16;
      s->update();
    }
    EXPECT_EQ(s->count, 511) << kind;
  }
}

TEST_F(sprinkle_test, a_full_splash_list_drops_its_oldest_and_stays_at_512) {
  g_world.default_ground_height = -50;
  ASSERT_TRUE(s->init(nullptr, sprinkle_kind_drops));
  place({0, 10, 0});
  s->sprite_size = 0.5f;
  s->splash_count = 512;
  // Each height carries its index, 100 + i, so that the shift can be traced: after one insertion
  // the splash from index 510 should stand at 511, near 610.
  for (int i = 0; i < 512; ++i) s->world_position[static_cast<size_t>(i)] = {0, 100.0f + static_cast<float>(i), 0};
  s->impact_point = {0, -1000, 0};
  // One drop, just above the sea, meets it this step.
  s->count = 1;
  // At 10 m/s the drop falls about 0.17 m in one step, well past the 0.01 m that separates it from
  // the sea.
  s->drop_position[0] = {3, 0.01f, 4};
  s->velocity[0] = {0, -10, 0};
  s->update();
  ASSERT_TRUE(s->hit);
  EXPECT_EQ(s->splash_count, 512);
  EXPECT_NEAR(s->world_position[0].x, 3, 0.5f) << "the newest first";
  EXPECT_NEAR(s->world_position[511].y, 100 + 510, 1) << "the oldest fell off";
  // Owners' counts beyond the arrays are held to them.
  s->count = 5000;
  s->splash_count = 5000;
  s->update();
  EXPECT_LE(s->count, 512);
  EXPECT_LE(s->splash_count, 512);
  s->kind = sprinkle_kind_bow_spray;
  // particles() limits the count by kind and leaves the field alone: the spray holds 256, so 300
  // gives 256, and a negative count gives 0.
  s->count = 300;
  EXPECT_EQ(s->particles(), 256);
  s->count = -4;
  EXPECT_EQ(s->particles(), 0);
}

TEST_F(sprinkle_test, splashes_keep_moving_after_the_last_drop_until_below_the_impact) {
  g_world.default_ground_height = -50;
  s->sprite_size = 0.5f;
  ASSERT_TRUE(s->init(nullptr, sprinkle_kind_drops));
  place({0, 10, 0});
  s->count = 1;
  s->drop_position[0] = {0, 0.05f, 0};
  s->velocity[0] = {0, -10, 0};
  s->update();
  // The only drop has turned into a splash. From here on the update has no drops left, yet it must
  // keep moving the splash.
  ASSERT_EQ(s->count, 0);
  ASSERT_EQ(s->splash_count, 1);
  const float start = s->world_position[0].y;
  int steps = 0;
  while (s->splash_count > 0 && steps < 1000) {
    s->update();
    ++steps;
  }
  EXPECT_EQ(s->splash_count, 0);
  EXPECT_GT(steps, 2);
  // Only the count dropped to 0; the array still holds the last position, which shows that the
  // splash was removed once it was below the impact height of 0.
  EXPECT_LT(s->world_position[0].y, 0);
  EXPECT_NE(s->world_position[0].y, start);
}

TEST_F(sprinkle_test, the_origin_shift_moves_every_world_held_particle) {
  // The shift is subtracted: 1500 - 1000 = 500 for x, and -1500 + 1000 = -500 for z.
  const vec3 shift{1000, 0, -1000};
  g_world.origin_shift = shift;
  for (int32_t kind : {sprinkle_kind_tracer, sprinkle_kind_bow_spray, sprinkle_kind_drops, sprinkle_kind_jet}) {
    ASSERT_TRUE(s->init(nullptr, kind));
    s->count = 3;
    // More splashes than drops, so a loop that ran only to the number of drops would leave
    // splashes 3 to 5 behind.
    s->splash_count = 6;
    for (size_t i = 0; i < 6; ++i) s->world_position[i] = s->drop_position[i] = {1500, 5, -1500};
    s->impact_point = {1500, 0, -1500};
    std::vector<sprinkle_point> before;
    // The jet also keeps its drops as points in the vertex buffer, so those must move along with
    // the arrays.
    if (kind == sprinkle_kind_jet) before = points();
    // Called on the parent, so the shift has to reach the sprinkle through the frame tree.
    owner->shift_origin();
    for (size_t i = 0; i < 3; ++i) {
      EXPECT_FLOAT_EQ(s->world_position[i].x, 500) << kind;
      EXPECT_FLOAT_EQ(s->drop_position[i].z, -500) << kind;
    }
    if (kind == sprinkle_kind_drops || kind == sprinkle_kind_jet) {
      EXPECT_FLOAT_EQ(s->world_position[5].x, 500) << "splashes beyond the drops";
      EXPECT_FLOAT_EQ(s->impact_point.x, 500);
    }
    if (kind == sprinkle_kind_jet) {
      const std::vector<sprinkle_point> after = points();
      for (size_t i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(after[i].position.x, before[i].position.x - 1000);
      // With a count of 3, point 3 is the first unused one and must keep its place.
      EXPECT_FLOAT_EQ(after[3].position.x, before[3].position.x) << "points not in use stay";
    }
  }
}

TEST_F(sprinkle_test, positions_stay_finite_at_a_simulation_rate_of_1024) {
  g_world.real_frame_time = 0.1f;
  // 0.1 s of real time at a rate of 1024. A plain damping factor of 1 - drag x time would be 1 -
  // 10 x 102.4 = -1023 here, and velocities multiplied by that would overflow within a few steps.
  g_world.frame_time = 102.4f;
  g_world.default_ground_height = -1.0e6f;
  g_world.water_level = -1.0e6f;
  for (int32_t kind : {sprinkle_kind_fire, sprinkle_kind_splash, sprinkle_kind_tracer, sprinkle_kind_bow_spray,
                       sprinkle_kind_drops, sprinkle_kind_jet}) {
    sprinkle* p = nullptr;
    ASSERT_EQ(create_sprinkle(owner, &p), S_OK);
    // Bursts need their particles counted beforehand, while the streams start empty and fill
    // themselves.
    p->count = kind == sprinkle_kind_fire || kind == sprinkle_kind_splash ? 64 : 0;
    p->burst_size = 0;  // a size of 0 damps as the smallest size
    // The spray is given a size of 0 as well, to show that no division by it spoils the results.
    p->sprite_size = kind == sprinkle_kind_bow_spray ? 0.0f : 1.0f;
    p->interval_ms = 0;
    ASSERT_TRUE(p->init(nullptr, kind));
    p->set_position(0, 10, 0);
    p->update_world();
    // Scaled by the simulated time, so the frame's speed is still 20 m/s, enough for the bow spray
    // to throw.
    p->displacement = {0, 0, 20 * g_world.frame_time};
    p->emitting = true;
    if (p->count) p->emit_burst();
    p->remove_when_done = false;
    for (int i = 0; i < 20; ++i) {
      g_world.now_ms += 100;
      p->update();
    }
    // Limited to what the arrays hold, so the loops below cannot run past their ends.
    const int32_t n = p->particles();
    for (int32_t i = 0; i < n; ++i) {
      const auto k = static_cast<size_t>(i);
      EXPECT_TRUE(finite(p->velocity[k])) << kind << " " << i;
      EXPECT_TRUE(finite(p->world_position[k])) << kind << " " << i;
      EXPECT_TRUE(finite(p->drop_position[k])) << kind << " " << i;
      EXPECT_TRUE(std::isfinite(p->alpha[k])) << kind << " " << i;
    }
    if (p->vertex_buffer) {
      void* data = nullptr;
      ASSERT_EQ(p->vertex_buffer->lock(0, 0, &data, 0), S_OK);
      // The tracer's buffer holds fixed geometry of another vertex type, so reading it as points
      // would be wrong.
      if (kind != sprinkle_kind_tracer) {
        for (int32_t i = 0; i < n; ++i) {
          EXPECT_TRUE(finite(static_cast<sprinkle_point*>(data)[i].position)) << kind;
        }
      }
      p->vertex_buffer->unlock();
    }
    EXPECT_TRUE(std::isfinite(p->intensity)) << kind;
    delete_sprinkle(p);
  }
}

TEST_F(sprinkle_test, a_spray_frame_lying_on_its_side_throws_nothing) {
  s->sprite_size = 1;
  ASSERT_TRUE(s->init(nullptr, sprinkle_kind_bow_spray));
  s->set_rotation(0, 0, 1.5707964f);  // right axis straight up
  s->update_world();
  // The rotation leaves a tiny remainder in these two entries, so they are set to exactly 0. The
  // right axis then has no horizontal part, and normalising it would divide by zero.
  s->world.m[0][0] = s->world.m[0][2] = 0;
  s->displacement = {0, 0, 10 * g_world.frame_time};
  s->emitting = true;
  for (int i = 0; i < 10; ++i) s->update();
  for (size_t i = 0; i < 20; ++i) {
    EXPECT_TRUE(finite(s->velocity[i]));
    EXPECT_TRUE(finite(s->world_position[i]));
    EXPECT_FLOAT_EQ(s->alpha[i] > 0 ? 1.0f : 0.0f, 0) << "nothing thrown";
  }
}

// ---------------------------------------------------------------- drawing

TEST_F(sprinkle_test, bursts_and_jets_draw_one_point_list_of_scaled_sprites) {
  // The view globals hold a pointer to this local, so the neutral ones are put back at the end of
  // the test, before the variable goes out of scope.
  float fov = 0.5f;
  g_world.view_globals.fov = &fov;
  const struct {
    int32_t kind;
    // A fire's points grow with the intensity: 0.005 x 768 x 2 / 0.5 = 15.36. The other two kinds
    // depend only on the sprite size and the view: 2 x 2 / 0.5 = 8.
    float point_size;
    bool additive;
  } cases[] = {
      {sprinkle_kind_fire, 0.005f * 768 * 2 / 0.5f, true},
      {sprinkle_kind_splash, 2 * 2 / 0.5f, false},
      {sprinkle_kind_jet, 2 * 2 / 0.5f, false},
  };
  for (const auto& c : cases) {
    s->sprite_size = 2;
    s->count = 40;
    s->splash_count = 0;
    ASSERT_TRUE(s->init(nullptr, c.kind));
    // Set by hand because no burst was emitted here, and a burst kind without intensity draws
    // nothing.
    s->intensity = 768;
    device->clear_recording();
    s->render();
    ASSERT_EQ(draws().size(), 1u) << c.kind;
    const gfx_recorded_draw& d = draws()[0];
    EXPECT_EQ(d.primitive_type, PT_POINTLIST);
    EXPECT_EQ(d.primitive_count, 40u);
    EXPECT_EQ(d.stride, 16u);
    EXPECT_EQ(d.render_states[RS_POINTSPRITEENABLE], 1u);
    EXPECT_EQ(d.render_states[RS_POINTSCALEENABLE], 1u);
    // Render states are stored as raw 32-bit values, so floats are compared by their bit patterns.
    EXPECT_EQ(d.render_states[RS_POINTSIZE], gfx_float_bits(c.point_size)) << c.kind;
    // With C at 1 and A at 0, Direct3D's point scaling makes the sprites shrink with distance.
    EXPECT_EQ(d.render_states[RS_POINTSCALE_C], gfx_float_bits(1));
    EXPECT_EQ(d.render_states[RS_POINTSCALE_A], gfx_float_bits(0));
    if (c.additive) {
      EXPECT_EQ(d.render_states[RS_DESTBLEND], BLEND_ONE);
      // The additive blend holds for the draw alone; the device must be back at ordinary alpha
      // blending for whatever is drawn next.
      EXPECT_EQ(device->state().render[RS_DESTBLEND], BLEND_INVSRCALPHA);
    }
    EXPECT_EQ(device->state().render[RS_POINTSPRITEENABLE], 0u) << "sprites off afterwards";
    EXPECT_EQ(device->state().render[RS_ZWRITEENABLE], 1u);
  }
  g_world.view_globals = neutral_view_pointers();
}

TEST_F(sprinkle_test, the_bow_spray_draws_one_world_triangle_list_back_to_front) {
  s->sprite_size = 1;
  ASSERT_TRUE(s->init(nullptr, sprinkle_kind_bow_spray));
  place({0, 0, 0});
  s->count = 3;
  // One full, one partly faded and one below zero. The last must be skipped, which leaves two
  // quads: 4 triangles, 12 vertices.
  const float alphas[3] = {255, 127.9f, -5};
  for (size_t i = 0; i < 3; ++i) {
    s->world_position[i] = {static_cast<float>(i) * 10, 0, 0};
    s->size[i] = 2;
    s->alpha[i] = alphas[i];
  }
  const struct {
    float camera_z;
    float first_x;
  } views[] = {{100, 10}, {-100, 0}};
  // The first two particles are just as far from the camera in both views, so it is the side the
  // camera stands on that decides the order: from ahead the older one comes first, from behind the
  // newest.
  for (const auto& view : views) {
    place_camera(0, 0, view.camera_z);
    device->clear_recording();
    s->render();
    ASSERT_EQ(draws().size(), 1u);
    const gfx_recorded_draw& d = draws()[0];
    EXPECT_EQ(d.kind, gfx_draw_kind::primitive_up);
    EXPECT_EQ(d.primitive_type, PT_TRIANGLELIST);
    EXPECT_EQ(d.primitive_count, 4u) << "the faded one is skipped";
    EXPECT_EQ(d.render_states[RS_CULLMODE], CULL_NONE);
    EXPECT_EQ(d.render_states[RS_ZWRITEENABLE], 0u);
    const std::vector<coloured_vertex> v = drawn_vertices(d);
    ASSERT_EQ(v.size(), 12u);
    // In world coordinates about each particle, half-size size x alpha/255.
    EXPECT_FLOAT_EQ(v[0].position.x, view.first_x - (view.first_x == 0 ? 2.0f : 2 * 127.9f / 255));
    // The colour's alpha is cut down to a whole number, 127.9 to 0x7F, while the size uses the
    // exact value: the left edge is at 10 - 2 x 127.9 / 255, about 8.997.
    const uint32_t expect = view.first_x == 0 ? 0xFFFFFFFFu : 0x7FFFFFFFu;
    EXPECT_EQ(v[0].colour, expect);
    EXPECT_FLOAT_EQ(v[0].u, 0);
    EXPECT_FLOAT_EQ(v[0].v, 1);
  }
}

TEST_F(sprinkle_test, drops_draw_their_quads_then_the_splashes_above_the_impact_fading) {
  s->sprite_size = 1;
  ASSERT_TRUE(s->init(nullptr, sprinkle_kind_drops));
  s->count = 2;
  s->drop_position[0] = {0, 5, 0};
  s->drop_position[1] = {0, 3, 0};
  s->size[0] = 0.5f;
  // The last drop in use is the oldest, and its size sets that of the splashes: 1.5 x 1, so the
  // first splash begins at x = 1 - 1.5.
  s->size[1] = 1;
  s->splash_count = 3;
  s->impact_point = {0, 0, 0};
  s->world_position[0] = {1, 1, 0};
  s->world_position[1] = {2, -1, 0};  // below the impact: not drawn
  s->world_position[2] = {3, 2, 0};
  device->clear_recording();
  s->render();
  ASSERT_EQ(draws().size(), 2u);
  const std::vector<coloured_vertex> drops = drawn_vertices(draws()[0]);
  ASSERT_EQ(drops.size(), 12u);
  // Six vertices a quad, each starting at the lower edge: 5 - 0.5 = 4.5 for the first drop and 3 -
  // 1 = 2 for the second.
  EXPECT_FLOAT_EQ(drops[0].position.y, 4.5f);
  EXPECT_FLOAT_EQ(drops[6].position.y, 2);
  EXPECT_EQ(draws()[0].render_states[RS_ALPHAREF], 128u);
  const std::vector<coloured_vertex> splashes = drawn_vertices(draws()[1]);
  ASSERT_EQ(splashes.size(), 12u);
  EXPECT_FLOAT_EQ(splashes[0].position.x, 1 - 1.5f) << "1.5 x the oldest drop's size";
  EXPECT_EQ(splashes[0].colour, 0xFFFFFFFFu);
  // The fade follows the index in the list, not the order of drawing: the splash at index 2 is
  // drawn second but gets 255 - 24 = 231, which is 0xE7.
  EXPECT_EQ(splashes[6].colour, 0xE7FFFFFFu) << "alpha 255 - 12 x 2";
  EXPECT_EQ(draws()[1].render_states[RS_ZWRITEENABLE], 0u);
  // The drops raise the alpha reference to 128 for a hard edge, and it must be back at 1 after
  // rendering.
  EXPECT_EQ(device->state().render[RS_ALPHAREF], 1u);
}

TEST_F(sprinkle_test, tracers_draw_shells_along_the_frame_and_impacts_by_their_frame) {
  s->sprite_size = 1;
  ASSERT_TRUE(s->init(nullptr, sprinkle_kind_tracer));
  place({0, 0, 0});
  s->count = 4;
  s->world_position[0] = {1, 2, 3};
  s->state[1] = tracer_water_splash;
  // For an impact the vertical velocity is the animation frame, cut down to a whole number: 2.5
  // shows cell 2, which starts at 6 x 2 = 12 vertices into the atlas.
  s->velocity[1].y = 2.5f;
  s->state[2] = tracer_blast;
  s->velocity[2].y = 15.9f;
  s->state[3] = tracer_ground_splash;
  s->velocity[3].y = 16;  // the animation is over
  device->clear_recording();
  s->render();
  // Four particles give three draws, because a frame counter of 16 is past the last cell, 15.
  ASSERT_EQ(draws().size(), 3u);
  EXPECT_EQ(draws()[0].start_vertex, 0u);
  // Six triangles are the 18 vertices of cross-section and streak, drawn in one call from the
  // start of the buffer.
  EXPECT_EQ(draws()[0].primitive_count, 6u);
  EXPECT_FLOAT_EQ(draws()[0].world.m[3][2], 3);
  EXPECT_EQ(draws()[0].render_states[RS_DESTBLEND], BLEND_ONE);
  EXPECT_EQ(draws()[1].start_vertex, sprinkle_tracer_first_splash + 12);
  EXPECT_EQ(draws()[1].render_states[RS_DESTBLEND], BLEND_INVSRCALPHA);
  EXPECT_EQ(draws()[1].textures[0], s->textures[1]);
  EXPECT_EQ(draws()[2].start_vertex, sprinkle_tracer_first_blast + 6 * 15);
  EXPECT_EQ(device->state().render[RS_DESTBLEND], BLEND_INVSRCALPHA);
}

TEST_F(sprinkle_test, nothing_is_drawn_in_the_shadow_passes_the_opaque_round_when_empty_or_between_bursts) {
  s->count = 10;
  ASSERT_TRUE(s->init(nullptr, sprinkle_kind_splash));
  const struct {
    int32_t shadow_mode, filter, count;
    float intensity;
    bool active, draws;
  } cases[] = {
      {3, 0, 10, 768, true, true},   {0, 0, 10, 768, true, false}, {3, 1, 10, 768, true, false},
      {3, 2, 10, 768, true, true},   {3, 0, 0, 768, true, false},
      // Before its first burst and after its last one a splash shows nothing.
      {3, 0, 10, 0, true, false},    {3, 0, 10, 768, false, false},
  };
  // Every case sets all five inputs, so nothing carries over from the one before. Apart from the
  // first and fourth, each changes a single input from the drawing state, which pins an empty
  // result to that input.
  for (const auto& c : cases) {
    g_app.shadow_mode = c.shadow_mode;
    g_world.transparency_pass = c.filter;
    s->count = c.count;
    s->intensity = c.intensity;
    s->active = c.active;
    device->clear_recording();
    s->render();
    EXPECT_EQ(!draws().empty(), c.draws) << c.shadow_mode << " " << c.filter << " " << c.count;
  }
}

}  // namespace
