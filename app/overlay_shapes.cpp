// Overlay primitives given by a rectangle, marks at a point and circular
// shapes. Each writes its vertices into the line vertex store from entry 0
// and draws them at once; the caller's pass decides blending, depth,
// culling and lighting.
#include <array>
#include <cmath>

#include "app/globals.h"
#include "app/overlay.h"
#include "app/overlay_store.h"
#include "platform/gfx/gfx_device.h"
#include "platform/math/math.h"

namespace {

// Turns the arguments of overlay shapes into coloured vertices and draws them from the one vertex
// store the overlay holds. A method works out its corners or circle points, puts them through a
// line_store_writer and hands that to draw_line_store, which derives the primitive count and
// issues the draw. Because a new writer starts again at entry 0, a shape made of several parts
// must draw one part before it begins filling the next. Overflow is remembered by the writer and
// checked at the draw, so a batch that does not fit is dropped whole rather than cut short.
constexpr float two_pi = 6.28318530718f;

// Leftover vertices of a list are dropped by the integer division: 7 vertices as a triangle list
// make 2. Strips can come out at zero or below (an empty line strip gives -1), which
// draw_line_store filters out. A type without a case here gives 0 and so draws nothing.
int32_t primitive_count(uint32_t type, int32_t vertices) {
  switch (type) {
    case PT_LINELIST:
      return vertices / 2;
    case PT_LINESTRIP:
      return vertices - 1;
    case PT_TRIANGLELIST:
      return vertices / 3;
    case PT_TRIANGLESTRIP:
      return vertices - 2;
    default:
      return 0;
  }
}

struct corner {
  float x, y;
};
using quad = std::array<corner, 4>;

// The corners go round the rectangle from (x1, y1), so neighbours in the array share an edge.
// outline_quad and fill_quad both depend on that ring order.
quad rect_corners(float x1, float y1, float x2, float y2) { return {{{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}}}; }

// The bottom edge narrowed to the middle half of the top one.
quad trapezoid_corners(float x1, float y1, float x2, float y2) {
  // For x1 = 0 and x2 = 8 this gives a = 2 and b = 6, an edge 4 long centred under one of 8.
  const float a = 0.75f * x1 + 0.25f * x2, b = 0.25f * x1 + 0.75f * x2;
  return {{{x1, y1}, {x2, y1}, {b, y2}, {a, y2}}};
}

void outline_quad(overlay& o, const quad& c, uint32_t colour) {
  line_store_writer w(o);
  for (const corner& p : c) w.put(p.x, p.y, colour);
  // A strip does not close itself, so the first corner is repeated: five vertices for four edges.
  w.put(c[0].x, c[0].y, colour);
  draw_line_store(w, PT_LINESTRIP);
}

// Two triangles, the first two corners in the first colour and the last two
// in the second (a vertical gradient for corners listed top edge first).
void fill_quad(overlay& o, const quad& c, uint32_t colour1, uint32_t colour2) {
  line_store_writer w(o);
  w.put(c[0].x, c[0].y, colour1);
  w.put(c[1].x, c[1].y, colour1);
  w.put(c[2].x, c[2].y, colour2);
  // A list cannot share vertices, so both ends of the diagonal, corners 2 and 0, are written
  // twice. They must keep the same colour in both triangles or the gradient would show a seam.
  w.put(c[2].x, c[2].y, colour2);
  w.put(c[3].x, c[3].y, colour2);
  w.put(c[0].x, c[0].y, colour1);
  draw_line_store(w, PT_TRIANGLELIST);
}

void fill_triangle(overlay& o, corner a, corner b, corner c, uint32_t colour) {
  line_store_writer w(o);
  w.put(a.x, a.y, colour);
  w.put(b.x, b.y, colour);
  w.put(c.x, c.y, colour);
  draw_line_store(w, PT_TRIANGLELIST);
}

// The circle's segments walked from `start`: each one, or every other one
// for dashes, as a line pair, closed to the centre for a filled fan.
void put_circle_segments(line_store_writer& w, float x, float y, float r, float fx, uint32_t colour, float segments,
                         float start, bool dashed, bool fan) {
  // A count of zero makes this step infinite, but the loop below then makes no pass, so nothing is
  // written and the draw is skipped.
  const float step = two_pi / segments;
  float a = start;
  // The overflow test also ends the loop for a huge count. Dashes take the even passes: a count of
  // 8 gives passes 0, 2, 4 and 6, four dashes with equal gaps, while 5 gives 0, 2 and 4, where the
  // last dash ends where the first begins. Use an even count for even gaps.
  for (int32_t pass = 0; static_cast<float>(pass) < segments && !w.overflow; pass += dashed ? 2 : 1) {
    w.put(x + fx * r * std::cos(a), y + r * std::sin(a), colour);
    a += step;
    w.put(x + fx * r * std::cos(a), y + r * std::sin(a), colour);
    if (fan) w.put(x, y, colour);
    // The pass counter moved on by two, so the angle must skip the gap as well.
    if (dashed) a += step;
  }
}

}  // namespace

