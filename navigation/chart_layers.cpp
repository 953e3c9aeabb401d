// The flat chart's layers, back to front inside the map rect: one routine
// each, run in the order of the table; each decides from the chart's state
// and the scene whether it has anything to draw. Geographic points go to
// window units by the chart transform; entries are taken as near the view
// when both their longitude and latitude lie within the map's half width in
// degrees of longitude of the centre.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/globals.h"
#include "gui/gui.h"
#include "navigation/chart_drawing.h"
#include "navigation/gps_drawing.h"
#include "navigation/map_symbols.h"
#include "navigation/nav_units.h"
#include "navigation/over_ground.h"
#include "platform/gfx/gfx.h"
#include "platform/math/math.h"
#include "scene_graph/frame.h"
#include "vehicle/vehicle.h"

namespace {

constexpr uint32_t white = 0xFFFFFFFFu;
constexpr uint32_t black = 0xFF000000u;
constexpr uint32_t yellow = 0xFFFFFF00u;
constexpr uint32_t red = 0xFFFF0000u;
// The object layer draws its marks whenever more than this many vertices
// are collected, so that the next mark still fits the scratch list.
constexpr int32_t object_flush_vertices = 1016;

// The view's reach in degrees, the same for longitude and latitude.
float reach(const naval_map& c) { return c.map_half_width / c.units_per_deg_lon; }

bool near_centre(const naval_map& c, float lon, float lat, float r) {
  return std::fabs(lon - c.centre_lon) < r && std::fabs(lat - c.centre_lat) < r;
}

void point(const naval_map& c, float lon, float lat, float* x, float* y) { chart_point(c, lon, lat, x, y); }

gfx_texture* browsed_picture(const naval_map& c) {
  const gui_rect* r = c.window ? c.window->rect_slot(chart_picture_array, chart_picture_index) : nullptr;
  return r ? r->texture : nullptr;
}

// The installed sceneries as outlines on the world map; the browsed one
// filled with its own picture and named in yellow, the others washed white.
void draw_scenery_outlines(naval_map& c) {
  if (gfx_texture* world = g_world.world_map()) {
    float x1, y1, x2, y2;
    point(c, -180, -90, &x1, &y1);
    point(c, 180, 90, &x2, &y2);
    g_overlay.draw_image(x1, y1, x2, y2, g_overlay.picture_tint, world);
  }
  g_overlay.begin_text(0);
  const int32_t count = std::clamp(g_world.scenery_count, 0, scenery_index_capacity);
  for (int32_t k = 0; k < count; ++k) {
    const int32_t i = g_world.scenery_order[static_cast<size_t>(k)];
    if (i < 0 || i >= count) continue;
    const size_t e = static_cast<size_t>(i);
    float x1, y1, x2, y2;
    point(c, g_world.left_map_x[e], g_world.lower_map_y[e], &x1, &y1);
    point(c, g_world.right_map_x[e], g_world.upper_map_y[e], &x2, &y2);
    uint32_t colour = white;
    gfx_texture* picture = i + 1 == c.browsed_scenery ? browsed_picture(c) : nullptr;
    if (i + 1 == c.browsed_scenery) {
      colour = yellow;
      if (picture) g_overlay.draw_image(x1, y1, x2, y2, g_overlay.picture_tint, picture);
    } else {
      g_overlay.fill_rect(x1, y1, x2, y2, 0x40FFFFFFu);
    }
    g_overlay.draw_rect(x1, y1, x2, y2, colour);
    std::snprintf(c.text, sizeof c.text, "%.*s", index_name_size, g_world.scenery_names[e].data());
    g_overlay.batch_text(x1 + 0.01f, y1 + 0.01f, c.text, colour, 1, 1, 0);
  }
  g_overlay.flush_text(0);
}

// 1. The world map, the scenery's map picture and the picture of the
// surroundings rendered from above.
void draw_backgrounds(naval_map& c) {
  if (c.outside_scenery) draw_scenery_outlines(c);
  if (c.scenery_in_view) {
    if (gfx_texture* map = g_scene.scenery_map()) {
      const terrain& t = g_scene.terrain;
      float x1, y1, x2, y2;
      point(c, t.west, t.south, &x1, &y1);
      point(c, t.east, t.north, &x2, &y2);
      gfx_device* d = g_app.device;
      if (d) d->set_pixel_shader(g_world.map_picture_shader);
      g_overlay.draw_image(x1, y1, x2, y2, g_overlay.picture_tint, map);
      if (d) d->set_pixel_shader(nullptr);
    }
  }
  gfx_texture* picture = chart_picture(c);
  if (!picture || !(c.picture_range > 0)) return;
  const float b = c.picture_range / metres_per_degree_latitude;
  // Held away from 0, so that a chart panned to a pole neither divides by
  // zero nor turns the picture over.
  const float a = b / std::max(0.01f, cos_degrees(c.picture_lat));
  float x1, y1, x2, y2;
  point(c, c.picture_lon - a, c.picture_lat - b, &x1, &y1);
  point(c, c.picture_lon + a, c.picture_lat + b, &x2, &y2);
  g_overlay.draw_image(x1, y1, x2, y2, white, picture);
}

// 2. The contour lines and the soundings were made in window units for the
// centre of their build: the layer is moved back by how far the chart
// moved since.
void draw_contours(naval_map& c) {
  gfx_device* d = g_app.device;
  if (!c.scenery_in_view || !d) return;
  const float dx = (c.centre_lon - c.contour_lon) * c.units_per_deg_lon;
  const float dy = (c.centre_lat - c.contour_lat) * c.units_per_deg_lat;
  const saved_world_transform saved;
  saved.set_before(mat4_translation(-dx, -dy, 0));

  const int32_t n = std::clamp(c.grid_size, 0, chart_grid_capacity);
  const int32_t step = n / 8 > 1 ? n / 8 : 2;
  const float sea = g_world.water_level;
  int32_t phase = 0;
  g_overlay.begin_text(5);
  for (int32_t i = 0; i < n; i += step) {
    const float y = c.grid_y[static_cast<size_t>(i)];
    for (int32_t j = phase; j < n; j += step) {
      const float v = c.grid[static_cast<size_t>(j)][static_cast<size_t>(i)];
      // Depths below the sea on a marine chart, heights above it otherwise.
      int figure = 0;
      if (c.marine && v < sea)
        figure = static_cast<int>(sea - v);
      else if (!c.marine && v > sea)
        figure = static_cast<int>(v);
      else
        continue;
      std::snprintf(c.text, sizeof c.text, "%d", figure);
      g_overlay.batch_text(c.grid_x[static_cast<size_t>(j)], y, c.text, c.contour_colour, 1, 1, 5);
    }
    // Alternate rows half a step aside.
    phase = (phase + step / 2) % step;
  }
  const int32_t vertices = std::clamp(c.contour_vertex_count, 0, chart_contour_capacity);
  draw_line_list(c.contour_vertices.data(), vertices);
  g_overlay.flush_text(5);
  saved.restore();
}

// 3. Runways, on the land charts.
void draw_runways(naval_map& c) {
  const int32_t count = std::clamp(c.runway_count, 0, chart_place_capacity);
  if (count == 0 || c.marine) return;
  const float r = reach(c) + 0.1f;
  for (int32_t i = 0; i < count; ++i) {
    const auto& rw = c.runways[static_cast<size_t>(i)];
    if (!near_centre(c, rw[0], rw[1], r)) continue;
    float x, y;
    point(c, rw[0], rw[1], &x, &y);
    draw_runway_symbol(x, y, rw, c.units_per_deg_lat, 0x40FFFF00u, 0x80000000u);
  }
}

// 4. Where the scenery's objects stand (OBJCT): a short yellow tick for the
// tile objects of the index, a red cross for the others.
void draw_object_positions(naval_map& c) {
  const scene& s = g_scene;
  if (!c.scenery_in_view || !c.object_ranges || !g_world.scenery_loaded || !s.object_records) return;
  const int32_t count = std::clamp(s.object_count, 0, s.object_table_size);
  const float r = reach(c);
  chart_lines lines(c);
  for (int32_t i = 0; i < count; ++i) {
    const object_record& o = s.object_records[static_cast<size_t>(i)];
    if (!near_centre(c, o.east, o.north, r)) continue;
    float x, y;
    point(c, o.east, o.north, &x, &y);
    if (i < s.indexed_object_count) {
      lines.add(x, y - 0.01f, 0x00FFFF00u, x, y + 0.01f, yellow);
    } else {
      lines.add(x, y - 0.02f, x, y + 0.02f, red);
      lines.add(x - 0.015f, y, x + 0.015f, y, red);
    }
    if (lines.vertex_count() > object_flush_vertices) lines.draw();
  }
  lines.draw();
}

// 5. Place titles in white, and the locations as small boxes (the
// selected one filled red).
void draw_titles_and_locations(naval_map& c) {
  const float r = reach(c);
  const int32_t titles = std::clamp(c.title_count, 0, chart_place_capacity);
  if (titles > 0) {
    g_overlay.begin_text(0);
    for (int32_t i = 0; i < titles; ++i) {
      const auto& p = c.title_positions[static_cast<size_t>(i)];
      if (!near_centre(c, p[0], p[1], r)) continue;
      float x, y;
      point(c, p[0], p[1], &x, &y);
      std::snprintf(c.text, sizeof c.text, "%.*s", chart_title_size, c.title_names[static_cast<size_t>(i)].data());
      g_overlay.batch_text(x, y, c.text, white, 1, 1, 0);
    }
    g_overlay.flush_text(0);
  }
  const int32_t locations = std::clamp(c.location_count, 0, chart_place_capacity);
  for (int32_t i = 0; i < locations; ++i) {
    const auto& p = c.locations[static_cast<size_t>(i)];
    if (!near_centre(c, p[0], p[1], r)) continue;
    float x, y;
    point(c, p[0], p[1], &x, &y);
    if (i + 1 == c.selected_location)
      g_overlay.fill_rect(x - 0.01f, y - 0.015f, x + 0.01f, y + 0.015f, red);
    else
      g_overlay.draw_rect(x - 0.01f, y - 0.015f, x + 0.01f, y + 0.015f, yellow);
  }
}

// 6. Lights, on the marine charts.
void draw_lights(naval_map& c) {
  const scene& s = g_scene;
  const int32_t count = std::clamp(s.beacon_count, 0, beacon_capacity);
  if (!c.scenery_in_view || count == 0 || !c.marine) return;
  const float r = reach(c);
  for (int32_t i = 0; i < count; ++i) {
    const auto& p = s.beacon_positions[static_cast<size_t>(i)];
    if (!near_centre(c, p[0], p[1], r)) continue;
    float x, y;
    point(c, p[0], p[1], &x, &y);
    draw_chart_light(x, y, 1, s.beacon_kinds[static_cast<size_t>(i)], s.beacon_colours[static_cast<size_t>(i)]);
  }
}

// 8. Navaids, on the land charts; only those strictly inside the map.
void draw_navaids(naval_map& c) {
  const int32_t count = std::clamp(g_world.navaid_count, 0, navaid_capacity);
  chart_map_area a;
  if (!c.scenery_in_view || count == 0 || c.marine || !chart_area(c, &a)) return;
  for (int32_t i = 0; i < count; ++i) {
    const navaid& n = g_world.navaids[static_cast<size_t>(i)];
    float x, y;
    point(c, n.east, n.north, &x, &y);
    if (x > a.x1 && x < a.x2 && y > a.y1 && y < a.y2) draw_navaid_symbol(x, y, n);
  }
}

void vessel_point(const naval_map& c, const vehicle& v, float* x, float* y) {
  float lon = 0, lat = 0;
  if (v.frame) {
    const vec3 p = v.frame->world_position();
    g_world.world_to_geo(&lon, &lat, p.x, p.z);
  }
  point(c, lon, lat, x, y);
}

// 9. Each shown vessel's route in blue with lettered boxes, and a red line
// to its next waypoint.
void draw_routes(naval_map& c) {
  const int32_t vessels = std::clamp(g_scene.vehicle_count, 0, scene_max_vehicles);
  for (int32_t i = 0; i < vessels; ++i) {
    if (c.selected_vessel != 0 && c.selected_vessel != i + 1) continue;
    const vehicle* v = chart_vessel(i + 1);
    if (!v) continue;
    const int32_t count = std::clamp(v->waypoint_count, 0, vehicle_waypoint_capacity);
    // The next-waypoint number is set without a bound: only one of the
    // route's own points gets the line.
    const int32_t next = v->waypoint_index;
    if (next >= 1 && next <= count) {
      float x1, y1, x2, y2;
      vessel_point(c, *v, &x1, &y1);
      point(c, v->waypoint_east[static_cast<size_t>(next - 1)], v->waypoint_north[static_cast<size_t>(next - 1)], &x2,
            &y2);
      chart_lines line(c);
      line.add(x1, y1, x2, y2, red);
      line.draw();
    }
    if (count == 0) continue;
    for (int32_t l = 0; l < count; ++l) {
      chart_vertex& p = c.scratch_vertices[static_cast<size_t>(l)];
      point(c, v->waypoint_east[static_cast<size_t>(l)], v->waypoint_north[static_cast<size_t>(l)], &p.x, &p.y);
      p.z = 0;
      p.colour = 0xFF0000FFu;
    }
    if (count > 1)
      if (gfx_device* d = g_app.device) {
        d->set_texture(0, nullptr);
        d->set_fvf(FVF_XYZ | FVF_DIFFUSE);
        d->draw_primitive_up(PT_LINESTRIP, static_cast<uint32_t>(count - 1), c.scratch_vertices.data(),
                             sizeof(chart_vertex));
      }
    g_overlay.begin_text(5);
    const bool selected = c.selected_vessel == i + 1;
    for (int32_t l = 0; l < count; ++l) {
      const float x = c.scratch_vertices[static_cast<size_t>(l)].x, y = c.scratch_vertices[static_cast<size_t>(l)].y;
      const uint32_t fill = selected && l + 1 == c.selected_waypoint ? 0x80FF0000u : 0x800080FFu;
      g_overlay.fill_rect(x - 0.02f, y - 0.025f, x + 0.02f, y + 0.025f, fill);
      std::snprintf(c.text, sizeof c.text, "%c", static_cast<char>(65 + l));
      g_overlay.batch_text(x - 0.01f, y - 0.03f, c.text, white, 1, 1, 5);
    }
    g_overlay.flush_text(5);
  }
}

// 11. The vessels: their trails, hull symbols to scale, heading wedges and
// labels of number, name (a network player's own name for theirs) and
// speed over the ground, as a chart gives it (a vehicle built of elements
// keeps its speed through the air in `speed`: a parked car reads the wind).
void draw_vessels(naval_map& c) {
  const int32_t vessels = std::clamp(g_scene.vehicle_count, 0, scene_max_vehicles);
  if (vessels == 0) return;
  {
    // Geographic degrees onto the chart for the trails.
    mat4 to_chart = mat4_identity();
    to_chart.m[0][0] = c.units_per_deg_lon;
    to_chart.m[1][1] = c.units_per_deg_lat;
    to_chart.m[3][0] = c.map_centre_x - c.centre_lon * c.units_per_deg_lon;
    to_chart.m[3][1] = c.map_centre_y - c.centre_lat * c.units_per_deg_lat;
    const saved_world_transform saved;
    saved.set_before(to_chart);
    for (int32_t j = 0; j < vessels; ++j)
      if (vehicle* v = chart_vessel(j + 1)) v->render_map_trail();
    saved.restore();
  }
  // Window units per two metres: the box's full sizes give half sizes.
  const float k = 0.5f * c.units_per_deg_lat / metres_per_degree_latitude;
  g_overlay.begin_text(1);
  for (int32_t j = 0; j < vessels; ++j) {
    const vehicle* v = chart_vessel(j + 1);
    if (!v) continue;
    float x, y;
    vessel_point(c, *v, &x, &y);
    const frame* body = v->model_frame ? static_cast<const frame*>(v->model_frame) : v->frame;
    if (body) {
      const float beam = body->local_box_max.x - body->local_box_min.x;
      const float length = body->local_box_max.z - body->local_box_min.z;
      g_overlay.fill_hull_symbol(x, y, beam * k, length * k, -v->heading, 0xFFE1A53Fu);
    }
    const uint32_t wedge = j + 1 == c.selected_vessel ? 0xC0FF0000u : 0xC000A000u;
    g_overlay.fill_sector(x, y, 0.1f, -v->heading, wedge, 2.75f, 0.05f);
    g_overlay.draw_sector(x, y, 0.1f, -v->heading, black, 2.75f, 0.05f);
    const char* name = v->remote_driven ? v->remote_name : v->vehicle_name;
    std::snprintf(c.text, sizeof c.text, "%d\n%.*s\n%d kt", j + 1, vehicle_name_size, name,
                  static_cast<int>(knots(over_ground_length(v->velocity))));
    g_overlay.batch_text(x - 0.01f, y - 0.05f, c.text, white, 1, 1, 1);
  }
  g_overlay.flush_text(1);
}

struct chart_layer {
  const char* name;
  void (*draw)(naval_map&);
};

// Back to front.
constexpr chart_layer layers[] = {
    {"background pictures", draw_backgrounds},
    {"contours and soundings", draw_contours},
    {"runways", draw_runways},
    {"scenery object positions", draw_object_positions},
    {"titles and locations", draw_titles_and_locations},
    {"lights", draw_lights},
    {"scale bar and wind rose", draw_chart_scale_and_rose},
    {"navaids", draw_navaids},
    {"routes and waypoints", draw_routes},
    {"camera, ranges, distance and cursor", draw_chart_camera_and_tools},
    {"vessels", draw_vessels},
};

}  // namespace

void draw_chart_light(float x, float y, float size, int32_t kind, uint32_t colour) {
  const float r = 0.05f * size, half_base = 0.015f * size, height = 0.075f * size;
  switch (kind) {
    case 2:
      g_overlay.fill_circle(x, y, r, colour, 18, 0, 0.75f);
      g_overlay.draw_circle(x, y, r, black, 18, 0, 0.75f);
      break;
    case 1:
      g_overlay.fill_sector(x, y, r, 0, colour, 2.88f, 0);
      g_overlay.draw_sector(x, y, r, 0, black, 2.88f, 0);
      break;
    case 0:
    case 3:
      g_overlay.fill_trapezoid(x - half_base, y, x + half_base, y + height, colour);
      g_overlay.draw_trapezoid(x - half_base, y, x + half_base, y + height, black);
      break;
    default: break;
  }
}

void draw_chart_layers(naval_map& c) {
  for (const chart_layer& layer : layers) layer.draw(c);
}
