// The echo sounder page ("ECHO SOUND"): the scrolling echo picture of the
// water column under the source with its depth scale in metres, ZOOM (fit
// the picture to the present depth), LOCK (freeze it) and a depth slider.
// On the GUI root it grows with the viewport height; on a panel it keeps
// size 1.
#include <algorithm>
#include <cmath>

#include "app/globals.h"
#include "gui/gui.h"
#include "gui/page_parts.h"
#include "navigation/naval_sonar.h"
#include "navigation/navigation.h"
#include "platform/gfx/gfx_device.h"

namespace {

enum echo_slot : int32_t { slot_picture = 0, slot_zoom, slot_lock };
constexpr int32_t slider_slot = 0;
constexpr uint32_t white = 0xFFFFFFFFu;

gui_rect* picture_of(gui_window* w) { return w->rect_slot(0, slot_picture); }

void auto_range(naval_sonar& sonar, gui_window* w, bool measure) {
  float s = 0;
  if (measure) {
    s = sonar.auto_range();
  } else {
    s = std::max(1.25f * (sonar_source_y() - sonar.bottom_altitude), 1.0f);
    sonar.zoom = 1.0f / s;
  }
  if (gui_window* slider = w->child_slot(0, slider_slot)) slider->set_slider_value(std::min(0.5f * s, 255.0f));
}

void unlock(gui_window* w) {
  if (gui_rect* lock = w->rect_slot(0, slot_lock)) lock->checked = 0;
}

void build(naval_sonar& sonar, gui_window* w) {
  const float c = w->parent ? 0.75f * g_overlay.base_text_scale_y : 1.0f;
  sonar.instance_index = w->parent ? 1 : 0;
  w->clear();
  w->open = 1;
  set_bezel_frame(w, -0.73f * c, -0.69f * c, 0.73f * c, 0.69f * c + 0.08f, "ECHO SOUND");
  if (gui_rect* size = w->find_rect_by_kind(rk_size_box)) size->visible = 1;
  w->set_rect_slot(0, slot_picture, add_rect(w, -0.69f * c, -0.6f * c, 0.45f * c, 0.65f * c, rk_picture, nullptr));
  w->set_rect_slot(0, slot_zoom,
                   add_rect(w, 0.47f * c, 0.52f * c, 0.68f * c, 0.65f * c, rk_picture_button_dark, "ZOOM"));
  gui_rect* lock = add_rect(w, 0.47f * c, 0.35f * c, 0.68f * c, 0.48f * c, rk_picture_button_dark, "LOCK");
  lock->toggle = 1;
  w->set_rect_slot(0, slot_lock, lock);
  w->set_child_slot(0, slider_slot, add_control(w, 0.47f * c, -0.4f * c, 0.68f * c, 0.3f * c, wk_slider_vertical));
  gui_rect* label = add_rect(w, 0.5f * c, -0.6f * c, 0.7f * c, -0.5f * c, rk_label, "DEPTH");
  label->set_text_colour(255, 255, 255, 255);
  label->font_1 = 1;
  auto_range(sonar, w, true);
  w->draw_events = 1;
  w->frame_events = 1;
}

void click(naval_sonar& sonar, gui_window* w) {
  if (w->pressed_rect() && w->pressed_rect() == w->rect_slot(0, slot_zoom)) {
    auto_range(sonar, w, false);
    unlock(w);
  }
}

void slider_dragged(naval_sonar& sonar, gui_window* w) {
  gui_window* slider = w->child_slot(0, slider_slot);
  if (!slider || w->active_child() != slider) return;
  // A depth range of twice the slider's value: 5 to 510 m.
  sonar.zoom = 0.5f / std::max(slider->slider_value(), 2.5f);
  unlock(w);
}

void draw(naval_sonar& sonar, gui_window* w) {
  const gui_rect* p = picture_of(w);
  if (!p) return;
  if (sonar.echo_texture) g_overlay.draw_image(p->x1, p->y1, p->x2, p->y2, g_overlay.picture_tint, sonar.echo_texture);
  panel_texts labels;
  const int n = sonar.depth_scale(p->x1, p->y1, p->x2, p->y2, sonar.zoom, 0.03f, &labels);
  if (gfx_device* d = g_app.device; d && n > 0) {
    d->set_texture(0, nullptr);
    d->set_fvf(FVF_XYZ | FVF_DIFFUSE);
    d->draw_primitive_up(PT_LINELIST, static_cast<uint32_t>(n / 2), sonar.vertices.data(), sizeof(line_vertex));
  }
  g_overlay.begin_text(1);
  for (int i = 0; i < labels.count; ++i) {
    const panel_text& t = labels.items[static_cast<size_t>(i)];
    g_overlay.batch_text(t.x, t.y, t.text, t.colour, 1, 1, 1);
  }
  g_overlay.flush_text(1);
  char text[48];
  std::snprintf(text, sizeof text, "Depth %3.1f m", sonar_source_y() - sonar.bottom_altitude);
  g_overlay.draw_text_box_font(p->x1 + 0.05f, p->y2 - 0.15f, p->x1 + 0.6f, p->y2, text, white, 1, 1, 3, 0);
}

}  // namespace

