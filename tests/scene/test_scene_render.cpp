// The frame render on a null device: which passes run in which order with
// which states, recorded through the scene's draw steps and probe frames in
// the roots; lost-device recovery, the start screen, night vision, the
// panel, the external windows and the water-map content; fog and light.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/globals.h"
#include "platform/gfx/gfx.h"
#include "platform/gfx/gfx_system.h"
#include "platform/math/math.h"
#include "scene/scene_render.h"
#include "scene_graph/frame.h"
#include "support_scene.h"
#include "vehicle/vehicle.h"

namespace {

// Renders frames of the global scene on a 320 x 240 null device and compares what happened with
// expected lists and states. The scene's draw steps are swapped for lambdas, and its roots for
// probe frames, that append lines to this shared trace, so a frame becomes a list of strings in
// call order. A test sets fields of g_app, g_world and g_scene, renders, and then checks the list,
// the draws the device recorded or the globals left behind. Those globals outlive a test, so the
// fixture resets state both before and after it.
std::vector<std::string> trace;
// Filled by add_vehicle and looked up by address when a vehicle is drawn. SetUp empties it, since
// a later test may get a new vehicle at an old address. A vehicle missing here gets an empty name,
// so its trace line starts with a blank.
std::map<const vehicle*, std::string> vehicle_names;

void note(const std::string& s) { trace.push_back(s); }

// The pass state a root is drawn in: shadow mode and object range.
std::string pass_state() {
  // The range is cut to a whole number: shadow mode 3 with 7000.0 gives " m3 r7000", the ending
  // that the expected lists spell out.
  char text[48];
  std::snprintf(text, sizeof text, " m%d r%d", g_app.shadow_mode, static_cast<int>(g_world.max_objects_dist));
  return text;
}

// A root frame that only tells when it is drawn.
struct probe_frame : frame {
  explicit probe_frame(const char* n) { set_name(n); }
  void render() override { note(std::string(name) + pass_state()); }
};

// This table and the next are indexed by the enum's numeric value, so their order must follow the
// enumerators. A new enumerator needs its name here too, or the recorder reads past the end.
const char* const emitter_names[] = {"rain", "hail", "snow", "bubbles"};
const char* const vehicle_draw_names[] = {"model", "overlays", "mask", "helpers", "last", "basic"};

// The entries are matched by position, so they must keep the order of the fields in
// world_draw_steps. The wait step notes the milliseconds and returns at once, which lets the
// lost-device tests run without sleeping. The last argument of the vehicle step is ignored and
// does not show up in the trace.
const world_draw_steps recorder{
    [](bool plain) { note(plain ? "sky plain" : "sky"); },
    [] { note("sky shaded"); },
    [] { note("lightning"); },
    [] { note("clouds"); },
    [](emitter e) { note(emitter_names[static_cast<int>(e)]); },
    [] { note("atmosphere"); },
    [] { note("globe"); },
    [] { note("land shaded"); },
    [](bool outer) { note(outer ? "land with outer tiles" : "land"); },
    [] { note("water"); },
    [] { note("sea floor"); },
    [] { note("sea from below"); },
    [](vehicle* v, vehicle_draw what, bool) {
      note(vehicle_names[v] + " " + vehicle_draw_names[static_cast<int>(what)]);
    },
    [] { note("gui"); },
    [](uint32_t ms) { note("wait " + std::to_string(ms)); },
};

using lines = std::vector<std::string>;

class scene_render_test : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_setting_owners();
    session = std::make_unique<null_device_session>(320, 240);
    g_scene.draw_steps = &recorder;
    trace.clear();
    vehicle_names.clear();
  }
  void TearDown() override {
    // The recorder is taken out first, then the scenery is unloaded while the device session still
    // exists. The roots and vehicles that the tests create with new are left in the scene up to
    // this point.
    g_scene.draw_steps = nullptr;
    g_scene.unload_scenery(true);
    // The lost-device and thunder tests change these fields. They are put back here rather than in
    // the tests, so a test that stops at a failed ASSERT does not pass them on to the next one.
    g_scene.last_present = S_OK;
    g_scene.device_lost = 0;
    g_scene.sky.thunder = 0;
    g_scene.sky.strike_active = false;
    gfx_reset_test_hooks();
    session.reset();
    reset_setting_owners();
  }

  // The root pointers are overwritten without a look at their old values, so this is meant to be
  // called once per test, on a scene without roots.
  void add_roots() {
    g_scene.anchors = new probe_frame("anchors");
    g_scene.objects = new probe_frame("objects");
    g_scene.roads = new probe_frame("roads");
    g_scene.runways = new probe_frame("runways");
    g_scene.transps = new probe_frame("transps");
    g_scene.effects = new probe_frame("effects");
    g_scene.managed = new probe_frame("managed");
  }

  // The old count is the slot of the new vehicle, so vehicles lie in the array in the order they
  // were added, and the expected lists rely on that order. The caller must keep the count below
  // the size of the array.
  vehicle* add_vehicle(const char* name, bool on_board, bool masked) {
    auto* v = new vehicle;
    v->inside_view = on_board;
    v->water_masked = masked;
    vehicle_names[v] = name;
    g_scene.vehicles[static_cast<size_t>(g_scene.vehicle_count++)] = v;
    return v;
  }

  // A hull that hides the water (A), one plain vehicle (B) and the own
  // vehicle carrying the camera (C).
  void add_three_vehicles() {
    add_vehicle("A", false, true);
    add_vehicle("B", false, false);
    g_scene.own_vehicle = add_vehicle("C", true, false);
  }

  // Emptying the trace first makes the result cover exactly one frame. It is returned as a copy,
  // so a test can hold several frames side by side while later calls refill the trace.
  lines render() {
    trace.clear();
    g_scene.render_scene();
    return trace;
  }

  // The top-left pixel of the back buffer, without its alpha byte.
  uint32_t back_buffer_corner() {
    // A failure returns 0xFFFFFFFF, which no real result can equal because the good path masks the
    // colour to 24 bits. The surface reference is released before the read result is checked, so
    // both ways out give it back.
    gfx_surface* back = nullptr;
    EXPECT_EQ(session->device()->get_back_buffer(0, 0, 0, &back), S_OK);
    if (!back) return 0xFFFFFFFFu;
    image picture;
    const hresult read = gfx_surface_to_image(back, picture);
    back->release();
    EXPECT_EQ(read, S_OK);
    if (read != S_OK) return 0xFFFFFFFFu;
    uint32_t corner = 0;
    std::memcpy(&corner, picture.data(0, 0), 4);
    return corner & 0xFFFFFFu;
  }

  // Declared before the session, so the folder is created first and destroyed last.
  temp_work_folder folder;
  std::unique_ptr<null_device_session> session;
};

