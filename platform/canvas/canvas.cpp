/*
 * Draws lines, shapes, text and pixel blocks into a 32-bit Cairo image surface under a GDI-like
 * set of selections. Setters just store values in the shared state; a drawing call turns them into
 * Cairo settings when it runs, so nothing selected earlier has to be kept in step with the Cairo
 * context. Shapes set the matrix and antialiasing, build a path, then fill and stroke it, while
 * text goes through one routine that places glyphs. Pixel access and block copies bypass Cairo, so
 * they flush its drawing before touching the memory and mark the surface dirty after writing.
 */
#include "platform/canvas/canvas.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <utility>

#include "platform/canvas/canvas_font_data.h"

// Everything a canvas holds. The member initialisers are the default selections, so replacing the
// whole object is how a canvas is reset; the font is the exception and is filled in by whoever
// makes the state.
struct canvas_state {
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
  int32_t width = 0;
  int32_t height = 0;

  canvas_pen pen;
  canvas_brush brush;
  canvas_font font;
  colorref text = rgb(0, 0, 0);
  colorref bk = rgb(255, 255, 255);
  bk_mode mode = bk_mode::opaque;
  uint32_t align = TA_LEFT | TA_TOP;
  poly_fill_mode fill = poly_fill_mode::alternate;
  bool shape_antialias = false;
  graphics_mode gm = graphics_mode::compatible;
  xform world;
  canvas_point position;

  canvas_state() = default;
  canvas_state(const canvas_state&) = delete;
  canvas_state& operator=(const canvas_state&) = delete;
  ~canvas_state() {
    if (cr) cairo_destroy(cr);
    if (surface) cairo_surface_destroy(surface);
  }
};

