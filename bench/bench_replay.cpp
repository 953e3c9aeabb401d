// Replays and per-frame recording: a full replay (9600 records, track
// points and trail points) written and loaded through the replay files,
// against writing and reading the same bytes plainly; and one frame of the
// track recorder and remote interpolation of 23 vehicles, against blending
// 23 pairs of records as plain float arrays.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/globals.h"
#include "bench_support.h"
#include "platform/fs/fs.h"
#include "scene_graph/frame.h"
#include "vehicle/vehicle.h"
#include "vehicle/vehicle_presentation.h"
#include "vehicle/vehicle_state.h"

namespace {

// Sizes both the fleet and the plain arrays of bm_plain_blends, so the two cases stay comparable
// when it changes.
constexpr int vehicle_count = 23;
constexpr int32_t full = vehicle_recording_capacity;

// The three frames form a chain, each created as the child of the one before, so their order
// matters: mass frame at the root, then body, then view.
std::unique_ptr<vehicle> make_vehicle(int32_t index) {
  auto v = std::make_unique<vehicle>();
  std::snprintf(v->vehicle_name, sizeof v->vehicle_name, "Bench Boat");
  v->vehicle_index = index;
  create_frame(nullptr, &v->frame, "mass_frame");
  create_frame(v->frame, &v->model_frame, "body_frame");
  create_frame(v->model_frame, &v->view_frame, "view_frame");
  return v;
}

// Sets all three counts to capacity and gives every entry a value that follows from its index,
// with times 200 apart: record 3 has time 600 and x = 3.
void fill_recordings(vehicle& v) {
  v.record_count = v.track_count = v.trail_point_count = full;
  for (int32_t k = 0; k < full; ++k) {
    vehicle_state_record& r = v.state_records[static_cast<size_t>(k)];
    r.time = 200 * k;
    r.position = {static_cast<float>(k), 1, 2};
    v.track_points[static_cast<size_t>(k)] = r.position;
    v.trail_points[static_cast<size_t>(k)] = {0.001f * static_cast<float>(k), 50, 0};
  }
}

// Bytes the plain round trip moves: a fixed 52 plus 156 for each entry. With 9600 entries that is
// 52 + 1,497,600 = 1,497,652.
size_t replay_size() { return 40 + 12 + static_cast<size_t>(full) * (132 + 12 + 12); }

void bm_replay_write_and_load(benchmark::State& state) {
  auto writer = make_vehicle(0), reader = make_vehicle(1);
  fill_recordings(*writer);
  for (auto _ : state) {
    // Each pass writes the same replay name again and loads it into a second vehicle; a failed
    // write skips the load.
    if (!writer->write_replay("bench") || !reader->load_replay("bench")) state.SkipWithError("replay failed");
    benchmark::DoNotOptimize(reader->record_count);
  }
}
BENCHMARK(bm_replay_write_and_load)->Unit(benchmark::kMillisecond);

void bm_plain_file_round_trip(benchmark::State& state) {
  std::vector<uint8_t> bytes(replay_size(), 7), back;
  for (auto _ : state) {
    fs_write_file_atomic("replays\\plain.bin", bytes.data(), bytes.size());
    fs_read_whole_file("replays\\plain.bin", back);
    benchmark::DoNotOptimize(back.data());
  }
}
BENCHMARK(bm_plain_file_round_trip)->Unit(benchmark::kMillisecond);

// Two separate sets of vehicles, so recording and interpolation never work on the same one. Each
// remote vehicle gets six states at times 1000 to 2000, x going from 0 to 10 in steps of 2.
struct fleet {
  std::vector<std::unique_ptr<vehicle>> recorded, remote;
  fleet() {
    for (int i = 0; i < vehicle_count; ++i) {
      recorded.push_back(make_vehicle(i));
      remote.push_back(make_vehicle(i));
      vehicle& r = *remote.back();
      for (int32_t k = 0; k < 6; ++k) {
        vehicle_state_record s;
        s.time = 1000 + 200 * k;
        s.position = {2.0f * static_cast<float>(k), 0, 0};
        s.velocity = {10, 0, 0};
        r.push_remote_state(s, 5, "peer");
      }
    }
  }
};

void bm_recording_and_remote_frame(benchmark::State& state) {
  fleet f;
  g_app.replay_time = 200;
  g_world.real_frame_time = 0.02f;
  for (auto _ : state) {
    // Every recorder samples this frame: the most work a frame can hold.
    g_world.now_ms += 1100;
    for (int i = 0; i < vehicle_count; ++i) {
      vehicle& v = *f.recorded[static_cast<size_t>(i)];
      // Starts the recording over well before the 9600 entries are full, so a long run goes on
      // sampling. The three counts are reset together.
      if (v.record_count > 9000) v.record_count = v.track_count = v.trail_point_count = 0;
      record_track(v);
      vehicle& r = *f.remote[static_cast<size_t>(i)];
      // Both times are set again every frame, so each pass asks for the same moment: 1500 lies
      // halfway between the states at 1400 (x = 4) and 1600 (x = 6).
      r.remote_received_at = g_world.now_ms;
      r.remote_time = 1500;
      interpolate_remote(r);
    }
    benchmark::DoNotOptimize(f.remote[0]->frame->world);
  }
}
BENCHMARK(bm_recording_and_remote_frame)->Unit(benchmark::kMicrosecond);

void bm_plain_blends(benchmark::State& state) {
  // 33 floats are the 132 bytes a record takes in replay_size. The output is twice as long: blends
  // fill the first half, a straight copy of one input the second.
  std::vector<float> a(vehicle_count * 33, 1.0f), b(vehicle_count * 33, 2.0f), out(vehicle_count * 33 * 2);
  float w = 0.25f;
  for (auto _ : state) {
    for (size_t i = 0; i < a.size(); ++i) out[i] = (1 - w) * a[i] + w * b[i];
    std::memcpy(out.data() + a.size(), a.data(), a.size() * sizeof(float));
    benchmark::DoNotOptimize(out.data());
    // The weight alternates between 0.25 and 0.75, so successive passes don't compute the same
    // result.
    w = 1 - w;
  }
}
BENCHMARK(bm_plain_blends)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  if (!bench_initialize(argc, argv, {.repetitions = 7, .min_seconds = 0.3, .warm_up_seconds = 0.2})) return 1;
  g_vehicle_neighbours = real_vehicle_neighbours();
  const std::string folder = (std::filesystem::temp_directory_path() / "korrin_bench_replay").string();
  // The plain round trip writes straight into this subfolder, so it has to exist before the
  // benchmarks run.
  std::filesystem::create_directories(std::filesystem::path(folder) / "replays");
  const std::string previous = fs_working_folder();
  fs_set_working_folder(folder);
  bench_summary summary(bench_clock::cpu);
  benchmark::RunSpecifiedBenchmarks(&summary);
  benchmark::Shutdown();
  // The old working folder comes back before the temporary one is deleted, so the program isn't
  // left working in a removed folder.
  fs_set_working_folder(previous);
  std::filesystem::remove_all(folder);
  std::printf("\nMedians of CPU time:\n");
  // Results are looked up by the names BENCHMARK takes from the functions; renaming a function
  // means changing its string here too.
  summary.print_ratio("full replay written and loaded", "bm_replay_write_and_load", "bm_plain_file_round_trip",
                      "target: under 50 ms a replay");
  summary.print_ratio("recording and remote, 23 vehicles", "bm_recording_and_remote_frame", "bm_plain_blends",
                      "target: under 0.2 ms a frame");
  return 0;
}
