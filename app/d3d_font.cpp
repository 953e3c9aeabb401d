// Texture fonts: glyph rasterising, text layout and the batch.
#include "app/d3d_font.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "app/globals.h"
#include "platform/canvas/canvas.h"
#include "platform/gfx/gfx_device.h"

batched_text_position g_last_batched_text;

namespace {
font_text_observer text_observer = nullptr;
void observe(const char* text, float x, float y, uint32_t colour) {
  if (text_observer) text_observer(text, x, y, colour);
}
}  // namespace

void set_font_text_observer(font_text_observer observer) { text_observer = observer; }

namespace {

// Codes 124 and 126 carry the glyphs of the circled C and the degree sign, so
// that texts can write "~" for degrees.
uint8_t drawn_code(int code) {
  if (code == '|') return 169;
  if (code == '~') return 176;
  return static_cast<uint8_t>(code);
}

// What one pass of the layout needs besides the font: the viewport, the
// scales and where its output goes.
struct layout_pass {
  float vw = 1, vh = 1;  // viewport in pixels
  float sx = 1, sy = 1;
  uint32_t colour = 0;
  // Emitting: quads go to `out` while `written + 6 <= capacity`.
  font_vertex* out = nullptr;
  int32_t capacity = 0;
  int32_t written = 0;
  // Hit testing instead of emitting.
  bool hit_test = false;
  float px = 0, py = 0;
  float best_distance = 1000000.0f;
  int32_t best_index = 0;
  // Clipping rectangle of the centre test; off for the plain batch form.
  bool clip = false;
  float left = 0, right = 0, bottom = 0, top = 0;
  bool wrap = false;
  // Final pen position.
  float end_x = 0, end_y = 0;
};

bool read_viewport(gfx_viewport* vp) {
  if (!g_app.device) return false;
  if (g_app.device->get_viewport(vp) != S_OK) return false;
  return vp->width > 0 && vp->height > 0;
}

layout_pass start_pass(const gfx_viewport& vp, float sx, float sy, uint32_t colour) {
  layout_pass p;
  p.vw = static_cast<float>(vp.width);
  p.vh = static_cast<float>(vp.height);
  p.sx = sx;
  p.sy = sy;
  p.colour = colour;
  return p;
}

// Snaps a coordinate to the pixel grid, keeping the sign of the dividend.
float snap(float v, float pixels) { return v - std::fmod(v, 1.001f / pixels); }

void put_glyph(layout_pass& p, float x, float y, float w, float h, const std::array<float, 4>& g) {
  if (p.written + 6 > p.capacity) return;
  font_vertex* v = p.out + p.written;
  const uint32_t c = p.colour;
  v[0] = {x, y, 0, c, g[0], g[3]};
  v[1] = {x, y + h, 0, c, g[0], g[1]};
  v[2] = {x + w, y, 0, c, g[2], g[3]};
  v[3] = {x + w, y + h, 0, c, g[2], g[1]};
  v[4] = {x + w, y, 0, c, g[2], g[3]};
  v[5] = {x, y + h, 0, c, g[0], g[1]};
  p.written += 6;
}

// Lays the text out from (x, y), the lower-left corner of the first glyph.
void lay_out(const texture_font& f, const char* text, float x, float y, layout_pass& p) {
  const float tw = static_cast<float>(f.texture_width);
  const float th = static_cast<float>(f.texture_height);
  const auto& space = f.glyph(' ');
  const float space_w = (space[2] - space[0]) * tw * 2.0f * p.sx / p.vw;
  const float line_step = 2.5f * (space[3] - space[1]) * th * p.sy / p.vh;
  const float start_x = x;
  int32_t index = -1;
  for (const unsigned char* s = reinterpret_cast<const unsigned char*>(text); *s; ++s) {
    ++index;
    const int c = *s;
    if (c == '\n') {
      x = start_x;
      y -= line_step;
      continue;
    }
    if (c < 32) continue;
    if (p.wrap && c == ' ') {
      float needed = 2.0f * space_w;
      for (const unsigned char* n = s + 1; *n > 32; ++n) {
        const auto& g = f.glyph(*n);
        needed += (g[2] - g[0]) * tw * 2.0f * p.sx / p.vw;
      }
      if (x + needed > p.right) {
        x = start_x;
        y -= line_step;
        continue;
      }
    }
    const auto& g = f.glyph(static_cast<uint8_t>(c));
    const float w = (g[2] - g[0]) * tw * 2.0f * p.sx / p.vw;
    const float h = (g[3] - g[1]) * th * 2.0f * p.sy / p.vh;
    if (p.hit_test) {
      const float ddx = x - p.px, ddy = y - p.py;
      const float d = ddx * ddx + ddy * ddy;
      if (d < p.best_distance) {
        p.best_distance = d;
        p.best_index = index;
      }
    } else {
      const float cx = x + w / 2, cy = y + h / 2;
      if (!p.clip || (cx >= p.left && cx <= p.right && cy >= p.bottom && cy <= p.top)) put_glyph(p, x, y, w, h, g);
    }
    x += w;
  }
  p.end_x = x;
  p.end_y = y;
}

// The rectangle forms: snapping, the rectangle, the placement, then the
// layout with the centre test and, with flag 8, word wrap.
void lay_out_in_rect(const texture_font& f, float x1, float y1, float x2, float y2, const char* text,
                     uint32_t flags, float dx, float dy, layout_pass& p, float* snapped_x1, float* snapped_y1) {
  x1 = snap(x1, p.vw);
  y1 = snap(y1, p.vh);
  *snapped_x1 = x1;
  *snapped_y1 = y1;
  p.clip = true;
  p.left = std::min(x1, x2);
  p.right = std::max(x1, x2);
  p.bottom = std::min(y1, y2);
  p.top = std::max(y1, y2);
  p.wrap = (flags & text_word_wrap) != 0;
  int32_t w = 0, h = 0;
  f.text_extent(text, &w, &h);
  const float half_w = static_cast<float>(w) * p.sx / p.vw;
  const float half_h = static_cast<float>(h) * p.sy / p.vh;
  float x, y;
  if (flags & text_centred) {
    x = (x1 + x2) / 2 - half_w;
    y = (y1 + y2) / 2 - half_h;
  } else if (flags & text_vertical_centred) {
    x = x1;
    y = (y1 + y2) / 2 - half_h;
  } else if (flags & text_top_centred) {
    x = (x1 + x2) / 2 - half_w;
    y = y2 - half_h;
  } else {
    x = x1 + dx;
    y = y1 + dy;
  }
  lay_out(f, text, x, y, p);
}

// Sampler 0 for glyph texels: point filtering maps one texel onto one pixel.
void set_text_filters(gfx_device* d, uint32_t filter) {
  d->set_sampler_state(0, SAMP_MINFILTER, filter);
  d->set_sampler_state(0, SAMP_MAGFILTER, filter);
  d->set_sampler_state(0, SAMP_MIPFILTER, TEXF_NONE);
}

void restore_linear_filters(gfx_device* d) {
  d->set_sampler_state(0, SAMP_MINFILTER, TEXF_LINEAR);
  d->set_sampler_state(0, SAMP_MAGFILTER, TEXF_LINEAR);
  d->set_sampler_state(0, SAMP_MIPFILTER, TEXF_LINEAR);
}

// Glyph triangles drawn from the font texture with `filter`; sampler 0 goes
// back to linear and stage 0 to no texture after.
void draw_glyph_triangles(gfx_device* d, gfx_texture* texture, uint32_t filter, const font_vertex* v,
                          int32_t triangles) {
  d->set_texture(0, texture);
  set_text_filters(d, filter);
  if (triangles > 0) {
    d->set_fvf(font_vertex_fvf);
    d->draw_primitive_up(PT_TRIANGLELIST, static_cast<uint32_t>(triangles), v, sizeof(font_vertex));
  }
  restore_linear_filters(d);
  d->set_texture(0, nullptr);
}

// A measure in texels truncated to int32. A glyph is at most a texture wide
// (16,384 texels), so only a line of over 131,072 characters can pass the
// range; the measure then stops at its end.
int32_t truncate_texels(float v) {
  constexpr float limit = 2147483520.0f;  // the largest float below 2^31
  if (std::isnan(v)) return 0;
  return static_cast<int32_t>(std::clamp(v, -limit, limit));
}

// Whether `t` was made on `device`.
bool made_on(gfx_texture* t, gfx_device* device) {
  gfx_device* own = nullptr;
  if (!t || !device || t->get_device(&own) != S_OK) return false;
  own->release();
  return own == device;
}

}  // namespace

