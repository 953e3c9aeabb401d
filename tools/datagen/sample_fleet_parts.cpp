// Moving parts and lights of the sample fleet: the motor boat's propeller,
// rudder and helm as part models placed by a "parts.cfg" and its boarding
// ladder as its first model animation, the car's
// steering wheel and road wheels in the car form of that file, and the
// "lights.cfg" of the motor boat, the ship, the airplane and the car, with
// the ship's self-lit deck lamps; the halo picture of the lights. The
// folders themselves and the vehicles' main models are made with the rest
// of the fleet.
#include "tools/datagen/sample_fleet_parts.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <string>

#include "platform/fs/fs.h"
#include "platform/image/image.h"
#include "platform/math/math.h"
#include "platform/xfile/x_writer.h"
#include "tools/datagen/animated_models.h"
#include "tools/datagen/mesh_normals.h"
#include "tools/datagen/output_files.h"
#include "tools/datagen/sample_models.h"

namespace {

constexpr float two_pi = 6.28318530717959f;

x_material paint(float r, float g, float b, float glow = 0) {
  x_material m;
  m.diffuse = {r, g, b, 1};
  m.power = 20;
  m.specular = {0.3f, 0.3f, 0.3f, 1};
  m.emissive = {glow * r, glow * g, glow * b, 1};
  return m;
}

void box(x_mesh& m, vec3 lo, vec3 hi, uint32_t material) {
  const vec3 c = (lo + hi) * 0.5f;
  const vec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  for (const vec3& a : axes) {
    for (float side : {-1.0f, 1.0f}) {
      const vec3 n = a * side;
      // The face's four corners, going round it.
      const vec3 u = a.x != 0 ? vec3{0, 1, 0} : vec3{1, 0, 0};
      const vec3 w = vec3_cross(a, u);
      std::vector<uint32_t> corners;
      for (int k = 0; k < 4; ++k) {
        const float su = (k == 1 || k == 2) ? 1.0f : -1.0f, sw = k >= 2 ? 1.0f : -1.0f;
        vec3 p = c;
        const vec3 half = (hi - lo) * 0.5f;
        p.x += n.x * half.x + su * u.x * half.x + sw * w.x * half.x;
        p.y += n.y * half.y + su * u.y * half.y + sw * w.y * half.y;
        p.z += n.z * half.z + su * u.z * half.z + sw * w.z * half.z;
        corners.push_back(add_vertex(m, p, {su > 0 ? 1.0f : 0.0f, sw > 0 ? 1.0f : 0.0f}));
      }
      add_face(m, corners, n, material);
    }
  }
}

// A disc-shaped solid about the x axis (a wheel) or the z axis (a helm), of
// radius r and thickness t, centred on the origin.
void wheel_solid(x_mesh& m, float r, float t, int segments, uint32_t tyre, uint32_t hub, bool across_x) {
  const auto at = [&](float angle, float side, float radius) {
    const float a = radius * std::cos(angle), b = radius * std::sin(angle);
    return across_x ? vec3{side, b, a} : vec3{a, b, side};
  };
  const vec3 axis = across_x ? vec3{1, 0, 0} : vec3{0, 0, 1};
  for (int i = 0; i < segments; ++i) {
    const float a0 = two_pi * static_cast<float>(i) / static_cast<float>(segments);
    const float a1 = two_pi * static_cast<float>(i + 1) / static_cast<float>(segments);
    const float mid = 0.5f * (a0 + a1);
    const vec3 out = across_x ? vec3{0, std::sin(mid), std::cos(mid)} : vec3{std::cos(mid), std::sin(mid), 0};
    add_face(m,
             {add_vertex(m, at(a0, -0.5f * t, r), {0, 0}), add_vertex(m, at(a1, -0.5f * t, r), {1, 0}),
              add_vertex(m, at(a1, 0.5f * t, r), {1, 1}), add_vertex(m, at(a0, 0.5f * t, r), {0, 1})},
             out, tyre);
    for (float side : {-0.5f * t, 0.5f * t})
      add_face(m,
               {add_vertex(m, at(0, side, 0), {0.5f, 0.5f}), add_vertex(m, at(a0, side, r), {0, 0}),
                add_vertex(m, at(a1, side, r), {1, 0})},
               axis * (side > 0 ? 1.0f : -1.0f), hub);
  }
}

bool write_part(const std::string& path, x_mesh m) {
  x_scene s;
  x_add_mesh(s, std::move(m), x_none);
  add_missing_normals(s);
  if (x_write_scene_file(path.c_str(), s, x_write_format::text)) return true;
  std::fprintf(stderr, "cannot write %s\n", path.c_str());
  return false;
}

bool write_text(const std::string& path, const std::string& text) {
  return write_output_file(path, text.data(), text.size());
}

// A light entry of "lights.cfg": name, position (m, model axes) and scale.
std::string light(const char* name, float x, float y, float z, float scale) {
  char line[256];
  std::snprintf(line, sizeof line, "%s\t[light_name]\n%.2f\t[light_x]\n%.2f\t[light_y]\n%.2f\t[light_z]\n%.2f\t[light_scale]\n",
                name, x, y, z, scale);
  return line;
}

std::string lights_file(std::initializer_list<std::string> entries) {
  std::string text = "// vehicle lights\n" + std::to_string(entries.size()) + "\t[lights_num]\n";
  for (const std::string& e : entries) text += e;
  return text;
}

// The motor boat's first model animation, "anim.x": a boarding ladder on
// the transom, stowed upright and swung aft and down into the water over
// two seconds.
x_scene make_stern_ladder() {
  x_scene s;
  s.ticks_per_second = 30;
  s.has_ticks_per_second = true;
  const uint32_t hinge = x_add_frame(s, "ladder", x_none, mat4_translation(0.45f, 0.62f, -3.02f));
  x_mesh m;
  m.name = "ladder";
  m.materials.push_back(paint(0.8f, 0.8f, 0.82f));
  box(m, {-0.2f, 0, -0.02f}, {-0.17f, 0.9f, 0.02f}, 0);
  box(m, {0.17f, 0, -0.02f}, {0.2f, 0.9f, 0.02f}, 0);
  for (float y : {0.2f, 0.45f, 0.7f}) box(m, {-0.17f, y, -0.015f}, {0.17f, y + 0.03f, 0.015f}, 0);
  x_add_mesh(s, std::move(m), hinge);
  x_animation swing;
  swing.name = "lower_ladder";
  swing.target = "ladder";
  // A quarter turn about x a second, upright to hanging.
  for (uint32_t k = 0; k <= 2; ++k)
    swing.rotation_keys.push_back(model_turn_key(30 * k, {1, 0, 0}, -0.5f * math_pi * static_cast<float>(k)));
  s.animation_sets.push_back({"lower", {swing}});
  add_missing_normals(s);
  return s;
}

// The motor boat, 6.5 m long: its waterline at y = 0, the stern at z = -3.25.
bool write_motor_boat(const std::string& folder) {
  x_mesh prop;
  prop.name = "prop";
  prop.materials.push_back(paint(0.8f, 0.65f, 0.25f));
  // Three blades round a hub, in the disc's plane (x, y).
  box(prop, {-0.05f, -0.05f, -0.08f}, {0.05f, 0.05f, 0.08f}, 0);
  for (int b = 0; b < 3; ++b) {
    const float a = two_pi * static_cast<float>(b) / 3.0f;
    const vec3 tip{0.2f * std::cos(a), 0.2f * std::sin(a), 0};
    const vec3 side{-0.05f * std::sin(a), 0.05f * std::cos(a), 0};
    add_face(prop, {add_vertex(prop, {0, 0, 0.02f}, {0, 0}), add_vertex(prop, tip + side, {1, 0}),
                    add_vertex(prop, tip - side, {1, 1})},
             {0, 0, 1}, 0);
    add_face(prop, {add_vertex(prop, {0, 0, -0.02f}, {0, 0}), add_vertex(prop, tip + side, {1, 0}),
                    add_vertex(prop, tip - side, {1, 1})},
             {0, 0, -1}, 0);
  }
  x_mesh rudder;
  rudder.name = "rudder";
  rudder.materials.push_back(paint(0.25f, 0.25f, 0.28f));
  // The blade hangs aft of its post, which is the part's origin.
  box(rudder, {-0.02f, -0.55f, -0.35f}, {0.02f, 0.05f, 0}, 0);
  x_mesh helm;
  helm.name = "helm";
  helm.materials.push_back(paint(0.45f, 0.28f, 0.12f));
  helm.materials.push_back(paint(0.3f, 0.3f, 0.3f));
  wheel_solid(helm, 0.22f, 0.04f, 12, 0, 1, false);
  // The helm at the helmsman's hands, half a metre ahead of and below the
  // eye (launch_helm_eye: 1.4 m up, 1 m aft of amidships, to starboard)
  // and tilted up toward it: at the eye's height it stood in the middle of
  // the view ahead.
  const std::string parts =
      "// parts of the motor boat: positions in metres, the propeller's axis along z\n"
      "0\t[prop_x]\n-0.45\t[prop_y]\n-2.6\t[prop_z]\n0\t[prop_dx]\n0\t[prop_dy]\n1\t[prop_dz]\n"
      "0\t[rudder_x]\n-0.1\t[rudder_y]\n-2.95\t[rudder_z]\n"
      "0.35\t[helm_x]\n0.95\t[helm_y]\n-0.55\t[helm_z]\n0\t[helm_dx]\n-0.5\t[helm_dy]\n1\t[helm_dz]\n"
      "0\t[attach_props]\n";
  const std::string ladder = folder + "/anim.x";
  if (!x_write_scene_file(ladder.c_str(), make_stern_ladder(), x_write_format::text)) {
    std::fprintf(stderr, "cannot write %s\n", ladder.c_str());
    return false;
  }
  return write_part(folder + "/prop.x", prop) && write_part(folder + "/rudder.x", rudder) &&
         write_part(folder + "/wheel.x", helm) && write_text(folder + "/parts.cfg", parts) &&
         write_text(folder + "/lights.cfg",
                    lights_file({light("Red_port", -1.05f, 1.3f, 0.6f, 0.25f),
                                 light("Green_starboard", 1.05f, 1.3f, 0.6f, 0.25f),
                                 light("White_masthead", 0, 2.9f, 0.4f, 0.3f),
                                 light("White_stern", 0, 0.9f, -3.2f, 0.25f),
                                 light("White_Omni_anchor", 0, 3.1f, -0.3f, 0.2f)}));
}

bool write_ship(const std::string& folder) {
  // Deck lamps, lit by themselves at night: on the corners of the cabin
  // roof (4.3 m up, 2 m either side, from 0 to 5 m forward) and on the
  // after deck (1.3 m up) by the bulwarks. Lit by themselves, a lamp off
  // the tug's own shapes shows as a pale square hanging in the air.
  x_mesh lamps;
  lamps.name = "lightst";
  lamps.materials.push_back(paint(1, 0.95f, 0.75f, 1));
  const vec3 seats[] = {{-1.8f, 4.3f, 0.3f}, {1.8f, 4.3f, 0.3f}, {-1.8f, 4.3f, 4.7f},
                        {1.8f, 4.3f, 4.7f},  {-2.8f, 1.3f, -6}, {2.8f, 1.3f, -6}};
  for (const vec3& p : seats) box(lamps, {p.x - 0.15f, p.y, p.z - 0.15f}, {p.x + 0.15f, p.y + 0.3f, p.z + 0.15f}, 0);
  return write_part(folder + "/lights.x", lamps) &&
         write_text(folder + "/lights.cfg",
                    lights_file({light("Red_port", -4.8f, 8.5f, 8, 0.6f), light("Green_starboard", 4.8f, 8.5f, 8, 0.6f),
                                 light("White_masthead", 0, 16, 10, 0.8f), light("White_stern", 0, 4, -24, 0.6f),
                                 light("White_Omni_anchor", 0, 12, 20, 0.5f),
                                 light("White_Source_deck", 0, 8, -6, 0.5f)}));
}

bool write_airplane(const std::string& folder) {
  return write_text(folder + "/lights.cfg",
                    lights_file({light("Red_wingtip", -5.4f, 0.9f, 0.2f, 0.25f),
                                 light("Green_wingtip", 5.4f, 0.9f, 0.2f, 0.25f),
                                 light("White_Strobe_tail", 0, 1.9f, -6.2f, 0.3f),
                                 light("Beam_landing", 0, 0.2f, 2.1f, 0.3f)}));
}

// The car, 4.2 m long on 0.32 m wheels; its model's origin on the ground
// under the middle of the body.
bool write_car(const std::string& folder) {
  x_mesh steering;
  steering.name = "stwheel";
  steering.materials.push_back(paint(0.1f, 0.1f, 0.1f));
  steering.materials.push_back(paint(0.35f, 0.35f, 0.38f));
  wheel_solid(steering, 0.18f, 0.03f, 12, 0, 1, false);
  std::string parts =
      "// parts of the car: the steering wheel, then x, y, z and steering of each wheel\n"
      "-0.35\t[x_st]\n1.0\t[y_st]\n0.45\t[z_st]\n0\t[dx_st]\n-0.45\t[dy_st]\n1\t[dz_st]\n0\t[ux_st]\n1\t[uy_st]\n0\t[uz_st]\n"
      "4\t[n_wheels]\n";
  struct place {
    float x, z;
    int steered;
  };
  const place wheels[4] = {{-0.8f, 1.35f, 1}, {0.8f, 1.35f, 1}, {-0.8f, -1.3f, 0}, {0.8f, -1.3f, 0}};
  bool ok = write_part(folder + "/stwheel.x", steering);
  for (int w = 0; w < 4; ++w) {
    x_mesh m;
    m.name = "wheel";
    m.materials.push_back(paint(0.08f, 0.08f, 0.08f));
    m.materials.push_back(paint(0.7f, 0.7f, 0.72f));
    wheel_solid(m, 0.32f, 0.22f, 16, 0, 1, true);
    ok = ok && write_part(folder + "/wheel" + std::to_string(w + 1) + ".x", m);
    char line[128];
    std::snprintf(line, sizeof line, "%.2f x %.2f y %.2f z %d steer\n", wheels[w].x, 0.32f, wheels[w].z,
                  wheels[w].steered);
    parts += line;
  }
  return ok && write_text(folder + "/parts.cfg", parts) &&
         write_text(folder + "/lights.cfg",
                    lights_file({light("Beam_left", -0.6f, 0.7f, 2.05f, 0.15f), light("Beam_right", 0.6f, 0.7f, 2.05f, 0.15f),
                                 light("Brakes_left", -0.65f, 0.8f, -2.1f, 0.12f),
                                 light("Brakes_right", 0.65f, 0.8f, -2.1f, 0.12f),
                                 light("Blinker_front_left", -0.75f, 0.65f, 2.0f, 0.1f),
                                 light("Blinker_front_right", 0.75f, 0.65f, 2.0f, 0.1f),
                                 light("Blinker_rear_left", -0.75f, 0.8f, -2.1f, 0.1f),
                                 light("Blinker_rear_right", 0.75f, 0.8f, -2.1f, 0.1f),
                                 light("Reverse", 0, 0.8f, -2.1f, 0.1f)}));
}

// The halo of a vehicle light: white, its alpha a bright core fading to
// nothing before the edge of the square, so the quad's outline never shows.
image make_light_glow() {
  constexpr uint32_t size = 64;
  image img;
  if (image_create(img, image_resource_type::texture, FMT_A8R8G8B8, size, size, 1, 0) != S_OK) return img;
  const float centre = 0.5f * static_cast<float>(size);
  for (uint32_t y = 0; y < size; ++y) {
    uint8_t* row = img.data(0, 0) + y * img.levels[0].row_pitch;
    for (uint32_t x = 0; x < size; ++x) {
      const float r = std::hypot(static_cast<float>(x) + 0.5f - centre, static_cast<float>(y) + 0.5f - centre) / centre;
      const float core = std::exp(-r * r / 0.015f);
      const float glow = 0.45f * std::exp(-r * 4.0f);
      const float edge = std::clamp((1.0f - r) / 0.2f, 0.0f, 1.0f);
      const auto alpha = static_cast<uint32_t>(std::lround(255.0f * std::clamp(core + glow, 0.0f, 1.0f) * edge));
      const uint32_t texel = (alpha << 24) | 0x00FFFFFFu;
      std::memcpy(row + 4 * x, &texel, 4);
    }
  }
  image_generate_mips(img, D3DX_DEFAULT);
  return img;
}

}  // namespace

bool write_sample_fleet_parts(const std::string& run) {
  if (!fs_create_directories(run + "/graphics") ||
      !write_picture(run + "/graphics/light.dds", make_light_glow(), image_file_format::dds))
    return false;
  struct entry {
    const char* folder;
    bool (*write)(const std::string&);
  };
  const entry fleet[] = {
      {sample_motor_boat_folder, write_motor_boat},
      {sample_ship_folder, write_ship},
      {sample_airplane_folder, write_airplane},
      {sample_car_folder, write_car},
  };
  for (const entry& e : fleet) {
    const std::string folder = run + "/vehicles/" + e.folder;
    if (!fs_create_directories(folder)) {
      std::fprintf(stderr, "cannot create %s\n", folder.c_str());
      return false;
    }
    if (!e.write(folder)) return false;
  }
  return true;
}
