// The overlay object: fonts and font kinds, text operations and the text
// scale, the clip rectangle, resource pictures and texts, the start-up
// screens and the GDI helpers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "app/d3d_font.h"
#include "app/globals.h"
#include "app/overlay.h"
#include "platform/canvas/canvas.h"
#include "platform/fs/fs.h"
#include "platform/gfx/gfx_device.h"
#include "platform/gfx/gfx_loader.h"
#include "platform/gfx/gfx_system.h"
#include "platform/image/image.h"
#include "platform/math/math.h"
#include "support_folder.h"
#include "support_overlay.h"

namespace {

using overlay_test = overlay_fixture;

}  // namespace

TEST_F(overlay_test, font_kinds_choose_sizes_and_styles) {
  struct row {
    int32_t kind;
    uint32_t height, flags;
  } rows[] = {{0, 16, 0}, {1, 16, 1}, {2, 16, 4}, {3, 24, 1}, {4, 18, 1}, {5, 12, 0}, {6, 36, 1}};
  for (const row& r : rows) {
    texture_font* f = o->font_of_kind(r.kind);
    ASSERT_NE(f, nullptr) << r.kind;
    EXPECT_EQ(f->height, r.height) << r.kind;
    EXPECT_EQ(f->flags, r.flags) << r.kind;
    EXPECT_STREQ(f->name, "NULL");
    EXPECT_NE(std::find(o->font_set_a.begin(), o->font_set_a.end(), f), o->font_set_a.end());
  }
  EXPECT_EQ(o->font_of_kind(7), nullptr);
  EXPECT_EQ(o->font_of_kind(-1), nullptr);

  // Set B holds fonts of the same kinds; the active pointers follow the set.
  o->use_font_set_b();
  for (const row& r : rows) {
    texture_font* f = o->font_of_kind(r.kind);
    EXPECT_EQ(f->height, r.height);
    EXPECT_NE(std::find(o->font_set_b.begin(), o->font_set_b.end(), f), o->font_set_b.end());
  }
  o->use_font_set_a();
  EXPECT_NE(std::find(o->font_set_a.begin(), o->font_set_a.end(), o->font_of_kind(0)), o->font_set_a.end());
}

TEST_F(overlay_test, a_kind_out_of_range_touches_no_batch) {
  for (int k = 0; k < overlay_font_kinds; ++k) o->begin_text(k);
  o->batch_text(0, 0, "text", 0xFFFFFFFFu, 1, 1, 7);
  o->batch_text_box_font(0, 0, 1, 1, "text", 0xFFFFFFFFu, 1, 1, 7, 0);
  o->draw_text_box_font(0, 0, 1, 1, "text", 0xFFFFFFFFu, 1, 1, -1, 0);
  for (int k = 0; k < overlay_font_kinds; ++k) EXPECT_EQ(o->font_of_kind(k)->batch_triangles, 0);
  for (int k = 0; k < overlay_font_kinds; ++k) o->flush_text(k);
  EXPECT_TRUE(draws().empty());
}

TEST_F(overlay_test, colours_pack_each_channel_truncated) {
  EXPECT_EQ(pack_overlay_colour(1.0f, 0.5f, 0.0f, 1.0f), 0xFFFF7F00u);
  EXPECT_EQ(pack_overlay_colour(0, 0, 0, 1), 0xFF000000u);
  EXPECT_EQ(pack_overlay_colour(1, 1, 1, 0), 0x00FFFFFFu);
  o->begin_text(0);
  o->batch_text_box(0, 0, 1, 1, "A", 1.0f, 0.5f, 0.0f, 1.0f, false, 0);
  o->flush_text(0);
  ASSERT_EQ(draws().size(), 1u);
  EXPECT_EQ(draws()[0].vertex(0).diffuse, 0xFFFF7F00u);
}

