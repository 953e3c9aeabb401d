#pragma once
// The 2D overlay: the one object through which everything two-dimensional is
// drawn over the 3D view - fonts and text, the start-up screens, resource
// pictures and texts, the clip rectangle, and the drawing primitives of the
// pages, instruments, charts and heads-up elements.
//
// Overlay units: the 2D passes set world and projection to identity and view
// to a scaling by (640 / viewport width, 480 / viewport height, 1), so one
// unit is 320 pixels across and 240 pixels up at any resolution; the origin
// is the viewport's centre, x grows to the right and y upwards. Windows of the
// GUI put their own world transform in front of this.
//
// Colours are 32-bit ARGB words, alpha in the top byte. Untextured shapes use
// 16-byte vertices (x, y, z, colour), textured quads and text 24-byte ones
// (x, y, z, colour, u, v).
//
// Headings run counter-clockwise from +y: a shape turned to h has its nose
// along (-sin h, cos h). Because a unit along y covers 4/3 of the pixels of
// a unit along x, the shapes turned to a heading correct one axis: lengths in
// x units with y offsets x 4/3, or (the symbols and rings) lengths in y units
// with x offsets x 0.75.
#include <array>
#include <cstddef>
#include <cstdint>

#include "gui/gui_ref.h"
#include "platform/math/math_types.h"

struct texture_font;
class gfx_texture;
class canvas;
class canvas_font;

// Position and colour: 16 bytes.
struct line_vertex {
  float x = 0, y = 0, z = 0;
  uint32_t colour = 0;
};
static_assert(sizeof(line_vertex) == 16);

constexpr int overlay_font_kinds = 7;
constexpr int line_vertex_capacity = 1024;
constexpr int overlay_text_size = 256;
// The single-precision 4/3 of the aspect correction.
constexpr float overlay_aspect = 1.3333334f;

// Resource ids of the start-up pictures.
constexpr int splash_bitmap_id = 470;   // GDI splash, 480 x 320
constexpr int loading_image_id = 173;  // picture of the Direct3D loading screen

struct overlay {
  uint8_t loading_screen_active = 0;
  uint8_t gdi_splash_open = 0;
  int32_t progress = 0;  // ms shown by the loading screen's bar, 0 to 9999
  int32_t tick_now = 0;
  int32_t tick_last = 0;
  gfx_texture* splash_texture = nullptr;  // image resource 173, owned
  // The GDI splash: the memory canvas owns the pixels of bitmap 470 (GDI's
  // memory context and the bitmap selected into it are one object here), and
  // the splash font. The desktop's context has no counterpart: the windows
  // layer shows the canvas's pixels centred on the screen in its place.
  canvas* memory_dc = nullptr;
  canvas_font* splash_font = nullptr;
  // The GUI's message box: what the asking page gave, and the answer the
  // message page leaves for it.
  char message_caption[overlay_text_size] = {};
  char message_text[overlay_text_size] = {};
  char message_input[overlay_text_size] = {};  // the default input, then the answer
  window_ref message_owner;
  int32_t message_answer = 0;  // 1 for yes, accept or OK; 0 for no or cancel
  int32_t message_kind = 0;
  int32_t message_tag = 0;  // the owner's code that identifies the question
  uint8_t message_check = 0;
  // The pointer in clip coordinates (-1 to 1, y up) and the button bits of
  // the last press (bit 0 left, bit 1 right), kept by the GUI.
  float pointer_x = 0, pointer_y = 0;
  int32_t mouse_buttons = 0;
  int32_t gui_command = 0;  // a GUI command waiting to run on the next update, 0 for none
  // Setting [transparency]: the highest alpha of the GUI pages, 0 to 255.
  float transparency = 255.0f;
  // Alpha of the GUI page being drawn, and white with that alpha: the tint
  // of the page's pictures and text.
  float page_alpha = 255.0f;
  uint32_t picture_tint = 0xFFFFFFFFu;
  uint8_t cursor_changed = 0;
  // Viewport width / 640 and height / 480 once the GUI fits the viewport.
  float base_text_scale_x = 1.0f;
  float base_text_scale_y = 1.0f;
  // Base scale over the length of the world transform's x and y axes.
  float effective_text_scale_x = 1.0f;
  float effective_text_scale_y = 1.0f;
  std::array<line_vertex, line_vertex_capacity> line_vertices{};
  // By font kind: 0 normal 16, 1 bold 16, 2 fixed-pitch 16, 3 bold 24,
  // 4 bold 18, 5 normal 12, 6 bold 36 (nominal pixel heights).
  std::array<texture_font*, overlay_font_kinds> active_fonts{};
  // In construction order (see overlay.cpp); set A is rendered at half the
  // base scale, set B at a quarter for reduced windows.
  std::array<texture_font*, overlay_font_kinds> font_set_a{};
  std::array<texture_font*, overlay_font_kinds> font_set_b{};

  overlay();
  ~overlay();
  overlay(const overlay&) = delete;
  overlay& operator=(const overlay&) = delete;