TEST_F(scene_render_test, the_three_world_passes_in_their_order) {
  struct pass_case {
    const char* name;
    uint8_t near_world, above_water, use_dense;
    float camera_altitude;
    lines expected;
  };
  // The altitude picks the place of the clouds. At 10 they go before the transparent root and the
  // effects, with rain, hail and snow after them; at 1000 they follow both and nothing falls.
  // Under water the roots get shadow mode 2 and a range of 1000 instead of 3 and 7000. The far
  // view draws just the objects and effects roots. In all four cases vehicle C, which carries the
  // camera, is left until right before the gui.
  const pass_case cases[] = {
      {"far view", 0, 1, 1, 20000,
       {"atmosphere", "sky plain", "globe", "objects m3 r7000", "effects m3 r7000", "A model", "A overlays",
        "B model", "B overlays", "C last", "gui"}},
      {"near, above water, below the cloud base", 1, 1, 1, 10,
       {"land shaded", "A model", "A mask", "water", "sky plain", "anchors m3 r7000", "objects m3 r7000",
        "roads m3 r7000", "runways m3 r7000", "B model", "clouds", "transps m3 r7000", "effects m3 r7000", "rain",
        "hail", "snow", "A helpers", "B helpers", "C last", "gui"}},
      {"near, above the cloud base, fixed-function land", 1, 1, 0, 1000,
       {"land", "A model", "A mask", "water", "sky plain", "anchors m3 r7000", "objects m3 r7000", "roads m3 r7000",
        "runways m3 r7000", "B model", "transps m3 r7000", "effects m3 r7000", "clouds", "A helpers", "B helpers",
        "C last", "gui"}},
      {"near, under water", 1, 0, 1, -5,
       {"sea floor", "water", "anchors m2 r1000", "objects m2 r1000", "roads m2 r1000", "runways m2 r1000",
        "transps m2 r1000", "effects m2 r1000", "A model", "B model", "A helpers", "B helpers", "bubbles",
        "sea from below", "sky shaded", "C last", "gui"}},
  };
  add_roots();
  add_three_vehicles();
  for (const pass_case& c : cases) {
    g_app.near_world = c.near_world;
    g_world.camera_above_water = c.above_water;
    g_app.use_dense = c.use_dense;
    g_world.camera_altitude = c.camera_altitude;
    EXPECT_EQ(render(), c.expected) << c.name;
    // The under-water pass lowers both values while it draws. If it did not put them back, the
    // next frame would start with the short range and the wrong shadow mode.
    EXPECT_EQ(g_app.shadow_mode, 3) << c.name;
    EXPECT_EQ(g_world.max_objects_dist, 7000.0f) << c.name;
  }
}

