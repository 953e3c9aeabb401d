// Texture fonts: layout with fixed metrics (alignment, wrapping, centre
// clipping, extents, character index at a point), the batch, glyph
// rasterising and the font cache files.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/d3d_font.h"
#include "app/globals.h"
#include "platform/fs/fs.h"
#include "platform/gfx/gfx_device.h"
#include "support_folder.h"
#include "support_overlay.h"

namespace {

// Fixed metrics on a 256 x 256 texture: every glyph is 16 texels high in a
// cell of its own (32 cells a row), 8 texels wide, the space and 'i' 4 wide.
// At 640 x 480 and scale 1 a glyph is 0.025 units wide (0.0125 for the
// narrow ones) and 1/15 high; a line is 2.5 x 16 / 480 = 1/12 lower.
constexpr float cell_u = 8.0f / 256.0f;
constexpr float cell_v = 16.0f / 256.0f;

float texel_width(int code) { return code == ' ' || code == 'i' ? 4.0f : 8.0f; }

std::array<float, 4> fixed_glyph(int code) {
  const float u = static_cast<float>(code % 32) * cell_u, v = static_cast<float>(code / 32) * cell_v;
  return {u, v, u + texel_width(code) / 256.0f, v + cell_v};
}

// Units as the layout computes them.
float width_of(int code) { return (fixed_glyph(code)[2] - fixed_glyph(code)[0]) * 256.0f * 2.0f * 1.0f / 640.0f; }
const float glyph_h = (cell_v * 256.0f) * 2.0f / 480.0f;
const float line_step = 2.5f * cell_v * 256.0f / 480.0f;

struct font_layout : null_device_fixture {
  std::unique_ptr<texture_font> font;
  void SetUp() override {
    null_device_fixture::SetUp();
    font = std::make_unique<texture_font>("NULL", 16, 0);
    font->texture_width = font->texture_height = 256;
    for (int c = 32; c < 256; ++c) font->glyphs[c - 32] = fixed_glyph(c);
  }
  // Lays out through the batch and returns the drawn vertices.
  std::vector<gfx_decoded_vertex> batch_in_rect(float x1, float y1, float x2, float y2, const char* text,
                                                uint32_t flags, float dx = 0, float dy = 0) {
    device->clear_recording();
    font->begin_batch();
    font->batch_text_in_rect(x1, y1, x2, y2, text, flags, dx, dy, 1, 1, 0xFF102030u);
    font->flush_batch();
    if (draws().empty()) return {};
    return draws().back().expanded();
  }
};

// The lower-left corners of the glyphs drawn (every sixth vertex).
std::vector<std::pair<float, float>> glyph_origins(const std::vector<gfx_decoded_vertex>& v) {
  std::vector<std::pair<float, float>> out;
  for (size_t i = 0; i < v.size(); i += 6) out.push_back({v[i].position.x, v[i].position.y});
  return out;
}

}  // namespace

TEST_F(font_layout, glyph_quad_has_six_vertices_with_its_texture_rectangle) {
  auto v = batch_in_rect(0, 0, 1, 1, "Ai", 0, 0.1f, 0.2f);
  ASSERT_EQ(draws().size(), 1u);
  EXPECT_EQ(draws()[0].primitive_type, PT_TRIANGLELIST);
  EXPECT_EQ(draws()[0].primitive_count, 4u);
  EXPECT_EQ(draws()[0].fvf, FVF_XYZ | FVF_DIFFUSE | FVF_TEX1);
  EXPECT_EQ(draws()[0].stride, 24u);
  ASSERT_EQ(v.size(), 12u);
  const float x = 0.1f, y = 0.2f, w = width_of('A'), h = glyph_h;
  const auto g = fixed_glyph('A');
  // (x, y; u, v) in writing order: two triangles of one quad.
  const float expected[6][4] = {{x, y, g[0], g[3]},     {x, y + h, g[0], g[1]}, {x + w, y, g[2], g[3]},
                                {x + w, y + h, g[2], g[1]}, {x + w, y, g[2], g[3]}, {x, y + h, g[0], g[1]}};
  for (int i = 0; i < 6; ++i) {
    EXPECT_NEAR(v[i].position.x, expected[i][0], 1e-6) << i;
    EXPECT_NEAR(v[i].position.y, expected[i][1], 1e-6) << i;
    EXPECT_EQ(v[i].position.z, 0.0f);
    EXPECT_FLOAT_EQ(v[i].tex[0].x, expected[i][2]) << i;
    EXPECT_FLOAT_EQ(v[i].tex[0].y, expected[i][3]) << i;
    EXPECT_EQ(v[i].diffuse, 0xFF102030u);
  }
  // The second glyph starts where the first ends and is narrower.
  EXPECT_NEAR(v[6].position.x, x + w, 1e-6);
  EXPECT_NEAR(v[8].position.x, x + w + width_of('i'), 1e-6);
}