TEST_F(overlay_test, fonts_render_at_half_and_quarter_of_the_clamped_base_scale) {
  struct row {
    float base_y;
    float scale_a;
    float cell_16;  // pixel cell of the 16-pixel fonts of set A
  } rows[] = {
      {2.0f, 1.0f, 16},     // 1280 x 960
      {1.0f, 0.5f, 12},     // 640 x 480: 8 pixels, raised to the 12-pixel minimum
      {3.0f, 1.125f, 18},   // 2560 x 1440: the scale 3 is clamped to 2.25
      {0.5f, 0.5f, 12},     // below 1 the scale stays at 1
  };
  for (const row& r : rows) {
    o->base_text_scale_y = r.base_y;
    o->create_fonts();
    for (texture_font* f : o->font_set_a) EXPECT_FLOAT_EQ(f->scale, r.scale_a) << r.base_y;
    for (texture_font* f : o->font_set_b) EXPECT_FLOAT_EQ(f->scale, r.scale_a / 2) << r.base_y;
    const auto& space = o->font_of_kind(0)->glyph(' ');
    EXPECT_FLOAT_EQ((space[3] - space[1]) * static_cast<float>(o->font_of_kind(0)->texture_height), r.cell_16);
  }
}

TEST_F(overlay_test, device_objects_load_the_loading_picture_and_the_fonts) {
  o->base_text_scale_x = o->base_text_scale_y = 1;
  EXPECT_TRUE(o->create_device_objects());
  ASSERT_NE(o->splash_texture, nullptr);
  gfx_surface_desc desc;
  o->splash_texture->get_level_desc(0, &desc);
  EXPECT_EQ(desc.width, 640u);
  EXPECT_EQ(desc.height, 480u);
  for (texture_font* f : o->font_set_a) EXPECT_NE(f->texture, nullptr);
  for (texture_font* f : o->font_set_b) EXPECT_NE(f->texture, nullptr);
  o->release();
  EXPECT_EQ(o->splash_texture, nullptr);
  for (int k = 0; k < overlay_font_kinds; ++k) {
    EXPECT_EQ(o->font_of_kind(k), nullptr);
    EXPECT_EQ(o->font_set_a[k], nullptr);
    EXPECT_EQ(o->font_set_b[k], nullptr);
  }
  // Text operations after the release do nothing.
  o->batch_text(0, 0, "x", 0xFFFFFFFFu, 1, 1, 0);
  o->draw_text_box(0, 0, 1, 1, "x", 1, 1, 1, 1, false, 0);
  EXPECT_TRUE(draws().empty());

  // A scene started again after its shut-down makes the device objects
  // again: the fonts come back with them, textures made, set A in use.
  EXPECT_TRUE(o->create_device_objects());
  for (int k = 0; k < overlay_font_kinds; ++k) {
    ASSERT_NE(o->font_set_a[k], nullptr);
    ASSERT_NE(o->font_set_b[k], nullptr);
    EXPECT_NE(o->font_set_a[k]->texture, nullptr);
    EXPECT_NE(o->font_set_b[k]->texture, nullptr);
    EXPECT_NE(o->font_of_kind(k), nullptr);
    EXPECT_NE(std::find(o->font_set_a.begin(), o->font_set_a.end(), o->font_of_kind(k)), o->font_set_a.end());
  }
}

TEST_F(overlay_test, text_scale_follows_the_world_axes) {
  o->base_text_scale_x = 2.0f;
  o->base_text_scale_y = 1.5f;
  mat4 world = mat4_scaling(4.0f, 0.5f, 1.0f);
  device->set_transform(TS_WORLD, &world);
  o->fit_text_scale();
  EXPECT_FLOAT_EQ(o->effective_text_scale_x, 0.5f);
  EXPECT_FLOAT_EQ(o->effective_text_scale_y, 3.0f);
  // A turned axis keeps its length.
  world = mat4_rotation_z(0.7f);
  device->set_transform(TS_WORLD, &world);
  o->fit_text_scale();
  EXPECT_FLOAT_EQ(o->effective_text_scale_x, 2.0f);
  EXPECT_FLOAT_EQ(o->effective_text_scale_y, 1.5f);
}