// Above the water the sky goes after the opaque land and sea, where they
// left the far depth. A hull that hides the water (vehicle A) goes before
// the sea, and its mask must show the sky under it: the sky within the
// masks' rectangle goes after the land (the harbour frame's test), and with
// the split turned off all of it does. Vehicle A here has no model, so it
// draws no mask and leaves the sky after the sea.
TEST_F(scene_render_test, the_sky_goes_behind_the_land_and_the_sea_unless_a_hull_hides_the_water) {
  add_roots();
  g_world.camera_altitude = 10;
  const lines behind = render();
  ASSERT_GE(behind.size(), 3u);
  EXPECT_EQ(lines(behind.begin(), behind.begin() + 3), (lines{"land shaded", "water", "sky plain"}));
  g_sky_drawn_first = true;
  const lines first = render();
  // The switch is a global that the fixture does not reset by name, so it goes back right after
  // the render. The ASSERT below can leave the test early and must not do so with the switch still
  // on.
  g_sky_drawn_first = false;
  ASSERT_GE(first.size(), 3u);
  EXPECT_EQ(lines(first.begin(), first.begin() + 3), (lines{"sky plain", "land shaded", "water"}));
  add_three_vehicles();
  const lines unmasked = render();
  ASSERT_GE(unmasked.size(), 4u);
  EXPECT_EQ(lines(unmasked.begin(), unmasked.begin() + 4), (lines{"land shaded", "A model", "A mask", "water"}));
  EXPECT_EQ(unmasked[4], "sky plain");
  g_sky_split_off = true;
  const lines masked = render();
  g_sky_split_off = false;
  ASSERT_GE(masked.size(), 3u);
  EXPECT_EQ(lines(masked.begin(), masked.begin() + 3), (lines{"land shaded", "sky plain", "A model"}));
}

TEST_F(scene_render_test, shadows_near_the_ground_draw_the_opaque_roots_and_effects_shadowed) {
  // Loaded before the frame because the test later asks the mesh effect which technique the
  // shadowed pass selected.
  g_world.load_effects();
  add_roots();
  g_world.shadows_on = 1;
  g_world.shadows_near = 1;
  g_world.camera_altitude = 10;
  // With thunder and an active strike the frame gains one lightning step, after the snow and
  // before the gui.
  g_scene.sky.thunder = 1;
  g_scene.sky.strike_active = true;
  const lines expected = {"land shaded",      "water",            "sky plain", "anchors m1 r7000", "objects m1 r7000",
                          "roads m1 r7000",   "runways m1 r7000", "clouds",    "transps m3 r7000", "effects m1 r7000",
                          "rain",             "hail",             "snow",      "lightning",        "gui"};
  EXPECT_EQ(render(), expected);
  gfx_effect* e = g_world.mesh_effect;
  ASSERT_NE(e, nullptr);
  // The technique stays selected after the frame, so it can be read here. The ids are compared,
  // which ties the shadow mode 1 seen by the roots to the program that really draws shadows.
  EXPECT_EQ(e->get_current_technique().id, e->get_technique_by_name("MeshUseShadow").id);
  EXPECT_EQ(g_app.shadow_mode, 3);

  // High above the ground the shadows are off for the roots.
  g_world.shadows_near = 0;
  const lines plain = render();
  // Entries 0 to 2 are the land, the water and the sky, so the first root is entry 3. Entry 9 is
  // the effects root, after the clouds and the transparent root.
  EXPECT_EQ(plain[3], "anchors m3 r7000");
  EXPECT_EQ(plain[9], "effects m3 r7000");
}

