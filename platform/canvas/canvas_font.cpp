/*
 * Turns a font description into a measured font and then answers queries from the stored result.
 * create picks a family, measures it once at a large reference size, derives the em size from
 * that, and fills a table of advances and ink widths for the 256 byte codes. The record is stored
 * in the font object only as the last step, so a create that fails leaves the font empty. The
 * accessors read that record, falling back to zeros or a shared empty record when there is none.
 */
#include "platform/canvas/canvas_font.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/canvas/canvas_font_data.h"

namespace {

constexpr const char* sans_family = "Liberation Sans";
constexpr const char* serif_family = "Liberation Serif";
constexpr const char* mono_family = "Liberation Mono";

// Searched from the top, first match wins. The strings are literals, so a family pointer taken
// from here stays valid for the life of the program.
struct face_entry {
  const char* name;
  const char* family;
  font_kind kind;
};

// Faces the system and its data files name, and the installed family each
// one is drawn with.
constexpr face_entry face_table[] = {
    {"Arial", sans_family, font_kind::proportional},
    {"Helvetica", sans_family, font_kind::proportional},
    {"Tahoma", sans_family, font_kind::proportional},
    {"Verdana", sans_family, font_kind::proportional},
    {"MS Sans Serif", sans_family, font_kind::proportional},
    {"Microsoft Sans Serif", sans_family, font_kind::proportional},
    {"MS Shell Dlg", sans_family, font_kind::proportional},
    {"Segoe UI", sans_family, font_kind::proportional},
    {"System", sans_family, font_kind::proportional},
    {"Liberation Sans", sans_family, font_kind::proportional},
    {"DejaVu Sans", "DejaVu Sans", font_kind::proportional},
    {"Times New Roman", serif_family, font_kind::serif},
    {"Times", serif_family, font_kind::serif},
    {"MS Serif", serif_family, font_kind::serif},
    {"Georgia", serif_family, font_kind::serif},
    {"Liberation Serif", serif_family, font_kind::serif},
    {"DejaVu Serif", "DejaVu Serif", font_kind::serif},
    {"Courier New", mono_family, font_kind::fixed_pitch},
    {"Courier", mono_family, font_kind::fixed_pitch},
    {"Lucida Console", mono_family, font_kind::fixed_pitch},
    {"Consolas", mono_family, font_kind::fixed_pitch},
    {"Fixedsys", mono_family, font_kind::fixed_pitch},
    {"Terminal", mono_family, font_kind::fixed_pitch},
    {"Liberation Mono", mono_family, font_kind::fixed_pitch},
    {"DejaVu Sans Mono", "DejaVu Sans Mono", font_kind::fixed_pitch},
};

// Windows-1252 at 0x80..0x9F; 0 marks the five codes it leaves undefined.
constexpr uint16_t cp1252_high[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// Folds ASCII letters only, so the result doesn't depend on the locale.
bool same_face(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b) {
    unsigned char ca = static_cast<unsigned char>(*a), cb = static_cast<unsigned char>(*b);
    if (ca >= 'A' && ca <= 'Z') ca = static_cast<unsigned char>(ca - 'A' + 'a');
    if (cb >= 'A' && cb <= 'Z') cb = static_cast<unsigned char>(cb - 'A' + 'a');
    if (ca != cb) return false;
  }
  // At least one string has ended here; they match only if both have. "Arial" against "Arial
  // Black" compares the terminator with a space and fails.
  return *a == *b;
}

// Writes one to three bytes without a terminator and returns the count. Three bytes reach code
// points up to 0xFFFF, enough for all that ansi_to_unicode yields: 0x20AC becomes E2 82 AC.
int utf8_encode(uint32_t cp, char out[4]) {
  if (cp < 0x80) {
    out[0] = static_cast<char>(cp);
    return 1;
  }
  if (cp < 0x800) {
    out[0] = static_cast<char>(0xC0 | (cp >> 6));
    out[1] = static_cast<char>(0x80 | (cp & 0x3F));
    return 2;
  }
  out[0] = static_cast<char>(0xE0 | (cp >> 12));
  out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
  out[2] = static_cast<char>(0x80 | (cp & 0x3F));
  return 3;
}

// Halves round away from zero: 2.5 gives 3, -2.5 gives -3.
int32_t round_px(double v) { return static_cast<int32_t>(std::lround(v)); }

// Sets index only on success. With glyphs passed in as null, cairo allocates the array, so it has
// to be freed here, after the index has been copied out.
bool find_glyph(cairo_scaled_font_t* scaled, uint32_t code_point, unsigned long& index) {
  char utf8[4];
  int len = utf8_encode(code_point, utf8);
  cairo_glyph_t* glyphs = nullptr;
  int count = 0;
  cairo_status_t status =
      cairo_scaled_font_text_to_glyphs(scaled, 0.0, 0.0, utf8, len, &glyphs, &count, nullptr, nullptr, nullptr);
  bool found = status == CAIRO_STATUS_SUCCESS && count >= 1 && glyphs;
  if (found) index = glyphs[0].index;
  cairo_glyph_free(glyphs);
  return found;
}

// Needs d.scaled to be ready. Codes that are skipped keep their default zero advance and widths.
void measure_glyphs(canvas_font_data& d) {
  for (int code = 32; code < 256; ++code) {
    canvas_glyph& g = d.glyphs[code];
    if (!find_glyph(d.scaled, ansi_to_unicode(static_cast<uint8_t>(code)), g.index)) continue;
    cairo_glyph_t glyph{g.index, 0.0, 0.0};
    cairo_text_extents_t te;
    cairo_scaled_font_glyph_extents(d.scaled, &glyph, 1, &te);
    g.present = true;
    g.advance = round_px(te.x_advance);
    if (te.width > 0.0) {
      // The ink box is widened outward to whole pixels and c takes what is left, so a + b + c
      // equals the advance exactly. With bearing 0.6, width 6.1 and advance 8, the edges are 0 and
      // 7, giving 0, 7, 1. Ink reaching past the advance makes c negative.
      int32_t left = static_cast<int32_t>(std::floor(te.x_bearing));
      int32_t right = static_cast<int32_t>(std::ceil(te.x_bearing + te.width));
      g.abc = {left, static_cast<uint32_t>(right - left), g.advance - right};
    } else {
      // No ink, as for a space: c carries the whole advance.
      g.abc = {0, 0, g.advance};
    }
  }
}

// Static because the accessors hand out references into it.
const canvas_font_data& empty_font() {
  static const canvas_font_data empty;
  return empty;
}

}  // namespace