TEST_F(overlay_test, text_operations_scale_the_glyphs) {
  // One glyph 8 texels wide on a 256 texture at 640 x 480: 0.025 units at scale 1.
  texture_font* f = o->font_of_kind(0);
  f->texture_width = f->texture_height = 256;
  for (auto& g : f->glyphs) g = {0, 0, 8.0f / 256, 16.0f / 256};
  o->effective_text_scale_x = 2.0f;
  o->effective_text_scale_y = 3.0f;
  struct row {
    const char* name;
    void (*draw)(overlay&);
    float width, height;  // of one glyph in units
  } rows[] = {
      {"batch_text", [](overlay& ov) {
         ov.begin_text(0);
         ov.batch_text(0, 0, "A", 0xFFFFFFFFu, 1.5f, 0.5f, 0);
         ov.flush_text(0);
       }, 0.025f * 2 * 1.5f, (1.0f / 15) * 3 * 0.5f},
      {"draw_text_box", [](overlay& ov) { ov.draw_text_box(0, 0, 1, 1, "A", 1, 1, 1, 1, false, 0); },
       0.025f * 2, (1.0f / 15) * 3},
      {"draw_text_box_sized", [](overlay& ov) { ov.draw_text_box_sized(0, 0, 1, 1, "A", 0xFFFFFFFFu, 2.0f, false, 0); },
       0.025f * 0.75f * 2 * 2, (1.0f / 15) * 0.56f * 2 * 3},
      {"draw_text_box_font", [](overlay& ov) { ov.draw_text_box_font(0, 0, 1, 1, "A", 0xFFFFFFFFu, 0.5f, 2, 0, 0); },
       0.025f * 0.5f * 2, (1.0f / 15) * 2 * 3},
  };
  for (const row& r : rows) {
    device->clear_recording();
    r.draw(*o);
    ASSERT_EQ(draws().size(), 1u) << r.name;
    const auto v = draws()[0].expanded();
    EXPECT_NEAR(v[2].position.x - v[0].position.x, r.width, 1e-5) << r.name;
    EXPECT_NEAR(v[1].position.y - v[0].position.y, r.height, 1e-5) << r.name;
  }
  // The bold forms use kind 1.
  o->begin_text(1);
  o->batch_text_box(0, 0, 1, 1, "AB", 1, 1, 1, 1, true, 0);
  EXPECT_EQ(o->font_of_kind(1)->batch_triangles, 4);
}

TEST_F(overlay_test, clip_rectangle_planes_follow_the_world_transform) {
  auto check_planes = [&](const mat4& world, const char* what) {
    device->set_transform(TS_WORLD, &world);
    o->set_clip_rect(-0.5f, -0.25f, 0.5f, 0.75f);
    uint32_t mask = 0;
    device->get_render_state(RS_CLIPPLANEENABLE, &mask);
    EXPECT_EQ(mask, 15u);
    // Points in the rectangle's own coordinates, taken into world space,
    // keep every plane non-negative inside and one negative outside.
    struct probe {
      float x, y;
      bool inside;
    } probes[] = {{0, 0, true},     {-0.49f, 0.74f, true}, {0.49f, -0.24f, true}, {-0.51f, 0, false},
                  {0.51f, 0, false}, {0, -0.26f, false},   {0, 0.76f, false}};
    for (const probe& p : probes) {
      const vec3 w = vec3_transform_coord({p.x, p.y, 0}, world);
      bool inside = true;
      for (uint32_t i = 0; i < 4; ++i) {
        float pl[4];
        device->get_clip_plane(i, pl);
        if (pl[0] * w.x + pl[1] * w.y + pl[2] * w.z + pl[3] < 0) inside = false;
      }
      EXPECT_EQ(inside, p.inside) << what << " at " << p.x << ", " << p.y;
    }
    o->clear_clip_rect();
    device->get_render_state(RS_CLIPPLANEENABLE, &mask);
    EXPECT_EQ(mask, 0u);
  };
  check_planes(mat4_identity(), "identity");
  mat4 turned = mat4_multiply(mat4_scaling(2.0f, 0.5f, 1.0f), mat4_rotation_z(0.6f));
  turned.m[3][0] = 0.3f;
  turned.m[3][1] = -0.2f;
  check_planes(turned, "turned, scaled and moved");

  // With the identity the planes are the rectangle's edges themselves.
  const mat4 identity = mat4_identity();
  device->set_transform(TS_WORLD, &identity);
  o->set_clip_rect(-0.5f, -0.25f, 0.5f, 0.75f);
  const float expected[4][4] = {{0, 1, 0, 0.25f}, {0, -1, 0, 0.75f}, {1, 0, 0, 0.5f}, {-1, 0, 0, 0.5f}};
  for (uint32_t i = 0; i < 4; ++i) {
    float pl[4];
    device->get_clip_plane(i, pl);
    for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(pl[k], expected[i][k]) << "plane " << i;
  }
}

