// Overlay drawing primitives and images against their vertex tables, read
// from the device's draw recording; the GDI outlines on a canvas.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/d3d_font.h"
#include "app/globals.h"
#include "app/overlay.h"
#include "platform/canvas/canvas.h"
#include "platform/gfx/gfx_device.h"
#include "platform/math/math.h"
#include "support_overlay.h"

namespace {

// The two colours differ in all four bytes, alpha included, so an exact compare shows a vertex
// that took the wrong one of the pair.
constexpr uint32_t ca = 0xFF112233u;
constexpr uint32_t cb = 0x80445566u;
constexpr float q = overlay_aspect;  // 4/3 in single precision
constexpr float pi = 3.14159265359f;

// One expected draw: the primitive, its count and its vertices.
struct expected_draw {
  uint32_t type;
  // Counts primitives, not vertices: a closed rectangle drawn as a line strip has count 4 but 5
  // vertices, and two listed triangles have count 2 and 6 vertices.
  uint32_t count;
  std::vector<flat_vertex> vertices;
};

// One row of a shape table: the call to run and the draws it has to record, in order. An empty
// draws list states that the call must record nothing, as for a circle of 0 segments.
struct shape_case {
  std::string name;
  std::function<void(overlay&)> draw;
  std::vector<expected_draw> draws;
  // Left at 0 for shapes whose corners come out the same in float on both sides; the shapes built
  // from sines and cosines use 1e-6, because their rounding depends on how the angle was summed.
  float tolerance = 0;  // 0: exact
};

struct overlay_draws : overlay_fixture {
  // Runs one row and compares what the device recorded with the table, in emission order, so a
  // shape that is right on screen but lists its vertices in another order fails here. The
  // assertions return from this method alone: after a wrong count the caller's loop still goes on
  // to its next row.
  void check(const shape_case& c) {
    // Without this the draws of the row before would be counted with this one's.
    device->clear_recording();
    c.draw(*o);
    // Must stop here on a mismatch, since the loop below indexes both lists with the same d.
    ASSERT_EQ(draws().size(), c.draws.size()) << c.name;
    for (size_t d = 0; d < c.draws.size(); ++d) {
      const gfx_recorded_draw& got = draws()[d];
      const expected_draw& want = c.draws[d];
      EXPECT_EQ(got.primitive_type, want.type) << c.name;
      EXPECT_EQ(got.primitive_count, want.count) << c.name;
      EXPECT_EQ(got.fvf, FVF_XYZ | FVF_DIFFUSE) << c.name;
      // Three position floats and a packed colour: 12 + 4 bytes.
      EXPECT_EQ(got.stride, 16u) << c.name;
      const auto v = flat_vertices(got);
      // The vertex loop reads want.vertices at the index of the recorded vertex, so the lengths
      // have to agree first.
      ASSERT_EQ(v.size(), want.vertices.size()) << c.name;
      for (size_t i = 0; i < v.size(); ++i) {
        if (c.tolerance == 0) {
          EXPECT_EQ(v[i].x, want.vertices[i].x) << c.name << " vertex " << i;
          EXPECT_EQ(v[i].y, want.vertices[i].y) << c.name << " vertex " << i;
        } else {
          EXPECT_NEAR(v[i].x, want.vertices[i].x, c.tolerance) << c.name << " vertex " << i;
          EXPECT_NEAR(v[i].y, want.vertices[i].y, c.tolerance) << c.name << " vertex " << i;
        }
        // Colours are compared exactly even in rows with a tolerance.
        EXPECT_EQ(v[i].colour, want.vertices[i].colour) << c.name << " vertex " << i;
      }
    }
  }
};

// Every vertex in one colour.
std::vector<flat_vertex> in(uint32_t colour, std::initializer_list<std::pair<float, float>> points) {
  std::vector<flat_vertex> out;
  for (const auto& p : points) out.push_back({p.first, p.second, colour});
  return out;
}

}  // namespace

