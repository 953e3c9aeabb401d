// The sky's draws as recorded: the order and states of dome, sun, stars and
// moon, the dome's constants in thick fog, the stars shown by the star
// colour, the bolt, and the globe's earth textures loading once per scenery.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "app/globals.h"
#include "ocean_sky/globe.h"
#include "ocean_sky/sky.h"
#include "support_sky.h"
#include "support_sky_device.h"

namespace {

// Gives the world a camera, view and two projections that the fixture owns. The world holds
// pointers to them, so a change to a member is what the next draw reads.
struct sky_draw_test : sky_device_test {
  void SetUp() override {
    sky_device_test::SetUp();
    g_world.view_globals.world = &camera;
    g_world.view_globals.view = &view;
    g_world.view_globals.projection = &projection;
    g_world.view_globals.projection_near = &near_projection;
    g_world.view_globals.rotation_y = &heading;
    // The camera stands away from the origin, so a draw centred on the camera can be told from one
    // centred on the origin. Translations lie in the fourth row.
    camera.m[3][0] = 100.0f;
    camera.m[3][1] = 20.0f;
    camera.m[3][2] = -50.0f;
    // The view is the inverse of the camera and must be computed after the translation is set.
    mat4_inverse(view, camera);
    projection = mat4_perspective_fov_lh(1.0f, 1.0f, 1.0f, 150000.0f);
    // The two projections differ only in their near and far planes, which changes m[2][2]: about
    // 1.0001 here against 1.000007 above. That element therefore shows which of the two a draw
    // used.
    near_projection = mat4_perspective_fov_lh(1.0f, 1.0f, 0.1f, 1000.0f);
    device->set_transform(TS_VIEW, &view);
    device->set_transform(TS_PROJECTION, &projection);
    g_app.set_default_states(true);
  }
  mat4 camera = mat4_identity(), view = mat4_identity(), projection = mat4_identity();
  mat4 near_projection = mat4_identity(), heading = mat4_identity();
};

}  // namespace

TEST_F(sky_draw_test, the_sky_draws_dome_sun_stars_and_moon_about_the_camera_and_restores_the_states) {
  sky& s = g_scene.sky;
  s.load();
  s.update_lighting();
  // Cleared after loading and lighting, so that the indices below count the draws of render alone.
  device->clear_recording();
  s.render(0);
  const auto& d = draws();
  // Dome, five sun layers, the stars (when any are shown) and the moon.
  ASSERT_GE(d.size(), 7u);
  EXPECT_EQ(d[0].primitive_count, 396u) << "the dome: 1188 / 3";
  EXPECT_EQ(d[0].view.m[3][0], 0.0f) << "centred on the camera";
  EXPECT_EQ(d[0].projection.m[2][2], near_projection.m[2][2]);
  EXPECT_EQ(d[0].render_states[RS_ZENABLE], static_cast<uint32_t>(ZB_FALSE));
  EXPECT_EQ(d[0].render_states[RS_FOGENABLE], 0u);
  for (size_t i = 1; i <= 5; ++i) {
    EXPECT_EQ(d[i].primitive_count, 2u) << "sun layer " << i;
    EXPECT_EQ(d[i].render_states[RS_DESTBLEND], static_cast<uint32_t>(BLEND_ONE)) << "additive";
  }
  // Each layer lies farther toward the sun.
  const vec3 toward{s.sun_matrix.m[2][0], s.sun_matrix.m[2][1], s.sun_matrix.m[2][2]};
  float last = 0;
  for (size_t i = 1; i <= 5; ++i) {
    // The third row of the sun matrix points away from the sun, so the negated dot product is the
    // layer's distance toward it. Starting from 0, the first layer too must lie more than 3.9 out.
    const float out = -(d[i].world.m[3][0] * toward.x + d[i].world.m[3][1] * toward.y + d[i].world.m[3][2] * toward.z);
    EXPECT_GT(out, last + 3.9f);
    last = out;
  }
  // The moon is taken from the back of the list, since the stars before it may or may not have
  // added a draw.
  EXPECT_EQ(d.back().primitive_count, 128u) << "the moon disc: 384 / 3";
  EXPECT_EQ(d.back().render_states[RS_LIGHTING], 1u);
  // These are read from the device after render has returned, and must match the defaults that the
  // fixture set.
  uint32_t blend = 0, cull = 0, z = 0, fog = 0;
  device->get_render_state(RS_DESTBLEND, &blend);
  device->get_render_state(RS_CULLMODE, &cull);
  device->get_render_state(RS_ZENABLE, &z);
  device->get_render_state(RS_FOGENABLE, &fog);
  EXPECT_EQ(blend, static_cast<uint32_t>(BLEND_INVSRCALPHA));
  EXPECT_EQ(cull, static_cast<uint32_t>(g_app.cull_normal));
  EXPECT_EQ(z, static_cast<uint32_t>(ZB_TRUE));
  EXPECT_EQ(fog, 1u);
  mat4 v, p;
  device->get_transform(TS_VIEW, &v);
  device->get_transform(TS_PROJECTION, &p);
  // Compared byte by byte: the matrices must be put back as they were, with no rounding from
  // computing them again.
  EXPECT_EQ(std::memcmp(&v, &view, sizeof v), 0);
  EXPECT_EQ(std::memcmp(&p, &projection, sizeof p), 0);
}

