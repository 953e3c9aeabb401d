// The per-frame steps of the vehicles' own dynamics: for 23 motor boats
// with element lists (hull points, keel, rudder, propeller, topsides and a
// tow cable), the autopilot step and controller and the element model,
// which runs the rigid-body step inside it. The reference, measured in the
// same run, is the rigid-body step of the same trees alone: the line shows
// what the autopilots and the element model add around it.
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "app/globals.h"
#include "bench_support.h"
#include "dynamics/rigid_body.h"
#include "scene/scene_services.h"
#include "scene_graph/frame.h"
#include "vehicle/autopilot.h"
#include "vehicle/model_elements.h"
#include "vehicle/vehicle.h"
#include "vehicle/vehicle_state.h"

namespace {

constexpr int vehicle_count = 23;
constexpr float frame_seconds = 0.02f;
constexpr float half_pi = 1.5707963f;

// The bottom lies 30 below the calm surface at 0, wherever a boat drifts, so depth adds no
// variation between boats or frames.
float flat_ground(float, float) { return -30; }
float calm_sea(float, float) { return 0; }

// Adds one wing point under the root at height -0.6 and turns it a quarter turn in its third
// angle. The control value is what sets the hull fin apart from the rudder; the callers here
// ignore the returned pointer.
rigid_body* water_wing(rigid_body& root, float z, int32_t control, float area) {
  rigid_body* w = root.add_point(0, -0.6f, z, element_wing, "fin");
  w->is_hydro = true;
  w->control = control;
  w->wing_sur = area;
  w->set_orientation(0, 0, half_pi);
  return w;
}

std::unique_ptr<vehicle> make_boat(int i) {
  auto v = std::make_unique<vehicle>();
  std::snprintf(v->vehicle_name, sizeof v->vehicle_name, "boat %d", i);
  v->vehicle_index = i;
  v->type = vehicle_boat;
  v->mass = 1400;
  v->boat_length = 6;
  v->boat_alt = v->boat_cgy = 0.5f;
  create_frame(nullptr, &v->frame, "mass_frame");
  create_frame(v->frame, &v->model_frame, "body_frame");
  // Boats stand 40 apart along x, so the last one, number 22, starts at 880.
  v->frame->set_position(40.0f * static_cast<float>(i), 0, 0);
  v->frame->update_world();
  // The type, mass, dimensions and frames are filled in before this call, and main_element is
  // dereferenced right after it.
  v->build_by_type();
  rigid_body& root = *v->main_element;
  water_wing(root, 0.5f, control_hull, 1.5f);
  water_wing(root, -2.6f, control_rudder, 0.25f);
  rigid_body* motor = root.add_point(0, -0.6f, -2.7f, element_motor, "prop_motor");
  motor->control = control_engine;
  motor->motor_type = engine_boat;
  motor->motor_hp = 60;
  motor->prop_diam = 0.35f;
  rigid_body* top = root.add_point(0, 0.8f, 0, element_drag, "topsides");
  top->wing_sur = 6;
  root.add_point(0, 0.2f, -3, element_cable, "tow_cable");
  // Listing and classifying come after the last add_point, because a point added later would not
  // be there for these two calls to find.
  v->list_elements(v->main_element);
  v->classify_elements();
  v->engine_on = 1;
  v->throttle = 0.8f;
  v->auto_pilot_on = 1;
  v->ap_flags = ap_alt | ap_hdg;
  v->ap_altitude = 5;
  v->ap_heading = 0.1f * static_cast<float>(i);
  v->waypoint_index = 0;
  return v;
}

// Each benchmark function builds its own fleet, so both start from the same 50 frames of motion.
// The world globals and surface services are set before the first boat is made, since the steps
// run against them.
struct fleet {
  std::vector<std::unique_ptr<vehicle>> boats;
  fleet() {
    g_world.water_level = 0;
    g_world.frame_time = g_world.real_frame_time = frame_seconds;
    g_world.sub_steps = 2;
    // Two sub-steps of 0.01 s fill the 0.02 s frame; change sub_steps, sub_step and frame_time
    // together.
    g_world.sub_step = 0.5f * frame_seconds;
    g_world.sim_rate = 1;
    // The real table is copied first so that the entries not replaced below stay filled in.
    g_surface_services = real_surface_services();
    g_surface_services.ground_altitude = flat_ground;
    g_surface_services.sea_surface_height = calm_sea;
    for (int i = 0; i < vehicle_count; ++i) boats.push_back(make_boat(i));
    // Under way before the clock starts.
    for (int f = 0; f < 50; ++f) steps();
  }
  // Each boat goes through all four calls before the next boat starts.
  void steps() {
    for (auto& v : boats) {
      autopilot_step(*v);
      update_state(*v);
      autopilot_controller(*v);
      model_elements(*v);
    }
  }
  // Only the root of each tree is updated, without the autopilot and element calls, which makes
  // this the baseline for steps().
  void bodies() {
    for (auto& v : boats) v->main_element->update();
  }
};

void bm_vehicle_steps(benchmark::State& state) {
  // Built outside the timed loop, so making the boats and their 50 settling frames are not
  // measured.
  fleet boats;
  for (auto _ : state) {
    boats.steps();
    benchmark::DoNotOptimize(boats.boats.front()->speed);
  }
}
BENCHMARK(bm_vehicle_steps)->Unit(benchmark::kMicrosecond);

void bm_bodies_only(benchmark::State& state) {
  fleet boats;
  for (auto _ : state) {
    boats.bodies();
    benchmark::DoNotOptimize(boats.boats.front()->main_element->velocity);
  }
}
BENCHMARK(bm_bodies_only)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  if (!bench_initialize(argc, argv, {.repetitions = 7, .min_seconds = 0.3, .warm_up_seconds = 0.2})) return 1;
  bench_summary summary(bench_clock::cpu);
  benchmark::RunSpecifiedBenchmarks(&summary);
  benchmark::Shutdown();
  std::printf("\nMedians of CPU time, 23 motor boats with element lists through one frame, against the "
              "rigid-body step of the same trees:\n");
  // The two names must match the functions registered with BENCHMARK above, or the ratio has no
  // results to work from.
  summary.print_ratio("autopilot and element-model steps", "bm_vehicle_steps", "bm_bodies_only");
  return 0;
}