  // ---------------------------------------------------------------- device objects
  bool create_device_objects();
  void create_fonts();
  void make_font_objects();
  void release();
  void fit_text_scale();
  // The active pointers onto set A or set B (reduced windows).
  void use_font_set_a();
  void use_font_set_b();
  texture_font* font_of_kind(int32_t kind) const;

  // ---------------------------------------------------------------- text
  void begin_text(int32_t kind);
  void flush_text(int32_t kind);
  void batch_text(float x, float y, const char* text, uint32_t colour, float size_x, float size_y, int32_t kind);
  void batch_text_box(float x1, float y1, float x2, float y2, const char* text, float red, float green, float blue,
                      float alpha, bool bold, uint32_t flags);
  void batch_text_box_font(float x1, float y1, float x2, float y2, const char* text, uint32_t colour, float size_x,
                           float size_y, int32_t kind, uint32_t flags);
  void draw_text_box(float x1, float y1, float x2, float y2, const char* text, float red, float green, float blue,
                     float alpha, bool bold, uint32_t flags);
  void draw_text_box_sized(float x1, float y1, float x2, float y2, const char* text, uint32_t colour, float size,
                           bool bold, uint32_t flags);
  void draw_text_box_font(float x1, float y1, float x2, float y2, const char* text, uint32_t colour, float size_x,
                          float size_y, int32_t kind, uint32_t flags);

  // ---------------------------------------------------------------- start-up screens
  void show_splash();
  void close_splash();
  // A status line of a long load onto whichever screen is open; the world
  // object's print_status hands its formatted text here.
  void show_status_line(const char* text);
  void open_gdi_splash();
  void close_gdi_splash();
  void draw_gdi_splash_text(const char* text);
  void begin_loading_screen();
  void end_loading_screen();
  void draw_loading_screen(const char* text);
  void draw_loading_objects_screen();

  // ---------------------------------------------------------------- resources, clipping
  // Copies TEXT resource `id` into the buffer of `size` bytes, cut to
  // size - 1 characters and terminated; false (buffer untouched) when there
  // is none or no room.
  bool load_text_resource(int id, char* buffer, size_t size);
  bool load_resource_texture(int id, gfx_texture** slot, int32_t load_type);
  bool reload_texture(const char* path, gfx_texture** slot);
  void set_clip_rect(float x1, float y1, float x2, float y2);
  void clear_clip_rect();
  // Overlay units to the pixels of a 640 x 480 GDI picture.
  static int32_t gdi_x(float x) { return static_cast<int32_t>(320.0f * x + 320.0f); }
  static int32_t gdi_y(float y) { return static_cast<int32_t>(240.0f - 240.0f * y); }
  static int32_t gdi_length(float v) { return static_cast<int32_t>(240.0f * v); }
  static int32_t gdi_length_flipped(float v) { return static_cast<int32_t>(-240.0f * v); }
  static int32_t tick_ms();

  // ---------------------------------------------------------------- shapes given by a rectangle
  void draw_line(float x1, float y1, float x2, float y2, uint32_t colour);
  void draw_rect(float x1, float y1, float x2, float y2, uint32_t colour);
  void fill_rect(float x1, float y1, float x2, float y2, uint32_t colour);
  void fill_gradient_rect(float x1, float y1, float x2, float y2, uint32_t colour1, uint32_t colour2);
  void draw_bevel(float x1, float y1, float x2, float y2, bool swap, uint32_t colour_a, uint32_t colour_b);
  void draw_crosshair_in_rect(float x1, float y1, float x2, float y2, float dx, float dy, uint32_t colour);
  void draw_grid(float x1, float y1, float x2, float y2, int32_t columns, int32_t rows, uint32_t colour);
  void draw_trapezoid(float x1, float y1, float x2, float y2, uint32_t colour);
  void fill_trapezoid(float x1, float y1, float x2, float y2, uint32_t colour);
  void draw_chamfered_box(float x1, float y1, float x2, float y2, uint32_t colour1, uint32_t colour2,
                          uint32_t outline);
  void fill_chevron(float x1, float y1, float x2, float y2, uint32_t colour);
  void fill_triangle_y1(float x1, float y1, float x2, float y2, uint32_t colour, bool inset);
  void fill_triangle_y2(float x1, float y1, float x2, float y2, uint32_t colour, bool inset);
  void fill_triangle_left(float x1, float y1, float x2, float y2, uint32_t colour, bool inset);
  void fill_triangle_right(float x1, float y1, float x2, float y2, uint32_t colour, bool inset);
  void fill_thick_x(float x1, float y1, float x2, float y2, uint32_t colour);
  void fill_rounded_rect(float x1, float y1, float x2, float y2, uint32_t colour) {
    fill_thick_x(x1, y1, x2, y2, colour);
  }
  void draw_thick_rect(float x1, float y1, float x2, float y2, uint32_t colour);
  void draw_button(float x1, float y1, float x2, float y2, const char* text, bool top);

