// The GUI pass of a frame, the drawing of a window with its controls, page
// content and children, the drawing of one element, and the fit of the GUI
// units to the viewport.
//
// Units: window units with y up; one root unit is 320 pixels across and 240
// up, so 0.003125 across and 0.004166 up are one pixel.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/d3d_font.h"
#include "app/globals.h"
#include "gui/gui.h"
#include "gui/gui_batch.h"
#include "gui/gui_registry.h"
#include "gui/main_pages.h"
#include "gui/status_line.h"
#include "platform/gfx/gfx_device.h"
#include "platform/math/math.h"

namespace {

constexpr float gui_width = 640.0f, gui_height = 480.0f;
constexpr float pixel_x = 0.003125f, pixel_y = 0.004166f;
constexpr uint32_t black = 0xFF000000u, white = 0xFFFFFFFFu;
constexpr uint32_t light_grey = 0xFFD4D0C8u;
// The batches are drawn in this order of font kinds.
constexpr int32_t flush_order[overlay_font_kinds] = {1, 2, 0, 3, 4, 5, 6};
// The edit display buffer: the field's text, the caret and a terminator.
constexpr int32_t edit_display_size = 2050;
constexpr int32_t edit_display_chars = 2048;

char edit_display[edit_display_size];

uint32_t argb(int32_t a, int32_t r, int32_t g, int32_t b) {
  auto c = [](int32_t v) { return static_cast<uint32_t>(std::clamp(v, 0, 255)); };
  return (c(a) << 24) | (c(r) << 16) | (c(g) << 8) | c(b);
}

uint32_t with_alpha(uint32_t colour, int32_t alpha) {
  return (colour & 0x00FFFFFFu) | (static_cast<uint32_t>(std::clamp(alpha, 0, 255)) << 24);
}

float frame_step_s() {
  const float s = g_world.real_frame_time;
  return std::isfinite(s) && s > 0 ? s : 0.0f;
}

void begin_fonts() {
  for (int32_t k = 0; k < overlay_font_kinds; ++k) g_overlay.begin_text(k);
}

void flush_fonts() {
  gui_batch::flush();
  for (int32_t k : flush_order) g_overlay.flush_text(k);
}

// A check mark in the square (x1, y1, x2, y2): two strokes a pixel and a
// half wide.
void check_mark(float x1, float y1, float x2, float y2, uint32_t colour) {
  const float w = x2 - x1, h = y2 - y1;
  const float ax = x1 + 0.2f * w, ay = y1 + 0.5f * h;
  const float bx = x1 + 0.42f * w, by = y1 + 0.2f * h;
  const float cx = x2 - 0.15f * w, cy = y2 - 0.15f * h;
  const float t = 1.5f * pixel_y;
  gui_batch::fill_corners({ax, bx, bx, ax}, {ay - t, by - t, by + t, ay + t}, colour, colour);
  gui_batch::fill_corners({bx, cx, cx, bx}, {by - t, cy - t, cy + t, by + t}, colour, colour);
}

// The thick diagonal cross of a close box.
void thick_cross(float x1, float y1, float x2, float y2, uint32_t colour) {
  const float e = 0.75f * 1.5f * pixel_x, f = 0.75f * 1.5f * pixel_y;
  gui_batch::fill_corners({x1 - e, x1 + e, x2 + e, x2 - e}, {y1 + f, y1 - f, y2 - f, y2 + f}, colour, colour);
  gui_batch::fill_corners({x1 - e, x1 + e, x2 + e, x2 - e}, {y2 - f, y2 + f, y1 + f, y1 - f}, colour, colour);
}

// One window outline with a filled title strip a pixel high under its top.
void window_symbol(float x1, float y1, float x2, float y2, uint32_t colour) {
  gui_batch::outline(x1, y1, x2, y2, colour);
  gui_batch::fill_rect(x1, y2 - pixel_y, x2, y2, colour);
}

void draw_texture(float x1, float y1, float x2, float y2, float tu1, float tv1, float tu2, float tv2,
                  uint32_t colour, gfx_texture* texture) {
  gui_batch::flush();
  g_overlay.draw_image_part(x1, y1, x2, y2, tu1, tv1, tu2, tv2, colour, texture);
}

struct font_choice {
  int32_t kind;
  float allowance;  // window units a line takes below the top
};

font_choice font_of(const gui_rect& r) {
  if (r.font_3) return {3, 0.24f};
  if (r.font_4) return {4, 0.16f};
  if (r.font_5) return {5, 0.1f};
  if (r.font_6) return {6, 0.08f};
  if (r.font_1) return {1, 0.08f};
  if (r.font_2) return {2, 0.08f};
  return {0, 0.08f};
}

void put_text(texture_font* f, bool batched, float x1, float y1, float x2, float y2, const char* text, uint32_t flags,
              float dx, float dy, float sx, float sy, uint32_t colour) {
  if (!f) return;
  if (batched) {
    f->batch_text_in_rect(x1, y1, x2, y2, text, flags, dx, dy, sx, sy, colour);
  } else {
    gui_batch::flush();
    f->draw_text_in_rect(x1, y1, x2, y2, text, flags, dx, dy, sx, sy, colour);
  }
}

// Index in `text` of the character nearest the press, laid out as the
// focused field draws it.
int32_t nearest_char(const gui_rect& r, int32_t kind, float x1, float y1, float x2, float y2, float dy, float sx,
                     float sy, const char* text) {
  const gui_context& c = g_gui_context;
  if (c.fonts) {
    // Injected measures work in pixels from the text's origin; a window
    // unit is 320 / text scale pixels across and 240 / text scale up.
    const float px = (r.press_x - x1 - 0.01f) * 320.0f * g_overlay.base_text_scale_x / std::max(sx, 1e-6f);
    const float py = (y1 + dy - r.press_y) * 240.0f * g_overlay.base_text_scale_y / std::max(sy, 1e-6f);
    return c.fonts->char_index_at(kind, text, px, py);
  }
  const texture_font* f = g_overlay.font_of_kind(kind);
  return f ? f->char_index_at(x1, y1, x2, y2, text, text_word_wrap, 0.01f, dy, sx, sy, r.press_x, r.press_y) : 0;
}

// The focused edit field's text with the caret shown as '_' while it blinks
// on; places the caret first when a press asked for it.
void draw_edit_text(gui_rect& r, texture_font* f, int32_t kind, float v, bool batched, float x1, float y1, float x2,
                    float y2, float sx, float sy, uint32_t colour) {
  const char* source = r.get_text();
  const size_t length = strnlen(source, edit_display_chars);
  std::memcpy(edit_display, source, length);
  edit_display[length] = 0;
  const float dy = r.offset_y + std::max(0.01f, (y2 - y1) - v);
  gui_context& c = g_gui_context;
  const int32_t n = static_cast<int32_t>(length);
  if (r.caret_pending) {
    // An empty text answers index 0, which would put the caret past its end.
    c.caret = std::clamp(1 + nearest_char(r, kind, x1, y1, x2, y2, dy, sx, sy, edit_display), 0, n);
    r.caret_pending = 0;
  }
  r.blink -= frame_step_s();
  if (r.blink < 0) r.blink = 1;
  if (r.blink < 0.5f) {
    const int32_t at = std::clamp(c.caret, 0, n);
    edit_display[at] = '_';
    if (at == n) edit_display[at + 1] = 0;
  }
  put_text(f, batched, x1, y1, x2, y2, edit_display, text_word_wrap, 0.01f, dy, sx, sy, colour);
}

// Whether the window's world matrix can be inverted: a window scaled to
// nothing is neither drawn nor hit.
bool drawable(const gui_window& w) { return !w.degenerate; }

// A pixel in the window's units: its text scale over the base is the
// inverse of its world scale.
void set_line_pixel(const gui_window& w) {
  gui_batch::set_pixel_size(pixel_x * w.text_scale_x / g_overlay.base_text_scale_x,
                            pixel_y * w.text_scale_y / g_overlay.base_text_scale_y);
}

}  // namespace

