// The start-up screens: the GDI splash picture while no graphics device
// exists, and the Direct3D loading screen of later loads, each redrawn with
// every status line.
#include <cstring>
#include <new>

#include "app/d3d_font.h"
#include "app/globals.h"
#include "app/overlay.h"
#include "app/overlay_store.h"
#include "platform/canvas/canvas.h"
#include "platform/gfx/gfx_device.h"
#include "platform/image/image.h"
#include "platform/math/math.h"
#include "platform/win/resource.h"
#include "platform/win/wsprintf.h"

namespace {

constexpr int32_t splash_width = 480;
constexpr int32_t splash_height = 320;
// The status strip along the picture's lower left, in the picture's blue.
constexpr colorref splash_strip_colour = rgb(0x27, 0x42, 0x83);
constexpr canvas_rect splash_strip{0, 299, 220, 319};
constexpr canvas_rect splash_text_box{40, 299, 220, 319};

// The bar fills in ten seconds and starts again: it shows that the program
// is alive, not how much of the work is done.
constexpr int32_t progress_period_ms = 10000;

loading_frame_observer frame_observer = nullptr;

// Bitmap resource 470 into the canvas; the canvas stays black without it.
void paint_splash_bitmap(canvas& dc) {
  const resource_entry* res = find_resource("BITMAP", splash_bitmap_id);
  if (!res) return;
  image picture, argb;
  if (image_read_memory(res->data, res->size, picture) != S_OK) return;
  if (image_convert(picture, FMT_A8R8G8B8, argb) != S_OK) return;
  // The canvas holds opaque pixels only.
  auto* texels = reinterpret_cast<uint32_t*>(argb.data(0, 0));
  for (size_t i = 0, n = static_cast<size_t>(argb.width) * argb.height; i < n; ++i) texels[i] |= 0xFF000000u;
  dc.bit_blt(0, 0, splash_width, splash_height, texels, static_cast<int32_t>(argb.width),
             static_cast<int32_t>(argb.height), static_cast<int32_t>(argb.levels[0].row_pitch), 0, 0);
}

}  // namespace

void set_loading_frame_observer(loading_frame_observer observer) { frame_observer = observer; }

void overlay::show_splash() {
  if (g_app.direct3d)
    begin_loading_screen();
  else
    open_gdi_splash();
}

void overlay::close_splash() {
  if (gdi_splash_open)
    close_gdi_splash();
  else
    end_loading_screen();
}

void overlay::show_status_line(const char* text) {
  if (gdi_splash_open)
    draw_gdi_splash_text(text);
  else
    draw_loading_screen(text);
}

void overlay::open_gdi_splash() {
  if (gdi_splash_open) return;
  gdi_splash_open = 1;
  memory_dc = new (std::nothrow) canvas;
  if (memory_dc && memory_dc->create(splash_width, splash_height)) {
    paint_splash_bitmap(*memory_dc);
    show_desktop_picture(memory_dc->pixels(), splash_width, splash_height, memory_dc->pitch());
  }
  font_desc desc;
  desc.height = 18;
  desc.weight = FW_BOLD;
  desc.italic = true;
  splash_font = new (std::nothrow) canvas_font;
  if (splash_font) splash_font->create(desc);
}

void overlay::draw_gdi_splash_text(const char* text) {
  if (!gdi_splash_open || !memory_dc || !memory_dc->valid() || !text) return;
  canvas& dc = *memory_dc;
  if (splash_font) dc.select_font(*splash_font);
  dc.set_bk_mode(bk_mode::opaque);
  dc.set_text_color(rgb(255, 255, 255));
  dc.set_bk_color(splash_strip_colour);
  dc.fill_rect(splash_strip, canvas_brush{brush_style::solid, splash_strip_colour});
  dc.draw_text(text, splash_text_box, DT_TOP | DT_LEFT);
  show_desktop_picture(dc.pixels(), splash_width, splash_height, dc.pitch());
}

void overlay::close_gdi_splash() {
  if (!gdi_splash_open) return;
  gdi_splash_open = 0;
  hide_desktop_picture();
  delete memory_dc;
  memory_dc = nullptr;
  delete splash_font;
  splash_font = nullptr;
}

void overlay::begin_loading_screen() {
  if (loading_screen_active) return;
  progress = 0;
  tick_last = tick_ms();
  loading_screen_active = 1;
  g_app.set_default_states(true);
}

void overlay::end_loading_screen() {
  progress = 0;
  tick_last = tick_ms();
  loading_screen_active = 0;
  g_app.set_default_states(true);
}