// Runs a table of shapes on one rectangle of width 1 and height 1, y1 being its lower edge, and
// compares them exactly. Two checks follow that the table doesn't cover: how a thick rectangle
// joins its four edges in one draw, and the device state a grid is drawn with.
TEST_F(overlay_draws, shapes_given_by_a_rectangle) {
  // Corners chosen so that the midpoints and quarters are exact.
  const float x1 = -0.5f, y1 = -0.25f, x2 = 0.5f, y2 = 0.75f, mx = 0.0f, my = 0.25f;
  // Offsets to either side of the diagonals of the thick X, e in x and f in y. f is a touch less
  // than 4/3 of e, which would be 0.003125, and these rows compare exactly, so q * e can't replace
  // the literal.
  const float e = 0.00234375f, f = 0.0031245f;
  // How far the slanted sides of the chamfered box move in at y1, taken from its height and not
  // its width: 0.3 here, so the y1 edge runs from -0.2 to 0.2. The outline also runs on by the
  // same 0.3 past both ends of the y2 edge, to -0.8 and 0.8.
  const float ce = 0.3f * (y2 - y1);
  const std::vector<shape_case> cases = {
      {"draw_line", [&](overlay& ov) { ov.draw_line(x1, y1, x2, y2, ca); },
       {{PT_LINELIST, 1, in(ca, {{x1, y1}, {x2, y2}})}}},
      {"draw_rect", [&](overlay& ov) { ov.draw_rect(x1, y1, x2, y2, ca); },
       {{PT_LINESTRIP, 4, in(ca, {{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}, {x1, y1}})}}},
      {"fill_rect", [&](overlay& ov) { ov.fill_rect(x1, y1, x2, y2, ca); },
       {{PT_TRIANGLELIST, 2, in(ca, {{x1, y1}, {x2, y1}, {x2, y2}, {x2, y2}, {x1, y2}, {x1, y1}})}}},
      {"fill_gradient_rect", [&](overlay& ov) { ov.fill_gradient_rect(x1, y1, x2, y2, ca, cb); },
       {{PT_TRIANGLELIST, 2,
         {{x1, y1, ca}, {x2, y1, ca}, {x2, y2, cb}, {x2, y2, cb}, {x1, y2, cb}, {x1, y1, ca}}}}},
      {"draw_bevel", [&](overlay& ov) { ov.draw_bevel(x1, y1, x2, y2, false, ca, cb); },
       {{PT_LINELIST, 4,
         {{x1, y1, ca}, {x2, y1, ca}, {x2, y1, ca}, {x2, y2, ca}, {x2, y2, cb}, {x1, y2, cb}, {x1, y2, cb},
          {x1, y1, cb}}}}},
      {"draw_bevel swapped", [&](overlay& ov) { ov.draw_bevel(x1, y1, x2, y2, true, ca, cb); },
       {{PT_LINELIST, 4,
         {{x1, y1, cb}, {x2, y1, cb}, {x2, y1, cb}, {x2, y2, cb}, {x2, y2, ca}, {x1, y2, ca}, {x1, y2, ca},
          {x1, y1, ca}}}}},
      {"draw_crosshair_in_rect", [&](overlay& ov) { ov.draw_crosshair_in_rect(x1, y1, x2, y2, 0.25f, 0.5f, ca); },
       {{PT_LINELIST, 2, in(ca, {{x1, y1 + 0.5f}, {x2, y1 + 0.5f}, {x1 + 0.25f, y1}, {x1 + 0.25f, y2}})}}},
      {"draw_trapezoid", [&](overlay& ov) { ov.draw_trapezoid(x1, y1, x2, y2, ca); },
       {{PT_LINESTRIP, 4, in(ca, {{x1, y1}, {x2, y1}, {0.25f, y2}, {-0.25f, y2}, {x1, y1}})}}},
      {"fill_trapezoid", [&](overlay& ov) { ov.fill_trapezoid(x1, y1, x2, y2, ca); },
       {{PT_TRIANGLELIST, 2, in(ca, {{x1, y1}, {x2, y1}, {0.25f, y2}, {0.25f, y2}, {-0.25f, y2}, {x1, y1}})}}},
      {"draw_chamfered_box", [&](overlay& ov) { ov.draw_chamfered_box(x1, y1, x2, y2, ca, cb, 0xFF000000u); },
       {{PT_TRIANGLELIST, 2,
         {{x1 + ce, y1, ca}, {x2 - ce, y1, ca}, {x2, y2, cb}, {x2, y2, cb}, {x1, y2, cb}, {x1 + ce, y1, ca}}},
        {PT_LINESTRIP, 5,
         in(0xFF000000u, {{x2 + ce, y2}, {x1 - ce, y2}, {x1, y2}, {x1 + ce, y1}, {x2 - ce, y1}, {x2, y2}})}}},
      {"fill_chevron", [&](overlay& ov) { ov.fill_chevron(x1, y1, x2, y2, ca); },
       {{PT_TRIANGLESTRIP, 4,
         in(ca, {{-0.25f, my + 0.25f}, {-0.25f, my}, {mx, 0.0f}, {mx, y1}, {0.25f, my + 0.25f}, {0.25f, my}})}}},
      {"fill_triangle_y1", [&](overlay& ov) { ov.fill_triangle_y1(x1, y1, x2, y2, ca, false); },
       {{PT_TRIANGLELIST, 1, in(ca, {{x1, y2}, {mx, y1}, {x2, y2}})}}},
      {"fill_triangle_y1 inset", [&](overlay& ov) { ov.fill_triangle_y1(x1, y1, x2, y2, ca, true); },
       {{PT_TRIANGLELIST, 1, in(ca, {{-0.25f, y2 - 0.35f}, {mx, y1 + 0.35f}, {0.25f, y2 - 0.35f}})}}},
      {"fill_triangle_y2 inset", [&](overlay& ov) { ov.fill_triangle_y2(x1, y1, x2, y2, ca, true); },
       {{PT_TRIANGLELIST, 1, in(ca, {{-0.25f, y1 + 0.35f}, {mx, y2 - 0.35f}, {0.25f, y1 + 0.35f}})}}},
      {"fill_triangle_left", [&](overlay& ov) { ov.fill_triangle_left(x1, y1, x2, y2, ca, false); },
       {{PT_TRIANGLELIST, 1, in(ca, {{x2, y2}, {x2, y1}, {x1, my}})}}},
      {"fill_triangle_left inset", [&](overlay& ov) { ov.fill_triangle_left(x1, y1, x2, y2, ca, true); },
       {{PT_TRIANGLELIST, 1, in(ca, {{x2 - 0.35f, y2 - 0.25f}, {x2 - 0.35f, y1 + 0.25f}, {x1 + 0.35f, my}})}}},
      {"fill_triangle_right inset", [&](overlay& ov) { ov.fill_triangle_right(x1, y1, x2, y2, ca, true); },
       {{PT_TRIANGLELIST, 1, in(ca, {{x1 + 0.35f, y2 - 0.25f}, {x2 - 0.35f, my}, {x1 + 0.35f, y1 + 0.25f}})}}},
      {"fill_thick_x", [&](overlay& ov) { ov.fill_thick_x(x1, y1, x2, y2, ca); },
       {{PT_TRIANGLELIST, 4,
         in(ca, {{x1 - e, y1 + f}, {x2 - e, y2 + f}, {x1 + e, y1 - f}, {x1 + e, y1 - f}, {x2 - e, y2 + f},
                 {x2 + e, y2 - f}, {x1 + e, y2 + f}, {x2 + e, y1 + f}, {x2 - e, y1 - f}, {x2 - e, y1 - f},
                 {x1 - e, y2 - f}, {x1 + e, y2 + f}})}}},
      {"fill_rounded_rect is fill_thick_x", [&](overlay& ov) { ov.fill_rounded_rect(x1, y1, x2, y2, ca); },
       {{PT_TRIANGLELIST, 4,
         in(ca, {{x1 - e, y1 + f}, {x2 - e, y2 + f}, {x1 + e, y1 - f}, {x1 + e, y1 - f}, {x2 - e, y2 + f},
                 {x2 + e, y2 - f}, {x1 + e, y2 + f}, {x2 + e, y1 + f}, {x2 - e, y1 - f}, {x2 - e, y1 - f},
                 {x1 - e, y2 - f}, {x1 + e, y2 + f}})}}},
      {"draw_plus", [&](overlay& ov) { ov.draw_plus(0.25f, 0.5f, 0.125f, 0.0625f, ca); },
       {{PT_LINELIST, 2, in(ca, {{0.125f, 0.5f}, {0.375f, 0.5f}, {0.25f, 0.4375f}, {0.25f, 0.5625f}})}}},
      {"draw_grid", [&](overlay& ov) { ov.draw_grid(x1, y1, x2, y2, 2, 2, ca); },
       {{PT_LINELIST, 6,
         in(ca, {{x1, y1}, {x2, y1}, {x1, 0.25f}, {x2, 0.25f}, {x1, y2}, {x2, y2}, {x1, y1}, {x1, y2}, {0, y1},
                 {0, y2}, {x2, y1}, {x2, y2}})}}},
      {"draw_thick_rect: the first edge", [&](overlay& ov) {
         // Two vertices make one segment, and the count passed below is 1. The edge runs along +x,
         // so its left normal is +y and the band starts at y1 + 0.002.
         const line_vertex one_edge[2] = {{x1, y1, 0, ca}, {x2, y1, 0, ca}};
         ov.draw_thick_lines(one_edge, 1, 0.002f);
       },
       {{PT_TRIANGLELIST, 2,
         in(ca, {{x1, y1 + 0.002f}, {x2, y1 + 0.002f}, {x2, y1 - 0.002f}, {x1, y1 + 0.002f}, {x2, y1 - 0.002f},
                 {x1, y1 - 0.002f}})}}},
  };
  for (const shape_case& c : cases) check(c);

  // The thick rectangle is its four edges as thick lines, 0.002 half wide.
  device->clear_recording();
  o->draw_thick_rect(x1, y1, x2, y2, ca);
  // All four edges share one draw: 4 edges of 2 triangles give the 8 primitives below.
  ASSERT_EQ(draws().size(), 1u);
  EXPECT_EQ(draws()[0].primitive_count, 8u);
  // Each edge takes six vertices in the order P + n, Q + n, Q - n, P + n, Q - n, P - n. Edge k,
  // counted from 0, starts at 6k, so v[6] is P + n of the second edge and v[23] is P - n of the
  // fourth.
  const auto v = flat_vertices(draws()[0]);
  EXPECT_FLOAT_EQ(v[6].x, x2 - 0.002f);  // second edge (x2, y1) -> (x2, y2): left normal points to -x
  EXPECT_FLOAT_EQ(v[6].y, y1);
  EXPECT_FLOAT_EQ(v[23].x, x1 - 0.002f);  // fourth edge (x1, y2) -> (x1, y1): P - n lies at -x

  // The grid sets the plain material and no texture first.
  device->clear_recording();
  o->draw_grid(x1, y1, x2, y2, 2, 2, ca);
  // Textures and material are read from the record of the draw, so this is the state at the moment
  // of drawing, whatever the call leaves bound afterwards.
  EXPECT_EQ(draws()[0].textures[0], nullptr);
  EXPECT_EQ(draws()[0].material.diffuse.r, 1.0f);
  EXPECT_EQ(draws()[0].material.ambient.a, 1.0f);
}