TEST_F(scene_render_test, a_normal_frame_clears_to_the_sky_and_presents) {
  g_world.sky_color = {0.0f, 0.5f, 1.0f};
  render();
  // Each channel is scaled by 255 and cut, not rounded: 0.5 gives 127.5 and so 0x7F. The draw
  // steps only write to the trace, so nothing covers the cleared colour in the back buffer.
  EXPECT_EQ(g_app.clear_colour, 0xFF007FFFu);
  EXPECT_EQ(back_buffer_corner(), 0x007FFFu);
  EXPECT_EQ(g_scene.last_present, S_OK);
}

TEST_F(scene_render_test, the_start_screen_draws_only_the_gui_on_black) {
  // The roots and vehicles are there to prove that they are skipped; with an empty scene the short
  // list would say less.
  add_roots();
  add_three_vehicles();
  g_app.at_start_screen = 1;
  EXPECT_EQ(render(), lines{"gui"});
  EXPECT_EQ(back_buffer_corner(), 0u);
}

TEST_F(scene_render_test, a_lost_device_is_logged_once_and_drawn_into_never) {
  gfx_device* d = session->device();
  g_world.load_textures();
  // Asking for the water maps creates the reflection texture, whose loss and return the test
  // follows further down.
  g_world.request_render_passes(pass_water_maps);
  add_roots();
  gfx_hooks().cooperative_level = D3DERR_DEVICELOST;
  // The frame that finds the device lost: its present says so.
  render();
  EXPECT_EQ(g_scene.last_present, D3DERR_DEVICELOST);

  // Recording starts after the frame that hit the loss, so the draw count below covers just the
  // frames rendered while the device is gone.
  d->set_recording(true);
  for (int pass = 0; pass < 3; ++pass) {
    // The first frame after the failed present waits twice, the later ones once. None of them
    // reaches a world step or the gui.
    const lines expected = pass == 0 ? lines{"wait 1000", "wait 1000"} : lines{"wait 1000"};
    EXPECT_EQ(render(), expected) << pass;
  }
  EXPECT_EQ(d->recorded_draw_count(), 0u);
  EXPECT_EQ(log_count("Device was lost, check if you have a frame grabber activated."), 1);
  EXPECT_EQ(g_world.reflection_texture, nullptr) << "the default pool goes while the device is lost";
  EXPECT_EQ(g_scene.device_lost, 1);

  // The device comes back: reset, targets again, the world drawn again.
  gfx_hooks().cooperative_level = S_OK;
  // The frame that recovers the device still waits once and draws nothing. Drawing resumes with
  // the frame after it, which is why the gui is looked for in a second render.
  EXPECT_EQ(render(), lines{"wait 1000"});
  EXPECT_EQ(g_scene.device_lost, 0);
  EXPECT_EQ(g_scene.last_present, S_OK);
  EXPECT_NE(g_world.reflection_texture, nullptr);
  EXPECT_EQ(render().back(), "gui");
  EXPECT_EQ(log_count("Device was lost"), 1);
}

TEST_F(scene_render_test, a_failed_reset_keeps_the_latch_and_a_requested_reset_clears_its_request) {
  g_world.load_textures();
  g_world.request_render_passes(pass_external_windows);
  ASSERT_NE(g_world.window_texture, nullptr);
  g_app.device_reset_request = 1;
  // Makes one reset fail while the device itself reports no loss. The request has to survive that
  // failure, since it is what the next frame's retry clears, and the window texture is already
  // released by then.
  gfx_hooks().reset_failures = 1;
  render();
  EXPECT_EQ(g_scene.device_lost, 1);
  EXPECT_EQ(g_app.device_reset_request, 1);
  EXPECT_EQ(g_world.window_texture, nullptr);
  // The next pass resets; the loss is not logged again.
  render();
  EXPECT_EQ(g_scene.device_lost, 0);
  EXPECT_EQ(g_app.device_reset_request, 0);
  EXPECT_NE(g_world.window_texture, nullptr);
  EXPECT_EQ(log_count("Device was lost"), 1);
}