TEST_F(overlay_test, resource_texel_rewrites) {
  // B, G, R, A bytes in; the rewritten texel out.
  struct row {
    int32_t type;
    uint32_t in, out;
  } rows[] = {
      {2, 0xFFFFFFFFu, 0xFFFFFFFFu}, {2, 0xFF000000u, 0x00FFFFFFu}, {2, 0xFF306090u, 0x60FFFFFFu},
      {3, 0xFF000000u, 0x00000000u}, {3, 0xFF102030u, 0xC0102030u}, {3, 0x00808080u, 0xFF808080u},
      {4, 0xFF000000u, 0xFF000000u}, {4, 0xFFFFFFFFu, 0x80FFFFFFu}, {4, 0x00C0C0C0u, 0xDEC0C0C0u},
      {5, 0x12345678u, 0x12345678u}, {1, 0x12345678u, 0x12345678u},
  };
  for (const row& r : rows) {
    uint32_t texels[2] = {r.in, r.in};
    rewrite_resource_texels(reinterpret_cast<uint8_t*>(texels), 4, 1, 2, r.type);
    EXPECT_EQ(texels[0], r.out) << r.type << " " << std::hex << r.in;
    EXPECT_EQ(texels[1], r.out);
  }
}

TEST_F(overlay_test, resource_textures_by_load_type) {
  // Type 0 in the picture's own format (no alpha in the file), type 1 with
  // a one-bit alpha, types 2 to 4 rewritten from the same texels.
  gfx_texture* plain = nullptr;
  ASSERT_TRUE(o->load_resource_texture(loading_image_id, &plain, 0));
  EXPECT_EQ(plain->get_format(), FMT_X8R8G8B8);
  EXPECT_EQ(plain->get_level_count(), 1u);
  image picture, argb;
  ASSERT_EQ(gfx_texture_to_image(plain, picture), S_OK);
  ASSERT_EQ(image_convert(picture, FMT_A8R8G8B8, argb), S_OK);
  const auto* source = reinterpret_cast<const uint32_t*>(argb.data(0, 0));

  gfx_texture* slot = nullptr;
  ASSERT_TRUE(o->load_resource_texture(loading_image_id, &slot, 1));
  EXPECT_EQ(slot->get_format(), FMT_A1R5G5B5);
  for (int32_t type : {2, 3, 4, 9}) {
    gfx_texture* previous = slot;
    previous->add_ref();
    ASSERT_TRUE(o->load_resource_texture(loading_image_id, &slot, type)) << type;
    // The slot's old texture was let go of.
    EXPECT_EQ(previous->release(), 0u);
    EXPECT_EQ(slot->get_format(), FMT_A8R8G8B8);
    image got;
    ASSERT_EQ(gfx_texture_to_image(slot, got), S_OK);
    const auto* t = reinterpret_cast<const uint32_t*>(got.data(0, 0));
    for (size_t i : {size_t{0}, size_t{640 * 20 + 300}, size_t{640 * 300 + 470}, size_t{640 * 479 + 639}}) {
      uint32_t expected = source[i];
      rewrite_resource_texels(reinterpret_cast<uint8_t*>(&expected), 4, 1, 1, type);
      EXPECT_EQ(t[i], expected) << "type " << type << " texel " << i;
    }
  }
  slot->release();
  plain->release();

  // A missing resource empties the slot and fails.
  gfx_texture* other = nullptr;
  ASSERT_TRUE(o->load_resource_texture(loading_image_id, &other, 0));
  EXPECT_FALSE(o->load_resource_texture(4242, &other, 0));
  EXPECT_EQ(other, nullptr);
}