// The segment count is a float, and the shapes compare an integer pass number with it. The
// expected lists are built with the same kind of loop, so fractional, zero and negative counts
// give the same number of passes on both sides.
TEST_F(overlay_draws, circular_shapes_count_passes_against_a_float) {
  const float x = 0.25f, y = -0.125f, r = 0.5f;
  // fx and fy stretch the circle along one axis: 0.75 on x or 4/3 on y, depending on the shape.
  auto point = [&](float a, float radius, float fx, float fy) {
    return std::pair<float, float>{x + fx * radius * std::cos(a), y + fy * radius * std::sin(a)};
  };
  // Segment lists built the way the shapes walk the circle.
  auto circle = [&](float n, float start, float fx) {
    std::vector<flat_vertex> out;
    const float s = 2 * pi / n;
    float a = start;
    // With n = 12.5 the passes 0 to 12 run, 13 segments of a 12.5th of a turn each, so the last
    // one overlaps the first by half a step. With n = 0 or less no pass runs.
    for (int pass = 0; static_cast<float>(pass) < n; ++pass) {
      auto p = point(a, r, fx, 1);
      // The angle is advanced between the two ends of a segment, so the end of one segment is the
      // start of the next.
      a += s;
      auto p2 = point(a, r, fx, 1);
      out.push_back({p.first, p.second, ca});
      out.push_back({p2.first, p2.second, ca});
    }
    return out;
  };
  auto ring = [&](float n, float r1, float r2) {
    std::vector<flat_vertex> out;
    const float s = 2 * pi / n;
    float a = 0;
    // Less than or equal, unlike the circle, because a strip needs its first pair repeated to
    // close. n = 18 gives passes 0 to 18, 19 pairs and 36 triangles. n = 17.5 stops at pass 17, 18
    // pairs and 34 triangles, half a step short of the full turn.
    for (int pass = 0; static_cast<float>(pass) <= n; ++pass, a += s) {
      auto p1 = point(a, r1, 0.75f, 1);
      auto p2 = point(a, r2, 0.75f, 1);
      out.push_back({p1.first, p1.second, ca});
      out.push_back({p2.first, p2.second, cb});
    }
    return out;
  };
  std::vector<flat_vertex> dashes;
  {
    const float s = 2 * pi / 5;
    float a = 0.5f;
    // Two steps a pass, one drawn and one skipped: 5 segments give passes 0, 2 and 4. With an odd
    // count the last dash ends where the first begins, at 0.5 + 5s, a full turn on.
    for (int pass = 0; pass < 5; pass += 2) {
      auto p = point(a, r, 1, 1);
      a += s;
      auto p2 = point(a, r, 1, 1);
      // The gap: this step is walked without adding vertices.
      a += s;
      dashes.push_back({p.first, p.second, ca});
      dashes.push_back({p2.first, p2.second, ca});
    }
  }
  std::vector<flat_vertex> fan;
  // Four quarter turns, each triangle listing its two rim points before the centre. The order
  // matters, as check compares by index.
  for (int k = 0; k < 4; ++k) {
    auto p = point(k * pi / 2, r, 1, 1), p2 = point((k + 1) * pi / 2, r, 1, 1);
    fan.push_back({p.first, p.second, ca});
    fan.push_back({p2.first, p2.second, ca});
    fan.push_back({x, y, ca});
  }
  std::vector<flat_vertex> spokes, ticks;
  // Eight spokes 45 degrees apart, each from radius 0.1 out to r, with x narrowed to 0.75 and y
  // left as it is.
  for (int k = 0; k < 8; ++k) {
    auto a = point(k * pi / 4, 0.1f, 0.75f, 1), b = point(k * pi / 4, r, 0.75f, 1);
    spokes.push_back({a.first, a.second, ca});
    spokes.push_back({b.first, b.second, ca});
  }
  // Ticks 15 degrees apart, from the rim inwards to 0.8 r. Here y is stretched by 4/3 and x is
  // left alone, the other way of making the ring look round.
  for (int k = 0; k < 24; ++k) {
    auto a = point(k * pi / 12, r, 1, q), b = point(k * pi / 12, 0.8f * r, 1, q);
    ticks.push_back({a.first, a.second, ca});
    ticks.push_back({b.first, b.second, ca});
  }
  // The centre cross follows the ticks in the same list: two lines with arms of 0.2, the vertical
  // ones stretched by 4/3. With the 24 ticks this makes the 26 lines expected below.
  for (auto p : {std::pair<float, float>{x - 0.2f, y}, {x + 0.2f, y}, {x, y - q * 0.2f}, {x, y + q * 0.2f}})
    ticks.push_back({p.first, p.second, ca});

  const std::vector<shape_case> cases = {
      {"draw_circle 12.5 segments draws 13", [&](overlay& ov) { ov.draw_circle(x, y, r, ca, 12.5f, 0.0f, 0.75f); },
       {{PT_LINELIST, 13, circle(12.5f, 0.0f, 0.75f)}}, 1e-6f},
      {"draw_circle from a start angle", [&](overlay& ov) { ov.draw_circle(x, y, r, ca, 8, 1.0f, 1.0f); },
       {{PT_LINELIST, 8, circle(8, 1.0f, 1.0f)}}, 1e-6f},
      {"draw_circle 0 segments", [&](overlay& ov) { ov.draw_circle(x, y, r, ca, 0, 0, 1); }, {}},
      {"draw_circle -3 segments", [&](overlay& ov) { ov.draw_circle(x, y, r, ca, -3, 0, 1); }, {}},
      {"fill_circle", [&](overlay& ov) { ov.fill_circle(x, y, r, ca, 4, 0, 1); }, {{PT_TRIANGLELIST, 4, fan}}, 1e-6f},
      {"draw_dashed_circle 5 segments draws 3 dashes",
       [&](overlay& ov) { ov.draw_dashed_circle(x, y, r, ca, 5, 0.5f, 1); }, {{PT_LINELIST, 3, dashes}}, 1e-6f},
      {"draw_circle_ticks is draw_dashed_circle",
       [&](overlay& ov) { ov.draw_circle_ticks(x, y, r, ca, 5, 0.5f, 1); }, {{PT_LINELIST, 3, dashes}}, 1e-6f},
      {"fill_gradient_ring 18 segments closes with 19 pairs",
       [&](overlay& ov) { ov.fill_gradient_ring(x, y, 0.25f, r, ca, cb, 18, 0); },
       {{PT_TRIANGLESTRIP, 36, ring(18, 0.25f, r)}}, 1e-6f},
      {"fill_gradient_ring 17.5 segments leaves a gap with 18 pairs",
       [&](overlay& ov) { ov.fill_gradient_ring(x, y, 0.25f, r, ca, cb, 17.5f, 0); },
       {{PT_TRIANGLESTRIP, 34, ring(17.5f, 0.25f, r)}}, 1e-6f},
      {"fill_ring 0 segments", [&](overlay& ov) { ov.fill_ring(x, y, 0.25f, r, ca, 0, 0); }, {}},
      {"draw_spokes", [&](overlay& ov) { ov.draw_spokes(x, y, 0.1f, r, ca); }, {{PT_LINELIST, 8, spokes}}, 1e-6f},
      {"draw_tick_ring", [&](overlay& ov) { ov.draw_tick_ring(x, y, r, ca); }, {{PT_LINELIST, 26, ticks}}, 1e-6f},
      {"draw_double_circle is draw_tick_ring", [&](overlay& ov) { ov.draw_double_circle(x, y, r, ca); },
       {{PT_LINELIST, 26, ticks}}, 1e-6f},
  };
  for (const shape_case& c : cases) check(c);

  // The ring's colours: the inner radius in the first, the outer in the second.
  device->clear_recording();
  o->fill_ring(x, y, 0.25f, r, ca, 6, 0);
  const auto v = flat_vertices(draws()[0]);
  // fill_ring takes a single colour, so both ends of a pair carry it. The two-colour order, ca at
  // the first radius and cb at the second, is checked by the gradient rows above.
  EXPECT_EQ(v[0].colour, ca);
  EXPECT_EQ(v[1].colour, ca);
  // The tick ring's tick at a quarter turn stands straight up, 4/3 as long in y.
  EXPECT_NEAR(ticks[12].x, x, 1e-6);
  // Index 12 is the outer end of tick 6, at 6 * pi / 12. Its y is -0.125 + 4/3 * 0.5, about 0.542.
  // This checks the expected list itself, which the shapes were compared with above.
  EXPECT_NEAR(ticks[12].y, y + q * r, 1e-6);
}