void draw_line_store(const line_store_writer& w, uint32_t primitive_type) {
  gfx_device* d = g_app.device;
  const int32_t n = primitive_count(primitive_type, w.count);
  // This comes before the cast to unsigned below, where a count of -1 would turn into about four
  // billion primitives. Returning here also leaves the device's vertex format untouched.
  if (!d || w.overflow || n <= 0) return;
  // The format must match the layout of line_vertex, three position floats and then the colour.
  // These positions are untransformed, so the device's current transforms apply to them.
  d->set_fvf(FVF_XYZ | FVF_DIFFUSE);
  d->draw_primitive_up(primitive_type, static_cast<uint32_t>(n), w.store, sizeof(line_vertex));
}

// Neither setting is put back afterwards, so later draws inherit them until something else sets
// its own.
void set_plain_untextured(gfx_device* d) {
  if (!d) return;
  d->set_material(&g_world.plain_material);
  d->set_texture(0, nullptr);
}

// ---------------------------------------------------------------- shapes given by a rectangle

void overlay::draw_line(float x1, float y1, float x2, float y2, uint32_t colour) {
  line_store_writer w(*this);
  w.put(x1, y1, colour);
  w.put(x2, y2, colour);
  draw_line_store(w, PT_LINELIST);
}

void overlay::draw_rect(float x1, float y1, float x2, float y2, uint32_t colour) {
  outline_quad(*this, rect_corners(x1, y1, x2, y2), colour);
}

void overlay::fill_rect(float x1, float y1, float x2, float y2, uint32_t colour) {
  fill_gradient_rect(x1, y1, x2, y2, colour, colour);
}

void overlay::fill_gradient_rect(float x1, float y1, float x2, float y2, uint32_t colour1, uint32_t colour2) {
  fill_quad(*this, rect_corners(x1, y1, x2, y2), colour1, colour2);
}

// The first colour goes to the edges at y1 and x2, the second to those at y2 and x1. A line list
// is used because the corners where the colours meet need one vertex of each colour; a strip would
// have to share one.
void overlay::draw_bevel(float x1, float y1, float x2, float y2, bool swap, uint32_t colour_a, uint32_t colour_b) {
  const uint32_t first = swap ? colour_b : colour_a;
  const uint32_t second = swap ? colour_a : colour_b;
  line_store_writer w(*this);
  w.put(x1, y1, first);
  w.put(x2, y1, first);
  w.put(x2, y1, first);
  w.put(x2, y2, first);
  w.put(x2, y2, second);
  w.put(x1, y2, second);
  w.put(x1, y2, second);
  w.put(x1, y1, second);
  draw_line_store(w, PT_LINELIST);
}

// dx and dy are offsets from (x1, y1), not positions, and are not clamped to the rectangle: x1 =
// 0.2 with dx = 0.1 puts the line along y at x = 0.3.
void overlay::draw_crosshair_in_rect(float x1, float y1, float x2, float y2, float dx, float dy, uint32_t colour) {
  line_store_writer w(*this);
  w.put(x1, y1 + dy, colour);
  w.put(x2, y1 + dy, colour);
  w.put(x1 + dx, y1, colour);
  w.put(x1 + dx, y2, colour);
  draw_line_store(w, PT_LINELIST);
}