TEST_F(overlay_test, missing_text_resource_leaves_the_buffer) {
  char buffer[8] = "keep";
  EXPECT_FALSE(o->load_text_resource(4242, buffer, sizeof buffer));
  EXPECT_STREQ(buffer, "keep");
}

TEST_F(overlay_test, text_resources_are_cut_to_the_buffer) {
  // The About text is far longer than 16 bytes.
  char buffer[16];
  std::memset(buffer, 'x', sizeof buffer);
  ASSERT_TRUE(o->load_text_resource(175, buffer, sizeof buffer));
  EXPECT_EQ(std::strlen(buffer), 15u);
  char none[4] = "abc";
  EXPECT_FALSE(o->load_text_resource(175, none, 0));
  EXPECT_STREQ(none, "abc");
}

TEST_F(overlay_test, reloaded_textures_take_the_file_format_or_sixteen_bits) {
  private_working_folder folder;
  ASSERT_TRUE(folder.enter("korrin_overlay"));
  const std::string& root = folder.root;
  std::filesystem::create_directory(root + "/scenery");
  image img;
  ASSERT_EQ(image_create(img, image_resource_type::texture, FMT_A8R8G8B8, 8, 4, 1, 1), S_OK);
  ASSERT_EQ(image_write_file((root + "/scenery/map.png").c_str(), img, image_file_format::png), S_OK);
  ASSERT_EQ(image_write_file((root + "/scenery/map.bmp").c_str(), img, image_file_format::bmp), S_OK);

  gfx_texture* slot = nullptr;
  EXPECT_TRUE(o->reload_texture("scenery\\map.png", &slot));
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(slot->get_level_count(), 1u);
  EXPECT_TRUE(slot->get_format() == FMT_A8R8G8B8 || slot->get_format() == FMT_X8R8G8B8);
  EXPECT_TRUE(o->reload_texture("scenery\\map.bmp", &slot));
  EXPECT_EQ(slot->get_format(), FMT_R5G6B5);
  g_app.log_text[0] = 0;
  EXPECT_FALSE(o->reload_texture("scenery\\none.jpg", &slot));
  EXPECT_EQ(slot, nullptr);
  EXPECT_NE(std::strstr(g_app.log_text, "Failed to load scenery\\none.jpg"), nullptr);
}

TEST(overlay_gdi, overlay_units_to_picture_pixels) {
  struct row {
    float v;
    int32_t x, y, length, flipped;
  } rows[] = {
      {-1.0f, 0, 480, -240, 240}, {1.0f, 640, 0, 240, -240}, {0.0f, 320, 240, 0, 0},
      // Truncated towards zero, not rounded down.
      {-1.001f, 0, 480, -240, 240}, {0.5f, 480, 120, 120, -120}, {-1.01f, -3, 482, -242, 242},
  };
  for (const row& r : rows) {
    EXPECT_EQ(overlay::gdi_x(r.v), r.x) << r.v;
    EXPECT_EQ(overlay::gdi_y(r.v), r.y) << r.v;
    EXPECT_EQ(overlay::gdi_length(r.v), r.length) << r.v;
    EXPECT_EQ(overlay::gdi_length_flipped(r.v), r.flipped) << r.v;
  }
  EXPECT_EQ(overlay::gdi_y(1.0f), 0);
  EXPECT_GE(overlay::tick_ms(), 0);
}

// ---------------------------------------------------------------- start-up screens

