#pragma once
// A GDI-style drawing surface: what the system draws with where it was
// written against a device context - glyphs of the texture fonts, the splash
// picture shown before the graphics device exists, and the 640 x 480 pictures
// of instruments, charts and plug-ins that end up in textures.
//
// A canvas owns a 32-bit pixel buffer laid out like a top-down DIB section:
// row 0 at the top, one 0xAARRGGBB word per pixel, `pitch` bytes per row.
// It keeps a light version of a device context's state: the selected pen,
// brush and font, text and background colours, background mode, text
// alignment, polygon fill mode, current position, graphics mode and world
// transform. New canvases start as GDI's device contexts do: black 1-pixel
// solid pen, white solid brush, the stock font (16-pixel cell, bold,
// proportional default face), black text on an opaque white background,
// alignment left/top, alternate filling, compatible mode, identity transform.
// Fonts - the face table, how GDI heights become font sizes, the ANSI code
// page - are described in canvas_font.h.
//
// Design decisions:
// - Colours are passed as GDI colour words, 0x00BBGGRR (`rgb`), the values the
//   system's code writes. Pixels are stored as 0xFFRRGGBB; the buffer starts
//   opaque black and everything drawn is opaque, so the words hold plain
//   colours. Antialiased edges are blended into what lies below. The buffer
//   is drawn through Cairo and holds premultiplied colour: a caller that
//   writes pixels with alpha below 0xFF gets them treated as premultiplied
//   by later drawing. Nothing keeps a copy of the buffer, so the caller may
//   read and write it between calls.
// - Pixel centres. An integer logical point (x, y) names the centre of pixel
//   (x, y); that pixel covers x - 0.5 .. x + 0.5. Lines run from centre to
//   centre, so a 1-pixel line lights the pixels it passes through (both end
//   pixels included; GDI leaves the last one out). Filled areas are bounded
//   by pixel edges: Rectangle (l, t, r, b) fills the pixels l .. r - 1 and
//   t .. b - 1 and strokes its outline through the centres of the outermost
//   ones, as GDI's inclusive-exclusive rectangles do; Ellipse and RoundRect
//   take the same box. A polygon fills the pixels whose centres lie inside it.
//   A text cell's top-left corner is the top-left edge of pixel (x, y), so
//   glyphs sit on whole pixels and stay crisp.
// - World transform: GDI's 2 x 3 form (x' = x m11 + y m21 + dx,
//   y' = x m12 + y m22 + dy), applied to every drawing operation except
//   clear and bit_blt, which work in pixels. As in GDI it can be set only in
//   the advanced graphics mode, and the mode goes back to compatible only
//   with the identity in place. Singular or non-finite transforms are refused.
// - bit_blt is a plain source copy; there are no other raster operations.
// - Pens: width 0 draws one pixel wide. Solid pens have round ends and joins
//   (GDI's geometric defaults). Dashed and dotted styles use GDI's cosmetic
//   patterns (dash 18 on 6 off, dot 3/3, dash-dot 9/6/3/6, dash-dot-dot
//   9/3/3/3/3/3 pixels) with flat ends (so the end pixel of a styled line
//   may be left out, as GDI leaves it), and their gaps take the background
//   colour in opaque mode; a styled pen wider than one pixel draws solid, as
//   GDI's do. Inside-frame pens draw as solid ones. The null pen draws no
//   outline, the null (hollow) brush no fill.
// - Antialiasing: always on for text (grey coverage), off by default for
//   lines and shapes, which then have GDI's hard edges; set_shape_antialias
//   switches it on for smoother instrument pictures.
// - Text: bytes of the ANSI code page (see canvas_font.h), placed glyph by
//   glyph at the font's whole-pixel advances, so text_extent and the drawn
//   text always match. Opaque background mode fills each text cell (advance x
//   font height) with the background colour first. Text follows the world
//   transform.
// - draw_text lays lines out at '\n' (a "\r\n" counts as one break) unless
//   DT_SINGLELINE is given; vertical centring and bottom alignment act only
//   on a single line, as in GDI; the text is clipped to the rectangle unless
//   DT_NOCLIP is given. Words are not wrapped.
// - Capacities: sides of 1 .. max_canvas_side pixels; polylines and polygons
//   of at most max_canvas_points points (longer ones are refused); texts are
//   cut after max_canvas_text bytes.
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "platform/canvas/canvas_font.h"

using colorref = uint32_t;  // 0x00BBGGRR

constexpr colorref rgb(uint8_t r, uint8_t g, uint8_t b) {
  return static_cast<colorref>(r) | (static_cast<colorref>(g) << 8) | (static_cast<colorref>(b) << 16);
}
constexpr uint8_t get_r_value(colorref c) { return static_cast<uint8_t>(c); }
constexpr uint8_t get_g_value(colorref c) { return static_cast<uint8_t>(c >> 8); }
constexpr uint8_t get_b_value(colorref c) { return static_cast<uint8_t>(c >> 16); }
constexpr colorref CLR_INVALID = 0xFFFFFFFFu;

// Opaque pixel word of a colour, and back (the pixel's alpha is dropped).
constexpr uint32_t colorref_to_pixel(colorref c) {
  return 0xFF000000u | (static_cast<uint32_t>(get_r_value(c)) << 16) | (static_cast<uint32_t>(get_g_value(c)) << 8) |
         get_b_value(c);
}
constexpr colorref pixel_to_colorref(uint32_t p) {
  return rgb(static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8), static_cast<uint8_t>(p));
}

constexpr int32_t max_canvas_side = 8192;
constexpr size_t max_canvas_points = 16384;
constexpr size_t max_canvas_text = 8192;

