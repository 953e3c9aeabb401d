// One element of a page: its kinds, colour styles, texts and hit tests.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/globals.h"
#include "gui/gui.h"
#include "gui/gui_registry.h"
#include "platform/gfx/gfx_resources.h"

namespace {

// Flags a kind changes from the defaults: 1 sets, 0 clears, -1 leaves.
struct kind_entry {
  // Passed to set_style, which turns it into colours from the current scheme.
  int8_t style;
  // Size in bytes of the text buffer, terminator included; 0 gives the kind no buffer at all.
  int32_t text_size;
  // The rows of kind_table are positional, so a flag added or moved here needs the same change in
  // each row.
  int8_t filled, framed, bevelled, shows_pressed, pressable, hover_active, left_aligned, centred, font_1, font_4,
      font_5, untinted, on_top, edit, gradient;
};

constexpr int8_t k = -1;  // leave

// By rect kind 0 to 41.
constexpr kind_entry kind_table[42] = {
    //        style text            fil frm bev shp prs hov lft cen f1  f4  f5  unt top edt grd
    /* 0 */ {0, 0, 1, 1, 1, 0, k, k, k, k, k, k, k, k, k, k, k},
    /* 1 */ {1, rect_text_size, 1, 1, 1, 0, k, k, 1, k, 1, k, k, k, k, k, k},
    /* 2 */ {2, 0, 1, k, 1, k, k, k, k, k, k, k, k, k, k, k, k},
    /* 3 */ {2, 0, 1, k, 1, k, k, k, k, k, k, k, k, k, k, k, k},
    /* 4 */ {2, rect_text_size, 1, k, 1, k, k, k, k, k, k, k, k, k, k, k, k},
    /* 5 */ {2, rect_text_size, 1, k, 1, k, k, k, k, k, k, k, k, k, k, k, k},
    /* 6 */ {2, rect_text_size, 1, k, 1, k, k, k, k, k, k, k, k, k, k, k, k},
    /* 7 */ {2, rect_text_size, 1, k, 1, k, k, k, k, k, k, k, k, k, k, k, k},
    /* 8 */ {0, rect_text_size, k, k, k, k, k, k, k, k, k, k, k, k, k, k, k},
    /* 9 */ {2, rect_text_size, 1, k, 1, k, k, 1, k, k, k, k, k, k, k, k, k},
    /* 10 */ {3, multi_line_text_size, 1, 1, k, k, k, k, k, 0, k, k, k, k, k, k, k},
    /* 11 */ {0, rect_text_size, k, k, k, k, 0, k, k, k, k, k, k, k, k, k, k},
    /* 12 */ {2, 0, 1, k, 1, k, k, k, k, k, k, k, k, k, k, k, k},
    /* 13 */ {2, 0, 1, k, 1, k, k, k, k, k, k, k, k, k, k, k, k},
    /* 14 */ {4, 0, 1, 1, k, k, k, k, k, k, k, k, k, k, k, k, k},
    /* 15 */ {3, 0, 1, 1, k, k, 0, k, k, k, k, k, k, k, k, k, k},
    /* 16 */ {3, rect_text_size, k, k, k, k, k, k, 1, k, k, k, k, k, k, k, k},
    /* 17 */ {3, rect_text_size, k, 1, k, k, 0, k, k, 0, 1, k, k, 1, k, k, k},
    /* 18 */ {4, 0, k, k, k, k, k, 1, k, k, k, k, k, k, k, k, k},
    /* 19 */ {1, rect_text_size, 1, 1, k, k, 0, k, 1, k, 1, k, k, k, k, k, k},
    /* 20 */ {4, rect_text_size, 1, k, k, k, k, 1, k, 0, k, k, k, k, k, k, k},
    /* 21 */ {3, rect_text_size, 1, 1, k, k, 0, k, k, k, k, k, k, k, k, k, k},
    /* 22 */ {1, 0, k, k, k, k, k, k, k, k, k, k, k, k, 1, k, k},
    /* 23 */ {6, rect_text_size, k, k, k, k, k, 1, k, k, 1, k, k, k, k, k, k},
    /* 24 */ {3, edit_text_size, 1, 1, k, k, k, k, k, k, k, k, k, k, k, 1, k},
    /* 25 */ {5, 0, 0, 1, k, k, k, k, k, k, k, k, k, k, k, k, k},
    /* 26 */ {1, rect_text_size, k, k, k, k, k, 1, k, k, 1, k, k, k, k, k, k},
    /* 27 */ {0, 0, 0, 1, k, 0, k, k, k, k, k, k, k, k, k, k, 1},
    /* 28 */ {0, 0, k, k, k, k, k, 1, k, k, k, k, k, k, k, k, k},
    /* 29 */ {0, 0, k, k, k, k, k, 1, k, k, k, k, k, k, k, k, k},
    /* 30 */ {0, 0, k, k, k, k, k, 1, k, k, k, k, k, k, k, k, k},
    /* 31 */ {0, 0, k, k, k, k, k, 1, k, k, k, k, k, k, k, k, k},
    /* 32 */ {0, 0, k, k, k, k, k, 1, k, k, k, k, k, k, k, k, k},
    /* 33 */ {0, 0, k, k, k, k, k, 1, k, k, k, k, k, k, k, k, k},
    /* 34 */ {0, 0, k, k, k, k, k, 1, k, k, k, k, k, k, k, k, k},
    /* 35 */ {0, 0, k, k, k, k, k, 1, k, k, k, k, k, k, k, k, k},
    /* 36 */ {6, rect_text_size, k, k, k, k, k, 1, k, k, k, k, 1, k, k, k, k},
    /* 37 */ {8, rect_text_size, 1, k, 1, k, k, 1, k, k, k, 1, k, 1, k, k, k},
    /* 38 */ {6, rect_text_size, k, k, k, k, k, 1, k, k, k, k, 1, k, k, k, k},
    /* 39 */ {7, rect_text_size, k, k, k, k, k, 1, k, k, k, k, 1, 1, k, k, k},
    /* 40 */ {7, rect_text_size, k, k, k, k, k, 1, k, k, k, k, 1, 1, k, k, k},
    /* 41 */ {4, 0, 1, 1, k, k, 0, k, k, k, k, k, k, k, k, k, k},
};

// A negative value keeps what the rect already has, not the default. A rect changed from kind 15,
// which clears pressable, to kind 16, which leaves it, stays unpressable.
void apply(uint8_t& flag, int8_t value) {
  if (value >= 0) flag = static_cast<uint8_t>(value);
}

// Normal colours of styles 0 to 4 and 8 by scheme: fill, frame grey, text grey.
struct style_colours {
  // Frame and text are single grey levels, spread over red, green and blue by set_style.
  int32_t r, g, b, frame, text;
};

struct scheme_entry {
  int32_t fill_alpha;
  style_colours style[5];  // 0 to 4
  style_colours style_8;
  uint32_t gradient_b, gradient_a;
};

// Packs a colour as 0xAARRGGBB with full alpha: opaque(0, 56, 70) gives 0xFF003846. The channels
// aren't masked, so each must be within 0 to 255 or it spills into its neighbour.
constexpr uint32_t opaque(uint32_t r, uint32_t g, uint32_t b) { return 0xFF000000u | (r << 16) | (g << 8) | b; }

// Indexed by g_app.color_scheme; set_style uses row 0 for a value outside 0 to 7.
constexpr scheme_entry scheme_table[8] = {
    {225,
     {{195, 225, 255, 0, 0}, {47, 75, 138, 0, 255}, {229, 226, 221, 0, 0}, {255, 255, 255, 0, 0},
      {229, 226, 221, 0, 0}},
     {47, 75, 138, 0, 255},
     opaque(0, 0, 127),
     opaque(0, 255, 255)},
    {205,
     {{20, 91, 155, 255, 255}, {0, 56, 70, 0, 255}, {0, 56, 70, 255, 255}, {255, 255, 255, 0, 0},
      {0, 56, 70, 255, 255}},
     {0, 56, 70, 255, 255},
     opaque(0, 56, 70),
     opaque(20, 91, 155)},
    {205,
     {{93, 102, 55, 255, 255}, {39, 48, 29, 0, 255}, {121, 125, 100, 255, 255}, {255, 255, 255, 0, 0},
      {39, 48, 29, 255, 255}},
     {39, 48, 29, 255, 255},
     opaque(39, 48, 29),
     opaque(93, 102, 55)},
    {205,
     {{188, 164, 112, 255, 255}, {74, 58, 46, 0, 255}, {74, 58, 46, 255, 255}, {255, 255, 255, 0, 0},
      {105, 86, 55, 255, 255}},
     {74, 58, 46, 255, 255},
     opaque(74, 58, 46),
     opaque(188, 164, 112)},
    {205,
     {{0, 56, 70, 255, 255}, {0, 82, 100, 0, 255}, {0, 82, 100, 255, 255}, {20, 91, 155, 255, 255},
      {0, 82, 100, 255, 255}},
     {0, 82, 100, 255, 255},
     opaque(0, 82, 100),
     opaque(0, 56, 70)},
    {205,
     {{0, 70, 46, 255, 255}, {0, 100, 62, 0, 255}, {0, 100, 62, 255, 255}, {0, 50, 41, 255, 255},
      {0, 100, 62, 255, 255}},
     {0, 100, 62, 255, 255},
     opaque(0, 100, 62),
     opaque(0, 70, 46)},
    {205,
     {{40, 40, 40, 255, 255}, {80, 80, 80, 0, 255}, {80, 80, 80, 255, 255}, {40, 40, 40, 255, 255},
      {80, 80, 80, 255, 255}},
     {80, 80, 80, 255, 255},
     opaque(80, 80, 80),
     opaque(40, 40, 40)},
    {225,
     {{255, 255, 255, 0, 0}, {127, 127, 127, 0, 255}, {225, 225, 225, 0, 0}, {255, 255, 255, 0, 0},
      {225, 225, 225, 0, 0}},
     {127, 127, 127, 0, 255},
     opaque(127, 127, 127),
     opaque(127, 127, 127)},
};

// Copies at most size - 1 bytes and ends the result with a zero: "settings" into 8 bytes becomes
// "setting". A null value is stored as an empty text, and without a buffer nothing is written.
void copy_bounded(char* out, int32_t size, const char* value) {
  if (!out || size <= 0) return;
  if (!value) value = "";
  const size_t n = std::min(std::strlen(value), static_cast<size_t>(size - 1));
  std::memcpy(out, value, n);
  out[n] = 0;
}

void set3(gui_rgb& c, int32_t r, int32_t g, int32_t b) { c = {r, g, b}; }

}  // namespace

