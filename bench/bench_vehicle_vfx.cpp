// The presentation steps of a full harbour: 23 motor boats under way, each
// with its water effects (four wakes, bow spray, splash), four smokes
// (funnel, horn, idle, propeller bubbles), four flames, a pilot figure and
// two crew figures, and its 33 sound slots on OpenAL's silent output,
// through one frame: `update_effects`, `update_water_effects`,
// `animate_crew` and `update_live_sounds`. Beside it, a loop that touches
// the same fields (sizes, counts, flags, frames, one call into the sound
// layer a slot) without the rules, measured in the same run.
//
// Target: under 0.5 ms a frame on one core (run as taskset -c 0,1).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/globals.h"
#include "bench_support.h"
#include "devices/sound_manager.h"
#include "effects/flame.h"
#include "effects/smoke.h"
#include "effects/sprinkle.h"
#include "ocean_sky/wake.h"
#include "platform/fs/fs.h"
#include "scene_graph/frame.h"
#include "scene_graph/hierarchy.h"
#include "scene_graph/sframe.h"
#include "scene_graph/skinned_mesh.h"
#include "vehicle/vehicle.h"

namespace {

constexpr int vehicle_total = 23;
constexpr int rate = 22050;

// Builds a complete WAV file in memory: a 44-byte header, then a quarter second of 16-bit mono
// sine. At 0.05 radians a sample and 22050 samples a second the pitch is about 175 Hz.
std::string tone() {
  std::string out = "RIFF";
  // RIFF numbers are stored low byte first, so the value 16 in four bytes goes out as 16, 0, 0, 0
  // whatever the byte order of the machine.
  const auto put = [&](uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  // Integer division gives 5512 frames, hence 11024 bytes of samples and a RIFF size of 36 + 11024
  // = 11060, which leaves out the first eight bytes of the file.
  const uint32_t frames = rate / 4;
  put(36 + frames * 2, 4);
  out += "WAVEfmt ";
  put(16, 4);
  put(1, 2);
  put(1, 2);
  put(rate, 4);
  put(rate * 2, 4);
  put(2, 2);
  put(16, 2);
  out += "data";
  put(frames * 2, 4);
  // The sine is cut to a signed 16-bit value first, then reinterpreted as unsigned so that put can
  // shift it. Sample 100 is -4794 and is written as 60742; converting the negative double straight
  // to an unsigned type would be undefined.
  for (uint32_t i = 0; i < frames; ++i) put(static_cast<uint16_t>(static_cast<int16_t>(5000 * std::sin(0.05 * i))), 2);
  return out;
}

// Owns the temporary data folder, the sound device and the boats. The constructor writes the
// files, makes the folder current, opens the device and only then builds boats; the destructor
// goes the other way.
struct harbour {
  std::string folder;
  std::vector<std::unique_ptr<vehicle>> boats;

  // The two driver variables have to be in the environment before init_device opens the sound
  // output, otherwise the run could depend on real audio hardware.
  harbour() {
    ::setenv("ALSOFT_DRIVERS", "null", 1);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    folder = (std::filesystem::temp_directory_path() / "korrin_bench_vfx").string();
    std::filesystem::create_directories(folder + "/sounds");
    std::filesystem::create_directories(folder + "/vehicles/Launch");
    const std::string wav = tone();
    // Every sound name gets the same short tone, as the cost of the calls is measured and not what
    // is heard.
    for (const char* n : {"wind", "wave", "walk", "engine", "stall", "break", "beep", "chute", "chuter", "turf",
                          "explode", "skid", "bounce", "rotor", "flow", "splash", "stress", "bwave", "buzzer", "bang",
                          "horn", "thrust", "thruster", "flutter", "winch", "start", "stop", "click", "check",
                          "change", "inside", "outside", "warning", "prop_engine", "prop_start", "prop_stop"})
      std::ofstream(folder + "/sounds/" + n + ".wav", std::ios::binary) << wav;
    std::ofstream(folder + "/vehicles/Launch/smokes.cfg")
        << "0 [smoke_x] 3 [smoke_y] -1 [smoke_z] 80 [smoke_r] 80 [smoke_g] 80 [smoke_b] 1 [smoke_s]\n"
           "-200 [smoke_r] 0.3 [smoke_s]\n-0.5 [smoke_s]\n";
    std::ofstream(folder + "/vehicles/Launch/flames.cfg")
        << "4 f\n1 x 0 y -3 z 0.5 d 2000 t 0 s\n-1 x 0 y -3 z 0.5 d 2000 t 0 s\n"
           "1 x 1 y -3 z 0.3 d 1500 t 0 s\n-1 x 1 y -3 z 0.3 d 1500 t 0 s\n";
    fs_set_working_folder(folder);
    g_sound.init_device();
    // 0.01 s a frame agrees with the 10 ms that steer adds to now_ms for each frame.
    g_world.frame_time = 0.01f;
    for (int i = 0; i < vehicle_total; ++i) {
      auto v = std::make_unique<vehicle>();
      std::snprintf(v->vehicle_name, sizeof v->vehicle_name, "Launch");
      create_frame(nullptr, &v->frame, "mass_frame");
      create_frame(v->frame, &v->model_frame, "body_frame");
      create_frame(v->model_frame, &v->pilot_frame, "pilot_frame");
      create_frame(v->model_frame, &v->effects_frame, "smoke_frame");
      create_hierarchy(v->model_frame, &v->model);
      v->model->box_min = {-1.5f, -0.8f, -4};
      v->model->box_max = {1.5f, 1.5f, 4};
      // The size equals the length of the box along z, from -4 to 4; keep the two in step.
      v->model_size = 8;
      v->type = vehicle_boat;
      v->frame->set_position(40.0f * static_cast<float>(i), 0, 100);
      v->frame->update_world();
      v->read_smokes();
      v->read_flames();
      v->create_water_effects();
      frame_node* prop = nullptr;
      create_frame(v->model_frame, &prop, "sprop");
      prop->box_max = {0.3f, 0.3f, 0.1f};
      v->part_slots[24] = prop;
      v->load_sounds();
      create_skinned_mesh(v->pilot_frame, &v->pilot_figure.mesh);
      v->pilot_figure.state = 3;
      for (int c = 0; c < 2; ++c) {
        auto* m = new crew_member;
        create_shierarchy(v->model_frame, &m->model);
        m->range_first = {80, 0, 20, 40, 0, 60, 0};
        m->range_last = {120, 20, 40, 60, 0, 80, 0};
        // Span and sum are derived from the two ends: the first range, 80 to 120, gets span 40 and
        // sum 200, whose half is the middle, 100. Ranges with both ends at 0 get a span of 0.
        for (int r = 0; r < crew_range_count; ++r) {
          m->range_span[static_cast<size_t>(r)] = m->range_last[static_cast<size_t>(r)] - m->range_first[static_cast<size_t>(r)];
          m->range_sum[static_cast<size_t>(r)] = m->range_last[static_cast<size_t>(r)] + m->range_first[static_cast<size_t>(r)];
        }
        // These point at the boat's own fields, so what steer writes is seen without copying. They
        // stay valid when the boats vector grows, because the vector moves the unique_ptr and not
        // the vehicle.
        m->sources = {&v->stick_x, &v->throttle, &v->main_sail_angle, &v->jib_sail_angle, &v->main_sail, &v->jib_sail};
        v->crew[static_cast<size_t>(c)] = m;
      }
      v->crew_count = 2;
      v->engine_on = 1;
      v->engine_was_on = 1;
      v->in_water = 1;
      v->sea_altitude = 0;
      boats.push_back(std::move(v));
    }
  }
  // The boats go first, while the sound device that their buffers were loaded on is still open.
  // The error_code overload keeps a failed folder removal from throwing out of the destructor.
  ~harbour() {
    boats.clear();
    g_sound.release_device();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
  // The controls move a little every frame, so every rule has work to do.
  void steer(int frame) {
    // Each value swings around a fixed middle: throttle between 0.55 and 0.95, speed between 5 and
    // 7, rpm between 3500 and 4500. Stick movement uses 0.7 of the phase, so it does not keep time
    // with the others.
    const float phase = 0.05f * static_cast<float>(frame);
    for (auto& v : boats) {
      v->throttle = 0.75f + 0.2f * std::sin(phase);
      v->stick_x = std::sin(0.7f * phase);
      v->forward_speed = 6 + std::sin(phase);
      v->rpm = 4000 + 500 * std::sin(phase);
      v->engine_power = 0.7f;
      g_world.now_ms = 1000 + 10 * frame;
    }
  }
};

// The harbour is built on the first call and then shared by both benchmarks and all their
// repetitions, so files, device and boats are set up once, outside the timed loops. It is
// destroyed at program exit.
harbour& scene_of_boats() {
  static harbour h;
  return h;
}

void bm_vehicle_vfx_frame(benchmark::State& state) {
  harbour& h = scene_of_boats();
  int frame = 0;
  for (auto _ : state) {
    h.steer(frame++);
    for (auto& v : h.boats) {
      v->update_effects();
      v->update_water_effects();
      v->animate_crew();
      v->update_live_sounds();
    }
    // Called once a frame, after every boat has updated its sounds, and counted in the measured
    // time.
    g_sound.commit_listener();
  }
}
BENCHMARK(bm_vehicle_vfx_frame)->Unit(benchmark::kMicrosecond);

// ---------------------------------------------------------------- reference

void bm_touch_same_fields(benchmark::State& state) {
  // Uses the same boats, the same steer sequence from frame 0 and the same closing commit_listener
  // as the measured frame, so the two loops differ only in the work done for each boat.
  harbour& h = scene_of_boats();
  int frame = 0;
  for (auto _ : state) {
    h.steer(frame++);
    for (auto& v : h.boats) {
      const float t = v->throttle;
      for (int i = 0; i < v->flame_count; ++i) v->flames[static_cast<size_t>(i)]->size_x = t;
      // The throttle range gives counts from 17 to 30; at 0.75 it is 24.
      for (int i = 0; i < v->smoke_count; ++i) v->smokes[static_cast<size_t>(i)]->particle_count = static_cast<int32_t>(32 * t);
      for (wake* w : {v->stern_wake, v->propeller_wake, v->bow_thruster_wake, v->stern_thruster_wake})
        if (w) w->emitting = t > 0.5f;
      if (v->bow_spray) v->bow_spray->emitting = t > 0.5f;
      for (int c = 0; c < v->crew_count; ++c) v->crew[static_cast<size_t>(c)]->frame = v->stick_x;
      // Sound slots may be empty, as may the wakes and spray above, so each pointer is tested
      // before use.
      for (sound_buffer* b : v->sound_buffers)
        if (b) b->set_3d_position(0, 0, t);
    }
    g_sound.commit_listener();
  }
}
BENCHMARK(bm_touch_same_fields)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  if (!bench_initialize(argc, argv, {.repetitions = 7, .min_seconds = 0.3, .warm_up_seconds = 0.2})) return 1;
  bench_summary summary(bench_clock::cpu);
  benchmark::RunSpecifiedBenchmarks(&summary);
  benchmark::Shutdown();
  std::printf("\nMedians of CPU time, effects, crew and sounds of 23 boats through one frame, against a loop "
              "touching the same fields:\n");
  // Both names must stay equal to the registered function names, since the summary finds its
  // medians by them.
  summary.print_ratio("effects, crew and sounds", "bm_vehicle_vfx_frame", "bm_touch_same_fields",
                      "target: under 0.5 ms a frame");
  return 0;
}