TEST_F(overlay_test, loading_screen_draws_one_frame_a_status_line) {
  o->base_text_scale_x = o->base_text_scale_y = 1;
  ASSERT_TRUE(o->create_device_objects());
  device->clear_recording();
  // Not yet begun: nothing is drawn.
  o->draw_loading_screen("Loading Textures");
  EXPECT_TRUE(draws().empty());

  o->begin_loading_screen();
  EXPECT_TRUE(o->loading_screen_active);
  EXPECT_EQ(o->progress, 0);
  // Twelve seconds since the last frame: the bar shows two, not a full one.
  // The real clock runs on while the frame is drawn, so the expected value
  // is taken from the tick the frame read, not from a fixed margin.
  const int32_t start = overlay::tick_ms() - 12000;
  o->tick_last = start;
  o->draw_loading_screen("Loading Textures");
  EXPECT_EQ(o->progress, (o->tick_now - start) % 10000);
  EXPECT_EQ(o->tick_last, o->tick_now);

  // Picture, panel gradient, bevel, text, bar, bevel, percentage.
  ASSERT_EQ(draws().size(), 7u);
  const auto& picture = draws()[0];
  EXPECT_EQ(picture.textures[0], o->splash_texture);
  EXPECT_EQ(picture.sampler_states[0][SAMP_MINFILTER], TEXF_POINT);
  EXPECT_FLOAT_EQ(picture.vertex(0).position.x, -1.0f);
  EXPECT_FLOAT_EQ(picture.vertex(0).position.y, -1.0f);
  EXPECT_FLOAT_EQ(picture.vertex(0).tex[0].y, 0.999f);
  EXPECT_FLOAT_EQ(picture.vertex(2).tex[0].x, 0.999f);
  EXPECT_EQ(picture.render_states[RS_ZENABLE], ZB_FALSE);
  EXPECT_EQ(picture.render_states[RS_LIGHTING], 0u);
  EXPECT_EQ(picture.render_states[RS_CULLMODE], CULL_NONE);
  EXPECT_EQ(draws()[1].vertex(0).diffuse, 0x40FFFFFFu);
  EXPECT_EQ(draws()[1].vertex(2).diffuse, 0xC0FFFFFFu);
  EXPECT_EQ(draws()[2].primitive_type, PT_LINELIST);
  EXPECT_EQ(draws()[3].fvf, font_vertex_fvf);
  EXPECT_EQ(draws()[3].vertex(0).diffuse, 0xFF000000u);
  // The bar ends at progress / 10000 - 0.5.
  const auto& bar = draws()[4];
  EXPECT_NEAR(bar.vertex(1).position.x, static_cast<float>(o->progress) / 10000.0f - 0.5f, 1e-6);
  EXPECT_EQ(bar.vertex(0).diffuse, 0xFF00FFFFu);
  EXPECT_EQ(bar.vertex(2).diffuse, 0xFF0000C0u);
  // "20%": three glyphs.
  EXPECT_EQ(draws()[6].primitive_count, 6u);
  EXPECT_FLOAT_EQ(draws()[6].vertex(0).tex[0].x, o->font_of_kind(1)->glyph('2')[0]);
  EXPECT_EQ(draws()[0].view.m[0][0], 1.0f);

  // Beginning again changes nothing; ending resets the bar.
  const int32_t before = o->progress;
  o->begin_loading_screen();
  EXPECT_EQ(o->progress, before);
  o->end_loading_screen();
  EXPECT_FALSE(o->loading_screen_active);
  EXPECT_EQ(o->progress, 0);
}