// Text alignment flags (set_text_align).
constexpr uint32_t TA_NOUPDATECP = 0;
constexpr uint32_t TA_UPDATECP = 1;
constexpr uint32_t TA_LEFT = 0;
constexpr uint32_t TA_RIGHT = 2;
constexpr uint32_t TA_CENTER = 6;
constexpr uint32_t TA_TOP = 0;
constexpr uint32_t TA_BOTTOM = 8;
constexpr uint32_t TA_BASELINE = 24;

// draw_text format flags.
constexpr uint32_t DT_TOP = 0x0000;
constexpr uint32_t DT_LEFT = 0x0000;
constexpr uint32_t DT_CENTER = 0x0001;
constexpr uint32_t DT_RIGHT = 0x0002;
constexpr uint32_t DT_VCENTER = 0x0004;
constexpr uint32_t DT_BOTTOM = 0x0008;
constexpr uint32_t DT_SINGLELINE = 0x0020;
constexpr uint32_t DT_NOCLIP = 0x0100;

enum class pen_style : uint8_t { solid = 0, dash = 1, dot = 2, dash_dot = 3, dash_dot_dot = 4, null = 5, inside_frame = 6 };
enum class brush_style : uint8_t { solid = 0, null = 1 };  // null is also GDI's hollow brush
enum class bk_mode : uint8_t { transparent = 1, opaque = 2 };
enum class poly_fill_mode : uint8_t { alternate = 1, winding = 2 };
enum class graphics_mode : uint8_t { compatible = 1, advanced = 2 };

struct canvas_pen {
  pen_style style = pen_style::solid;
  int32_t width = 1;  // logical units; 0 is one pixel
  colorref colour = rgb(0, 0, 0);
};

struct canvas_brush {
  brush_style style = brush_style::solid;
  colorref colour = rgb(255, 255, 255);
};

struct canvas_point {
  int32_t x = 0, y = 0;
};

struct canvas_rect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};

struct canvas_size {
  int32_t cx = 0, cy = 0;
};

struct xform {
  float m11 = 1.0f, m12 = 0.0f, m21 = 0.0f, m22 = 1.0f, dx = 0.0f, dy = 0.0f;
};

struct canvas_state;

class canvas {
 public:
  canvas();
  ~canvas();
  canvas(const canvas&) = delete;
  canvas& operator=(const canvas&) = delete;

  // A new buffer of that size, opaque black, and the default state. False for
  // sizes outside 1 .. max_canvas_side or when no buffer could be made; the
  // canvas is then empty and every drawing operation fails.
  bool create(int32_t width, int32_t height);
  void destroy();
  bool valid() const;
  int32_t width() const;
  int32_t height() const;
  uint32_t* pixels();
  const uint32_t* pixels() const;
  int32_t pitch() const;  // bytes per row

  // Selection: each returns what was selected before.
  canvas_pen select_pen(const canvas_pen& pen);
  canvas_brush select_brush(const canvas_brush& brush);
  canvas_font select_font(const canvas_font& font);  // an empty font selects the stock font
  const canvas_pen& pen() const;
  const canvas_brush& brush() const;
  const canvas_font& font() const;

  colorref set_text_color(colorref colour);
  colorref set_bk_color(colorref colour);
  bk_mode set_bk_mode(bk_mode mode);
  uint32_t set_text_align(uint32_t flags);
  poly_fill_mode set_poly_fill_mode(poly_fill_mode mode);
  void set_shape_antialias(bool on);
  colorref text_color() const;
  colorref bk_color() const;
  bk_mode background_mode() const;
  uint32_t text_align() const;

  bool set_graphics_mode(graphics_mode mode);
  graphics_mode get_graphics_mode() const;
  bool set_world_transform(const xform& transform);
  xform world_transform() const;

  // Pixels, no transform.
  void clear(colorref colour);
  colorref set_pixel(int32_t x, int32_t y, colorref colour);  // CLR_INVALID off the buffer
  colorref get_pixel(int32_t x, int32_t y) const;             // CLR_INVALID off the buffer
  // Copies a block (clipped to both sides); the source may be this canvas.
  bool bit_blt(int32_t x, int32_t y, int32_t w, int32_t h, const canvas& source, int32_t sx, int32_t sy);
  bool bit_blt(int32_t x, int32_t y, int32_t w, int32_t h, const uint32_t* source, int32_t source_width,
               int32_t source_height, int32_t source_pitch, int32_t sx, int32_t sy);

  // Shapes, in logical coordinates through the world transform.
  bool fill_rect(const canvas_rect& rect, const canvas_brush& brush);
  canvas_point move_to(int32_t x, int32_t y);  // returns the previous position
  canvas_point current_position() const;
  bool line_to(int32_t x, int32_t y);
  bool polyline(std::span<const canvas_point> points);
  bool polygon(std::span<const canvas_point> points);
  bool rectangle(int32_t left, int32_t top, int32_t right, int32_t bottom);
  bool ellipse(int32_t left, int32_t top, int32_t right, int32_t bottom);
  bool round_rect(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t corner_width,
                  int32_t corner_height);

  // Text with the selected font.
  bool text_out(int32_t x, int32_t y, std::string_view text);
  // Returns the height of the text laid out, 0 on failure.
  int32_t draw_text(std::string_view text, const canvas_rect& rect, uint32_t format);
  canvas_size text_extent(std::string_view text) const;
  // The glyph rasteriser of the texture fonts: one code of the ANSI code page
  // drawn at (x, y) like text_out; returns its advance.
  int32_t draw_ansi_char(int32_t x, int32_t y, uint8_t code);

 private:
  std::unique_ptr<canvas_state> state_;
};
