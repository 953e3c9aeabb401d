/*
 * Builds the scenes for six of the sample vehicles and for the two sample weapons out of coloured
 * boxes and tubes. Each maker lists its shapes in a table in model space and hands it to model_of,
 * which gives each row a frame at the row's centre and a mesh around it, then fills in normals
 * once the meshes are in. The rocket alone skips that path, because its frame must stay at the
 * origin. Nothing is shared between calls but constants, so the makers can run in any order.
 * Several sizes here are repeated in the fleet's settings, elements, lamps and box files, and have
 * to change together with them.
 */
#include "tools/datagen/sample_fleet.h"

#include <cmath>
#include <string>

#include "platform/math/math.h"
#include "platform/xfile/x_writer.h"
#include "tools/datagen/mesh_normals.h"
#include "tools/datagen/sample_models.h"

namespace {

// Alpha defaults to 1, so a colour given as three numbers is opaque; glass passes 0.4 as its
// fourth.
struct colour {
  float r, g, b, a = 1;
};

// Only the diffuse colour and its alpha vary between parts; the highlight is the same weak grey
// for all, and nothing glows.
x_material plain(colour c) {
  x_material m;
  m.diffuse = {c.r, c.g, c.b, c.a};
  m.power = 20;
  m.specular = {0.3f, 0.3f, 0.3f, 1};
  m.emissive = {0, 0, 0, 1};
  return m;
}

// `lo` must hold the smaller coordinate on each axis: the normals are fixed, so swapped corners
// would make them point into the box.
void box_faces(x_mesh& m, vec3 lo, vec3 hi) {
  vec3 c[8];
  // The bits of the index choose the corner: bit 0 takes the high x, bit 1 the high y, bit 2 the
  // high z. Corner 5 (binary 101) is thus high x, low y, high z.
  for (int i = 0; i < 8; ++i) c[i] = {(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z};
  const int sides[6][4] = {{0, 1, 3, 2}, {5, 4, 6, 7}, {4, 0, 2, 6}, {1, 5, 7, 3}, {4, 5, 1, 0}, {2, 3, 7, 6}};
  const vec3 normals[6] = {{0, 0, -1}, {0, 0, 1}, {-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}};
  for (int s = 0; s < 6; ++s) {
    // Each side gets four vertices of its own, 24 in all, so that sides meeting at an edge don't
    // share texture coordinates or a normal. On the four upright sides the first two corners are
    // the lower ones, which matches v = 1 in the table below.
    uint32_t v[4];
    const vec2 uv[4] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    for (int k = 0; k < 4; ++k) v[k] = add_vertex(m, c[sides[s][k]], uv[k]);
    add_face(m, {v[0], v[1], v[2], v[3]}, normals[s], 0);
  }
}

// A ring about the axis through `a` and `b` of radius r, capped at both
// ends: wheels, propellers, hulls, rotor hubs.
void tube_faces(x_mesh& m, vec3 a, vec3 b, float r, int segments = 12) {
  // The end centres must differ, since their difference is the only source of the direction.
  const vec3 axis = vec3_normalize(b - a);
  // The helper must not be parallel to the axis, or the cross product below vanishes. An upright
  // mast has axis.y = 1 and so takes the x axis; a road wheel, lying along x, takes the y axis.
  const vec3 helper = std::fabs(axis.y) < 0.9f ? vec3{0, 1, 0} : vec3{1, 0, 0};
  const vec3 u = vec3_normalize(vec3_cross(axis, helper)), w = vec3_cross(axis, u);
  std::vector<uint32_t> low, high, cap_a, cap_b;
  for (int i = 0; i < segments; ++i) {
    // With 12 segments each step is 30 degrees. Corners fall on the quarter turns, so a wheel of
    // radius 0.32 centred at 0.32 reaches exactly down to 0; a count not divisible by four would
    // lose that. At least three segments are needed to enclose a solid.
    const float t0 = 2 * math_pi * static_cast<float>(i) / static_cast<float>(segments);
    const float t1 = 2 * math_pi * static_cast<float>(i + 1) / static_cast<float>(segments);
    const vec3 d0 = u * std::cos(t0) + w * std::sin(t0), d1 = u * std::cos(t1) + w * std::sin(t1);
    // The flat's outward direction is halfway between its two edges, giving a faceted tube rather
    // than a smooth one.
    const vec3 mid = vec3_normalize(d0 + d1);
    const uint32_t p = add_vertex(m, a + d0 * r, {0, 1}), q = add_vertex(m, a + d1 * r, {1, 1});
    const uint32_t s = add_vertex(m, b + d1 * r, {1, 0}), t = add_vertex(m, b + d0 * r, {0, 0});
    add_face(m, {p, q, s, t}, mid, 0);
    // The caps have their own vertices, apart from the side's. Only the segment's first corner is
    // added, because its second is the first corner of the next segment.
    cap_a.push_back(add_vertex(m, a + d0 * r, {0.5f, 0.5f}));
    cap_b.push_back(add_vertex(m, b + d0 * r, {0.5f, 0.5f}));
  }
  // Both caps list their corners the same way round; the direction passed is what tells the two
  // ends apart.
  add_face(m, cap_a, axis * -1.0f, 0);
  add_face(m, cap_b, axis, 0);
}

enum class shape { box, tube };

// The tables below fill this by position, so the order of the fields matters. For a box, `a` is
// the low corner and `b` the high one, and the radius is 0 and unused.
struct part {
  const char* name;  // the part slot's text, or a plain name
  shape kind;
  vec3 a, b;         // box corners, or the tube's two end centres
  float radius;      // tubes, m
  colour c;
};

// One frame a part, each holding its mesh in the frame's own axes about
// the part's centre, so that a turning part turns about itself.
x_scene model_of(const part* parts, size_t count) {
  x_scene s;
  for (size_t i = 0; i < count; ++i) {
    const part& p = parts[i];
    // The corners are made relative to this centre and the frame's translation puts them back. The
    // tug's left "spropl" runs from y -2.3 to -2.1, so its frame stands at (-1.8, -2.2, -7.2),
    // where write_tug_elements puts the left azipod, and its mesh spans only 0.1 either way.
    const vec3 centre = (p.a + p.b) * 0.5f;
    const uint32_t f = x_add_frame(s, p.name, x_none, mat4_translation(centre.x, centre.y, centre.z));
    x_mesh m;
    // The face builders use material index 0, so the part's colour must be the mesh's first
    // material.
    m.materials.push_back(plain(p.c));
    if (p.kind == shape::box)
      box_faces(m, p.a - centre, p.b - centre);
    else
      tube_faces(m, p.a - centre, p.b - centre, p.radius);
    x_add_mesh(s, m, f);
  }
  add_missing_normals(s);
  return s;
}

constexpr colour white{0.92f, 0.92f, 0.9f}, red{0.75f, 0.15f, 0.12f}, dark{0.15f, 0.15f, 0.17f},
    grey{0.55f, 0.56f, 0.58f}, yellow{0.9f, 0.75f, 0.15f}, blue{0.15f, 0.3f, 0.65f}, glass{0.3f, 0.4f, 0.5f, 0.4f},
    orange{0.95f, 0.45f, 0.1f}, brown{0.45f, 0.3f, 0.15f};

}  // namespace

// Metres, body axes (x right, y up, z forward). Boats and the submarine
// float with their origin at the waterline; the land vehicles and the
// helicopter stand with their wheels or skids at y = 0, the airplane with
// its wheels at -plane_origin_height.

x_scene make_tug_model() {
  // The hull's 3.2 m half beam and 8 m half length and the bow's end at 9.5 are repeated in
  // write_tug_elements. The cabin roof at 4.3 and the deck at 1.3 carry the lamps that write_ship
  // places. The windows stand 0.05 m proud of the cabin's sides and front, so the surfaces don't
  // coincide there.
  const part parts[] = {
      {"hull", shape::box, {-3.2f, -2.0f, -8}, {3.2f, 1.2f, 8}, 0, red},
      {"bow", shape::box, {-2.2f, -1.2f, 8}, {2.2f, 1.2f, 9.5f}, 0, red},
      {"deck", shape::box, {-3.0f, 1.2f, -7.8f}, {3.0f, 1.3f, 7.8f}, 0, grey},
      {"cabin", shape::box, {-2.0f, 1.3f, 0}, {2.0f, 4.3f, 5}, 0, white},
      {"windows", shape::box, {-2.05f, 3.3f, 1}, {2.05f, 4.0f, 5.05f}, 0, glass},
      {"doorl", shape::box, {-2.1f, 1.4f, 1.5f}, {-2.0f, 3.2f, 2.5f}, 0, dark},
      {"stwheel", shape::tube, {0, 3.0f, 4.2f}, {0, 3.0f, 4.3f}, 0.3f, brown},
      {"mast", shape::tube, {0, 4.3f, 2}, {0, 7.5f, 2}, 0.12f, grey},
      {"radarl", shape::box, {-1.0f, 7.5f, 1.9f}, {1.0f, 7.7f, 2.1f}, 0, dark},
      {"spropl", shape::tube, {-1.8f, -2.3f, -7.2f}, {-1.8f, -2.1f, -7.2f}, 0.9f, yellow},
      {"spropr", shape::tube, {1.8f, -2.3f, -7.2f}, {1.8f, -2.1f, -7.2f}, 0.9f, yellow},
      {"thrott", shape::box, {0.4f, 2.8f, 4.2f}, {0.5f, 3.2f, 4.3f}, 0, dark},
  };
  return model_of(parts, std::size(parts));
}

x_scene make_monitor_base_model() {
  const part parts[] = {
      {"pedestal", shape::tube, {0, 0, 0}, {0, 0.5f, 0}, 0.25f, red},
      {"flange", shape::tube, {0, 0.5f, 0}, {0, 0.58f, 0}, 0.35f, grey},
  };
  return model_of(parts, std::size(parts));
}

x_scene make_monitor_turret_model() {
  // The yoke's arms leave 0.34 m between them, room for the barrel's pipe, which is 0.2 m across.
  const part parts[] = {
      {"swivel", shape::tube, {0, 0, 0}, {0, 0.2f, 0}, 0.2f, grey},
      {"yokel", shape::box, {-0.25f, 0.2f, -0.08f}, {-0.17f, 0.55f, 0.08f}, 0, red},
      {"yoker", shape::box, {0.17f, 0.2f, -0.08f}, {0.25f, 0.55f, 0.08f}, 0, red},
  };
  return model_of(parts, std::size(parts));
}

x_scene make_monitor_barrel_model() {
  // Handle, pipe and nozzle meet end to end along z, with the pivot at z = 0 inside the pipe.
  const part parts[] = {
      {"pipe", shape::tube, {0, 0, -0.25f}, {0, 0, 0.7f}, 0.1f, red},
      {"nozzle", shape::tube, {0, 0, 0.7f}, {0, 0, 1.1f}, 0.06f, yellow},
      {"handle", shape::box, {-0.02f, -0.05f, -0.6f}, {0.02f, 0.05f, -0.25f}, 0, dark},
  };
  return model_of(parts, std::size(parts));
}

x_scene make_flare_base_model() {
  const part parts[] = {{"rack", shape::box, {-0.2f, 0, -0.2f}, {0.2f, 0.3f, 0.2f}, 0, grey}};
  return model_of(parts, std::size(parts));
}

x_scene make_flare_barrel_model() {
  // The 0.09 m radius leaves 0.03 m round the rocket's 0.06, and the length from -0.4 to 0.5
  // covers the rocket's -0.3 to 0.25 when their origins coincide.
  const part parts[] = {{"tube", shape::tube, {0, 0, -0.4f}, {0, 0, 0.5f}, 0.09f, dark}};
  return model_of(parts, std::size(parts));
}

x_scene make_flare_shell_model() {
  // One frame at the origin, so the loader's box starts at the tail.
  x_scene s;
  // model_of would centre the frame on the tube, at z = (-0.3 + 0.25) / 2 = -0.025, instead of at
  // the origin.
  const uint32_t f = x_add_frame(s, "flare", x_none, mat4_identity());
  x_mesh m;
  m.materials.push_back(plain(orange));
  tube_faces(m, {0, 0, -0.3f}, {0, 0, 0.25f}, 0.06f);
  x_add_mesh(s, m, f);
  add_missing_normals(s);
  return s;
}

x_scene make_submarine_model() {
  // The hull's axis lies 1 m under the waterline with a radius of 1.2, so its top is at 0.2, where
  // the sail begins.
  const part parts[] = {
      {"hull", shape::tube, {0, -1.0f, -6}, {0, -1.0f, 6}, 1.2f, dark},
      {"sail", shape::box, {-0.4f, 0.2f, 0.5f}, {0.4f, 2.0f, 3}, 0, dark},
      {"rudderl", shape::box, {-0.05f, -2.0f, -6.8f}, {0.05f, 0.0f, -6}, 0, grey},
      {"elevatorl", shape::box, {-2.2f, -1.05f, -6.6f}, {2.2f, -0.95f, -5.8f}, 0, grey},
      {"spropl", shape::tube, {0, -1.0f, -7.2f}, {0, -1.0f, -7.0f}, 0.7f, yellow},
      {"radarl", shape::box, {-0.3f, 2.0f, 1.8f}, {0.3f, 2.3f, 2.0f}, 0, grey},
      {"stickl", shape::box, {0, -0.6f, 3}, {0.05f, -0.2f, 3.05f}, 0, grey},
  };
  return model_of(parts, std::size(parts));
}

x_scene make_plane_model() {
  // Not const, unlike the other tables, because the loop below moves the parts. The wheels' x and
  // z match the gear positions in set_up: 1.25 and -0.6 for the main wheels, 1.9 for the nose
  // wheel.
  part parts[] = {
      {"fuselage", shape::box, {-0.6f, 0.6f, -5}, {0.6f, 1.9f, 2.4f}, 0, white},
      {"windows", shape::box, {-0.62f, 1.5f, 0.2f}, {0.62f, 1.95f, 1.6f}, 0, glass},
      {"wing", shape::box, {-5.5f, 1.8f, -0.4f}, {5.5f, 1.95f, 1.0f}, 0, white},
      {"aileronl", shape::box, {-5.5f, 1.8f, -0.8f}, {-3.2f, 1.9f, -0.4f}, 0, red},
      {"aileronr", shape::box, {3.2f, 1.8f, -0.8f}, {5.5f, 1.9f, -0.4f}, 0, red},
      {"flapl", shape::box, {-3.2f, 1.8f, -0.8f}, {-0.6f, 1.9f, -0.4f}, 0, grey},
      {"flapr", shape::box, {0.6f, 1.8f, -0.8f}, {3.2f, 1.9f, -0.4f}, 0, grey},
      {"stab", shape::box, {-1.8f, 1.2f, -5.0f}, {1.8f, 1.3f, -4.3f}, 0, white},
      {"elevatorl", shape::box, {-1.8f, 1.2f, -5.4f}, {1.8f, 1.3f, -5.0f}, 0, red},
      {"fin", shape::box, {-0.05f, 1.3f, -5.0f}, {0.05f, 2.8f, -4.2f}, 0, white},
      {"rudderl", shape::box, {-0.05f, 1.3f, -5.4f}, {0.05f, 2.8f, -5.0f}, 0, red},
      {"spropl", shape::box, {-1.0f, 1.2f, 2.5f}, {1.0f, 1.35f, 2.55f}, 0, dark},
      {"stickl", shape::box, {-0.3f, 1.0f, 0.8f}, {-0.25f, 1.4f, 0.85f}, 0, dark},
      {"thrott", shape::box, {0, 1.2f, 1.1f}, {0.05f, 1.35f, 1.15f}, 0, dark},
      {"wheel1", shape::tube, {-1.3f, 0.3f, -0.6f}, {-1.2f, 0.3f, -0.6f}, 0.3f, dark},
      {"wheel2", shape::tube, {1.2f, 0.3f, -0.6f}, {1.3f, 0.3f, -0.6f}, 0.3f, dark},
      {"wheel3", shape::tube, {-0.05f, 0.25f, 1.9f}, {0.05f, 0.25f, 1.9f}, 0.25f, dark},
      {"doorl", shape::box, {-0.65f, 0.9f, 0.2f}, {-0.6f, 1.8f, 1.2f}, 0, white},
  };
  // Drawn above with the wheels at 0, the model hangs below the origin,
  // which the airplane's tree takes as the centre of mass: its wings and its
  // wing-tip, nose and tail contact points lie at the origin's height.
  for (part& p : parts) {
    // Both corners move by the same amount, so sizes are kept. A main wheel's centre goes from 0.3
    // to -0.95, and its 0.3 radius then reaches down to -1.25, which is -plane_origin_height.
    p.a.y -= plane_origin_height;
    p.b.y -= plane_origin_height;
  }
  return model_of(parts, std::size(parts));
}

x_scene make_helicopter_model() {
  // The long blade and the see-through disc are both centred on the mast's axis, so turning their
  // frames spins them about the mast. Their 5 m reach and 2.6 m height repeat rotor_radius and
  // rotor_height in set_up.
  const part parts[] = {
      {"cabin", shape::box, {-0.9f, 0.5f, -1.0f}, {0.9f, 2.2f, 2.0f}, 0, blue},
      {"windows", shape::box, {-0.92f, 1.3f, 1.0f}, {0.92f, 2.1f, 2.05f}, 0, glass},
      {"boom", shape::box, {-0.2f, 1.4f, -6.5f}, {0.2f, 1.8f, -1.0f}, 0, blue},
      {"fin", shape::box, {-0.05f, 1.6f, -6.8f}, {0.05f, 3.0f, -6.2f}, 0, blue},
      {"srotor", shape::box, {-5.0f, 2.6f, -0.15f}, {5.0f, 2.65f, 0.15f}, 0, dark},
      {"frotor", shape::tube, {0, 2.6f, 0}, {0, 2.62f, 0}, 5.0f, glass},
      {"strotor", shape::box, {0.25f, 1.0f, -6.6f}, {0.3f, 2.6f, -6.4f}, 0, dark},
      {"mast", shape::tube, {0, 2.2f, 0}, {0, 2.6f, 0}, 0.15f, grey},
      {"skidl", shape::box, {-1.1f, 0, -1.2f}, {-0.95f, 0.1f, 1.8f}, 0, grey},
      {"skidr", shape::box, {0.95f, 0, -1.2f}, {1.1f, 0.1f, 1.8f}, 0, grey},
      {"stickl", shape::box, {-0.3f, 0.8f, 1.2f}, {-0.25f, 1.2f, 1.25f}, 0, dark},
      {"collect", shape::box, {-0.6f, 0.8f, 0.9f}, {-0.55f, 1.0f, 1.3f}, 0, dark},
      {"doorl", shape::box, {-0.95f, 0.7f, 0.3f}, {-0.9f, 1.9f, 1.4f}, 0, blue},
  };
  return model_of(parts, std::size(parts));
}

x_scene make_balloon_model() {
  // The burner's top at 2.8 is also the flame's height in write_burner_flame. Skirt, envelope and
  // crown are stacked end to end from 3.2 to 15 m, the skirt starting below the tip of the drawn
  // flame.
  const part parts[] = {
      {"basket", shape::box, {-0.7f, 0, -0.7f}, {0.7f, 1.1f, 0.7f}, 0, brown},
      {"burnerh", shape::tube, {0, 2.4f, 0}, {0, 2.8f, 0}, 0.3f, grey},
      {"flamel", shape::tube, {0, 2.8f, 0}, {0, 3.6f, 0}, 0.15f, orange},
      {"skirt", shape::tube, {0, 3.2f, 0}, {0, 5.0f, 0}, 1.8f, red},
      {"envelope", shape::tube, {0, 5.0f, 0}, {0, 13.0f, 0}, 5.5f, yellow},
      {"crown", shape::tube, {0, 13.0f, 0}, {0, 15.0f, 0}, 3.5f, red},
  };
  return model_of(parts, std::size(parts));
}

x_scene make_car_model() {
  // Body and cabin together fill the box that write_sample_fleet writes to "box.cfg", 0.85 m
  // either side and up to 1.5 m, while the wheels' outer faces stand at 0.9. The steering wheel's
  // end centres differ equally in y and z, which tilts it by 45 degrees.
  const part parts[] = {
      {"body", shape::box, {-0.85f, 0.3f, -2.1f}, {0.85f, 1.0f, 2.1f}, 0, blue},
      {"cabin", shape::box, {-0.8f, 1.0f, -1.2f}, {0.8f, 1.5f, 0.8f}, 0, glass},
      {"stwheel", shape::tube, {-0.4f, 1.05f, 0.45f}, {-0.4f, 1.1f, 0.5f}, 0.18f, dark},
      {"steer", shape::box, {-0.9f, 0.3f, 1.2f}, {0.9f, 0.35f, 1.3f}, 0, dark},
      {"wheel1", shape::tube, {-0.9f, 0.32f, 1.3f}, {-0.7f, 0.32f, 1.3f}, 0.32f, dark},
      {"wheel2", shape::tube, {0.7f, 0.32f, 1.3f}, {0.9f, 0.32f, 1.3f}, 0.32f, dark},
      {"wheel3", shape::tube, {-0.9f, 0.32f, -1.3f}, {-0.7f, 0.32f, -1.3f}, 0.32f, dark},
      {"wheel4", shape::tube, {0.7f, 0.32f, -1.3f}, {0.9f, 0.32f, -1.3f}, 0.32f, dark},
      {"doorl", shape::box, {-0.87f, 0.4f, -0.5f}, {-0.85f, 1.0f, 0.6f}, 0, blue},
      {"thrott", shape::box, {-0.3f, 0.4f, 0.7f}, {-0.25f, 0.5f, 0.75f}, 0, dark},
  };
  return model_of(parts, std::size(parts));
}
