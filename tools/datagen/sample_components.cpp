#include "tools/datagen/sample_components.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "dynamics/rigid_body.h"
#include "platform/fs/fs.h"
#include "platform/math/math.h"
#include "platform/xfile/x_writer.h"
#include "tools/datagen/mesh_normals.h"
#include "tools/datagen/output_files.h"
#include "tools/datagen/texture_canvas.h"
#include "vehicle/elements_file.h"
#include "vehicle/vehicle_build.h"

namespace {

// A box of the model: centre and half sizes, metres.
struct block {
  vec3 centre, half;
};

struct component {
  const char* name;
  color4 colour;
  std::vector<block> blocks;
  // The component's elements, positions in its own axes.
  const char* elements;
  // A hull's bumpers round its blocks, at this height, m, with this cap of
  // their force, N; none without a cap.
  float bumper_height = 0, bumper_cap = 0;
};

// Pixels a side of the list pictures.
constexpr uint32_t picture_size = 128;

const std::vector<component>& components() {
  static const std::vector<component> list = {
      {"body_hull",
       {0.85f, 0.85f, 0.8f, 1},
       {{{0, 0.3f, 0}, {1.0f, 0.4f, 3.0f}}, {{0, 0.3f, 3.3f}, {0.5f, 0.3f, 0.4f}}, {{0, 0.95f, -0.8f}, {0.6f, 0.25f, 0.8f}}},
       "mass\t[element]\n600\t[mass]\n0\t[x]\n0.2\t[y]\n0\t[z]\n"
       // The hull's lateral plane under the water, upright along its
       // length: the water's hold on the hull, about which a rudder turns
       // it and which its drag slows.
       "wing\t[element]\n1.5708\t[gama]\n0\t[x]\n-0.05\t[y]\n0\t[z]\n0.6\t[wing_sur]\n0.5\t[wing_alm]\n"
       "0.3\t[wing_cd0]\n1\t[is_hydro]\nhull\t[control]\n"
       "drag\t[element]\n0\t[x]\n0\t[y]\n0\t[z]\n2\t[wing_sur]\n0.3\t[wing_cd0]\n"
       // Four float points at the bilge's corners, 8000 N a metre of depth
       // each, carry the hull and its elements (some 1200 kg) at about 0.4 m
       // below them, the deck 0.3 m clear, and keep it upright.
       "point\t[element]\n-0.9\t[x]\n0\t[y]\n2.6\t[z]\n8000\t[wkt]\n3000\t[wkd]\n6000\t[max_float]\n"
       "point\t[element]\n0.9\t[x]\n0\t[y]\n2.6\t[z]\n8000\t[wkt]\n3000\t[wkd]\n6000\t[max_float]\n"
       "point\t[element]\n-0.9\t[x]\n0\t[y]\n-2.6\t[z]\n8000\t[wkt]\n3000\t[wkd]\n6000\t[max_float]\n"
       "point\t[element]\n0.9\t[x]\n0\t[y]\n-2.6\t[z]\n8000\t[wkt]\n3000\t[wkd]\n6000\t[max_float]\n"
       // The helmsman's eye behind the cabin, standing on the deck: some
       // 1.2 m above the water.
       "0\t[camera_x]\n1.6\t[camera_y]\n-2.2\t[camera_z]\n",
       // Bumpers at its waterline keep it off quays and other vehicles: its
       // float points, under the water, would climb a quay's wall. Against
       // a wall a bumper pushes a quarter of its cap, which holds the
       // engine's full thrust (some 12 kN): short of it the hull creeps
       // into the wall until its float points ride up its edge.
       0.2f, 60000},
      {"body_fuselage",
       {0.9f, 0.9f, 0.95f, 1},
       {{{0, 0, 0}, {0.5f, 0.6f, 3.0f}}, {{0, 0.1f, 3.3f}, {0.3f, 0.35f, 0.35f}}, {{0, 0.55f, 1.0f}, {0.4f, 0.2f, 0.7f}}},
       "mass\t[element]\n400\t[mass]\n0\t[x]\n0\t[y]\n0\t[z]\n"
       "drag\t[element]\n0\t[x]\n0\t[y]\n0\t[z]\n1\t[wing_sur]\n0.2\t[wing_cd0]\n"},
      {"wing_main",
       {0.95f, 0.95f, 0.9f, 1},
       {{{0, 0, 0}, {5.0f, 0.08f, 0.8f}}},
       "wing\t[element]\n0\t[x]\n0\t[y]\n0\t[z]\n14\t[wing_sur]\n5\t[wing_cla]\n0.02\t[wing_cd0]\n"},
      {"tail_fin",
       {0.95f, 0.3f, 0.2f, 1},
       {{{0, 0.7f, 0}, {0.06f, 0.7f, 0.5f}}, {{0, 0.05f, 0}, {1.5f, 0.05f, 0.45f}}},
       "wing\t[element]\n0\t[x]\n0.7\t[y]\n0\t[z]\n1.5\t[wing_sur]\n"
       "wing\t[element]\n0\t[x]\n0\t[y]\n0\t[z]\n2.5\t[wing_sur]\n"},
      {"boom_tail",
       {0.6f, 0.6f, 0.65f, 1},
       {{{0, 0, -2.0f}, {0.12f, 0.12f, 2.0f}}},
       "mass\t[element]\n30\t[mass]\n0\t[x]\n0\t[y]\n-2\t[z]\n"},
      {"mass_ballast",
       {0.25f, 0.25f, 0.28f, 1},
       {{{0, 0, 0}, {0.3f, 0.2f, 0.5f}}},
       "mass\t[element]\n300\t[mass]\n0\t[x]\n0\t[y]\n0\t[z]\n"},
      {"hydro_foil",
       {0.3f, 0.45f, 0.7f, 1},
       {{{0, -0.6f, 0}, {0.05f, 0.6f, 0.15f}}, {{0, -1.2f, 0}, {1.0f, 0.04f, 0.25f}}},
       "wing\t[element]\n0\t[x]\n-1.2\t[y]\n0\t[z]\n0.5\t[wing_sur]\n1\t[is_hydro]\n"},
      // A boat's rudder: an upright blade under the stern of the hull (the
      // hull's transom lies 3 m aft of its middle), its stock rising to the
      // deck. The helm swings it up to half a radian either way.
      {"hydro_rudder",
       {0.3f, 0.45f, 0.7f, 1},
       {{{0, -0.4f, -3.05f}, {0.04f, 0.25f, 0.15f}}, {{0, 0.3f, -2.95f}, {0.03f, 0.45f, 0.03f}}},
       "wing\t[element]\n1.5708\t[gama]\n0\t[x]\n-0.4\t[y]\n-3.05\t[z]\n0.15\t[wing_sur]\n0.5\t[wing_alm]\n"
       "0.02\t[wing_cd0]\n1\t[is_hydro]\nrudder\t[control]\n"},
      {"rotor_main",
       {0.2f, 0.2f, 0.22f, 1},
       {{{0, 0, 0}, {0.1f, 0.3f, 0.1f}}, {{0, 0.3f, 0}, {4.5f, 0.03f, 0.15f}}, {{0, 0.3f, 0}, {0.15f, 0.03f, 4.5f}}},
       "rotor\t[element]\n0\t[x]\n0.3\t[y]\n0\t[z]\n4.5\t[r_blade]\n0.3\t[c_blade]\n"},
      {"engine_prop",
       {0.35f, 0.35f, 0.4f, 1},
       {{{0, 0, 0}, {0.3f, 0.3f, 0.6f}}, {{0, 0, -0.7f}, {0.9f, 0.08f, 0.04f}}},
       "motor\t[element]\n0\t[x]\n0\t[y]\n0\t[z]\n80\t[motor_hp]\n2700\t[rpm_max]\n"},
      {"balloon_envelope",
       {0.9f, 0.4f, 0.15f, 1},
       {{{0, 4.0f, 0}, {3.0f, 3.5f, 3.0f}}, {{0, 4.0f, 0}, {3.5f, 2.5f, 2.2f}}, {{0, 4.0f, 0}, {2.2f, 2.5f, 3.5f}}},
       "balloon\t[element]\n0\t[x]\n4\t[y]\n0\t[z]\n"},
      {"wheel_small",
       {0.1f, 0.1f, 0.1f, 1},
       {{{0, 0, 0}, {0.1f, 0.3f, 0.3f}}, {{0, 0, 0}, {0.1f, 0.21f, 0.42f}}, {{0, 0, 0}, {0.1f, 0.42f, 0.21f}}},
       "wheel\t[element]\n0\t[x]\n0\t[y]\n0\t[z]\n0.3\t[radius]\n"},
  };
  return list;
}

// One box with its own corners on each face, so that every face stays flat.
void add_block(x_mesh& m, const block& b) {
  static constexpr int corners[6][4][3] = {
      {{1, -1, -1}, {1, 1, -1}, {1, 1, 1}, {1, -1, 1}},     {{-1, -1, 1}, {-1, 1, 1}, {-1, 1, -1}, {-1, -1, -1}},
      {{-1, 1, -1}, {-1, 1, 1}, {1, 1, 1}, {1, 1, -1}},     {{-1, -1, 1}, {-1, -1, -1}, {1, -1, -1}, {1, -1, 1}},
      {{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}},     {{1, -1, -1}, {-1, -1, -1}, {-1, 1, -1}, {1, 1, -1}},
  };
  for (const auto& face : corners) {
    const uint32_t first = static_cast<uint32_t>(m.positions.size());
    for (const auto& c : face)
      m.positions.push_back({b.centre.x + c[0] * b.half.x, b.centre.y + c[1] * b.half.y, b.centre.z + c[2] * b.half.z});
    x_mesh_add_face(m, {first, first + 1, first + 2, first + 3});
  }
}

x_scene component_model(const component& c) {
  x_scene s;
  x_mesh m;
  m.name = c.name;
  x_material paint;
  paint.diffuse = c.colour;
  paint.power = 20;
  paint.specular = {0.3f, 0.3f, 0.3f, 1};
  paint.emissive = {0, 0, 0, 1};
  m.materials.push_back(paint);
  for (const block& b : c.blocks) add_block(m, b);
  m.face_materials.assign(m.face_start.empty() ? 0 : m.face_start.size() - 1, 0);
  const uint32_t f = x_add_frame(s, c.name, x_none, mat4_translation(0, 0, 0));
  x_add_mesh(s, std::move(m), f);
  add_missing_normals(s);
  return s;
}

// The box round the component's blocks, m, its own axes.
model_box outline(const component& c) {
  model_box box{{1e9f, 1e9f, 1e9f}, {-1e9f, -1e9f, -1e9f}};
  for (const block& b : c.blocks) {
    box.lo = {std::min(box.lo.x, b.centre.x - b.half.x), std::min(box.lo.y, b.centre.y - b.half.y),
              std::min(box.lo.z, b.centre.z - b.half.z)};
    box.hi = {std::max(box.hi.x, b.centre.x + b.half.x), std::max(box.hi.y, b.centre.y + b.half.y),
              std::max(box.hi.z, b.centre.z + b.half.z)};
  }
  return box;
}

// The elements-file blocks of a hull's bumpers: those the type builders
// put round a boat's box.
std::string bumper_lines(const component& c) {
  if (!(c.bumper_cap > 0)) return "";
  rigid_body hull;
  add_bumper_points(hull, outline(c), {0, c.bumper_height, 0}, true);
  for (rigid_body* e = hull.first_child; e; e = e->next_sibling) e->max_thrust = c.bumper_cap;
  element_writer out;
  out.root = &hull;
  write_element(hull.first_child, out);
  return out.text;
}

// The component's blocks seen from above and aside on a grey ground: each
// block a shaded rectangle of its x and z extents, lighter towards the top,
// the whole in the middle of the picture (a rudder hangs metres aft of its
// component's origin).
image component_picture(const component& c) {
  image img = make_argb_picture(picture_size, picture_size);
  if (img.empty()) return img;
  const model_box box = outline(c);
  const float x_lo = box.lo.x, x_hi = box.hi.x, z_lo = box.lo.z, z_hi = box.hi.z;
  const float mid_x = 0.5f * (x_lo + x_hi), mid_z = 0.5f * (z_lo + z_hi);
  const float extent = std::max({0.5f, 0.5f * (x_hi - x_lo), 0.5f * (z_hi - z_lo)});
  const float metres_per_pixel = 2.4f * extent / picture_size;
  for (uint32_t y = 0; y < picture_size; ++y) {
    for (uint32_t x = 0; x < picture_size; ++x) {
      const float wx = mid_x + (static_cast<float>(x) - picture_size / 2.0f) * metres_per_pixel;
      const float wz = mid_z + (picture_size / 2.0f - static_cast<float>(y)) * metres_per_pixel;
      const float ground = 0.35f + 0.1f * static_cast<float>(y) / picture_size;
      uint32_t colour = argb_of(ground, ground, ground + 0.05f);
      float top = -1e9f;
      for (const block& b : c.blocks) {
        if (std::fabs(wx - b.centre.x) > b.half.x || std::fabs(wz - b.centre.z) > b.half.z) continue;
        if (b.centre.y + b.half.y < top) continue;
        top = b.centre.y + b.half.y;
        // Light from the upper left.
        const float shade = 0.7f + 0.3f * (0.5f - 0.5f * (wx - b.centre.x) / b.half.x);
        colour = argb_of(c.colour.r * shade, c.colour.g * shade, c.colour.b * shade);
      }
      put_texel(img, x, y, colour);
    }
  }
  return img;
}

}  // namespace

std::vector<std::string> sample_component_names() {
  std::vector<std::string> names;
  for (const component& c : components()) names.emplace_back(c.name);
  return names;
}

bool write_sample_components(const std::string& run) {
  const std::string folder = run + "/components";
  if (!fs_create_directories(folder)) {
    std::fprintf(stderr, "cannot create %s\n", folder.c_str());
    return false;
  }
  for (const component& c : components()) {
    const std::string base = folder + "/" + c.name;
    if (!x_write_scene_file((base + ".x").c_str(), component_model(c), x_write_format::text)) {
      std::fprintf(stderr, "cannot write %s.x\n", base.c_str());
      return false;
    }
    const std::string elements = c.elements + bumper_lines(c);
    if (!write_output_file(base + ".cfg", elements.data(), elements.size())) return false;
    if (!write_picture(base + ".jpg", component_picture(c), image_file_format::jpg)) return false;
  }
  return true;
}
