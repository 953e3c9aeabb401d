// The rescue parachute of a vehicle: a canopy model on the body frame and
// a drag element on the vehicle's own element tree.
#include <algorithm>
#include <cstdio>

#include "app/globals.h"
#include "app/utilities.h"
#include "dynamics/rigid_body.h"
#include "scene_graph/sframe.h"
#include "vehicle/vehicle.h"

namespace {

// Drag surface of a canopy at scale 1, m2.
constexpr float canopy_surface = 30;
// The canopy's animation starts just past its first key.
constexpr float canopy_start_time = 0.01f;

void delete_canopy(SHierarchy*& h) {
  if (!h) return;
  frame* f = h;
  delete_frame(f);
  h = nullptr;
}

}  // namespace

void vehicle::deploy_parachute() {
  if (!parachute_on) {
    delete_canopy(parachute_model);
    if (parachute_element) rigid_body::detach_and_delete(&parachute_element);
    parachute_element = nullptr;
    parachute_time = canopy_start_time;
    return;
  }
  // One canopy at a time: a second "on" while one is open changes nothing.
  if (parachute_model || parachute_element) return;
  const float s = parachute_scale != 0 ? parachute_scale : 0.1f * std::max(model_size, 1.0f);
  char path[utilities::path_size];
  std::snprintf(path, sizeof path, "vehicles\\%s\\chute.x", vehicle_name);
  // The loader finds the scrambled form of the name itself.
  if (utilities::file_exists_alt(path, ".xx", nullptr))
    std::snprintf(path, sizeof path, "vehicles\\%s\\chute.x", vehicle_name);
  else
    std::snprintf(path, sizeof path, "common\\chute.x");
  if (model_frame && create_shierarchy(model_frame, &parachute_model) == S_OK && parachute_model) {
    parachute_model->load(path);
    parachute_model->set_scale(s, s, s);
    parachute_model->set_position(hook_x, hook_y, hook_z);
    parachute_model->set_time(canopy_start_time);
  }
  parachute_time = canopy_start_time;
  if (main_element) {
    parachute_element = main_element->add_point(hook_x, hook_y, hook_z, element_drag, "main_chute");
    if (parachute_element) {
      parachute_element->wing_cd0 = 1;
      parachute_element->wing_sur = canopy_surface * s * s;
      parachute_element->not_saved = true;
    }
  }
}
