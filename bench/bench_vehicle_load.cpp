// Loading and releasing the sample vehicles of the data tree (run from
// build/run, or from build/bench beside it): a warm load (the deck and
// profile images already cached in the folder) and a first load (both
// images deleted before each load, so they are drawn and saved again),
// side by side, on the null device. Target: a warm load under 100 ms each
// on one core. The reference measured in the same run is reading the
// vehicle's definition file alone, the least any load does.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "app/globals.h"
#include "platform/fs/fs.h"
#include "platform/gfx/gfx_device.h"
#include "vehicle/sample_fleet_folders.h"
#include "vehicle/vehicle.h"
#include "bench_support.h"

namespace {

void warm_load(benchmark::State& state, const char* folder) {
  for (auto _ : state) {
    auto v = std::make_unique<vehicle>();
    if (!v->load(folder, 0)) state.SkipWithError("load failed");
    v->release();
  }
}

void first_load(benchmark::State& state, const char* folder) {
  const std::string base = std::string("vehicles\\") + folder + "\\";
  for (auto _ : state) {
    state.PauseTiming();
    fs_delete_file(base + "deck.dds");
    fs_delete_file(base + "profile.dds");
    state.ResumeTiming();
    auto v = std::make_unique<vehicle>();
    if (!v->load(folder, 0)) state.SkipWithError("load failed");
    v->release();
  }
}

void definition_only(benchmark::State& state) {
  for (auto _ : state) {
    auto v = std::make_unique<vehicle>();
    std::snprintf(v->vehicle_name, sizeof v->vehicle_name, "%s", sample_fleet_folders[0]);
    benchmark::DoNotOptimize(v->load_vehicle_cfg());
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (!fs_exists("vehicles/Harbour Launch/vehicle.cfg")) fs_set_working_folder("../run");
  if (!fs_exists("vehicles/Harbour Launch/vehicle.cfg")) {
    std::fprintf(stderr, "run from build/run: the sample vehicles are not here\n");
    return 1;
  }
  gfx_device* device = nullptr;
  if (gfx_create_null_device(64, 64, &device) != S_OK) return 1;
  g_app.device = device;
  g_app.controls_delay = 0;
  if (!bench_initialize(argc, argv, {.repetitions = 5, .min_seconds = 0.3, .warm_up_seconds = 0.2})) return 1;
  benchmark::RegisterBenchmark("definition_only", definition_only)->Unit(benchmark::kMillisecond);
  for (const char* folder : sample_fleet_folders) {
    benchmark::RegisterBenchmark((std::string("warm/") + folder).c_str(), warm_load, folder)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string("first/") + folder).c_str(), first_load, folder)
        ->Unit(benchmark::kMillisecond);
  }
  bench_summary summary(bench_clock::cpu);
  benchmark::RunSpecifiedBenchmarks(&summary);
  benchmark::Shutdown();
  summary.print_all("definition_only");
  for (const char* folder : sample_fleet_folders) {
    const double warm = summary.median(std::string("warm/") + folder);
    if (warm <= 0) continue;
    std::printf("%-20s warm load %.2f ms (target under 100 ms)\n", folder, warm * 1e3);
  }
  g_app.release_cached_textures();
  g_app.device = nullptr;
  device->release();
  return 0;
}