TEST_F(scene_render_test, night_vision_shows_the_view_texture_through_its_program) {
  g_world.load_textures();
  add_roots();
  g_app.night_vision = 1;
  gfx_device* d = session->device();
  d->set_recording(true);
  // The roots were added but do not appear: this frame shows the view texture and does not draw
  // the world into the trace.
  EXPECT_EQ(render(), lines{"gui"});
  ASSERT_GE(d->recorded_draws().size(), 1u);
  const gfx_recorded_draw& quad = d->recorded_draws()[0];
  EXPECT_EQ(quad.pixel_shader, g_world.night_vision_shader);
  ASSERT_NE(g_world.view_texture, nullptr) << "made by the frame that first shows it";
  EXPECT_EQ(quad.textures[0], g_world.view_texture);
  EXPECT_EQ(quad.render_states[RS_CULLMODE], CULL_NONE);
  EXPECT_EQ(quad.render_states[RS_ZENABLE], ZB_FALSE);
  EXPECT_EQ(quad.render_states[RS_LIGHTING], 0u);
  EXPECT_EQ(quad.render_states[RS_FOGENABLE], 0u);
  // Full screen: the corners of the quad lie on the clip rectangle.
  float min_x = 9, max_x = -9;
  // The start values 9 and -9 lie outside the clip range on the wrong sides, so the first vertex
  // replaces both. A quad without vertices would keep them and fail the checks.
  for (const gfx_decoded_vertex& v : quad.expanded()) {
    min_x = std::min(min_x, v.position.x);
    max_x = std::max(max_x, v.position.x);
  }
  EXPECT_FLOAT_EQ(min_x, -1.0f);
  EXPECT_FLOAT_EQ(max_x, 1.0f);
  uint32_t zenable = 0;
  d->get_render_state(RS_ZENABLE, &zenable);
  EXPECT_EQ(zenable, ZB_TRUE) << "states come back after the quad";
}

// The default panel's frame sees the panel's projection and light.
struct panel_probe : frame {
  // Reads the state back from the device while the panel is being drawn. After the frame it is too
  // late: light 0 is off again and no_culling is back at 0. The counter tells a panel that was
  // skipped from one that was drawn.
  void render() override {
    gfx_device* d = g_app.device;
    d->get_transform(TS_PROJECTION, &projection);
    d->get_transform(TS_VIEW, &view);
    d->get_light(0, &light);
    d->get_light_enable(0, &light_on);
    no_culling = g_app.no_culling;
    ++drawn;
  }
  mat4 projection, view;
  gfx_light light;
  bool light_on = false;
  uint8_t no_culling = 0;
  int drawn = 0;
};

TEST_F(scene_render_test, the_default_panel_is_drawn_orthographic_with_its_own_light) {
  panel_probe probe;
  g_scene.panel.frame = &probe;
  render();
  EXPECT_EQ(probe.drawn, 0) << "not while the panel is hidden";
  g_app.panel_shown = 1;
  render();
  // The probe lives on the stack, so the scene must let go of it before the test ends. This comes
  // ahead of the ASSERT, which may return early.
  g_scene.panel.frame = nullptr;
  ASSERT_EQ(probe.drawn, 1);
  // As wide as the camera's view (320 x 240), one unit high.
  const mat4 ortho = mat4_ortho_lh(320.0f / 240.0f, 1.0f, 0.01f, 100.0f);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_FLOAT_EQ(probe.projection.m[r][c], ortho.m[r][c]);
  EXPECT_FLOAT_EQ(probe.view.m[3][2], 0.0f);
  EXPECT_TRUE(probe.light_on);
  EXPECT_FLOAT_EQ(probe.light.diffuse.r, 0.7f);
  EXPECT_FLOAT_EQ(probe.light.ambient.g, 0.3f);
  EXPECT_FLOAT_EQ(probe.light.direction.z, 0.75f);
  EXPECT_EQ(probe.no_culling, 1);
  EXPECT_EQ(g_app.no_culling, 0);
  bool on = true;
  session->device()->get_light_enable(0, &on);
  EXPECT_FALSE(on);
}

