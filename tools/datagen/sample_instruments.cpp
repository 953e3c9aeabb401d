#include "tools/datagen/sample_instruments.h"

#include <cmath>
#include <cstdio>

#include "platform/canvas/canvas.h"
#include "platform/math/math.h"
#include "platform/xfile/x_writer.h"
#include "tools/datagen/mesh_normals.h"
#include "tools/datagen/output_files.h"
#include "tools/datagen/sample_models.h"
#include "tools/datagen/texture_canvas.h"

namespace {

// Model units: a round dial has radius 1, a display window is 2 wide and
// 0.8 high, both in the plane z = 0 facing -z (towards the pilot); the panel
// file scales them onto the board.
constexpr float dial_radius = 1.0f;
constexpr float display_half_width = 1.0f;
constexpr float display_half_height = 0.4f;
// Needles stand this far in front of the face.
constexpr float needle_lift = 0.08f;
constexpr int face_pixels = 256;

// What a moving part looks like: a dial hand, a compass card with its
// north mark, a deviation bar across the face, a glide-slope bar, a warning
// flag, a small triangle at the rim, a lever standing out of the face
// towards the pilot (it tilts up and down), or a square lamp.
enum class needle_shape { pointer, card, vertical_bar, horizontal_bar, flag, marker, lever, lamp };

struct needle_spec {
  // Gauge-source range and the needle angle (radians about the face's z
  // axis; a positive angle turns anticlockwise as the pilot sees it), or the
  // travel of a sliding part (x the instrument's motion scale).
  float min_value, max_value, min_angle, max_angle;
  float length;
  float red, green, blue;
  needle_shape shape = needle_shape::pointer;
  // Place on the face, dial radii (chained parts: on their parent part).
  float x = 0, y = 0;
};

struct scale_mark {
  float value;  // in the needle's units
  const char* text;
};

struct gauge_spec {
  const char* name;
  int32_t type;
  const char* label;
  std::vector<needle_spec> needles;
  // Numbered marks of the face, placed by needle 0's range; none for a
  // digital read-out.
  std::vector<scale_mark> marks;
  int32_t minor_ticks;  // between neighbouring marks
};

constexpr int32_t dive_type = 53;
constexpr int32_t wind_readout_type = 112;
constexpr float sweep = 2.4f;  // the usual dial sweeps from +2.4 to -2.4 rad
constexpr float full_turn = 6.2831855f;

needle_spec pointer(float min_value, float max_value, float min_angle = sweep, float max_angle = -sweep) {
  return {min_value, max_value, min_angle, max_angle, 0.85f, 0.95f, 0.95f, 0.9f};
}

needle_spec lamp() { return {0, 1, 0, 0, 0.2f, 1.0f, 0.6f, 0.1f}; }

// The dive lever: the ballast flow from -1 (flood) to 1 (blow) tilts it
// from 0.7 rad down to 0.7 rad up, so its knob, 0.8 dial radii out of the
// face, travels half a radius either way along the face's slot.
constexpr float lever_tilt = 0.7f;
constexpr float lever_length = 0.8f;
needle_spec dive_lever() {
  return {-1, 1, -lever_tilt, lever_tilt, lever_length, 0.95f, 0.75f, 0.2f, needle_shape::lever};
}
// The dive gauge's lamps, lit while the tanks flood (blue, low) and while
// they are blown (white, high), at the right of the slot.
needle_spec flood_lamp() { return {0, 1, 0, 0, 0.09f, 0.3f, 0.6f, 1.0f, needle_shape::lamp, 0.55f, -0.5f}; }
needle_spec blow_lamp() { return {0, 1, 0, 0, 0.09f, 1.0f, 0.95f, 0.7f, needle_shape::lamp, 0.55f, 0.5f}; }

// The dial scale of the sample panels is below 0.25, so sliding parts move
// ten times their instrument scale per unit: 0.03 is 0.3 dial radii.
constexpr float bar_travel = 0.03f;

// A card turning with `value` so that the value's mark stands at the top.
needle_spec card() { return {0, full_turn, 0, full_turn, 0.95f, 0.95f, 0.95f, 0.9f, needle_shape::card}; }
// A bar sliding over +-`span` of its value, `shape` across or up and down.
needle_spec bar(float span, needle_shape shape) {
  return {-span, span, -bar_travel, bar_travel, 0.8f, 0.95f, 0.2f, 0.9f, shape};
}
// A warning flag: face-on at "no signal" (2.26), edge-on when received
// (4.21) and tipped the other way at FROM (0).
needle_spec flag(float x, float y) {
  return {2.26f, 4.21f, 0, 1.5708f, 0.12f, 0.9f, 0.15f, 0.1f, needle_shape::flag, x, y};
}

const std::vector<gauge_spec>& gauges() {
  static const std::vector<gauge_spec> list = {
      {"speed", 8, "KNOTS", {pointer(0, 61.7f)}, {{0, "0"}, {15.4f, "30"}, {30.8f, "60"}, {46.3f, "90"}, {61.7f, "120"}}, 2},
      {"rpm", 1, "RPM x100", {pointer(0, 3000), lamp()}, {{0, "0"}, {1000, "10"}, {2000, "20"}, {3000, "30"}}, 4},
      {"fuel", 9, "FUEL", {pointer(0, 1, 1.2f, -1.2f)}, {{0, "E"}, {0.5f, "1/2"}, {1, "F"}}, 1},
      {"depth", 51, "DEPTH M", {pointer(0, 50)}, {{0, "0"}, {10, "10"}, {20, "20"}, {30, "30"}, {40, "40"}, {50, "50"}}, 1},
      {"comp", 13, "", {pointer(0, full_turn, 0, -full_turn)}, {{0, "N"}, {1.5708f, "E"}, {3.1416f, "S"}, {4.7124f, "W"}}, 2},
      {"alt", 10, "ALT FT x100", {pointer(0, 304.8f, 0, -full_turn)},
       {{0, "0"}, {61, "2"}, {122, "4"}, {183, "6"}, {244, "8"}}, 1},
      // Thousands of feet a minute over a source in m/s.
      {"vsi", 11, "FT/MIN x1000", {pointer(-10.16f, 10.16f, 3.07f, 0.07f)},
       {{-10.16f, "2"}, {-5.08f, "1"}, {0, "0"}, {5.08f, "1"}, {10.16f, "2"}}, 1},
      // The bank disc, and a pitch bar of +-20 degrees hung on it.
      {"horiz", 15, "ATTITUDE",
       {pointer(-3.1416f, 3.1416f, -3.1416f, 3.1416f), bar(0.35f, needle_shape::horizontal_bar)}, {}, 0},
      {"turn", 16, "TURN", {pointer(-0.1f, 0.1f, 0.6f, -0.6f)}, {{-0.05f, "L"}, {0.05f, "R"}}, 0},
      {"flaps", 30, "FLAPS", {pointer(0, 1, 0.6f, -0.6f)}, {{0, "UP"}, {1, "DN"}}, 1},
      {"gear", 33, "GEAR", {pointer(0, 10, 0.6f, -0.6f), lamp()}, {{0, "UP"}, {10, "DN"}}, 0},
      // The card carries the compass marks; the needle points at the beacon
      // relative to the nose.
      {"adf", 23, "ADF", {card(), pointer(-3.1416f, 3.1416f, -3.1416f, 3.1416f)}, {}, 0},
      // Card, course pointer on it, deviation bar on the pointer (+-10
      // degrees), glide-slope bar (+-0.7 degrees), the signal and TO/FROM
      // flags and the waypoint marker.
      {"hsi", 29, "HSI",
       {card(), pointer(-3.1416f, 3.1416f, -3.1416f, 3.1416f), bar(0.1745f, needle_shape::vertical_bar),
        bar(0.0122f, needle_shape::horizontal_bar), flag(-0.5f, 0.45f), flag(0.5f, 0.45f),
        {-3.1416f, 3.1416f, -3.1416f, 3.1416f, 0.95f, 0.3f, 0.8f, 1.0f, needle_shape::marker}},
       {}, 0},
      {"rotor", 20, "ROTOR RPM", {pointer(0, 52.36f)}, {{0, "0"}, {20.94f, "200"}, {41.89f, "400"}, {52.36f, "500"}}, 1},
      {"torq", 21, "TORQUE %", {pointer(0, 10000)}, {{0, "0"}, {5000, "50"}, {10000, "100"}}, 4},
      // The submarine's: the lever that floods and blows the ballast tanks,
      // and the air left in them (1 blown, 0 flooded).
      {"dive", dive_type, "DIVE", {dive_lever(), flood_lamp(), blow_lamp()}, {}, 0},
      {"ballast", 54, "TANK AIR %", {pointer(0, 1, 1.8f, -1.8f)}, {{0, "0"}, {0.5f, "50"}, {1, "100"}}, 4},
      {"dgspeed", 102, "SPEED KT", {}, {}, 0},
      {"dgdepth", 107, "DEPTH M", {}, {}, 0},
      {"dgclock", 108, "TIME", {}, {}, 0},
      {"dgalt", 115, "ALT FT", {}, {}, 0},
      {"dgcomp", 101, "HEADING", {}, {}, 0},
      {"dgballast", 113, "TANK AIR %", {}, {}, 0},
      {"dgflow", 114, "FLOW", {}, {}, 0},
      {"dgwind", wind_readout_type, "APPARENT WIND", {}, {}, 0},
      {"dgazipod1", 116, "AZIPOD 1", {}, {}, 0},
      {"dgazipod2", 117, "AZIPOD 2", {}, {}, 0},
      {"dgthrust1", 118, "BOW THRUSTER", {}, {}, 0},
      {"dgsink", 110, "CLIMB M/S", {}, {}, 0},
  };
  return list;
}

bool is_digital(const gauge_spec& g) { return g.type > 100 && g.type < 200; }

// ---------------------------------------------------------------- faces

// A canvas picture into an A8R8G8B8 image (both are rows top first).
image picture_of(const canvas& c) {
  image img = make_argb_picture(static_cast<uint32_t>(c.width()), static_cast<uint32_t>(c.height()));
  if (img.empty()) return img;
  for (int32_t y = 0; y < c.height(); ++y)
    for (int32_t x = 0; x < c.width(); ++x) {
      const uint32_t p = c.pixels()[static_cast<size_t>(y) * static_cast<size_t>(c.pitch() / 4) + static_cast<size_t>(x)];
      put_texel(img, static_cast<uint32_t>(x), static_cast<uint32_t>(y), 0xFF000000u | (p & 0xFFFFFFu));
    }
  return img;
}

canvas_font face_font(int32_t height, bool bold) {
  font_desc d;
  d.height = -height;
  d.weight = bold ? FW_BOLD : FW_NORMAL;
  set_font_face(d, "DejaVu Sans");
  canvas_font f;
  f.create(d);
  return f;
}

// The face point at `radius` (0..1 of the face) in the needle direction of
// `angle`: the needle points up at 0 and turns anticlockwise with the angle.
canvas_point face_point(float angle, float radius) {
  const float c = 0.5f * face_pixels;
  return {static_cast<int32_t>(std::lround(c - radius * c * std::sin(angle))),
          static_cast<int32_t>(std::lround(c - radius * c * std::cos(angle)))};
}

float angle_of(const needle_spec& n, float value) {
  return n.min_angle + (n.max_angle - n.min_angle) * (value - n.min_value) / (n.max_value - n.min_value);
}

void tick(canvas& c, float angle, float inner, int32_t width) {
  c.select_pen({pen_style::solid, width, rgb(235, 235, 225)});
  const canvas_point a = face_point(angle, inner), b = face_point(angle, 0.95f);
  c.move_to(a.x, a.y);
  c.line_to(b.x, b.y);
}

void centred_text(canvas& c, canvas_point at, const char* text, const canvas_font& font, colorref colour) {
  c.select_font(font);
  c.set_text_color(colour);
  c.set_bk_mode(bk_mode::transparent);
  const canvas_rect box{at.x - 80, at.y - 20, at.x + 80, at.y + 20};
  c.draw_text(text, box, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

// The dive gauge's face: a slot up the middle that the lever's knob
// travels, BLOW at its top end and FILL at its bottom, the name at the left.
void paint_lever_face(canvas& c, const gauge_spec& g) {
  const int32_t mid = face_pixels / 2;
  // The knob's travel either way from the middle, in face pixels, and a margin.
  const auto reach = static_cast<int32_t>(std::lround(mid * (lever_length * std::sin(lever_tilt) + 0.08f)));
  c.select_pen({pen_style::solid, 2, rgb(90, 90, 96)});
  c.select_brush({brush_style::solid, rgb(6, 6, 8)});
  c.rectangle(mid - 8, mid - reach, mid + 8, mid + reach);
  for (const int32_t y : {mid - reach, mid, mid + reach}) {
    c.select_pen({pen_style::solid, 3, rgb(235, 235, 225)});
    c.move_to(mid - 22, y);
    c.line_to(mid - 12, y);
  }
  const canvas_font words = face_font(24, true);
  centred_text(c, {mid, mid - reach - 22}, "BLOW", words, rgb(240, 240, 230));
  centred_text(c, {mid, mid + reach + 22}, "FILL", words, rgb(120, 180, 255));
  centred_text(c, {mid - 70, mid}, g.label, face_font(18, false), rgb(200, 200, 190));
}

image paint_dial_face(const gauge_spec& g) {
  canvas c;
  if (!c.create(face_pixels, face_pixels)) return {};
  c.set_shape_antialias(true);
  c.clear(rgb(20, 20, 22));
  if (g.type == 15) {
    // The attitude face: sky over ground, the horizon across the middle.
    c.select_pen({pen_style::null, 0, 0});
    c.select_brush({brush_style::solid, rgb(40, 110, 200)});
    c.rectangle(0, 0, face_pixels, face_pixels / 2);
    c.select_brush({brush_style::solid, rgb(120, 75, 35)});
    c.rectangle(0, face_pixels / 2, face_pixels, face_pixels);
    c.select_pen({pen_style::solid, 3, rgb(245, 245, 245)});
    c.move_to(0, face_pixels / 2);
    c.line_to(face_pixels, face_pixels / 2);
  }
  if (!g.needles.empty() && g.marks.size() >= 2) {
    const needle_spec& n = g.needles[0];
    for (size_t k = 0; k + 1 < g.marks.size(); ++k) {
      const float a = g.marks[k].value, b = g.marks[k + 1].value;
      for (int32_t m = 1; m <= g.minor_ticks; ++m)
        tick(c, angle_of(n, a + (b - a) * static_cast<float>(m) / static_cast<float>(g.minor_ticks + 1)), 0.85f, 2);
    }
    const canvas_font numbers = face_font(26, true);
    for (const scale_mark& m : g.marks) {
      tick(c, angle_of(n, m.value), 0.75f, 4);
      centred_text(c, face_point(angle_of(n, m.value), 0.56f), m.text, numbers, rgb(240, 240, 230));
    }
  }
  if (g.type == dive_type) {
    paint_lever_face(c, g);
    return picture_of(c);
  }
  if (g.label[0]) centred_text(c, {face_pixels / 2, face_pixels * 3 / 4}, g.label, face_font(18, false), rgb(200, 200, 190));
  return picture_of(c);
}

image paint_display_face(const gauge_spec& g) {
  canvas c;
  if (!c.create(face_pixels, face_pixels * 2 / 5)) return {};
  c.clear(rgb(8, 18, 12));
  c.select_pen({pen_style::solid, 2, rgb(60, 70, 64)});
  c.select_brush({brush_style::null, 0});
  c.rectangle(1, 1, c.width() - 1, c.height() - 1);
  c.select_font(face_font(14, false));
  c.set_text_color(rgb(120, 170, 140));
  c.set_bk_mode(bk_mode::transparent);
  c.text_out(8, 4, g.label);
  return picture_of(c);
}

// ---------------------------------------------------------------- models

x_material material(float r, float g, float b, const char* texture, float glow) {
  x_material m;
  m.diffuse = {r, g, b, 1};
  m.power = 30;
  m.specular = {0.2f, 0.2f, 0.2f, 1};
  m.emissive = {glow * r, glow * g, glow * b, 1};
  m.texture_file = texture;
  return m;
}

void add_quad(x_mesh& m, vec3 a, vec3 b, vec3 c, vec3 d, vec2 ta, vec2 tb, vec2 tc, vec2 td, uint32_t mat) {
  add_face(m, {add_vertex(m, a, ta), add_vertex(m, b, tb), add_vertex(m, c, tc), add_vertex(m, d, td)}, {0, 0, -1}, mat);
}

x_scene make_dial_model(const gauge_spec& g) {
  x_scene s;
  x_mesh m;
  m.name = "dial";
  m.materials.push_back(material(1, 1, 1, "face.png", 0.35f));
  m.materials.push_back(material(0.3f, 0.3f, 0.32f, "", 0.1f));
  if (is_digital(g)) {
    const float w = display_half_width, h = display_half_height, r = 0.08f;
    add_quad(m, {-w, -h, 0}, {w, -h, 0}, {w, h, 0}, {-w, h, 0}, {0, 1}, {1, 1}, {1, 0}, {0, 0}, 0);
    // A bezel round the window, a little towards the pilot.
    const vec3 in[4] = {{-w, -h, -0.01f}, {w, -h, -0.01f}, {w, h, -0.01f}, {-w, h, -0.01f}};
    const vec3 out[4] = {{-w - r, -h - r, -0.01f}, {w + r, -h - r, -0.01f}, {w + r, h + r, -0.01f}, {-w - r, h + r, -0.01f}};
    for (int k = 0; k < 4; ++k)
      add_quad(m, out[k], out[(k + 1) % 4], in[(k + 1) % 4], in[k], {0, 0}, {1, 0}, {1, 1}, {0, 1}, 1);
  } else {
    constexpr int segments = 48;
    const uint32_t centre = add_vertex(m, {0, 0, 0}, {0.5f, 0.5f});
    for (int k = 0; k < segments; ++k) {
      const float a0 = full_turn * static_cast<float>(k) / segments, a1 = full_turn * static_cast<float>(k + 1) / segments;
      const vec3 p0{dial_radius * std::cos(a0), dial_radius * std::sin(a0), 0};
      const vec3 p1{dial_radius * std::cos(a1), dial_radius * std::sin(a1), 0};
      add_face(m, {centre, add_vertex(m, p0, {0.5f + 0.5f * p0.x, 0.5f - 0.5f * p0.y}),
                   add_vertex(m, p1, {0.5f + 0.5f * p1.x, 0.5f - 0.5f * p1.y})},
               {0, 0, -1}, 0);
      const float r = 1.12f * dial_radius;
      add_quad(m, {r * std::cos(a0), r * std::sin(a0), -0.01f}, {r * std::cos(a1), r * std::sin(a1), -0.01f},
               {p1.x, p1.y, -0.01f}, {p0.x, p0.y, -0.01f}, {0, 0}, {1, 0}, {1, 1}, {0, 1}, 1);
    }
  }
  x_add_mesh(s, std::move(m), x_none);
  add_missing_normals(s);
  return s;
}

// The moving parts, each in the needle frame's plane facing the pilot.
x_scene make_needle_model(const needle_spec& n) {
  x_scene s;
  x_mesh m;
  m.name = "needle";
  m.materials.push_back(material(n.red, n.green, n.blue, "", 0.6f));
  m.materials.push_back(material(0.95f, 0.2f, 0.1f, "", 0.6f));
  auto rect = [&m](float x0, float y0, float x1, float y1, uint32_t mat) {
    add_quad(m, {x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}, {0, 1}, {1, 1}, {1, 0}, {0, 0}, mat);
  };
  switch (n.shape) {
    case needle_shape::pointer: {
      // Tapered from just behind the hub to `length` up the face.
      const float root = 0.06f, tip = 0.015f;
      add_quad(m, {-root, -0.15f, 0}, {root, -0.15f, 0}, {tip, n.length, 0}, {-tip, n.length, 0}, {0, 1}, {1, 1},
               {1, 0}, {0, 0}, 0);
      rect(-0.1f, -0.1f, 0.1f, 0.1f, 0);
      break;
    }
    case needle_shape::card: {
      // Ticks every 30 degrees, long at the four points; north in red.
      for (int k = 0; k < 12; ++k) {
        const float a = full_turn * static_cast<float>(k) / 12.0f;
        const float inner = k % 3 == 0 ? 0.62f : 0.75f, half = 0.025f;
        const float c = std::cos(a), sn = std::sin(a);
        // Angle a clockwise from the top: (sin a, cos a).
        const vec3 p0{sn * inner - c * half, c * inner + sn * half, 0}, p1{sn * inner + c * half, c * inner - sn * half, 0};
        const vec3 p2{sn * n.length + c * half, c * n.length - sn * half, 0};
        const vec3 p3{sn * n.length - c * half, c * n.length + sn * half, 0};
        add_quad(m, p0, p1, p2, p3, {0, 1}, {1, 1}, {1, 0}, {0, 0}, k == 0 ? 1u : 0u);
      }
      add_face(m, {add_vertex(m, {0.1f, 0.45f, 0}, {1, 1}), add_vertex(m, {0, 0.6f, 0}, {0.5f, 0}),
                   add_vertex(m, {-0.1f, 0.45f, 0}, {0, 1})},
               {0, 0, -1}, 1);
      break;
    }
    case needle_shape::vertical_bar: rect(-0.025f, -0.45f, 0.025f, 0.45f, 0); break;
    case needle_shape::horizontal_bar: rect(-0.45f, -0.025f, 0.45f, 0.025f, 0); break;
    case needle_shape::flag: rect(-n.length, -0.5f * n.length, n.length, 0.5f * n.length, 1); break;
    case needle_shape::lever: {
      // A shaft out of the face along -z with a knob across its end, facing
      // the pilot; the shaft shows its sides once the lever tilts.
      const float shaft = 0.05f, knob_x = 0.24f, knob_y = 0.11f, l = -n.length;
      for (const float side : {-1.0f, 1.0f})
        add_face(m, {add_vertex(m, {-shaft, side * shaft, 0}, {0, 1}), add_vertex(m, {shaft, side * shaft, 0}, {1, 1}),
                     add_vertex(m, {shaft, side * shaft, l}, {1, 0}), add_vertex(m, {-shaft, side * shaft, l}, {0, 0})},
                 {0, side, 0}, 0);
      add_quad(m, {-knob_x, -knob_y, l}, {knob_x, -knob_y, l}, {knob_x, knob_y, l}, {-knob_x, knob_y, l}, {0, 1}, {1, 1},
               {1, 0}, {0, 0}, 0);
      rect(-0.12f, -0.12f, 0.12f, 0.12f, 0);
      break;
    }
    case needle_shape::lamp: rect(-n.length, -n.length, n.length, n.length, 0); break;
    case needle_shape::marker:
      add_face(m, {add_vertex(m, {0.07f, n.length, 0}, {1, 0}), add_vertex(m, {-0.07f, n.length, 0}, {0, 0}),
                   add_vertex(m, {0, n.length - 0.12f, 0}, {0.5f, 1})},
               {0, 0, -1}, 0);
      break;
  }
  x_add_mesh(s, std::move(m), x_none);
  add_missing_normals(s);
  return s;
}

// instrument.cfg: positional numbers, each followed by a word.
std::string instrument_cfg(const gauge_spec& g) {
  std::string text;
  char line[160];
  if (is_digital(g)) {
    // Text centre, spare, size, then red, green, blue, alpha and bold. The
    // wind's two lines stand higher and smaller, inside the window.
    const bool two_lines = g.type == wind_readout_type;
    std::snprintf(line, sizeof line,
                  "0 text_x\n%g text_y\n0 spare\n%d text_size\n120 red\n255 green\n150 blue\n255 alpha\n1 bold\n",
                  two_lines ? 0.2 : -0.08, two_lines ? 7 : 11);
    return line;
  }
  std::snprintf(line, sizeof line, "%d needles\n", static_cast<int>(g.needles.size()));
  text += line;
  for (const needle_spec& n : g.needles) {
    std::snprintf(line, sizeof line, "%g x\n%g y\n%g z\n1 scale\n%g min_value\n%g max_value\n%g min_angle\n%g max_angle\n",
                  static_cast<double>(n.x), static_cast<double>(n.y), static_cast<double>(-needle_lift),
                  static_cast<double>(n.min_value), static_cast<double>(n.max_value),
                  static_cast<double>(n.min_angle), static_cast<double>(n.max_angle));
    text += line;
  }
  return text;
}

bool write_model(const std::string& path, const x_scene& scene) {
  if (x_write_scene_file(path.c_str(), scene, x_write_format::text)) return true;
  std::fprintf(stderr, "cannot write %s\n", path.c_str());
  return false;
}

bool write_instrument(const std::string& run, const gauge_spec& g) {
  const std::string folder = run + "/instruments/" + g.name;
  const std::string cfg = instrument_cfg(g);
  if (!fs_create_directories(folder)) {
    std::fprintf(stderr, "cannot make %s\n", folder.c_str());
    return false;
  }
  bool ok = write_output_file(folder + "/instrument.cfg", cfg.data(), cfg.size()) &&
            write_picture(folder + "/face.png", is_digital(g) ? paint_display_face(g) : paint_dial_face(g),
                          image_file_format::png) &&
            write_model(folder + "/dial.x", make_dial_model(g));
  for (size_t k = 0; ok && k < g.needles.size(); ++k)
    ok = write_model(folder + "/needle" + std::to_string(k) + ".x", make_needle_model(g.needles[k]));
  return ok;
}

}  // namespace

const std::vector<sample_instrument>& sample_instrument_list() {
  static const std::vector<sample_instrument> list = [] {
    std::vector<sample_instrument> out;
    for (const gauge_spec& g : gauges()) out.push_back({g.name, g.type});
    return out;
  }();
  return list;
}

bool write_sample_instruments(const std::string& run) {
  for (const gauge_spec& g : gauges())
    if (!write_instrument(run, g)) return false;
  return true;
}