texture_font::texture_font(const char* face_name, uint32_t nominal_height, uint32_t font_flags)
    : height(nominal_height), flags(font_flags) {
  if (face_name) {
    std::strncpy(name, face_name, font_name_size - 1);
    name[font_name_size - 1] = 0;
  }
}

texture_font::~texture_font() {
  if (texture) texture->release();
  texture = nullptr;
}

bool texture_font::font_create(float scale_factor) {
  // The same size on the same device draws the same glyphs: every fit to
  // the viewport (a device reset, a window of the same height) asks again.
  if (texture && scale == scale_factor && made_on(texture, g_app.device)) return true;
  if (texture) texture->release();
  texture = nullptr;
  scale = scale_factor;
  const uint32_t size = height > 40 ? 1024 : height > 20 ? 512 : 256;
  texture_width = size;
  texture_height = size;
  if (!g_app.device) return false;
  gfx_texture* created = nullptr;
  if (!g_app.check_hr(g_app.device->create_texture(size, size, 1, 0, FMT_A4R4G4B4, POOL_MANAGED, &created),
                      "d3d_font", __LINE__))
    return false;
  texture = created;

  canvas dc;
  if (!dc.create(static_cast<int32_t>(size), static_cast<int32_t>(size))) return false;
  font_desc desc;
  desc.height = static_cast<int32_t>(std::max(12.0f, static_cast<float>(height) * scale_factor));
  desc.weight = (flags & font_flag_bold) ? FW_BOLD : FW_NORMAL;
  desc.italic = (flags & font_flag_italic) != 0;
  desc.pitch_and_family = (flags & font_flag_fixed_pitch) ? FIXED_PITCH : DEFAULT_PITCH;
  set_font_face(desc, name);
  canvas_font font;
  if (!font.create(desc)) return false;
  dc.select_font(font);
  dc.set_text_color(rgb(255, 255, 255));
  dc.set_bk_color(rgb(0, 0, 0));
  dc.set_bk_mode(bk_mode::opaque);
  dc.set_text_align(TA_LEFT | TA_TOP);

  const float fw = static_cast<float>(size), fh = static_cast<float>(size);
  int32_t x = 0, y = 0;
  for (int c = font_first_code; c <= 255; ++c) {
    const char ch = static_cast<char>(drawn_code(c));
    const canvas_size cell = dc.text_extent(std::string_view(&ch, 1));
    if (x + cell.cx + 1 > static_cast<int32_t>(size)) {
      x = 0;
      y += cell.cy + 1;
    }
    dc.draw_ansi_char(x, y, static_cast<uint8_t>(ch));
    auto& g = glyphs[c - font_first_code];
    g = {static_cast<float>(x) / fw, static_cast<float>(y) / fh, static_cast<float>(x + cell.cx) / fw,
         static_cast<float>(y + cell.cy) / fh};
    x += cell.cx + 1;
  }

  gfx_locked_rect locked;
  if (texture->lock_rect(0, &locked, nullptr, 0) == S_OK) {
    const uint32_t* pixels = dc.pixels();
    const int32_t pitch = dc.pitch() / 4;
    for (uint32_t row = 0; row < size; ++row) {
      auto* texels = reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(locked.bits) + row * locked.pitch);
      for (uint32_t col = 0; col < size; ++col) {
        // Glyphs are white on black: the blue byte is the coverage.
        const uint32_t a = (pixels[row * pitch + col] & 0xFF) >> 4;
        texels[col] = static_cast<uint16_t>(a > 0 ? a * 4096 + 4095 : 0);
      }
    }
    texture->unlock_rect(0);
  }
  return true;
}