gui_rect::gui_rect() { id = register_rect(this); }

// The id is withdrawn first, then each slot gives back the reference that assign_texture took for
// it.
gui_rect::~gui_rect() {
  unregister_rect(id);
  for (gfx_texture** slot : {&texture, &pressed_texture, &hover_texture, &icon}) assign_texture(slot, nullptr);
}

// The new reference is taken before the old one is released. If both are the same texture and this
// slot holds the last reference, the other order would destroy it before it is stored again. A
// null value just empties the slot.
void gui_rect::assign_texture(gfx_texture** slot, gfx_texture* value) {
  if (value) value->add_ref();
  if (*slot) (*slot)->release();
  *slot = value;
}

void gui_rect::set_corners(float ax1, float ay1, float ax2, float ay2) {
  x1 = ax1;
  y1 = ay1;
  x2 = ax2;
  y2 = ay2;
}

// May be called again on a rect in use, but it isn't a full reset: flags marked k in the table,
// and textures when the new kind has none of its own, carry over from before. Colours set by hand
// beforehand can be overwritten by the style.
void gui_rect::set_kind(float ax1, float ay1, float ax2, float ay2, int32_t new_kind) {
  set_corners(ax1, ay1, ax2, ay2);
  kind = new_kind;
  // An unknown kind borrows the flags, style and text size of rk_plain, while the kind member
  // keeps the number it was given.
  const kind_entry& e = kind_table[(new_kind >= 0 && new_kind <= rk_plain) ? new_kind : rk_plain];
  set_style(e.style);
  apply(filled, e.filled);
  apply(framed, e.framed);
  apply(bevelled, e.bevelled);
  apply(shows_pressed, e.shows_pressed);
  apply(pressable, e.pressable);
  apply(hover_active, e.hover_active);
  apply(left_aligned, e.left_aligned);
  apply(centred, e.centred);
  apply(font_1, e.font_1);
  apply(font_4, e.font_4);
  apply(font_5, e.font_5);
  apply(untinted, e.untinted);
  apply(on_top, e.on_top);
  apply(edit, e.edit);
  apply(gradient, e.gradient);
  // Must follow set_style, which has just written the alpha of the scheme here.
  if (new_kind == rk_gradient_panel) fill_colour[3] = 255;
  // Half the width and height, taken from the corners set above: x from 0.2 to 0.4 gives offset_x
  // 0.1.
  if (new_kind == rk_marker) {
    offset_x = (x2 - x1) * 0.5f;
    offset_y = (y2 - y1) * 0.5f;
  }
  // A fresh buffer on every call, as the pages expect.
  text.reset();
  // Pointers to the old buffer are dead from here on, and its text is gone, so set_text belongs
  // after set_kind.
  text_size = e.text_size;
  if (text_size > 0) {
    text = std::make_unique<char[]>(static_cast<size_t>(text_size));
    text[0] = 0;
  }
  const gui_context& c = g_gui_context;
  switch (new_kind) {
    case rk_knob: assign_texture(&texture, c.knob_bitmap); break;
    case rk_picture_button_white:
      assign_texture(&texture, c.button_bitmaps[0]);
      assign_texture(&pressed_texture, c.pressed_button_bitmaps[0]);
      break;
    case rk_picture_button_dark:
      assign_texture(&texture, c.button_bitmaps[1]);
      assign_texture(&pressed_texture, c.pressed_button_bitmaps[1]);
      break;
    case rk_picture_button_mid:
      assign_texture(&texture, c.button_bitmaps[2]);
      assign_texture(&pressed_texture, c.pressed_button_bitmaps[2]);
      break;
    case rk_picture_button_light:
      assign_texture(&texture, c.button_bitmaps[3]);
      assign_texture(&pressed_texture, c.pressed_button_bitmaps[3]);
      break;
    default: break;
  }
}

