// The picture of the surroundings the chart lies its layers on: the world
// around the chart's centre rendered into one of the world's chart
// pictures. Mode 0 draws only the scenery objects, flat in sand on a
// transparent ground, from straight above; mode 1 the textured land with
// the sea bottom in cyan and the objects above the sea level, from above;
// mode 2 the same in perspective from behind and above, with the chart's
// figures, names, buoys, routes and vessels drawn into the picture. The
// object arrays read the view and projection from the shared view
// globals: the pass puts its own there while it draws.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "app/globals.h"
#include "navigation/chart_drawing.h"
#include "navigation/nav_units.h"
#include "navigation/over_ground.h"
#include "navigation/naval_map.h"
#include "platform/gfx/gfx.h"
#include "platform/math/math.h"
#include "scene/render_passes.h"
#include "scene/view_globals.h"
#include "scene_graph/frame.h"
#include "scene_graph/mesh.h"
#include "vehicle/vehicle.h"

namespace {

// Colours are packed alpha, red, green, blue from the top byte down. The 0xC0 in the last three
// leaves them about three quarters opaque, so the map shows through.
constexpr uint32_t sand = 0xFFFAE57Bu;
constexpr uint32_t white = 0xFFFFFFFFu;
constexpr uint32_t black = 0xFF000000u;
constexpr uint32_t red = 0xFFFF0000u;
constexpr uint32_t blue = 0xFF0000FFu;
constexpr uint32_t route_square = 0xC000FF00u;
constexpr uint32_t camera_disc = 0xC0FFFFFFu;
constexpr uint32_t camera_pointer = 0xC0FFFF00u;
// Depth of the flat views, m.
constexpr float flat_depth = 10000.0f;
// Vessels from this length on get the large ship symbol, m.
constexpr float large_ship = 50.0f;
// Indices into the scene's common_meshes, which draw_ship_symbols picks from by model_size.
constexpr int small_boat_mesh = 2, large_boat_mesh = 3;

// Takes the draw method as a member pointer, so that the flat sand pass and the textured pass walk
// the same three roots. A null root is passed over.
void render_roots(void (frame::*draw)()) {
  for (frame* root : {g_scene.anchors, g_scene.roads, g_scene.runways})
    if (root) (root->*draw)();
}

// Changes the caller's light in place, so its type, direction and range stay as they were, and
// hands it to the device again because the device does not follow later changes to the struct.
void set_light_colours(gfx_device* d, gfx_light& light, const color4& diffuse, const color4& ambient) {
  light.diffuse = diffuse;
  light.ambient = ambient;
  d->set_light(0, &light);
}

// Label size at a world z: far labels larger, so that all look alike in
// perspective. Behind the eye (or at it) there is no size: skipped.
bool label_scale(float z, float eye_z, float size, float* k) {
  // The label grows with the square root of its distance: 4000 ahead of the eye at size 1000 gives
  // sqrt(4000000) = 2000, and a label four times as far is only twice as large.
  const float v = (z - eye_z) * size;
  // Written as a negated comparison so that a NaN is refused too. On false *k keeps the caller's
  // value, which draw_camera_mark relies on.
  if (!(v > 0) || !std::isfinite(v)) return false;
  *k = std::sqrt(v);
  return true;
}

// Lays 11 rows of 13 figures whose spacing d widens with distance, so that they do not crowd
// towards the horizon. At size 1000 row 2 lies 240 ahead with figures 120 apart, and row 12 lies
// 3840 ahead with figures 320 apart.
void draw_figures(const naval_map& c, float eye_x, float eye_z, float size) {
  const float sea = g_world.water_level;
  g_overlay.begin_text(1);
  for (int i = 2; i <= 12; ++i) {
    const float d = 0.02f * size * static_cast<float>(i + 4);
    const float z = eye_z + static_cast<float>(i) * d;
    float k = 0;
    if (!label_scale(z, eye_z, size, &k)) continue;
    for (int j = -6; j <= 6; ++j) {
      const float x = eye_x + static_cast<float>(j) * d;
      float g = 0;
      g_world.ground_altitude(x, z, &g);
      // The altitude is relative to the shifted world origin; adding the origin's height makes it
      // comparable with water_level.
      const float ground = g + g_world.origin_offset.y;
      char text[16];
      // A marine chart gets depths only, the other kind heights only, so a point exactly at sea
      // level gets no figure in either. The cast drops the fraction: 12.9 shows as 12.
      if (c.marine && ground < sea)
        std::snprintf(text, sizeof text, "%d", static_cast<int>(sea - ground));
      else if (!c.marine && ground > sea)
        std::snprintf(text, sizeof text, "%d", static_cast<int>(ground - sea));
      else
        continue;
      // World x and z go in as the overlay's x and y; the flat transform set by draw_labels lays
      // them on the ground plane.
      g_overlay.batch_text(x, z, text, c.marine ? black : white, 0.6f * k, 0.6f * k, 1);
    }
  }
  g_overlay.flush_text(1);
}

// A point (longitude, latitude) within the chart's reach (half its width
// about the centre, each way) at world (x, z), and its label scale k; false
// beyond the reach or behind the eye.
bool placed_label(const naval_map& c, const std::array<float, 2>& p, float eye_z, float size, float* x, float* z,
                  float* k) {
  // The reach is in degrees, and the longitude scale serves both directions: a half width of 50000
  // at 100000 units per degree gives 0.5 degrees each way. Callers must first rule out a
  // units_per_deg_lon of zero or less.
  const float reach = c.map_half_width / c.units_per_deg_lon;
  if (std::fabs(p[0] - c.centre_lon) >= reach || std::fabs(p[1] - c.centre_lat) >= reach) return false;
  g_world.geo_to_world(p[0], p[1], x, z);
  return label_scale(*z, eye_z, size, k);
}

void draw_place_names(const naval_map& c, float eye_z, float size) {
  // The clamp keeps a count outside the table from indexing past the title arrays.
  const int32_t n = std::clamp(c.title_count, 0, chart_place_capacity);
  if (!n || c.units_per_deg_lon <= 0) return;
  g_overlay.begin_text(1);
  for (int32_t i = 0; i < n; ++i) {
    float x = 0, z = 0, k = 0;
    if (!placed_label(c, c.title_positions[static_cast<size_t>(i)], eye_z, size, &x, &z, &k)) continue;
    g_overlay.batch_text(x, z, c.title_names[static_cast<size_t>(i)].data(), white, k, k, 1);
  }
  g_overlay.flush_text(1);
}

// The lights of the scene within the chart's reach, as the marine chart
// marks them, laid on the water and sized like the labels.
void draw_buoys(const naval_map& c, float eye_z, float size) {
  const scene& s = g_scene;
  const int32_t n = std::clamp(s.beacon_count, 0, beacon_capacity);
  // The scale check has to come before placed_label, which divides by units_per_deg_lon.
  if (!c.scenery_in_view || !c.marine || !n || c.units_per_deg_lon <= 0) return;
  for (int32_t i = 0; i < n; ++i) {
    float x = 0, z = 0, t = 0;
    if (!placed_label(c, s.beacon_positions[static_cast<size_t>(i)], eye_z, size, &x, &z, &t)) continue;
    draw_chart_light(x, z, t, s.beacon_kinds[static_cast<size_t>(i)], s.beacon_colours[static_cast<size_t>(i)]);
  }
}

void draw_line_list(const chart_vertex* v, int count, bool strip) {
  gfx_device* d = g_app.device;
  if (!d || count < 2) return;
  d->set_fvf(FVF_XYZ | FVF_DIFFUSE);
  // A strip of n points holds n - 1 lines, a list one line per pair: 4 points make 3 lines as a
  // strip and 2 as a list. An odd last point of a list is dropped.
  d->draw_primitive_up(strip ? PT_LINESTRIP : PT_LINELIST, static_cast<uint32_t>(strip ? count - 1 : count / 2), v,
                       sizeof(chart_vertex));
}

void draw_routes(naval_map& c, float eye_z, float size) {
  const int32_t n = std::clamp(g_scene.vehicle_count, 0, scene_max_vehicles);
  for (int32_t i = 0; i < n; ++i) {
    vehicle* v = g_scene.vehicles[static_cast<size_t>(i)];
    // selected_vessel counts from 1, with 0 standing for all vessels: a value of 3 lets only index
    // 2 through.
    if (!v || !v->frame || (c.selected_vessel != 0 && c.selected_vessel != i + 1)) continue;
    const int32_t count = std::clamp(v->waypoint_count, 0, vehicle_waypoint_capacity);
    auto& line = c.scratch_vertices;
    const vec3 p = v->frame->world_position();
    const int32_t next = v->waypoint_index;
    // waypoint_index also counts from 1, so index 1 leads to entry 0, the square lettered A. Zero
    // or a value past the count draws no red line.
    if (next >= 1 && next <= count) {
      float x = 0, z = 0;
      g_world.geo_to_world(v->waypoint_east[static_cast<size_t>(next - 1)],
                           v->waypoint_north[static_cast<size_t>(next - 1)], &x, &z);
      line[0] = {p.x, p.z, 0, red};
      line[1] = {x, z, 0, red};
      // The red line must be drawn before the loop below, which writes the route over the same
      // scratch vertices.
      draw_line_list(line.data(), 2, false);
    }
    for (int32_t l = 0; l < count; ++l) {
      float x = 0, z = 0;
      g_world.geo_to_world(v->waypoint_east[static_cast<size_t>(l)], v->waypoint_north[static_cast<size_t>(l)], &x,
                           &z);
      line[static_cast<size_t>(l)] = {x, z, 0, blue};
    }
    draw_line_list(line.data(), count, true);
    g_overlay.begin_text(1);
    for (int32_t l = 0; l < count; ++l) {
      // The squares take their places from the vertices the route was just drawn from, where y
      // holds the world z. Nothing may reuse the scratch array between the two loops.
      const float x = line[static_cast<size_t>(l)].x, z = line[static_cast<size_t>(l)].y;
      float k = 0;
      if (!label_scale(z, eye_z, size, &k)) continue;
      const float s = 0.6f * k;
      g_overlay.fill_rect(x - 0.04f * s, z - 0.04f * s, x + 0.04f * s, z + 0.04f * s, route_square);
      const char letter[2] = {static_cast<char>('A' + l), 0};
      g_overlay.batch_text(x - 0.02f * s, z - 0.03f * s, letter, white, s, s, 1);
    }
    g_overlay.flush_text(1);
  }
}

void draw_vessel_names(float eye_z, float size) {
  const int32_t n = std::clamp(g_scene.vehicle_count, 0, scene_max_vehicles);
  g_overlay.begin_text(1);
  for (int32_t i = 0; i < n; ++i) {
    const vehicle* v = g_scene.vehicles[static_cast<size_t>(i)];
    if (!v || !v->frame) continue;
    const vec3 p = v->frame->world_position();
    float k = 0;
    if (!label_scale(p.z, eye_z, size, &k)) continue;
    const float s = 0.6f * k;
    // 39 characters of name, a newline, up to 11 for the number, 3 for the unit and the closing
    // zero make 55, which fits.
    char text[64];
    // Over the ground, as the chart's own labels.
    std::snprintf(text, sizeof text, "%.39s\n%d kt", v->vehicle_name,
                  static_cast<int>(knots(over_ground_length(v->velocity))));
    g_overlay.batch_text(p.x - 0.01f * s, p.z - 0.1f * s, text, white, s, s, 1);
  }
  g_overlay.flush_text(1);
}

void draw_camera_mark(float eye_z, float size) {
  const mat4& view = g_world.view_globals.world ? *g_world.view_globals.world : g_scene.world;
  // The bottom row of a world matrix holds the position; only x and z count, as the mark lies flat
  // on the map.
  const float x = view.m[3][0], z = view.m[3][2];
  float k = 0;
  // The result is ignored on purpose: for a camera behind the eye k stays 0 and the max below
  // still gives a mark of the smallest size.
  label_scale(z, eye_z, size, &k);
  const float c = std::max(0.1f, 0.6f * k);
  g_overlay.fill_circle(x, z, 0.08f * c, camera_disc, 18, 0, 0.75f);
  g_overlay.draw_circle(x, z, 0.08f * c, black, 18, 0, 0.75f);
  // The pointer with the heading is added only while the scene frame has no parent; otherwise the
  // disc stands alone.
  if (!g_scene.parent) {
    const float heading = -frame_heading(&g_scene);
    g_overlay.fill_pointer(x, z, 0.05f * c, 1.0f, heading, camera_pointer);
    g_overlay.draw_pointer(x, z, 0.05f * c, 1.0f, heading, black);
  }
}

// Stands a mesh on the water at each vessel's x and z, whatever the vessel's own height. Unlike
// the labels these are lit solids, so draw_labels calls this after turning lighting and the depth
// test back on.
void draw_ship_symbols(float eye_z, float size) {
  gfx_device* d = g_app.device;
  mesh* meshes = g_scene.common_meshes;
  if (!meshes) return;
  const int32_t n = std::clamp(g_scene.vehicle_count, 0, scene_max_vehicles);
  // The water level taken back into the shifted world coordinates, the reverse of the sum in
  // draw_figures.
  const float sea_y = g_world.water_level - g_world.origin_offset.y;
  for (int32_t i = 0; i < n; ++i) {
    const vehicle* v = g_scene.vehicles[static_cast<size_t>(i)];
    if (!v || !v->frame) continue;
    mesh& m = meshes[v->model_size < large_ship ? small_boat_mesh : large_boat_mesh];
    const vec3 p = v->frame->world_position();
    // The first term makes the mesh's radius half the vessel's model_size, the second is a floor
    // that keeps far vessels visible. With model_size 40 and radius 20 the first gives 1, but 1000
    // away at size 1000 the floor gives 10 and wins. The fabs keeps the root valid for vessels
    // behind the eye.
    const float scale = std::max(0.5f * v->model_size / std::max(1.0f, m.radius),
                                 0.01f * std::sqrt(std::fabs(p.z - eye_z) * size));
    // Vessels of the same size class share one mesh, so its world matrix is put back after each
    // draw.
    const mat4 kept = m.world;
    m.world = mat4_scaling(scale, scale, scale) * mat4_rotation_y(v->heading) * mat4_translation(p.x, sea_y, p.z);
    d->set_transform(TS_WORLD, &m.world);
    m.draw_fixed_function();
    m.world = kept;
  }
}

void draw_labels(naval_map& c, float eye_x, float eye_z, float size) {
  gfx_device* d = g_app.device;
  d->set_render_state(RS_CULLMODE, CULL_NONE);
  d->set_render_state(RS_LIGHTING, 0);
  d->set_render_state(RS_FOGENABLE, 0);
  // Without this, land rising above the ground plane would hide the labels lying on it.
  d->set_render_state(RS_ZENABLE, 0);
  d->set_material(&g_world.plain_material);
  d->set_texture(0, nullptr);
  // A quarter turn about x carries the overlay's y axis onto world z, so everything drawn in x and
  // y lies at world height 0.
  const mat4 flat = mat4_rotation_x(math_pi / 2);
  d->set_transform(TS_WORLD, &flat);
  g_overlay.fit_text_scale();
  draw_figures(c, eye_x, eye_z, size);
  draw_place_names(c, eye_z, size);
  d->set_transform(TS_WORLD, &flat);
  draw_buoys(c, eye_z, size);
  draw_routes(c, eye_z, size);
  draw_vessel_names(eye_z, size);
  draw_camera_mark(eye_z, size);
  d->set_render_state(RS_CULLMODE, static_cast<uint32_t>(g_app.cull_normal));
  d->set_render_state(RS_LIGHTING, 1);
  d->set_render_state(RS_ZENABLE, 1);
  draw_ship_symbols(eye_z, size);
  d->set_render_state(RS_FOGENABLE, 1);
}

}  // namespace