// Compares heading shapes at three angles with points built from one helper, then pins down the
// sense of the angle with plain numbers, so that a sign wrong in both the shape and the helper
// would still be noticed.
TEST_F(overlay_draws, shapes_turned_to_a_heading) {
  const float x = 0.25f, y = -0.125f, L = 0.4f;
  // The point at a distance from (px, py) along heading h, whose direction is (-sin h, cos h). y
  // is stretched by 4/3 and by k, and x isn't. A negative length gives the point behind.
  auto along = [&](float px, float py, float length, float h, float k = 1.0f) {
    return std::pair<float, float>{px - length * std::sin(h), py + q * k * length * std::cos(h)};
  };
  // The third angle is negative and off the axes, so its sine and cosine are both non-zero and
  // unequal in size; a swapped pair or a lost sign shows there even if it cancels at 0.
  const std::vector<float> headings = {0.0f, pi / 2, -1.1f};
  for (float h : headings) {
    // The shaft has length L and is centred on (x, y), half of it to each side.
    const auto head = along(x, y, L / 2, h), tail = along(x, y, -L / 2, h);
    // The barbs start at the head, not the centre, and are L / 4 long. 2.88 radians is about 165
    // degrees, so they point back along the shaft, 15 degrees off it.
    const auto b1 = along(head.first, head.second, L / 4, h - 2.88f);
    const auto b2 = along(head.first, head.second, L / 4, h + 2.88f);
    // k = 2 matches the 2 passed to the pointer calls and lengthens y alone. The wings lie about
    // 143 degrees from the tip, and both outlines return to (x, y) between them.
    const auto p = along(x, y, L, h, 2), wm = along(x, y, L, h - 2.5f, 2), wp = along(x, y, L, h + 2.5f, 2);
    const auto t0 = along(x, y, L, h), t1 = along(x, y, L, h - 2.4f), t2 = along(x, y, L, h + 2.4f);
    // The sector's apex is pushed forward from (x, y) by the last argument, 0.05, and its two
    // edges are measured from there, 0.3 radians to either side of the heading.
    const auto apex = along(x, y, 0.05f, h);
    const auto em = along(apex.first, apex.second, L, h - 0.3f), ep = along(apex.first, apex.second, L, h + 0.3f);
    // u is the half width turned to the heading and v, below, the half height; the corners are the
    // centre plus or minus each. The 4/3 is applied to y after the turn, so the rectangle keeps
    // its shape on a 4:3 view at any heading.
    const float ux = 0.1f * std::cos(h), uy = q * 0.1f * std::sin(h);
    const float vx = -0.2f * std::sin(h), vy = q * 0.2f * std::cos(h);
    const std::vector<shape_case> cases = {
        {"draw_arrow", [&](overlay& ov) { ov.draw_arrow(x, y, L, h, ca); },
         {{PT_LINELIST, 3, in(ca, {head, b1, head, b2, head, tail})}}, 1e-6f},
        {"draw_pointer", [&](overlay& ov) { ov.draw_pointer(x, y, L, 2, h, ca); },
         {{PT_LINESTRIP, 5, in(ca, {p, wm, {x, y}, {x, y}, wp, p})}}, 1e-6f},
        {"fill_pointer", [&](overlay& ov) { ov.fill_pointer(x, y, L, 2, h, ca); },
         {{PT_TRIANGLELIST, 2, in(ca, {p, wm, {x, y}, {x, y}, wp, p})}}, 1e-6f},
        {"fill_heading_triangle", [&](overlay& ov) { ov.fill_heading_triangle(x, y, L, h, ca); },
         {{PT_TRIANGLELIST, 1, in(ca, {t0, t1, t2})}}, 1e-6f},
        {"draw_sector", [&](overlay& ov) { ov.draw_sector(x, y, L, h, ca, 0.3f, 0.05f); },
         {{PT_LINESTRIP, 3, in(ca, {apex, em, ep, apex})}}, 1e-6f},
        {"fill_sector", [&](overlay& ov) { ov.fill_sector(x, y, L, h, ca, 0.3f, 0.05f); },
         {{PT_TRIANGLELIST, 1, in(ca, {apex, em, ep})}}, 1e-6f},
        {"draw_rotated_rect", [&](overlay& ov) { ov.draw_rotated_rect(x, y, 0.1f, 0.2f, h, ca); },
         {{PT_LINESTRIP, 4,
           in(ca, {{x - ux - vx, y - uy - vy}, {x + ux - vx, y + uy - vy}, {x + ux + vx, y + uy + vy},
                   {x - ux + vx, y - uy + vy}, {x - ux - vx, y - uy - vy}})}}, 1e-6f},
        {"fill_rotated_rect", [&](overlay& ov) { ov.fill_rotated_rect(x, y, 0.1f, 0.2f, h, ca); },
         {{PT_TRIANGLELIST, 2,
           in(ca, {{x - ux - vx, y - uy - vy}, {x + ux - vx, y + uy - vy}, {x + ux + vx, y + uy + vy},
                   {x - ux - vx, y - uy - vy}, {x + ux + vx, y + uy + vy}, {x - ux + vx, y - uy + vy}})}}, 1e-6f},
    };
    // Taken by value, since the table is const and the heading is added to the name to tell the
    // three rounds apart in a failure.
    for (shape_case c : cases) {
      c.name += " at " + std::to_string(h);
      check(c);
    }
  }

  // Heading 0 points along +y, a quarter turn along -x.
  device->clear_recording();
  o->fill_heading_triangle(x, y, L, 0, ca);
  o->fill_heading_triangle(x, y, L, pi / 2, ca);
  EXPECT_NEAR(draws()[0].vertex(0).position.x, x, 1e-6);
  // -0.125 + 4/3 * 0.4, about 0.408. The quarter turn below reaches x - 0.4 with no stretch, as
  // the 4/3 belongs to y.
  EXPECT_NEAR(draws()[0].vertex(0).position.y, y + q * L, 1e-6);
  EXPECT_NEAR(draws()[1].vertex(0).position.x, x - L, 1e-6);
  EXPECT_NEAR(draws()[1].vertex(0).position.y, y, 1e-6);
}

