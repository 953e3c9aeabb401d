#include "tools/datagen/sample_animals.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/fs/fs.h"
#include "platform/math/math.h"
#include "platform/random.h"
#include "platform/xfile/x_writer.h"
#include "tools/datagen/animated_models.h"
#include "tools/datagen/mesh_normals.h"
#include "tools/datagen/output_files.h"
#include "tools/datagen/sample_sounds.h"
#include "tools/datagen/texture_canvas.h"

namespace {

constexpr float two_pi = 6.28318530718f;
constexpr float rate = static_cast<float>(sample_sound_rate);

// A triangle or quad whose front (clockwise from outside) faces along
// `outward`; the corners are given in either order.
void add_face_towards(x_mesh& m, std::vector<uint32_t> corners, vec3 outward, uint32_t material_index) {
  const vec3 a = m.positions[corners[0]], b = m.positions[corners[1]], c = m.positions[corners[2]];
  if (vec3_dot(vec3_cross(b - a, c - a), outward) < 0) std::reverse(corners.begin(), corners.end());
  x_mesh_add_face(m, corners.data(), corners.size());
  m.face_materials.push_back(material_index);
}

uint32_t add_vertex(x_mesh& m, vec3 p) {
  m.positions.push_back(p);
  return static_cast<uint32_t>(m.positions.size() - 1);
}

// ---------------------------------------------------------------- gull
//
// About 1.25 m across the wings and 0.5 m long, facing +z. Every vertex is
// made in the same order for both shapes; only the wings' heights differ.

enum gull_material : uint32_t { gull_white, gull_grey, gull_black };

x_mesh gull_mesh(bool wings_up) {
  x_mesh m;
  m.name = "gull";
  m.materials = {model_material(0.95f, 0.95f, 0.93f), model_material(0.6f, 0.64f, 0.7f),
                 model_material(0.08f, 0.08f, 0.08f)};
  // The body: a spindle from the beak to the tail.
  const vec3 centre{0, 0, 0.03f};
  const uint32_t nose = add_vertex(m, {0, 0.0f, 0.27f}), tail = add_vertex(m, {0, 0.015f, -0.2f});
  const uint32_t ring[4] = {add_vertex(m, {0, 0.07f, 0.03f}), add_vertex(m, {0.065f, 0, 0.03f}),
                            add_vertex(m, {0, -0.06f, 0.03f}), add_vertex(m, {-0.065f, 0, 0.03f})};
  for (int k = 0; k < 4; ++k) {
    const uint32_t a = ring[k], b = ring[(k + 1) % 4];
    for (uint32_t end : {nose, tail}) {
      const vec3 mid = (m.positions[a] + m.positions[b] + m.positions[end]) * (1.0f / 3);
      add_face_towards(m, {end, a, b}, mid - centre, gull_white);
    }
  }
  // The tail fan, a thin slab.
  for (float side : {1.0f, -1.0f}) {
    const float y = 0.015f + 0.004f * side;
    const uint32_t t0 = add_vertex(m, {0, y, -0.18f}), t1 = add_vertex(m, {-0.055f, y, -0.27f}),
                   t2 = add_vertex(m, {0.055f, y, -0.27f});
    add_face_towards(m, {t0, t1, t2}, {0, side, 0}, gull_white);
  }
  // The wings: an inner panel from the body to the elbow and an outer one
  // to the tip (black), each a slab with a top and a bottom surface.
  const float elbow_y = wings_up ? 0.12f : -0.05f, tip_y = wings_up ? 0.3f : -0.2f;
  struct edge {
    float x, y, lead, trail;
  };
  const edge edges[3] = {{0.05f, 0, 0.08f, -0.1f}, {0.32f, elbow_y, 0.07f, -0.09f}, {0.62f, tip_y, -0.01f, -0.11f}};
  for (float hand : {1.0f, -1.0f})
    for (float side : {1.0f, -1.0f}) {
      const float half = 0.005f * side;
      uint32_t lead[3], trail[3];
      for (int k = 0; k < 3; ++k) {
        lead[k] = add_vertex(m, {hand * edges[k].x, edges[k].y + half, edges[k].lead});
        trail[k] = add_vertex(m, {hand * edges[k].x, edges[k].y + half, edges[k].trail});
      }
      for (int k = 0; k < 2; ++k)
        add_face_towards(m, {lead[k], lead[k + 1], trail[k + 1], trail[k]}, {0, side, 0}, k == 0 ? gull_grey : gull_black);
    }
  add_smooth_normals(m);
  return m;
}

// ---------------------------------------------------------------- dolphin
//
// 2.5 m long, facing +z, its axis at y = 0. Three bones: "body" at the
// origin, "tail" at z = -0.3 and "fluke" at z = -0.85; rings of the body
// blend between them towards the tail.

enum dolphin_bone { bone_body, bone_tail, bone_fluke, dolphin_bones };
constexpr const char* dolphin_bone_names[dolphin_bones] = {"body", "tail", "fluke"};
constexpr float dolphin_bone_z[dolphin_bones] = {0.0f, -0.3f, -0.85f};

struct dolphin_ring {
  float z, half_width, half_height;
  std::array<float, dolphin_bones> weights;
};

constexpr dolphin_ring dolphin_rings[] = {
    {1.1f, 0.07f, 0.06f, {1, 0, 0}},      {0.95f, 0.14f, 0.15f, {1, 0, 0}},      {0.7f, 0.21f, 0.24f, {1, 0, 0}},
    {0.3f, 0.24f, 0.27f, {1, 0, 0}},      {-0.1f, 0.21f, 0.24f, {0.8f, 0.2f, 0}}, {-0.45f, 0.15f, 0.17f, {0.2f, 0.8f, 0}},
    {-0.75f, 0.08f, 0.1f, {0, 0.6f, 0.4f}}, {-1.0f, 0.045f, 0.05f, {0, 0, 1}},
};
constexpr int ring_sides = 8;

x_mesh dolphin_mesh() {
  x_mesh m;
  m.name = "dolphin";
  m.materials = {model_material(0.36f, 0.4f, 0.46f), model_material(0.72f, 0.74f, 0.76f)};
  std::vector<std::array<float, dolphin_bones>> weights;
  auto vertex = [&](vec3 p, const std::array<float, dolphin_bones>& w) {
    weights.push_back(w);
    return add_vertex(m, p);
  };
  auto colour_of = [](vec3 face_centre) { return face_centre.y < -0.08f ? 1u : 0u; };
  std::vector<uint32_t> starts;
  for (const dolphin_ring& r : dolphin_rings) {
    starts.push_back(static_cast<uint32_t>(m.positions.size()));
    for (int k = 0; k < ring_sides; ++k) {
      const float a = two_pi * static_cast<float>(k) / ring_sides;
      vertex({r.half_width * std::cos(a), r.half_height * std::sin(a), r.z}, r.weights);
    }
  }
  const size_t ring_count = std::size(dolphin_rings);
  for (size_t i = 0; i + 1 < ring_count; ++i)
    for (uint32_t k = 0; k < ring_sides; ++k) {
      const uint32_t k1 = (k + 1) % ring_sides;
      const uint32_t q[4] = {starts[i] + k, starts[i] + k1, starts[i + 1] + k1, starts[i + 1] + k};
      vec3 mid{};
      for (uint32_t v : q) mid = mid + m.positions[v] * 0.25f;
      add_face_towards(m, {q[0], q[1], q[2], q[3]}, {mid.x, mid.y, 0}, colour_of(mid));
    }
  // The beak and the end of the tail stock.
  const uint32_t beak = vertex({0, -0.02f, 1.3f}, {1, 0, 0});
  const uint32_t stock = vertex({0, 0, -1.08f}, {0, 0, 1});
  for (uint32_t k = 0; k < ring_sides; ++k) {
    const uint32_t k1 = (k + 1) % ring_sides;
    const vec3 front = (m.positions[starts.front() + k] + m.positions[starts.front() + k1]) * 0.5f;
    add_face_towards(m, {beak, starts.front() + k, starts.front() + k1}, front - vec3{0, 0, 1.0f}, colour_of(front));
    const vec3 back = (m.positions[starts.back() + k] + m.positions[starts.back() + k1]) * 0.5f;
    add_face_towards(m, {stock, starts.back() + k, starts.back() + k1}, back - vec3{0, 0, -0.9f}, colour_of(back));
  }
  // Flukes (a horizontal slab) and the dorsal fin (an upright one).
  for (float side : {1.0f, -1.0f}) {
    const float y = 0.012f * side;
    const uint32_t f0 = vertex({0, y, -0.95f}, {0, 0, 1}), f1 = vertex({0.36f, y, -1.28f}, {0, 0, 1}),
                   f2 = vertex({0, y, -1.12f}, {0, 0, 1}), f3 = vertex({-0.36f, y, -1.28f}, {0, 0, 1});
    add_face_towards(m, {f0, f1, f2}, {0, side, 0}, 0);
    add_face_towards(m, {f0, f2, f3}, {0, side, 0}, 0);
    const float x = 0.015f * side;
    const uint32_t d0 = vertex({x, 0.22f, 0.15f}, {0.9f, 0.1f, 0}), d1 = vertex({x, 0.2f, -0.25f}, {0.6f, 0.4f, 0}),
                   d2 = vertex({x, 0.5f, -0.22f}, {0.7f, 0.3f, 0});
    add_face_towards(m, {d0, d1, d2}, {side, 0, 0}, 0);
  }
  for (int b = 0; b < dolphin_bones; ++b) {
    x_skin_weights s;
    s.bone_name = dolphin_bone_names[b];
    s.offset = mat4_translation(0, 0, -dolphin_bone_z[b]);
    for (size_t v = 0; v < weights.size(); ++v) {
      if (weights[v][static_cast<size_t>(b)] <= 0) continue;
      s.vertices.push_back(static_cast<uint32_t>(v));
      s.weights.push_back(weights[v][static_cast<size_t>(b)]);
    }
    m.skin_weights.push_back(std::move(s));
  }
  m.skin_header.present = true;
  m.skin_header.max_weights_per_vertex = 2;
  m.skin_header.max_weights_per_face = 4;
  m.skin_header.bone_count = dolphin_bones;
  add_smooth_normals(m);
  return m;
}

constexpr uint32_t dolphin_ticks_per_second = 4800;

// Swings of the tail and fluke bones about the sideways axis (degrees) at
// even steps through `seconds`; the last key should equal the first for a
// loop.
x_animation_set dolphin_set(const char* name, float seconds, std::vector<float> tail, std::vector<float> fluke) {
  x_animation_set set{name, {}};
  const std::pair<int, const std::vector<float>*> tracks[] = {{bone_tail, &tail}, {bone_fluke, &fluke}};
  for (const auto& [bone, degrees] : tracks) {
    x_animation a;
    a.name = std::string(name) + "_" + dolphin_bone_names[bone];
    a.target = dolphin_bone_names[bone];
    const size_t n = degrees->size();
    for (size_t k = 0; k < n; ++k) {
      const auto time = static_cast<uint32_t>(std::lround(seconds * dolphin_ticks_per_second * static_cast<float>(k) /
                                                          static_cast<float>(n - 1)));
      a.rotation_keys.push_back(model_turn_key(time, {1, 0, 0}, (*degrees)[k] * math_pi / 180));
    }
    // The bones keep their places: rotation keys alone leave the file
    // translation, which the skinned loader's keys would not.
    a.position_keys = {{0, {0, 0, dolphin_bone_z[bone] - (bone == bone_fluke ? dolphin_bone_z[bone_tail] : 0)}},
                       {static_cast<uint32_t>(std::lround(seconds * dolphin_ticks_per_second)),
                        {0, 0, dolphin_bone_z[bone] - (bone == bone_fluke ? dolphin_bone_z[bone_tail] : 0)}}};
    set.animations.push_back(std::move(a));
  }
  return set;
}

x_scene make_dolphin() {
  x_scene s;
  s.ticks_per_second = dolphin_ticks_per_second;
  s.has_ticks_per_second = true;
  const uint32_t body = x_add_frame(s, "body", x_none, mat4_identity());
  const uint32_t tail = x_add_frame(s, "tail", body, mat4_translation(0, 0, dolphin_bone_z[bone_tail]));
  x_add_frame(s, "fluke", tail, mat4_translation(0, 0, dolphin_bone_z[bone_fluke] - dolphin_bone_z[bone_tail]));
  const uint32_t skin = x_add_frame(s, "skin", x_none, mat4_identity());
  x_add_mesh(s, dolphin_mesh(), skin);
  // The stroke: the tail beats up and down once a second, the fluke a
  // little behind it; the pause drifts with slow small beats; the leap
  // arches the tail down and back.
  s.animation_sets.push_back(dolphin_set("walk", 1.0f, {0, 14, 0, -14, 0}, {-10, 18, 10, -18, -10}));
  s.animation_sets.push_back(dolphin_set("pause", 2.0f, {0, 4, 0, -4, 0}, {0, 6, 0, -6, 0}));
  s.animation_sets.push_back(dolphin_set("loiter", 1.5f, {0, 12, 18, 12, 0}, {0, 15, 25, 15, 0}));
  return s;
}

// ---------------------------------------------------------------- sounds

// A gull's "kee-ow": a glide from 1.6 kHz down to 0.95 kHz with a few
// harmonics and a breathy edge, three times with a pause between.
std::vector<float> gull_cry() {
  const float call_s = 0.42f, gap_s = 0.16f;
  std::vector<float> out(static_cast<size_t>((3 * call_s + 3 * gap_s) * rate), 0.0f);
  random_seed(2027);
  for (int call = 0; call < 3; ++call) {
    const size_t start = static_cast<size_t>(call * (call_s + gap_s) * rate);
    const float pitch = 1.0f - 0.05f * static_cast<float>(call);
    float phase = 0;
    for (size_t i = 0; i < static_cast<size_t>(call_s * rate); ++i) {
      const float t = static_cast<float>(i) / rate, u = t / call_s;
      const float hz = pitch * (950.0f + 650.0f * std::exp(-4.0f * u)) * (1 + 0.01f * std::sin(two_pi * 28 * t));
      phase += two_pi * hz / rate;
      const float envelope = std::min(1.0f, t / 0.02f) * std::pow(1 - u, 1.5f);
      const float breath = 0.08f * random_signed_unit();
      const float v = std::sin(phase) + 0.5f * std::sin(2 * phase) + 0.3f * std::sin(3 * phase) +
                      0.15f * std::sin(4 * phase) + breath;
      out[start + i] += 0.45f * envelope * v;
    }
  }
  return out;
}

// A dolphin's whistle: a rising, wavering sweep from 4 to 9 kHz.
std::vector<float> dolphin_whistle() {
  const float seconds = 0.6f;
  std::vector<float> out(static_cast<size_t>(seconds * rate));
  float phase = 0;
  for (size_t i = 0; i < out.size(); ++i) {
    const float t = static_cast<float>(i) / rate, u = t / seconds;
    const float hz = 4000.0f + 5000.0f * u * u + 400.0f * std::sin(two_pi * 6 * t);
    phase += two_pi * hz / rate;
    const float envelope = std::min(1.0f, t / 0.03f) * std::min(1.0f, (seconds - t) / 0.08f);
    out[i] = 0.5f * envelope * std::sin(phase);
  }
  return out;
}

// ---------------------------------------------------------------- pictures

// The animals page's previews, 128 x 128: a gull over a sky and a dolphin
// arching out of the sea, drawn as shapes.
image gull_picture() {
  constexpr uint32_t size = 128;
  image img = make_argb_picture(size, size);
  if (img.empty()) return img;
  for (uint32_t y = 0; y < size; ++y)
    for (uint32_t x = 0; x < size; ++x) {
      const float u = static_cast<float>(x) / size - 0.5f, v = static_cast<float>(y) / size - 0.5f;
      const float sky = 0.55f + 0.35f * static_cast<float>(y) / size;
      uint32_t c = argb_of(0.45f * sky, 0.65f * sky, sky);
      // Wings: two arcs rising from the body to the tips.
      const float wing = 0.18f * std::fabs(u) - 0.55f * u * u - 0.02f;
      if (std::fabs(u) < 0.42f && std::fabs(v + wing) < 0.018f + 0.02f * (0.42f - std::fabs(u)))
        c = std::fabs(u) > 0.33f ? argb_of(0.1f, 0.1f, 0.1f) : argb_of(0.75f, 0.78f, 0.82f);
      if (u * u / 0.004f + (v - 0.02f) * (v - 0.02f) / 0.0016f < 1) c = argb_of(0.97f, 0.97f, 0.95f);
      put_texel(img, x, y, c);
    }
  return img;
}

image dolphin_picture() {
  constexpr uint32_t size = 128;
  image img = make_argb_picture(size, size);
  if (img.empty()) return img;
  for (uint32_t y = 0; y < size; ++y)
    for (uint32_t x = 0; x < size; ++x) {
      const float u = static_cast<float>(x) / size - 0.5f, v = static_cast<float>(y) / size - 0.5f;
      uint32_t c = v < 0.15f ? argb_of(0.55f, 0.72f, 0.92f) : argb_of(0.08f, 0.3f + 0.2f * v, 0.45f + 0.2f * v);
      // The body: a thick arc above the water line.
      const float r = std::sqrt(u * u + (v - 0.25f) * (v - 0.25f));
      const float thickness = 0.045f * (1 - std::fabs(u) * 1.6f);
      if (std::fabs(r - 0.3f) < thickness && v < 0.2f) c = v < 0.05f ? argb_of(0.35f, 0.4f, 0.47f) : argb_of(0.3f, 0.35f, 0.42f);
      put_texel(img, x, y, c);
    }
  return img;
}

// ---------------------------------------------------------------- settings

const char* gull_settings =
    "20\t[min_alt]\n"
    "60\t[max_alt]\n"
    "6\t[min_vel]\n"
    "12\t[max_vel]\n"
    "2.5\t[fps]\n"
    "0.4\t[homing_constant]\n"
    "0.02\t[min_angle_flap]\n"
    "8\t[change_time]\n"
    "150\t[rmax]\n"
    "30\t[rmin]\n"
    "1.6\t[scale]\n"
    "0\t[night]\n"
    "@\n"
    "Herring gull. Wheels over the harbour on the sea breeze, flapping between\n"
    "glides, and cries when you come near. Roosts at night.\n";

const char* dolphin_settings =
    "-3\t[min_alt]\n"
    "-1\t[max_alt]\n"
    "4\t[min_vel]\n"
    "7\t[max_vel]\n"
    "1\t[fps]\n"
    "0.3\t[homing_constant]\n"
    "10\t[change_time]\n"
    "0.3\t[loiter_prob]\n"
    "60\t[rmax]\n"
    "15\t[rmin]\n"
    "1\t[scale]\n"
    "1\t[night]\n"
    "@\n"
    "Bottlenose dolphin. Circles near you a couple of metres under the surface\n"
    "and leaps clear every few seconds.\n";

}  // namespace

