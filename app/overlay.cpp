// The overlay object: its fonts, the text operations, the text scale and the
// clip rectangle.
#include "app/overlay.h"

#include <algorithm>
#include <new>

#include "app/d3d_font.h"
#include "app/globals.h"
#include "platform/canvas/canvas.h"
#include "platform/gfx/gfx_device.h"
#include "platform/math/math.h"

namespace {

// `kind` indexes active_fonts, so the table's kinds must stay a permutation of 0 to 6: a duplicate
// would leave another kind without a font.
struct font_row {
  uint32_t height;
  uint32_t flags;
  int32_t kind;
};

// The fonts of one set in construction order, with the kind each serves.
constexpr std::array<font_row, overlay_font_kinds> font_table{{
    {16, 0, 0},
    {16, font_flag_bold, 1},
    {16, font_flag_fixed_pitch, 2},
    {36, font_flag_bold, 6},
    {24, font_flag_bold, 3},
    {18, font_flag_bold, 4},
    {12, 0, 5},
}};

// Sets are indexed by table row, active_fonts by kind: row 3, the bold 36, lands in active[6] and
// row 4 in active[3]. Only pointers are copied, so the sets keep ownership.
void copy_set(std::array<texture_font*, overlay_font_kinds>& active,
              const std::array<texture_font*, overlay_font_kinds>& set) {
  for (size_t i = 0; i < font_table.size(); ++i) active[font_table[i].kind] = set[i];
}

// A transform's x (row 0) or y (row 1) axis.
vec3 axis_of(const mat4& m, int row) { return {m.m[row][0], m.m[row][1], m.m[row][2]}; }

}  // namespace

uint32_t pack_overlay_colour(float red, float green, float blue, float alpha) {
  // Truncates and then wraps instead of clamping: 0.5 gives 127 and 1.0 gives 255, but 1.5 gives
  // 382 & 0xFF = 126. Callers keep channels within 0 to 1.
  auto channel = [](float c) { return static_cast<uint32_t>(static_cast<int32_t>(c * 255.0f) & 0xFF); };
  return (channel(alpha) << 24) | (channel(red) << 16) | (channel(green) << 8) | channel(blue);
}

overlay::overlay() { make_font_objects(); }

// The face "NULL" names no installed face, so the font mapper picks one by
// weight and pitch. Makes only the fonts `release` took: a scene started
// again after a shut-down draws its text with fonts of its own.
void overlay::make_font_objects() {
  // Tested before any font is made, so that a repeated call leaves a chosen set B active; set A is
  // selected only at first construction or after `release`.
  const bool none = std::all_of(active_fonts.begin(), active_fonts.end(), [](texture_font* f) { return !f; });
  for (size_t i = 0; i < font_table.size(); ++i) {
    if (!font_set_a[i])
      font_set_a[i] = new (std::nothrow) texture_font("NULL", font_table[i].height, font_table[i].flags);
    if (!font_set_b[i])
      font_set_b[i] = new (std::nothrow) texture_font("NULL", font_table[i].height, font_table[i].flags);
  }
  if (none) copy_set(active_fonts, font_set_a);
}

overlay::~overlay() {
  close_gdi_splash();
  release();
}

bool overlay::create_device_objects() {
  const bool loaded = load_resource_texture(loading_image_id, &splash_texture, 0);
  // Runs even when the picture failed to load, so text does not depend on it; the result reports
  // the picture alone.
  create_fonts();
  return loaded;
}

void overlay::create_fonts() {
  make_font_objects();
  // A viewport 720 high has scale 1.5, giving set A 0.75 and set B 0.375. Heights below 480 count
  // as 1, and those above 1080 stay at 2.25, which bounds the size of the rendered fonts.
  const float s = std::clamp(base_text_scale_y, 1.0f, 2.25f);
  for (texture_font* f : font_set_a)
    if (f) f->font_create(0.5f * s);
  for (texture_font* f : font_set_b)
    if (f) f->font_create(0.25f * s);
}

void overlay::release() {
  if (splash_texture) splash_texture->release();
  splash_texture = nullptr;
  for (auto* set : {&font_set_a, &font_set_b})
    for (texture_font*& f : *set) {
      delete f;
      f = nullptr;
    }
  // active_fonts borrows the pointers just deleted. Clearing it keeps font_of_kind from returning
  // dangling ones and makes the next make_font_objects select set A.
  active_fonts.fill(nullptr);
}

void overlay::fit_text_scale() {
  mat4 world = mat4_identity();
  if (g_app.device) g_app.device->get_transform(TS_WORLD, &world);
  effective_text_scale_x = base_text_scale_x / vec3_length(axis_of(world, 0));
  effective_text_scale_y = base_text_scale_y / vec3_length(axis_of(world, 1));
}

void overlay::use_font_set_a() { copy_set(active_fonts, font_set_a); }

void overlay::use_font_set_b() { copy_set(active_fonts, font_set_b); }

// Returns null for a kind out of range, a font that could not be allocated, or after `release`.
// The text methods test for it and then draw nothing.
texture_font* overlay::font_of_kind(int32_t kind) const {
  if (kind < 0 || kind >= overlay_font_kinds) return nullptr;
  return active_fonts[kind];
}

