// The rigid-body step of a full scene: 23 vehicles of 50 elements each
// (hull points, wheels, bumpers, wings, drag bodies, a running propeller
// and masses; the first vehicle is a rotorcraft whose main rotor samples
// twelve stations, with a tail rotor in place of two masses) floating on
// the sea, through one frame at 100 frames a second: one 10 ms
// sub-step at simulation rate 1, four at rate 4. Beside it, the same number
// of bare contact-force evaluations on a flat array, measured in the same
// run: the ratio is what the tree walk, the surface queries and the
// hand-over cost on top of the arithmetic itself.
//
// Target: at most 2 ms a frame on one core (run as taskset -c 0,1).
//
// On a line of its own: the per-frame state update and crash checks of 23
// boats floating on the same sea (ground, sea, deck, wind and collision
// queries, the atmosphere, control lags), against the same reference.
//
// And one line more: one frame of the built-in models of six example
// vehicles on their default trees (motor boat, sloop, submarine, car,
// light airplane, hot-air balloon), model steps and model tails with the
// rigid-body step, against the same reference.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/globals.h"
#include "bench_support.h"
#include "dynamics/rigid_body.h"
#include "platform/math/math.h"
#include "scene/scene_services.h"
#include "scene_graph/frame.h"
#include "vehicle/vehicle.h"
#include "vehicle/vehicle_models.h"
#include "vehicle/vehicle_state.h"

