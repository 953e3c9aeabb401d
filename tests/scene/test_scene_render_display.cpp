// The scene on a real window (Xvfb): a started scene renders the empty
// world in its sky colour; every program and effect technique of the world
// compiles on GL, and a few of them shade as they are meant to.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/globals.h"
#include "platform/gfx/gfx.h"
#include "platform/log.h"
#include "platform/math/math.h"
#include "scene/world_effects.h"
#include "support_scene.h"

namespace {

constexpr int render_view_width = 320, render_view_height = 240;

std::vector<std::string> gl_messages;
void collect(const char* line) {
  if (std::strstr(line, "compile") || std::strstr(line, "link")) gl_messages.emplace_back(line);
}

struct scene_display : ::testing::Test {
  void SetUp() override {
    set_headless(false);
    if (!win_init()) GTEST_SKIP() << "no display";
    reset_setting_owners();
    gfx_reset_test_hooks();
    window_class cls;
    cls.proc = def_window_proc;
    std::strcpy(cls.class_name, "scene_display");
    register_class(cls);
    g_app.main_window =
        create_window(0, "scene_display", "Marivane", WS_POPUP | WS_VISIBLE, 0, 0, render_view_width, render_view_height, nullptr);
    ASSERT_NE(g_app.main_window, nullptr);
    gl_messages.clear();
    set_platform_log_sink(collect);
  }
  void TearDown() override {
    set_platform_log_sink(nullptr);
    if (g_app.device) g_scene.shut_down();
    g_world.release_effects();
    g_world.sun_light = nullptr;
    if (g_app.main_window) destroy_window(g_app.main_window);
    unregister_class("scene_display");
    reset_setting_owners();
  }

  // What the window shows, row by row from its top.
  static std::vector<uint32_t> shown() {
    std::vector<uint32_t> pixels;
    gfx_surface* copy = nullptr;
    if (g_app.device->create_offscreen_plain_surface(render_view_width, render_view_height, FMT_A8R8G8B8, POOL_SYSTEMMEM, &copy) !=
        S_OK)
      return pixels;
    gfx_locked_rect locked;
    if (g_app.device->get_front_buffer_data(g_app.main_window, copy) == S_OK &&
        copy->lock_rect(&locked, nullptr, LOCK_READONLY) == S_OK) {
      pixels.resize(static_cast<size_t>(render_view_width) * render_view_height);
      for (int y = 0; y < render_view_height; ++y)
        std::memcpy(&pixels[static_cast<size_t>(y) * render_view_width], static_cast<uint8_t*>(locked.bits) + y * locked.pitch,
                    render_view_width * 4);
      copy->unlock_rect();
    }
    copy->release();
    return pixels;
  }