TEST_F(sky_draw_test, above_the_globe_altitude_no_dome_is_drawn) {
  sky& s = g_scene.sky;
  s.load();
  // With near_world at 0 the dome's 396 triangles are gone, and the first draw is a sun layer of
  // two triangles.
  g_app.near_world = 0;
  device->clear_recording();
  s.render(0);
  ASSERT_FALSE(draws().empty());
  EXPECT_EQ(draws()[0].primitive_count, 2u) << "the sun first";
}

TEST_F(sky_draw_test, a_visibility_of_zero_leaves_the_dome_constants_finite) {
  sky& s = g_scene.sky;
  s.load();
  g_world.fog_air = 0.0f;
  g_world.fog_alt = 1000.0f;
  g_world.camera_altitude = 20.0f;
  s.draw_dome();
  float c2[4] = {};
  device->get_pixel_shader_constant_f(2, c2, 1);
  for (float v : c2) EXPECT_TRUE(std::isfinite(v));
  EXPECT_EQ(c2[0], 1.0f) << "at least 1 m";
}

TEST_F(sky_draw_test, the_star_colour_decides_how_many_stars_are_drawn) {
  sky_test_folder folder;
  std::string catalogue = "1500\n";
  // Each line after the count holds three numbers. The remainders keep the second below 360 and
  // the third below 90.
  for (int i = 0; i < 1500; ++i) catalogue += "3 " + std::to_string(i % 360) + " " + std::to_string(i % 90) + "\n";
  catalogue += "  \n\t\n";  // white space at the end makes no extra star
  folder.write("graphics/star_map.txt", catalogue);
  stars& st = g_scene.sky.stars;
  ASSERT_TRUE(st.load());
  EXPECT_EQ(st.star_count, 1500);
  const struct {
    float colour;
    uint32_t triangles;
  } cases[] = {{0.0f, 0}, {0.5f, 512 * 2}, {1.0f, 1024 * 2}};
  g_world.fog_alt = 0.0f;  // no fog above the camera
  for (const auto& k : cases) {
    st.set_color(k.colour, k.colour, k.colour, 1.0f);
    device->clear_recording();
    st.render();
    // At colour 0 there must be no draw at all, so there is no first draw to look at.
    if (k.triangles == 0) {
      EXPECT_TRUE(draws().empty()) << k.colour;
      continue;
    }
    ASSERT_EQ(draws().size(), 1u);
    EXPECT_EQ(draws()[0].primitive_count, k.triangles) << k.colour;
    EXPECT_EQ(draws()[0].render_states[RS_AMBIENT], 0xFFFFFFFFu);
  }
  // A fog top half the visibility above the camera hides every star.
  g_world.fog_air = 1000.0f;
  // The star colour is still 1.0 from the last case, so the stars are drawn, but fog has taken
  // their ambient light down to black.
  g_world.fog_alt = 500.0f;
  g_world.camera_altitude = 0.0f;
  device->clear_recording();
  st.render();
  ASSERT_EQ(draws().size(), 1u);
  EXPECT_EQ(draws()[0].render_states[RS_AMBIENT], 0u);
  g_world.fog_air = 0.0f;  // no division by zero
  st.render();
}