lresult plain_proc(hwnd w, uint32_t m, wparam wp, lparam lp) { return def_window_proc(w, m, wp, lp); }

TEST_F(scene_render_test, an_external_window_gets_its_page_over_the_whole_picture) {
  g_world.load_textures();
  set_headless(true);
  window_class cls;
  cls.proc = plain_proc;
  std::snprintf(cls.class_name, sizeof cls.class_name, "%s", "render_external");
  register_class(cls);
  hwnd window = create_window(0, "render_external", "External Map", WS_OVERLAPPEDWINDOW, 0, 0, 64, 64, nullptr);
  ASSERT_NE(window, nullptr);
  g_app.external_windows[1] = window;
  g_world.create_render_targets();
  ASSERT_NE(g_world.window_texture, nullptr);
  // Wireframe is on so that the test can tell the two fill modes apart: the window's picture has
  // to be drawn solid, and the device has to be back in wireframe afterwards.
  g_app.wireframe = 1;
  gfx_device* d = session->device();
  d->set_recording(true);
  g_scene.render_external_windows();
  // The window leaves the list before it is destroyed, so the scene never holds a dead handle. The
  // window and its class go before the checks on the recorded draw, which may end the test early.
  g_app.external_windows[1] = nullptr;
  destroy_window(window);
  unregister_class("render_external");

  ASSERT_EQ(d->recorded_draws().size(), 1u);
  const gfx_recorded_draw& image = d->recorded_draws()[0];
  EXPECT_EQ(image.textures[0], g_world.window_texture);
  EXPECT_EQ(image.render_states[RS_FILLMODE], FILL_SOLID);
  EXPECT_EQ(image.render_states[RS_ZENABLE], ZB_FALSE);
  EXPECT_EQ(image.sampler_states[0][SAMP_MIPFILTER], TEXF_NONE);
  uint32_t fill = 0, cull = 0, mip = 0;
  d->get_render_state(RS_FILLMODE, &fill);
  d->get_render_state(RS_CULLMODE, &cull);
  d->get_sampler_state(1, SAMP_MIPFILTER, &mip);
  EXPECT_EQ(fill, FILL_WIREFRAME);
  EXPECT_EQ(cull, static_cast<uint32_t>(g_app.cull_normal));
  EXPECT_EQ(mip, TEXF_LINEAR);
}

TEST_F(scene_render_test, water_map_content_is_clipped_at_the_water_plane) {
  add_roots();
  add_three_vehicles();
  // The offset shifts world heights, so the water plane lies at 1 - 3 = -2 in the drawn
  // coordinates. A clip plane keeps points where b * y + d is at least 0: with b = 1 and d = 2
  // that is y >= -2, the part above the water, and with both signs turned it is the part below.
  g_world.origin_offset.y = 3.0f;
  g_world.water_level = 1.0f;
  struct map_case {
    const char* name;
    bool mirrored;
    uint8_t above_water;
    float plane_b, plane_d;
  };
  const map_case cases[] = {{"reflection from above", true, 1, 1, 2},
                            {"refraction from above", false, 1, -1, -2},
                            {"refraction from below", false, 0, 1, 2}};
  gfx_device* d = session->device();
  for (const map_case& c : cases) {
    g_world.camera_above_water = c.above_water;
    // The flags the frames read while they draw.
    struct flag_probe : probe_frame {
      using probe_frame::probe_frame;
      // The flags are set just while the content is drawn and are 0 again when the call returns,
      // so they have to be written down from inside a root.
      void render() override {
        note(std::string("objects") + (g_app.mirror_pass ? " mirror" : "") + (g_app.refraction_pass ? " refraction" : "") +
             pass_state());
      }
    };
    // The old root is deleted before it is replaced, in the first round the one from add_roots and
    // later the probe of the round before.
    delete_frame(g_scene.objects);
    g_scene.objects = new flag_probe("objects");
    trace.clear();
    g_scene.render_water_map_content(c.mirrored);
    const std::string objects = std::string("objects") + (c.mirrored ? " mirror" : " refraction") + " m3 r1000";
    // Unlike in the main frame, the vehicles, including the one with the camera, are all drawn in
    // the basic way and the range is 1000. The mirrored picture takes the full sky, the refracted
    // one the plain sky.
    const lines expected = {c.mirrored ? "sky" : "sky plain", "land with outer tiles", "clouds", "anchors m3 r1000",
                            objects, "roads m3 r1000", "runways m3 r1000", "A basic", "B basic", "C basic",
                            "transps m3 r1000", "effects m3 r1000"};
    EXPECT_EQ(trace, expected) << c.name;
    float plane[4] = {};
    d->get_clip_plane(0, plane);
    EXPECT_FLOAT_EQ(plane[1], c.plane_b) << c.name;
    EXPECT_FLOAT_EQ(plane[3], c.plane_d) << c.name;
    // Starts at 1 so that the check fails if the device does not write the value.
    uint32_t enabled = 1;
    d->get_render_state(RS_CLIPPLANEENABLE, &enabled);
    EXPECT_EQ(enabled, 0u) << c.name;
    EXPECT_EQ(g_app.mirror_pass + g_app.refraction_pass, 0) << c.name;
    EXPECT_EQ(g_world.max_objects_dist, 7000.0f) << c.name;
  }
}