  temp_work_folder folder;
};

TEST_F(scene_display, a_started_scene_renders_the_empty_world_in_the_sky_colour) {
  ASSERT_TRUE(g_scene.start_up());
  if (g_app.device->is_null()) GTEST_SKIP() << "no GL device";
  g_scene.update();
  g_world.info_mode = 0;  // the status line's read-out off: the world alone
  g_app.see_controls = 0;  // and the controls overlay
  g_scene.render_scene();
  g_scene.render_scene();
  const std::vector<uint32_t> pixels = shown();
  ASSERT_EQ(pixels.size(), static_cast<size_t>(render_view_width) * render_view_height);
  // The sky for the time of day (a blue morning sky, fading toward the pale
  // fog at the horizon) above the horizon, and the sea drawn around the
  // camera below it; no land and no model in an empty data folder. Over no
  // sea floor the water lets the sky dome behind it through.
  auto byte = [](float c) { return static_cast<uint32_t>(static_cast<int32_t>(255.0f * c)); };
  const uint32_t sky_colour = byte(g_world.sky_color[0]) << 16 | byte(g_world.sky_color[1]) << 8 | byte(g_world.sky_color[2]);
  EXPECT_GT(sky_colour & 0xFF, 200u) << "a blue day sky";
  size_t sky = 0;
  for (size_t i = 0; i < pixels.size() / 4; ++i) {
    const uint32_t p = pixels[i], r = p >> 16 & 0xFF, g = p >> 8 & 0xFF, b = p & 0xFF;
    if (b > 200 && b >= g && g >= r) ++sky;
  }
  EXPECT_EQ(sky, pixels.size() / 4) << std::hex << pixels[0];
  EXPECT_GT(g_scene.terrain.tile_indices_drawn, 0) << "the sea is drawn";
  EXPECT_TRUE(gl_messages.empty()) << gl_messages.front();
}

// Position, normal, colour, a three-component and a two-component texture
// coordinate: enough for every program's inputs.
struct test_vertex {
  float x, y, z;
  float nx, ny, nz;
  uint32_t colour;
  float u, v, w;
  float u1, v1;
};
constexpr uint32_t test_fvf = FVF_XYZ | FVF_NORMAL | FVF_DIFFUSE | FVF_TEX2 | fvf_texcoord_size3(0);

// A quad over the whole target in clip coordinates (texture v down).
void draw_screen_quad(gfx_device* d) {
  const test_vertex quad[4] = {{-1, 1, 0.5f, 0, 1, 0, 0xFFFFFFFFu, 0, 0, 0.5f, 0, 0},
                               {1, 1, 0.5f, 0, 1, 0, 0xFFFFFFFFu, 1, 0, 0.5f, 1, 0},
                               {-1, -1, 0.5f, 0, 1, 0, 0xFFFFFFFFu, 0, 1, 0.5f, 0, 1},
                               {1, -1, 0.5f, 0, 1, 0, 0xFFFFFFFFu, 1, 1, 0.5f, 1, 1}};
  d->set_fvf(test_fvf);
  d->draw_primitive_up(PT_TRIANGLESTRIP, 2, quad, sizeof(test_vertex));
}

struct program_display : scene_display {
  void SetUp() override {
    scene_display::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(g_app.create_device());
    if (g_app.device->is_null()) GTEST_SKIP() << "no GL device";
    d = g_app.device;
    g_world.load_shaders();
    g_world.load_effects();
    const mat4 identity = mat4_identity();
    for (uint32_t t : {TS_WORLD, TS_VIEW, TS_PROJECTION}) d->set_transform(t, &identity);
    d->set_render_state(RS_CULLMODE, CULL_NONE);
    d->set_render_state(RS_ZENABLE, ZB_FALSE);
    d->set_render_state(RS_LIGHTING, 0);
    d->set_render_state(RS_ALPHABLENDENABLE, 0);
    d->set_render_state(RS_ALPHATESTENABLE, 0);
    // Identity in the vertex programs' matrix registers.
    const mat4 rows = mat4_identity();
    d->set_vertex_shader_constant_f(0, &rows.m[0][0], 4);
  }
  void TearDown() override {
    for (gfx_texture*& t : textures)
      if (t) t->release();
    if (d) {
      d->set_vertex_shader(nullptr);
      d->set_pixel_shader(nullptr);
    }
    g_world.release_resources();
    scene_display::TearDown();
  }

  gfx_texture* filled(uint32_t colour) {
    gfx_texture* t = nullptr;
    g_app.create_filled_texture(&t, 4, 4, true, colour);
    textures.push_back(t);
    return t;
  }

  // The back buffer after one quad, read at (x, y).
  uint32_t drawn_at(int x, int y) {
    gfx_surface* back = nullptr;
    gfx_surface* copy = nullptr;
    uint32_t c = 0;
    if (d->get_back_buffer(0, 0, 0, &back) != S_OK) return 0;
    if (d->create_offscreen_plain_surface(render_view_width, render_view_height, FMT_X8R8G8B8, POOL_SYSTEMMEM, &copy) == S_OK &&
        d->get_render_target_data(back, copy) == S_OK) {
      gfx_locked_rect locked;
      if (copy->lock_rect(&locked, nullptr, LOCK_READONLY) == S_OK) {
        std::memcpy(&c, static_cast<uint8_t*>(locked.bits) + y * locked.pitch + 4 * x, 4);
        copy->unlock_rect();
      }
    }
    if (copy) copy->release();
    back->release();
    return c & 0xFFFFFF;
  }