void gui_rect::draw(bool is_pressed, bool is_hovered, float sx, float sy, bool batched) {
  if (!visible) return;
  // 1. State.
  const bool shown_pressed = (is_pressed || (toggle && checked)) && shows_pressed;
  const gui_rgb fill_rgb = shown_pressed ? pressed_fill_colour
                           : is_hovered  ? hover_fill_colour
                                         : gui_rgb{fill_colour[0], fill_colour[1], fill_colour[2]};
  const gui_rgb frame_rgb = shown_pressed ? pressed_frame_colour
                            : is_hovered  ? hover_frame_colour
                                          : gui_rgb{frame_colour[0], frame_colour[1], frame_colour[2]};
  const gui_rgb text_rgb = shown_pressed ? pressed_text_colour
                           : is_hovered  ? hover_text_colour
                                         : gui_rgb{text_colour[0], text_colour[1], text_colour[2]};
  gfx_texture* tex = texture;
  if (is_hovered && hover_texture) tex = hover_texture;
  if (shown_pressed && pressed_texture) tex = pressed_texture;
  const int32_t fill_alpha = std::min(fill_colour[3], static_cast<int32_t>(g_overlay.page_alpha));
  const uint32_t fill = argb(fill_alpha, fill_rgb[0], fill_rgb[1], fill_rgb[2]);
  const uint32_t frame = argb(frame_colour[3], frame_rgb[0], frame_rgb[1], frame_rgb[2]);
  const uint32_t ink = argb(text_colour[3], text_rgb[0], text_rgb[1], text_rgb[2]);

  // 2. Geometry.
  float ax1, ay1, ax2, ay2;
  shown_corners(ax1, ay1, ax2, ay2);
  const float w = ax2 - ax1, h = ay2 - ay1;

  // 3. Drawing.
  if (kind == rk_check_box) {
    const float bx1 = ax2 - 0.07f, by1 = ay1 + 0.02f, bx2 = ax2 - 0.01f, by2 = ay2 - 0.02f;
    gui_batch::fill_rect(bx1, by1, bx2, by2, white);
    gui_batch::bevel(bx1, by1, bx2, by2, black, light_grey);
  }
  if (kind == rk_tab) {
    const float e = 0.3f * h;
    gui_batch::fill_corners({ax1 + e, ax2 - e, ax2, ax1}, {ay1, ay1, ay2, ay2}, gradient_a, gradient_b);
    gui_batch::line(ax1 + e, ay1, ax2 - e, ay1, black);
    gui_batch::line(ax2 - e, ay1, ax2, ay2, black);
    gui_batch::line(ax2, ay2, ax1, ay2, black);
    gui_batch::line(ax1, ay2, ax1 + e, ay1, black);
  }
  if (filled) gui_batch::fill_rect(ax1, ay1, ax2, ay2, fill);
  if (gradient) gui_batch::fill_quad(ax1, ay1, ax2, ay2, with_alpha(gradient_a, fill_alpha), with_alpha(gradient_b, fill_alpha));
  if (tex) {
    const uint32_t tint = untinted ? with_alpha(white, fill_alpha) : fill;
    if (kind == rk_knob) {
      const float v = offset_x;
      const float angle = angle_at_0 * (1 - v) + angle_at_1 * v;
      gui_batch::flush();
      g_overlay.draw_rotated_image((ax1 + ax2) * 0.5f, (ay1 + ay2) * 0.5f, 0.5f * w, angle, tint, tex);
    } else if (point_filtered) {
      gfx_device* d = g_app.device;
      if (d) {
        d->set_sampler_state(0, SAMP_MINFILTER, TEXF_POINT);
        d->set_sampler_state(0, SAMP_MAGFILTER, TEXF_POINT);
      }
      draw_texture(ax1, ay1, ax2, ay2, 0, 0.999f, 0.999f, 0, tint, tex);
      if (d) {
        d->set_sampler_state(0, SAMP_MINFILTER, TEXF_LINEAR);
        d->set_sampler_state(0, SAMP_MAGFILTER, TEXF_LINEAR);
      }
    } else {
      draw_texture(ax1, ay1, ax2, ay2, 0, 1, 1, 0, tint, tex);
    }
  }
  if (icon) {
    // Square in pixels: a unit up is three quarters of a unit across.
    const uint32_t tint = untinted ? fill : with_alpha(white, fill_alpha);
    draw_texture(ax2 - 0.75f * h, ay1, ax2, ay2, 0, 1, 1, 0, tint, icon);
  }
  if (framed) gui_batch::outline(ax1, ay1, ax2, ay2, frame);
  if (bevelled) {
    if (shown_pressed)
      gui_batch::bevel(ax1, ay1, ax2, ay2, black, white);
    else
      gui_batch::bevel(ax1, ay1, ax2, ay2, white, black);
  }
  if (arrow_right) gui_batch::fill_triangle(ax1, ay2, ax2, (ay1 + ay2) * 0.5f, ax1, ay1, frame);
  if (arrow_left) gui_batch::fill_triangle(ax2, ay2, ax2, ay1, ax1, (ay1 + ay2) * 0.5f, frame);
  switch (kind) {
    case rk_close_box: thick_cross(ax1 + 0.01f, ay1 + 0.0125f, ax2 - 0.01f, ay2 - 0.0125f, frame); break;
    case rk_size_box:
      if (checked) {
        window_symbol(ax1 + 0.01f, ay1 + 0.0125f, ax2 - 0.02f, ay2 - 0.025f, frame);
        window_symbol(ax1 + 0.02f, ay1 + 0.025f, ax2 - 0.01f, ay2 - 0.0125f, frame);
      } else {
        window_symbol(ax1 + 0.01f, ay1 + 0.0125f, ax2 - 0.01f, ay2 - 0.0125f, frame);
      }
      break;
    case rk_up_arrow: {
      const float i = 0.25f * w, j = 0.35f * h;
      gui_batch::fill_triangle(ax1 + i, ay1 + j, (ax1 + ax2) * 0.5f, ay2 - j, ax2 - i, ay1 + j, ink);
      break;
    }
    case rk_down_arrow: {
      const float i = 0.25f * w, j = 0.35f * h;
      gui_batch::fill_triangle(ax1 + i, ay2 - j, (ax1 + ax2) * 0.5f, ay1 + j, ax2 - i, ay2 - j, ink);
      break;
    }
    case rk_left_arrow: {
      const float i = 0.35f * w, j = 0.25f * h;
      gui_batch::fill_triangle(ax2 - i, ay2 - j, ax2 - i, ay1 + j, ax1 + i, (ay1 + ay2) * 0.5f, ink);
      break;
    }
    case rk_right_arrow: {
      const float i = 0.35f * w, j = 0.25f * h;
      gui_batch::fill_triangle(ax1 + i, ay2 - j, ax2 - i, (ay1 + ay2) * 0.5f, ax1 + i, ay1 + j, ink);
      break;
    }
    case rk_check_box:
      if (checked) check_mark(ax2 - 0.07f, ay1 + 0.02f, ax2 - 0.01f, ay2 - 0.02f, black);
      break;
    case rk_row:
      if (shown_pressed) {
        check_mark(ax2 - 0.07f, ay1 + 0.02f, ax2 - 0.01f, ay2 - 0.02f, frame);
        gui_batch::outline(ax1 + pixel_x, ay1 + pixel_y, ax2 - pixel_x, ay2 - pixel_y, frame);
      }
      break;
    case rk_menu_entry:
      if (checked) check_mark(ax2 - 0.07f, ay1 + 0.02f, ax2 - 0.01f, ay2 - 0.02f, frame);
      break;
    case rk_marker:
      gui_batch::line(ax1, ay1 + offset_y, ax2, ay1 + offset_y, frame);
      gui_batch::line(ax1 + offset_x, ay1, ax1 + offset_x, ay2, frame);
      break;
    default: break;
  }
  if (tooltip && tooltip[0] && resolve(g_gui_context.tooltip_rect) == this) {
    const float tw = 0.025f * static_cast<float>(std::strlen(tooltip.get())) + 0.05f;
    gui_batch::flush();
    g_overlay.draw_button(ax2 - tw, ay1 - 0.12f, ax2, ay1 - 0.04f, tooltip.get(), false);
  }

  // 4. Text. The caret shows where typed keys go, and only there: in the
  // field the editor holds, also while it is empty; a field left focused
  // after its edit ended (a press elsewhere, F10, a page opened) shows its
  // text alone, as the keys go on to the simulator.
  const bool typed_into = edit && shown_pressed && g_gui_context.edit_field() == this;
  if (!text || (!text[0] && !typed_into)) return;
  const font_choice fc = font_of(*this);
  texture_font* f = g_overlay.font_of_kind(fc.kind);
  if (typed_into) {
    draw_edit_text(*this, f, fc.kind, fc.allowance, batched, ax1, ay1, ax2, ay2, sx, sy, ink);
  } else if (multi_line) {
    const float m = batched ? 0.01f : 0.02f;
    put_text(f, batched, ax1, ay1, ax2, ay2, text.get(), text_word_wrap, m, offset_y + std::max(m, h - fc.allowance),
             sx, sy, ink);
  } else if (left_aligned) {
    put_text(f, batched, ax1 + 0.02f, ay1, ax2, ay2, text.get(), text_vertical_centred, 0, 0, sx, sy, ink);
  } else if (centred) {
    put_text(f, batched, ax1, ay1, ax2, ay2, text.get(), text_centred, 0, 0, sx, sy, ink);
  } else {
    // From the upper-left corner, moved with the offsets, so that scrolled
    // texts follow their rect.
    put_text(f, batched, ax1, ay2, ax2, ay1, text.get(), 0, offset_x + 0.02f, offset_y - fc.allowance, sx, sy, ink);
  }
}

