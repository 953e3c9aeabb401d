// The chart's state helpers: the page handler that picks the record, the
// scale rule and the transform between the map rect and degrees.
#include "navigation/naval_map.h"

#include "gui/gui.h"
#include "navigation/navigation.h"

namespace {

// A degree of longitude drawn at three quarters of a degree of latitude,
// whatever the latitude: the chart is a plain latitude-longitude grid.
constexpr float longitude_shrink = 0.75f;

}  // namespace

void map_window_proc(gui_window* window, int event) {
  if (!window) return;
  map_window_main(window->parent ? gui_chart : cockpit_chart, window, event);
}

void chart_apply_scale(naval_map& chart, float x1, float y1, float x2, float y2, bool whole) {
  chart.units_per_deg_lon = chart.zoom * longitude_shrink * (x2 - x1) / 360.0f;
  chart.units_per_deg_lat = chart.zoom * (y2 - y1) / 360.0f;
  if (!whole) return;
  chart.map_centre_x = (x2 + x1) / 2;
  chart.map_centre_y = (y2 + y1) / 2;
  chart.map_half_width = (x2 - x1) / 2;
  chart.map_half_height = (y2 - y1) / 2;
}

void chart_point(const naval_map& chart, float lon, float lat, float* x, float* y) {
  *x = (lon - chart.centre_lon) * chart.units_per_deg_lon + chart.map_centre_x;
  *y = (lat - chart.centre_lat) * chart.units_per_deg_lat + chart.map_centre_y;
}

void chart_marker_to_geo(const naval_map& chart, float ox, float oy, float* lon, float* lat) {
  *lon = chart.centre_lon + (ox - chart.map_half_width) / chart.units_per_deg_lon;
  *lat = chart.centre_lat + (oy - chart.map_half_height) / chart.units_per_deg_lat;
}

void chart_visible_window(const naval_map& chart, float* west, float* south, float* east, float* north) {
  const float half_lon = chart.map_half_width / chart.units_per_deg_lon;
  const float half_lat = chart.map_half_height / chart.units_per_deg_lat;
  *west = chart.centre_lon - half_lon;
  *east = chart.centre_lon + half_lon;
  *south = chart.centre_lat - half_lat;
  *north = chart.centre_lat + half_lat;
}

gui_rect* chart_map_rect(const naval_map& chart) {
  return chart.window ? chart.window->rect_slot(chart_map_array, chart_map_index) : nullptr;
}