x_scene make_gull_model(bool wings_up) {
  x_scene s;
  x_add_mesh(s, gull_mesh(wings_up), x_none);
  return s;
}

x_scene make_dolphin_model() { return make_dolphin(); }
std::vector<float> synthesize_gull_cry() { return gull_cry(); }
std::vector<float> synthesize_dolphin_whistle() { return dolphin_whistle(); }

bool write_sample_animals(const std::string& run) {
  const std::string gull = run + "/animals/gull/", dolphin = run + "/animals/dolphin/";
  if (!fs_create_directories(gull) || !fs_create_directories(dolphin)) {
    std::fprintf(stderr, "cannot create %s/animals\n", run.c_str());
    return false;
  }
  return write_output_file(gull + "animal.cfg", gull_settings, std::strlen(gull_settings)) &&
         x_write_scene_file((gull + "animal1.x").c_str(), make_gull_model(true), x_write_format::text) &&
         x_write_scene_file((gull + "animal2.x").c_str(), make_gull_model(false), x_write_format::text) &&
         write_output_file(gull + "animal.wav", wav_of(gull_cry())) &&
         write_picture(gull + "animal.jpg", gull_picture(), image_file_format::jpg) &&
         write_output_file(dolphin + "animal.cfg", dolphin_settings, std::strlen(dolphin_settings)) &&
         x_write_scene_file((dolphin + "animal_s.x").c_str(), make_dolphin_model(), x_write_format::text) &&
         write_output_file(dolphin + "animal.wav", wav_of(dolphin_whistle())) &&
         write_picture(dolphin + "animal.jpg", dolphin_picture(), image_file_format::jpg);
}