void gui_window::draw() {
  gfx_device* d = g_app.device;
  if (!d) return;
  // 1. Transforms, when this window or a parent changed.
  if (dirty) {
    mat4 view;
    d->get_transform(TS_VIEW, &view);
    update_transforms(view);
  }
  if (!drawable(*this)) return;
  // 2. The small font set for a reduced window with a parent.
  if (small) g_overlay.use_font_set_b();
  // 3. Idle fade, or fade-in.
  if (idle_fade) {
    if (hovered || pressed)
      idle_time = 0;
    else
      idle_time = std::min(5.0f, idle_time + frame_step_s());
    alpha = 255.0f * std::clamp(2.0f - idle_time, 0.0f, 1.0f);
    if (idle_time > 2.0f) {
      if (small) g_overlay.use_font_set_a();
      return;
    }
  } else if (fade_in) {
    alpha = std::min(255.0f, alpha + 512.0f * frame_step_s());
  }
  // 4. The window's transform.
  gui_batch::flush();
  d->set_transform(TS_WORLD, &world);
  g_overlay.fit_text_scale();
  set_line_pixel(*this);
  // 5. Alpha and tint of this window.
  const float a = fade_limited ? std::min(alpha, g_overlay.transparency) : alpha;
  g_overlay.page_alpha = std::clamp(a, 0.0f, 255.0f);
  g_overlay.picture_tint = with_alpha(white, static_cast<int32_t>(g_overlay.page_alpha));
  // 6. Plain material, no texture.
  d->set_material(&g_world.plain_material);
  d->set_texture(0, nullptr);
  const uint64_t self = id;
  // 7. A scrolling text box draws its text at once, rect by rect.
  if (kind == wk_text_box) {
    for (int32_t i = 0; i < rect_count; ++i)
      if (gui_rect* r = rect_at(i)) r->draw(i + 1 == pressed || i + 1 == focus, i + 1 == hovered, text_scale_x, text_scale_y, false);
    gui_batch::flush();
  } else {
    // 8. Ordinary rects, then the window's own controls.
    begin_fonts();
    for (int32_t i = 0; i < rect_count; ++i) {
      gui_rect* r = rect_at(i);
      if (r && !r->on_top) r->draw(i + 1 == pressed || i + 1 == focus, i + 1 == hovered, text_scale_x, text_scale_y, true);
    }
    flush_fonts();
    for (int32_t i = 0; i < child_count; ++i) {
      gui_window* c = child_at(i);
      if (c && c->open && !c->handler) c->draw();
    }
    // 9. The page's own content, over the controls.
    if (handler && draw_events) {
      gui_batch::flush();
      d->set_transform(TS_WORLD, &world);
      g_overlay.fit_text_scale();
      if (!send_event(this, event_draw)) return;
    }
    // 10. On-top rects, then child pages and dialogs, later ones on top,
    // and the menus of a menu bar over them all.
    d->set_transform(TS_WORLD, &world);
    g_overlay.fit_text_scale();
    set_line_pixel(*this);
    begin_fonts();
    for (int32_t i = 0; i < rect_count; ++i) {
      gui_rect* r = rect_at(i);
      if (r && r->on_top) r->draw(i + 1 == pressed || i + 1 == focus, i + 1 == hovered, text_scale_x, text_scale_y, true);
    }
    flush_fonts();
    for (bool over : {false, true})
      for (int32_t i = 0; i < child_count && window_alive(self); ++i) {
        gui_window* c = child_at(i);
        if (c && c->open && c->handler && lies_over_pages(c) == over) c->draw();
      }
  }
  // 11. The normal font set again.
  if (small) g_overlay.use_font_set_a();
}