namespace {

constexpr int vehicle_count = 23;
constexpr int elements_per_vehicle = 50;
constexpr float frame_seconds = 0.01f;

struct element_mix {
  int32_t kind;
  int count;
};
// 8 + 4 + 4 + 10 + 10 + 1 + 13 = 50.
constexpr element_mix mix[] = {
    {element_point, 8}, {element_wheel, 4},  {element_bumper, 4}, {element_wing, 10},
    {element_drag, 10}, {element_motor, 1}, {element_mass, 13},
};

std::unique_ptr<rigid_body> make_vehicle(int index) {
  auto root = std::make_unique<rigid_body>();
  root->kind = element_body;
  std::snprintf(root->name, sizeof root->name, "vehicle %d", index);
  root->mass = 2000;
  root->set_position(40.0f * static_cast<float>(index), -0.5f, 0);
  int n = 0;
  for (const element_mix& m : mix)
    for (int i = 0; i < m.count; ++i, ++n) {
      const float a = 2 * math_pi * static_cast<float>(n) / elements_per_vehicle;
      root->add_point(3 * std::sin(a), -0.2f + 0.1f * static_cast<float>(i % 3), 8 * std::cos(a), m.kind, "e");
    }
  root->first_child->set_hull_springs(root->mass, 0.3f, 1.5f, 8);
  for (rigid_body* e = root->first_child; e; e = e->next_sibling) {
    if (e->kind == element_motor) {
      e->running = true;
      e->throttle = 0.6f;
      e->fuel_left = 1e9f;
    } else if (e->kind == element_wing) {
      e->wing_al0 = 0.05f;
    }
  }
  if (index == 0) {
    // Two of the masses become the rotors of a rotorcraft.
    rigid_body* last = root->first_child;
    while (last->next_sibling->next_sibling) last = last->next_sibling;
    last->kind = element_mrotor;
    last->set_position(0, 2, 0);
    last->rotor_powered = last->running = true;
    last->fuel_left = 1e9f;
    last->motor_hp = 400;
    last->deflection = 0.07f;
    last->next_sibling->kind = element_trotor;
    last->next_sibling->set_position(0, 1, -6);
    last->next_sibling->set_orientation(0.5f * math_pi, 0, 0);
    last->next_sibling->rotor_speed = 300;
  }
  return root;
}

struct scene_of_vehicles {
  std::vector<std::unique_ptr<rigid_body>> roots;
  scene_of_vehicles() {
    g_world.water_level = 0;
    g_world.no_origin_shift = 1;
    g_world.real_frame_time = frame_seconds;
    g_surface_services = real_surface_services();
    for (int i = 0; i < vehicle_count; ++i) roots.push_back(make_vehicle(i));
    // Settle them on the water before measuring.
    set_rate(1);
    for (int f = 0; f < 300; ++f) frame();
  }
  static void set_rate(int rate) {
    g_world.sub_steps = rate;
    g_world.sub_step = frame_seconds;
  }
  void frame() {
    for (auto& r : roots) r->update();
    g_world.now_ms += 10;
  }
};

void bm_bodies_frame(benchmark::State& state) {
  scene_of_vehicles scene;
  scene_of_vehicles::set_rate(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    scene.frame();
    benchmark::DoNotOptimize(scene.roots.front()->position);
  }
}
BENCHMARK(bm_bodies_frame)->Arg(1)->Arg(4)->Unit(benchmark::kMicrosecond);

// ---------------------------------------------------------------- vehicle state

struct fleet {
  std::vector<std::unique_ptr<vehicle>> boats;
  fleet() {
    g_world.water_level = 0;
    g_world.frame_time = g_world.real_frame_time = frame_seconds;
    g_surface_services = real_surface_services();
    for (int i = 0; i < vehicle_count; ++i) {
      auto v = std::make_unique<vehicle>();
      std::snprintf(v->vehicle_name, sizeof v->vehicle_name, "boat %d", i);
      v->vehicle_index = i;
      v->mass = 2000;
      v->has_engine = v->engine_on = 1;
      v->throttle = 0.7f;
      create_frame(nullptr, &v->frame, "mass_frame");
      create_frame(v->frame, &v->model_frame, "body_frame");
      v->frame->set_position(40.0f * static_cast<float>(i), 0, 0);
      v->frame->update_world();
      v->build_by_type();
      v->place(0.1f * static_cast<float>(i), 0, 0, false);
      boats.push_back(std::move(v));
    }
  }
  void frame() {
    for (auto& v : boats) {
      update_state(*v);
      check_crash(*v);
    }
  }
};

void bm_vehicle_state(benchmark::State& state) {
  fleet boats;
  for (auto _ : state) {
    boats.frame();
    benchmark::DoNotOptimize(boats.boats.front()->air_density);
  }
}
BENCHMARK(bm_vehicle_state)->Unit(benchmark::kMicrosecond);

// ---------------------------------------------------------------- built-in models

struct example_vehicle {
  int32_t type;
  vec3 lo, hi;
  float mass;
  float y;
};
// Boxes in the model's axes, m; masses kg; heights above the flat ground
// (boats and submarine float at 0).
constexpr example_vehicle examples[] = {
    {vehicle_boat, {-1.4f, -0.8f, -4}, {1.4f, 0.8f, 4}, 2500, 0},
    {vehicle_boat, {-1.5f, -1, -4.5f}, {1.5f, 6, 4.5f}, 3000, 0},
    {vehicle_submarine, {-2, -2, -10}, {2, 2, 10}, 20000, 0},
    {vehicle_car, {-0.9f, -0.7f, -2.2f}, {0.9f, 0.7f, 2.2f}, 1200, 1.5f},
    {vehicle_airplane, {-5.5f, -1, -4}, {5.5f, 1.5f, 3.5f}, 1000, 2},
    {vehicle_balloon, {-8, -1, -8}, {8, 20, 8}, 400, 2},
};

struct example_fleet {
  std::vector<std::unique_ptr<vehicle>> vehicles;
  example_fleet() {
    g_world.water_level = 0;
    g_world.frame_time = g_world.real_frame_time = frame_seconds;
    g_surface_services = real_surface_services();
    int i = 0;
    for (const example_vehicle& e : examples) {
      auto v = std::make_unique<vehicle>();
      std::snprintf(v->vehicle_name, sizeof v->vehicle_name, "example %d", i);
      v->type = e.type;
      apply_type_presets(*v);
      v->mass = e.mass;
      v->has_engine = v->engine_on = e.type != vehicle_balloon ? 1 : 0;
      v->has_sails = i == 1 ? 1 : 0;
      v->is_hot_air = e.type == vehicle_balloon ? 1 : 0;
      v->engine_type = e.type == vehicle_car ? engine_car : e.type == vehicle_airplane ? engine_prop : engine_boat;
      v->mixture = 1;
      create_frame(nullptr, &v->frame, "mass_frame");
      create_frame(v->frame, &v->model_frame, "body_frame");
      create_frame(v->model_frame, &v->view_frame, "view_frame");
      v->model_frame->box_min = e.lo;
      v->model_frame->box_max = e.hi;
      v->frame->set_position(60.0f * static_cast<float>(i), e.y, 0);
      v->frame->update_world();
      v->build_by_type();
      v->throttle = 0.8f;
      v->ballast_flow = e.type == vehicle_balloon ? -1.0f : 0.0f;
      vehicles.push_back(std::move(v));
      ++i;
    }
    for (int f = 0; f < 100; ++f) frame();
  }
  void frame() {
    for (auto& v : vehicles) {
      update_state(*v);
      run_built_in_model(*v);
      v->trim_sails(true);
    }
    g_world.now_ms += 10;
  }
};

void bm_built_in_models(benchmark::State& state) {
  scene_of_vehicles::set_rate(1);
  example_fleet fleet;
  for (auto _ : state) {
    fleet.frame();
    benchmark::DoNotOptimize(fleet.vehicles.front()->speed);
  }
}
BENCHMARK(bm_built_in_models)->Unit(benchmark::kMicrosecond);

// ---------------------------------------------------------------- reference

// One contact element as a plain record: a spring-damper normal force with
// friction against flat ground, the arithmetic of a point's ground contact.
struct bare_element {
  vec3 position, velocity, force;
  float kt = 20000, kd = 2000, kf = 1;
};

void bare_forces(std::vector<bare_element>& elements, float dt) {
  const vec3 up{0, 1, 0};
  for (bare_element& e : elements) {
    const float depth = -e.position.y;
    e.force = {};
    if (depth <= 0) continue;
    const float n = std::clamp(e.kt * depth - e.kd * e.velocity.y, 0.0f, 50000.0f);
    const vec3 slide = vec3_normalize(vec3_cross(vec3_normalize(vec3_cross(up, e.velocity)), up));
    const float f = std::clamp(5 * vec3_dot(e.velocity, slide), -1.0f, 1.0f);
    e.force = n * up - (n * e.kf * f) * slide;
    e.position = e.position + dt * e.velocity;
  }
}

void bm_flat_forces(benchmark::State& state) {
  std::vector<bare_element> elements(vehicle_count * elements_per_vehicle);
  for (size_t i = 0; i < elements.size(); ++i) {
    elements[i].position = {static_cast<float>(i), -0.1f, 0};
    elements[i].velocity = {0.5f, -0.01f, 0.2f};
  }
  const int steps = static_cast<int>(state.range(0));
  for (auto _ : state) {
    for (int s = 0; s < steps; ++s) bare_forces(elements, frame_seconds);
    benchmark::DoNotOptimize(elements.data());
    for (bare_element& e : elements) e.position.y = -0.1f;
  }
}
BENCHMARK(bm_flat_forces)->Arg(1)->Arg(4)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  if (!bench_initialize(argc, argv, {.repetitions = 7, .min_seconds = 0.3, .warm_up_seconds = 0.2})) return 1;
  bench_summary summary(bench_clock::cpu);
  benchmark::RunSpecifiedBenchmarks(&summary);
  benchmark::Shutdown();
  std::printf("\nMedians of CPU time, 23 vehicles of 50 elements through one frame, against bare force "
              "evaluations:\n");
  summary.print_ratio("rate 1 (one sub-step)", "bm_bodies_frame/1", "bm_flat_forces/1",
                      "target: at most 2 ms a frame");
  summary.print_ratio("rate 4 (four sub-steps)", "bm_bodies_frame/4", "bm_flat_forces/4");
  summary.print_ratio("state and crash checks of 23 vehicles", "bm_vehicle_state", "bm_flat_forces/1");
  summary.print_ratio("built-in models of 6 example vehicles", "bm_built_in_models", "bm_flat_forces/1");
  return 0;
}