TEST_F(font_layout, the_quad_store_is_made_by_the_first_text_and_then_kept) {
  // Fonts that never draw hold no store; text drawn at once makes it too.
  EXPECT_EQ(font->vertices, nullptr);
  texture_font other("NULL", 16, 0);
  other.texture_width = other.texture_height = 256;
  for (int c = 32; c < 256; ++c) other.glyphs[c - 32] = fixed_glyph(c);
  other.draw_text_in_rect(0, 0, 1, 1, "ab", 0, 0, 0, 1, 1, 0xFFFFFFFFu);
  EXPECT_NE(other.vertices, nullptr);
  EXPECT_EQ(draws().size(), 1u);

  ASSERT_EQ(batch_in_rect(0, 0, 1, 1, "abc", 0).size(), 18u);
  const font_vertex* store = font->vertices.get();
  ASSERT_NE(store, nullptr);
  ASSERT_EQ(batch_in_rect(0, 0, 1, 1, "de", 0).size(), 12u);
  EXPECT_EQ(font->vertices.get(), store);
}

TEST_F(font_layout, placement_follows_the_first_flag_that_is_set) {
  // "AB": 16 texels wide and 16 high, so half its size is 16/640 by 16/480.
  const float half_w = 16.0f / 640.0f, half_h = 16.0f / 480.0f;
  struct row {
    uint32_t flags;
    float x, y;
  } rows[] = {
      {0, 0.01f, 0.02f},                           // anchored at the first corner plus the offset
      {text_centred, 0.2f - half_w, 0.1f - half_h},  // centred both ways
      {text_vertical_centred, 0.0f, 0.1f - half_h},
      {text_top_centred, 0.2f - half_w, 0.2f - half_h},
      {text_centred | text_vertical_centred, 0.2f - half_w, 0.1f - half_h},
      {text_vertical_centred | text_top_centred, 0.0f, 0.1f - half_h},
  };
  for (const row& r : rows) {
    auto v = batch_in_rect(0, 0, 0.4f, 0.2f, "AB", r.flags, 0.01f, 0.02f);
    ASSERT_EQ(v.size(), 12u) << r.flags;
    EXPECT_NEAR(v[0].position.x, r.x, 1e-6) << r.flags;
    EXPECT_NEAR(v[0].position.y, r.y, 1e-6) << r.flags;
  }
}

TEST_F(font_layout, first_corner_snaps_to_the_pixel_grid_towards_zero) {
  for (float x : {0.3001f, -0.3001f, 0.7777f}) {
    font->begin_batch();
    font->batch_text_in_rect(x, x, 2, 2, "A", 0, 0, 0, 1, 1, 0xFFFFFFFFu);
    const float sx = x - std::fmod(x, 1.001f / 640.0f), sy = x - std::fmod(x, 1.001f / 480.0f);
    EXPECT_FLOAT_EQ(g_last_batched_text.start_x, sx);
    EXPECT_FLOAT_EQ(g_last_batched_text.start_y, sy);
    EXPECT_LE(std::fabs(sx), std::fabs(x));
    EXPECT_LT(std::fabs(x - sx), 1.001f / 640.0f);
  }
}

