#include "tools/datagen/sample_models.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/image/image.h"
#include "platform/math/math.h"
#include "platform/xfile/x_writer.h"
#include "tools/datagen/mesh_normals.h"
#include "tools/datagen/output_files.h"
#include "tools/datagen/texture_canvas.h"

namespace {

// ---------------------------------------------------------------- geometry

x_material material(float r, float g, float b, float a, const char* texture = "") {
  x_material m;
  m.diffuse = {r, g, b, a};
  m.power = 20;
  m.specular = {0.3f, 0.3f, 0.3f, 1};
  m.emissive = {0, 0, 0, 1};
  m.texture_file = texture;
  return m;
}

void add_quad(x_mesh& m, vec3 p0, vec3 p1, vec3 p2, vec3 p3, vec3 outward, uint32_t material_index,
              vec2 uv_scale = {1, 1}) {
  uint32_t a = add_vertex(m, p0, {0, uv_scale.y});
  uint32_t b = add_vertex(m, p1, {uv_scale.x, uv_scale.y});
  uint32_t c = add_vertex(m, p2, {uv_scale.x, 0});
  uint32_t d = add_vertex(m, p3, {0, 0});
  add_face(m, {a, b, c, d}, outward, material_index);
}

// An axis-aligned box, each side with the whole texture.
void add_box(x_mesh& m, vec3 lo, vec3 hi, uint32_t material_index) {
  vec3 c[8];
  for (int i = 0; i < 8; ++i) c[i] = {(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z};
  // Four corners of each side, going round it.
  const int sides[6][4] = {{0, 1, 3, 2}, {5, 4, 6, 7}, {4, 0, 2, 6}, {1, 5, 7, 3}, {4, 5, 1, 0}, {2, 3, 7, 6}};
  const vec3 normals[6] = {{0, 0, -1}, {0, 0, 1}, {-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}};
  for (int s = 0; s < 6; ++s)
    add_quad(m, c[sides[s][0]], c[sides[s][1]], c[sides[s][2]], c[sides[s][3]], normals[s], material_index);
}

// A ring of quads about the y axis from radius r0 at y0 to r1 at y1, the
// texture wrapped once round; caps when asked.
void add_cylinder(x_mesh& m, float r0, float y0, float r1, float y1, int segments, uint32_t material_index,
                  bool bottom_cap, bool top_cap) {
  std::vector<uint32_t> low, high;
  for (int i = 0; i <= segments; ++i) {
    float a = 2 * math_pi * static_cast<float>(i) / static_cast<float>(segments);
    float u = static_cast<float>(i) / static_cast<float>(segments);
    low.push_back(add_vertex(m, {r0 * std::sin(a), y0, r0 * std::cos(a)}, {u, 1}));
    high.push_back(add_vertex(m, {r1 * std::sin(a), y1, r1 * std::cos(a)}, {u, 0}));
  }
  for (int i = 0; i < segments; ++i) {
    float a = 2 * math_pi * (static_cast<float>(i) + 0.5f) / static_cast<float>(segments);
    vec3 out{std::sin(a), 0, std::cos(a)};
    if (r1 > 0 || r0 > 0) add_face(m, {low[i], low[i + 1], high[i + 1], high[i]}, out, material_index);
  }
  auto cap = [&](float r, float y, vec3 out) {
    std::vector<uint32_t> ring;
    for (int i = 0; i < segments; ++i) {
      float a = 2 * math_pi * static_cast<float>(i) / static_cast<float>(segments);
      ring.push_back(
          add_vertex(m, {r * std::sin(a), y, r * std::cos(a)}, {0.5f + 0.5f * std::sin(a), 0.5f + 0.5f * std::cos(a)}));
    }
    add_face(m, ring, out, material_index);
  };
  if (bottom_cap && r0 > 0) cap(r0, y0, {0, -1, 0});
  if (top_cap && r1 > 0) cap(r1, y1, {0, 1, 0});
}

x_mesh named_mesh(const char* name) {
  x_mesh m;
  m.name = name;
  return m;
}

// ---------------------------------------------------------------- the boat
//
// Six metres long, two wide, bow toward +z, the gunwale at y = 0.6 and the
// waterline at y = 0 (the frame's origin). The hull is a lofted surface
// whose vertices each side shares, so its normals come out smooth.

constexpr float boat_length = 6.0f;
constexpr float boat_half_beam = 1.0f;
constexpr float gunwale = 0.6f;
constexpr int hull_stations = 16;
constexpr int hull_profile = 8;

float half_beam_at(float t) {  // t 0 at the transom, 1 at the bow
  return boat_half_beam * std::min(1.0f, 1.25f * std::sqrt(std::max(0.0f, 1 - t * t)) * (0.8f + 0.2f * (1 - t)));
}

float depth_at(float t) { return 0.5f * (1 - 0.7f * t * t); }  // keel below the waterline

// k runs from the port gunwale (0) through the keel (hull_profile) to the
// starboard gunwale (2 * hull_profile); the section is a quarter ellipse on
// each side.
vec3 hull_point(int station, int k) {
  float t = static_cast<float>(station) / hull_stations;
  float z = -0.5f * boat_length + t * boat_length;
  float phi = math_pi * 0.5f * static_cast<float>(std::abs(k - hull_profile)) / hull_profile;
  float side = k < hull_profile ? -1.0f : 1.0f;
  return {side * half_beam_at(t) * std::sin(phi), gunwale - (gunwale + depth_at(t)) * std::cos(phi), z};
}

x_mesh boat_hull() {
  x_mesh m = named_mesh("hull_shell");
  m.materials.push_back(material(1, 1, 1, 1, "boat1.jpg"));
  uint32_t grid[hull_stations + 1][2 * hull_profile + 1];
  for (int i = 0; i <= hull_stations; ++i)
    for (int k = 0; k <= 2 * hull_profile; ++k) {
      float u = static_cast<float>(i) / hull_stations * 3;  // three planks' lengths
      float v = static_cast<float>(std::abs(k - hull_profile)) / hull_profile;
      grid[i][k] = add_vertex(m, hull_point(i, k), {u, 1 - v});
    }
  for (int i = 0; i < hull_stations; ++i)
    for (int k = 0; k < 2 * hull_profile; ++k) {
      vec3 mid = (hull_point(i, k) + hull_point(i + 1, k + 1)) * 0.5f;
      vec3 out = mid - vec3{0, gunwale * 0.5f, mid.z};
      add_face(m, {grid[i][k], grid[i + 1][k], grid[i + 1][k + 1], grid[i][k + 1]}, out, 0);
    }
  // The transom closes the stern, with vertices of its own so that its
  // edge stays sharp.
  std::vector<uint32_t> transom;
  for (int k = 0; k <= 2 * hull_profile; ++k) {
    vec3 p = hull_point(0, k);
    transom.push_back(add_vertex(m, p, {0.5f + 0.5f * p.x, (gunwale - p.y) / (2 * gunwale)}));
  }
  add_face(m, transom, {0, 0, -1}, 0);
  return m;
}

x_mesh boat_deck() {
  x_mesh m = named_mesh("deck_planks");
  m.materials.push_back(material(0.72f, 0.55f, 0.36f, 1));
  for (int i = 0; i < hull_stations; ++i) {
    vec3 p0 = hull_point(i, 0), p1 = hull_point(i, 2 * hull_profile);
    vec3 q0 = hull_point(i + 1, 0), q1 = hull_point(i + 1, 2 * hull_profile);
    add_quad(m, p0, p1, q1, q0, {0, 1, 0}, 0);
  }
  return m;
}

x_scene make_boat() {
  x_scene s;
  mat4 id = mat4_identity();
  uint32_t hull = x_add_frame(s, "hull", x_none, id);
  x_add_mesh(s, boat_hull(), hull);
  uint32_t deck = x_add_frame(s, "deck", x_none, id);
  x_add_mesh(s, boat_deck(), deck);

  uint32_t cabin = x_add_frame(s, "cabin", x_none, mat4_translation(0, gunwale, -0.3f));
  x_mesh box = named_mesh("");
  box.materials.push_back(material(0.95f, 0.95f, 0.92f, 1));
  add_box(box, {-0.6f, 0, -0.8f}, {0.6f, 0.8f, 0.8f}, 0);
  x_add_mesh(s, box, cabin);
  // Windows: untextured glass panes just outside the cabin's front.
  uint32_t windows = x_add_frame(s, "windows", cabin, mat4_identity());
  x_mesh glass = named_mesh("");
  glass.materials.push_back(material(0.5f, 0.7f, 0.8f, 0.4f));
  add_quad(glass, {-0.5f, 0.35f, 0.81f}, {0.5f, 0.35f, 0.81f}, {0.5f, 0.7f, 0.81f}, {-0.5f, 0.7f, 0.81f}, {0, 0, 1}, 0);
  x_add_mesh(s, glass, windows);

  uint32_t mast = x_add_frame(s, "mast", cabin, mat4_translation(0, 0.8f, 0));
  x_mesh pole = named_mesh("");
  pole.materials.push_back(material(0.8f, 0.8f, 0.85f, 1));
  add_cylinder(pole, 0.04f, 0, 0.03f, 1.5f, 8, 0, false, true);
  x_add_mesh(s, pole, mast);

  // Twin rudders, each turning about its own post at the origin of its
  // frame.
  for (int r = 0; r < 2; ++r) {
    uint32_t f = x_add_frame(s, r == 0 ? "rudder" : "rudder2", x_none,
                             mat4_translation(r == 0 ? -0.4f : 0.4f, -0.1f, -0.5f * boat_length - 0.05f));
    x_mesh blade = named_mesh("");
    blade.materials.push_back(material(0.2f, 0.2f, 0.22f, 1));
    add_box(blade, {-0.02f, -0.5f, -0.35f}, {0.02f, 0, 0}, 0);
    x_add_mesh(s, blade, f);
  }
  return s;
}

// ---------------------------------------------------------------- the lighthouse

x_scene make_lighthouse() {
  x_scene s;
  uint32_t base = x_add_frame(s, "base", x_none, mat4_identity());
  x_mesh plinth = named_mesh("");
  plinth.materials.push_back(material(0.55f, 0.55f, 0.52f, 1));
  add_box(plinth, {-2.5f, 0, -2.5f}, {2.5f, 1, 2.5f}, 0);
  x_add_mesh(s, plinth, base);

  uint32_t tower = x_add_frame(s, "tower", base, mat4_translation(0, 1, 0));
  x_mesh shaft = named_mesh("");
  shaft.materials.push_back(material(1, 1, 1, 1, "lighthouse.jpg"));
  add_cylinder(shaft, 1.8f, 0, 1.2f, 14, 16, 0, false, false);
  x_add_mesh(s, shaft, tower);

  uint32_t gallery = x_add_frame(s, "gallery", tower, mat4_translation(0, 14, 0));
  x_mesh ring = named_mesh("");
  ring.materials.push_back(material(0.15f, 0.15f, 0.15f, 1));
  add_cylinder(ring, 1.8f, 0, 1.8f, 0.3f, 16, 0, true, true);
  x_add_mesh(s, ring, gallery);

  uint32_t lantern = x_add_frame(s, "lantern", gallery, mat4_translation(0, 0.3f, 0));
  x_mesh panes = named_mesh("");
  panes.materials.push_back(material(1, 0.95f, 0.6f, 0.5f));
  add_cylinder(panes, 1.0f, 0, 1.0f, 1.6f, 12, 0, false, false);
  x_add_mesh(s, panes, lantern);

  uint32_t roof = x_add_frame(s, "roof", lantern, mat4_translation(0, 1.6f, 0));
  x_mesh cone = named_mesh("");
  cone.materials.push_back(material(0.7f, 0.1f, 0.1f, 1));
  add_cylinder(cone, 1.2f, 0, 0, 1.0f, 12, 0, true, false);
  x_add_mesh(s, cone, roof);
  return s;
}

// ---------------------------------------------------------------- textures

// Opaque texels from 0xRRGGBB colours.
void put_rgb(image& img, uint32_t x, uint32_t y, uint32_t rgb) { put_texel(img, x, y, 0xFF000000u | rgb); }

uint32_t shade(uint32_t rgb, float f) {
  auto ch = [&](int s) { return static_cast<uint32_t>(std::clamp(((rgb >> s) & 0xFF) * f, 0.0f, 255.0f)) << s; };
  return ch(16) | ch(8) | ch(0);
}

// Grain: a cheap deterministic ripple along the planks.
float grain(uint32_t x, uint32_t y) {
  return 0.9f + 0.1f * std::sin(static_cast<float>(x) * 0.35f + 3 * std::sin(static_cast<float>(y) * 0.2f));
}

// A crate: five planks a side with dark gaps, a frame round the edge and a
// diagonal brace.
image paint_crate() {
  const uint32_t n = 128;
  image img = make_argb_picture(n, n);
  if (img.empty()) return img;
  for (uint32_t y = 0; y < n; ++y)
    for (uint32_t x = 0; x < n; ++x) {
      uint32_t c = shade(0xA57A48, grain(x, y));
      if (y % 26 == 0) c = 0x4A3320;
      bool edge = x < 12 || y < 12 || x >= n - 12 || y >= n - 12;
      bool brace = std::abs(static_cast<int>(x) - static_cast<int>(y)) < 9;
      if (edge || brace) c = shade(0x8C6238, grain(y, x));
      put_rgb(img, x, y, c);
    }
  return img;
}

// Hull sides, top of the picture at the gunwale: white topsides with a blue
// stripe, red below the waterline, plank seams along the length.
image paint_hull() {
  const uint32_t w = 256, h = 128;
  image img = make_argb_picture(w, h);
  if (img.empty()) return img;
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      uint32_t c = 0xF2F2EE;
      if (y >= 18 && y < 28) c = 0x1C3F8C;
      if (y >= 60) c = 0xA02820;
      if (y % 16 == 15) c = shade(c, 0.8f);
      put_rgb(img, x, y, c);
    }
  return img;
}

// Red and white bands up the tower.
image paint_tower() {
  const uint32_t w = 64, h = 128;
  image img = make_argb_picture(w, h);
  if (img.empty()) return img;
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) put_rgb(img, x, y, (y / 32) % 2 ? 0xC8201C : 0xF4F4F0);
  return img;
}

