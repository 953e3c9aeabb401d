// The radar's plan-position display: the display picture the sweep paints,
// range rings, own-ship cross and heading line, north mark, EBL, VRM, the
// off-centre mark, map trails, the man-overboard mark, the own-ship symbol,
// the acquired vessels and the read-outs, all in window units.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/globals.h"
#include "navigation/line_list.h"
#include "navigation/nav_units.h"
#include "navigation/naval_radar.h"
#include "platform/gfx/gfx.h"
#include "platform/math/math.h"
#include "scene_graph/frame.h"
#include "vehicle/vehicle.h"

namespace {

// A quarter turn added to the display rotation points the north mark: cos(R + pi/2) is -sin R and
// sin(R + pi/2) is cos R, which is where map() sends a point due north. At rotation 0 that is
// straight up.
constexpr float half_pi = 1.5707964f;
// The overlay's circles take the y radius and scale x by this.
constexpr float circle_x_factor = 0.75f;
// Counted in points, not segments: a line list takes two points per line, so 300 points give at
// most 150 strokes.
constexpr int32_t max_trail_points = 300;
constexpr float cpa_warning_m = 500.0f;
// Limit in seconds between the two TCPA read-outs: 599 s reads "599 SC", 600 s reads "10 MN".
constexpr float tcpa_minutes_from_s = 600.0f;
constexpr uint32_t bearing_scale_tint = 0x80FFFFFFu;
// The bearing ring graduated every degree in the world's image textures.
constexpr size_t bearing_ring_texture = 3;

// The line batch in the record's own vertex list, drawn as one line list.
class line_batch : public line_list<radar_line_vertex> {
 public:
  // Batches made from one record write into the same vertex array, so a batch has to be drawn
  // before the next one on that record is filled.
  explicit line_batch(naval_radar& r) : line_list(r.line_vertices.data(), radar_line_capacity) {}
  void line(float x1, float y1, float x2, float y2, uint32_t colour) { add(x1, y1, x2, y2, colour); }
};

// Geometry of one frame, worked out once by make_scope: W, H the display size, rx, ry the scope
// radius, sx, sy window units per metre, ox, oy the own ship's place, ext the stretch for an
// off-centre scope, R the rotation, P the text line pitch and C the read-out column width.
struct scope {
  float W, H, rx, ry, range_m, sx, sy, ox, oy, ext, R, P, C;
  int32_t font;
  // A world offset from the own ship on the display.
  void map(float dx, float dz, float* x, float* y) const {
    *x = ox + (dx * std::cos(R) - dz * std::sin(R)) * sx;
    *y = oy + (dz * std::cos(R) + dx * std::sin(R)) * sy;
  }
};

// Works with two ranges: range_m comes from the range table and limits which vessels are shown,
// while range_nm sets the drawing scale and so carries the zoom. range_nm must not be zero, since
// both scales divide by it.
scope make_scope(const naval_radar& r, float page_scale) {
  scope s{};
  s.font = page_scale < 1.2f ? 5 : 0;
  s.W = r.display_x2 - r.display_x1;
  s.H = r.display_y2 - r.display_y1;
  s.rx = r.radius_fraction * s.W;
  s.ry = r.radius_fraction * s.H;
  // Keeps a range index outside the table from reading past its ends.
  const int32_t index = std::clamp(r.range_index, 0, radar_range_count - 1);
  s.range_m = radar_ranges_nm[static_cast<size_t>(index)] * metres_per_nautical_mile;
  // With rx = 0.6 and range_nm = 6, one nautical mile is 0.1 window units wide.
  s.sx = s.rx / (r.range_nm * metres_per_nautical_mile);
  s.sy = s.ry / (r.range_nm * metres_per_nautical_mile);
  // The offset is in metres and shifts the own ship from the display centre; centre_lift is a
  // fraction of the display height.
  s.ox = r.display_centre_x + r.offset_x * s.sx;
  s.oy = r.display_centre_y + r.offset_z * s.sy + r.centre_lift * s.H;
  // Lines and rings must reach further when the own ship is off centre. No offset gives 1; an
  // offset of half the table range gives 1.5.
  s.ext = 1 + std::sqrt(r.offset_x * r.offset_x + r.offset_z * r.offset_z) / s.range_m;
  s.R = r.display_rotation;
  s.P = 0.05f * page_scale;
  s.C = 0.17f * page_scale;
  return s;
}

radar_text_observer text_observer = nullptr;

// The observer gets the string before it is queued. The glyphs appear when the batch is flushed,
// under the clip rectangle in force at that moment.
void text(const scope& s, const naval_radar& r, float x, float y, const char* t) {
  if (text_observer) text_observer(t);
  g_overlay.batch_text(x, y, t, r.text_colour, 1, 1, s.font);
}

// Whole degrees 0..359 of a compass angle.
void degrees_minutes_seconds(char* out, size_t size, float value, char positive, char negative) {
  // The sign goes into the trailing letter and the parts are cut, not rounded: -12.5 with 'N' and
  // 'S' becomes 12, 30 and 0, printed as "12:30:00S".
  const float a = std::fabs(value);
  const int32_t d = static_cast<int32_t>(a);
  const float fraction = a - static_cast<float>(d);
  const int32_t m = static_cast<int32_t>(60 * fraction);
  const int32_t sec = static_cast<int32_t>(3600 * fraction - 60.0f * static_cast<float>(m));
  std::snprintf(out, size, "%02d:%02d:%02d%c", d, m, sec, value < 0 ? negative : positive);
}

// Draws the recorded trails straight from their longitude and latitude points by loading a world
// matrix that does the whole projection, instead of mapping points one by one.
void draw_map_trails(const naval_radar& r, const scope& s, float own_lon, float own_lat) {
  gfx_device* d = g_app.device;
  if (!d) return;
  mat4 saved;
  d->get_transform(TS_WORLD, &saved);
  // One degree of latitude is 60 nautical miles, so rx = 0.6 at a range of 6 gives 0.1 units per
  // mile and 6 units per degree.
  const float units_per_degree_x = s.rx / r.range_nm * 60.0f, units_per_degree_y = s.ry / r.range_nm * 60.0f;
  // Applied left to right: own ship to the origin, longitude shrunk by the cosine of the latitude
  // (half at 60 degrees), rotation, scale to window units, shift to the own ship's place, then the
  // overlay's former transform. Rotating before the longitude is shrunk would skew the trails.
  const mat4 place = mat4_translation(-own_lon, -own_lat, 0) *
                     mat4_scaling(std::cos(own_lat * (3.1415927f / 180.0f)), 1, 1) * mat4_rotation_z(s.R) *
                     mat4_scaling(units_per_degree_x, units_per_degree_y, 1) * mat4_translation(s.ox, s.oy, 0) *
                     saved;
  d->set_transform(TS_WORLD, &place);
  d->set_texture(0, g_world.green_texture);
  d->set_fvf(FVF_XYZ);
  const vec3 own{r.own_x, r.own_y, r.own_z};
  for (int32_t k = 0; k < g_scene.present_vehicle_count(); ++k) {
    const vehicle* v = g_scene.vehicles[static_cast<size_t>(k)];
    if (!v || !v->frame) continue;
    const vec3 p = v->frame->world_position();
    // Height is left out of the distance. The test looks at the vessel's present position, so a
    // vessel beyond the table range loses its whole trail, including points within range.
    if (vec3_length(vec3{p.x - own.x, 0, p.z - own.z}) > s.range_m) continue;
    const int32_t count = std::min(v->trail_point_count, vehicle_recording_capacity);
    // Rounded down to an even number because a line list needs pairs. With 7 points, min(5, 300)
    // becomes 4, the start is 7 - 4 - 1 = 2, and the strokes join points 2-3 and 4-5, which gives
    // a dashed trail. The last point, 6, is left out.
    const int32_t n = std::max(0, std::min(count - 2, max_trail_points)) & ~1;
    if (n < 2) continue;
    d->draw_primitive_up(PT_LINELIST, static_cast<uint32_t>(n / 2), &v->trail_points[static_cast<size_t>(count - n - 1)],
                         sizeof(vec3));
  }
  // Later overlay drawing relies on the former transform, so it is put back here.
  d->set_transform(TS_WORLD, &saved);
  d->set_texture(0, nullptr);
}

void draw_own_ship(const naval_radar& r, const scope& s) {
  const vehicle* v = g_scene.own_vehicle;
  if (!v || !v->frame) return;
  const vec3 p = v->frame->world_position();
  float x = 0, y = 0;
  s.map(p.x - r.own_x, p.z - r.own_z, &x, &y);
  // The model's own box is preferred for the size; the vehicle frame stands in when there is no
  // model frame.
  const frame* body = v->model_frame ? static_cast<const frame*>(v->model_frame) : v->frame;
  const float beam = body->local_box_max.x - body->local_box_min.x;
  const float length = body->local_box_max.z - body->local_box_min.z;
  // The symbol is true to scale: half the beam and half the length in metres times the y scale.
  // The angle has the opposite sign to the h - R of the heading line, which is measured clockwise
  // from up.
  g_overlay.fill_hull_symbol(x, y, 0.5f * beam * s.sy, 0.5f * length * s.sy, s.R - v->heading, r.own_ship_colour);
}

// Marks the vessels within the table range: a numbered box for the acquired one, a small circle
// for the others, and a heading stub for both. Called only while a target is acquired, so without
// one the circles are missing too.
void draw_targets(naval_radar& r, const scope& s) {
  line_batch lines(r);
  char t[64];
  for (int32_t k = 0; k < g_scene.present_vehicle_count(); ++k) {
    const vehicle* v = g_scene.vehicles[static_cast<size_t>(k)];
    if (!v || !v->frame) continue;
    vec3 p;
    r.radar_target_position(k, &p);
    const float dx = p.x - r.own_x, dz = p.z - r.own_z;
    if (std::sqrt(dx * dx + dz * dz) > s.range_m) continue;
    float x = 0, y = 0;
    s.map(dx, dz, &x, &y);
    // acquired_target counts from 1, while k counts from 0.
    if (k + 1 == r.acquired_target) {
      // Half sizes in the ratio 3 to 4, the same 0.75 that keeps the overlay's circles round.
      const float hx = 0.015f, hy = 0.02f;
      lines.line(x - hx, y - hy, x + hx, y - hy, r.target_colour);
      lines.line(x + hx, y - hy, x + hx, y + hy, r.target_colour);
      lines.line(x + hx, y + hy, x - hx, y + hy, r.target_colour);
      lines.line(x - hx, y + hy, x - hx, y - hy, r.target_colour);
      std::snprintf(t, sizeof t, "%d", k + 1);
      text(s, r, x + hx, y + hy, t);
    } else {
      g_overlay.draw_circle(x, y, 0.02f, r.target_colour, 8, 0, circle_x_factor);
    }
    const float hk = r.radar_target_heading(k);
    // Subtracting the rotation turns a world heading into a display angle. The stub has a fixed
    // length and does not show speed.
    lines.line(x, y, x + 0.075f * std::sin(hk - s.R), y + 0.1f * std::cos(hk - s.R), r.target_colour);
  }
  lines.draw();
}

// Fills three columns to the right of the own-ship block, starting 3, 4 and 5 column widths from
// x, then draws the collision warning if the closest approach is under the limit.
void draw_target_block(naval_radar& r, const scope& s, int32_t k, float x, float y) {
  char t[96];
  const float P = s.P, C = s.C;
  vec3 p;
  r.radar_target_position(k, &p);
  const float dx = p.x - r.own_x, dz = p.z - r.own_z;
  text(s, r, x + 3 * C, y, "TARGET");
  std::snprintf(t, sizeof t, "%d. %s", k + 1, r.radar_target_name(k));
  text(s, r, x + 3 * C, y - P, t);
  std::snprintf(t, sizeof t, "RNG: %3.1f NM", nautical_miles(std::sqrt(dx * dx + dz * dz)));
  text(s, r, x + 3 * C, y - 2.5f * P, t);
  // atan2 takes dx first, so the angle runs clockwise from north: dx = dz = 1000 m gives 45
  // degrees, shown as "045" at rotation 0.
  std::snprintf(t, sizeof t, "BRG: %03d~", whole_compass_degrees(std::atan2(dx, dz) - s.R));
  text(s, r, x + 3 * C, y - 3.5f * P, t);
  std::snprintf(t, sizeof t, "CSE: %03d~", whole_compass_degrees(r.radar_target_heading(k)));
  text(s, r, x + 4 * C, y, t);
  std::snprintf(t, sizeof t, "SPD: %3.1f KT", knots(r.radar_target_speed(k)));
  text(s, r, x + 4 * C, y - P, t);
  radar_target_motion m;
  // Without a motion solution the read-outs show dashes and the warning is skipped, since m holds
  // nothing to draw from.
  if (!r.compute_target_motion(k, &m)) {
    text(s, r, x + 5 * C, y, "CPA: --- M");
    text(s, r, x + 5 * C, y - P, "TCPA: --- SC");
    return;
  }
  std::snprintf(t, sizeof t, "CPA: %4d M", static_cast<int32_t>(m.cpa));
  text(s, r, x + 5 * C, y, t);
  if (m.tcpa < tcpa_minutes_from_s)
    std::snprintf(t, sizeof t, "TCPA: %d SC", static_cast<int32_t>(m.tcpa));
  else
    std::snprintf(t, sizeof t, "TCPA: %d MN", static_cast<int32_t>(m.tcpa / 60));
  text(s, r, x + 5 * C, y - P, t);
  if (!(m.cpa < cpa_warning_m)) return;
  // The warning starts at the target's symbol and rings the own ship, also
  // on an off-centre scope, so that the line ends on the circle.
  line_batch lines(r);
  float tx = 0, ty = 0;
  s.map(dx, dz, &tx, &ty);
  lines.line(tx, ty, tx + s.sx * std::sin(m.motion_angle) * m.track_distance,
             ty + s.sy * std::cos(m.motion_angle) * m.track_distance, r.warning_colour);
  lines.draw();
  // The radius is the CPA distance in x units; overlay_aspect converts it to the y radius that the
  // circles take.
  g_overlay.draw_circle(s.ox, s.oy, overlay_aspect * m.cpa * s.sx, r.warning_colour, 36, 0, circle_x_factor);
}

}  // namespace