TEST_F(font_layout, new_line_and_control_codes) {
  // Code 10 goes back to the start x one line lower; other control codes
  // neither draw nor advance.
  auto o = glyph_origins(batch_in_rect(0, 0, 1, 1, "A\nB\tC", 0, 0.1f, 0.5f));
  ASSERT_EQ(o.size(), 3u);
  EXPECT_NEAR(o[1].first, 0.1f, 1e-6);
  EXPECT_NEAR(o[1].second, 0.5f - line_step, 1e-6);
  EXPECT_NEAR(o[2].first, 0.1f + width_of('B'), 1e-6);

  // A text of control codes only draws nothing; a lone new line moves the pen.
  EXPECT_TRUE(batch_in_rect(0, 0, 1, 1, "\t\r\x01", 0).empty());
  font->begin_batch();
  font->batch_text_at(0, 0.5f, "\n", 0xFFFFFFFFu, 1, 1);
  EXPECT_EQ(font->batch_triangles, 0);
  EXPECT_NEAR(g_last_batched_text.end_y, g_last_batched_text.start_y - line_step, 1e-6);
  EXPECT_TRUE(batch_in_rect(0, 0, 1, 1, "", 0).empty());
}

TEST_F(font_layout, glyph_centre_on_the_edge_is_drawn_and_one_beyond_still_advances) {
  const float w = width_of('A');
  const float edge = w + w / 2;  // the centre of the second glyph
  auto o = glyph_origins(batch_in_rect(0, 0, edge, 1, "AAA", 0));
  EXPECT_EQ(o.size(), 2u);
  // Just inside the centre of the second glyph: only the first is drawn, yet
  // the pen has passed all three.
  font->begin_batch();
  font->batch_text_in_rect(0, 0, std::nextafter(edge, 0.0f), 1, "AAA", 0, 0, 0, 1, 1, 0xFFFFFFFFu);
  EXPECT_EQ(font->batch_triangles, 2);
  EXPECT_NEAR(g_last_batched_text.end_x, 3 * w, 1e-6);
  // The vertical test is the same: a glyph whose centre lies above the top is dropped.
  EXPECT_TRUE(batch_in_rect(0, 0, 1, glyph_h / 2 - 0.001f, "A", 0).empty());
  EXPECT_EQ(batch_in_rect(0, 0, 1, glyph_h / 2, "A", 0).size(), 6u);
}

TEST_F(font_layout, word_wrap_breaks_at_a_space_and_drops_it) {
  // The rectangle is 0.09 wide, from y = 0 down to -1: the centres of four
  // 'A's lie within it across. Origins are (x, line); line n lies at
  // y = -0.1 - n line steps.
  struct row {
    const char* text;
    uint32_t flags;
    std::vector<std::pair<float, int>> origins;
  };
  const float w = width_of('A'), s = width_of(' ');
  const row rows[] = {
      // "AA" fits; the space would need 2 x its width plus "AA": a break, the space gone.
      {"AA AA", text_word_wrap, {{0, 0}, {w, 0}, {0, 1}, {w, 1}}},
      // Without the flag the space is a glyph and the text runs on, clipped at the edge.
      {"AA AA", 0, {{0, 0}, {w, 0}, {2 * w, 0}, {2 * w + s, 0}}},
      // A word wider than the rectangle is not broken; its glyphs beyond the edge are clipped.
      {"AAAAAA", text_word_wrap, {{0, 0}, {w, 0}, {2 * w, 0}, {3 * w, 0}}},
      // The word after the space ends at the next code of 32 or below.
      {"A A\nAAAAAA", text_word_wrap, {{0, 0}, {w, 0}, {w + s, 0}, {0, 1}, {w, 1}, {2 * w, 1}, {3 * w, 1}}},
  };
  for (const row& r : rows) {
    auto o = glyph_origins(batch_in_rect(0, 0, 0.09f, -1, r.text, r.flags, 0, -0.1f));
    ASSERT_EQ(o.size(), r.origins.size()) << r.text << " " << r.flags;
    for (size_t i = 0; i < o.size(); ++i) {
      EXPECT_NEAR(o[i].first, r.origins[i].first, 1e-6) << r.text << " glyph " << i;
      EXPECT_NEAR(o[i].second, -0.1f - static_cast<float>(r.origins[i].second) * line_step, 1e-6)
          << r.text << " glyph " << i;
    }
  }
}

