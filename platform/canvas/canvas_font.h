#pragma once
// Fonts of the canvas (platform/canvas/canvas.h): what the system creates
// with a logical-font description (height, weight, italic, pitch and family,
// face name) and selects into a canvas to write text or to rasterise the
// glyphs of its texture fonts.
//
// Design decisions of this part of the layer:
// - Heights keep GDI's sign convention. A negative height is the character
//   height: the em size in pixels, so a -16 font is a 16-pixel em and its
//   cell (ascent + descent) is a little taller. A positive height is the cell
//   height: the em size is chosen so that ascent + descent equals it. 0 asks
//   for the default, a 16-pixel cell. Heights beyond max_font_height are
//   refused.
// - Metrics are whole pixels, as GDI reports them. Advances are the font's
//   hinted advances rounded to pixels; a text's extent is the plain sum of
//   its advances (no kerning), so text measured here and text drawn by the
//   canvas always agree.
// - Face names are matched without regard to letter case through one table
//   (resolve_face) onto the installed families: the usual proportional faces
//   onto Liberation Sans, serif faces onto Liberation Serif, fixed-pitch
//   faces onto Liberation Mono (these three keep the widths of the faces they
//   stand in for). The DejaVu families map onto themselves. A face that is
//   not in the table - the system asks for "NULL" and for "" - is chosen by
//   the pitch-and-family byte: fixed pitch or the modern family gives the
//   monospace face, the roman family the serif face, anything else the
//   proportional default. Where a Liberation family is missing, the system's
//   font configuration substitutes its own (usually DejaVu).
// - Weight 600 and above is bold; below it regular.
// - Text is bytes of the ANSI code page, Windows-1252: codes 0x80 to 0x9F
//   take the characters Windows-1252 puts there (euro sign, typographic
//   quotes, dashes, ...), the five codes it leaves undefined stay as the
//   control characters of the same number, and codes 0xA0 to 0xFF are
//   Latin-1. Codes below 32 have no glyph and no advance.
#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

constexpr int font_face_size = 32;  // face name buffer, terminator included
constexpr int32_t max_font_height = 2048;

// Pitch-and-family byte: the pitch in the low two bits, the family above.
constexpr uint8_t DEFAULT_PITCH = 0;
constexpr uint8_t FIXED_PITCH = 1;
constexpr uint8_t VARIABLE_PITCH = 2;
constexpr uint8_t FF_DONTCARE = 0x00;
constexpr uint8_t FF_ROMAN = 0x10;
constexpr uint8_t FF_SWISS = 0x20;
constexpr uint8_t FF_MODERN = 0x30;

constexpr int32_t FW_DONTCARE = 0;
constexpr int32_t FW_NORMAL = 400;
constexpr int32_t FW_BOLD = 700;

struct font_desc {
  int32_t height = 0;  // pixels, GDI sign convention (see above)
  int32_t weight = FW_NORMAL;
  bool italic = false;
  uint8_t pitch_and_family = DEFAULT_PITCH;
  char face[font_face_size] = {};
};

// Bounded copy of a face name into the description; always terminated.
void set_font_face(font_desc& desc, const char* face);

// All in pixels. height = ascent + descent; internal_leading = height - em.
struct text_metrics {
  int32_t height = 0;
  int32_t ascent = 0;
  int32_t descent = 0;
  int32_t internal_leading = 0;
  int32_t external_leading = 0;
  int32_t ave_char_width = 0;
  int32_t max_char_width = 0;
  int32_t weight = 0;
  bool italic = false;
  uint8_t pitch_and_family = 0;
};

// a: from the pen to the glyph's left ink edge; b: ink width; c: from the
// right ink edge to the next pen position. a + b + c is the advance.
struct abc_widths {
  int32_t a = 0;
  uint32_t b = 0;
  int32_t c = 0;
};

enum class font_kind : uint8_t { proportional, serif, fixed_pitch };

struct resolved_face {
  const char* family;  // installed family handed to the font renderer
  font_kind kind;
};

resolved_face resolve_face(const char* face, uint8_t pitch_and_family);

// One byte of the ANSI code page to its Unicode code point.
uint32_t ansi_to_unicode(uint8_t code);

struct canvas_font_data;

// A created font. Copies share the same rendered font; a font stays alive as
// long as any copy, or any canvas it is selected into, holds it.
class canvas_font {
 public:
  // False when the height is out of range or the renderer has no usable face;
  // the font is then empty.
  bool create(const font_desc& desc);
  void reset();
  bool valid() const { return data_ != nullptr; }

  // Zeroes for an empty font.
  const font_desc& desc() const;
  const text_metrics& metrics() const;
  const char* family() const;
  double em_size() const;  // pixels

  int32_t advance(uint8_t code) const;
  abc_widths abc(uint8_t code) const;
  int32_t text_width(std::string_view text) const;

  const canvas_font_data* data() const { return data_.get(); }

 private:
  std::shared_ptr<const canvas_font_data> data_;
};