  gfx_device* d = nullptr;
  std::vector<gfx_texture*> textures;
};

TEST_F(program_display, every_program_and_effect_technique_compiles) {
  const std::vector<std::pair<gfx_vertex_shader*, gfx_pixel_shader*>> pairs = {
      {g_world.array_under_water_vertex_shader, g_world.array_under_water_pixel_shader},
      {g_world.array_shadow_vertex_shader, g_world.array_shadow_pixel_shader},
      {g_world.sky_vertex_shader, g_world.sky_pixel_shader},
      {g_world.light_cone_vertex_shader, g_world.light_cone_pixel_shader},
      {g_world.textured_vertex_shader, g_world.textured_pixel_shader},
      {g_world.sonar_vertex_shader, g_world.sonar_pixel_shader},
      {nullptr, g_world.hud_pixel_shader},
      {nullptr, g_world.night_vision_shader},
      {nullptr, g_world.map_colour_shader},
      {nullptr, g_world.map_legacy_shader},
      {nullptr, g_world.radar_pixel_shader},
      {nullptr, g_world.sonar_forward_shader},
      {nullptr, g_world.sonar_synth_shader},
  };
  d->begin_scene();
  for (const auto& [vs, ps] : pairs) {
    ASSERT_NE(ps, nullptr);
    d->set_vertex_shader(vs);
    d->set_pixel_shader(ps);
    draw_screen_quad(d);
  }
  d->set_vertex_shader(nullptr);
  d->set_pixel_shader(nullptr);
  struct effect_case {
    gfx_effect* effect;
    std::vector<const char*> techniques;
  };
  const effect_case effects[] = {
      {g_world.water_effect,
       {"RefRefScene", "ReflectScene", "RefractScene", "ShadedScene", "FlatRefRefScene", "FlatReflectScene",
        "FlatRefractScene", "FlatShadedScene"}},
      {g_world.terrain_effect, {"ShadedScene", "SimpleScene", "BottomScene", "BottomSceneMap", "ShoresScene"}},
  };
  for (const effect_case& c : effects) {
    ASSERT_NE(c.effect, nullptr);
    for (const char* name : c.techniques) {
      ASSERT_EQ(c.effect->set_technique(name), S_OK) << name;
      uint32_t passes = 0;
      ASSERT_EQ(c.effect->begin(&passes, 0), S_OK);
      for (uint32_t p = 0; p < passes; ++p) {
        c.effect->begin_pass(p);
        draw_screen_quad(d);
        c.effect->end_pass();
      }
      c.effect->end();
    }
  }
  d->end_scene();
  for (const std::string& m : gl_messages) ADD_FAILURE() << m;
}

TEST_F(program_display, the_sky_program_fogs_the_horizon_and_colours_the_height) {
  // c2 = (visibility, 100 + w, 2.3 / visibility, e); fog red, sky blue, no
  // glow. Clip y serves as the dome point's height here.
  const float c2[4] = {1e6f, 100.0f, 2.3f / 1e6f, 2.7182817f};
  const float fog[4] = {1, 0, 0, 1};
  const float sky[4] = {0, 0, 1, 1};
  const float light[4] = {0, 0, 0, 0};
  const float direction[4] = {0, -1, 0, 0};
  d->set_pixel_shader_constant_f(2, c2, 1);
  d->set_pixel_shader_constant_f(3, fog, 1);
  d->set_pixel_shader_constant_f(4, sky, 1);
  d->set_pixel_shader_constant_f(5, light, 1);
  d->set_pixel_shader_constant_f(6, direction, 1);
  d->set_vertex_shader(g_world.sky_vertex_shader);
  d->set_pixel_shader(g_world.sky_pixel_shader);
  d->begin_scene();
  draw_screen_quad(d);
  d->end_scene();
  EXPECT_EQ(drawn_at(render_view_width / 2, 10), 0x0000FFu) << "high up: the sky colour";
  EXPECT_EQ(drawn_at(render_view_width / 2, render_view_height - 10), 0xFF0000u) << "below the horizon: the fog";
  EXPECT_TRUE(gl_messages.empty());
}

TEST_F(program_display, heads_up_and_night_vision_pictures_turn_green) {
  struct picture_case {
    const char* name;
    gfx_pixel_shader* gfx_world_shader;
    uint32_t texel, shown;
  };
  const picture_case cases[] = {
      // Red 0 in the painted picture: bright, opaque green.
      {"heads-up", g_world.hud_pixel_shader, 0xFF000000u, 0x00FF00u},
      // White scene: full green with a little red and blue.
      {"night vision", g_world.night_vision_shader, 0xFFFFFFFFu, 0x26FF3Fu},
  };
  for (const picture_case& c : cases) {
    d->set_texture(0, filled(c.texel));
    d->set_pixel_shader(c.gfx_world_shader);
    d->begin_scene();
    draw_screen_quad(d);
    d->end_scene();
    const uint32_t got = drawn_at(render_view_width / 2, render_view_height / 2);
    for (int shift : {16, 8, 0})
      EXPECT_NEAR(static_cast<int>(got >> shift & 0xFF), static_cast<int>(c.shown >> shift & 0xFF), 2)
          << c.name << std::hex << " " << got;
  }
  d->set_texture(0, nullptr);
}

}  // namespace