bool write_texture(const std::string& path, const image& img) {
  return write_picture(path, img, image_file_format::jpg, 92);
}

bool write_model(const std::string& path, const x_scene& scene) {
  return x_write_scene_file(path.c_str(), scene, x_write_format::text);
}

}  // namespace

uint32_t add_vertex(x_mesh& m, vec3 p, vec2 uv) {
  m.positions.push_back(p);
  m.texcoords.push_back(uv);
  return static_cast<uint32_t>(m.positions.size() - 1);
}

// A face whose front (clockwise as seen from outside) faces `outward`; the
// corners are reversed when given the other way round. The facing is that of
// the whole polygon (the sum of its fan triangles' cross products): one
// triangle alone can lie edge-on to `outward`, as at the boat's sharp bow.
void add_face(x_mesh& m, std::vector<uint32_t> corners, vec3 outward, uint32_t material_index) {
  vec3 facing{};
  const vec3 a = m.positions[corners[0]];
  for (size_t k = 1; k + 1 < corners.size(); ++k)
    facing = facing + vec3_cross(m.positions[corners[k]] - a, m.positions[corners[k + 1]] - a);
  if (vec3_dot(facing, outward) < 0) std::reverse(corners.begin(), corners.end());
  x_mesh_add_face(m, corners.data(), corners.size());
  m.face_materials.push_back(material_index);
}

