// The drawing context a plug-in library draws through: C entry points over
// the canvas that holds the instrument's texture during one update call.
// Everything a library passes is checked here, since the library is not
// ours: null pointers, counts, styles and text lengths.
#include <cstring>
#include <span>
#include <string_view>

#include "panels/plugin_instrument.h"

namespace {

// Finds the canvas behind a context, relying on program still being the pointer make_instrument_dc
// stored. The target is read afresh on each call, so a null target makes every entry point report
// failure.
canvas* target_of(instrument_dc* dc) {
  if (!dc || !dc->program) return nullptr;
  return static_cast<plugin_drawing*>(dc->program)->target;
}

int32_t answer(bool ok) { return ok ? 1 : 0; }

// A library's text: up to its terminator for a negative length, never past
// what the canvas draws.
bool text_of(const char* text, int32_t length, std::string_view& out) {
  if (!text) return false;
  // A length of -1 with "ABC" gives 3. A length of zero or more is taken as given, up to the cap,
  // without looking for a terminator.
  const size_t n = length < 0 ? strnlen(text, max_canvas_text) : static_cast<size_t>(length);
  out = std::string_view(text, n < max_canvas_text ? n : max_canvas_text);
  return true;
}

// Too many points refuse the whole call, unlike text, which is cut: a shortened outline would be a
// different shape.
bool points_of(const instrument_point* points, int32_t count, std::span<const canvas_point>& out) {
  if (!points || count <= 0 || static_cast<size_t>(count) > max_canvas_points) return false;
  static_assert(sizeof(instrument_point) == sizeof(canvas_point));
  // The library's array is viewed in place, not copied, so both point types must keep the same
  // layout and the span must not outlive the call.
  out = std::span<const canvas_point>(reinterpret_cast<const canvas_point*>(points), static_cast<size_t>(count));
  return true;
}

// The range test needs the instrument_pen values to run without gaps from solid to null, and the
// cast needs pen_style to number them alike. The mask keeps the low 24 bits of the colour.
int32_t select_pen(instrument_dc* dc, int32_t style, int32_t width, uint32_t colour) {
  canvas* c = target_of(dc);
  if (!c || style < instrument_pen_solid || style > instrument_pen_null || width < 0) return 0;
  c->select_pen(canvas_pen{static_cast<pen_style>(style), width, colour & 0xFFFFFFu});
  return 1;
}

// Accepts just the two named styles; a refused call leaves the selected brush as it was.
int32_t select_brush(instrument_dc* dc, int32_t style, uint32_t colour) {
  canvas* c = target_of(dc);
  if (!c || (style != instrument_brush_solid && style != instrument_brush_null)) return 0;
  c->select_brush(canvas_brush{static_cast<brush_style>(style), colour & 0xFFFFFFu});
  return 1;
}

bool same_font(const font_desc& a, const font_desc& b) {
  return a.height == b.height && a.weight == b.weight && a.italic == b.italic &&
         a.pitch_and_family == b.pitch_and_family && std::strcmp(a.face, b.face) == 0;
}

// Looks for an equal font among those kept in the drawing before creating one, since a library may
// ask for the same fonts on every update.
int32_t select_font(instrument_dc* dc, int32_t height, int32_t weight, int32_t italic, const char* face) {
  canvas* c = target_of(dc);
  if (!c) return 0;
  // A non-null canvas already proves that dc and program are not null.
  auto& d = *static_cast<plugin_drawing*>(dc->program);
  font_desc wanted;
  wanted.height = height;
  wanted.weight = weight;
  wanted.italic = italic != 0;
  set_font_face(wanted, face ? face : "");
  for (const plugin_drawing::kept_font& k : d.fonts)
    if (k.font.valid() && same_font(k.desc, wanted)) {
      c->select_font(k.font);
      return 1;
    }
  canvas_font made;
  // Failing here leaves the kept fonts, next_font and the selected font unchanged.
  if (!made.create(wanted)) return 0;
  // The slots are reused in turn, whatever was used last. With a capacity of 3, new fonts would go
  // to slots 0, 1, 2 and then 0 again, replacing the oldest.
  plugin_drawing::kept_font& slot = d.fonts[d.next_font];
  d.next_font = (d.next_font + 1) % plugin_font_capacity;
  slot.desc = wanted;
  slot.font = made;
  c->select_font(made);
  return 1;
}

uint32_t set_text_color(instrument_dc* dc, uint32_t colour) {
  canvas* c = target_of(dc);
  // Failure needs CLR_INVALID here because 0 is a valid colour, black.
  return c ? c->set_text_color(colour & 0xFFFFFFu) : CLR_INVALID;
}

uint32_t set_bk_color(instrument_dc* dc, uint32_t colour) {
  canvas* c = target_of(dc);
  return c ? c->set_bk_color(colour & 0xFFFFFFu) : CLR_INVALID;
}

// Passes back what the canvas returns for the change; 0 stands for a missing canvas or an unknown
// mode.
int32_t set_bk_mode(instrument_dc* dc, int32_t mode) {
  canvas* c = target_of(dc);
  if (!c || (mode != instrument_background_transparent && mode != instrument_background_opaque)) return 0;
  return static_cast<int32_t>(c->set_bk_mode(static_cast<bk_mode>(mode)));
}

int32_t set_text_align(instrument_dc* dc, uint32_t flags) {
  canvas* c = target_of(dc);
  if (!c) return 0;
  c->set_text_align(flags);
  return 1;
}

int32_t move_to(instrument_dc* dc, int32_t x, int32_t y) {
  canvas* c = target_of(dc);
  if (!c) return 0;
  c->move_to(x, y);
  return 1;
}

int32_t line_to(instrument_dc* dc, int32_t x, int32_t y) {
  canvas* c = target_of(dc);
  return answer(c && c->line_to(x, y));
}

int32_t polyline(instrument_dc* dc, const instrument_point* points, int32_t count) {
  canvas* c = target_of(dc);
  std::span<const canvas_point> p;
  // The order of the tests matters: points_of fills p before the canvas draws from it, and a null
  // canvas ends the chain first.
  return answer(c && points_of(points, count, p) && c->polyline(p));
}

int32_t polygon(instrument_dc* dc, const instrument_point* points, int32_t count) {
  canvas* c = target_of(dc);
  std::span<const canvas_point> p;
  return answer(c && points_of(points, count, p) && c->polygon(p));
}

int32_t rectangle(instrument_dc* dc, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  canvas* c = target_of(dc);
  return answer(c && c->rectangle(left, top, right, bottom));
}

int32_t ellipse(instrument_dc* dc, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  canvas* c = target_of(dc);
  return answer(c && c->ellipse(left, top, right, bottom));
}

int32_t fill_rect(instrument_dc* dc, const instrument_rect* rect, uint32_t colour) {
  canvas* c = target_of(dc);
  if (!c || !rect) return 0;
  const canvas_rect r{rect->left, rect->top, rect->right, rect->bottom};
  // The brush is handed over with the call, so this function does not go through select_brush.
  return answer(c->fill_rect(r, canvas_brush{brush_style::solid, colour & 0xFFFFFFu}));
}

int32_t text_out(instrument_dc* dc, int32_t x, int32_t y, const char* text, int32_t length) {
  canvas* c = target_of(dc);
  std::string_view t;
  return answer(c && text_of(text, length, t) && c->text_out(x, y, t));
}

int32_t text_extent(instrument_dc* dc, const char* text, int32_t length, instrument_size* size) {
  canvas* c = target_of(dc);
  std::string_view t;
  // size is written only on success; a library that ignores the 0 keeps its old values.
  if (!c || !size || !text_of(text, length, t)) return 0;
  const canvas_size s = c->text_extent(t);
  size->cx = s.cx;
  size->cy = s.cy;
  return 1;
}

int32_t set_graphics_mode(instrument_dc* dc, int32_t mode) {
  canvas* c = target_of(dc);
  if (!c || (mode != instrument_mode_compatible && mode != instrument_mode_advanced)) return 0;
  // The canvas can refuse a valid mode as well, and its answer is passed on.
  return answer(c->set_graphics_mode(static_cast<graphics_mode>(mode)));
}

int32_t set_world_transform(instrument_dc* dc, const instrument_xform* t) {
  canvas* c = target_of(dc);
  if (!c || !t) return 0;
  return answer(c->set_world_transform(xform{t->m11, t->m12, t->m21, t->m22, t->dx, t->dy}));
}

}  // namespace