font_vertex* texture_font::vertex_store() {
  if (!vertices) vertices.reset(new (std::nothrow) font_vertex[font_vertex_capacity]);
  return vertices.get();
}

void texture_font::begin_batch() {
  batch_triangles = 0;
  batch_write = vertex_store();
}

void texture_font::batch_text_at(float x, float y, const char* text, uint32_t colour, float sx, float sy) {
  gfx_viewport vp;
  if (!text || !batch_write || !read_viewport(&vp)) return;
  observe(text, x, y, colour);
  layout_pass p = start_pass(vp, sx, sy, colour);
  x = snap(x, p.vw);
  y = snap(y, p.vh);
  g_last_batched_text.start_x = x;
  g_last_batched_text.start_y = y;
  // This form appends only while the batch holds fewer than 61,434 vertices.
  p.out = batch_write;
  p.capacity = std::max(0, font_vertex_capacity - 1 - batch_vertex_count());
  lay_out(*this, text, x, y, p);
  batch_write += p.written;
  batch_triangles += p.written / 3;
  g_last_batched_text.end_x = p.end_x;
  g_last_batched_text.end_y = p.end_y;
}

void texture_font::batch_text_in_rect(float x1, float y1, float x2, float y2, const char* text,
                                      uint32_t layout_flags, float dx, float dy, float sx, float sy,
                                      uint32_t colour) {
  gfx_viewport vp;
  if (!text || !batch_write || !read_viewport(&vp)) return;
  observe(text, x1, y1, colour);
  layout_pass p = start_pass(vp, sx, sy, colour);
  p.out = batch_write;
  p.capacity = font_vertex_capacity - batch_vertex_count();
  float sx1 = 0, sy1 = 0;
  lay_out_in_rect(*this, x1, y1, x2, y2, text, layout_flags, dx, dy, p, &sx1, &sy1);
  batch_write += p.written;
  batch_triangles += p.written / 3;
  g_last_batched_text = {sx1, sy1, p.end_x, p.end_y};
}