TEST_F(sky_draw_test, the_bolt_runs_from_the_ground_to_the_cloud_base_in_the_flash_colour) {
  sky& s = g_scene.sky;
  g_world.cloud_base = 1200.0f;
  // The cloud base is an altitude and the vertices are relative to the shifted origin, so the
  // bolt's top is expected at 1200 - 200 = 1000.
  g_world.origin_offset.y = 200.0f;
  s.strike_x = 300.0f;
  s.strike_z = 800.0f;
  s.flash_color = 0xFF808080u;
  s.strike_texture = 6;
  device->clear_recording();
  s.render_lightning();
  ASSERT_EQ(draws().size(), 1u);
  const gfx_recorded_draw& d = draws()[0];
  EXPECT_EQ(d.primitive_type, PT_TRIANGLESTRIP);
  EXPECT_EQ(d.primitive_count, 2u);
  float ground = 0.0f;
  g_world.ground_altitude(300.0f, 800.0f, &ground);
  const auto v = d.expanded();
  ASSERT_EQ(v.size(), 4u);
  // Strip order, two corners at the ground and then two at the top. The x values are those before
  // the world matrix, whose translation of 300 and 800 carries the bolt to the strike.
  const float xs[4] = {300.0f, -300.0f, 300.0f, -300.0f};
  const float ys[4] = {ground, ground, 1000.0f, 1000.0f};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(v[i].position.x, xs[i]);
    EXPECT_FLOAT_EQ(v[i].position.y, ys[i]);
    EXPECT_EQ(v[i].diffuse, 0xFF808080u);
  }
  EXPECT_EQ(d.world.m[3][0], 300.0f);
  EXPECT_EQ(d.world.m[3][2], 800.0f);
  EXPECT_EQ(d.render_states[RS_DESTBLEND], static_cast<uint32_t>(BLEND_ONE));
  EXPECT_EQ(d.render_states[RS_FOGENABLE], 0u);
  EXPECT_EQ(d.render_states[RS_ZWRITEENABLE], 0u);
  // The recorded draw shows the states during the bolt, and these show what it leaves behind for
  // the next draw.
  uint32_t blend = 0, fog = 0, lighting = 0, z_write = 0;
  device->get_render_state(RS_DESTBLEND, &blend);
  device->get_render_state(RS_FOGENABLE, &fog);
  device->get_render_state(RS_LIGHTING, &lighting);
  device->get_render_state(RS_ZWRITEENABLE, &z_write);
  EXPECT_EQ(blend, static_cast<uint32_t>(BLEND_INVSRCALPHA));
  EXPECT_EQ(fog, 1u);
  EXPECT_EQ(lighting, 1u);
  EXPECT_EQ(z_write, 1u);
}

TEST_F(sky_draw_test, the_moon_light_replaces_light_0_only_for_the_disc) {
  sky& s = g_scene.sky;
  // Light 0 starts switched off and with a colour of its own, so the test sees both the switch and
  // the colour come back.
  s.build_moon_disc();
  gfx_light mine;
  mine.diffuse = {0.1f, 0.2f, 0.3f, 1.0f};
  device->set_light(0, &mine);
  device->light_enable(0, false);
  device->clear_recording();
  s.draw_moon();
  ASSERT_EQ(draws().size(), 1u);
  EXPECT_EQ(draws()[0].enabled_lights & 1u, 1u);
  gfx_light kept;
  // Starts as true, so the check below fails if the device does not fill it in.
  bool on = true;
  device->get_light(0, &kept);
  device->get_light_enable(0, &on);
  EXPECT_FLOAT_EQ(kept.diffuse.g, 0.2f);
  EXPECT_FALSE(on);
}

TEST_F(sky_draw_test, earth_textures_load_once_per_scenery_with_their_status_lines) {
  globe& g = g_scene.globe;
  g.init_device_objects();
  g_world.camera_altitude = 20000.0f;
  g_world.now_ms = 5000;
  g.update();
  EXPECT_EQ(g.textures_loaded, 1);
  EXPECT_STREQ(g_world.progress_text, "Loading Earth Puffs") << "the last of the eight lines";
  EXPECT_GT(g.triangle_count, 0) << "the cap built on the first update at altitude";
  // Emptied so that a second loading would show by writing its status line again.
  std::strcpy(g_world.progress_text, "");
  g_world.now_ms = 5500;
  const int32_t built = g.last_build;
  g.update();
  EXPECT_STREQ(g_world.progress_text, "") << "loaded once";
  EXPECT_EQ(g.last_build, built) << "rebuilt at most once a second";
  // 5500 came half a second after the build at 5000 and left it alone; 6100 is 1100 ms after it,
  // so a new build is due.
  g_world.now_ms = 6100;
  g.update();
  EXPECT_EQ(g.last_build, 6100);
  g.release_textures();
  EXPECT_EQ(g.textures_loaded, 0);
  // The clock has not moved since the last update, and the textures must load all the same.
  g.update();
  EXPECT_STREQ(g_world.progress_text, "Loading Earth Puffs") << "loaded again for the next scenery";
}
