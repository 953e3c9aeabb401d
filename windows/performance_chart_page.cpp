// The performance chart: the own vehicle's throttle profile as 21 points of
// thrust efficiency from full astern to full ahead, dragged up and down with
// the mouse, saved to the vehicle's profile.csv (which the vehicle reads back
// at once), and the vehicle's present throttle marked on it.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "app/globals.h"
#include "app/overlay_store.h"
#include "app/utilities.h"
#include "dynamics/throttle_profile.h"
#include "gui/gui.h"
#include "gui/page_parts.h"
#include "platform/fs/fs.h"
#include "vehicle/vehicle.h"
#include "vehicle/vehicle_files.h"
#include "windows/sim_pages.h"
#include "windows/vehicle_panels.h"

float chart_throttle[chart_point_count] = {};
float chart_efficiency[chart_point_count] = {};
int32_t chart_selected_point = 0;

namespace {

constexpr const char* caption = "Vehicle Perfomance Chart - drag each point to change";
constexpr const char* header = "Throttle, Efficiency";
constexpr int32_t last_point = chart_point_count - 1;
// A press this near a point (in both directions) takes it.
constexpr float pick_reach = 0.06f;
// The page's reader keeps this much of a line.
constexpr size_t line_size = 256;
constexpr float knots_per_metre_per_second = 1.945f;

constexpr uint32_t black = 0xFF000000u;
constexpr uint32_t red = 0xFFFF0000u;
constexpr uint32_t yellow = 0xFFFFFF00u;
constexpr uint32_t bar_white = 0x80FFFFFFu;

// The chart area in rect-slot array 6, the buttons in array 0.
constexpr int32_t area_array = 6;
constexpr int32_t slot_area = 1;
constexpr int32_t slot_save = 1;
constexpr int32_t slot_load = 2;
constexpr int32_t slot_reset = 3;
constexpr int32_t slot_delete = 4;

struct button {
  int32_t slot;
  float x1, x2;
  const char* text;
};

constexpr button buttons[] = {
    {slot_save, -1.1f, -0.6f, "Save Profile"},
    {slot_load, -0.5f, 0.0f, "Load Profile"},
    {slot_reset, 0.1f, 0.6f, "Reset Profile"},
    {slot_delete, 0.7f, 1.1f, "Delete Profile"},
};

void set_default_points() {
  for (int32_t i = 0; i < chart_point_count; ++i) {
    chart_throttle[i] = static_cast<float>(i - 10) / 10.0f;
    chart_efficiency[i] = 1.0f;
  }
}

void flatten() { std::fill(std::begin(chart_efficiency), std::end(chart_efficiency), 1.0f); }

// One line of the file, cut to the page's line size (the rest skipped);
// false at the end of the file.
bool read_line(FILE* f, std::string& line) {
  line.clear();
  int c = std::fgetc(f);
  if (c == EOF) return false;
  for (; c != EOF && c != '\n'; c = std::fgetc(f))
    if (line.size() < line_size - 1) line += static_cast<char>(c);
  return true;
}

// The own vehicle's profile over the points: the header skipped, then one
// point a line. A line that is no row leaves its point as it was, and so do
// the lines a short file lacks.
void read_profile() {
  const vehicle* v = g_scene.own_vehicle;
  if (!v) return;
  FILE* f = fs_fopen(vehicle_file_path(*v, "profile.csv"), "rb");
  if (!f) return;
  std::string line;
  if (read_line(f, line)) {
    for (int32_t i = 0; i < chart_point_count && read_line(f, line); ++i) {
      float x = 0, y = 0;
      if (!parse_profile_row(line.c_str(), &x, &y)) continue;
      chart_throttle[i] = x;
      chart_efficiency[i] = y;
    }
  }
  std::fclose(f);
}

void save_profile(vehicle& v) {
  std::string text = header;
  text += "\r\n";
  char row[64];
  for (int32_t i = 0; i < chart_point_count; ++i) {
    std::snprintf(row, sizeof row, "%4.2f, %4.2f\r\n", static_cast<double>(chart_throttle[i]),
                  static_cast<double>(chart_efficiency[i]));
    text += row;
  }
  if (!save_vehicle_file(vehicle_file_path(v, "profile.csv"), text)) {
    char status[160];
    std::snprintf(status, sizeof status, "Could not save the profile of %s", v.vehicle_name);
    g_world.set_status_text(status);
  }
  v.load_profile();
}

gui_rect* area(const gui_window* w) { return w->rect_slot(area_array, slot_area); }

void build(gui_window* w) {
  w->clear();
  w->open = 1;
  w->set_frame(-1.2f, -1.3f, 1.2f, 1.28f, wk_dialog);
  w->set_caption(caption);
  gui_rect* chart = add_rect(w, -1.05f, -1.05f, 1.05f, 1.05f, rk_marker, nullptr);
  chart->set_text_colour(255, 255, 255, 127);
  chart->set_pressed_text_colour(255, 255, 255, 127);
  w->set_rect_slot(area_array, slot_area, chart);
  for (const button& b : buttons)
    w->set_rect_slot(0, b.slot, add_rect(w, b.x1, -1.25f, b.x2, -1.1f, rk_picture_button_white, b.text));
  set_default_points();
  performance_chart_page(w, event_reshown);
  w->draw_events = 1;
}

// The pointer in chart units: the area's corner plus its marker offset.
void pointer(const gui_window* w, float* x, float* y) {
  const gui_rect* r = area(w);
  *x = r->x1 + r->offset_x;
  *y = r->y1 + r->offset_y;
}

bool on_area(const gui_window* w) {
  const gui_rect* r = area(w);
  return r && w->pressed_rect() == r;
}

void press(gui_window* w) {
  if (!on_area(w)) return;
  chart_selected_point = 0;
  float x, y;
  pointer(w, &x, &y);
  for (int32_t i = 0; i < chart_point_count; ++i) {
    if (std::fabs(x - chart_throttle[i]) < pick_reach && std::fabs(y - chart_efficiency[i]) < pick_reach) {
      chart_selected_point = i + 1;
      return;
    }
  }
}

void drag(gui_window* w) {
  if (!on_area(w) || chart_selected_point < 1 || chart_selected_point > chart_point_count) return;
  float x, y;
  pointer(w, &x, &y);
  chart_efficiency[chart_selected_point - 1] = y;
}

void click(gui_window* w) {
  const gui_rect* pressed = w->pressed_rect();
  if (!pressed) return;
  vehicle* v = g_scene.own_vehicle;
  if (pressed == w->rect_slot(0, slot_save)) {
    if (v) save_profile(*v);
  } else if (pressed == w->rect_slot(0, slot_load)) {
    read_profile();
  } else if (pressed == w->rect_slot(0, slot_reset)) {
    flatten();
  } else if (pressed == w->rect_slot(0, slot_delete)) {
    flatten();
    if (v) {
      utilities::delete_file(vehicle_file_path(*v, "profile.csv").c_str());
      v->load_profile();
    }
  }
}

void text_at(float x, float y, const char* text) {
  g_overlay.batch_text(x, y, text, black, 1.0f, 1.0f, 0);
}

void draw_square(float x, float y, float half, uint32_t colour) {
  g_overlay.fill_rect(x - half, y - half, x + half, y + half, colour);
}

void draw(gui_window*) {
  g_overlay.begin_text(0);
  char text[128];
  if (const vehicle* v = g_scene.own_vehicle) {
    const float t = v->throttle;
    const float e = chart_efficiency_at(t);
    const float x = 2.0f * (t - 0.5f);
    g_overlay.fill_rect(x - 0.01f, 0, x + 0.01f, e, bar_white);
    std::snprintf(text, sizeof text, "Throttle vs. Efficiency - %s", v->vehicle_name);
    text_at(-1.0f, 0.85f, text);
    std::snprintf(text, sizeof text, "Throttle = %4.2f, Speed %4.2f kt", static_cast<double>(x),
                  static_cast<double>(v->speed * knots_per_metre_per_second));
    text_at(-1.0f, 0.75f, text);
  }
  for (int32_t n = -10; n <= 10; ++n) {
    if (n % 2 != 0 || n == 0) continue;
    const float at = 0.1f * static_cast<float>(n);
    std::snprintf(text, sizeof text, "%3.1f", static_cast<double>(at));
    text_at(at, 0.02f, text);
    text_at(0.02f, at, text);
  }
  text_at(1.0f, 0.1f, "Throttle");
  text_at(0.1f, 1.0f, "Efficiency");
  for (int32_t i = 0; i < chart_point_count; ++i) {
    if (i + 1 == chart_selected_point) {
      draw_square(chart_throttle[i], chart_efficiency[i], 0.015f, yellow);
      std::snprintf(text, sizeof text, "%4.2f", static_cast<double>(chart_efficiency[i]));
      text_at(chart_throttle[i] - 0.1f, chart_efficiency[i], text);
    } else {
      draw_square(chart_throttle[i], chart_efficiency[i], 0.01f, red);
    }
  }
  g_overlay.flush_text(0);
  // The squares above drew through the store; the lines fill it afresh.
  line_store_writer lines(g_overlay);
  auto segment = [&lines](float x1, float y1, float x2, float y2, uint32_t colour) {
    lines.put(x1, y1, colour);
    lines.put(x2, y2, colour);
  };
  segment(-1, 0, 1, 0, black);
  segment(0, -1, 0, 1, black);
  for (int32_t n = -10; n <= 10; ++n) {
    const float at = 0.1f * static_cast<float>(n);
    segment(-0.01f, at, 0.01f, at, black);
    segment(at, -0.015f, at, 0.015f, black);
  }
  for (int32_t i = 0; i < last_point; ++i)
    segment(chart_throttle[i], chart_efficiency[i], chart_throttle[i + 1], chart_efficiency[i + 1], red);
  draw_line_store(lines, PT_LINELIST);
}

}  // namespace

float chart_efficiency_at(float throttle_input) {
  // Throttles are 0..1; one beyond the chart, or none at all, reads the
  // efficiency at the nearer end.
  float c = 20.0f * throttle_input;
  if (!(c > 0)) c = 0;
  if (c > static_cast<float>(last_point)) c = static_cast<float>(last_point);
  const auto i0 = static_cast<int32_t>(std::floor(c));
  const int32_t i1 = std::min(i0 + 1, last_point);
  const float f = c - static_cast<float>(i0);
  return (1.0f - f) * chart_efficiency[i0] + f * chart_efficiency[i1];
}

void performance_chart_page(gui_window* window, int event) {
  switch (event) {
    case event_build: build(window); break;
    case event_press: press(window); break;
    case event_drag: drag(window); break;
    case event_click: click(window); break;
    case event_draw: draw(window); break;
    case event_reshown: read_profile(); break;
    default: break;
  }
}