// Passing null turns the observer off. It is one pointer shared by the displays, not kept per
// radar.
void set_radar_text_observer(radar_text_observer observer) { text_observer = observer; }

// Paints from the bottom up: picture, rings, lines, trails, symbols, read-outs, bearing ring,
// separators and finally the tint. The order of the calls is the order of the layers.
void draw_radar_ppi(naval_radar& r, float page_scale) {
  const scope s = make_scope(r, page_scale);
  char t[96];
  g_overlay.set_clip_rect(r.display_x1, r.display_y1, r.display_x2, r.display_y2);
  if (gfx_texture* picture = g_world.picture(r.render_slot ? picture_radar_display_1 : picture_radar_display_0)) {
    // The picture is centred on the own ship, and a smaller picture_scale enlarges it: rx = 0.4
    // with a scale of 0.8 gives a half width of 0.5.
    const float hx = s.rx / r.picture_scale, hy = s.ry / r.picture_scale;
    g_overlay.draw_image(s.ox - hx, s.oy - hy, s.ox + hx, s.oy + hy, g_overlay.picture_tint, picture);
  }
  r.drawn = true;
  g_overlay.begin_text(s.font);

  const int32_t index = std::clamp(r.range_index, 0, radar_range_count - 1);
  const float table_range = radar_ranges_nm[static_cast<size_t>(index)];
  // The spacing must be above zero, or the loop below would not end.
  if (r.rings_on && r.ring_spacing_nm > 0) {
    // The small margin keeps rounding from dropping the outermost ring. A table range of 6 with
    // spacing 2 gives rings at 2, 4 and 6; with ext = 1.5 the limit is 9.01 and a ring at 8 is
    // added.
    for (float ring = r.ring_spacing_nm; ring < table_range * s.ext + 0.01f; ring += r.ring_spacing_nm)
      g_overlay.draw_circle(s.ox, s.oy, overlay_aspect * ring * metres_per_nautical_mile * s.sx, r.ring_colour, 36, 0,
                            circle_x_factor);
  }

  line_batch lines(r);
  lines.line(s.ox - 0.05f, s.oy, s.ox + 0.05f, s.oy, r.ring_colour);
  lines.line(s.ox, s.oy - 0.0667f, s.ox, s.oy + 0.0667f, r.ring_colour);
  const float nx = s.rx * std::cos(s.R + half_pi), ny = s.ry * std::sin(s.R + half_pi);
  lines.line(s.ox + 0.75f * s.ext * nx, s.oy + 0.75f * s.ext * ny, s.ox + s.ext * nx, s.oy + s.ext * ny,
             r.target_colour);
  const float h = r.own_heading;
  lines.line(s.ox, s.oy, s.ox + s.ext * s.rx * std::sin(h - s.R), s.oy + s.ext * s.ry * std::cos(h - s.R),
             r.ring_colour);
  const float column_x = r.display_x1 + 0.05f;
  // Moves down one line for each optional read-out shown, so OFF-C, EBL and VRM close up without
  // gaps.
  float column_y = r.display_y2 - 4 * s.P;
  if (r.offset_x != 0 || r.offset_z != 0) {
    // Taking the offset back out gives the point where the own ship would stand on a centred
    // scope.
    const float cx = s.ox - r.offset_x * s.sx, cy = s.oy - r.offset_z * s.sy;
    lines.line(cx - 0.03f, cy, cx + 0.03f, cy, r.target_colour);
    lines.line(cx, cy - 0.04f, cx, cy + 0.04f, r.target_colour);
    text(s, r, column_x, column_y, "OFF-C");
    column_y -= s.P;
  }
  if (r.ebl_on) {
    // The line is drawn relative to bearing_reference, while the read-out shows ebl_bearing
    // itself.
    const float e = r.ebl_bearing - r.bearing_reference;
    lines.line(s.ox, s.oy, s.ox + r.ebl_length * s.ext * s.rx * std::sin(e),
               s.oy + r.ebl_length * s.ext * s.ry * std::cos(e), r.marker_colour);
    std::snprintf(t, sizeof t, "EBL %03d~", whole_compass_degrees(r.ebl_bearing));
    text(s, r, column_x, column_y, t);
    column_y -= s.P;
  }
  if (r.vrm_on) {
    // Circle and read-out both stretch the stored range by ext so that they agree: vrm_range = 2
    // with ext = 1.5 draws and prints 3 miles.
    g_overlay.draw_circle(s.ox, s.oy, overlay_aspect * r.vrm_range * metres_per_nautical_mile * s.sx * s.ext,
                          r.marker_colour, 36, 0, circle_x_factor);
    std::snprintf(t, sizeof t, "VRM %4.2f NM", r.vrm_range * s.ext);
    text(s, r, column_x, column_y, t);
  }
  // Drawn before draw_targets, whose own batch reuses the same vertices.
  lines.draw();

  float own_lon = 0, own_lat = 0;
  // Needed even with the trails off, because the POSITION read-out prints it.
  g_world.world_to_geo(&own_lon, &own_lat, r.own_x, r.own_z);
  if (r.overlay_on) draw_map_trails(r, s, own_lon, own_lat);
  if (r.mob_on) {
    float x = 0, y = 0;
    // The man-overboard position includes the world's origin offset and the own position does not,
    // so the offset is subtracted to bring both into one frame.
    s.map(r.mob_x - r.own_x - g_world.origin_offset.x, r.mob_z - r.own_z - g_world.origin_offset.z, &x, &y);
    g_overlay.fill_circle(x, y, 0.02f, r.marker_colour, 4, 0, circle_x_factor);
  }
  draw_own_ship(r, s);
  const int32_t acquired = r.acquired_index();
  if (g_scene.present_vehicle_count() > 0 && acquired >= 0) draw_targets(r, s);

  // Flushes the text queued so far before the clip rectangle is set again.
  g_overlay.flush_text(s.font);
  g_overlay.set_clip_rect(r.display_x1, r.display_y1, r.display_x2, r.display_y2);
  g_overlay.begin_text(s.font);
  const float offset_m = std::sqrt(r.offset_x * r.offset_x + r.offset_z * r.offset_z);
  // The offset adds to the visible range: 6 miles with an offset of 2778 m reads 7.50.
  std::snprintf(t, sizeof t, "RANGE: %3.2f NM", r.range_nm + nautical_miles(offset_m));
  text(s, r, column_x, r.display_y2 - 2 * s.P, t);
  std::snprintf(t, sizeof t, "RING: %3.2f NM", r.ring_spacing_nm);
  text(s, r, column_x, r.display_y2 - 3 * s.P, t);

  static constexpr const char* mode_names[radar_mode_count] = {"NORTH UP", "HEAD UP", "COURSE UP", "TRUE MO"};
  const float right_x = r.display_x2 - 0.2f * page_scale;
  float right_y = r.display_y2 - 2 * s.P;
  // An unknown mode prints no name, and ZOOM moves up into its line.
  if (r.mode >= 0 && r.mode < radar_mode_count) {
    text(s, r, right_x, right_y, mode_names[r.mode]);
    right_y -= s.P;
  }
  // A table range of 6 drawn at a range_nm of 3 reads 2.0.
  std::snprintf(t, sizeof t, "ZOOM: %3.1f", table_range / r.range_nm);
  text(s, r, right_x, right_y, t);

  const float x = r.display_x1 + 0.03f, y = r.display_y1 + 4 * s.P;
  const vehicle* own = g_scene.own_vehicle;
  text(s, r, x, y, "OWN SHIP");
  if (own)
    std::snprintf(t, sizeof t, "%d. %s", own->vehicle_index + 1, own->vehicle_name);
  else
    std::snprintf(t, sizeof t, "--- NA");
  // A long vessel name is cut at its column rather than running under the
  // heading beside it.
  g_overlay.flush_text(s.font);
  // Ends just short of the HEADING column: at page scale 1 the name has 0.17 - 0.01 = 0.16 units.
  // The flushes on both sides confine this narrow clip to the name.
  g_overlay.set_clip_rect(r.display_x1, r.display_y1, x + s.C - 0.01f * page_scale, r.display_y2);
  g_overlay.begin_text(s.font);
  text(s, r, x, y - s.P, t);
  g_overlay.flush_text(s.font);
  g_overlay.set_clip_rect(r.display_x1, r.display_y1, r.display_x2, r.display_y2);
  g_overlay.begin_text(s.font);
  text(s, r, x, y - 2.5f * s.P, "SPEED");
  if (own)
    std::snprintf(t, sizeof t, "%3.1f KT", knots(r.own_speed));
  else
    std::snprintf(t, sizeof t, "--- KT");
  text(s, r, x, y - 3.5f * s.P, t);
  text(s, r, x + s.C, y, "HEADING");
  std::snprintf(t, sizeof t, "%3.1f~", compass_degrees(r.own_heading));
  text(s, r, x + s.C, y - s.P, t);
  text(s, r, x + 2 * s.C, y, "POSITION");
  degrees_minutes_seconds(t, sizeof t, own_lat, 'N', 'S');
  text(s, r, x + 2 * s.C, y - s.P, t);
  degrees_minutes_seconds(t, sizeof t, own_lon, 'E', 'W');
  text(s, r, x + 2 * s.C, y - 2 * s.P, t);
  if (acquired >= 0) draw_target_block(r, s, acquired, x, y);
  g_overlay.flush_text(s.font);

  // Scaled by ext and ebl_length like the EBL, so the ring grows with the line. It is drawn
  // whether or not the EBL is on.
  if (gfx_texture* ring = g_world.resource_textures[bearing_ring_texture])
    g_overlay.draw_rotated_image(s.ox, s.oy, 0.5f * 1.42f * s.ext * r.ebl_length * s.rx * std::sqrt(2.0f),
                                 r.bearing_reference, bearing_scale_tint, ring);
  line_batch frame_lines(r);
  const float line_y = r.display_y1 + 5 * s.P;
  frame_lines.line(r.display_x1 + 0.02f, line_y, r.display_x2, line_y, r.target_colour);
  frame_lines.line(r.display_x1 + 3 * s.C, line_y, r.display_x1 + 3 * s.C, r.display_y1, r.target_colour);
  frame_lines.draw();
  // The tint reaches 0.02 units past the display on the right and at the bottom, so the clip has
  // to go first.
  g_overlay.clear_clip_rect();
  g_overlay.fill_rect(r.display_x1, r.display_y1 - 0.02f, r.display_x2 + 0.02f, r.display_y2, r.tint_colour);
}