TEST_F(font_layout, text_extent_in_texels) {
  struct row {
    const char* text;
    int32_t width, height;
  } rows[] = {
      {"", 0, 16},        {"AB", 16, 16},     {"Ai", 12, 16}, {"AB\nA", 16, 36},
      {"A\nAAA", 24, 36}, {"\n", 0, 36},      {"A\tB", 16, 16}, {"\n\n", 0, 56},
  };
  for (const row& r : rows) {
    int32_t w = -1, h = -1;
    EXPECT_TRUE(font->text_extent(r.text, &w, &h));
    EXPECT_EQ(w, r.width) << r.text;
    EXPECT_EQ(h, r.height) << r.text;
  }
  int32_t w = 0, h = 0;
  EXPECT_FALSE(font->text_extent(nullptr, &w, &h));
  EXPECT_FALSE(font->text_extent("A", nullptr, &h));
  EXPECT_FALSE(font->text_extent("A", &w, nullptr));
}

// A glyph a whole 16384-texel texture wide, 140,000 times on a line: the
// measure passes what an int32 holds and stops at its end.
TEST_F(font_layout, text_extent_stops_at_the_end_of_the_int_range) {
  font->texture_width = font->texture_height = 16384;
  font->glyphs['W' - 32] = {0, 0, 1, 1};
  const std::string line(140000, 'W');
  int32_t w = 0, h = 0;
  EXPECT_TRUE(font->text_extent(line.c_str(), &w, &h));
  EXPECT_GT(w, 2000000000);
}

TEST_F(font_layout, char_index_at_finds_the_nearest_pen_position) {
  const float w = width_of('A');
  struct row {
    const char* text;
    uint32_t flags;
    float px, py;
    int32_t index;
  } rows[] = {
      {"AB\nC", 0, 0.001f, -line_step, 3},       // the new line counts as a byte
      {"AB\nC", 0, w * 0.9f, 0.0f, 1},
      {"AB", 0, w / 2, 0.0f, 0},                  // a tie: the earlier wins
      {"AB", 0, 0.5f, 0.0f, 1},                   // candidates are not limited to the rectangle
      {"\n\t", 0, 0.0f, 0.0f, 0},                 // nothing printable
      {"AB", 0, 2000.0f, 0.0f, 0},                // no distance below 1,000,000
      {"A AAAA", 0, w, 0.0f, 1},                  // the space is a candidate...
      {"A AAAA", text_word_wrap, w, 0.0f, 0},     // ...unless word wrap dropped it
  };
  for (const row& r : rows)
    EXPECT_EQ(font->char_index_at(0, 0, 0.1f, 1, r.text, r.flags, 0, 0, 1, 1, r.px, r.py), r.index)
        << r.text << " at " << r.px;
}

TEST_F(font_layout, batch_records_the_last_text_and_draws_once) {
  font->begin_batch();
  font->batch_text_at(0, 0, "AB", 0xFFFFFFFFu, 1, 1);
  EXPECT_FLOAT_EQ(g_last_batched_text.start_x, 0);
  EXPECT_NEAR(g_last_batched_text.end_x, width_of('A') + width_of('B'), 1e-6);
  font->batch_text_in_rect(0, -0.5f, 1, 1, "CD", 0, 0, 0, 1, 1, 0xFFFFFFFFu);
  EXPECT_FLOAT_EQ(g_last_batched_text.start_y, -0.5f - std::fmod(-0.5f, 1.001f / 480.0f));
  EXPECT_EQ(font->batch_triangles, 8);
  font->flush_batch();
  ASSERT_EQ(draws().size(), 1u);
  EXPECT_EQ(draws()[0].primitive_count, 8u);
  // Glyphs are drawn with point filtering and restored to linear afterwards.
  EXPECT_EQ(draws()[0].sampler_states[0][SAMP_MINFILTER], TEXF_POINT);
  EXPECT_EQ(draws()[0].sampler_states[0][SAMP_MAGFILTER], TEXF_POINT);
  EXPECT_EQ(draws()[0].sampler_states[0][SAMP_MIPFILTER], TEXF_NONE);
  EXPECT_EQ(font->batch_triangles, 0);
  uint32_t filter = 0;
  device->get_sampler_state(0, SAMP_MINFILTER, &filter);
  EXPECT_EQ(filter, TEXF_LINEAR);
  device->get_sampler_state(0, SAMP_MIPFILTER, &filter);
  EXPECT_EQ(filter, TEXF_LINEAR);
}

