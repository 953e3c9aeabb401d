// What one more vehicle of a folder already in the scene costs, for each
// sample vehicle of the data tree (run from build/run, or from build/bench
// beside it), on the null device: resident memory, the device's vertex and
// index buffers and their bytes, the device's textures, the texture cache's
// entries and the scene's mesh cache, for the first vehicle of the folder
// and for each extra one; then whether releasing them all gives everything
// back. The reference, in the same run: the same loads with sharing
// switched off, each vehicle making its own device meshes. Options:
// --extra=N vehicles after the first (default 3).
#include <malloc.h>
#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/globals.h"
#include "platform/fs/fs.h"
#include "platform/gfx/gfx_device.h"
#include "platform/gfx/gfx_live_counts.h"
#include "scene_graph/shared_models.h"
#include "vehicle/sample_fleet_folders.h"
#include "vehicle/vehicle.h"

namespace {

// Resident set of this process, MB (VmRSS of /proc/self/status), after the
// allocator gave back what it could.
double resident_mb() {
  malloc_trim(0);
  FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return 0;
  char line[256];
  double kb = 0;
  while (std::fgets(line, sizeof line, f))
    if (std::strncmp(line, "VmRSS:", 6) == 0) kb = std::atof(line + 6);
  std::fclose(f);
  return kb / 1024.0;
}

struct counts {
  double resident = 0;  // MB
  double vertex_buffers = 0, index_buffers = 0, buffer_kb = 0, textures = 0;
  double cached_textures = 0, cache_holders = 0, cached_meshes = 0;
  double load_ms = 0;  // processor time of the loads

  counts operator-(const counts& o) const {
    return {resident - o.resident,       vertex_buffers - o.vertex_buffers, index_buffers - o.index_buffers,
            buffer_kb - o.buffer_kb,     textures - o.textures,             cached_textures - o.cached_textures,
            cache_holders - o.cache_holders, cached_meshes - o.cached_meshes, load_ms - o.load_ms};
  }
  counts operator/(double n) const {
    return {resident / n,        vertex_buffers / n,  index_buffers / n, buffer_kb / n,
            textures / n,        cached_textures / n, cache_holders / n, cached_meshes / n, load_ms / n};
  }
};

// Processor time of this thread, ms: on a busy machine the wall time grows
// with the load, this much less.
double thread_ms() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return 1000.0 * static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e6;
}

double load_clock_ms = 0;

counts take_counts() {
  counts c;
  c.load_ms = load_clock_ms;
  c.resident = resident_mb();
  c.vertex_buffers = static_cast<double>(gfx_live().vertex_buffers);
  c.index_buffers = static_cast<double>(gfx_live().index_buffers);
  c.buffer_kb = static_cast<double>(gfx_live().buffer_bytes) / 1024.0;
  c.textures = static_cast<double>(gfx_live().textures);
  for (size_t i = 0; i < g_app.cache.textures.size(); ++i) {
    if (!g_app.cache.textures[i]) continue;
    c.cached_textures += 1;
    c.cache_holders += g_app.cache.counts[i];
  }
  c.cached_meshes = g_scene.mesh_cache_count;
  return c;
}

void print_row(const char* folder, const char* what, const counts& c) {
  std::printf("%-20s %-16s %8.2f %6.1f %6.1f %9.1f %6.1f %6.1f %7.1f %6.1f %8.2f\n", folder, what, c.resident,
              c.vertex_buffers, c.index_buffers, c.buffer_kb, c.textures, c.cached_textures, c.cache_holders,
              c.cached_meshes, c.load_ms);
}

bool measure(const char* folder, int extra) {
  std::vector<std::unique_ptr<vehicle>> held;
  const counts before = take_counts();
  auto load_one = [&] {
    auto v = std::make_unique<vehicle>();
    const double start = thread_ms();
    const bool loaded = v->load(folder, static_cast<int32_t>(held.size()));
    load_clock_ms += thread_ms() - start;
    if (!loaded) return false;
    held.push_back(std::move(v));
    return true;
  };
  if (!load_one()) return false;
  const counts first = take_counts();
  for (int i = 0; i < extra; ++i)
    if (!load_one()) return false;
  const counts all = take_counts();
  for (auto& v : held) v->release();
  held.clear();
  const counts after = take_counts();
  print_row(folder, "first", first - before);
  print_row(folder, "each extra", (all - first) / extra);
  counts left = after - before;
  left.load_ms = 0;
  print_row(folder, "left after", left);
  return true;
}

// Both ways, the reference first, one folder after the other.
bool measure_both(const char* folder, int extra) {
  set_model_sharing(false);
  std::printf("%-20s reference: every vehicle its own meshes\n", folder);
  if (!measure(folder, extra)) return false;
  set_model_sharing(true);
  std::printf("%-20s shared\n", folder);
  if (!measure(folder, extra)) return false;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int extra = 3;
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "--extra=", 8) == 0) extra = std::max(1, std::atoi(argv[i] + 8));
  if (!fs_exists("vehicles/Harbour Launch/vehicle.cfg")) fs_set_working_folder("../run");
  if (!fs_exists("vehicles/Harbour Launch/vehicle.cfg")) {
    std::fprintf(stderr, "run from build/run: the sample vehicles are not here\n");
    return 1;
  }
  gfx_device* device = nullptr;
  if (gfx_create_null_device(64, 64, &device) != S_OK) return 1;
  g_app.device = device;
  g_app.controls_delay = 0;
  // A first load of every folder draws and saves its cached images; the
  // figures below are of loads that find them.
  for (const char* folder : sample_fleet_folders) {
    auto v = std::make_unique<vehicle>();
    if (v->load(folder, 0)) v->release();
  }
  std::printf("Per vehicle, %d extra after the first; resident MB, live vertex and index buffers, buffer KB,\n"
              "device textures, texture cache entries and holders, mesh cache entries, processor ms of the load\n",
              extra);
  std::printf("%-20s %-16s %8s %6s %6s %9s %6s %6s %7s %6s %8s\n", "folder", "vehicle", "MB", "VB", "IB",
              "buf KB", "tex", "cache", "holders", "meshes", "load ms");
  bool ok = true;
  for (const char* folder : sample_fleet_folders) ok = measure_both(folder, extra) && ok;
  g_app.release_cached_textures();
  g_scene.release_mesh_cache();
  g_app.device = nullptr;
  device->release();
  return ok ? 0 : 1;
}