void gui_rect::set_style(int32_t style) {
  // These three styles ignore the colour scheme. They write only some of the pressed and hover
  // colours; the others keep their earlier values.
  if (style == 5 || style == 6 || style == 7) {
    fill_colour = {255, 255, 255, 255};
    frame_colour = {style == 7 ? 255 : 0, style == 7 ? 255 : 0, style == 7 ? 255 : 0, 255};
    // Style 6 has black text, 5 and 7 have white.
    const int32_t t = style == 6 ? 0 : 255;
    text_colour = {t, t, t, 255};
    if (style == 5) {
      set3(pressed_text_colour, 255, 255, 255);
      set3(hover_text_colour, 255, 255, 255);
    } else {
      set3(pressed_fill_colour, 255, 255, 0);
      set3(hover_fill_colour, 255, 255, 0);
      if (style == 7) {
        set3(pressed_text_colour, 255, 255, 0);
        set3(hover_text_colour, 255, 255, 0);
      }
    }
    return;
  }
  const int32_t scheme = g_app.color_scheme;
  const scheme_entry& s = scheme_table[(scheme >= 0 && scheme <= 7) ? scheme : 0];
  // Any style outside 0 to 7 also ends up with the colours of style 8.
  const style_colours& c = (style >= 0 && style <= 4) ? s.style[style] : s.style_8;
  fill_colour = {c.r, c.g, c.b, s.fill_alpha};
  frame_colour = {c.frame, c.frame, c.frame, 255};
  text_colour = {c.text, c.text, c.text, 255};
  // Other styles leave the gradient colours as they were.
  if (style == 0 || style == 1) {
    gradient_b = s.gradient_b;
    gradient_a = s.gradient_a;
  }
  // Light means an average channel above 120. Hovering darkens a light fill and brightens a dark
  // one, so the change shows on both. Style 1 of scheme 0 is 47, 75, 138, sum 260, hence dark:
  // hover is 175, 203, 255 and pressed 111, 139, 202, with 138 + 128 capped at 255.
  const bool light = fill_colour[0] + fill_colour[1] + fill_colour[2] > 360;
  // Only the three colour channels are derived; pressed and hover colours have no alpha of their
  // own.
  for (size_t i = 0; i < 3; ++i) {
    hover_fill_colour[i] = light ? std::max(fill_colour[i] - 128, 0) : std::min(fill_colour[i] + 128, 255);
    pressed_fill_colour[i] = std::min(fill_colour[i] + 64, 255);
    pressed_frame_colour[i] = frame_colour[i];
    pressed_text_colour[i] = text_colour[i];
    // Frame and text are inverted on hover, so black text turns white as the fill under it
    // darkens.
    hover_frame_colour[i] = 255 - frame_colour[i];
    hover_text_colour[i] = 255 - text_colour[i];
  }
}

