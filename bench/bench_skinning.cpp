// Skinning speed: a tube of 10,000 vertices bent by a chain of 30 bones,
// each vertex weighed by the two bones nearest to it. Each frame turns the
// bones, builds the blend matrices of every bone combination and blends
// every vertex in software, as the skinned meshes do for combinations
// beyond the device's palette. Reported as vertices per second, beside the
// reference measured in the same run: the same vertices moved rigidly by one
// matrix (positions and normals, the rest copied), what drawing the tube
// unskinned would cost.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench_support.h"

#include "platform/gfx/gfx.h"
#include "platform/gfx/gfx_mesh_x.h"
#include "platform/gfx/gfx_skin.h"
#include "platform/math/math.h"

namespace {

constexpr uint32_t bones = 30;
constexpr uint32_t ring_vertices = 40;
constexpr uint32_t rings = 250;  // 40 x 250 = 10,000 vertices
constexpr float length = 6.0f;   // m, along y
constexpr float tube_radius = 0.2f;

x_mesh tube() {
  x_mesh m;
  m.name = "tentacle";
  for (uint32_t r = 0; r < rings; ++r) {
    float y = length * static_cast<float>(r) / (rings - 1);
    for (uint32_t k = 0; k < ring_vertices; ++k) {
      float a = 6.2831853f * static_cast<float>(k) / ring_vertices;
      m.positions.push_back({tube_radius * std::cos(a), y, tube_radius * std::sin(a)});
      m.texcoords.push_back({static_cast<float>(k) / ring_vertices, y / length});
    }
  }
  for (uint32_t r = 0; r + 1 < rings; ++r)
    for (uint32_t k = 0; k < ring_vertices; ++k) {
      uint32_t a = r * ring_vertices + k, b = r * ring_vertices + (k + 1) % ring_vertices;
      x_mesh_add_face(m, {a, a + ring_vertices, b + ring_vertices, b});
    }
  // Bone i starts at y = i * length / bones; a vertex takes the bone it lies
  // on and the next, by how far along the bone it is.
  m.skin_weights.resize(bones);
  for (uint32_t i = 0; i < bones; ++i) {
    m.skin_weights[i].bone_name = "bone" + std::to_string(i);
    float start = length * static_cast<float>(i) / bones;
    m.skin_weights[i].offset = mat4_translation(0, -start, 0);
  }
  for (uint32_t v = 0; v < m.positions.size(); ++v) {
    float along = m.positions[v].y / length * bones;
    uint32_t i = std::min(static_cast<uint32_t>(along), bones - 1);
    float f = std::min(along - static_cast<float>(i), 1.0f);
    m.skin_weights[i].vertices.push_back(v);
    m.skin_weights[i].weights.push_back(1 - f);
    if (i + 1 < bones && f > 0) {
      m.skin_weights[i + 1].vertices.push_back(v);
      m.skin_weights[i + 1].weights.push_back(f);
    }
  }
  x_mesh_triangulate(m);
  return m;
}

// The blended tube, built once for both cases.
struct skinned_tube {
  gfx_device* device = nullptr;
  gfx_mesh* mesh = nullptr;
  gfx_skin_info* skin = nullptr;
  gfx_mesh* blended = nullptr;
  gfx_blended_mesh_info info;
  const uint8_t* vertices = nullptr;  // the blended mesh's, locked read-only while the cases run
  uint32_t fvf = 0, out_stride = 0, vertex_count = 0;
  std::array<mat4, bones> offsets;

  bool build() {
    if (gfx_create_null_device(64, 64, &device) != S_OK) return false;
    x_mesh source = tube();
    x_vertex_mesh form;
    x_make_vertex_mesh(source, form);
    if (gfx_load_mesh_from_x_mesh(source, MESH_MANAGED, device, nullptr, nullptr, &mesh) != S_OK ||
        gfx_create_skin_info_from_x(source, form.source_vertex, &skin) != S_OK ||
        gfx_convert_to_blended_mesh(skin, mesh, MESH_MANAGED, &info, &blended) != S_OK)
      return false;
    void* data = nullptr;
    if (blended->lock_vertex_buffer(LOCK_READONLY, &data) != S_OK) return false;
    vertices = static_cast<const uint8_t*>(data);
    fvf = blended->get_fvf();
    out_stride = fvf_stride(gfx_unblended_fvf(fvf));
    vertex_count = blended->get_num_vertices();
    for (uint32_t i = 0; i < bones; ++i) offsets[i] = skin->bones_[i].offset;
    return true;
  }