namespace {

// Scene begin, the flat 2D state and the clear shared by both screens.
void begin_loading_frame(overlay& o, gfx_device* d) {
  d->begin_scene();
  const mat4 identity = mat4_identity();
  // The 2D view: the scaling by 640 / width and 480 / height that the GUI
  // sets when it fits the viewport, identity before.
  const mat4 view_2d = mat4_scaling(1.0f / o.base_text_scale_x, 1.0f / o.base_text_scale_y, 1.0f);
  d->set_transform(TS_VIEW, &view_2d);
  d->set_transform(TS_WORLD, &identity);
  d->set_transform(TS_PROJECTION, &identity);
  o.fit_text_scale();
  d->set_render_state(RS_FILLMODE, FILL_SOLID);
  d->set_render_state(RS_CULLMODE, CULL_NONE);
  d->set_render_state(RS_ZENABLE, ZB_FALSE);
  d->set_render_state(RS_LIGHTING, 0);
  d->set_render_state(RS_FOGENABLE, 0);
  d->set_sampler_state(0, SAMP_MIPFILTER, TEXF_NONE);
  d->set_sampler_state(1, SAMP_MIPFILTER, TEXF_NONE);
  set_plain_untextured(d);
  d->clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
}

void end_loading_frame(gfx_device* d) {
  d->end_scene();
  d->present(nullptr, nullptr, nullptr, nullptr);
}

// Advances the progress by the time since the last frame, wrapping at the
// period; a clock that ran backwards starts the bar again.
void advance_progress(overlay& o) {
  o.tick_now = overlay::tick_ms();
  const int64_t sum = static_cast<int64_t>(o.progress) + o.tick_now - o.tick_last;
  o.progress = sum < 0 ? 0 : static_cast<int32_t>(sum % progress_period_ms);
  o.tick_last = o.tick_now;
}

void draw_progress_bar(overlay& o) {
  o.fill_gradient_rect(-0.5f, -0.05f, static_cast<float>(o.progress) / 10000.0f - 0.5f, 0.05f, 0xFF00FFFFu,
                       0xFF0000C0u);
}

}  // namespace

void overlay::draw_loading_screen(const char* text) {
  gfx_device* d = g_app.device;
  if (!loading_screen_active || !d) return;
  begin_loading_frame(*this, d);

  d->set_sampler_state(0, SAMP_MINFILTER, TEXF_POINT);
  d->set_sampler_state(0, SAMP_MAGFILTER, TEXF_POINT);
  const float bx = base_text_scale_x, by = base_text_scale_y;
  draw_image_part(-bx, -by, bx, by, 0.0f, 0.999f, 0.999f, 0.0f, 0xFFFFFFFFu, splash_texture);
  d->set_sampler_state(0, SAMP_MINFILTER, TEXF_LINEAR);
  d->set_sampler_state(0, SAMP_MAGFILTER, TEXF_LINEAR);

  fill_gradient_rect(-0.6f, -0.2f, 0.6f, 0.4f, 0x40FFFFFFu, 0xC0FFFFFFu);
  draw_bevel(-0.6f, -0.2f, 0.6f, 0.4f, false, 0xFF000000u, 0xFFFFFFFFu);
  draw_text_box(-0.6f, 0.0f, 0.6f, 0.4f, text ? text : "", 0, 0, 0, 1, true, text_centred);

  advance_progress(*this);
  draw_progress_bar(*this);
  draw_bevel(-0.5f, -0.05f, 0.5f, 0.05f, true, 0xFF000000u, 0xFFFFFFFFu);
  char percent[16];
  win_sprintf(percent, sizeof percent, "%2d%%", progress / 100);
  draw_text_box(-0.6f, -0.05f, 0.6f, 0.05f, percent, 0, 0, 0, 1, true, text_centred);

  end_loading_frame(d);
  if (frame_observer) frame_observer(text ? text : "");
}

void overlay::draw_loading_objects_screen() {
  gfx_device* d = g_app.device;
  if (!d) return;
  begin_loading_frame(*this, d);
  fill_rect(-0.5f, -0.05f, 0.5f, 0.05f, 0xFFFFFFFFu);
  advance_progress(*this);
  draw_progress_bar(*this);
  draw_rect(-0.5f, -0.05f, 0.5f, 0.05f, 0xFF000000u);
  char line[48];
  win_sprintf(line, sizeof line, "Loading Visible Objects %2d%%", progress / 100);
  draw_text_box(-0.6f, -0.05f, 0.6f, 0.05f, line, 0, 0, 0, 1, true, text_centred);
  end_loading_frame(d);
}