TEST_F(scene_render_test, under_water_content_takes_the_managed_root_or_the_vehicles) {
  add_roots();
  add_three_vehicles();
  trace.clear();
  g_scene.render_underwater_content(true);
  EXPECT_EQ(trace, (lines{"sea floor", "anchors m2 r1000", "objects m2 r1000", "roads m2 r1000", "runways m2 r1000",
                          "managed m2 r1000", "transps m2 r1000", "effects m2 r1000"}));
  trace.clear();
  // The sea floor and the four opaque roots fill entries 0 to 4, so the vehicles take entries 5 to
  // 7, where the managed root stood alone before.
  g_scene.render_underwater_content(false);
  EXPECT_EQ(trace[5], "A basic");
  EXPECT_EQ(trace[7], "C basic");
  EXPECT_EQ(g_app.shadow_mode, 3);
  EXPECT_EQ(g_app.refraction_pass, 0);
  EXPECT_EQ(g_world.max_objects_dist, 7000.0f);
}

TEST_F(scene_render_test, effects_are_kept_far_to_near_and_sorted_at_most_every_200_ms) {
  // With the last sort at 0, the time of 1000 is far enough on for the first call to sort.
  g_scene.effects_sorted_ms = 0;
  g_scene.effects = new frame;
  struct child_case {
    const char* name;
    int32_t type;
    float distance;
  };
  const child_case children[] = {{"near", frame_type_plain, 10},
                                 {"array", frame_type_array, 5},
                                 {"far", frame_type_plain, 500},
                                 {"middle", frame_type_plain, 100}};
  for (const child_case& c : children) {
    frame* f = new frame;
    f->set_name(c.name);
    f->type = c.type;
    f->camera_distance = c.distance;
    f->owned = true;
    g_scene.effects->add_child(f);
  }
  auto order = [] {
    std::string names;
    for (int32_t i = 0; i < g_scene.effects->child_count; ++i) names += std::string(g_scene.effects->children[i]->name) + " ";
    return names;
  };
  g_world.now_ms = 1000;
  g_scene.sort_effects();
  EXPECT_EQ(order(), "array far middle near ");
  // As an array the child goes first whatever its distance. As a plain frame it is the nearest of
  // the four and belongs at the end, but at 1199 only 199 ms have passed since the last sort, so
  // the old order stays.
  g_scene.effects->children[0]->type = frame_type_plain;  // now 5 m away
  g_world.now_ms = 1199;
  g_scene.sort_effects();
  EXPECT_EQ(order(), "array far middle near ") << "too soon";
  g_world.now_ms = 1200;
  g_scene.sort_effects();
  EXPECT_EQ(order(), "far middle near array ");
  frame* a = g_scene.effects->children[0];
  frame* b = g_scene.effects->children[1];
  // The comparison must be false both ways for equal keys, as a sort requires of its ordering.
  EXPECT_TRUE(effect_drawn_before(a, b));
  EXPECT_FALSE(effect_drawn_before(b, a));
  EXPECT_FALSE(effect_drawn_before(a, a)) << "equal keys keep their order";
}

// ---------------------------------------------------------------- fog and light

