// The moving parts of a harbour full of vehicles: 23 vehicles whose models
// name every one of the 140 part slots, each taken through the level of
// detail step (near: the whole part animation) once a frame, the clock
// moving 40 ms between frames. The reference is the same number of bare 4 x 4
// matrix products as the step makes, two for each slot.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "app/globals.h"
#include "bench/bench_support.h"
#include "platform/math/math.h"
#include "platform/xfile/x_writer.h"
#include "scene_graph/frame.h"
#include "scene_graph/hierarchy.h"
#include "vehicle/vehicle.h"

namespace {

constexpr int vehicle_count = 23;
constexpr int frame_step_ms = 40;

struct harbour {
  std::vector<std::unique_ptr<vehicle>> vehicles;
  harbour() {
    x_scene s;
    for (int slot = 0; slot < vehicle_part_slot_count; ++slot)
      x_add_frame(s, part_slot_name(slot), x_none,
                  mat4_translation(0.1f * static_cast<float>(slot % 10), 0, 0.3f * static_cast<float>(slot / 10)));
    for (int i = 0; i < vehicle_count; ++i) {
      auto v = std::make_unique<vehicle>();
      v->type = i % 3 == 0 ? vehicle_boat : i % 3 == 1 ? vehicle_airplane : vehicle_helicopter;
      create_frame(nullptr, &v->frame, "mass_frame");
      create_frame(v->frame, &v->model_frame, "body_frame");
      auto* h = new hierarchy;
      h->owned = true;
      h->load_scene(s);
      v->model_frame->add_child(h);
      v->model = h;
      v->bind_part_slots();
      v->init_part_slots();
      v->model_size = 10;
      v->frame->camera_distance = 20;
      v->engine_on = 1;
      v->rpm = 1500;
      v->rotor_speed = 30;
      v->throttle = 0.7f;
      v->applied_stick_x = 0.3f;
      v->deflection_pitch = 0.1f;
      v->on_ground = 1;
      v->forward_speed = 5;
      v->main_sail = 1;
      vehicles.push_back(std::move(v));
    }
  }
};

void bm_part_animation(benchmark::State& state) {
  harbour h;
  g_world.now_ms = 1000;
  for (auto _ : state) {
    g_world.now_ms += frame_step_ms;
    for (auto& v : h.vehicles) v->update_level_of_detail();
  }
}
BENCHMARK(bm_part_animation)->Unit(benchmark::kMicrosecond);

void bm_matrix_products(benchmark::State& state) {
  std::array<mat4, vehicle_part_slot_count> rest{}, local{};
  for (int i = 0; i < vehicle_part_slot_count; ++i) rest[static_cast<size_t>(i)] = mat4_translation(0.1f * i, 0, 0);
  float a = 0.01f;
  for (auto _ : state) {
    for (int v = 0; v < vehicle_count; ++v) {
      const mat4 turn = mat4_rotation_x(a);
      for (int i = 0; i < vehicle_part_slot_count; ++i)
        local[static_cast<size_t>(i)] = turn * rest[static_cast<size_t>(i)] * rest[static_cast<size_t>(i)];
      benchmark::DoNotOptimize(local.data());
    }
    a += 0.001f;
  }
}
BENCHMARK(bm_matrix_products)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  if (!bench_initialize(argc, argv, {.repetitions = 7, .min_seconds = 0.3, .warm_up_seconds = 0.2})) return 1;
  bench_summary summary(bench_clock::cpu);
  benchmark::RunSpecifiedBenchmarks(&summary);
  benchmark::Shutdown();
  std::printf("\nMedians of CPU time, 23 vehicles of 140 parts through one frame, against bare matrix products:\n");
  summary.print_ratio("part animation of 23 vehicles", "bm_part_animation", "bm_matrix_products",
                      "target: under 0.5 ms a frame on one core");
  return 0;
}