// The counts are of cells, so there is one line more than that each way: 4 columns and 3 rows make
// 5 + 4 lines, 18 vertices. Columns and rows together may reach 510 before the store overflows and
// nothing is drawn.
void overlay::draw_grid(float x1, float y1, float x2, float y2, int32_t columns, int32_t rows, uint32_t colour) {
  set_plain_untextured(g_app.device);
  line_store_writer w(*this);
  // With zero rows the step is not finite, but the loop puts its one line at y1 before adding it,
  // so the step never reaches a vertex. The columns behave the same way.
  const float row_step = (y2 - y1) / static_cast<float>(rows);
  float y = y1;
  for (int32_t j = 0; j <= rows && !w.overflow; ++j, y += row_step) {
    w.put(x1, y, colour);
    w.put(x2, y, colour);
  }
  const float column_step = (x2 - x1) / static_cast<float>(columns);
  float x = x1;
  for (int32_t k = 0; k <= columns && !w.overflow; ++k, x += column_step) {
    w.put(x, y1, colour);
    w.put(x, y2, colour);
  }
  draw_line_store(w, PT_LINELIST);
}

void overlay::draw_trapezoid(float x1, float y1, float x2, float y2, uint32_t colour) {
  outline_quad(*this, trapezoid_corners(x1, y1, x2, y2), colour);
}

void overlay::fill_trapezoid(float x1, float y1, float x2, float y2, uint32_t colour) {
  fill_quad(*this, trapezoid_corners(x1, y1, x2, y2), colour, colour);
}

void overlay::draw_chamfered_box(float x1, float y1, float x2, float y2, uint32_t colour1, uint32_t colour2,
                                 uint32_t outline) {
  // A height used as an inset along x: the chamfer keeps its slope whatever
  // the box's width.
  const float e = 0.3f * (y2 - y1);
  // With x from 0 to 20 and y from 0 to 10, e is 3: the y1 edge runs from 3 to 17 and the y2 edge
  // keeps the full width. If y2 is less than y1, e is negative and the y1 edge becomes the wider
  // one.
  fill_quad(*this, {{{x1 + e, y1}, {x2 - e, y1}, {x2, y2}, {x1, y2}}}, colour1, colour2);
  line_store_writer line(*this);
  // The strip starts with the base line, which overshoots the box by e at both ends (from 23 to -3
  // in the example above). It then turns back to x1 and goes up, across and down to x2, so the
  // base needs no closing segment.
  line.put(x2 + e, y2, outline);
  line.put(x1 - e, y2, outline);
  line.put(x1, y2, outline);
  line.put(x1 + e, y1, outline);
  line.put(x2 - e, y1, outline);
  line.put(x2, y2, outline);
  draw_line_store(line, PT_LINESTRIP);
}

void overlay::fill_chevron(float x1, float y1, float x2, float y2, uint32_t colour) {
  const float e = (x2 - x1) / 4, f = (y2 - y1) / 4;
  const float mx = (x1 + x2) / 2, my = (y1 + y2) / 2;
  line_store_writer w(*this);
  // The vertices come in pairs at one x, the y offset f apart, so the strip makes a band of two
  // triangles per arm. In a rectangle from 0 to 8 both ways the pairs are (2,6) (2,4), then (4,2)
  // (4,0), then (6,6) (6,4), with the point on the y1 edge. Swapping the two vertices of one pair
  // would twist the band.
  w.put(x1 + e, my + f, colour);
  w.put(x1 + e, my, colour);
  w.put(mx, y1 + f, colour);
  w.put(mx, y1, colour);
  w.put(x2 - e, my + f, colour);
  w.put(x2 - e, my, colour);
  draw_line_store(w, PT_TRIANGLESTRIP);
}