  void release() {
    if (vertices) blended->unlock_vertex_buffer();
    if (blended) blended->release();
    if (skin) skin->release();
    if (mesh) mesh->release();
    if (device) device->release();
    *this = skinned_tube{};
  }
};
skinned_tube tube_model;

void software_skinning(benchmark::State& state) {
  const skinned_tube& t = tube_model;
  std::vector<uint8_t> out(static_cast<size_t>(t.vertex_count) * t.out_stride);
  std::array<mat4, bones> combined;
  float time = 0;
  for (auto _ : state) {
    // Each bone turns a little about z relative to its parent, swaying.
    time += 0.016f;
    mat4 parent = mat4_identity();
    for (uint32_t i = 0; i < bones; ++i) {
      float sway = 0.1f * std::sin(time + 0.3f * static_cast<float>(i));
      mat4 local = mat4_rotation_z(sway) * mat4_translation(0, i == 0 ? 0 : length / bones, 0);
      combined[i] = local * parent;
      parent = combined[i];
    }
    std::array<mat4, gfx_max_face_influences> slots;
    for (const gfx_bone_combination& g : t.info.combinations) {
      uint32_t n = g.bone_count();
      for (uint32_t k = 0; k < n; ++k) slots[k] = t.offsets[g.bone_ids[k]] * combined[g.bone_ids[k]];
      gfx_blend_vertices(t.vertices, t.fvf, g.vertex_start, g.vertex_count, slots.data(), n,
                         t.info.vertex_influences, out.data() + static_cast<size_t>(g.vertex_start) * t.out_stride);
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.counters["vertices_per_second"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * t.vertex_count, benchmark::Counter::kIsRate);
  state.counters["combinations"] = static_cast<double>(t.info.combinations.size());
}
BENCHMARK(software_skinning)->Unit(benchmark::kMicrosecond);

void rigid_transform(benchmark::State& state) {
  const skinned_tube& t = tube_model;
  fvf_layout in = fvf_decode(t.fvf);
  uint32_t betas = 4 * in.blend_weights;
  uint32_t rest = in.stride - 12 - betas;
  std::vector<uint8_t> out(static_cast<size_t>(t.vertex_count) * t.out_stride);
  float time = 0;
  for (auto _ : state) {
    time += 0.016f;
    mat4 m = mat4_rotation_z(0.1f * std::sin(time)) * mat4_translation(0, 0.5f, 0);
    for (uint32_t v = 0; v < t.vertex_count; ++v) {
      const uint8_t* s = t.vertices + static_cast<size_t>(v) * in.stride;
      uint8_t* d = out.data() + static_cast<size_t>(v) * t.out_stride;
      float p[3], n[3] = {0, 0, 0}, tp[3], tn[3];
      std::memcpy(p, s, 12);
      std::memcpy(d + 12, s + 12 + betas, rest);
      if (in.normal >= 0) std::memcpy(n, s + in.normal, 12);
      for (int c = 0; c < 3; ++c) {
        tp[c] = p[0] * m.m[0][c] + p[1] * m.m[1][c] + p[2] * m.m[2][c] + m.m[3][c];
        tn[c] = n[0] * m.m[0][c] + n[1] * m.m[1][c] + n[2] * m.m[2][c];
      }
      std::memcpy(d, tp, 12);
      if (in.normal >= 0) std::memcpy(d + (in.normal - static_cast<int32_t>(betas)), tn, 12);
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.counters["vertices_per_second"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * t.vertex_count, benchmark::Counter::kIsRate);
}
BENCHMARK(rigid_transform)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  if (!bench_initialize(argc, argv)) return 1;
  if (!tube_model.build()) {
    std::printf("bench_skinning: cannot build the skinned tube\n");
    tube_model.release();
    return 1;
  }
  bench_summary summary(bench_clock::cpu);
  benchmark::RunSpecifiedBenchmarks(&summary);
  benchmark::Shutdown();
  std::printf("\n%u vertices, %zu bone combinations, median CPU time a frame:\n", tube_model.vertex_count,
              tube_model.info.combinations.size());
  summary.print_ratio("skinned against rigid", "software_skinning", "rigid_transform");
  tube_model.release();
  return 0;
}