// Builds the table of functions and data a library draws with. The context keeps the address of
// drawing, which must therefore outlive it and stay in place.
instrument_dc make_instrument_dc(plugin_drawing& drawing) {
  instrument_dc dc{};
  dc.size = sizeof dc;
  // Size, pitch and pixels are a snapshot taken now, so a later change of target needs a new
  // context. Without a valid canvas they stay zero and null.
  if (canvas* c = drawing.target; c && c->valid()) {
    dc.width = c->width();
    dc.height = c->height();
    dc.pitch = c->pitch();
    dc.pixels = c->pixels();
  }
  dc.program = &drawing;
  // The functions are set even without a canvas, so a library can call them without testing each
  // pointer and gets the failure value.
  dc.select_pen = select_pen;
  dc.select_brush = select_brush;
  dc.select_font = select_font;
  dc.set_text_color = set_text_color;
  dc.set_bk_color = set_bk_color;
  dc.set_bk_mode = set_bk_mode;
  dc.set_text_align = set_text_align;
  dc.move_to = move_to;
  dc.line_to = line_to;
  dc.polyline = polyline;
  dc.polygon = polygon;
  dc.rectangle = rectangle;
  dc.ellipse = ellipse;
  dc.fill_rect = fill_rect;
  dc.text_out = text_out;
  dc.text_extent = text_extent;
  dc.set_graphics_mode = set_graphics_mode;
  dc.set_world_transform = set_world_transform;
  return dc;
}