void overlay::fill_triangle_y1(float x1, float y1, float x2, float y2, uint32_t colour, bool inset) {
  // In a rectangle from 0 to 20 both ways the inset gives i = 5 and j = 7, so the base runs from
  // (5,13) to (15,13) and the tip is at (10,7). The vertices wind the opposite way from those of
  // the other three triangles, so a pass that culls one winding cannot show all four.
  const float i = inset ? 0.25f * (x2 - x1) : 0.0f, j = inset ? 0.35f * (y2 - y1) : 0.0f;
  fill_triangle(*this, {x1 + i, y2 - j}, {(x1 + x2) / 2, y1 + j}, {x2 - i, y2 - j}, colour);
}

void overlay::fill_triangle_y2(float x1, float y1, float x2, float y2, uint32_t colour, bool inset) {
  const float i = inset ? 0.25f * (x2 - x1) : 0.0f, j = inset ? 0.35f * (y2 - y1) : 0.0f;
  fill_triangle(*this, {x1 + i, y1 + j}, {(x1 + x2) / 2, y2 - j}, {x2 - i, y1 + j}, colour);
}

void overlay::fill_triangle_left(float x1, float y1, float x2, float y2, uint32_t colour, bool inset) {
  // The inset factors trade axes compared with the y versions: 0.35 goes along the pointing
  // direction, here x, and 0.25 across it.
  const float i = inset ? 0.35f * (x2 - x1) : 0.0f, j = inset ? 0.25f * (y2 - y1) : 0.0f;
  fill_triangle(*this, {x2 - i, y2 - j}, {x2 - i, y1 + j}, {x1 + i, (y1 + y2) / 2}, colour);
}

void overlay::fill_triangle_right(float x1, float y1, float x2, float y2, uint32_t colour, bool inset) {
  const float i = inset ? 0.35f * (x2 - x1) : 0.0f, j = inset ? 0.25f * (y2 - y1) : 0.0f;
  fill_triangle(*this, {x1 + i, y2 - j}, {x2 - i, (y1 + y2) / 2}, {x1 + i, y1 + j}, colour);
}

void overlay::fill_thick_x(float x1, float y1, float x2, float y2, uint32_t colour) {
  // Three quarters of a pixel in overlay units along x and y.
  const float e = 0.00234375f, f = 0.0031245f;
  line_store_writer w(*this);
  // The first six vertices are the stroke from (x1, y1) to (x2, y2), offset by (-e, +f) and (+e,
  // -f) to its sides. These fixed offsets lie across the strokes when x and y both rise or both
  // fall from the first corner to the second; with one axis reversed they lean along the strokes
  // and the bands thin out.
  w.put(x1 - e, y1 + f, colour);
  w.put(x2 - e, y2 + f, colour);
  w.put(x1 + e, y1 - f, colour);
  w.put(x1 + e, y1 - f, colour);
  w.put(x2 - e, y2 + f, colour);
  w.put(x2 + e, y2 - f, colour);
  // The other diagonal, from (x1, y2) to (x2, y1), needs its offsets mirrored to (+e, +f) and (-e,
  // -f).
  w.put(x1 + e, y2 + f, colour);
  w.put(x2 + e, y1 + f, colour);
  w.put(x2 - e, y1 - f, colour);
  w.put(x2 - e, y1 - f, colour);
  w.put(x1 - e, y2 - f, colour);
  w.put(x1 + e, y2 + f, colour);
  draw_line_store(w, PT_TRIANGLELIST);
}

void overlay::draw_thick_rect(float x1, float y1, float x2, float y2, uint32_t colour) {
  // The edges are kept in a local array and not in the store, because draw_thick_lines writes six
  // store vertices for every two it reads and would overwrite input still to come.
  const line_vertex edges[8] = {
      {x1, y1, 0, colour}, {x2, y1, 0, colour}, {x2, y1, 0, colour}, {x2, y2, 0, colour},
      {x2, y2, 0, colour}, {x1, y2, 0, colour}, {x1, y2, 0, colour}, {x1, y1, 0, colour},
  };
  // The count is of segments, two vertices apiece. The last argument is half the thickness, so the
  // edges are 0.004 wide, centred on the rectangle's sides.
  draw_thick_lines(edges, 4, 0.002f);
}

