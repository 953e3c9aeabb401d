/*
 * Tests the canvas and its GDI-style fonts, text, shapes and pixel copies through their public
 * calls. The font tests mostly measure without drawing, while the others draw on small canvases
 * and then probe single pixels or let find_ink box in what was drawn. find_ink looks at the green
 * channel alone, so tests that use it draw in white on black. Expected text positions are worked
 * out from the font's own metrics and advances, not from fixed numbers.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "platform/canvas/canvas.h"

namespace {

// This is a pixel word as stored, with alpha; the three below are colorrefs, which order their
// channels differently. Comparing one kind with the other needs colorref_to_pixel.
constexpr uint32_t black = 0xFF000000u;
constexpr colorref red = rgb(255, 0, 0);
constexpr colorref blue = rgb(0, 0, 255);
constexpr colorref white = rgb(255, 255, 255);

// Uses EXPECT because gtest's ASSERT cannot return from a function with a result; after a failure
// the caller still gets the font, though an invalid one.
canvas_font make_font(const char* face, int32_t height, int32_t weight = FW_NORMAL, uint8_t pitch = DEFAULT_PITCH) {
  font_desc desc;
  desc.height = height;
  desc.weight = weight;
  desc.pitch_and_family = pitch;
  set_font_face(desc, face);
  canvas_font font;
  EXPECT_TRUE(font.create(desc)) << face << " " << height;
  return font;
}

// The pitch is in bytes and a pixel takes four, hence the division. There is no bounds check, so x
// and y must lie on the canvas.
uint32_t pixel_at(const canvas& c, int32_t x, int32_t y) { return c.pixels()[y * (c.pitch() / 4) + x]; }

// The start values make the first inked pixel replace all four sides. With no ink, right and
// bottom stay -1 and count 0, so look at count before trusting the sides.
struct ink_box {
  int32_t left = std::numeric_limits<int32_t>::max(), top = std::numeric_limits<int32_t>::max();
  int32_t right = -1, bottom = -1;  // inclusive
  int32_t count = 0;
};

// Pixels whose green channel exceeds the threshold: white ink on black.
ink_box find_ink(const canvas& c, int threshold = 96) {
  // The default threshold of 96 leaves out faint antialiased edges; tests of clipping or of
  // drawing nothing pass 0, so that the faintest pixel counts.
  ink_box box;
  for (int32_t y = 0; y < c.height(); ++y)
    for (int32_t x = 0; x < c.width(); ++x)
      if (((pixel_at(c, x, y) >> 8) & 0xFF) > static_cast<uint32_t>(threshold)) {
        box.left = std::min(box.left, x);
        box.right = std::max(box.right, x);
        box.top = std::min(box.top, y);
        box.bottom = std::max(box.bottom, y);
        ++box.count;
      }
  return box;
}

// A right angle at (10, 10) with its long side on x + y = 60, so (15, 15) lies inside and (40, 40)
// outside.
constexpr canvas_point triangle[] = {{10, 10}, {50, 10}, {10, 50}};
// A five-pointed star drawn in one stroke. Its outline crosses itself and goes round the centre
// twice, which is where the two fill modes differ.
constexpr canvas_point star[] = {{30, 2}, {42, 58}, {2, 22}, {58, 22}, {18, 58}};

// White text on black, transparent background.
void prepare_for_text(canvas& c, const canvas_font& font) {
  c.select_font(font);
  c.set_text_color(white);
  c.set_bk_mode(bk_mode::transparent);
}

}  // namespace

TEST(canvas_font, face_names_map_through_one_table) {
  struct face_case {
    const char* face;
    uint8_t pitch_and_family;
    font_kind kind;
  };
  // Known names decide alone, and the pitch and family bits count only for the others. LUCIDA
  // CONSOLE shows that case is ignored: as an unknown face with the default pitch it would come
  // out proportional.
  const face_case cases[] = {
      {"Arial", DEFAULT_PITCH, font_kind::proportional},
      {"tahoma", DEFAULT_PITCH, font_kind::proportional},
      {"MS Sans Serif", DEFAULT_PITCH, font_kind::proportional},
      {"Times New Roman", DEFAULT_PITCH, font_kind::serif},
      {"Courier New", DEFAULT_PITCH, font_kind::fixed_pitch},
      {"LUCIDA CONSOLE", DEFAULT_PITCH, font_kind::fixed_pitch},
      {"Consolas", VARIABLE_PITCH, font_kind::fixed_pitch},
      {"Arial", FIXED_PITCH, font_kind::proportional},  // a known face wins over the pitch
      {"NULL", DEFAULT_PITCH, font_kind::proportional},
      {"NULL", FIXED_PITCH, font_kind::fixed_pitch},
      {"", FF_MODERN, font_kind::fixed_pitch},
      {"Some Unknown Face", FF_ROMAN | VARIABLE_PITCH, font_kind::serif},
      {"Some Unknown Face", FF_SWISS, font_kind::proportional},
  };
  for (const face_case& c : cases) {
    resolved_face r = resolve_face(c.face, c.pitch_and_family);
    EXPECT_EQ(r.kind, c.kind) << c.face;
    ASSERT_NE(r.family, nullptr);
  }
  EXPECT_STREQ(resolve_face("Arial", 0).family, "Liberation Sans");
  EXPECT_STREQ(resolve_face("Courier New", 0).family, "Liberation Mono");
  EXPECT_STREQ(resolve_face("Times New Roman", 0).family, "Liberation Serif");
}

TEST(canvas_font, face_name_copy_is_bounded) {
  font_desc desc;
  std::string long_name(100, 'x');
  set_font_face(desc, long_name.c_str());
  // The last element of the array is kept for the terminator, so 100 characters are cut to
  // font_face_size - 1.
  EXPECT_EQ(std::string(desc.face).size(), static_cast<size_t>(font_face_size - 1));
  // The descriptor still holds the long name here, so this also shows that null clears an earlier
  // face.
  set_font_face(desc, nullptr);
  EXPECT_EQ(desc.face[0], '\0');
}

TEST(canvas_font, ansi_code_page_to_unicode) {
  // Codes 0x80 to 0x9F follow Windows-1252, so 0x80 becomes the euro sign, U+20AC. Codes without a
  // character there, 0x81 and 0x9D, stay as they are, and from 0xA0 up code and Unicode value
  // agree.
  const std::pair<uint8_t, uint32_t> cases[] = {
      {0x20, 0x20},   {0x41, 0x41},     {0x7E, 0x7E},   {0x80, 0x20AC}, {0x81, 0x81},   {0x85, 0x2026},
      {0x8C, 0x0152}, {0x92, 0x2019},   {0x96, 0x2013}, {0x99, 0x2122}, {0x9D, 0x9D},   {0x9F, 0x0178},
      {0xA0, 0xA0},   {0xA9, 0xA9},     {0xB0, 0xB0},   {0xE9, 0xE9},   {0xFF, 0xFF},
  };
  for (auto [code, unicode] : cases) EXPECT_EQ(ansi_to_unicode(code), unicode) << int(code);
}

TEST(canvas_font, height_follows_the_gdi_sign_convention) {
  struct face_case {
    const char* face;
    uint8_t pitch;
  };
  const face_case faces[] = {{"Arial", DEFAULT_PITCH}, {"Courier New", DEFAULT_PITCH}, {"Times New Roman", DEFAULT_PITCH},
                             {"NULL", FIXED_PITCH}};
  for (const face_case& f : faces) {
    for (int32_t h : {12, 16, 24, 36}) {
      SCOPED_TRACE(std::string(f.face) + " " + std::to_string(h));
      // Positive: the cell, ascent + descent, is the height asked for.
      const text_metrics cell = make_font(f.face, h, FW_NORMAL, f.pitch).metrics();
      EXPECT_EQ(cell.height, h);
      EXPECT_EQ(cell.ascent + cell.descent, h);
      EXPECT_GT(cell.descent, 0);
      // Negative: the em is the height asked for; the cell adds the leading.
      const canvas_font chr_font = make_font(f.face, -h, FW_NORMAL, f.pitch);
      const text_metrics chr = chr_font.metrics();
      EXPECT_DOUBLE_EQ(chr_font.em_size(), h);
      // Taking the internal leading off the cell gives the em back. The cell metrics are whole
      // pixels, so one pixel of rounding is allowed.
      EXPECT_NEAR(chr.ascent + chr.descent - chr.internal_leading, h, 1);
      // For the same number the negative height gives the taller cell: 16 makes a cell of 16,
      // while -16 makes an em of 16 with the leading on top.
      EXPECT_GT(chr.height, cell.height);
    }
  }
}

TEST(canvas_font, out_of_range_heights_are_refused) {
  font_desc desc;
  canvas_font font;
  // The smallest int32_t has no positive counterpart, so the range has to be checked before the
  // sign is dropped.
  for (int32_t h : {max_font_height + 1, -max_font_height - 1, std::numeric_limits<int32_t>::min()}) {
    desc.height = h;
    EXPECT_FALSE(font.create(desc)) << h;
    // A refused create leaves the font invalid, and measuring with it gives 0 instead of failing.
    EXPECT_FALSE(font.valid());
    EXPECT_EQ(font.advance('A'), 0);
  }
  desc.height = 0;  // the default size
  // The same object was refused three times above and must still accept a good description.
  EXPECT_TRUE(font.create(desc));
  EXPECT_EQ(font.metrics().height, 16);
}

TEST(canvas_font, bold_is_wider_than_normal) {
  const char* text = "The quick brown fox 0123456789";
  for (const char* face : {"Arial", "NULL", "Times New Roman"}) {
    // Both fonts have the same em height, so the weight alone accounts for the difference in
    // width.
    EXPECT_GT(make_font(face, -16, FW_BOLD).text_width(text), make_font(face, -16, FW_NORMAL).text_width(text))
        << face;
  }
}

TEST(canvas_font, fixed_pitch_faces_have_equal_advances) {
  struct face_case {
    const char* face;
    uint8_t pitch;
  };
  const face_case faces[] = {{"Courier New", DEFAULT_PITCH}, {"Lucida Console", DEFAULT_PITCH}, {"NULL", FIXED_PITCH},
                             {"Unknown", FF_MODERN}};
  // Mixes narrow and wide letters, the space and two codes above 0x7F, since an advance taken from
  // the glyph's ink would differ between them.
  const uint8_t codes[] = {'i', 'W', '.', 'm', '@', ' ', '1', 0xB0, 0xA9};
  for (const face_case& f : faces) {
    canvas_font font = make_font(f.face, 16, FW_NORMAL, f.pitch);
    int32_t first = font.advance(codes[0]);
    EXPECT_GT(first, 0);
    for (uint8_t code : codes) EXPECT_EQ(font.advance(code), first) << f.face << " " << int(code);
  }
  canvas_font proportional = make_font("Arial", 16);
  // The counter-check: an advance that was the same for each font and letter would pass the loop
  // above.
  EXPECT_LT(proportional.advance('i'), proportional.advance('W'));
}

TEST(canvas_font, abc_widths_add_up_to_the_advance) {
  canvas_font font = make_font("Arial", -24, FW_NORMAL);
  for (uint8_t code : {uint8_t{'A'}, uint8_t{'j'}, uint8_t{'f'}, uint8_t{'W'}, uint8_t{' '}, uint8_t{0xB0}, uint8_t{0xE9}}) {
    // b is unsigned while a and c are signed and may be negative where a glyph overhangs its cell;
    // the cast keeps the sum signed.
    abc_widths abc = font.abc(code);
    EXPECT_EQ(abc.a + static_cast<int32_t>(abc.b) + abc.c, font.advance(code)) << int(code);
  }
  EXPECT_EQ(font.abc(' ').b, 0u);
  EXPECT_GT(font.abc('W').b, 0u);
  // Control codes have no glyph.
  EXPECT_EQ(font.advance('\n'), 0);
  EXPECT_EQ(font.text_width("a\nb"), font.text_width("ab"));
}

TEST(canvas_text, extent_grows_with_the_text_and_is_the_sum_of_advances) {
  canvas c;
  ASSERT_TRUE(c.create(64, 64));
  canvas_font font = make_font("Arial", -16);
  c.select_font(font);
  const std::string text = "Heading 270~ |";
  int32_t previous = 0, sum = 0;
  // Measures each prefix in turn. The extent must equal the plain sum of advances, so no kerning
  // between pairs may creep in.
  for (size_t n = 1; n <= text.size(); ++n) {
    canvas_size size = c.text_extent(std::string_view(text).substr(0, n));
    sum += font.advance(static_cast<uint8_t>(text[n - 1]));
    EXPECT_GT(size.cx, previous) << n;
    EXPECT_EQ(size.cx, sum) << n;
    EXPECT_EQ(size.cy, font.metrics().height);
    previous = size.cx;
  }
  EXPECT_EQ(c.text_extent("").cx, 0);
  // Empty text has no width but still the height of a line.
  EXPECT_EQ(c.text_extent("").cy, font.metrics().height);
}

TEST(canvas_text, drawn_text_matches_its_extent) {
  canvas c;
  ASSERT_TRUE(c.create(400, 64));
  canvas_font font = make_font("Arial", -20);
  prepare_for_text(c, font);
  const char* text = "MMMMMMMMMMMM";
  ASSERT_TRUE(c.text_out(10, 10, text));
  ink_box ink = find_ink(c);
  const int32_t width = c.text_extent(text).cx;
  EXPECT_GE(ink.left, 10);
  EXPECT_LE(ink.right, 10 + width);
  // Twelve Ms placed at whole-pixel advances: ink spans nearly the whole extent.
  EXPECT_GT(ink.right - ink.left, width - 2 * font.advance('M') / 3);
}

TEST(canvas_text, ansi_glyphs_render) {
  struct glyph_case {
    uint8_t code;
    bool inked;
  };
  const glyph_case cases[] = {{'A', true}, {0xB0, true}, {0xA9, true}, {0x80, true}, {0xE9, true}, {' ', false}};
  canvas_font font = make_font("NULL", 16);
  for (const glyph_case& g : cases) {
    canvas c;
    ASSERT_TRUE(c.create(40, 40));
    c.select_font(font);
    c.set_text_color(white);
    // The opaque background is black, so filling the cell adds nothing that find_ink would count.
    c.set_bk_color(rgb(0, 0, 0));
    c.set_bk_mode(bk_mode::opaque);
    // The return value is the advance, which the space has too although it leaves no ink.
    EXPECT_EQ(c.draw_ansi_char(4, 4, g.code), font.advance(g.code));
    ink_box ink = find_ink(c);
    EXPECT_EQ(ink.count > 0, g.inked) << int(g.code);
    // Without ink the start values of the box would pass both checks and prove nothing.
    if (ink.count) {
      EXPECT_GE(ink.top, 4);
      EXPECT_LT(ink.bottom, 4 + font.metrics().height);
    }
  }
}

TEST(canvas_text, alignment_places_the_cell_around_the_point) {
  canvas_font font = make_font("Arial", -20);
  const text_metrics& m = font.metrics();
  const int32_t width = font.text_width("H");
  // "H" sits on the baseline and has no descender.
  struct align_case {
    uint32_t align;
    int32_t baseline;  // first row below the glyph
    int32_t left, right;  // the ink lies within [left, right)
  };
  const int32_t x = 60, y = 40;
  // The baseline lies one ascent below the top of the cell and one descent above its bottom. For
  // the centred case an odd width matters: with 15, the cell runs from 60 - 7 = 53 up to, but not
  // including, 68.
  const align_case cases[] = {
      {TA_LEFT | TA_TOP, y + m.ascent, x, x + width},
      {TA_LEFT | TA_BASELINE, y, x, x + width},
      {TA_LEFT | TA_BOTTOM, y - m.descent, x, x + width},
      {TA_RIGHT | TA_TOP, y + m.ascent, x - width, x},
      {TA_CENTER | TA_BASELINE, y, x - width / 2, x - width / 2 + width},
  };
  for (const align_case& a : cases) {
    canvas c;
    ASSERT_TRUE(c.create(120, 90));
    prepare_for_text(c, font);
    c.set_text_align(a.align);
    ASSERT_TRUE(c.text_out(x, y, "H"));
    ink_box ink = find_ink(c);
    // ink.bottom is inclusive and the baseline is the first row below the glyph, hence the 1.
    EXPECT_EQ(ink.bottom, a.baseline - 1) << a.align;
    EXPECT_GE(ink.left, a.left) << a.align;
    EXPECT_LT(ink.right, a.right) << a.align;
  }
}

TEST(canvas_text, update_current_position_continues_the_text) {
  canvas c;
  ASSERT_TRUE(c.create(200, 40));
  canvas_font font = make_font("Arial", 16);
  prepare_for_text(c, font);
  c.set_text_align(TA_UPDATECP);
  c.move_to(5, 5);
  // With TA_UPDATECP the point passed in is ignored: text starts at the current position, which
  // then moves on by the width drawn.
  c.text_out(0, 0, "abc");
  c.text_out(0, 0, "de");
  // The two calls together must end where a single "abcde" would, which holds because widths are
  // plain sums of advances.
  EXPECT_EQ(c.current_position().x, 5 + font.text_width("abcde"));
  EXPECT_EQ(c.current_position().y, 5);
}

TEST(canvas_text, opaque_background_fills_the_cell) {
  canvas_font font = make_font("Arial", 16);
  for (bk_mode mode : {bk_mode::opaque, bk_mode::transparent}) {
    canvas c;
    ASSERT_TRUE(c.create(60, 40));
    c.clear(blue);
    c.select_font(font);
    c.set_bk_color(red);
    c.set_bk_mode(mode);
    // Spaces leave no ink, so each red pixel counted below comes from the background.
    c.text_out(3, 2, "  ");
    int32_t filled = 0;
    for (int32_t y = 0; y < c.height(); ++y)
      for (int32_t x = 0; x < c.width(); ++x) filled += c.get_pixel(x, y) == red;
    // The opaque fill is exactly two advances wide and one cell high; a transparent one must leave
    // no red at all.
    EXPECT_EQ(filled, mode == bk_mode::opaque ? 2 * font.advance(' ') * font.metrics().height : 0);
    if (mode == bk_mode::opaque) {
      EXPECT_EQ(c.get_pixel(3, 2), red);
      EXPECT_EQ(c.get_pixel(2, 2), blue);
    }
  }
}

TEST(canvas_text, draw_text_aligns_and_clips_to_the_rectangle) {
  canvas_font font = make_font("Arial", 16);
  // Right and bottom are exclusive, so the rectangle covers columns 20 to 99 and rows 10 to 49.
  const canvas_rect rect{20, 10, 100, 50};
  {
    canvas c;
    ASSERT_TRUE(c.create(120, 60));
    prepare_for_text(c, font);
    EXPECT_EQ(c.draw_text("HH", rect, DT_SINGLELINE | DT_CENTER | DT_VCENTER), font.metrics().height);
    ink_box ink = find_ink(c);
    ASSERT_GT(ink.count, 0);
    // Both ink sides are inclusive, so the rectangle's centre is taken the same way, (20 + 99) / 2
    // = 59.5. The two pixels of slack allow for rounding and the glyphs' side bearings.
    EXPECT_NEAR((ink.left + ink.right) / 2.0, (rect.left + rect.right - 1) / 2.0, 2.0);
  }
  {
    canvas c;
    ASSERT_TRUE(c.create(120, 60));
    prepare_for_text(c, font);
    // "\r\n" counts as one break. The result is the full height of three lines, 48, although the
    // rectangle has room for only 40.
    EXPECT_EQ(c.draw_text("one\r\ntwo\nthree", rect, DT_LEFT), 3 * font.metrics().height);
    ink_box ink = find_ink(c, 0);
    EXPECT_GE(ink.top, rect.top);
    EXPECT_LT(ink.bottom, rect.bottom);  // the third line is cut at the rectangle
  }
  for (uint32_t clip_flag : {0u, DT_NOCLIP}) {
    canvas c;
    ASSERT_TRUE(c.create(200, 60));
    prepare_for_text(c, font);
    // Sixteen Ws are far wider than the 80 columns of the rectangle, so the ink passes its right
    // side unless it is clipped.
    c.draw_text("WWWWWWWWWWWWWWWW", rect, DT_SINGLELINE | clip_flag);
    ink_box ink = find_ink(c, 0);
    if (clip_flag) EXPECT_GE(ink.right, rect.right);
    else EXPECT_LT(ink.right, rect.right);
  }
}

TEST(canvas_shapes, filled_shapes_cover_inside_and_leave_outside) {
  const canvas_pen red_pen{pen_style::solid, 1, red};
  const canvas_pen no_pen{pen_style::null, 1, 0};
  const canvas_brush blue_brush{brush_style::solid, blue};
  const canvas_brush no_brush{brush_style::null, 0};
  struct probe {
    int32_t x, y;
    colorref colour;  // CLR_INVALID: untouched
  };
  struct shape_case {
    const char* name;
    canvas_pen pen;
    canvas_brush brush;
    poly_fill_mode fill;
    bool (*draw)(canvas&);
    std::vector<probe> probes;
  };
  // Right and bottom are exclusive: the rectangle (10, 10, 30, 20) ends at pixel (29, 19), and the
  // pen takes the outermost pixels of that area. Without a pen the brush fills them as well. The
  // ellipse spans columns 10 to 50 and rows 10 to 40, so its outline is probed at the middle of
  // its sides. fill_rect uses the brush passed to it and neither the selected pen nor the selected
  // brush.
  const shape_case cases[] = {
      {"rectangle", red_pen, blue_brush, poly_fill_mode::alternate,
       [](canvas& c) { return c.rectangle(10, 10, 30, 20); },
       {{10, 10, red}, {29, 19, red}, {29, 10, red}, {20, 15, blue}, {11, 11, blue}, {30, 15, CLR_INVALID},
        {20, 20, CLR_INVALID}, {9, 15, CLR_INVALID}}},
      {"rectangle without pen", no_pen, blue_brush, poly_fill_mode::alternate,
       [](canvas& c) { return c.rectangle(30, 20, 10, 10); },  // corners swapped
       {{10, 10, blue}, {29, 19, blue}, {30, 19, CLR_INVALID}, {29, 20, CLR_INVALID}}},
      {"rectangle without brush", red_pen, no_brush, poly_fill_mode::alternate,
       [](canvas& c) { return c.rectangle(10, 10, 30, 20); },
       {{10, 10, red}, {20, 15, CLR_INVALID}}},
      {"ellipse", red_pen, blue_brush, poly_fill_mode::alternate,
       [](canvas& c) { return c.ellipse(10, 10, 51, 41); },
       {{30, 25, blue}, {10, 25, red}, {50, 25, red}, {30, 10, red}, {11, 11, CLR_INVALID}, {49, 39, CLR_INVALID},
        {51, 25, CLR_INVALID}}},
      {"round rectangle", red_pen, blue_brush, poly_fill_mode::alternate,
       [](canvas& c) { return c.round_rect(10, 10, 51, 41, 20, 20); },
       {{10, 10, CLR_INVALID}, {30, 10, red}, {10, 25, red}, {30, 25, blue}, {12, 12, CLR_INVALID}}},
      {"triangle", no_pen, blue_brush, poly_fill_mode::alternate,
       [](canvas& c) { return c.polygon(triangle); },
       {{15, 15, blue}, {12, 40, blue}, {40, 12, blue}, {40, 40, CLR_INVALID}, {5, 5, CLR_INVALID}}},
      {"star, alternate", no_pen, blue_brush, poly_fill_mode::alternate,
       [](canvas& c) { return c.polygon(star); },
       {{30, 32, CLR_INVALID}, {30, 8, blue}, {6, 22, blue}}},
      {"star, winding", no_pen, blue_brush, poly_fill_mode::winding,
       [](canvas& c) { return c.polygon(star); },
       {{30, 32, blue}, {30, 8, blue}, {2, 58, CLR_INVALID}}},
      {"fill rect", red_pen, no_brush, poly_fill_mode::alternate,
       [](canvas& c) { return c.fill_rect({10, 10, 20, 20}, {brush_style::solid, blue}); },
       {{10, 10, blue}, {19, 19, blue}, {20, 20, CLR_INVALID}, {9, 9, CLR_INVALID}}},
  };
  for (const shape_case& s : cases) {
    SCOPED_TRACE(s.name);
    canvas c;
    ASSERT_TRUE(c.create(64, 64));
    c.select_pen(s.pen);
    c.select_brush(s.brush);
    c.set_poly_fill_mode(s.fill);
    ASSERT_TRUE(s.draw(c));
    for (const probe& p : s.probes) {
      // A new canvas is black, so an untouched pixel is expected to be black.
      colorref expected = p.colour == CLR_INVALID ? rgb(0, 0, 0) : p.colour;
      EXPECT_EQ(c.get_pixel(p.x, p.y), expected) << p.x << "," << p.y;
    }
  }
}

TEST(canvas_shapes, line_runs_through_pixel_centres_and_follows_the_world_transform) {
  canvas c;
  ASSERT_TRUE(c.create(64, 64));
  c.select_pen({pen_style::solid, 1, white});
  c.move_to(10, 5);
  ASSERT_TRUE(c.line_to(40, 5));
  EXPECT_EQ(c.current_position().x, 40);
  for (int32_t x = 10; x <= 40; ++x) EXPECT_EQ(c.get_pixel(x, 5), white) << x;
  // Columns 10 to 40 with both ends lit make 31 pixels; any smear into the rows beside would raise
  // the count.
  EXPECT_EQ(find_ink(c).count, 31);  // one row, nothing above or below

  // A quarter turn: x' = 32 - y, y' = x.
  c.clear(rgb(0, 0, 0));
  const xform quarter_turn{0.0f, 1.0f, -1.0f, 0.0f, 32.0f, 0.0f};
  EXPECT_FALSE(c.set_world_transform(quarter_turn));  // compatible mode ignores transforms
  // The advanced mode has to come first, as the refused call above shows.
  ASSERT_TRUE(c.set_graphics_mode(graphics_mode::advanced));
  ASSERT_TRUE(c.set_world_transform(quarter_turn));
  c.move_to(10, 5);
  c.line_to(40, 5);
  // The ends (10, 5) and (40, 5) land on (27, 10) and (27, 40), so the row has become column 27.
  ink_box ink = find_ink(c);
  EXPECT_EQ(ink.left, 27);
  EXPECT_EQ(ink.right, 27);
  EXPECT_EQ(ink.top, 10);
  EXPECT_EQ(ink.bottom, 40);
  // Logical (20, 5) is pixel (27, 20), which lies on the turned line.
  EXPECT_EQ(c.get_pixel(20, 5), white);  // logical coordinates read back through the transform
  EXPECT_EQ(c.set_pixel(0, 0, red), red);
  // Read from the raw buffer, past the transform: logical (0, 0) is pixel (32, 0).
  EXPECT_EQ(pixel_at(c, 32, 0), colorref_to_pixel(red));

  // Text turns with it: a row of glyphs becomes a column.
  c.clear(rgb(0, 0, 0));
  prepare_for_text(c, make_font("Arial", 12));
  c.text_out(4, 4, "HHHHHH");
  ink = find_ink(c);
  EXPECT_GT(ink.bottom - ink.top, 2 * (ink.right - ink.left));

  EXPECT_FALSE(c.set_graphics_mode(graphics_mode::compatible));  // not while turned
  // A matrix of zeros flattens everything to a point and cannot be inverted, so it is refused, as
  // is the one with a NaN below.
  EXPECT_FALSE(c.set_world_transform({0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f}));
  EXPECT_FALSE(c.set_world_transform({std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f, 1.0f, 0.0f, 0.0f}));
  // The transform goes back to the default one first, because compatible mode is refused while the
  // canvas is turned.
  ASSERT_TRUE(c.set_world_transform(xform{}));
  EXPECT_TRUE(c.set_graphics_mode(graphics_mode::compatible));
}

TEST(canvas_shapes, pen_styles) {
  struct style_case {
    pen_style style;
    int32_t width;
    bool gaps;
  };
  const style_case cases[] = {
      {pen_style::solid, 1, false},        {pen_style::dash, 1, true},     {pen_style::dot, 1, true},
      {pen_style::dash_dot, 1, true},      {pen_style::dash_dot_dot, 1, true}, {pen_style::inside_frame, 1, false},
      {pen_style::dash, 3, false},  // styled pens wider than a pixel draw solid
      {pen_style::solid, 0, false},
  };
  for (const style_case& s : cases) {
    for (bk_mode mode : {bk_mode::transparent, bk_mode::opaque}) {
      canvas c;
      ASSERT_TRUE(c.create(120, 20));
      c.select_pen({s.style, s.width, white});
      c.set_bk_color(red);
      c.set_bk_mode(mode);
      c.move_to(10, 10);
      ASSERT_TRUE(c.line_to(109, 10));
      int32_t lit = 0, gap_fill = 0;
      // The line covers columns 10 to 109, 100 pixels, and each is sorted into pen colour or
      // background colour.
      for (int32_t x = 10; x <= 109; ++x) {
        lit += c.get_pixel(x, 10) == white;
        gap_fill += c.get_pixel(x, 10) == red;
      }
      // The bounds of 10 and 90 only ask for a real mix of dashes and gaps, without fixing the
      // pattern. In opaque mode the gaps take the background colour; in transparent mode they must
      // stay untouched.
      if (s.gaps) {
        EXPECT_GT(lit, 10) << int(s.style);
        EXPECT_LT(lit, 90) << int(s.style);
        // Flat ends from centre to centre may leave out the end pixel.
        if (mode == bk_mode::opaque) EXPECT_GE(lit + gap_fill, 99) << int(s.style);
        else EXPECT_EQ(gap_fill, 0) << int(s.style);
      } else {
        EXPECT_EQ(lit, 100) << int(s.style) << " width " << s.width;
      }
    }
  }
  canvas c;
  ASSERT_TRUE(c.create(32, 32));
  c.select_pen({pen_style::null, 1, white});
  const canvas_point path[] = {{1, 1}, {30, 30}, {1, 30}};
  // A null pen is no error: the call succeeds and leaves no pixel behind.
  EXPECT_TRUE(c.polyline(path));
  EXPECT_EQ(find_ink(c, 0).count, 0);
}

TEST(canvas_pixels, layout_and_bounds) {
  canvas c;
  ASSERT_TRUE(c.create(16, 8));
  EXPECT_GE(c.pitch(), 16 * 4);
  EXPECT_EQ(pixel_at(c, 15, 7), black);
  EXPECT_EQ(c.set_pixel(3, 2, rgb(1, 2, 3)), rgb(1, 2, 3));
  // The stored word has alpha on top, then red, green and blue, so rgb(1, 2, 3) reads 0xFF010203.
  EXPECT_EQ(pixel_at(c, 3, 2), 0xFF010203u);
  EXPECT_EQ(c.get_pixel(3, 2), rgb(1, 2, 3));
  // One step past each of the four sides of the 16 x 8 canvas. Reading and writing there both
  // answer CLR_INVALID.
  for (auto [x, y] : {std::pair{-1, 0}, {16, 0}, {0, 8}, {0, -1}}) {
    EXPECT_EQ(c.get_pixel(x, y), CLR_INVALID);
    EXPECT_EQ(c.set_pixel(x, y, red), CLR_INVALID);
  }
  c.clear(rgb(10, 20, 30));
  EXPECT_EQ(pixel_at(c, 0, 0), 0xFF0A141Eu);
}

TEST(canvas_pixels, bit_blt_clips_to_both_sides) {
  canvas source, target;
  ASSERT_TRUE(source.create(8, 8));
  ASSERT_TRUE(target.create(16, 16));
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 8; ++x) source.set_pixel(x, y, rgb(static_cast<uint8_t>(x), static_cast<uint8_t>(y), 1));
  // Only columns 12 to 15 and rows 0 to 5 fall on the target, and the source start moves along
  // with the cut: target (13, 0) shows source (1, 2).
  ASSERT_TRUE(target.bit_blt(12, -2, 8, 8, source, 0, 0));
  for (int32_t y = 0; y < 16; ++y)
    for (int32_t x = 0; x < 16; ++x) {
      bool inside = x >= 12 && y < 6;
      colorref expected = inside ? rgb(static_cast<uint8_t>(x - 12), static_cast<uint8_t>(y + 2), 1) : rgb(0, 0, 0);
      ASSERT_EQ(target.get_pixel(x, y), expected) << x << "," << y;
    }
  // Source corner off the buffer, and an overlapping copy within one canvas.
  ASSERT_TRUE(source.bit_blt(0, 1, 8, 8, source, 0, 0));
  // Rows 0 to 6 move down by one within the same buffer. A plain top-down copy would overwrite
  // rows before reading them and repeat row 0 all the way down.
  for (int32_t y = 1; y < 8; ++y) EXPECT_EQ(source.get_pixel(3, y), rgb(3, static_cast<uint8_t>(y - 1), 1)) << y;
  ASSERT_TRUE(target.bit_blt(0, 0, 4, 4, source, -2, -2));
  EXPECT_EQ(target.get_pixel(0, 0), rgb(0, 0, 0));
  // A source corner of (-2, -2) moves the first real pixel to target (2, 2); the target pixels
  // before it keep what they had.
  EXPECT_EQ(target.get_pixel(2, 2), source.get_pixel(0, 0));
  EXPECT_FALSE(target.bit_blt(0, 0, -1, 4, source, 0, 0));
  EXPECT_FALSE(target.bit_blt(0, 0, 4, 4, nullptr, 8, 8, 32, 0, 0));
  // A row of 8 pixels takes 32 bytes, so a pitch of 16 would make rows overlap.
  EXPECT_FALSE(target.bit_blt(0, 0, 4, 4, source.pixels(), 8, 8, 16, 0, 0));  // pitch shorter than a row
}

TEST(canvas_pixels, empty_canvas_refuses_to_draw) {
  canvas c;
  // Zero, negative and oversized sides are all refused, and the canvas stays invalid for the calls
  // below.
  for (auto [w, h] : {std::pair{0, 10}, {10, 0}, {-5, 5}, {max_canvas_side + 1, 1}}) {
    EXPECT_FALSE(c.create(w, h));
    EXPECT_FALSE(c.valid());
  }
  EXPECT_EQ(c.pixels(), nullptr);
  EXPECT_FALSE(c.line_to(1, 1));
  EXPECT_FALSE(c.rectangle(0, 0, 4, 4));
  EXPECT_FALSE(c.text_out(0, 0, "x"));
  // With nothing to draw on, the returned advance is 0, although the font itself can still measure
  // text.
  EXPECT_EQ(c.draw_ansi_char(0, 0, 'x'), 0);
  EXPECT_EQ(c.get_pixel(0, 0), CLR_INVALID);
  // Selections still work and survive into nothing; the stock font is there.
  EXPECT_TRUE(c.font().valid());
  EXPECT_GT(c.text_extent("abc").cx, 0);
  std::vector<canvas_point> too_many(max_canvas_points + 1);
  // Made valid first, so that the two refusals below come from the number of points and not from
  // an empty canvas.
  ASSERT_TRUE(c.create(8, 8));
  EXPECT_FALSE(c.polyline(too_many));
  // A single point encloses no area, so a polygon of one is refused.
  EXPECT_FALSE(c.polygon(std::span<const canvas_point>(too_many).first(1)));
}