// A create that gives up midway destroys a partly filled record, so each handle may still be null.
canvas_font_data::~canvas_font_data() {
  if (scaled) cairo_scaled_font_destroy(scaled);
  if (options) cairo_font_options_destroy(options);
  if (face) cairo_font_face_destroy(face);
}

void set_canvas_font_options(cairo_font_options_t* options) {
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
}

// Names longer than 31 bytes are cut; a null face gives an empty name.
void set_font_face(font_desc& desc, const char* face) {
  size_t n = face ? strnlen(face, font_face_size - 1) : 0;
  if (n) std::memcpy(desc.face, face, n);
  desc.face[n] = '\0';
}

resolved_face resolve_face(const char* face, uint8_t pitch_and_family) {
  if (face) {
    for (const face_entry& e : face_table)
      if (same_face(face, e.name)) return {e.family, e.kind};
  }
  // A name found in the table has already won over this byte. Fixed pitch is tested before the
  // roman family, so 0x11 gives the monospace face.
  if ((pitch_and_family & 0x03) == FIXED_PITCH || (pitch_and_family & 0xF0) == FF_MODERN)
    return {mono_family, font_kind::fixed_pitch};
  if ((pitch_and_family & 0xF0) == FF_ROMAN) return {serif_family, font_kind::serif};
  return {sans_family, font_kind::proportional};
}

uint32_t ansi_to_unicode(uint8_t code) {
  if (code >= 0x80 && code <= 0x9F) {
    uint16_t cp = cp1252_high[code - 0x80];
    return cp ? cp : code;
  }
  return code;
}