void overlay::draw_button(float x1, float y1, float x2, float y2, const char* text, bool top) {
  fill_rect(x1, y1, x2, y2, 0xD0FFFF80u);
  draw_rect(x1, y1, x2, y2, 0xD0000000u);
  draw_text_box(x1, y1, x2, y2, text, 0, 0, 0, 1, false, top ? 16u : 1u);
}

// ---------------------------------------------------------------- marks at a point

void overlay::draw_plus(float x, float y, float half_width, float half_height, uint32_t colour) {
  line_store_writer w(*this);
  w.put(x - half_width, y, colour);
  w.put(x + half_width, y, colour);
  w.put(x, y - half_height, colour);
  w.put(x, y + half_height, colour);
  draw_line_store(w, PT_LINELIST);
}

void overlay::draw_cross_3d(float x, float y, float z, float half_length, uint32_t colour) {
  set_plain_untextured(g_app.device);
  line_store_writer w(*this);
  w.put(x - half_length, y, z, colour);
  w.put(x + half_length, y, z, colour);
  w.put(x, y - half_length, z, colour);
  w.put(x, y + half_length, z, colour);
  w.put(x, y, z - half_length, colour);
  w.put(x, y, z + half_length, colour);
  draw_line_store(w, PT_LINELIST);
}

void overlay::draw_box_3d(const vec3& corner1, const vec3& corner2, float depth, uint32_t colour) {
  const float x1 = corner1.x, y1 = corner1.y, z1 = corner1.z;
  const float x2 = corner2.x, y2 = corner2.y, z2 = corner2.z;
  // One strip that walks all twelve edges (some twice).
  const float walk[20][3] = {
      {x1, y1, z1}, {x2, y1, z1}, {x2, y2, z1}, {x1, y2, z1}, {x1, y1, z1}, {x1, y1, z2}, {x2, y1, z2},
      {x2, y2, z2}, {x1, y2, z2}, {x1, y1, z2}, {x1, y1, z1}, {x1, y1, z2}, {x1, y2, z2}, {x1, y2, z1},
      {x1, y1, z1}, {x2, y1, z1}, {x2, y1, z2}, {x2, y2, z2}, {x2, y2, z1}, {x2, y1, z1},
  };
  line_store_writer box(*this);
  // The strip has 19 segments for the twelve edges; seven retrace an edge because a strip cannot
  // jump to a new start.
  for (const auto& p : walk) box.put(p[0], p[1], p[2], colour);
  gfx_device* d = g_app.device;
  set_plain_untextured(d);
  // The box must be drawn here, while the caller's world transform is still set and before the
  // second writer refills the store from entry 0.
  draw_line_store(box, PT_LINESTRIP);
  // The calls above accept a null device, but the transform calls below go through the pointer.
  if (!d) return;

  // The drop line runs in world space from the box's frame origin straight
  // down to the level y = -depth.
  mat4 saved;
  d->get_transform(TS_WORLD, &saved);
  // The translation sits in the fourth row of the matrix, so this is the world position of the
  // frame's origin, which need not be the middle of the two corners.
  const float tx = saved.m[3][0], ty = saved.m[3][1], tz = saved.m[3][2];
  const mat4 identity = mat4_identity();
  // The drop line's points are already in world space. Under the box's own matrix they would be
  // moved twice: an origin at x = 5 would be drawn at x = 10 for a plain translation.
  d->set_transform(TS_WORLD, &identity);
  line_store_writer drop(*this);
  drop.put(tx, ty, tz, colour);
  drop.put(tx, -depth, tz, colour);
  draw_line_store(drop, PT_LINELIST);
  // Without this, whatever the caller draws next would lose its world transform.
  d->set_transform(TS_WORLD, &saved);
}

// ---------------------------------------------------------------- circular shapes
//
// The angle starts at the start angle and is advanced by the step after each
// point, accumulated in single precision; the segment count is a float that
// the integer pass counter is compared with, so a fractional count rounds up
// to the next whole number of passes.

