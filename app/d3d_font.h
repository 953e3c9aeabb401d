#pragma once
// Texture fonts: one font rasterised into a 16-bit glyph texture (codes 32 to
// 255), with the texture rectangle of every glyph and a store of textured
// quads. All 2D text of the program goes through them: appended to a batch
// that is drawn in one call, or drawn at once.
//
// Units: positions and sizes are in the units of the current world, view and
// projection transforms (overlay units in the 2D passes); a glyph spanning
// n texels is n x 2 x sx / viewport width units wide, so with the overlay's
// units and a text scale of 1 one texel lands on one pixel.
#include <array>
#include <cstdint>
#include <memory>

#include "platform/gfx/gfx_types.h"

class gfx_texture;

// Position, diffuse colour and one texture set: 24 bytes.
struct font_vertex {
  float x = 0, y = 0, z = 0;
  uint32_t colour = 0;
  float u = 0, v = 0;
};
static_assert(sizeof(font_vertex) == 24);
constexpr uint32_t font_vertex_fvf = FVF_XYZ | FVF_DIFFUSE | FVF_TEX1;

constexpr int font_name_size = 80;
constexpr int font_first_code = 32;
constexpr int font_glyph_count = 224;  // codes 32 to 255
// Six vertices a glyph: 10,240 glyphs.
constexpr int font_vertex_capacity = 61440;
// Size of the ".ddx" metrics file.
constexpr int font_metrics_file_size = 3684;

// Bits of `texture_font::flags`.
constexpr uint32_t font_flag_bold = 1;
constexpr uint32_t font_flag_italic = 2;
constexpr uint32_t font_flag_fixed_pitch = 4;

// Layout flags of the rectangle forms. The first of 1, 4 and 16 that is set
// chooses the placement; none of them anchors the text at the first corner
// plus the offset.
constexpr uint32_t text_centred = 1;
constexpr uint32_t text_linear_filter = 2;  // immediate draws only
constexpr uint32_t text_vertical_centred = 4;
constexpr uint32_t text_word_wrap = 8;
constexpr uint32_t text_top_centred = 16;  // centred across, set against the second y

// Where the last batched text began (after snapping) and where the pen stood
// after its last character. One set for all fonts; the status line of the GUI
// places text after `end_x`.
struct batched_text_position {
  float start_x = 0, start_y = 0;
  float end_x = 0, end_y = 0;
};
extern batched_text_position g_last_batched_text;

// Sees every text a font lays out, batched or drawn at once, with the point
// or the rectangle's first corner it was given (units of the caller's world
// transform) and its colour: tests read what a display wrote. Null (the
// program) for none.
using font_text_observer = void (*)(const char* text, float x, float y, uint32_t colour);
void set_font_text_observer(font_text_observer observer);

struct texture_font {
  char name[font_name_size] = {};  // face name; "NULL" lets the font mapper choose
  uint32_t height = 0;             // nominal cell height in pixels, before scaling
  uint32_t flags = 0;
  gfx_texture* texture = nullptr;  // owned; A4R4G4B4, one level
  // The quad store, font_vertex_capacity vertices, made when the font first
  // lays out text: the overlay keeps fourteen fonts and draws with few, and
  // 1.4 MB each made at program start cost time and memory for nothing.
  std::unique_ptr<font_vertex[]> vertices;
  uint32_t texture_width = 0;
  uint32_t texture_height = 0;
  float scale = 0;  // pixel-size factor of the last font_create
  // For codes 32 to 255: left u, top v, right u, bottom v.
  std::array<std::array<float, 4>, font_glyph_count> glyphs{};
  font_vertex* batch_write = nullptr;  // next free vertex of the batch
  int32_t batch_triangles = 0;

  texture_font(const char* face_name, uint32_t nominal_height, uint32_t font_flags);
  ~texture_font();
  texture_font(const texture_font&) = delete;
  texture_font& operator=(const texture_font&) = delete;

  // The quad store, made on first use; null when it cannot be made.
  font_vertex* vertex_store();

  // Rasterises the glyphs at height x scale pixels (at least 12) into a new
  // texture. Needs g_app.device.
  bool font_create(float scale_factor);

  void begin_batch();
  void batch_text_in_rect(float x1, float y1, float x2, float y2, const char* text, uint32_t layout_flags, float dx,
                          float dy, float sx, float sy, uint32_t colour);
  void batch_text_at(float x, float y, const char* text, uint32_t colour, float sx, float sy);
  void flush_batch();
  void draw_text_in_rect(float x1, float y1, float x2, float y2, const char* text, uint32_t layout_flags, float dx,
                         float dy, float sx, float sy, uint32_t colour);

  // Size of the text in texels; false when the text or an output is missing.
  bool text_extent(const char* text, int32_t* width, int32_t* out_height) const;
  // Byte index of the character whose pen position lies nearest to (px, py)
  // in the layout the rectangle forms would make; 0 when none qualifies.
  int32_t char_index_at(float x1, float y1, float x2, float y2, const char* text, uint32_t layout_flags, float dx,
                        float dy, float sx, float sy, float px, float py) const;

  // "graphics\<name>.dds" and "graphics\<name>.ddx".
  bool font_load_cache(const char* cache_name);
  bool font_save_cache(const char* cache_name) const;

  int32_t batch_vertex_count() const { return batch_triangles * 3; }
  const std::array<float, 4>& glyph(uint8_t code) const { return glyphs[code - font_first_code]; }
};