// These symbols keep y in plain units and narrow x to 0.75, where the heading shapes stretch y by
// 4/3 instead. The tables hold unit outlines that are scaled and mirrored into the expected
// vertices.
TEST_F(overlay_draws, symbols_in_y_units) {
  const float x = 0.25f, y = -0.125f;
  // At heading 0 only the 0.75 on x applies.
  const float s = 0.1f, b = 0.1f, l = 0.2f;
  // Each row yields a vertex and its mirror image, so 9 rows make 18 vertices, 6 listed triangles.
  // The pairs cross triangle borders: the first triangle is row 0, its mirror and the tip. The
  // head comes from the first two triangles, the shaft from the fourth and fifth.
  const float arrow[9][2] = {{-0.6f, 0.5f}, {0, 1}, {0.65f, 0.5f}, {-0.3f, 0.5f}, {0.3f, 0.5f},
                             {0.3f, -1},    {-0.3f, 0.5f}, {0.3f, -1}, {-0.3f, -1}};
  // Rows from bow to stern, x times the half breadth and y times the half length. Five rows with
  // their mirrors make 10 strip vertices and 8 triangles. The row {1, 0} lands at x = 0.25 plus or
  // minus 0.075, y = -0.125.
  const float hull[5][2] = {{0, 1}, {0.75f, 0.5f}, {1, 0}, {1, -0.5f}, {0.75f, -1}};
  // A separate outline, not one side of the hull above: its shoulder lies at 0.75 and 0.5 where
  // the hull has 0.5 and 0.
  const float half[5][2] = {{0, 1}, {0.75f, 0.75f}, {1, 0.5f}, {1, -0.75f}, {0.75f, -1}};
  std::vector<flat_vertex> a, h, hh;
  for (const auto& p : arrow) {
    a.push_back({x + 0.75f * s * p[0], y + s * p[1], ca});
    a.push_back({x - 0.75f * s * p[0], y + s * p[1], ca});
  }
  for (const auto& p : hull) {
    h.push_back({x + 0.75f * b * p[0], y + l * p[1], ca});
    h.push_back({x - 0.75f * b * p[0], y + l * p[1], ca});
  }
  for (const auto& p : half) {
    hh.push_back({x + 0.75f * b * p[0], y + l * p[1], ca});
    // The partner of each outline point is on the centre line instead of mirrored, which fills one
    // side.
    hh.push_back({x, y + l * p[1], ca});
  }
  const std::vector<shape_case> cases = {
      {"fill_arrow_symbol", [&](overlay& ov) { ov.fill_arrow_symbol(x, y, s, 0, ca); },
       {{PT_TRIANGLELIST, 6, a}}, 1e-6f},
      {"fill_hull_symbol", [&](overlay& ov) { ov.fill_hull_symbol(x, y, b, l, 0, ca); },
       {{PT_TRIANGLESTRIP, 8, h}}, 1e-6f},
      {"fill_half_hull_symbol", [&](overlay& ov) { ov.fill_half_hull_symbol(x, y, b, l, 0, ca); },
       {{PT_TRIANGLESTRIP, 8, hh}}, 1e-6f},
  };
  for (const shape_case& c : cases) check(c);

  // A quarter turn puts the bow on -x, scaled by 0.75 as every x offset.
  device->clear_recording();
  o->fill_hull_symbol(x, y, b, l, pi / 2, ca);
  // The 0.75 is applied after the turn, so the half length of 0.2 now spans 0.15 in x and the bow
  // is at 0.10.
  EXPECT_NEAR(draws()[0].vertex(0).position.x, x - 0.75f * l, 1e-6);
  EXPECT_NEAR(draws()[0].vertex(0).position.y, y, 1e-6);
  // The half hull lies on the right-hand side of a bow pointing along +y.
  device->clear_recording();
  o->fill_half_hull_symbol(x, y, b, l, 0, ca);
  for (const flat_vertex& v : flat_vertices(draws()[0])) EXPECT_GE(v.x, x);
}

// Draws the tape at heading 0 and checks its labels and lines, then the exact 360 boundary, then
// inputs that could keep a loop over degrees from ending. The labels are text, so the fonts are
// created before the first tape.
TEST_F(overlay_draws, heading_tape_labels_and_ticks) {
  o->base_text_scale_y = 1;
  o->create_fonts();
  texture_font* normal = o->font_of_kind(0);
  // The first glyph's u of each label draw: which digit it starts with.
  auto label_digits = [&](size_t draw) {
    // Reads back the whole label, not just its first digit. The first of a glyph's six vertices
    // has the left u and lower v of its cell in the font texture, and these are looked up among
    // the ten digits. A glyph that is no digit adds nothing.
    std::string digits;
    const auto v = draws()[draw].expanded();
    for (size_t i = 0; i < v.size(); i += 6)
      for (char c : std::string("0123456789"))
        if (v[i].tex[0].x == normal->glyph(c)[0] && v[i].tex[0].y == normal->glyph(c)[3]) digits += c;
    return digits;
  };

  // Width 1: g = 0.5, 0.008 units a degree, the window -0.1 .. 0.1, base at y - 0.1.
  o->draw_heading_tape(0, 0, ca, 1.0f, false, 0.0f);
  // The window of 0.1 to each side is 12.5 degrees at 0.008 a degree, so at heading 0 it holds the
  // tens 350, 0 and 10. Each label is a draw of its own, and the lines come last in a single draw.
  ASSERT_EQ(draws().size(), 4u);
  EXPECT_EQ(label_digits(0), "350");
  EXPECT_EQ(label_digits(1), "000");
  EXPECT_EQ(label_digits(2), "010");
  const auto& lines = draws()[3];
  EXPECT_EQ(lines.primitive_type, PT_LINELIST);
  // Three major ticks, five minor ones, the index.
  EXPECT_EQ(lines.primitive_count, 9u);
  // Vertices 0 to 5 are the major ticks, 6 to 15 the minor ones, 16 and 17 the index.
  const auto v = flat_vertices(lines);
  // Ten degrees either way of the centre: 10 * 0.008.
  const float major_x[3] = {-0.08f, 0.0f, 0.08f};
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(v[2 * i].x, major_x[i], 1e-6);
    EXPECT_NEAR(v[2 * i].y, -0.1f + 0.05f, 1e-6);
    EXPECT_NEAR(v[2 * i + 1].y, -0.1f + 0.075f, 1e-6);
  }
  // A minor tick starts at the same height as a major one but ends at 0.065 above the base instead
  // of 0.075.
  EXPECT_NEAR(v[6].y + 0.1f, 0.05f, 1e-6);
  EXPECT_NEAR(v[7].y + 0.1f, 0.065f, 1e-6);
  EXPECT_EQ(v[16].x, 0.0f);
  EXPECT_NEAR(v[16].y, -0.1f, 1e-6);
  EXPECT_NEAR(v[17].y, -0.1f + 0.09f, 1e-6);
  EXPECT_EQ(lines.material.diffuse.g, 1.0f);
  // The lines follow the labels within one call, so the tape has to drop the glyph texture before
  // drawing them.
  EXPECT_EQ(lines.textures[0], nullptr);

  // A left-edge degree of exactly 360 labels its first tick 360.
  float h = 372.5f / 57.29578f;
  while (h * 57.29578f - 12.5f < 360.0f) h = std::nextafter(h, 10.0f);
  while (h * 57.29578f - 12.5f > 360.0f) h = std::nextafter(h, 0.0f);
  // The loops above move h by one float at a time until this expression, computed as written, is
  // exactly 360. If rounding stepped over that value the case below would test nothing, so the
  // test stops here.
  ASSERT_EQ(h * 57.29578f - 12.5f, 360.0f);
  device->clear_recording();
  o->draw_heading_tape(0, 0, ca, 1.0f, false, h);
  EXPECT_EQ(label_digits(0), "360");

  // A tape of no width or an endless heading ends without hanging.
  device->clear_recording();
  // With no width there are no units a degree to divide by. At 1e30 adding a few degrees to a
  // float leaves it unchanged, so a loop counting up by degrees would never move on.
  o->draw_heading_tape(0.3f, 0, ca, 0.0f, false, 1.0f);
  o->draw_heading_tape(0, 0, ca, 1.0f, false, INFINITY);
  o->draw_heading_tape(0, 0, ca, 1.0f, false, 1e30f);
  // A loose bound over all three calls together: what matters is that they return and don't flood
  // the device, not what they draw.
  EXPECT_LE(draws().size(), 16u);
}