TEST_F(font_layout, empty_flush_draws_nothing_but_restores_the_sampler) {
  gfx_texture* t = nullptr;
  ASSERT_EQ(device->create_texture(8, 8, 1, 0, FMT_A4R4G4B4, POOL_MANAGED, &t), S_OK);
  font->texture = t;
  device->set_sampler_state(0, SAMP_MINFILTER, TEXF_POINT);
  font->begin_batch();
  font->flush_batch();
  EXPECT_TRUE(draws().empty());
  uint32_t filter = 0;
  device->get_sampler_state(0, SAMP_MINFILTER, &filter);
  EXPECT_EQ(filter, TEXF_LINEAR);
  gfx_base_texture* bound = t;
  device->get_texture(0, &bound);
  EXPECT_EQ(bound, nullptr);
}

TEST_F(font_layout, a_full_batch_takes_no_more_glyphs) {
  const std::string many(12000, 'A');
  font->begin_batch();
  font->batch_text_in_rect(-1e6f, -1e6f, 1e6f, 1e6f, many.c_str(), 0, 0, 0, 1, 1, 0xFFFFFFFFu);
  EXPECT_EQ(font->batch_vertex_count(), font_vertex_capacity);
  font->batch_text_in_rect(-1e6f, -1e6f, 1e6f, 1e6f, "AB", 0, 0, 0, 1, 1, 0xFFFFFFFFu);
  font->batch_text_at(0, 0, "AB", 0xFFFFFFFFu, 1, 1);
  EXPECT_EQ(font->batch_triangles, 20480);
  font->flush_batch();
  ASSERT_EQ(draws().size(), 1u);
  EXPECT_EQ(draws()[0].primitive_count, 20480u);
  // The plain form appends only below 61,434 vertices: one glyph short.
  font->begin_batch();
  font->batch_text_at(0, 0, many.c_str(), 0xFFFFFFFFu, 1, 1);
  EXPECT_EQ(font->batch_vertex_count(), font_vertex_capacity - 6);
}

TEST_F(font_layout, immediate_text_leaves_a_pending_batch_intact) {
  font->begin_batch();
  font->batch_text_at(0, 0, "AB", 0xFFFFFFFFu, 1, 1);
  font->draw_text_in_rect(0, 0, 1, 1, "CD", 0, 0, 0, 1, 1, 0xFF00FF00u);
  EXPECT_EQ(font->batch_triangles, 4);
  font->flush_batch();
  ASSERT_EQ(draws().size(), 2u);
  // The immediate draw, then the batch with its own glyphs.
  EXPECT_FLOAT_EQ(draws()[0].vertex(0).tex[0].x, fixed_glyph('C')[0]);
  EXPECT_EQ(draws()[0].vertex(0).diffuse, 0xFF00FF00u);
  EXPECT_FLOAT_EQ(draws()[1].vertex(0).tex[0].x, fixed_glyph('A')[0]);
  EXPECT_FLOAT_EQ(draws()[1].vertex(6).tex[0].x, fixed_glyph('B')[0]);
}

TEST_F(font_layout, immediate_text_filters_by_flag_two) {
  for (uint32_t flags : {0u, text_linear_filter}) {
    device->clear_recording();
    font->draw_text_in_rect(0, 0, 1, 1, "A", flags, 0, 0, 1, 1, 0xFFFFFFFFu);
    ASSERT_EQ(draws().size(), 1u);
    const uint32_t expected = flags ? TEXF_LINEAR : TEXF_POINT;
    EXPECT_EQ(draws()[0].sampler_states[0][SAMP_MINFILTER], expected);
    EXPECT_EQ(draws()[0].sampler_states[0][SAMP_MAGFILTER], expected);
    EXPECT_EQ(draws()[0].sampler_states[0][SAMP_MIPFILTER], TEXF_NONE);
  }
}

// ---------------------------------------------------------------- rasterising