void render_chart_picture(naval_map& c, float x, float y, float z, float size, int mode, int slot) {
  gfx_device* d = g_app.device;
  // The negated test refuses a NaN size as well as zero and negative ones. A refused call leaves
  // the picture and all shared state untouched.
  if (!d || slot < 0 || slot > picture_chart_2 || !(size > 0) || !std::isfinite(size)) return;
  gfx_texture* target = g_world.picture(picture_chart_0 + slot);
  // Both views look towards +z as the top of the picture: mode 2 pitches down 45 degrees, the
  // others 90, straight down.
  const mat4 view = mode == 2 ? mat4_translation(-x, -y, -z) * mat4_rotation_x(-math_pi / 4)
                              : mat4_translation(-x, -y, -z) * mat4_rotation_x(-math_pi / 2);
  // The flat projection shows size units each way from the centre: at size 5000 a point 2500 to
  // the side lands at 0.5, halfway to the edge. Depth runs from the eye down to flat_depth.
  const mat4 projection = mode == 2 ? mat4_perspective_fov_lh(1.0f, 1.0f, 0.1f * size, 10.0f * size)
                                    : mat4_scaling(1 / size, 1 / size, 1 / flat_depth);

  // Light 0, the sun pointer, the night flag and the fog colour are shared with the main view, so
  // they are kept here and put back after the pass.
  gfx_light kept_light;
  d->get_light(0, &kept_light);
  gfx_light light;
  light.type = LIGHT_DIRECTIONAL;
  light.diffuse = {1, 1, 1, 1};
  light.specular = {0, 0, 0, 1};
  light.ambient = {0.5f, 0.5f, 0.5f, 1};
  light.direction = {-0.5f, -0.5f, 0.5f};
  light.range = 100000.0f;
  gfx_light* kept_sun = g_world.sun_light;
  const uint8_t kept_night = g_world.night;
  const uint32_t kept_fog = g_app.fog_colour;

  draw_into_texture(target, g_world.large_renderer, [&] {
    g_app.fog_colour = white;
    d->set_light(0, &light);
    // This points at a local of this function, so kept_sun must be back in place before it
    // returns.
    g_world.sun_light = &light;
    g_world.night = 0;
    // Alpha 0 leaves the ground transparent wherever nothing is drawn, which mode 0 depends on.
    d->clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, 0x00000000u, 1.0f, 0);
    d->set_transform(TS_VIEW, &view);
    d->set_transform(TS_PROJECTION, &projection);
    // Has to be a named object: it lasts to the end of the lambda, while a temporary would be gone
    // before the first draw.
    const shared_view_scope shared(view, projection);
    if (mode == 0) {
      g_app.set_default_states(true);
      // Every pixel takes the fog colour: the objects' shapes in sand.
      d->set_render_state(RS_FOGENABLE, 1);
      d->set_render_state(RS_FOGTABLEMODE, FOG_LINEAR);
      d->set_render_state(RS_FOGVERTEXMODE, FOG_NONE);
      d->set_render_state(RS_FOGSTART, float_bits(0.0f));
      d->set_render_state(RS_FOGEND, float_bits(0.0f));
      d->set_render_state(RS_FOGCOLOR, sand);
      render_roots(&frame::render_chart);
      // Leaves only the lambda; the restoring code after the pass still runs.
      return;
    }
    g_app.set_default_states(true);
    d->set_render_state(RS_FOGENABLE, 0);
    g_scene.terrain.render_textured(true);
    // The cyan of the sea bottom comes from the light alone, so white has to be set again before
    // the objects are drawn.
    set_light_colours(d, light, {0, 1, 1, 1}, {0, 0.5f, 0.5f, 1});
    g_scene.terrain.render_bottom_map();
    set_light_colours(d, light, {1, 1, 1, 1}, {0.5f, 0.5f, 0.5f, 1});
    // Keeps points with y + origin_offset.y >= water_level: with an offset of 100 and water at
    // 120, everything below y = 20 is cut away.
    const float plane[4] = {0, 1, 0, g_world.origin_offset.y - g_world.water_level};
    d->set_clip_plane(0, plane);
    d->set_render_state(RS_CLIPPLANEENABLE, 1);
    const uint8_t kept_culling = g_app.no_culling;
    g_app.no_culling = 1;
    render_roots(&frame::render);
    g_app.no_culling = kept_culling;
    d->set_render_state(RS_CLIPPLANEENABLE, 0);
    // Comes after the clip plane is off, since labels at height 0 could fall below the water level
    // and be cut.
    if (mode == 2) draw_labels(c, x, z, size);
  });

  g_world.night = kept_night;
  d->set_light(0, &kept_light);
  g_world.sun_light = kept_sun;
  g_app.fog_colour = kept_fog;
  g_app.reset_cull_mode();
  d->set_render_state(RS_FOGENABLE, 1);
  // The pass left its own matrices on the device; the shared globals supply those of the main
  // view.
  if (g_world.view_globals.view) d->set_transform(TS_VIEW, g_world.view_globals.view);
  if (g_world.view_globals.projection) d->set_transform(TS_PROJECTION, g_world.view_globals.projection);
}

// Only looks the picture up and renders nothing. Slots that render_chart_picture refuses give null
// here.
gfx_texture* chart_picture(const naval_map& c) {
  if (c.render_slot < 0 || c.render_slot > picture_chart_2) return nullptr;
  return g_world.picture(picture_chart_0 + c.render_slot);
}