TEST_F(overlay_test, loading_screen_view_fits_the_viewport) {
  use_viewport(1280, 960);
  o->base_text_scale_x = o->base_text_scale_y = 2;
  ASSERT_TRUE(o->create_device_objects());
  device->clear_recording();
  o->begin_loading_screen();
  o->draw_loading_screen("x");
  ASSERT_FALSE(draws().empty());
  // 640 / 1280 and 480 / 960: the picture from (-2, -2) to (2, 2) fills the view.
  EXPECT_FLOAT_EQ(draws()[0].view.m[0][0], 0.5f);
  EXPECT_FLOAT_EQ(draws()[0].view.m[1][1], 0.5f);
  EXPECT_FLOAT_EQ(draws()[0].vertex(2).position.x, 2.0f);
  EXPECT_FLOAT_EQ(o->effective_text_scale_x, 2.0f);
  device->clear_recording();
  o->draw_loading_objects_screen();
  ASSERT_EQ(draws().size(), 4u);
  EXPECT_EQ(draws()[0].vertex(0).diffuse, 0xFFFFFFFFu);
  EXPECT_EQ(draws()[2].primitive_type, PT_LINESTRIP);
  EXPECT_EQ(draws()[3].primitive_count, 2u * 27u);  // "Loading Visible Objects  0%"
}

TEST_F(overlay_test, splash_chooses_the_screen_by_the_direct3d_object) {
  // With the Direct3D object: the loading screen, with the default states;
  // closing ends it.
  g_app.direct3d = gfx_create_system(32);
  ASSERT_NE(g_app.direct3d, nullptr);
  device->set_render_state(RS_ALPHABLENDENABLE, 0);
  o->show_splash();
  EXPECT_TRUE(o->loading_screen_active);
  EXPECT_FALSE(o->gdi_splash_open);
  uint32_t blend = 0;
  device->get_render_state(RS_ALPHABLENDENABLE, &blend);
  EXPECT_EQ(blend, 1u);
  o->close_splash();
  EXPECT_FALSE(o->loading_screen_active);
  g_app.direct3d->release();
  g_app.direct3d = nullptr;

  // Before it exists: the GDI splash, which takes the status lines.
  g_app.device = nullptr;
  o->show_splash();
  EXPECT_TRUE(o->gdi_splash_open);
  EXPECT_FALSE(o->loading_screen_active);
  o->show_status_line("Initializing Device");
  o->close_splash();
  EXPECT_FALSE(o->gdi_splash_open);
  EXPECT_EQ(o->memory_dc, nullptr);
  g_app.device = device;

  // Neither open: closing resets the bar and the clock.
  o->progress = 1234;
  o->tick_last = -5;
  o->close_splash();
  EXPECT_EQ(o->progress, 0);
  EXPECT_GE(o->tick_last, 0);
  // A status line with neither screen open draws nothing.
  device->clear_recording();
  o->show_status_line("Loading");
  EXPECT_TRUE(draws().empty());
}

TEST_F(overlay_test, gdi_splash_writes_each_status_line_into_its_strip) {
  o->open_gdi_splash();
  ASSERT_NE(o->memory_dc, nullptr);
  canvas* first = o->memory_dc;
  ASSERT_EQ(first->width(), 480);
  ASSERT_EQ(first->height(), 320);
  // Opening twice keeps the first picture.
  o->open_gdi_splash();
  EXPECT_EQ(o->memory_dc, first);

  const colorref strip = rgb(0x27, 0x42, 0x83);
  auto white_in_strip = [&] {
    int n = 0;
    for (int y = 299; y < 319; ++y)
      for (int x = 40; x < 220; ++x) n += first->get_pixel(x, y) == rgb(255, 255, 255);
    return n;
  };
  o->draw_gdi_splash_text("Loading Sounds");
  EXPECT_EQ(first->get_pixel(5, 300), strip);
  EXPECT_EQ(first->get_pixel(219, 318), strip);
  const int long_line = white_in_strip();
  EXPECT_GT(long_line, 20);
  // The next line replaces the previous one in the same strip.
  o->draw_gdi_splash_text("I");
  EXPECT_LT(white_in_strip(), long_line / 3);
  // The picture above the strip is bitmap 470: not the strip colour everywhere.
  EXPECT_NE(first->get_pixel(240, 60), first->get_pixel(240, 250));
  o->close_gdi_splash();
  EXPECT_EQ(o->memory_dc, nullptr);
  EXPECT_EQ(o->splash_font, nullptr);
  // Drawing while closed is ignored.
  o->draw_gdi_splash_text("late");
}
