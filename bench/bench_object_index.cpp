// Reading a generated object index of 1,000,000 placements against reading
// its lines without parsing them, in the same run. Target: ratio at most 3.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "app/globals.h"
#include "bench/bench_support.h"
#include "platform/fs/fs.h"
#include "scene/scenery_text.h"

namespace {

constexpr int placement_count = 1000000;
// Placements refer to names by number, from 0 to name_count - 1.
constexpr int name_count = 200;

// Pads the key with blanks to 23 columns before the equals sign: "elev_m_missing_flag" has 19
// characters and gets four blanks. A longer key would be cut off.
std::string header_line(const char* key, const char* value) {
  std::string l = key;
  l.resize(23, ' ');
  return l + "= " + value + "\n";
}

// A scenery of 64 x 64 heights over 0.1 degree and its index, written as
// the generator writes one.
bool write_tree(const std::string& root) {
  const std::string folder = root + "/scenery/Bench/";
  if (!fs_create_directories(folder) || !fs_create_directories(root + "/common")) return false;
  const std::string header = header_line("file_title", "plain") + header_line("data_format", "int16") +
                             header_line("map_projection", "Lat/Lon") + header_line("left_map_x", "5.000000") +
                             header_line("lower_map_y", "43.000000") + header_line("right_map_x", "5.100000") +
                             header_line("upper_map_y", "43.100000") + header_line("number_of_rows", "64") +
                             header_line("number_of_columns", "64") + header_line("elev_m_unit", "meters") +
                             header_line("elev_m_minimum", "0") + header_line("elev_m_maximum", "10") +
                             header_line("elev_m_missing_flag", "-9999");
  // Two bytes for each of the 64 x 64 int16 heights, 8192 in all. Equal bytes everywhere give flat
  // land in either byte order.
  const std::string heights(64 * 64 * 2, '\x05');
  std::string index = "\n[object_index]\n\n";
  char line[128];
  for (int k = 0; k < name_count; ++k) {
    std::snprintf(line, sizeof line, "common\\tree%d.x\t0.000000\t0.000000\t1.000000\t1.000000\t1.000000\n", k);
    index += line;
  }
  index += "\n[object_list]\n\n";
  unsigned state = 12345;
  for (int i = 0; i < placement_count; ++i) {
    // A linear congruential step that wraps at 32 bits; the fixed start value makes the same index
    // on every run.
    state = state * 1664525u + 1013904223u;
    // Sixteen bits in steps of 0.125 give x from 0 to 8191.875; fifteen bits in steps of 0.25 give
    // z from 0 to 8191.75.
    const float x = static_cast<float>(state >> 8 & 0xFFFF) * 0.125f;
    const float z = static_cast<float>(state >> 16 & 0x7FFF) * 0.25f;
    std::snprintf(line, sizeof line, "%f\t%f\t%d\n", x, z, static_cast<int>(state % name_count));
    index += line;
  }
  // The file names and the folder "Bench" are repeated in the two cases and in main, so a renaming
  // has to reach all of them.
  return fs_write_file_atomic(folder + "bench.hdr", header.data(), header.size()) &&
         fs_write_file_atomic(folder + "bench.bin", heights.data(), heights.size()) &&
         fs_write_file_atomic(folder + "tile_objects.txt", index.data(), index.size());
}

void bm_read_index(benchmark::State& state) {
  for (auto _ : state) {
    g_scene.load_object_index("tile_objects.txt");
    benchmark::DoNotOptimize(g_scene.object_count);
  }
  // Checked once, outside the timed loop. The count must equal one file's placements however many
  // iterations ran, so a load that added to the previous one would fail here too.
  if (g_scene.object_count != placement_count) state.SkipWithError("the index was not read whole");
}
BENCHMARK(bm_read_index)->Unit(benchmark::kMillisecond);

// The file is read afresh in every iteration, so the reference includes the cost of reading and
// splitting, not just the walk over the lines. Summing the lengths gives the loop a result that
// must be kept.
void bm_read_lines(benchmark::State& state) {
  for (auto _ : state) {
    std::string text;
    fs_read_whole_file("scenery\\Bench\\tile_objects.txt", text);
    scenery_line_cursor lines(text);
    std::string_view line;
    bool too_long = false;
    size_t bytes = 0;
    while (lines.next(&line, &too_long)) bytes += line.size();
    benchmark::DoNotOptimize(bytes);
  }
}
BENCHMARK(bm_read_lines)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (!bench_initialize(argc, argv, {.repetitions = 5, .min_seconds = 0.5, .warm_up_seconds = 0.2})) return 1;
  std::string root = (std::filesystem::temp_directory_path() / "korrin_bench_index_XXXXXX").string();
  // The order matters: mkdtemp replaces the X characters inside root itself, the tree is written
  // under that finished name, and only then can the relative paths and the terrain load find it.
  // The first failure stops the chain.
  if (!::mkdtemp(root.data()) || !write_tree(root) || !fs_set_working_folder(root) || !g_scene.terrain.load("Bench")) {
    std::fprintf(stderr, "cannot make the benchmark's scenery\n");
    return 1;
  }
  // CPU time leaves out time spent waiting for the disk, so the ratio compares processing work.
  bench_summary summary(bench_clock::cpu);
  benchmark::RunSpecifiedBenchmarks(&summary);
  benchmark::Shutdown();
  std::printf("\nMedians of CPU time per read of 1,000,000 placements, parsed against lines only:\n");
  summary.print_ratio("object index", "bm_read_index", "bm_read_lines", "target: ratio at most 3");
  g_scene.unload_scenery(true);
  std::error_code ignored;
  // The overload with an error code does not throw on a file system error, so a failed clean-up
  // leaves the exit status at 0.
  std::filesystem::remove_all(root, ignored);
  return 0;
}