namespace {

// The text scale and the 2D view of the device's viewport; false without a
// device.
bool take_viewport_scale() {
  gfx_device* d = g_app.device;
  if (!d) return false;
  gfx_viewport v;
  d->get_viewport(&v);
  const float width = static_cast<float>(std::max<uint32_t>(v.width, 1));
  const float height = static_cast<float>(std::max<uint32_t>(v.height, 1));
  g_overlay.base_text_scale_x = width / gui_width;
  g_overlay.base_text_scale_y = height / gui_height;
  g_world.view_2d_matrix = mat4_scaling(gui_width / width, gui_height / height, 1.0f);
  return true;
}

}  // namespace

void gui_window::fit_to_viewport() {
  if (!take_viewport_scale()) return;
  g_overlay.create_fonts();
  // A root page builds itself again for the new screen. The start screen
  // becomes the root page of a root without one once the start-up shows it;
  // until then the world starts with the root empty.
  if (handler && !send_event(this, event_build)) return;
  dirty = 1;
}

void gui::restore_device_objects() {
  // The fonts are drawn once, at the size the fit below keeps.
  take_viewport_scale();
  g_overlay.create_device_objects();
  g_gui_context.load_bitmaps();
  fit_to_viewport();
}

void gui::release_device_objects() {
  g_gui_context.release_bitmaps();
  g_overlay.release();
}