// A kind without a text buffer passes size 0, and the text is dropped silently. Longer texts are
// cut to fit.
void gui_rect::set_text(const char* value) { copy_bounded(text.get(), text ? text_size : 0, value); }

// Unlike the text, the tooltip gets a buffer of its exact length, whatever the kind. Null removes
// it.
void gui_rect::set_tooltip(const char* value) {
  tooltip.reset();
  if (!value) return;
  const size_t n = std::strlen(value);
  tooltip = std::make_unique<char[]>(n + 1);
  std::memcpy(tooltip.get(), value, n + 1);
}

// The pressed and hover colours aren't derived again from the new fill; only set_style does that.
void gui_rect::set_fill_colour(int32_t r, int32_t g, int32_t b, int32_t a) { fill_colour = {r, g, b, a}; }
void gui_rect::set_frame_colour(int32_t r, int32_t g, int32_t b, int32_t a) { frame_colour = {r, g, b, a}; }
void gui_rect::set_text_colour(int32_t r, int32_t g, int32_t b, int32_t a) { text_colour = {r, g, b, a}; }

// The alpha goes into the normal fill, which the hover and pressed setters share, so the last call
// decides it. After set_fill_colour with alpha 200, a call here with 255 makes the normal fill
// opaque too.
void gui_rect::set_hover_fill_colour(int32_t r, int32_t g, int32_t b, int32_t a) {
  set3(hover_fill_colour, r, g, b);
  fill_colour[3] = a;
}
void gui_rect::set_pressed_fill_colour(int32_t r, int32_t g, int32_t b, int32_t a) {
  set3(pressed_fill_colour, r, g, b);
  fill_colour[3] = a;
}
// The alpha lands in the normal frame colour, as with the fill setters.
void gui_rect::set_hover_frame_colour(int32_t r, int32_t g, int32_t b, int32_t a) {
  set3(hover_frame_colour, r, g, b);
  frame_colour[3] = a;
}
void gui_rect::set_pressed_frame_colour(int32_t r, int32_t g, int32_t b, int32_t a) {
  set3(pressed_frame_colour, r, g, b);
  frame_colour[3] = a;
}
// The alpha lands in the normal text colour here as well.
void gui_rect::set_hover_text_colour(int32_t r, int32_t g, int32_t b, int32_t a) {
  set3(hover_text_colour, r, g, b);
  text_colour[3] = a;
}
void gui_rect::set_pressed_text_colour(int32_t r, int32_t g, int32_t b, int32_t a) {
  set3(pressed_text_colour, r, g, b);
  text_colour[3] = a;
}