x_scene make_box_model() {
  x_scene s;
  x_mesh m = named_mesh("box");
  m.materials.push_back(material(1, 1, 1, 1, "box.jpg"));
  add_box(m, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, 0);
  // Flat sides: one normal each, so the crate's edges stay sharp.
  const vec3 normals[6] = {{0, 0, -1}, {0, 0, 1}, {-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}};
  m.normals.assign(normals, normals + 6);
  for (size_t f = 0; f < m.face_count(); ++f)
    for (uint32_t c = m.face_start[f]; c < m.face_start[f + 1]; ++c)
      m.corner_normals.push_back(static_cast<uint32_t>(f));
  x_add_mesh(s, std::move(m), x_none);
  return s;
}

x_scene make_boat_model() {
  x_scene s = make_boat();
  add_missing_normals(s);
  return s;
}

x_scene make_lighthouse_model() {
  x_scene s = make_lighthouse();
  add_missing_normals(s);
  return s;
}

x_scene make_vehicle_model(bool sailing, bool rudders, bool cabin_door) {
  x_scene s = make_boat();
  // A vehicle whose rudder comes as a part model of its own leaves the
  // hull's rudders out, so that it shows one set and every one of them turns.
  if (!rudders)
    std::erase_if(s.root_frames, [&s](uint32_t f) { return s.frames[f].name == "rudder" || s.frames[f].name == "rudder2"; });
  // The rudders turn as the vehicle's rudder slots; the part names are the
  // texts the slots look for.
  for (x_frame& f : s.frames) {
    if (f.name == "rudder") f.name = "rudderl";
    if (f.name == "rudder2") f.name = "rudderr";
  }
  // Fender rollers along the sides, numbered as the wheel slots.
  for (int w = 0; w < 4; ++w) {
    const float side = w % 2 ? 1.0f : -1.0f;
    const float z = w < 2 ? 1.2f : -1.2f;
    const uint32_t f = x_add_frame(s, "wheel" + std::to_string(w + 1), x_none,
                                   mat4_translation(side * (half_beam_at(0.5f + z / boat_length) + 0.05f), 0.3f, z));
    x_mesh roller = named_mesh("");
    roller.materials.push_back(material(0.15f, 0.15f, 0.15f, 1));
    add_cylinder(roller, 0.08f, -0.15f, 0.08f, 0.15f, 8, 0, true, true);
    x_add_mesh(s, roller, f);
  }
  if (cabin_door) {
    // The cabin's after door, hung from its top edge: the door slots' turn
    // about x swings its foot up and aft.
    const auto cabin = std::find_if(s.frames.begin(), s.frames.end(), [](const x_frame& f) { return f.name == "cabin"; });
    const uint32_t parent = cabin == s.frames.end() ? x_none : static_cast<uint32_t>(cabin - s.frames.begin());
    const uint32_t door = x_add_frame(s, "doorl", parent, mat4_translation(0, 0.7f, -0.81f));
    x_mesh leaf = named_mesh("");
    leaf.materials.push_back(material(0.45f, 0.28f, 0.14f, 1));
    add_box(leaf, {-0.28f, -0.62f, -0.03f}, {0.28f, 0, 0}, 0);
    x_add_mesh(s, leaf, door);
  }
  // A trim tab across the transom.
  const uint32_t tab = x_add_frame(s, "elevatorl", x_none, mat4_translation(0, -0.2f, -0.5f * boat_length));
  x_mesh plate = named_mesh("");
  plate.materials.push_back(material(0.6f, 0.6f, 0.62f, 1));
  add_box(plate, {-0.5f, -0.02f, -0.25f}, {0.5f, 0.02f, 0}, 0);
  x_add_mesh(s, plate, tab);
  if (sailing) {
    // Sails of thin cloth: each face twice, one for each side. The cloth
    // lets some light through, so its alpha puts it with the translucent
    // subsets, drawn after the opaque ones.
    constexpr float cloth_alpha = 0.7f;
    auto sail = [&s](const char* name, vec3 a, vec3 b, vec3 c, float r, float g, float bl) {
      const uint32_t f = x_add_frame(s, name, x_none, mat4_identity());
      x_mesh cloth = named_mesh("");
      cloth.materials.push_back(material(r, g, bl, cloth_alpha));
      const vec3 n = vec3_normalize(vec3_cross(b - a, c - a));
      const uint32_t i = add_vertex(cloth, a, {0, 1}), j = add_vertex(cloth, b, {0, 0}), k = add_vertex(cloth, c, {1, 1});
      add_face(cloth, {i, j, k}, n, 0);
      const uint32_t i2 = add_vertex(cloth, a, {0, 1}), j2 = add_vertex(cloth, b, {0, 0}), k2 = add_vertex(cloth, c, {1, 1});
      add_face(cloth, {i2, j2, k2}, n * -1.0f, 0);
      x_add_mesh(s, cloth, f);
    };
    // Metres: the mast stands at z = -0.3 and its top at 2.9 m.
    sail("sailb", {0, 1.5f, -0.3f}, {0, 2.9f, -0.3f}, {0, 1.5f, -2.6f}, 0.96f, 0.95f, 0.9f);
    sail("sailbl", {-0.02f, 1.5f, -0.3f}, {-0.02f, 2.9f, -0.3f}, {-0.8f, 1.5f, -2.45f}, 0.92f, 0.92f, 0.88f);
    sail("sails", {0, 1.4f, -0.15f}, {0, 2.7f, -0.2f}, {0, 0.65f, 2.9f}, 0.95f, 0.95f, 0.93f);
    sail("spin", {-0.7f, 0.9f, 3.3f}, {0, 2.8f, 2.9f}, {0.7f, 0.9f, 3.3f}, 0.85f, 0.2f, 0.2f);
  }
  add_missing_normals(s);
  return s;
}

bool write_vehicle_model(const std::string& folder, bool sailing, bool rudders, bool cabin_door) {
  return write_texture(folder + "/boat1.jpg", paint_hull()) &&
         write_model(folder + "/boat.x", make_vehicle_model(sailing, rudders, cabin_door));
}

bool write_sample_models(const std::string& run) {
  const std::string common = run + "/common/";
  return write_texture(common + "box.jpg", paint_crate()) && write_texture(common + "boat1.jpg", paint_hull()) &&
         write_texture(common + "lighthouse.jpg", paint_tower()) && write_model(common + "box.x", make_box_model()) &&
         write_model(common + "boat1.x", make_boat_model()) &&
         write_model(common + "lighthouse.x", make_lighthouse_model());
}