TEST_F(overlay_draws, thick_lines_and_the_store_bound) {
  // A horizontal band from (0, 0) in ca to (1, 0) in cb, 0.01 half wide.
  const line_vertex segment[2] = {{0, 0, 0, ca}, {1, 0, 0, cb}};
  // The colour goes with the end of the segment: the vertices at x = 0 keep ca and those at x = 1
  // keep cb, on both sides of the band.
  check({"draw_thick_lines", [&](overlay& ov) { ov.draw_thick_lines(segment, 1, 0.01f); },
         {{PT_TRIANGLELIST, 2,
           {{0, 0.01f, ca}, {1, 0.01f, cb}, {1, -0.01f, cb}, {0, 0.01f, ca}, {1, -0.01f, cb}, {0, -0.01f, ca}}}}});
  check({"draw_thick_lines with no segment", [&](overlay& ov) { ov.draw_thick_lines(segment, 0, 0.01f); }, {}});
  // A segment whose ends coincide gives an empty band.
  const line_vertex point[2] = {{0.5f, 0.5f, 0, ca}, {0.5f, 0.5f, 0, ca}};
  // The direction has no length here. Dividing by it would give NaN, which equals nothing and
  // would fail the exact compare, so the offset has to come out as 0.
  check({"draw_thick_lines of a point", [&](overlay& ov) { ov.draw_thick_lines(point, 1, 0.01f); },
         {{PT_TRIANGLELIST, 2, in(ca, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f},
                                       {0.5f, 0.5f}})}}});

  // The store holds 1024 vertices; a call that needs more draws nothing.
  struct row {
    const char* name;
    std::function<void(overlay&)> draw;
    // True means exactly one draw, false none at all: a shape too large for the store isn't cut
    // short.
    bool drawn;
  } rows[] = {
      {"512 circle segments", [](overlay& ov) { ov.draw_circle(0, 0, 1, ca, 512, 0, 1); }, true},
      {"513 circle segments", [](overlay& ov) { ov.draw_circle(0, 0, 1, ca, 513, 0, 1); }, false},
      {"341 filled segments", [](overlay& ov) { ov.fill_circle(0, 0, 1, ca, 341, 0, 1); }, true},
      {"342 filled segments", [](overlay& ov) { ov.fill_circle(0, 0, 1, ca, 342, 0, 1); }, false},
      {"511 ring segments", [](overlay& ov) { ov.fill_ring(0, 0, 1, 2, ca, 511, 0); }, true},
      {"512 ring segments", [](overlay& ov) { ov.fill_ring(0, 0, 1, 2, ca, 512, 0); }, false},
      {"a grid of 510 lines and 2", [](overlay& ov) { ov.draw_grid(0, 0, 1, 1, 255, 255, ca); }, true},
      {"a grid of 511 lines and 2", [](overlay& ov) { ov.draw_grid(0, 0, 1, 1, 256, 255, ca); }, false},
      {"an endless circle", [](overlay& ov) { ov.draw_circle(0, 0, 1, ca, INFINITY, 0, 1); }, false},
  };
  // The rows sit on both sides of 1024 vertices. A circle needs 2 a segment, 512 * 2 = 1024; a
  // filled one 3, 341 * 3 = 1023; a ring n + 1 pairs, 512 * 2 = 1024 for 511 segments. A grid of
  // 255 by 255 cells has 256 + 256 lines, again 1024. One more of anything needs 1026. The
  // infinite count must be refused before looping, as no pass number reaches it.
  for (const row& r : rows) {
    device->clear_recording();
    r.draw(*o);
    EXPECT_EQ(draws().size(), r.drawn ? 1u : 0u) << r.name;
  }
  // Six vertices a segment: 170 segments need 1020 and fit, 171 need 1026 and don't. The elements
  // are all alike, so each segment has coincident ends, which still counts in full.
  std::vector<line_vertex> many(2 * 171);
  device->clear_recording();
  o->draw_thick_lines(many.data(), 170, 0.01f);
  EXPECT_EQ(draws().size(), 1u);
  o->draw_thick_lines(many.data(), 171, 0.01f);
  // The recording isn't cleared between the two calls, so a count still at 1 means the second drew
  // nothing.
  EXPECT_EQ(draws().size(), 1u);
}