TEST_F(scene_render_test, fog_and_light_above_water) {
  struct air_case {
    float altitude, fog_alt, fog_distance, layer_fog;
  };
  // fog_air 10000, fog_max 150000.
  const air_case cases[] = {{500, 1000, 10000, 80000},   // in the layer: the layer fog is halfway
                            {2000, 1000, 20000, 150000},  // twice the layer's height: twice the visibility
                            {100, 0, 100 * 10000, 150000},  // a layer at 0 counts as 1 m
                            {1e6f, 1000, 150000, 150000}};  // capped
  g_world.light_color = {1.0f, 0.5f, 0.25f};
  for (const air_case& c : cases) {
    g_world.camera_altitude = c.altitude;
    g_world.fog_alt = c.fog_alt;
    g_scene.set_fog_and_light(true);
    // Below the layer's top the visibility is fog_air; above it, it grows with altitude / fog_alt
    // up to fog_max, so 2000 over 1000 gives 20000. The third row writes out its uncapped 1000000
    // and the min here applies the cap. The layer fog runs from fog_air to fog_max: at half height
    // it is 10000 + 0.5 * 140000 = 80000.
    EXPECT_FLOAT_EQ(g_world.fog_distance, std::min(c.fog_distance, 150000.0f)) << c.altitude;
    EXPECT_FLOAT_EQ(g_world.layer_fog_distance, c.layer_fog) << c.altitude;
    EXPECT_FLOAT_EQ(g_app.fog_distance, g_world.fog_distance);
  }
  EXPECT_EQ(g_app.fog_colour, 0xFFE1F0FFu);
  EXPECT_EQ(g_app.clear_colour, 0xFF007FFFu);
  EXPECT_EQ(g_app.ambient_colour, 0xFF404040u);
  EXPECT_EQ(g_app.above_water, 1);
  gfx_light light;
  session->device()->get_light(0, &light);
  EXPECT_FLOAT_EQ(light.diffuse.g, 0.5f);
  EXPECT_FLOAT_EQ(g_world.caustics_material.diffuse.r, 1.0f);
}

TEST_F(scene_render_test, fog_and_light_under_water) {
  struct water_case {
    float height, brightness, caustics;
  };
  // fog_sea 50: the light is gone 100 m down, the caustics 50 m down.
  const water_case cases[] = {{0, 1, 1}, {-25, 0.75f, 0.5f}, {-50, 0.5f, 0}, {-100, 0, 0}, {-300, 0, 0}};
  g_world.sea_r = 0;
  g_world.sea_g = 64;
  g_world.sea_b = 96;
  for (const water_case& c : cases) {
    g_world.camera_height_above_sea = c.height;
    g_scene.set_fog_and_light(false);
    // The brightness falls by depth / (2 * fog_sea) and the caustics by depth / fog_sea, both
    // stopping at 0. At 25 m with fog_sea 50 that leaves 1 - 0.25 = 0.75 and 1 - 0.5 = 0.5.
    EXPECT_FLOAT_EQ(g_world.underwater_brightness, c.brightness) << c.height;
    EXPECT_NEAR(g_world.caustics_material.diffuse.r, c.caustics, 1e-6) << c.height;
  }
  g_world.camera_height_above_sea = -25;
  g_scene.set_fog_and_light(false);
  // The sea colour times the brightness: 64 * 0.75 = 48 = 0x30 and 96 * 0.75 = 72 = 0x48. Clear
  // and ambient colour must match it, so that the background and distant things fade into the same
  // water.
  EXPECT_EQ(g_app.fog_colour, 0xFF003048u);
  EXPECT_EQ(g_app.clear_colour, g_app.fog_colour);
  EXPECT_EQ(g_app.ambient_colour, g_app.fog_colour);
  EXPECT_FLOAT_EQ(g_app.fog_distance, 50.0f);
  EXPECT_EQ(g_app.above_water, 0);
  // No water visibility at all: dark from the surface down.
  g_world.fog_sea = 0;
  // Just under the surface, where a clear sea would still be almost fully bright.
  g_world.camera_height_above_sea = -0.5f;
  g_scene.set_fog_and_light(false);
  EXPECT_FLOAT_EQ(g_world.underwater_brightness, 0.0f);
}

}  // namespace