namespace {

struct font_raster : null_device_fixture {
  // Texels of a glyph's cell, row by row.
  static std::vector<uint16_t> cell_texels(texture_font& f, int code) {
    std::vector<uint16_t> out;
    gfx_locked_rect lr;
    if (f.texture->lock_rect(0, &lr, nullptr, LOCK_READONLY) != S_OK) return out;
    const auto& g = f.glyph(static_cast<uint8_t>(code));
    const int x0 = static_cast<int>(std::lround(g[0] * f.texture_width));
    const int x1 = static_cast<int>(std::lround(g[2] * f.texture_width));
    const int y0 = static_cast<int>(std::lround(g[1] * f.texture_height));
    const int y1 = static_cast<int>(std::lround(g[3] * f.texture_height));
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        out.push_back(reinterpret_cast<const uint16_t*>(static_cast<const uint8_t*>(lr.bits) + y * lr.pitch)[x]);
    f.texture->unlock_rect(0);
    return out;
  }
};

}  // namespace

TEST_F(font_raster, texture_size_follows_the_nominal_height) {
  struct row {
    uint32_t height;
    uint32_t size;
  } rows[] = {{12, 256}, {20, 256}, {21, 512}, {40, 512}, {41, 1024}};
  for (const row& r : rows) {
    texture_font f("NULL", r.height, 0);
    ASSERT_TRUE(f.font_create(0.5f)) << r.height;
    EXPECT_EQ(f.texture_width, r.size);
    EXPECT_EQ(f.texture_height, r.size);
    gfx_surface_desc desc;
    f.texture->get_level_desc(0, &desc);
    EXPECT_EQ(desc.width, r.size);
    EXPECT_EQ(desc.format, FMT_A4R4G4B4);
    EXPECT_EQ(f.texture->get_level_count(), 1u);
    EXPECT_EQ(f.texture->get_pool(), POOL_MANAGED);
  }
}

TEST_F(font_raster, cells_are_at_least_twelve_pixels_high) {
  struct row {
    uint32_t height;
    float scale;
    float cell;
  } rows[] = {{17, 0.7f, 12}, {16, 0.5f, 12}, {16, 1.0f, 16}, {24, 1.0f, 24}};
  for (const row& r : rows) {
    texture_font f("NULL", r.height, font_flag_bold);
    ASSERT_TRUE(f.font_create(r.scale));
    EXPECT_FLOAT_EQ(f.scale, r.scale);
    const auto& space = f.glyph(' ');
    EXPECT_FLOAT_EQ((space[3] - space[1]) * static_cast<float>(f.texture_height), r.cell) << r.height;
  }
}

TEST_F(font_raster, bar_and_tilde_carry_the_circled_c_and_the_degree_sign) {
  texture_font f("NULL", 24, 0);
  ASSERT_TRUE(f.font_create(1.0f));
  EXPECT_EQ(cell_texels(f, '|'), cell_texels(f, 169));
  EXPECT_EQ(cell_texels(f, '~'), cell_texels(f, 176));
  EXPECT_NE(cell_texels(f, '|'), cell_texels(f, '~'));
}

TEST_F(font_raster, texels_are_white_with_coverage_in_alpha) {
  texture_font f("NULL", 16, font_flag_fixed_pitch);
  ASSERT_TRUE(f.font_create(1.0f));
  int covered = 0;
  for (int code : {'A', 'W', '0', '@'}) {
    for (uint16_t t : cell_texels(f, code)) {
      EXPECT_TRUE(t == 0 || (t & 0x0FFF) == 0x0FFF) << std::hex << t;
      covered += t != 0;
    }
  }
  EXPECT_GT(covered, 40);
  // Fixed pitch: every printable glyph is equally wide.
  const auto& a = f.glyph('i');
  const auto& w = f.glyph('W');
  EXPECT_FLOAT_EQ(a[2] - a[0], w[2] - w[0]);
  EXPECT_TRUE(cell_texels(f, ' ') == std::vector<uint16_t>(cell_texels(f, ' ').size(), 0));
}

TEST_F(font_raster, asked_again_for_the_size_held_the_font_keeps_its_glyphs) {
  texture_font f("NULL", 24, 0);
  ASSERT_TRUE(f.font_create(1.0f));
  const gfx_texture* first = f.texture;
  const auto cell = f.glyph('W');
  ASSERT_TRUE(f.font_create(1.0f));
  EXPECT_EQ(f.texture, first);
  // Another size draws the glyphs again.
  ASSERT_TRUE(f.font_create(0.75f));
  EXPECT_FLOAT_EQ(f.scale, 0.75f);
  EXPECT_LT(f.glyph('W')[3] - f.glyph('W')[1], cell[3] - cell[1]);
  // Back at the first size the cells are the first ones.
  ASSERT_TRUE(f.font_create(1.0f));
  EXPECT_EQ(f.glyph('W'), cell);
}

