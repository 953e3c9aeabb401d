// The world object's device resources on a null device: solid textures and
// colour ramps, render targets, programs and effects with their handles,
// their release around a device reset and at shut-down; the screen rays.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <cstring>
#include <string>
#include <vector>

#include "app/globals.h"
#include "scene_graph/caustics_pass.h"
#include "platform/fs/fs.h"
#include "platform/gfx/gfx.h"
#include "platform/gfx/gfx_system.h"
#include "platform/image/image.h"
#include "platform/math/math.h"
#include "platform/random.h"
#include "platform/win/resource.h"
#include "scene/world_effects.h"
#include "support_scene.h"

namespace {

// Reads one four-byte texel of level 0. A null texture or a refused lock gives the marker
// 0xDEADBEEF, so a comparison with an expected colour fails in the report instead of crashing the
// run. The offset counts four bytes a texel, so the helper suits 32-bit formats, and x and y must
// lie inside the level because nothing here checks them.
uint32_t texel(gfx_texture* t, uint32_t x, uint32_t y = 0) {
  gfx_locked_rect locked;
  if (!t || t->lock_rect(0, &locked, nullptr, 0) != S_OK) return 0xDEADBEEFu;
  uint32_t v = 0;
  // Rows are stepped by the locked pitch, which may be larger than width times four. Texel (31,
  // 31) lies at 31 * pitch + 124 bytes.
  std::memcpy(&v, static_cast<const uint8_t*>(locked.bits) + y * locked.pitch + 4 * x, 4);
  t->unlock_rect(0);
  return v;
}

// The defaults, zero by zero and FMT_UNKNOWN, double as the answer for a texture that is not
// there.
struct level_size {
  uint32_t width = 0, height = 0;
  pixel_format format = FMT_UNKNOWN;
};

// Null and failure both come back as the empty level_size, so a missing target shows up as a width
// of 0 in the calling test's own message.
level_size size_of(gfx_texture* t) {
  gfx_surface_desc d;
  if (!t || t->get_level_desc(0, &d) != S_OK) return {};
  return {d.width, d.height, d.format};
}

// A picture file of one colour in the test's work folder.
void write_picture(const temp_work_folder& folder, const std::string& relative, uint32_t side, pixel_format format,
                   image_file_format file_format) {
  image picture;
  // A failing ASSERT returns from this helper and not from the test that called it; the test then
  // goes on without the file.
  ASSERT_EQ(image_create(picture, image_resource_type::texture, format, side, side, 1, 1), S_OK);
  // The same value goes into every byte whatever the format, so FMT_X8R8G8B8 gives an even grey
  // and FMT_L8 a single level.
  std::fill(picture.bytes.begin(), picture.bytes.end(), uint8_t{0x60});
  std::vector<uint8_t> bytes;
  ASSERT_EQ(image_write_memory(picture, file_format, bytes), S_OK);
  // The string is built from an iterator pair, so zero bytes inside the encoded picture do not cut
  // it short.
  folder.write(relative, std::string(bytes.begin(), bytes.end()));
}

// Holds a work folder and a null device for one test. The device is not made in SetUp: each test
// calls start() itself, so that it can first write files or change settings which the start-up
// load reads. The world and the application state are globals that outlive a test, hence the reset
// at both ends.
class world_resources_test : public ::testing::Test {
 protected:
  void SetUp() override { reset_setting_owners(); }
  void TearDown() override {
    // The session is ended by hand here, ahead of the settings reset, instead of waiting for the
    // fixture's destructor, which would run after it.
    session.reset();
    reset_setting_owners();
  }
  // Makes the device first and then loads the start-up textures on it. Render targets are not made
  // here; they wait for create_render_targets() or request_render_passes().
  void start(uint32_t width = 800, uint32_t height = 600) {
    // The new session is built before the assignment drops an old one, so a test that starts more
    // than once has to reset the session in between, or two would exist for a moment.
    session = std::make_unique<null_device_session>(width, height);
    g_world.load_textures();
  }
  // Declared before the session, so it is destroyed after it.
  temp_work_folder folder;
  std::unique_ptr<null_device_session> session;
};

TEST_F(world_resources_test, solid_textures_and_colour_ramps) {
  start();
  struct solid_case {
    // A pointer to member names the slot without reading it; the texture is fetched from g_world
    // when the case runs.
    gfx_texture* scene_proxie::*slot;
    uint32_t colour;
  };
  const solid_case solids[] = {{&scene_proxie::white_texture, 0xFFFFFFFFu},
                               {&scene_proxie::yellow_texture, 0xFFFFFF00u},
                               {&scene_proxie::green_texture, 0xFF00FF00u},
                               {&scene_proxie::magenta_texture, 0xFFFF00FFu}};
  for (const solid_case& c : solids) {
    EXPECT_EQ(size_of(g_world.*c.slot).width, 32u);
    // The last corner of the 32 by 32 texture shows that the fill reached the final row and
    // column.
    EXPECT_EQ(texel(g_world.*c.slot, 31, 31), c.colour);
  }

  // Depth ramp, texel int(204 t) for t in steps of 0.004 below 5: red
  // falling after t = 2, green rising to t = 2 and falling after t = 4,
  // blue rising after t = 3; the steps land a little off the whole values,
  // hence a channel may be a few counts off. The last four texels are never
  // written.
  struct ramp_case {
    uint32_t index, colour;
  };
  // Compares two colours channel by channel with a slack of 3 counts. The channels are turned into
  // signed ints first, because an unsigned difference would wrap when the second is the larger.
  auto channels_near = [](uint32_t a, uint32_t b) {
    for (int shift : {24, 16, 8, 0}) {
      const int ca = static_cast<int>(a >> shift & 0xFF), cb = static_cast<int>(b >> shift & 0xFF);
      if (std::abs(ca - cb) > 3) return false;
    }
    return true;
  };
  // With index = 204 t, 204 is t = 1 with green half way up (0x80), 408 is t = 2 (yellow), 612 is
  // t = 3 (green) and 816 is t = 4 (cyan). The last step, t = 4.996, gives 1019.18 and so writes
  // texel 1019, which leaves 1020 to 1023 alone.
  const ramp_case depth[] = {{0, 0xFFFF0000u},   {204, 0xFFFF8000u}, {408, 0xFFFFFF00u}, {612, 0xFF00FF00u},
                             {816, 0xFF00FFFFu}, {1019, 0xFF0000FFu}, {1020, 0u}, {1023, 0u}};
  for (const ramp_case& c : depth)
    EXPECT_TRUE(channels_near(texel(g_world.depth_ramp, c.index), c.colour))
        << c.index << ": " << std::hex << texel(g_world.depth_ramp, c.index);
  // Checked again for an exact zero, since the slack of 3 in the loop above would let a faint
  // colour pass.
  EXPECT_EQ(texel(g_world.depth_ramp, 1020), 0u);

  // Echo ramp: red 255 - j / 4, green 255 - j / 2 down to 0, no blue.
  const ramp_case echo[] = {{0, 0xFFFFFF00u}, {1, 0xFFFFFF00u}, {2, 0xFFFFFE00u}, {510, 0xFF800000u},
                            {511, 0xFF800000u}, {512, 0xFF7F0000u}, {1023, 0xFF000000u}};
  // These are compared exactly because the ramp is integer arithmetic. For j = 510, red is 255 -
  // 127 = 128 (0x80) and green 255 - 255 = 0; for j = 512, red is 127 (0x7F) and green would be
  // -1, so it is held at 0.
  for (const ramp_case& c : echo) EXPECT_EQ(texel(g_world.sonar_ramp, c.index), c.colour) << c.index;
}

// One mask of pass bits for the tests that need the targets of many passes at once.
constexpr uint32_t every_pass = pass_water_maps | pass_view_texture | pass_vehicle_camera | pass_external_windows |
                                pass_pictures | pass_shadow_cascades | pass_shadow_map | pass_height_maps |
                                pass_impostors;

// Every render-target slot of the world, by name, for checking which exist.
struct target_slot {
  const char* name;
  // A function and not a stored pointer, because the slots change during a test and must be read
  // at the moment of asking. Returning const void* lets textures, renderers and surfaces share one
  // table.
  const void* (*get)();
};
// The order here is the order of the names in the expected strings of the tests, so moving or
// adding an entry changes what they must spell out. Arrays are represented by chosen elements:
// shadow 1, for instance, has no entry and would not show. A height grid is a container and not a
// pointer, so a filled one answers with the address of g_world, purely as something that is not
// null.
const target_slot target_slots[] = {
    {"view renderer", []() -> const void* { return g_world.view_renderer; }},
    {"reflection", []() -> const void* { return g_world.reflection_texture; }},
    {"refraction", []() -> const void* { return g_world.refraction_texture; }},
    {"view", []() -> const void* { return g_world.view_texture; }},
    {"camera renderer", []() -> const void* { return g_world.camera_renderer; }},
    {"camera", []() -> const void* { return g_world.camera_texture; }},
    {"large renderer", []() -> const void* { return g_world.large_renderer; }},
    {"window", []() -> const void* { return g_world.window_texture; }},
    {"shore", []() -> const void* { return g_world.shore_map; }},
    {"chart 0", []() -> const void* { return g_world.pass_textures[picture_chart_0]; }},
    {"sonar 1", []() -> const void* { return g_world.pass_textures[picture_sonar_1]; }},
    {"shadow renderer", []() -> const void* { return g_world.shadow_renderer; }},
    {"shadow 0", []() -> const void* { return g_world.shadow_maps[0]; }},
    {"shadow 2", []() -> const void* { return g_world.shadow_maps[2]; }},
    {"shadow 3", []() -> const void* { return g_world.shadow_maps[3]; }},
    {"height 1", []() -> const void* { return g_world.height_surfaces[1]; }},
    {"height grid 0", []() -> const void* { return g_world.height_grids[0].empty() ? nullptr : &g_world; }},
    {"square 2", []() -> const void* { return g_world.square_surfaces[2]; }},
};

// The names of the render targets that exist, in the order above.
std::string existing_targets() {
  // Names are joined with a comma and a blank, the separator being left out before the first, as
  // in "view renderer, view". No target at all gives the empty string.
  std::string names;
  for (const target_slot& t : target_slots)
    if (t.get()) names += std::string(names.empty() ? "" : ", ") + t.name;
  return names;
}

TEST_F(world_resources_test, start_up_makes_no_render_target) {
  start();
  EXPECT_EQ(existing_targets(), "");
  // The mask of passes made is checked beside the slots, since it is this record that would keep a
  // later frame from making them.
  EXPECT_EQ(g_world.render_passes_made, 0u);
  // A frame with no pass on makes none either.
  g_world.create_render_targets();
  EXPECT_EQ(existing_targets(), "");
}

// Each case runs a whole life of the world, from start-up to shut-down, so that targets made for
// one case cannot appear in the list of the next.
TEST_F(world_resources_test, a_frame_makes_the_targets_of_the_passes_on_and_only_those) {
  struct pass_case {
    const char* what;
    // Called after start(), so the switch is seen by the frame and not by the start-up load.
    void (*switch_on)();
    const char* made;
  };
  // Any address that is not null serves as a window handle here. It is static so that a lambda
  // without captures, which is what converts to the plain function pointer, can still use it.
  static hwnd some_window = reinterpret_cast<hwnd>(&g_app);
  // Passes share renderers: shadows and caustics both bring the shadow renderer but different
  // maps, and water maps bring the view renderer without the view texture. Asking for pictures
  // makes just their renderer, as each picture waits for its first use. The last case shows that
  // the use_shadow setting makes nothing until shadows_on is set.
  const pass_case cases[] = {
      {"shadows", [] { g_world.shadows_on = 1; }, "shadow renderer, shadow 0, shadow 2"},
      {"caustics", [] { g_world.caustics_on = 1; }, "shadow renderer, shadow 3"},
      {"below the dense altitude", [] { g_world.below_dense_altitude = 1; }, "height 1, height grid 0"},
      {"night vision", [] { g_app.night_vision = 1; }, "view renderer, view"},
      {"an external window", [] { g_app.external_windows[2] = some_window; }, "large renderer, window"},
      {"water maps asked for", [] { g_world.requested_render_passes = pass_water_maps; },
       "view renderer, reflection, refraction, large renderer, shore"},
      {"the vehicle camera asked for", [] { g_world.requested_render_passes = pass_vehicle_camera; },
       "camera renderer, camera"},
      {"pictures asked for", [] { g_world.requested_render_passes = pass_pictures; }, "large renderer"},
      {"the shadow setting alone", [] { g_app.use_shadow = 1; }, ""},
  };
  for (const pass_case& c : cases) {
    start();
    c.switch_on();
    g_world.create_render_targets();
    EXPECT_EQ(existing_targets(), c.made) << c.what;
    // The made-up window handle is taken out before the shut-down, so that no later step meets it.
    g_app.external_windows.fill(nullptr);
    // The resources go back while the device that made them still exists; ending the session first
    // would turn this order round.
    g_world.release_resources();
    session.reset();
    reset_setting_owners();
  }
}

TEST_F(world_resources_test, a_pass_switched_on_later_gets_its_targets_with_the_next_frame) {
  start();
  g_world.create_render_targets();
  g_app.night_vision = 1;
  g_world.create_render_targets();
  // The pointer is kept for comparison: the same address after two more switches shows that the
  // texture was neither released nor made anew.
  gfx_texture* view = g_world.view_texture;
  ASSERT_NE(view, nullptr);
  // Off and on again: the targets stay as made.
  g_app.night_vision = 0;
  // A frame with the pass off must leave the targets in place, otherwise each toggle would cost a
  // fresh allocation.
  g_world.create_render_targets();
  g_app.night_vision = 1;
  g_world.create_render_targets();
  EXPECT_EQ(g_world.view_texture, view);
  EXPECT_EQ(existing_targets(), "view renderer, view");
}

TEST_F(world_resources_test, an_impostor_brings_the_square_renderers_with_it) {
  start();
  // The call returns the address of a slot and not the texture itself, so the holder sees the slot
  // emptied and filled again around a device reset.
  gfx_texture** slot = g_world.allocate_impostor_texture();
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(existing_targets(), "square 2");
  // The table of targets lists square 2 but not square 0, hence the separate check.
  ASSERT_NE(g_world.square_surfaces[0], nullptr);
  gfx_surface_desc d;
  ASSERT_EQ((*slot)->get_level_desc(0, &d), S_OK);
  // The impostor texture has to be as wide as the first square renderer that draws into it.
  EXPECT_EQ(d.width, g_world.square_surfaces[0]->width());
}

TEST_F(world_resources_test, a_failed_target_is_tried_once_and_leaves_its_slot_empty) {
  start();
  // The hook makes the device refuse the format of the shadow maps, so creation fails as it might
  // on a card without it.
  gfx_hooks().refused_formats[0] = FMT_R32F;
  g_world.shadows_on = 1;
  g_world.create_render_targets();
  g_world.create_render_targets();
  EXPECT_EQ(g_world.shadow_maps[0], nullptr);
  // The count is taken after two frames and compared after a third, so it need not say how many
  // messages one failure writes.
  const int failures = log_count("d3d_app");
  EXPECT_GT(failures, 0);
  g_world.create_render_targets();
  EXPECT_EQ(log_count("d3d_app"), failures) << "not again every frame";
  // The checks since the hook was set are all EXPECT, so this line is reached even after a failure
  // and the refusal does not leak into the next test.
  gfx_reset_test_hooks();
}

TEST_F(world_resources_test, a_display_picture_is_made_on_its_first_use_and_again_after_a_reset) {
  start();
  // Asked before the pass is on: made with the pass.
  EXPECT_EQ(g_world.picture(picture_chart_1), nullptr);
  // The earlier call returned null but left a note of the wish, so switching the pass on makes
  // chart 1 without a further call.
  g_world.request_render_passes(pass_pictures);
  gfx_texture* chart = g_world.pass_textures[picture_chart_1];
  ASSERT_NE(chart, nullptr);
  EXPECT_EQ(g_world.picture(picture_chart_1), chart) << "made once";
  ASSERT_NE(g_world.picture(picture_sonar_1), nullptr);
  size_t made = 0;
  // Each comparison adds 0 or 1, which counts the filled slots: chart 1 and sonar 1.
  for (gfx_texture* t : g_world.pass_textures) made += t != nullptr;
  EXPECT_EQ(made, 2u) << "the slots nobody asked for stay empty";
  // The two indices just outside the valid range, -1 and picture_slot_count, give null instead of
  // reading past the array.
  for (int slot : {-1, int{picture_slot_count}}) EXPECT_EQ(g_world.picture(slot), nullptr) << slot;

  g_world.on_lost_device();
  // The wish outlives the texture: on_lost_device() empties the slot, and on_reset_device() fills
  // again those that had been asked for, while chart 0 stays empty.
  EXPECT_EQ(g_world.pass_textures[picture_sonar_1], nullptr);
  g_world.on_reset_device();
  EXPECT_NE(g_world.pass_textures[picture_chart_1], nullptr);
  EXPECT_NE(g_world.pass_textures[picture_sonar_1], nullptr);
  EXPECT_EQ(g_world.pass_textures[picture_chart_0], nullptr);

  // A slot the device refused is not tried again every frame.
  gfx_hooks().refused_formats[0] = FMT_A8R8G8B8;
  // This slot has not been asked for before, so the call really tries the device. The second call
  // must add no message, which is what the unchanged count shows.
  EXPECT_EQ(g_world.picture(picture_radar_echo_0), nullptr);
  const int failures = log_count("d3d_app");
  EXPECT_EQ(g_world.picture(picture_radar_echo_0), nullptr);
  EXPECT_EQ(log_count("d3d_app"), failures);
  gfx_reset_test_hooks();
}

TEST_F(world_resources_test, render_targets_follow_the_back_buffer) {
  start(800, 600);
  g_world.request_render_passes(every_pass);
  struct target_case {
    const char* name;
    gfx_texture* texture;
    level_size size;
  };
  // The view-sized targets are half the back buffer, 800 / 2 by 600 / 2, while the others have
  // fixed sizes. The calls to picture() and hud_picture() in this list are what make those
  // textures, so the passes must have been requested before it is built.
  const target_case targets[] = {
      {"reflection", g_world.reflection_texture, {400, 300, FMT_X8R8G8B8}},
      {"refraction", g_world.refraction_texture, {400, 300, FMT_X8R8G8B8}},
      {"view", g_world.view_texture, {400, 300, FMT_X8R8G8B8}},
      {"camera", g_world.camera_texture, {400, 300, FMT_X8R8G8B8}},
      {"window", g_world.window_texture, {1024, 1024, FMT_A8R8G8B8}},
      {"chart 2", g_world.picture(picture_chart_2), {1024, 1024, FMT_A8R8G8B8}},
      {"radar echo 1", g_world.picture(picture_radar_echo_1), {1024, 1024, FMT_A8R8G8B8}},
      {"radar display 0", g_world.picture(picture_radar_display_0), {1024, 1024, FMT_A8R8G8B8}},
      {"sonar 1", g_world.picture(picture_sonar_1), {1024, 1024, FMT_A8R8G8B8}},
      {"shadow 0", g_world.shadow_maps[0], {1024, 1024, FMT_R32F}},
      {"shadow 3", g_world.shadow_maps[3], {1024, 1024, FMT_R32F}},
      {"hud", g_world.hud_picture(), {640, 480, FMT_R5G6B5}},
  };
  for (const target_case& c : targets) {
    const level_size got = size_of(c.texture);
    EXPECT_EQ(got.width, c.size.width) << c.name;
    EXPECT_EQ(got.height, c.size.height) << c.name;
    EXPECT_EQ(got.format, c.size.format) << c.name;
  }
  struct renderer_case {
    gfx_render_to_surface* renderer;
    uint32_t width, height;
    pixel_format format;
  };
  // A renderer has the size and format of the textures drawn through it, as with the 400 by 300
  // view renderer and the view texture above.
  const renderer_case renderers[] = {{g_world.view_renderer, 400, 300, FMT_X8R8G8B8},
                                     {g_world.large_renderer, 1024, 1024, FMT_A8R8G8B8},
                                     {g_world.shadow_renderer, 1024, 1024, FMT_R32F},
                                     {g_world.camera_renderer, 400, 300, FMT_X8R8G8B8},
                                     {g_world.square_surfaces[0], 512, 512, FMT_A8R8G8B8},
                                     {g_world.square_surfaces[2], 128, 128, FMT_A8R8G8B8}};
  for (const renderer_case& c : renderers) {
    ASSERT_NE(c.renderer, nullptr);
    EXPECT_EQ(c.renderer->width(), c.width);
    EXPECT_EQ(c.renderer->height(), c.height);
    EXPECT_EQ(c.renderer->format(), c.format);
  }
  for (size_t k = 0; k < 2; ++k) {
    ASSERT_NE(g_world.height_surfaces[k], nullptr);
    // A grid keeps one entry for each cell of a 512 by 512 square, 262144 in total.
    EXPECT_EQ(g_world.height_grids[k].size(), 512u * 512u);
  }
}

TEST_F(world_resources_test, programs_and_effects_load_with_every_parameter_handle) {
  start();
  // The program must be present as a resource before it can load; the id in the message tells
  // which one is absent.
  for (int id : world_shader_ids) EXPECT_NE(find_resource("SHADER", id), nullptr) << id;
  for (gfx_shader* s : std::initializer_list<gfx_shader*>{
           g_world.array_under_water_vertex_shader, g_world.array_under_water_pixel_shader,
           g_world.array_shadow_vertex_shader, g_world.array_shadow_pixel_shader, g_world.sky_vertex_shader,
           g_world.sky_pixel_shader, g_world.light_cone_vertex_shader, g_world.light_cone_pixel_shader,
           g_world.textured_vertex_shader, g_world.textured_pixel_shader, g_world.hud_pixel_shader,
           g_world.night_vision_shader, g_world.map_colour_shader, g_world.map_legacy_shader,
           g_world.radar_pixel_shader, g_world.sonar_vertex_shader, g_world.sonar_pixel_shader,
           g_world.sonar_forward_shader, g_world.sonar_synth_shader})
    EXPECT_NE(s, nullptr);
  // map_picture_shader is a second pointer to one of the two map programs, not a program of its
  // own.
  EXPECT_EQ(g_world.map_picture_shader, g_world.map_colour_shader);

  struct effect_case {
    gfx_effect* effect;
    const std::array<gfx_handle, effect_parameter_count>& handles;
    // The list's backing array lives as long as the effects array because the whole aggregate is
    // brace-initialised. Assigning a list to this member afterwards would leave it dangling.
    std::initializer_list<const char*> techniques;
  };
  // Technique names are looked up by their exact spelling in the effect, "MeshCasutic" included,
  // so correcting one here alone would break the lookup.
  const effect_case effects[] = {
      {g_world.mesh_effect, g_world.mesh_handles,
       {"MeshUseShadow", "MeshUseShadow2", "MeshUseShadow3", "MeshCasutic", "PrepareShadow", "PrepareHeight"}},
      {g_world.water_effect, g_world.water_handles,
       {"RefRefScene", "ReflectScene", "RefractScene", "ShadedScene", "FlatRefRefScene", "FlatReflectScene",
        "FlatRefractScene", "FlatShadedScene"}},
      {g_world.terrain_effect, g_world.terrain_handles,
       {"ShadedScene", "SimpleScene", "BottomScene", "BottomSceneMap", "ShoresScene"}},
  };
  for (const effect_case& c : effects) {
    ASSERT_NE(c.effect, nullptr);
    for (size_t i = 0; i < c.handles.size(); ++i) EXPECT_TRUE(c.handles[i]) << i;
    for (const char* t : c.techniques) EXPECT_TRUE(c.effect->get_technique_by_name(t)) << t;
  }
}

TEST_F(world_resources_test, the_legacy_chart_colours_pick_the_other_program) {
  // The setting comes before start() because the choice between the two programs is made during
  // the start-up load.
  g_app.old_map_color = 1;
  start();
  EXPECT_EQ(g_world.map_picture_shader, g_world.map_legacy_shader);
}

TEST_F(world_resources_test, a_missing_effect_is_logged_and_leaves_every_handle_empty) {
  // A device is enough for this test, so start() and its textures are left out.
  session = std::make_unique<null_device_session>();
  std::array<gfx_handle, effect_parameter_count> handles;
  // The handles begin filled with 7, so finding them empty afterwards proves that the failed load
  // cleared them.
  handles.fill(gfx_handle{7});
  EXPECT_EQ(load_world_effect(99999, "Failed to load IDR_WATER_SHADERS_CSO", water_effect_parameters, handles),
            nullptr);
  EXPECT_EQ(log_count("Failed to load IDR_WATER_SHADERS_CSO"), 1);
  for (gfx_handle h : handles) EXPECT_FALSE(h);
}

TEST_F(world_resources_test, a_device_reset_goes_through_once_the_default_pool_is_released) {
  start();
  g_world.request_render_passes(every_pass);
  gfx_device* d = session->device();
  gfx_texture** impostor = g_world.allocate_impostor_texture();
  ASSERT_NE(impostor, nullptr);
  // Both the slot's address and its content are checked, because *impostor is read again after the
  // loss.
  ASSERT_NE(*impostor, nullptr);
  // With the targets held the device refuses to reset.
  EXPECT_NE(d->reset(&g_app.present_parameters), S_OK);

  // Empties the slots of the default pool. The same reset call that was refused above must then
  // succeed.
  g_world.on_lost_device();
  EXPECT_EQ(*impostor, nullptr);
  for (gfx_texture* t : {g_world.reflection_texture, g_world.window_texture, g_world.shadow_maps[3]})
    EXPECT_EQ(t, nullptr);
  EXPECT_EQ(g_world.view_renderer, nullptr);
  EXPECT_EQ(g_world.height_surfaces[0], nullptr);
  EXPECT_TRUE(g_world.height_grids[1].empty());
  // Managed textures, programs and effects stay.
  EXPECT_NE(g_world.white_texture, nullptr);
  EXPECT_NE(g_world.water_effect, nullptr);
  ASSERT_EQ(d->reset(&g_app.present_parameters), S_OK);

  // Makes the released targets again; it has to follow a successful reset, as the device takes no
  // new resources for its old state.
  g_world.on_reset_device();
  EXPECT_NE(g_world.reflection_texture, nullptr);
  EXPECT_NE(g_world.large_renderer, nullptr);
  EXPECT_EQ(g_world.height_grids[0].size(), 512u * 512u);
}

TEST_F(world_resources_test, a_reset_makes_again_only_the_targets_that_existed_at_the_new_size) {
  start(800, 600);
  // The reset of a window maximised after start-up finds nothing to make.
  g_world.on_lost_device();
  g_world.on_reset_device();
  EXPECT_EQ(existing_targets(), "");

  g_app.night_vision = 1;
  g_world.create_render_targets();
  // The pass is off when the device is lost, so the targets that come back do so because they
  // existed and not because a pass wants them.
  g_app.night_vision = 0;
  g_world.on_lost_device();
  EXPECT_EQ(existing_targets(), "");
  // The new size goes into the shared parameters before the reset, and the view follows it at
  // half: 1000 / 2 = 500 and 700 / 2 = 350.
  g_app.present_parameters.back_buffer_width = 1000;
  g_app.present_parameters.back_buffer_height = 700;
  ASSERT_EQ(session->device()->reset(&g_app.present_parameters), S_OK);
  g_world.on_reset_device();
  EXPECT_EQ(existing_targets(), "view renderer, view");
  EXPECT_EQ(size_of(g_world.view_texture).width, 500u);
  EXPECT_EQ(size_of(g_world.view_texture).height, 350u);
}

TEST_F(world_resources_test, release_empties_every_slot_and_gives_the_waves_back_to_the_cache) {
  image picture;
  ASSERT_EQ(image_create(picture, image_resource_type::texture, FMT_X8R8G8B8, 4, 4, 1, 1), S_OK);
  // The wave picture has to be on disk before start(), since the waves are loaded with the
  // start-up textures; waves003.jpg fills slot 3.
  ASSERT_TRUE(fs_create_directories(folder.path() + "/graphics"));
  ASSERT_EQ(image_write_file((folder.path() + "/graphics/waves003.jpg").c_str(), picture, image_file_format::jpg),
            S_OK);
  start();
  ASSERT_NE(g_world.wave_textures[3], nullptr);
  // Gives the holder count of the cache entry for a texture, or 0 when there is no entry. It
  // compares addresses without following them, so it can still be asked about a wave that has been
  // released.
  auto cache_holders = [](gfx_texture* t) {
    for (int i = 0; i < texture_cache_capacity; ++i)
      if (g_app.cache.textures[static_cast<size_t>(i)] == t) return g_app.cache.counts[static_cast<size_t>(i)];
    return 0;
  };
  gfx_texture* wave = g_world.wave_textures[3];
  EXPECT_EQ(cache_holders(wave), 1);
  g_world.request_render_passes(pass_water_maps | pass_shadow_cascades);
  ASSERT_NE(g_world.shadow_maps[0], nullptr);
  write_picture(folder, "graphics/world_map.jpg", 32, FMT_X8R8G8B8, image_file_format::jpg);
  // The HUD and the world map appear on first use, so they are called for here to give the release
  // something to empty.
  ASSERT_NE(g_world.hud_picture(), nullptr);
  ASSERT_NE(g_world.world_map(), nullptr);
  // The caustics take the pointer without adding a holder to the cache, so the release has to
  // clear it or it would point at a texture that is gone.
  model_caustics().picture = wave;  // what a frame under water fills in
  g_world.release_resources();
  EXPECT_EQ(model_caustics().picture, nullptr) << "the models' caustics borrowed a released wave picture";
  for (gfx_texture* t : {g_world.white_texture, g_world.depth_ramp, g_world.sonar_ramp, g_world.hud_texture,
                         g_world.reflection_texture, g_world.shadow_maps[0], g_world.world_map_texture})
    EXPECT_EQ(t, nullptr);
  EXPECT_EQ(g_world.lazy_pictures_tried, 0u) << "a second start-up tries its pictures afresh";
  EXPECT_EQ(g_world.render_passes_made, 0u) << "a second start-up makes targets afresh";
  EXPECT_EQ(g_world.requested_render_passes, 0u);
  for (gfx_texture* t : g_world.wave_textures) EXPECT_EQ(t, nullptr);
  EXPECT_EQ(cache_holders(wave), 0) << "the cache entry went with its last holder";
  EXPECT_EQ(g_world.window_font, nullptr);
  EXPECT_EQ(g_world.night_vision_shader, nullptr);
  EXPECT_EQ(g_world.map_picture_shader, nullptr);
  // The effects stay until the world object goes.
  EXPECT_NE(g_world.terrain_effect, nullptr);
  g_world.release_resources();  // a second release has nothing left to do
  // Effects have a release of their own, which also clears their parameter handles.
  g_world.release_effects();
  EXPECT_EQ(g_world.terrain_effect, nullptr);
  EXPECT_FALSE(g_world.terrain_handles[0]);
}

// The pictures nothing draws before the first world frame are not there
// after start-up; each comes on its first use, once, and the same one after.
TEST_F(world_resources_test, pictures_not_drawn_at_the_start_come_on_their_first_use) {
  start();
  // The files are written after start(). A load tried during start-up would have failed and been
  // remembered as tried, and the first use below would then return null.
  write_picture(folder, "graphics/world_map.jpg", 64, FMT_X8R8G8B8, image_file_format::jpg);
  write_picture(folder, "graphics/clutter_sea.jpg", 32, FMT_X8R8G8B8, image_file_format::jpg);
  write_picture(folder, "graphics/clutter_rain.jpg", 16, FMT_X8R8G8B8, image_file_format::jpg);
  write_picture(folder, "graphics/kelvin1.png", 32, FMT_L8, image_file_format::png);
  write_picture(folder, "graphics/kelvin2.png", 32, FMT_L8, image_file_format::png);
  struct lazy_case {
    const char* name;
    // The getter makes the picture and the slot stores it; holding both lets the loop check that
    // they agree.
    gfx_texture* (scene_proxie::*get)();
    gfx_texture* scene_proxie::*slot;
    level_size size;
  };
  // The file pictures keep their own size but are converted to the 16-bit FMT_R5G6B5, and their
  // sides differ (64, 32, 16) so that a mix-up between files would show. The last three need no
  // file and have a fixed 640 by 480.
  const lazy_case cases[] = {
      {"world map", &scene_proxie::world_map, &scene_proxie::world_map_texture, {64, 64, FMT_R5G6B5}},
      {"sea clutter", &scene_proxie::sea_clutter, &scene_proxie::sea_clutter_texture, {32, 32, FMT_R5G6B5}},
      {"rain clutter", &scene_proxie::rain_clutter, &scene_proxie::rain_clutter_texture, {16, 16, FMT_R5G6B5}},
      {"hud", &scene_proxie::hud_picture, &scene_proxie::hud_texture, {640, 480, FMT_R5G6B5}},
      {"attitude", &scene_proxie::attitude_picture, &scene_proxie::attitude_texture, {640, 480, FMT_R5G6B5}},
      {"spare", &scene_proxie::spare_painted_picture, &scene_proxie::spare_painted_texture, {640, 480, FMT_R5G6B5}},
  };
  for (const lazy_case& c : cases) EXPECT_EQ(g_world.*c.slot, nullptr) << c.name << " made at start-up";
  for (const auto& k : g_world.kelvin_textures) EXPECT_EQ(k, nullptr) << "bow wave loaded at start-up";
  for (const lazy_case& c : cases) {
    gfx_texture* first = (g_world.*c.get)();
    ASSERT_NE(first, nullptr) << c.name;
    EXPECT_EQ(first, g_world.*c.slot) << c.name;
    const level_size got = size_of(first);
    EXPECT_EQ(got.width, c.size.width) << c.name;
    EXPECT_EQ(got.height, c.size.height) << c.name;
    EXPECT_EQ(got.format, c.size.format) << c.name;
    EXPECT_EQ((g_world.*c.get)(), first) << c.name << " made again";
  }
  for (int32_t i = 0; i < 2; ++i) {
    gfx_texture* bow = g_world.bow_wave_texture(i);
    ASSERT_NE(bow, nullptr);
    EXPECT_EQ(bow, g_world.kelvin_textures[static_cast<size_t>(i)]);
    const level_size got = size_of(bow);
    EXPECT_EQ(got.width, 32u);
    EXPECT_EQ(got.format, FMT_L8) << "the sea reads one byte a texel";
    EXPECT_EQ(g_world.bow_wave_texture(i), bow);
  }
  // There are two bow waves, so index 2 is the first one out of range and gives null.
  EXPECT_EQ(g_world.bow_wave_texture(2), nullptr);
}

// A picture whose file is missing is tried once, logged once, and stays
// empty; released resources try it again.
TEST_F(world_resources_test, a_missing_first_use_picture_is_tried_once) {
  start();
  // The log already holds the messages of the start-up, so the search begins at its present
  // length.
  const size_t log_before = std::strlen(g_app.log_text);
  EXPECT_EQ(g_world.sea_clutter(), nullptr);
  EXPECT_EQ(g_world.sea_clutter(), nullptr);
  const std::string logged(g_app.log_text + log_before);
  // The file exists from here on, so the null that follows comes from the remembered failure and
  // not from a missing file.
  write_picture(folder, "graphics/clutter_sea.jpg", 16, FMT_X8R8G8B8, image_file_format::jpg);
  EXPECT_NE(logged.find("clutter_sea.jpg"), std::string::npos);
  // The first and the last match being at the same place means the name was logged exactly once.
  EXPECT_EQ(logged.find("clutter_sea.jpg"), logged.rfind("clutter_sea.jpg")) << "tried twice";
  EXPECT_EQ(g_world.sea_clutter(), nullptr) << "a failed load is not tried at every use";
  // Releasing clears the record of tried pictures, and the next first use finds the file.
  g_world.release_resources();
  g_world.load_textures();
  EXPECT_NE(g_world.sea_clutter(), nullptr);
}

TEST_F(world_resources_test, night_swaps_the_reflection_map_once_per_change) {
  start();
  // The work folder holds no reflection map, so every attempt to load one fails and writes a line;
  // counting the lines counts the loads.
  EXPECT_EQ(log_count("Failed to load graphics\\refmap.dds"), 1);
  g_world.night = 1;
  g_world.update_reflection_map();
  // The second call finds the night map already chosen and must not load again.
  g_world.update_reflection_map();
  EXPECT_EQ(log_count("Failed to load graphics\\refnight.dds"), 1);
  g_world.night = 0;
  g_world.update_reflection_map();
  EXPECT_EQ(log_count("Failed to load graphics\\refmap.dds"), 2);
}

// ---------------------------------------------------------------- screen rays

class screen_ray_test : public ::testing::Test {
 protected:
  // Sets up a camera by hand, without a device: the ray functions need the back buffer size, the
  // two matrices and the aspect.
  void SetUp() override {
    g_app.present_parameters.back_buffer_width = 800;
    g_app.present_parameters.back_buffer_height = 600;
    projection = mat4_perspective_fov_lh(1.0f, 4.0f / 3.0f, 1.0f, 1000.0f);
    aspect = 4.0f / 3.0f;
    // A camera at (10, 20, 30) turned a quarter to the right: its forward
    // axis is +x, its right axis -z.
    eye = mat4_rotation_y(1.5707964f);
    eye.m[3][0] = 10;
    eye.m[3][1] = 20;
    eye.m[3][2] = 30;
    // The globals hold the addresses of fixture members, which is why TearDown unbinds them before
    // the fixture and its matrices go.
    g_world.view_globals.projection = &projection;
    g_world.view_globals.world = &eye;
    g_world.view_globals.aspect = &aspect;
  }
  void TearDown() override {
    unbind_camera_view_pointers(&g_world.view_globals);
    g_app.reset();
  }
  // eye takes camera space to world space, with its position in the fourth row; the view matrix is
  // its inverse.
  mat4 projection, eye;
  float aspect = 1;
};

TEST_F(screen_ray_test, pixels_to_clip_coordinates) {
  struct clip_case {
    float px, py, x, y;
  };
  // Screen y runs down and clip y runs up. Pixel (200, 450) gives 2 * 200 / 800 - 1 = -0.5 and 1 -
  // 2 * 450 / 600 = -0.5.
  const clip_case cases[] = {{0, 0, -1, 1}, {400, 300, 0, 0}, {800, 600, 1, -1}, {200, 450, -0.5f, -0.5f}};
  for (const clip_case& c : cases) {
    // Both start at 9, a value outside the clip range, so an output left unwritten fails the
    // check.
    float x = 9, y = 9;
    g_world.screen_to_clip(c.px, c.py, &x, &y);
    EXPECT_FLOAT_EQ(x, c.x);
    EXPECT_FLOAT_EQ(y, c.y);
  }
}

TEST_F(screen_ray_test, perspective_rays_start_at_the_camera_and_pass_through_the_pixel) {
  struct ray_case {
    float px, py;
  };
  // The centre, a corner and a point off both axes, so that a swapped or mirrored axis cannot pass
  // unnoticed.
  for (const ray_case& c : {ray_case{400, 300}, ray_case{0, 0}, ray_case{650, 120}}) {
    vec3 direction, origin;
    ASSERT_TRUE(g_world.screen_ray(c.px, c.py, true, &direction, &origin));
    EXPECT_FLOAT_EQ(origin.x, 10);
    EXPECT_FLOAT_EQ(origin.y, 20);
    EXPECT_FLOAT_EQ(origin.z, 30);
    // A point along the ray projects back onto the pixel.
    mat4 view;
    ASSERT_TRUE(mat4_inverse(view, eye));
    // Each point in front of the camera on one ray lands on the same pixel, so the distance of 50
    // is free to choose.
    const vec3 p{origin.x + 50 * direction.x, origin.y + 50 * direction.y, origin.z + 50 * direction.z};
    const vec3 clip = vec3_transform_coord(p, view * projection);
    // For pixel (650, 120) the expected values are 0.625 and 0.6.
    EXPECT_NEAR(clip.x, 2 * c.px / 800 - 1, 1e-4);
    EXPECT_NEAR(clip.y, 1 - 2 * c.py / 600, 1e-4);
  }
  vec3 direction, origin;
  g_world.screen_ray(400, 300, true, &direction, &origin);
  // The centre pixel looks straight along the camera's forward axis, here +x; the tolerance covers
  // the rounded quarter turn.
  EXPECT_NEAR(direction.x, 1, 1e-6);
  EXPECT_NEAR(direction.z, 0, 1e-6);
}

TEST_F(screen_ray_test, orthographic_rays_look_along_z_from_the_view_plane) {
  vec3 direction, origin;
  // Pixel (800, 0) is the upper right corner, clip (1, 1), so the origin is half the view's width
  // and height from the middle. The camera's position and turn play no part in this mode.
  ASSERT_TRUE(g_world.screen_ray(800, 0, false, &direction, &origin));
  EXPECT_FLOAT_EQ(direction.x, 0);
  EXPECT_FLOAT_EQ(direction.z, 1);
  // The view is as wide as the aspect and one unit high.
  EXPECT_FLOAT_EQ(origin.x, aspect / 2);
  EXPECT_FLOAT_EQ(origin.y, 0.5f);
  EXPECT_FLOAT_EQ(origin.z, 0);
}

}  // namespace