void gui_rect::shown_corners(float& ax1, float& ay1, float& ax2, float& ay2) const {
  float dx = 0, dy = 0;
  if (kind == rk_h_thumb) {
    dx = offset_x;
  } else if (kind == rk_v_thumb || kind == rk_row) {
    dy = offset_y;
  } else if (scrolls) {
    dx = offset_x;
    dy = offset_y;
  }
  ax1 = x1 + dx;
  ay1 = y1 + dy;
  ax2 = x2 + dx;
  ay2 = y2 + dy;
}

// Besides testing, this sets the cursor and makes the rect the tooltip's target. A later rect that
// also passes replaces it, so the order of the calls matters.
bool gui_rect::hover_test(float x, float y) {
  float ax1, ay1, ax2, ay2;
  shown_corners(ax1, ay1, ax2, ay2);
  // One pixel of the 640 x 480 reference screen around the rect.
  constexpr float grow_x = 0.003125f, grow_y = 0.004166f;
  const bool inside = x >= ax1 - grow_x && x <= ax2 + grow_x && y >= ay1 - grow_y && y <= ay2 + grow_y;
  if (visible && hover_active && inside) {
    // -1 leaves the cursor shape alone.
    int shape = -1;
    // The range check relies on the corner handle kinds being numbered in a row, with the four
    // side handles outside it; a side handle inside would get the all-way cursor.
    if (kind == rk_knob || (kind >= rk_handle_top_left && kind <= rk_handle_bottom_right))
      shape = cursor_size_all;
    else if (kind == rk_handle_left || kind == rk_handle_right)
      shape = cursor_size_we;
    else if (kind == rk_handle_bottom || kind == rk_handle_top)
      shape = cursor_size_ns;
    if (shape >= 0) {
      set_cursor_shape(shape);
      g_overlay.cursor_changed = 1;
    }
    g_gui_context.tooltip_rect = make_rect_ref(this);
    return true;
  }
  // Reached with the pointer inside only if hover_active is off: the rect shows that it can be
  // dragged but counts as not hovered.
  if (visible && draggable && inside) set_cursor_shape(cursor_size_all);
  return false;
}

// Stricter than hover_test: no added margin, and the edges themselves don't count. A pointer on
// the border can thus hover without hitting, and a rect of no width or height is never hit. Both
// use shown_corners, so a scrolled rect is hit where it is shown.
bool gui_rect::hit_test(float x, float y) const {
  if (!pressable || !visible) return false;
  float ax1, ay1, ax2, ay2;
  shown_corners(ax1, ay1, ax2, ay2);
  return x > ax1 && x < ax2 && y > ay1 && y < ay2;
}