TEST_F(overlay_draws, marks_in_the_scene) {
  device->clear_recording();
  o->draw_cross_3d(1, 2, 3, 0.5f, ca);
  ASSERT_EQ(draws().size(), 1u);
  // One line along each axis, reaching 0.5 to either side of (1, 2, 3). Halves are exact in float,
  // so the positions are compared without a tolerance.
  const float cross[6][3] = {{0.5f, 2, 3}, {1.5f, 2, 3}, {1, 1.5f, 3}, {1, 2.5f, 3}, {1, 2, 2.5f}, {1, 2, 3.5f}};
  EXPECT_EQ(draws()[0].primitive_count, 3u);
  for (int i = 0; i < 6; ++i) {
    const auto v = draws()[0].vertex(i);
    EXPECT_EQ(v.position.x, cross[i][0]);
    EXPECT_EQ(v.position.y, cross[i][1]);
    EXPECT_EQ(v.position.z, cross[i][2]);
  }
  EXPECT_EQ(draws()[0].material.diffuse.b, 1.0f);

  // The box walks its edges in the frame's transform; the drop line runs in
  // world space from the frame's origin down to y = -depth.
  mat4 frame = mat4_rotation_y(0.5f);
  // Row 3 holds the translation. The frame is both turned and moved, so that the checks after the
  // call can tell a full restore from one of the position alone.
  frame.m[3][0] = 5;
  frame.m[3][1] = 6;
  frame.m[3][2] = 7;
  device->set_transform(TS_WORLD, &frame);
  device->clear_recording();
  o->draw_box_3d({-1, -2, -3}, {1, 2, 3}, 10, ca);
  ASSERT_EQ(draws().size(), 2u);
  EXPECT_EQ(draws()[0].primitive_type, PT_LINESTRIP);
  // 19 segments for a box of 12 edges: three edges meet at each corner, so a single unbroken strip
  // has to go over some of them again.
  EXPECT_EQ(draws()[0].primitive_count, 19u);
  // The box vertices stay in the frame's own coordinates, as the z of -3 and 3 below shows, and
  // the transform recorded with the draw places them.
  EXPECT_EQ(draws()[0].world.m[3][0], 5.0f);
  const auto first = draws()[0].vertex(0), fifth = draws()[0].vertex(5), last = draws()[0].vertex(19);
  EXPECT_EQ(first.position.z, -3.0f);
  EXPECT_EQ(fifth.position.z, 3.0f);
  EXPECT_EQ(last.position.x, 1.0f);
  EXPECT_EQ(last.position.y, -2.0f);
  EXPECT_EQ(last.position.z, -3.0f);
  EXPECT_EQ(draws()[1].primitive_type, PT_LINELIST);
  // The drop line is drawn under an identity world transform, with its ends already in world
  // space.
  EXPECT_EQ(draws()[1].world.m[3][0], 0.0f);
  EXPECT_EQ(draws()[1].world.m[0][0], 1.0f);
  const auto top = draws()[1].vertex(0), bottom = draws()[1].vertex(1);
  EXPECT_EQ(top.position.x, 5.0f);
  EXPECT_EQ(top.position.y, 6.0f);
  EXPECT_EQ(top.position.z, 7.0f);
  // The depth counts from world y = 0, not from the frame's height of 6.
  EXPECT_EQ(bottom.position.y, -10.0f);
  EXPECT_EQ(bottom.diffuse, ca);
  mat4 after;
  // The call replaces the world transform for its second draw and must put the frame back, or
  // whatever is drawn next would lose its place.
  device->get_transform(TS_WORLD, &after);
  EXPECT_EQ(after.m[3][1], 6.0f);
  EXPECT_EQ(after.m[0][2], frame.m[0][2]);
}

// ---------------------------------------------------------------- images

namespace {

struct image_vertex {
  float x, y, u, v;
};

}  // namespace

// Checks where each image call puts its corners, which texture coordinate each corner gets, and
// which texture and sampler state the calls leave behind. The texture's contents don't matter, as
// coordinates are read and not pixels.
TEST_F(overlay_draws, images_on_rectangles_and_turned_quads) {
  gfx_texture* t = nullptr;
  ASSERT_EQ(device->create_texture(4, 4, 1, 0, FMT_A8R8G8B8, POOL_MANAGED, &t), S_OK);
  auto quad = [&](size_t draw) {
    std::vector<image_vertex> out;
    for (const auto& v : draws()[draw].expanded()) out.push_back({v.position.x, v.position.y, v.tex[0].x, v.tex[0].y});
    return out;
  };
  auto expect_quad = [&](size_t draw, const std::vector<image_vertex>& want, const char* name) {
    const auto got = quad(draw);
    // Returns from the lambda alone, and keeps the loop below from reading past a short list.
    ASSERT_EQ(got.size(), 6u) << name;
    for (size_t i = 0; i < 6; ++i) {
      EXPECT_NEAR(got[i].x, want[i].x, 1e-6) << name << " vertex " << i;
      EXPECT_NEAR(got[i].y, want[i].y, 1e-6) << name << " vertex " << i;
      EXPECT_NEAR(got[i].u, want[i].u, 1e-6) << name << " vertex " << i;
      EXPECT_NEAR(got[i].v, want[i].v, 1e-6) << name << " vertex " << i;
    }
  };
  const float x1 = -0.5f, y1 = -0.25f, x2 = 0.5f, y2 = 0.75f;
  // v runs down the image while y runs up the view, so the lower edge y1 takes v = 1 and the upper
  // edge v = 0.
  const std::vector<image_vertex> whole = {{x1, y1, 0, 1}, {x2, y1, 1, 1}, {x2, y2, 1, 0},
                                           {x2, y2, 1, 0}, {x1, y2, 0, 0}, {x1, y1, 0, 1}};

  device->clear_recording();
  o->draw_image(x1, y1, x2, y2, 0xFF808080u, t);
  ASSERT_EQ(draws().size(), 1u);
  EXPECT_EQ(draws()[0].fvf, FVF_XYZ | FVF_DIFFUSE | FVF_TEX1);
  // Position 12, colour 4 and one pair of texture coordinates 8 bytes.
  EXPECT_EQ(draws()[0].stride, 24u);
  EXPECT_EQ(draws()[0].primitive_type, PT_TRIANGLELIST);
  EXPECT_EQ(draws()[0].primitive_count, 2u);
  EXPECT_EQ(draws()[0].textures[0], t);
  EXPECT_EQ(draws()[0].vertex(3).diffuse, 0xFF808080u);
  expect_quad(0, whole, "draw_image");
  // Starts out non-null, so the null expected below must have been written by the device:
  // draw_image unbinds its texture when done.
  gfx_base_texture* bound = t;
  device->get_texture(0, &bound);
  EXPECT_EQ(bound, nullptr);

  // Given upside down the image is upside down: the bottom row at the top.
  device->clear_recording();
  o->draw_image(x1, y2, x2, y1, 0xFFFFFFFFu, t);
  expect_quad(0, {{x1, y2, 0, 1}, {x2, y2, 1, 1}, {x2, y1, 1, 0}, {x2, y1, 1, 0}, {x1, y1, 0, 0}, {x1, y2, 0, 1}},
              "upside down");

  // Clipped to a window equal to the rectangle, or the fractions 0, 0, 1, 1:
  // the whole image.
  device->set_sampler_state(0, SAMP_ADDRESSU, TADDRESS_MIRROR);
  device->clear_recording();
  o->draw_image_clipped(x1, y1, x2, y2, x1, y1, x2, y2, 0xFFFFFFFFu, t);
  o->draw_image_fraction(x1, y1, x2, y2, 0, 0, 1, 1, 0xFFFFFFFFu, t);
  expect_quad(0, whole, "clipped to the whole");
  expect_quad(1, whole, "fraction of the whole");
  // Clamped while drawing, so that filtering at the border doesn't blend in the opposite edge of
  // the image.
  EXPECT_EQ(draws()[0].sampler_states[0][SAMP_ADDRESSU], TADDRESS_CLAMP);
  EXPECT_EQ(draws()[0].sampler_states[0][SAMP_ADDRESSV], TADDRESS_CLAMP);
  uint32_t address = 0;
  device->get_sampler_state(0, SAMP_ADDRESSU, &address);
  // The calls leave wrap behind, not the mirror mode set before them. A caller that needs another
  // mode has to set it again afterwards.
  EXPECT_EQ(address, TADDRESS_WRAP);

  // A window on the right half and the upper half: u from 0.5, v from 0.
  device->clear_recording();
  // The window's lower left corner is halfway across and halfway up: u = (0 + 0.5) / 1 = 0.5 and v
  // = 1 - (0.25 + 0.25) / 1 = 0.5. The fractions in the next call name the same corner, so both
  // calls share one expected quad.
  o->draw_image_clipped(x1, y1, x2, y2, 0.0f, 0.25f, x2, y2, 0xFFFFFFFFu, t);
  o->draw_image_fraction(x1, y1, x2, y2, 0.5f, 0.5f, 1.0f, 1.0f, 0xFFFFFFFFu, t);
  const std::vector<image_vertex> corner = {{0, 0.25f, 0.5f, 0.5f}, {x2, 0.25f, 1, 0.5f}, {x2, y2, 1, 0},
                                            {x2, y2, 1, 0},         {0, y2, 0.5f, 0},       {0, 0.25f, 0.5f, 0.5f}};
  expect_quad(0, corner, "clipped to a corner");
  expect_quad(1, corner, "fraction of a corner");

  // Turned images: corner k at a + pi/4 + k pi/2, y stretched by 4/3.
  const float cx = 0.1f, cy = 0.2f, r = 0.3f;
  auto at = [&](float a) { return std::pair<float, float>{cx + r * std::cos(a), cy + q * r * std::sin(a)}; };
  device->clear_recording();
  o->draw_rotated_image(cx, cy, r, 0, 0xFFFFFFFFu, t);
  o->draw_rotated_image(cx, cy, r, pi / 2, 0xFFFFFFFFu, t);
  // r is the distance to a corner, not half a side. Corner 0 of the upright image lies 0.3 *
  // cos(pi / 4), about 0.212, to the right and 4/3 of that, about 0.283, up. The others follow
  // counter-clockwise.
  const auto c0 = at(pi / 4), c1 = at(3 * pi / 4), c2 = at(5 * pi / 4), c3 = at(7 * pi / 4);
  expect_quad(0, {{c0.first, c0.second, 1, 0}, {c1.first, c1.second, 0, 0}, {c2.first, c2.second, 0, 1},
                  {c2.first, c2.second, 0, 1}, {c3.first, c3.second, 1, 1}, {c0.first, c0.second, 1, 0}},
              "upright turned image");
  // A quarter turn counter-clockwise: the image's top right goes to the upper left.
  const auto turned = quad(1);
  // The texture coordinates stay with the corner while its position turns, so the first vertex
  // still shows the image's top right.
  EXPECT_EQ(turned[0].u, 1.0f);
  EXPECT_EQ(turned[0].v, 0.0f);
  EXPECT_LT(turned[0].x, cx);
  EXPECT_GT(turned[0].y, cy);

  device->clear_recording();
  o->draw_rotated_image_rect(cx, cy, 0.1f, 0.2f, 0, 0xFFFFFFFFu, t);
  const float vy = q * 0.2f;
  // The upper edge takes v = 1 here and the lower v = 0, the opposite of draw_image and
  // draw_rotated_image. Swapping one call for another turns the picture over.
  expect_quad(0, {{cx + 0.1f, cy + vy, 1, 1}, {cx + 0.1f, cy - vy, 1, 0}, {cx - 0.1f, cy - vy, 0, 0},
                  {cx + 0.1f, cy + vy, 1, 1}, {cx - 0.1f, cy - vy, 0, 0}, {cx - 0.1f, cy + vy, 0, 1}},
              "turned image rectangle");
  t->release();
}