void texture_font::flush_batch() {
  gfx_device* d = g_app.device;
  if (!d) {
    begin_batch();
    return;
  }
  draw_glyph_triangles(d, texture, TEXF_POINT, vertices.get(), batch_triangles);
  if (batch_triangles > 0) begin_batch();
}

void texture_font::draw_text_in_rect(float x1, float y1, float x2, float y2, const char* text,
                                     uint32_t layout_flags, float dx, float dy, float sx, float sy,
                                     uint32_t colour) {
  gfx_viewport vp;
  if (!text || !read_viewport(&vp)) return;
  observe(text, x1, y1, colour);
  layout_pass p = start_pass(vp, sx, sy, colour);
  // Behind the pending batch, so that text drawn at once between a batch's
  // begin and its flush does not overwrite the batched glyphs.
  font_vertex* store = vertex_store();
  if (!store) return;
  const int32_t used = batch_write ? batch_vertex_count() : 0;
  p.out = store + used;
  p.capacity = font_vertex_capacity - used;
  float sx1 = 0, sy1 = 0;
  lay_out_in_rect(*this, x1, y1, x2, y2, text, layout_flags, dx, dy, p, &sx1, &sy1);
  draw_glyph_triangles(g_app.device, texture, (layout_flags & text_linear_filter) ? TEXF_LINEAR : TEXF_POINT, p.out,
                       p.written / 3);
}

bool texture_font::text_extent(const char* text, int32_t* width, int32_t* out_height) const {
  if (!text || !width || !out_height) return false;
  const auto& space = glyph(' ');
  const float a = (space[3] - space[1]) * static_cast<float>(texture_height);
  const float tw = static_cast<float>(texture_width);
  float line = 0, widest = 0, h = a;
  for (const unsigned char* s = reinterpret_cast<const unsigned char*>(text); *s; ++s) {
    if (*s == '\n') {
      line = 0;
      h += 1.25f * a;
    } else if (*s >= 32) {
      const auto& g = glyph(*s);
      line += (g[2] - g[0]) * tw;
      widest = std::max(widest, line);
    }
  }
  *width = truncate_texels(widest);
  *out_height = truncate_texels(h);
  return true;
}

int32_t texture_font::char_index_at(float x1, float y1, float x2, float y2, const char* text, uint32_t layout_flags,
                                    float dx, float dy, float sx, float sy, float px, float py) const {
  gfx_viewport vp;
  if (!text || !read_viewport(&vp)) return 0;
  layout_pass p = start_pass(vp, sx, sy, 0);
  p.hit_test = true;
  p.px = px;
  p.py = py;
  float sx1 = 0, sy1 = 0;
  lay_out_in_rect(*this, x1, y1, x2, y2, text, layout_flags, dx, dy, p, &sx1, &sy1);
  return p.best_index;
}
