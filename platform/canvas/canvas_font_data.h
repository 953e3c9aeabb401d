#pragma once
// What a created font holds; seen only by the canvas layer's own sources.
#include <cairo.h>

#include <array>

#include "platform/canvas/canvas_font.h"

struct canvas_glyph {
  unsigned long index = 0;
  bool present = false;  // false for codes below 32: nothing drawn, no advance
  int32_t advance = 0;
  abc_widths abc;
};

struct canvas_font_data {
  font_desc desc;
  text_metrics metrics;
  const char* family = "";
  double size = 0.0;  // em size in pixels, the renderer's font size
  cairo_font_face_t* face = nullptr;
  cairo_font_options_t* options = nullptr;
  cairo_scaled_font_t* scaled = nullptr;  // at identity: the metrics come from it
  std::array<canvas_glyph, 256> glyphs{};

  canvas_font_data() = default;
  canvas_font_data(const canvas_font_data&) = delete;
  canvas_font_data& operator=(const canvas_font_data&) = delete;
  ~canvas_font_data();
};

// The options every canvas text is rendered with: grey antialiasing, slight
// hinting, metrics rounded to whole pixels. Fixed here so that glyphs look
// the same whatever the machine's font configuration prefers.
void set_canvas_font_options(cairo_font_options_t* options);