TEST_F(font_raster, without_a_device_nothing_is_created) {
  g_app.device = nullptr;
  texture_font f("NULL", 16, 0);
  EXPECT_FALSE(f.font_create(1.0f));
  EXPECT_EQ(f.texture, nullptr);
  g_app.device = device;
}

// ---------------------------------------------------------------- cache files

namespace {

struct font_cache : null_device_fixture {
  private_working_folder folder;
  void SetUp() override {
    null_device_fixture::SetUp();
    ASSERT_TRUE(folder.enter("korrin_font"));
    std::filesystem::create_directory("graphics");
    g_app.log_text[0] = 0;
  }
  void TearDown() override {
    folder.leave();
    null_device_fixture::TearDown();
  }
  std::vector<uint8_t> read(const char* name) {
    std::vector<uint8_t> bytes;
    fs_read_whole_file(std::string("graphics\\") + name, bytes);
    return bytes;
  }
};

uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

}  // namespace

TEST_F(font_cache, metrics_file_round_trip) {
  texture_font saved("NULL", 18, font_flag_bold | font_flag_italic);
  ASSERT_TRUE(saved.font_create(0.75f));
  ASSERT_TRUE(saved.font_save_cache("bold18"));

  const auto ddx = read("bold18.ddx");
  ASSERT_EQ(ddx.size(), static_cast<size_t>(font_metrics_file_size));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(ddx.data())), "NULL");
  EXPECT_EQ(le32(ddx, 80), 18u);
  EXPECT_EQ(le32(ddx, 84), 3u);
  EXPECT_EQ(le32(ddx, 88), 256u);
  EXPECT_EQ(le32(ddx, 92), 256u);
  float scale = 0;
  std::memcpy(&scale, &ddx[96], 4);
  EXPECT_EQ(scale, 0.75f);
  float right_of_a = 0;
  std::memcpy(&right_of_a, &ddx[100 + ('A' - 32) * 16 + 8], 4);
  EXPECT_EQ(right_of_a, saved.glyph('A')[2]);
  EXPECT_FALSE(read("bold18.dds").empty());

  texture_font loaded("other", 0, 0);
  ASSERT_TRUE(loaded.font_load_cache("bold18"));
  EXPECT_STREQ(loaded.name, "NULL");
  EXPECT_EQ(loaded.height, 18u);
  EXPECT_EQ(loaded.flags, 3u);
  EXPECT_EQ(loaded.texture_width, 256u);
  EXPECT_EQ(loaded.scale, 0.75f);
  EXPECT_EQ(loaded.glyphs, saved.glyphs);
  ASSERT_NE(loaded.texture, nullptr);
  EXPECT_EQ(loaded.texture->get_format(), FMT_A4R4G4B4);
  EXPECT_EQ(font_raster::cell_texels(loaded, 'A'), font_raster::cell_texels(saved, 'A'));
}

TEST_F(font_cache, damaged_metrics_files_are_refused_whole_or_terminated) {
  texture_font saved("NULL", 16, 0);
  ASSERT_TRUE(saved.font_create(1.0f));
  ASSERT_TRUE(saved.font_save_cache("f"));

  // A short file: the texture loads, the metrics stay as they were.
  auto ddx = read("f.ddx");
  std::vector<uint8_t> short_file(ddx.begin(), ddx.begin() + 1000);
  ASSERT_TRUE(fs_write_file_atomic("graphics\\f.ddx", short_file.data(), short_file.size()));
  texture_font loaded("kept", 7, 0);
  EXPECT_FALSE(loaded.font_load_cache("f"));
  EXPECT_NE(loaded.texture, nullptr);
  EXPECT_STREQ(loaded.name, "kept");
  EXPECT_EQ(loaded.height, 7u);
  EXPECT_EQ(loaded.glyph('A')[2], 0.0f);

  // A name that fills all 80 bytes comes back terminated.
  std::memset(ddx.data(), 'N', 80);
  ASSERT_TRUE(fs_write_file_atomic("graphics\\f.ddx", ddx.data(), ddx.size()));
  EXPECT_TRUE(loaded.font_load_cache("f"));
  EXPECT_EQ(std::strlen(loaded.name), 79u);
}