int naval_sonar::depth_scale(float, float y1, float x2, float y2, float units_zoom, float label_dy,
                             panel_texts* labels) {
  const float h = y2 - y1;
  const float d = depth_scale_step(units_zoom);
  const float spacing = units_zoom * d * h;
  if (!(spacing > 0) || !(h > 0)) return 0;
  // A source far above the ground (hundreds of km) would give more ticks
  // than the scratch array holds: the scale stops at its last one.
  // A picture holding a whole number of steps up to rounding ends on its
  // edge without a tick there.
  const int n =
      static_cast<int>(std::min(std::ceil(h / spacing - 1e-4f), static_cast<float>(depth_scale_max_ticks)));
  int k = 0;
  vertices[static_cast<size_t>(k++)] = {x2 - 0.05f, y1 + 0.02f, 0, 0xFFFFFFFFu};
  vertices[static_cast<size_t>(k++)] = {x2 - 0.05f, y2 - 0.02f, 0, 0xFFFFFFFFu};
  for (int m = 1; m < n; ++m) {
    const float y = y2 - static_cast<float>(m) * spacing;
    vertices[static_cast<size_t>(k++)] = {x2 - 0.08f, y, 0, 0xFFFFFFFFu};
    vertices[static_cast<size_t>(k++)] = {x2 - 0.02f, y, 0, 0xFFFFFFFFu};
    if (labels) labels->add(x2 - 0.16f, y - label_dy, 0xFFFFFFFFu, "%d", static_cast<int>(d * static_cast<float>(m)));
  }
  return k;
}

float depth_scale_step(float zoom) {
  static constexpr float steps[] = {5000, 2000, 1000, 500, 200, 100, 50, 20, 10, 5, 2};
  // A share of 0.2 up to rounding (10 m at 1/50) is not below it.
  for (float d : steps)
    if (d * zoom < 0.2f - 1e-6f) return d;
  return 1;
}

void echo_window_main(naval_sonar& sonar, gui_window* w, int event) {
  switch (event) {
    case event_build: build(sonar, w); break;
    case event_click: click(sonar, w); break;
    case event_child_dragged: slider_dragged(sonar, w); break;
    case event_frame: {
      const gui_rect* lock = w->rect_slot(0, slot_lock);
      if (!lock || !lock->checked) sonar.sample_echo_column();
      break;
    }
    case event_draw: draw(sonar, w); break;
    case event_close:
      if (sonar.echo_texture) sonar.echo_texture->release();
      sonar.echo_texture = nullptr;
      break;
    default: break;
  }
}

void echo_window_proc(gui_window* window, int event) { echo_window_main(sonar_of(window), window, event); }