namespace {

// Alternating on and off lengths as cairo_set_dash takes them, in user units, so a scaling world
// transform stretches the dashes too.
constexpr std::array<double, 2> dash_pattern{18, 6};
constexpr std::array<double, 2> dot_pattern{3, 3};
constexpr std::array<double, 4> dash_dot_pattern{9, 6, 3, 6};
constexpr std::array<double, 6> dash_dot_dot_pattern{9, 3, 3, 3, 3, 3};

std::span<const double> pen_pattern(pen_style style) {
  switch (style) {
    case pen_style::dash: return dash_pattern;
    case pen_style::dot: return dot_pattern;
    case pen_style::dash_dot: return dash_dot_pattern;
    case pen_style::dash_dot_dot: return dash_dot_dot_pattern;
    // An empty pattern means a solid stroke, which covers the inside-frame style as well.
    default: return {};
  }
}

// Built on first use and shared from then on. The result of creating it is not tested here; the
// text calls check the selected font before they draw.
const canvas_font& stock_font() {
  static const canvas_font font = [] {
    canvas_font f;
    font_desc desc;
    desc.height = 16;
    desc.weight = FW_BOLD;
    f.create(desc);
    return f;
  }();
  return font;
}

bool is_identity(const xform& m) {
  return m.m11 == 1.0f && m.m12 == 0.0f && m.m21 == 0.0f && m.m22 == 1.0f && m.dx == 0.0f && m.dy == 0.0f;
}

// Measuring and drawing both cut through here, so they agree on which bytes of an overlong text
// count.
std::string_view bounded(std::string_view text) { return text.substr(0, std::min(text.size(), max_canvas_text)); }

void set_colour(cairo_t* cr, colorref c) {
  cairo_set_source_rgb(cr, get_r_value(c) / 255.0, get_g_value(c) / 255.0, get_b_value(c) / 255.0);
}

// Logical to Cairo user space: the world transform, then half a pixel so that
// integer points land on pixel centres.
void set_logical_matrix(const canvas_state& s) {
  cairo_matrix_t m;
  if (s.gm == graphics_mode::advanced) {
    const xform& w = s.world;
    // Cairo takes its arguments as xx, yx, xy, yy, which is the m11, m12, m21, m22 order. The half
    // pixel joins the translation, so it is added after scaling and stays half a device pixel:
    // point 3 lands at 3.5, the middle of Cairo's pixel 3..4.
    cairo_matrix_init(&m, w.m11, w.m12, w.m21, w.m22, w.dx + 0.5, w.dy + 0.5);
  } else {
    cairo_matrix_init_translate(&m, 0.5, 0.5);
  }
  cairo_set_matrix(s.cr, &m);
}

// Starts a shape from a known state: the current matrix, an empty path and the chosen edge mode.
// Without the new path, leftovers of an earlier call would be drawn along.
void begin_shape(const canvas_state& s) {
  set_logical_matrix(s);
  cairo_new_path(s.cr);
  cairo_set_antialias(s.cr, s.shape_antialias ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
}

// Strokes and clears the current path with the selected pen.
void stroke_path(const canvas_state& s) {
  cairo_t* cr = s.cr;
  const canvas_pen& pen = s.pen;
  if (pen.style == pen_style::null) {
    cairo_new_path(cr);
    return;
  }
  // The width is in user units, so the world transform scales it. Zero and negative widths become
  // 1.
  cairo_set_line_width(cr, std::max(pen.width, 1));
  std::span<const double> pattern = pen_pattern(pen.style);
  if (!pattern.empty() && pen.width <= 1) {
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
    // The gaps are coloured by stroking the whole line solid in the background colour first and
    // laying the dashes over it. The first stroke must preserve the path, or the second would have
    // nothing to draw.
    if (s.mode == bk_mode::opaque) {
      cairo_set_dash(cr, nullptr, 0, 0.0);
      set_colour(cr, s.bk);
      cairo_stroke_preserve(cr);
    }
    cairo_set_dash(cr, pattern.data(), static_cast<int>(pattern.size()), 0.0);
  } else {
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_dash(cr, nullptr, 0, 0.0);
  }
  set_colour(cr, pen.colour);
  cairo_stroke(cr);
  cairo_set_dash(cr, nullptr, 0, 0.0);
}

// Fills the current path with the selected brush; keep leaves the path for
// the outline.
void fill_path(const canvas_state& s, bool keep) {
  if (s.brush.style != brush_style::null) {
    cairo_set_fill_rule(s.cr, s.fill == poly_fill_mode::winding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
    set_colour(s.cr, s.brush.colour);
    // The preserving fill leaves the path in place, so one line below decides for a null brush too
    // whether it survives.
    cairo_fill_preserve(s.cr);
  }
  if (!keep) cairo_new_path(s.cr);
}

// Quarter (or any) arc of an axis-aligned ellipse, joined to the path.
void elliptic_arc(cairo_t* cr, double cx, double cy, double rx, double ry, double from, double to) {
  // Scaling a unit circle gives the ellipse. The path outlives cairo_restore while the scale does
  // not, so a later stroke keeps an even line width. Neither radius may be zero, as Cairo rejects
  // a matrix that cannot be inverted.
  cairo_save(cr);
  cairo_translate(cr, cx, cy);
  cairo_scale(cr, rx, ry);
  cairo_arc(cr, 0.0, 0.0, 1.0, from, to);
  cairo_restore(cr);
}

// Closed outline in the box (l, t)-(r, b) with corner ellipses of rx by ry;
// rx = half the width and ry = half the height give an ellipse.
void rounded_box_path(cairo_t* cr, double l, double t, double r, double b, double rx, double ry) {
  // Oversized corners shrink to half the box: a radius of 20 in a box 10 wide becomes 5, and the
  // two corners meet.
  rx = std::min(rx, (r - l) / 2.0);
  ry = std::min(ry, (b - t) / 2.0);
  // A box without room for corners, such as the zero-width outline of a one-pixel-wide shape, is
  // drawn square and never reaches the scaling by zero.
  if (!(rx > 0.0 && ry > 0.0)) {
    cairo_rectangle(cr, l, t, r - l, b - t);
    return;
  }
  constexpr double pi = std::numbers::pi;
  // Drops the current point, so no line runs from an earlier path to the first arc. The arcs then
  // go clockwise on the screen from the top right, and cairo_arc itself adds the straight sides
  // between them.
  cairo_new_sub_path(cr);
  elliptic_arc(cr, r - rx, t + ry, rx, ry, -pi / 2.0, 0.0);
  elliptic_arc(cr, r - rx, b - ry, rx, ry, 0.0, pi / 2.0);
  elliptic_arc(cr, l + rx, b - ry, rx, ry, pi / 2.0, pi);
  elliptic_arc(cr, l + rx, t + ry, rx, ry, pi, 3.0 * pi / 2.0);
  cairo_close_path(cr);
}

// Rectangle, Ellipse and RoundRect: the fill covers the pixels of the
// half-open box, the outline runs through the centres of its outermost pixels.
bool draw_box(canvas_state& s, int32_t left, int32_t top, int32_t right, int32_t bottom, double corner_w,
              double corner_h) {
  if (!s.cr) return false;
  // Corners may come in either order. Working in doubles also keeps the width of a box spanning
  // the whole int32 range from overflowing.
  double l = std::min(left, right), r = std::max(left, right);
  double t = std::min(top, bottom), b = std::max(top, bottom);
  // An empty box counts as drawn; failure is reported just for a canvas without a buffer.
  if (r - l < 1.0 || b - t < 1.0) return true;
  begin_shape(s);
  // For a box from 2 to 6 the fill runs from 1.5 to 5.5, covering pixels 2 to 5, and the outline
  // runs through the centres 2 and 5. The two differ, so the path is built twice.
  rounded_box_path(s.cr, l - 0.5, t - 0.5, r - 0.5, b - 0.5, corner_w / 2.0, corner_h / 2.0);
  fill_path(s, false);
  rounded_box_path(s.cr, l, t, r - 1.0, b - 1.0, corner_w / 2.0, corner_h / 2.0);
  stroke_path(s);
  return true;
}

// Needs at least one point; both callers have refused fewer than two.
void path_through(cairo_t* cr, std::span<const canvas_point> points) {
  cairo_move_to(cr, points[0].x, points[0].y);
  for (size_t i = 1; i < points.size(); ++i) cairo_line_to(cr, points[i].x, points[i].y);
}

// One run of text whose cell has its top-left at the pixel (left, top).
void draw_run(const canvas_state& s, double left, double top, std::string_view text) {
  // The font data is used without a test, so callers must have checked that the font is valid.
  const canvas_font_data& f = *s.font.data();
  cairo_t* cr = s.cr;
  set_logical_matrix(s);
  cairo_new_path(cr);
  if (s.mode == bk_mode::opaque) {
    cairo_set_antialias(cr, s.shape_antialias ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
    cairo_rectangle(cr, left - 0.5, top - 0.5, s.font.text_width(text), f.metrics.height);
    set_colour(cr, s.bk);
    cairo_fill(cr);
  }
  cairo_set_font_face(cr, f.face);
  cairo_set_font_size(cr, f.size);
  cairo_set_font_options(cr, f.options);
  set_colour(cr, s.text);
  // Pen and baseline on pixel edges.
  double pen_x = left - 0.5;
  double baseline = top - 0.5 + f.metrics.ascent;
  std::array<cairo_glyph_t, 128> run;
  int count = 0;
  for (char c : text) {
    // The cast matters where char is signed: code 0xE4 would otherwise index before the table. A
    // code without a glyph is skipped and does not move the pen.
    const canvas_glyph& g = f.glyphs[static_cast<uint8_t>(c)];
    if (!g.present) continue;
    run[count++] = {g.index, pen_x, baseline};
    pen_x += g.advance;
    // Glyphs go out in batches of 128 from a fixed array, so no text length needs an allocation.
    // The remainder follows after the loop.
    if (count == static_cast<int>(run.size())) {
      cairo_show_glyphs(cr, run.data(), count);
      count = 0;
    }
  }
  if (count) cairo_show_glyphs(cr, run.data(), count);
}

}  // namespace

canvas::canvas() : state_(std::make_unique<canvas_state>()) { state_->font = stock_font(); }

canvas::~canvas() = default;

// The old buffer and all selections go first, even when the new size is then refused. Pens, fonts
// and modes must therefore be selected again after each call.
bool canvas::create(int32_t width, int32_t height) {
  destroy();
  if (width < 1 || height < 1 || width > max_canvas_side || height > max_canvas_side) return false;
  canvas_state& s = *state_;
  s.surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  // Cairo reports failure through an error object rather than a null pointer, so the status has to
  // be asked.
  if (cairo_surface_status(s.surface) != CAIRO_STATUS_SUCCESS) {
    destroy();
    return false;
  }
  s.cr = cairo_create(s.surface);
  if (cairo_status(s.cr) != CAIRO_STATUS_SUCCESS) {
    destroy();
    return false;
  }
  s.width = width;
  s.height = height;
  // Comes after the size is stored, because clearing goes by the stored height and width. A fresh
  // Cairo surface is transparent, and this makes it opaque.
  clear(rgb(0, 0, 0));
  return true;
}

// Swaps in a fresh state instead of leaving none, so the accessors can use state_ without a null
// test. Pointers got from pixels() end here.
void canvas::destroy() {
  state_ = std::make_unique<canvas_state>();
  state_->font = stock_font();
}

bool canvas::valid() const { return state_->cr != nullptr; }
int32_t canvas::width() const { return state_->width; }
int32_t canvas::height() const { return state_->height; }

uint32_t* canvas::pixels() {
  if (!state_->surface) return nullptr;
  // Cairo may hold drawing back; the flush brings the memory up to date before anyone reads or
  // writes it.
  cairo_surface_flush(state_->surface);
  return reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(state_->surface));
}

const uint32_t* canvas::pixels() const {
  if (!state_->surface) return nullptr;
  cairo_surface_flush(state_->surface);
  return reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(state_->surface));
}

int32_t canvas::pitch() const { return state_->surface ? cairo_image_surface_get_stride(state_->surface) : 0; }

canvas_pen canvas::select_pen(const canvas_pen& pen) { return std::exchange(state_->pen, pen); }
canvas_brush canvas::select_brush(const canvas_brush& brush) { return std::exchange(state_->brush, brush); }
canvas_font canvas::select_font(const canvas_font& font) {
  // Falling back to the stock font here means a caller can hand in an empty font to undo its
  // selection.
  return std::exchange(state_->font, font.valid() ? font : stock_font());
}
const canvas_pen& canvas::pen() const { return state_->pen; }
const canvas_brush& canvas::brush() const { return state_->brush; }
const canvas_font& canvas::font() const { return state_->font; }

colorref canvas::set_text_color(colorref colour) { return std::exchange(state_->text, colour); }
colorref canvas::set_bk_color(colorref colour) { return std::exchange(state_->bk, colour); }
bk_mode canvas::set_bk_mode(bk_mode mode) { return std::exchange(state_->mode, mode); }
uint32_t canvas::set_text_align(uint32_t flags) { return std::exchange(state_->align, flags); }
poly_fill_mode canvas::set_poly_fill_mode(poly_fill_mode mode) { return std::exchange(state_->fill, mode); }
void canvas::set_shape_antialias(bool on) { state_->shape_antialias = on; }
colorref canvas::text_color() const { return state_->text; }
colorref canvas::bk_color() const { return state_->bk; }
bk_mode canvas::background_mode() const { return state_->mode; }
uint32_t canvas::text_align() const { return state_->align; }

// To leave the advanced mode, set the identity transform first and then change the mode; the other
// order is refused. The comparison is exact, so a matrix that is nearly the identity does not
// pass.
bool canvas::set_graphics_mode(graphics_mode mode) {
  if (mode == graphics_mode::compatible && !is_identity(state_->world)) return false;
  state_->gm = mode;
  return true;
}

graphics_mode canvas::get_graphics_mode() const { return state_->gm; }

bool canvas::set_world_transform(const xform& m) {
  if (state_->gm != graphics_mode::advanced) return false;
  // Must precede the determinant test, which a NaN would slip through since it compares unequal to
  // zero.
  for (float v : {m.m11, m.m12, m.m21, m.m22, m.dx, m.dy})
    if (!std::isfinite(v)) return false;
  // Computed in double so small scales survive: 1e-30 squared would be zero in float. A singular
  // matrix would put the Cairo context into a lasting error state.
  if (static_cast<double>(m.m11) * m.m22 - static_cast<double>(m.m12) * m.m21 == 0.0) return false;
  state_->world = m;
  return true;
}

xform canvas::world_transform() const { return state_->world; }

void canvas::clear(colorref colour) {
  canvas_state& s = *state_;
  if (!s.surface) return;
  uint32_t* p = pixels();
  const uint32_t word = colorref_to_pixel(colour);
  // Rows are stepped by the stride, not the width, as Cairo may pad them.
  const int32_t stride_words = pitch() / 4;
  for (int32_t y = 0; y < s.height; ++y) std::fill_n(p + static_cast<size_t>(y) * stride_words, s.width, word);
  cairo_surface_mark_dirty(s.surface);
}

namespace {
// The pixel whose centre a logical point falls in, through the world transform.
bool logical_to_pixel(const canvas_state& s, int32_t x, int32_t y, int32_t& px, int32_t& py) {
  // Repeats the drawing transform by hand, since direct pixel access has no Cairo matrix to go
  // through.
  double dx = x, dy = y;
  if (s.gm == graphics_mode::advanced) {
    const xform& w = s.world;
    dx = x * static_cast<double>(w.m11) + y * static_cast<double>(w.m21) + w.dx;
    dy = x * static_cast<double>(w.m12) + y * static_cast<double>(w.m22) + w.dy;
  }
  // A pixel reaches half a unit to either side of its centre, so 1.5 gives floor(2.0) = pixel 2
  // and -0.25 still gives pixel 0.
  dx = std::floor(dx + 0.5);
  dy = std::floor(dy + 0.5);
  // Tested before the casts, as converting an out-of-range double to int32 is undefined. The
  // negated form refuses a NaN as well.
  if (!(dx >= 0.0 && dy >= 0.0 && dx < s.width && dy < s.height)) return false;
  px = static_cast<int32_t>(dx);
  py = static_cast<int32_t>(dy);
  return true;
}
}  // namespace

colorref canvas::set_pixel(int32_t x, int32_t y, colorref colour) {
  int32_t px, py;
  if (!state_->surface || !logical_to_pixel(*state_, x, y, px, py)) return CLR_INVALID;
  uint32_t* p = pixels();
  p[static_cast<size_t>(py) * (pitch() / 4) + px] = colorref_to_pixel(colour);
  cairo_surface_mark_dirty(state_->surface);
  // The top byte is dropped, so a successful call can never return CLR_INVALID.
  return colour & 0x00FFFFFFu;
}

colorref canvas::get_pixel(int32_t x, int32_t y) const {
  int32_t px, py;
  if (!state_->surface || !logical_to_pixel(*state_, x, y, px, py)) return CLR_INVALID;
  return pixel_to_colorref(pixels()[static_cast<size_t>(py) * (pitch() / 4) + px]);
}

bool canvas::bit_blt(int32_t x, int32_t y, int32_t w, int32_t h, const canvas& source, int32_t sx, int32_t sy) {
  if (!source.valid()) return false;
  // Taking the pixels flushes the source canvas, so its latest drawing is part of the copy.
  return bit_blt(x, y, w, h, source.pixels(), source.width(), source.height(), source.pitch(), sx, sy);
}

bool canvas::bit_blt(int32_t x, int32_t y, int32_t w, int32_t h, const uint32_t* source, int32_t source_width,
                     int32_t source_height, int32_t source_pitch, int32_t sx, int32_t sy) {
  canvas_state& s = *state_;
  if (!s.surface || !source || w < 0 || h < 0 || source_width <= 0 || source_height <= 0 ||
      source_pitch < static_cast<int64_t>(source_width) * 4 || source_pitch % 4 != 0)
    return false;
  // In 64 bits, so that neither the shifts nor the sums below overflow. With x = -3, sx = 5 and w
  // = 10 the copy becomes dx = 0, srcx = 8 and 7 pixels wide.
  int64_t dx = x, dy = y, srcx = sx, srcy = sy, cw = w, ch = h;
  // Shift both corners together until each lies on its own buffer.
  if (dx < 0) srcx -= dx, cw += dx, dx = 0;
  if (srcx < 0) dx -= srcx, cw += srcx, srcx = 0;
  if (dy < 0) srcy -= dy, ch += dy, dy = 0;
  if (srcy < 0) dy -= srcy, ch += srcy, srcy = 0;
  // The right and bottom edges are cut last, once both origins are settled. A block clipped away
  // entirely is a success.
  cw = std::min({cw, s.width - dx, source_width - srcx});
  ch = std::min({ch, s.height - dy, source_height - srcy});
  if (cw <= 0 || ch <= 0) return true;

  uint32_t* dst = pixels();
  const int64_t dst_words = pitch() / 4, src_words = source_pitch / 4;
  // Rows in the order that keeps an overlapping copy within one buffer intact.
  const bool upward = dy > srcy;
  // When the target lies lower than the source, the last row goes first: moving down by one from
  // the top would overwrite row 1 before it was read. Overlap within a single row is left to
  // memmove.
  for (int64_t i = 0; i < ch; ++i) {
    int64_t row = upward ? ch - 1 - i : i;
    std::memmove(dst + (dy + row) * dst_words + dx, source + (srcy + row) * src_words + srcx,
                 static_cast<size_t>(cw) * 4);
  }
  cairo_surface_mark_dirty(s.surface);
  return true;
}

bool canvas::fill_rect(const canvas_rect& rect, const canvas_brush& brush) {
  canvas_state& s = *state_;
  if (!s.cr) return false;
  // Unlike the outlined shapes, a rectangle with swapped corners is not turned round here; it is
  // empty and draws nothing.
  if (brush.style == brush_style::null || rect.right <= rect.left || rect.bottom <= rect.top) return true;
  begin_shape(s);
  cairo_rectangle(s.cr, rect.left - 0.5, rect.top - 0.5, static_cast<double>(rect.right) - rect.left,
                  static_cast<double>(rect.bottom) - rect.top);
  set_colour(s.cr, brush.colour);
  cairo_fill(s.cr);
  return true;
}

canvas_point canvas::move_to(int32_t x, int32_t y) { return std::exchange(state_->position, canvas_point{x, y}); }

canvas_point canvas::current_position() const { return state_->position; }

// The current position moves once the line is drawn, also with a null pen, and stays put when
// there is no buffer.
bool canvas::line_to(int32_t x, int32_t y) {
  canvas_state& s = *state_;
  if (!s.cr) return false;
  begin_shape(s);
  cairo_move_to(s.cr, s.position.x, s.position.y);
  cairo_line_to(s.cr, x, y);
  stroke_path(s);
  s.position = {x, y};
  return true;
}

// Neither reads nor moves the current position.
bool canvas::polyline(std::span<const canvas_point> points) {
  canvas_state& s = *state_;
  if (!s.cr || points.size() < 2 || points.size() > max_canvas_points) return false;
  begin_shape(s);
  path_through(s.cr, points);
  stroke_path(s);
  return true;
}

bool canvas::polygon(std::span<const canvas_point> points) {
  canvas_state& s = *state_;
  if (!s.cr || points.size() < 2 || points.size() > max_canvas_points) return false;
  begin_shape(s);
  path_through(s.cr, points);
  cairo_close_path(s.cr);
  // The path is kept because the outline runs along the very same points; stroke_path clears it,
  // with a null pen too.
  fill_path(s, true);
  stroke_path(s);
  return true;
}

bool canvas::rectangle(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  return draw_box(*state_, left, top, right, bottom, 0.0, 0.0);
}

bool canvas::ellipse(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  // The corners are as large as the box, so halving gives radii that meet in the middle. For a box
  // 10 wide the fill has radius 5, and the outline, one pixel narrower, is cut to 4.5.
  return draw_box(*state_, left, top, right, bottom, std::abs(static_cast<double>(right) - left),
                  std::abs(static_cast<double>(bottom) - top));
}

bool canvas::round_rect(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t corner_width,
                        int32_t corner_height) {
  // Negative corner sizes count as zero, and a zero in either direction gives square corners.
  return draw_box(*state_, left, top, right, bottom, std::max(corner_width, 0), std::max(corner_height, 0));
}

bool canvas::text_out(int32_t x, int32_t y, std::string_view text) {
  canvas_state& s = *state_;
  if (!s.cr || !s.font.valid()) return false;
  text = bounded(text);
  const text_metrics& m = s.font.metrics();
  const int32_t width = s.font.text_width(text);
  const bool update = (s.align & TA_UPDATECP) != 0;
  // With TA_UPDATECP the arguments x and y are ignored and the text starts at the current
  // position. It is copied here, so moving the position below does not shift this text.
  canvas_point origin = update ? s.position : canvas_point{x, y};
  int64_t left = origin.x, top = origin.y;
  // The flags share bits: TA_CENTER (6) contains TA_RIGHT (2), and TA_BASELINE (24) contains
  // TA_BOTTOM (8). The masked value is therefore compared whole, not bit by bit.
  switch (s.align & TA_CENTER) {
    case TA_RIGHT: left -= width; break;
    case TA_CENTER: left -= width / 2; break;
    default: break;
  }
  switch (s.align & TA_BASELINE) {
    case TA_BOTTOM: top -= m.height; break;
    case TA_BASELINE: top -= m.ascent; break;
    default: break;
  }
  if (update) {
    int64_t next = s.position.x;
    // Left-aligned text moves the position to its right end and right-aligned text to its left
    // end; centred text leaves it alone. The sum is clamped to the int32 range.
    if ((s.align & TA_CENTER) == TA_LEFT) next += width;
    if ((s.align & TA_CENTER) == TA_RIGHT) next -= width;
    s.position.x = static_cast<int32_t>(
        std::clamp<int64_t>(next, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
  }
  draw_run(s, static_cast<double>(left), static_cast<double>(top), text);
  return true;
}

int32_t canvas::draw_text(std::string_view text, const canvas_rect& rect, uint32_t format) {
  canvas_state& s = *state_;
  if (!s.cr || !s.font.valid()) return 0;
  text = bounded(text);
  const int32_t line_height = s.font.metrics().height;
  const bool single = (format & DT_SINGLELINE) != 0;
  const int64_t rect_w = static_cast<int64_t>(rect.right) - rect.left;
  const int64_t rect_h = static_cast<int64_t>(rect.bottom) - rect.top;
  int64_t top = rect.top;
  // A 16-pixel line in a rectangle 40 high starts 12 below its top. A line taller than the
  // rectangle gets a negative offset and sticks out equally above and below, before clipping.
  if (single && (format & DT_VCENTER)) top = rect.top + (rect_h - line_height) / 2;
  else if (single && (format & DT_BOTTOM)) top = static_cast<int64_t>(rect.bottom) - line_height;

  // The clip must not outlast this call, and the restore at the end is what removes it.
  cairo_save(s.cr);
  if (!(format & DT_NOCLIP)) {
    set_logical_matrix(s);
    cairo_new_path(s.cr);
    cairo_rectangle(s.cr, rect.left - 0.5, rect.top - 0.5, static_cast<double>(rect_w), static_cast<double>(rect_h));
    cairo_clip(s.cr);
  }
  int32_t lines = 0;
  std::string_view rest = text;
  // Runs at least once, so an empty text counts as one line. A trailing break adds an empty line:
  // "a\nb\n" is three lines, 48 high with a 16-pixel font.
  while (true) {
    size_t end = single ? std::string_view::npos : rest.find('\n');
    std::string_view line = rest.substr(0, end);
    if (!single && end != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    const int32_t width = s.font.text_width(line);
    int64_t left = rect.left;
    // Placement follows the format flags alone; the alignment set by set_text_align and the
    // current position play no part.
    if (format & DT_CENTER) left = rect.left + (rect_w - width) / 2;
    else if (format & DT_RIGHT) left = static_cast<int64_t>(rect.right) - width;
    draw_run(s, static_cast<double>(left), static_cast<double>(top + int64_t{lines} * line_height), line);
    ++lines;
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  cairo_restore(s.cr);
  return lines * line_height;
}

// Measures the text as one line, without splitting at breaks, and gives a zero size when the font
// is not valid.
canvas_size canvas::text_extent(std::string_view text) const {
  const canvas_font& f = state_->font;
  if (!f.valid()) return {};
  return {f.text_width(bounded(text)), f.metrics().height};
}

int32_t canvas::draw_ansi_char(int32_t x, int32_t y, uint8_t code) {
  const char c = static_cast<char>(code);
  // The view points at a local byte, which is enough because the glyph is drawn before text_out
  // returns.
  if (!text_out(x, y, std::string_view(&c, 1))) return 0;
  return state_->font.advance(code);
}