TEST_F(font_cache, missing_texture_is_logged) {
  texture_font f("NULL", 16, 0);
  EXPECT_FALSE(f.font_load_cache("missing"));
  EXPECT_NE(std::strstr(g_app.log_text, "Failed to load graphics\\missing.dds"), nullptr);
  EXPECT_EQ(f.texture, nullptr);
  // Nothing to save without a texture.
  EXPECT_FALSE(f.font_save_cache("missing"));
}

// Values no rasterised font has: not finite, outside the texture, or a
// texture size other than the picture's. The whole cache is refused and the
// font drawn anew, so that texture and glyph table agree.
TEST_F(font_cache, metrics_that_do_not_fit_the_texture_are_refused_and_the_font_rebuilt) {
  texture_font saved("NULL", 16, 0);
  ASSERT_TRUE(saved.font_create(1.0f));
  ASSERT_TRUE(saved.font_save_cache("f"));
  const auto good = read("f.ddx");
  const size_t glyph_a = 100 + ('A' - 32) * 16;
  const uint32_t inf = 0x7F800000u, nan = 0x7FC00000u;
  struct damage {
    const char* what;
    size_t offset;
    uint32_t value;
  };
  const damage cases[] = {
      {"glyph right infinite", glyph_a + 8, inf},
      {"glyph left not a number", glyph_a, nan},
      {"glyph right 8.6e9", glyph_a + 8, std::bit_cast<uint32_t>(8.6e9f)},
      {"glyph top below the texture", 100 + 4, std::bit_cast<uint32_t>(-0.25f)},
      {"glyph bottom past the texture", glyph_a + 12, std::bit_cast<uint32_t>(1.5f)},
      {"texture width 2^32 - 1", 88, 0xFFFFFFFFu},
      {"texture height other than the picture's", 92, 512},
      {"scale infinite", 96, inf},
  };
  for (const damage& d : cases) {
    SCOPED_TRACE(d.what);
    std::vector<uint8_t> ddx = good;
    for (int i = 0; i < 4; ++i) ddx[d.offset + i] = static_cast<uint8_t>(d.value >> (8 * i));
    ASSERT_TRUE(fs_write_file_atomic("graphics\\f.ddx", ddx.data(), ddx.size()));
    g_app.log_text[0] = 0;
    texture_font loaded("NULL", 16, 0);
    EXPECT_FALSE(loaded.font_load_cache("f"));
    EXPECT_NE(std::strstr(g_app.log_text, "Font cache graphics\\f.ddx does not fit its texture"), nullptr);
    EXPECT_EQ(loaded.glyphs, saved.glyphs);
    EXPECT_EQ(loaded.texture_width, 256u);
    EXPECT_EQ(loaded.texture_height, 256u);
    EXPECT_EQ(loaded.scale, 1.0f);
    ASSERT_NE(loaded.texture, nullptr);
    EXPECT_EQ(font_raster::cell_texels(loaded, 'A'), font_raster::cell_texels(saved, 'A'));
    int32_t w = 0, h = 0;
    ASSERT_TRUE(loaded.text_extent("AAAA", &w, &h));
    int32_t saved_w = 0, saved_h = 0;
    ASSERT_TRUE(saved.text_extent("AAAA", &saved_w, &saved_h));
    EXPECT_EQ(w, saved_w);
    EXPECT_EQ(h, saved_h);
  }

  // A rebuilt font keeps the scale it was drawn at.
  texture_font scaled("NULL", 16, 0);
  ASSERT_TRUE(scaled.font_create(0.75f));
  EXPECT_FALSE(scaled.font_load_cache("f"));
  EXPECT_EQ(scaled.scale, 0.75f);

  // The good file still loads.
  ASSERT_TRUE(fs_write_file_atomic("graphics\\f.ddx", good.data(), good.size()));
  texture_font loaded("other", 0, 0);
  EXPECT_TRUE(loaded.font_load_cache("f"));
  EXPECT_EQ(loaded.glyphs, saved.glyphs);
}
