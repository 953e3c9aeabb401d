// Loading speed of .x models: a 300 x 300 vertex grid with normals and
// texture coordinates (about 10 MB as text), read from memory in each form.
// The text reader should reach 50 MB/s or more. The reference measured in
// the same run is one pass over the text form converting every number in
// it, the least any reader of that form has to do.
#include "platform/math/math.h"
#include "platform/xfile/x_writer.h"
#include "platform/xfile/xfile.h"

#include <benchmark/benchmark.h>

#include <charconv>
#include <cmath>
#include <cstdio>

#include "bench_support.h"

namespace {

// Heights and normals follow sine waves, so the numbers in the file vary from vertex to vertex.
// The 90,000 vertices carry 299 x 299 = 89,401 four-cornered faces.
x_scene grid_scene() {
  const uint32_t side = 300;
  x_mesh grid;
  grid.name = "sea_floor";
  for (uint32_t z = 0; z < side; ++z) {
    for (uint32_t x = 0; x < side; ++x) {
      float height = 0.75f * std::sin(x * 0.173f) * std::cos(z * 0.0931f);
      grid.positions.push_back({x * 2.5f - 375.0f, height, z * 2.5f - 375.0f});
      // With y at 1 before scaling, the length is at least 1 and the divisions below can't be by
      // zero.
      vec3 n{-0.1f * std::cos(x * 0.173f), 1.0f, 0.05f * std::sin(z * 0.0931f)};
      float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
      grid.normals.push_back({n.x / length, n.y / length, n.z / length});
      // 299 is `side` - 1, so the coordinates run from 0 to exactly 1; it has to change along with
      // `side`.
      grid.texcoords.push_back({x / 299.0f, z / 299.0f});
    }
  }
  for (uint32_t z = 0; z + 1 < side; ++z) {
    for (uint32_t x = 0; x + 1 < side; ++x) {
      uint32_t a = z * side + x;
      // For a = 0 the corners are 0, 300, 301 and 1. Positions, normals and texture coordinates
      // were pushed together, so one index fits all three and the same array is passed twice.
      uint32_t quad[4] = {a, a + side, a + side + 1, a + 1};
      x_mesh_add_face(grid, quad, 4, quad);
    }
  }
  x_material sand;
  sand.diffuse = {0.8f, 0.75f, 0.6f, 1};
  sand.texture_file = "sand.jpg";
  grid.materials = {sand};
  x_scene scene;
  x_add_mesh(scene, std::move(grid), x_add_frame(scene, "floor", x_none, mat4_identity()));
  return scene;
}

// Built on the first call and shared from then on, so each benchmark works on the same scene.
const x_scene& model() {
  static const x_scene scene = grid_scene();
  return scene;
}

// The file is written before the loop and stays out of the time. Each iteration parses into a new,
// empty scene, whose destruction is timed as well.
void load(benchmark::State& state, x_write_format format) {
  std::vector<uint8_t> bytes = x_write_scene(model(), format);
  for (auto _ : state) {
    x_scene scene;
    bool ok = x_scene_parse(bytes.data(), bytes.size(), "grid.x", scene);
    benchmark::DoNotOptimize(ok);
    if (!ok) state.SkipWithError("load failed");
  }
  // Counts the bytes of the form being read: for compressed text that is the compressed size, so
  // compare the forms by time rather than by MB/s.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
  state.counters["file_MB"] = static_cast<double>(bytes.size()) / 1e6;
}

const std::vector<uint8_t>& text_form() {
  static const std::vector<uint8_t> bytes = x_write_scene(model(), x_write_format::text);
  return bytes;
}

void bm_number_scan(benchmark::State& state) {
  const std::vector<uint8_t>& bytes = text_form();
  const char* begin = reinterpret_cast<const char*>(bytes.data());
  const char* end = begin + bytes.size();
  for (auto _ : state) {
    float sum = 0;
    // At "-375.5;" the conversion takes the whole number and p moves to the semicolon. A lone "-"
    // or "." fails to convert and is stepped over like any other character, so the scan always
    // advances.
    for (const char* p = begin; p < end;) {
      char c = *p;
      if ((c >= '0' && c <= '9') || c == '-' || c == '.') {
        float v = 0;
        auto [next, error] = std::from_chars(p, end, v);
        if (error == std::errc()) {
          sum += v;
          p = next;
          continue;
        }
      }
      ++p;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}

void bm_x_load_text(benchmark::State& state) { load(state, x_write_format::text); }
void bm_x_load_binary(benchmark::State& state) { load(state, x_write_format::binary); }
void bm_x_load_compressed_text(benchmark::State& state) { load(state, x_write_format::compressed_text); }

void bm_x_vertex_form(benchmark::State& state) {
  const x_mesh& mesh = model().meshes[0];
  for (auto _ : state) {
    x_vertex_mesh out;
    x_make_vertex_mesh(mesh, out);
    benchmark::DoNotOptimize(out.vertices.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(mesh.triangle_count()));
}

// `size` outlives the loop for the byte count below; the same scene is written each time, so the
// last size stands for them all.
void bm_x_write_text(benchmark::State& state) {
  size_t size = 0;
  for (auto _ : state) {
    std::vector<uint8_t> bytes = x_write_scene(model(), x_write_format::text);
    size = bytes.size();
    benchmark::DoNotOptimize(bytes.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(size));
}

}  // namespace

BENCHMARK(bm_number_scan)->Unit(benchmark::kMillisecond);
BENCHMARK(bm_x_load_text)->Unit(benchmark::kMillisecond);
BENCHMARK(bm_x_load_binary)->Unit(benchmark::kMillisecond);
BENCHMARK(bm_x_load_compressed_text)->Unit(benchmark::kMillisecond);
BENCHMARK(bm_x_vertex_form)->Unit(benchmark::kMillisecond);
BENCHMARK(bm_x_write_text)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  // A load takes a few hundred milliseconds: five repetitions of a few
  // loads each keep the whole run within about half a minute.
  if (!bench_initialize(argc, argv, {.repetitions = 5, .min_seconds = 0.4, .warm_up_seconds = 0.3})) return 1;
  bench_summary summary(bench_clock::cpu);
  benchmark::RunSpecifiedBenchmarks(&summary);
  benchmark::Shutdown();
  // The reference is looked up by its registered name, as is the text reader below; renaming
  // either function means changing its string too.
  summary.print_all("bm_number_scan");
  double text = summary.median("bm_x_load_text");
  // The median serves as seconds: 10 MB in 0.2 s prints 50 MB/s. The test keeps a zero median from
  // being divided by.
  if (text > 0)
    std::printf("text reader %.1f MB/s (median; target at least 50)\n",
                static_cast<double>(text_form().size()) / 1e6 / text);
  return 0;
}