// ---------------------------------------------------------------- GDI outlines

TEST(overlay_gdi_outlines, paths_on_a_640_by_480_picture) {
  // Needs no device or fixture: the gdi_ methods draw on the canvas passed to them.
  overlay* o = new overlay;
  canvas dc;
  // On this size a view unit is 320 pixels across and 240 down, with y turned over: x = -0.5 falls
  // on column 160 and y = 0.5 on row 120.
  ASSERT_TRUE(dc.create(640, 480));
  dc.select_pen({pen_style::solid, 1, rgb(255, 255, 255)});
  const colorref white = rgb(255, 255, 255), black = rgb(0, 0, 0);

  o->gdi_draw_rect(-0.5f, -0.5f, 0.5f, 0.5f, &dc);
  EXPECT_EQ(dc.get_pixel(160, 240), white);  // the left edge
  EXPECT_EQ(dc.get_pixel(480, 300), white);  // the right edge
  EXPECT_EQ(dc.get_pixel(320, 120), white);  // the top edge (y = 0.5)
  EXPECT_EQ(dc.get_pixel(320, 360), white);
  EXPECT_EQ(dc.get_pixel(320, 240), black);  // inside
  // The path ends at pixel (160, 360), the corner (-0.5, -0.5), so the outline is closed. The
  // canvas keeps this position after the call.
  EXPECT_EQ(dc.current_position().x, 160);
  EXPECT_EQ(dc.current_position().y, 360);

  // The pointer ends at its tip, 4/3 x 2 x 0.3 above the centre at heading 0.
  dc.clear(black);
  o->gdi_draw_pointer(0, 0, 0.3f, 2, 0, &dc);
  EXPECT_EQ(dc.current_position().x, 320);
  // 4/3 * 2 * 0.3 is 0.8, about row 48. Using gdi_y for the expected row keeps the rounding the
  // same on both sides.
  EXPECT_EQ(dc.current_position().y, overlay::gdi_y(q * 2 * 0.3f));
  EXPECT_EQ(dc.get_pixel(320, overlay::gdi_y(q * 2 * 0.3f)), white);

  // The slim triangle has its point at the centre and its base behind it.
  dc.clear(black);
  o->gdi_draw_triangle(0, 0, 0.5f, 0, &dc);
  EXPECT_EQ(dc.get_pixel(320, 240), white);
  // The cosine of 2.88 is about -0.966, so the base lies some 0.644 below the centre, near row
  // 394.
  const int base_y = overlay::gdi_y(q * 0.5f * std::cos(2.88f));
  EXPECT_GT(base_y, 240);
  EXPECT_EQ(dc.get_pixel(320, base_y), white);
  EXPECT_EQ(dc.current_position().x, 320);

  // The turned rectangle at a quarter turn: half width along y now.
  dc.clear(black);
  o->gdi_draw_rotated_rect(0, 0, 0.25f, 0.125f, pi / 2, &dc);
  // The half height of 0.125 now runs along x without a stretch, 40 pixels from the centre. The
  // half width of 0.25 runs along y and becomes 0.333 with the 4/3, 80 pixels up.
  EXPECT_EQ(dc.get_pixel(overlay::gdi_x(0.125f), 240), white);
  EXPECT_EQ(dc.get_pixel(320, overlay::gdi_y(q * 0.25f)), white);
  // The centre stays black because the method draws an outline and doesn't fill it.
  EXPECT_EQ(dc.get_pixel(320, 240), black);
  delete o;
}