// Drops the current font first, so even a refused height leaves this object empty; other copies
// keep theirs.
bool canvas_font::create(const font_desc& in) {
  reset();
  int32_t height = in.height == 0 ? 16 : in.height;
  if (height < -max_font_height || height > max_font_height) return false;

  auto d = std::make_shared<canvas_font_data>();
  d->desc = in;
  // The caller may have filled the buffer without a terminator, and same_face reads until it finds
  // one.
  d->desc.face[font_face_size - 1] = '\0';
  resolved_face rf = resolve_face(d->desc.face, in.pitch_and_family);
  d->family = rf.family;
  d->face = cairo_toy_font_face_create(rf.family, in.italic ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
                                       in.weight >= 600 ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  d->options = cairo_font_options_create();
  // Cairo reports failed creation through an object in an error state, not a null pointer, hence
  // the status calls.
  if (cairo_font_face_status(d->face) != CAIRO_STATUS_SUCCESS ||
      cairo_font_options_status(d->options) != CAIRO_STATUS_SUCCESS)
    return false;
  set_canvas_font_options(d->options);

  // The face's ascent and descent per em, unhinted, measured at a size large
  // enough for the ratios to be exact; the whole-pixel metrics are rounded
  // from them as GDI rounds its own (the ascent up, the cell to nearest).
  constexpr double reference = 256.0;
  cairo_matrix_t font_matrix, identity;
  cairo_matrix_init_identity(&identity);
  cairo_matrix_init_scale(&font_matrix, reference, reference);
  // Changed on a copy, because the final scaled font still needs hinted metrics from d->options.
  cairo_font_options_t* exact = cairo_font_options_copy(d->options);
  cairo_font_options_set_hint_metrics(exact, CAIRO_HINT_METRICS_OFF);
  cairo_scaled_font_t* probe = cairo_scaled_font_create(d->face, &font_matrix, &identity, exact);
  cairo_font_extents_t fe{};
  bool ok = cairo_scaled_font_status(probe) == CAIRO_STATUS_SUCCESS;
  if (ok) cairo_scaled_font_extents(probe, &fe);
  // Released before the test below, so both outcomes free them.
  cairo_scaled_font_destroy(probe);
  cairo_font_options_destroy(exact);
  const double cell = (fe.ascent + fe.descent) / reference;
  // Written as a negation so that NaN is refused too; cell is a divisor below.
  if (!ok || !(cell > 0.0)) return false;

  // With a cell of 1.15 em, height 16 gives an em of about 13.91, while -16 gives an em of 16 and
  // a cell of 18.4, reported as 18.
  const double em = height < 0 ? -static_cast<double>(height) : height / cell;
  d->size = em;
  cairo_matrix_init_scale(&font_matrix, em, em);
  d->scaled = cairo_scaled_font_create(d->face, &font_matrix, &identity, d->options);
  if (cairo_scaled_font_status(d->scaled) != CAIRO_STATUS_SUCCESS) return false;

  const double px = em / reference;
  text_metrics& m = d->metrics;
  m.height = height > 0 ? height : round_px(cell * em);
  // The 0.01 keeps tiny excesses from adding a pixel: 15.004 stays 15. The clamp keeps descent
  // from going negative.
  m.ascent = std::clamp(static_cast<int32_t>(std::ceil(fe.ascent * px - 0.01)), 0, m.height);
  m.descent = m.height - m.ascent;
  m.internal_leading = std::max(0, m.height - round_px(em));
  m.external_leading = std::max(0, round_px((fe.height - fe.ascent - fe.descent) * px));
  // desc keeps the weight as requested; only the metrics replace 0 with 400.
  m.weight = in.weight == FW_DONTCARE ? FW_NORMAL : in.weight;
  m.italic = in.italic;
  m.pitch_and_family = in.pitch_and_family;

  // Must come before the two width metrics, which read the glyph table. The average width is
  // simply the advance of 'x'.
  measure_glyphs(*d);
  m.ave_char_width = d->glyphs['x'].advance;
  for (const canvas_glyph& g : d->glyphs) m.max_char_width = std::max(m.max_char_width, g.advance);

  // From here the record is const and shared by copies of the font.
  data_ = std::move(d);
  return true;
}

void canvas_font::reset() { data_.reset(); }

const font_desc& canvas_font::desc() const { return (data_ ? *data_ : empty_font()).desc; }

const text_metrics& canvas_font::metrics() const { return (data_ ? *data_ : empty_font()).metrics; }

const char* canvas_font::family() const { return (data_ ? *data_ : empty_font()).family; }

double canvas_font::em_size() const { return (data_ ? *data_ : empty_font()).size; }

int32_t canvas_font::advance(uint8_t code) const { return data_ ? data_->glyphs[code].advance : 0; }

abc_widths canvas_font::abc(uint8_t code) const { return data_ ? data_->glyphs[code].abc : abc_widths{}; }

// Sums in 64 bits and caps at the int32_t maximum, so very long text cannot wrap negative. The
// cast to uint8_t matters where char is signed: byte 0xE9 would otherwise become a negative index.
int32_t canvas_font::text_width(std::string_view text) const {
  if (!data_) return 0;
  int64_t width = 0;
  for (char c : text) width += data_->glyphs[static_cast<uint8_t>(c)].advance;
  return static_cast<int32_t>(std::min<int64_t>(width, std::numeric_limits<int32_t>::max()));
}