namespace {

TEST(world_construction, the_gust_table_takes_three_draws_a_cell_along_each_row) {
  // The same seed is set twice, so the draws below replay the sequence from which the table was
  // filled.
  random_seed(7);
  const auto table = make_turbulence_table();
  random_seed(7);
  // Maps a draw onto the range from 1 down to -1: 0 gives 1 and 32767 gives -1.
  auto draw = [] { return 1.0f - 2.0f * static_cast<float>(random_next()) / 32767.0f; };
  // The second cell is table[0][1], so the match also shows that the last index runs fastest. Each
  // component is drawn in a statement of its own, which fixes the order x, y, z.
  for (const vec3& v : {table[0][0], table[0][1]}) {
    EXPECT_FLOAT_EQ(v.x, draw());
    EXPECT_FLOAT_EQ(v.y, draw());
    EXPECT_FLOAT_EQ(v.z, draw());
  }
  for (const auto& row : table)
    for (const vec3& v : row)
      for (float c : {v.x, v.y, v.z}) ASSERT_TRUE(c >= -1.0f && c <= 1.0f);
  // A world is built here with no device at all; its three tuned stations begin at -1.
  const scene_proxie world;
  EXPECT_EQ(world.tuned_adf, -1);
  EXPECT_EQ(world.tuned_ils, -1);
  EXPECT_EQ(world.tuned_vor, -1);
}

}  // namespace