void overlay::draw_circle(float x, float y, float r, uint32_t colour, float segments, float start, float fx) {
  // Two vertices go to a segment, so up to 512 segments fit the store. fx scales the x radius
  // alone.
  line_store_writer w(*this);
  put_circle_segments(w, x, y, r, fx, colour, segments, start, false, false);
  draw_line_store(w, PT_LINELIST);
}

// Three vertices go to a segment here, so the limit is 341 segments (1023 vertices); a higher
// count draws nothing.
void overlay::fill_circle(float x, float y, float r, uint32_t colour, float segments, float start, float fx) {
  line_store_writer w(*this);
  put_circle_segments(w, x, y, r, fx, colour, segments, start, false, true);
  draw_line_store(w, PT_TRIANGLELIST);
}

void overlay::draw_dashed_circle(float x, float y, float r, uint32_t colour, float segments, float start, float fx) {
  line_store_writer w(*this);
  put_circle_segments(w, x, y, r, fx, colour, segments, start, true, false);
  draw_line_store(w, PT_LINELIST);
}

void overlay::fill_ring(float x, float y, float r1, float r2, uint32_t colour, float segments, float start) {
  fill_gradient_ring(x, y, r1, r2, colour, colour, segments, start);
}

void overlay::fill_gradient_ring(float x, float y, float r1, float r2, uint32_t colour1, uint32_t colour2,
                                 float segments, float start) {
  // A count of zero makes the step infinite, yet the single pass uses the start angle before the
  // step is added. It leaves two vertices, too few for a triangle, so nothing is drawn.
  const float step = two_pi / segments;
  float a = start;
  line_store_writer w(*this);
  // A whole count gives one pair more than segments and so closes the ring.
  for (int32_t pass = 0; static_cast<float>(pass) <= segments && !w.overflow; ++pass) {
    const float c = std::cos(a), s = std::sin(a);
    // The x radius is fixed at 0.75 of the y radius, so a circle meant to lie on this ring needs
    // fx = 0.75. A count of 8 gives nine pairs and 16 triangles. With 8.5 there are also nine
    // pairs, but they span 8/8.5 of a turn and leave a gap.
    w.put(x + 0.75f * r1 * c, y + r1 * s, colour1);
    w.put(x + 0.75f * r2 * c, y + r2 * s, colour2);
    a += step;
  }
  draw_line_store(w, PT_TRIANGLESTRIP);
}

void overlay::draw_spokes(float x, float y, float r1, float r2, uint32_t colour) {
  line_store_writer w(*this);
  for (int k = 0; k < 8; ++k) {
    // The angle is computed afresh from k, so rounding does not build up. The spokes are 45
    // degrees apart, starting along +x.
    const float a = static_cast<float>(k) * 3.14159265359f / 4.0f;
    const float c = std::cos(a), s = std::sin(a);
    w.put(x + 0.75f * r1 * c, y + r1 * s, colour);
    w.put(x + 0.75f * r2 * c, y + r2 * s, colour);
  }
  draw_line_store(w, PT_LINELIST);
}

void overlay::draw_tick_ring(float x, float y, float r, uint32_t colour) {
  line_store_writer w(*this);
  for (int k = 0; k < 24; ++k) {
    const float a = static_cast<float>(k) * 3.14159265359f / 12.0f;
    const float c = std::cos(a), s = std::sin(a);
    // Here y is stretched by overlay_aspect instead of x being shrunk, so r is a length along x,
    // while the radii of the rings and spokes are lengths along y. The same r therefore gives a
    // larger figure here.
    w.put(x + r * c, y + overlay_aspect * r * s, colour);
    w.put(x + 0.8f * r * c, y + overlay_aspect * 0.8f * r * s, colour);
  }
  // The centre cross reaches 0.4 of the radius and stays clear of the ticks, which end at 0.8.
  // With it the vertex total is a fixed 52, far below the store's limit.
  w.put(x - 0.4f * r, y, colour);
  w.put(x + 0.4f * r, y, colour);
  w.put(x, y - overlay_aspect * 0.4f * r, colour);
  w.put(x, y + overlay_aspect * 0.4f * r, colour);
  draw_line_store(w, PT_LINELIST);
}