void gui::render() {
  gfx_device* d = g_app.device;
  if (!d || !open) return;
  // 1.
  d->begin_scene();
  if (g_app.wireframe) d->set_render_state(RS_FILLMODE, FILL_SOLID);
  if (g_app.use_anti_aliasing) d->set_render_state(RS_MULTISAMPLEANTIALIAS, 0);
  // 2. Flat, unlit, untested 2D drawing in GUI units.
  d->set_render_state(RS_CULLMODE, CULL_NONE);
  d->set_render_state(RS_ZENABLE, ZB_FALSE);
  d->set_render_state(RS_LIGHTING, 0);
  d->set_render_state(RS_FOGENABLE, 0);
  for (uint32_t s = 0; s < 2; ++s) d->set_sampler_state(s, SAMP_MIPFILTER, TEXF_NONE);
  d->set_material(&g_world.plain_material);
  d->set_texture(0, nullptr);
  d->set_transform(TS_VIEW, &g_world.view_2d_matrix);
  d->set_transform(TS_PROJECTION, &g_world.identity_matrix);
  d->set_transform(TS_WORLD, &g_world.identity_matrix);
  g_overlay.fit_text_scale();
  // 3. The layers of a running world, under the pages.
  if (!g_app.at_start_screen) {
    if (g_app.g_load_tint) g_world.draw_g_load_tint();
    g_world.draw_play_overlay();
    status_line(this);
    if (g_app.see_controls && g_world.controls_hold_off_ms < g_world.now_ms) g_world.draw_controls_overlay();
    d->set_transform(TS_WORLD, &g_world.identity_matrix);
    g_overlay.fit_text_scale();
  }
  // 4.
  gui_window::draw();
  gui_batch::flush();
  gui_batch::set_pixel_size(pixel_x, pixel_y);
  // 5. Back to the 3D states.
  d->set_render_state(RS_CULLMODE, static_cast<uint32_t>(g_app.cull_normal));
  d->set_render_state(RS_ZENABLE, ZB_TRUE);
  d->set_render_state(RS_LIGHTING, 1);
  d->set_render_state(RS_FOGENABLE, 1);
  for (uint32_t s = 0; s < 2; ++s) d->set_sampler_state(s, SAMP_MIPFILTER, TEXF_LINEAR);
  d->set_transform(TS_WORLD, &g_world.identity_matrix);
  d->end_scene();
  if (g_app.wireframe) d->set_render_state(RS_FILLMODE, FILL_WIREFRAME);
  if (g_app.use_anti_aliasing) d->set_render_state(RS_MULTISAMPLEANTIALIAS, 1);
}