// A batch belongs to one font, so begin_text, the batch calls and flush_text must name the same
// kind. For batch_text_box that is kind 1 when bold and 0 otherwise.
void overlay::begin_text(int32_t kind) {
  if (texture_font* f = font_of_kind(kind)) f->begin_batch();
}

void overlay::flush_text(int32_t kind) {
  if (texture_font* f = font_of_kind(kind)) f->flush_batch();
}

void overlay::batch_text(float x, float y, const char* text, uint32_t colour, float size_x, float size_y,
                         int32_t kind) {
  if (texture_font* f = font_of_kind(kind))
    f->batch_text_at(x, y, text, colour, size_x * effective_text_scale_x, size_y * effective_text_scale_y);
}

void overlay::batch_text_box(float x1, float y1, float x2, float y2, const char* text, float red, float green,
                             float blue, float alpha, bool bold, uint32_t flags) {
  if (texture_font* f = font_of_kind(bold ? 1 : 0))
    f->batch_text_in_rect(x1, y1, x2, y2, text, flags, 0, 0, effective_text_scale_x, effective_text_scale_y,
                          pack_overlay_colour(red, green, blue, alpha));
}

void overlay::batch_text_box_font(float x1, float y1, float x2, float y2, const char* text, uint32_t colour,
                                  float size_x, float size_y, int32_t kind, uint32_t flags) {
  if (texture_font* f = font_of_kind(kind))
    f->batch_text_in_rect(x1, y1, x2, y2, text, flags, 0, 0, size_x * effective_text_scale_x,
                          size_y * effective_text_scale_y, colour);
}

void overlay::draw_text_box(float x1, float y1, float x2, float y2, const char* text, float red, float green,
                            float blue, float alpha, bool bold, uint32_t flags) {
  if (texture_font* f = font_of_kind(bold ? 1 : 0))
    f->draw_text_in_rect(x1, y1, x2, y2, text, flags, 0, 0, effective_text_scale_x, effective_text_scale_y,
                         pack_overlay_colour(red, green, blue, alpha));
}

void overlay::draw_text_box_sized(float x1, float y1, float x2, float y2, const char* text, uint32_t colour,
                                  float size, bool bold, uint32_t flags) {
  if (texture_font* f = font_of_kind(bold ? 1 : 0))
    f->draw_text_in_rect(x1, y1, x2, y2, text, flags, 0, 0, 0.75f * size * effective_text_scale_x,
                         0.56f * size * effective_text_scale_y, colour);
}

void overlay::draw_text_box_font(float x1, float y1, float x2, float y2, const char* text, uint32_t colour,
                                 float size_x, float size_y, int32_t kind, uint32_t flags) {
  if (texture_font* f = font_of_kind(kind))
    f->draw_text_in_rect(x1, y1, x2, y2, text, flags, 0, 0, size_x * effective_text_scale_x,
                         size_y * effective_text_scale_y, colour);
}

// Builds the planes from the world transform current at the call, so set that transform first; a
// later change does not move the rectangle. The planes stay enabled until clear_clip_rect.
void overlay::set_clip_rect(float x1, float y1, float x2, float y2) {
  gfx_device* d = g_app.device;
  if (!d) return;
  mat4 m;
  d->get_transform(TS_WORLD, &m);
  const vec3 right = vec3_normalize(axis_of(m, 0));
  const vec3 up = vec3_normalize(axis_of(m, 1));
  // Each plane keeps the side its normal points to: y >= y1, y <= y2,
  // x >= x1, x <= x2 in the world transform's own axes.
  const struct {
    vec3 point, normal;
  } edges[4] = {
      {vec3_transform_coord({0, y1, 0}, m), up},
      {vec3_transform_coord({0, y2, 0}, m), vec3_scale(up, -1)},
      {vec3_transform_coord({x1, 0, 0}, m), right},
      {vec3_transform_coord({x2, 0, 0}, m), vec3_scale(right, -1)},
  };
  for (uint32_t i = 0; i < 4; ++i) {
    const vec3 n = edges[i].normal;
    // Direct3D keeps points where n·p + d >= 0, and this d makes the edge itself zero. With an
    // identity world and x2 = 0.5 the plane is (-1, 0, 0, 0.5): x = 0.25 gives 0.25 and stays, x =
    // 0.75 gives -0.25 and is cut.
    const float plane[4] = {n.x, n.y, n.z, -vec3_dot(n, edges[i].point)};
    d->set_clip_plane(i, plane);
  }
  // 15 sets bits 0 to 3, one for each plane index used above.
  d->set_render_state(RS_CLIPPLANEENABLE, 15);
}

void overlay::clear_clip_rect() {
  if (g_app.device) g_app.device->set_render_state(RS_CLIPPLANEENABLE, 0);
}

// Dropping the top bit keeps the value non-negative as a signed integer. It falls back to 0 every
// 2^31 ms, just under 25 days, so a difference of two ticks can be negative; advance_progress
// allows for that.
int32_t overlay::tick_ms() { return static_cast<int32_t>(get_tick_count() & 0x7FFFFFFFu); }