  // ---------------------------------------------------------------- marks at a point
  void draw_plus(float x, float y, float half_width, float half_height, uint32_t colour);
  void draw_cross_3d(float x, float y, float z, float half_length, uint32_t colour);
  void draw_box_3d(const vec3& corner1, const vec3& corner2, float depth, uint32_t colour);

  // ---------------------------------------------------------------- circular shapes (angles in radians)
  void draw_circle(float x, float y, float r, uint32_t colour, float segments, float start, float fx);
  void fill_circle(float x, float y, float r, uint32_t colour, float segments, float start, float fx);
  void draw_dashed_circle(float x, float y, float r, uint32_t colour, float segments, float start, float fx);
  void draw_circle_ticks(float x, float y, float r, uint32_t colour, float segments, float start, float fx) {
    draw_dashed_circle(x, y, r, colour, segments, start, fx);
  }
  void fill_ring(float x, float y, float r1, float r2, uint32_t colour, float segments, float start);
  void fill_gradient_ring(float x, float y, float r1, float r2, uint32_t colour1, uint32_t colour2, float segments,
                          float start);
  void draw_spokes(float x, float y, float r1, float r2, uint32_t colour);
  void draw_tick_ring(float x, float y, float r, uint32_t colour);
  void draw_double_circle(float x, float y, float r, uint32_t colour) { draw_tick_ring(x, y, r, colour); }

  // ---------------------------------------------------------------- shapes turned to a heading
  void draw_arrow(float x, float y, float length, float heading, uint32_t colour);
  void draw_pointer(float x, float y, float length, float y_factor, float heading, uint32_t colour);
  void fill_pointer(float x, float y, float length, float y_factor, float heading, uint32_t colour);
  void fill_heading_triangle(float x, float y, float length, float heading, uint32_t colour);
  void draw_sector(float x, float y, float r, float heading, uint32_t colour, float half_angle, float offset);
  void fill_sector(float x, float y, float r, float heading, uint32_t colour, float half_angle, float offset);
  void draw_rotated_rect(float x, float y, float half_width, float half_height, float heading, uint32_t colour);
  void fill_rotated_rect(float x, float y, float half_width, float half_height, float heading, uint32_t colour);
  void fill_arrow_symbol(float x, float y, float size, float heading, uint32_t colour);
  void fill_hull_symbol(float x, float y, float half_beam, float half_length, float heading, uint32_t colour);
  void fill_half_hull_symbol(float x, float y, float half_beam, float half_length, float heading, uint32_t colour);

  // ---------------------------------------------------------------- scales and lines
  void draw_heading_tape(float x, float y, uint32_t colour, float width, bool bold, float heading);
  // Segment j runs from segments[2j] to segments[2j + 1]; half width in
  // overlay units across the segment.
  void draw_thick_lines(const line_vertex* segments, int32_t count, float half_width);

  // ---------------------------------------------------------------- images
  void draw_image_part(float x1, float y1, float x2, float y2, float tu1, float tv1, float tu2, float tv2,
                       uint32_t colour, gfx_texture* texture);
  void draw_image(float x1, float y1, float x2, float y2, uint32_t colour, gfx_texture* texture);
  void draw_image_clipped(float x1, float y1, float x2, float y2, float wx1, float wy1, float wx2, float wy2,
                          uint32_t colour, gfx_texture* texture);
  void draw_image_fraction(float x1, float y1, float x2, float y2, float f1, float f2, float f3, float f4,
                           uint32_t colour, gfx_texture* texture);
  void draw_rotated_image(float x, float y, float half_diagonal, float angle, uint32_t colour, gfx_texture* texture);
  void draw_rotated_image_rect(float x, float y, float half_width, float half_height, float heading, uint32_t colour,
                               gfx_texture* texture);

  // ---------------------------------------------------------------- outlines on a 640 x 480 GDI picture
  void gdi_draw_rect(float x1, float y1, float x2, float y2, canvas* dc);
  void gdi_draw_rotated_rect(float x, float y, float half_width, float half_height, float heading, canvas* dc);
  void gdi_draw_pointer(float x, float y, float length, float y_factor, float heading, canvas* dc);
  void gdi_draw_triangle(float x, float y, float length, float heading, canvas* dc);
};

// Runs after each loading-screen frame is presented, with the frame's status
// text, so that tests can read back every frame a load shows; null (the
// program) for none.
using loading_frame_observer = void (*)(const char* text);
void set_loading_frame_observer(loading_frame_observer observer);

// ARGB word from float channels, each packed as int(c x 255) & 0xFF.
uint32_t pack_overlay_colour(float red, float green, float blue, float alpha);
// The texel rewrites of the resource load types 2 to 4 on an A8R8G8B8 level
// (`pitch` bytes a row); other types leave the texels alone.
void rewrite_resource_texels(uint8_t* bits, int32_t pitch, uint32_t width, uint32_t height, int32_t load_type);
