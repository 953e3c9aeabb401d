/*
 * Builds example vehicles without loading a model: each maker passes a settings function, a
 * bounding box and a place to one shared builder. The builder applies the type presets, then the
 * settings, makes the frames, and runs the type's own builder last, when all its inputs are in
 * place. The caller owns the vehicle. Sound plays are counted from the g_sounds list that the
 * world fixture's recorder fills.
 */
#include "support_models.h"

#include <cstdio>

#include "dynamics/rigid_body.h"
#include "scene_graph/frame.h"

std::unique_ptr<vehicle> build_model_vehicle(int32_t type, const model_box_size& box, void (*settings)(vehicle&),
                                             vec3 at) {
  auto v = std::make_unique<vehicle>();
  std::snprintf(v->vehicle_name, sizeof v->vehicle_name, "%s", "Model Test");
  v->type = type;
  // The type must be set by now, and the presets come before the settings so that an example's own
  // values win.
  apply_type_presets(*v);
  // A null function leaves the presets as they are.
  if (settings) settings(*v);
  create_frame(nullptr, &v->frame, "mass_frame");
  // Parents are made before children: the body hangs on the mass frame, the pilot, view and smoke
  // frames on the body, and the camera on the pilot.
  create_frame(v->frame, &v->model_frame, "body_frame");
  create_frame(v->model_frame, &v->pilot_frame, "pilot_frame");
  create_frame(v->model_frame, &v->view_frame, "view_frame");
  create_frame(v->model_frame, &v->effects_frame, "smoke_frame");
  create_frame(v->pilot_frame, &v->view_camera, "view_camera");
  v->model_frame->box_min = box.lo;
  v->model_frame->box_max = box.hi;
  v->frame->set_position(at.x, at.y, at.z);
  // Brings the world matrix up to the new position before the type's builder runs.
  v->frame->update_world();
  v->build_by_type();
  return v;
}

namespace {

void motor_boat(vehicle& v) {
  v.mass = 2500;
  v.boat_length = 8;
  v.boat_alt = v.boat_cgy = 0.5f;
  v.has_engine = 1;
  v.engine_type = engine_boat;
  v.motor_hp = 150;
  v.prop_diam = 0.5f;
  v.rpm_max = 4000;
  v.rpm_min = 600;
  v.body_area = 2;
  v.body_cd = 0.05f;
  v.mixture = 1;
  v.engine_on = 1;
}

void yacht(vehicle& v) {
  v.mass = 3000;
  v.boat_length = 9;
  v.boat_alt = 1.0f;
  v.boat_cgy = 0.3f;
  v.has_sails = 1;
  v.has_engine = 0;
  v.sur_sailb = 25;
  v.sur_sails = 15;
  v.sur_spin = 40;
  v.clmax_sailb = v.clmax_sails = 1.2f;
  v.wing_al0 = 0;
  v.wing_alm = 0.3f;
  v.wing_cd0 = 0.05f;
  v.wing_cdi = 0.1f;
  v.almin_sailb = v.almin_sails = 0.05f;
  v.almax_sailb = v.almax_sails = 1.5f;
  v.body_area = 3;
  v.body_cd = 0.05f;
  v.max_tilt = 1.4f;
}

// The engine's rpm range and engine_on are not set here, so they keep what the defaults and
// presets gave.
void submarine(vehicle& v) {
  v.mass = 20000;
  v.boat_length = 20;
  v.boat_alt = 2;
  v.boat_cgy = 1;
  v.has_engine = 1;
  v.engine_type = engine_boat;
  v.motor_hp = 500;
  v.prop_diam = 1;
  v.body_area = 20;
  v.body_cd = 0.05f;
  v.mixture = 1;
  v.max_tilt = 1.4f;
}

// The gear stands at z -1.4 and 1.4, 2.8 m apart within the 4.4 m box, and its height of -0.7 is
// the box's floor.
void car(vehicle& v) {
  v.mass = 1200;
  v.main_gear_x = 0.8f;
  v.main_gear_y = v.nose_gear_y = -0.7f;
  v.main_gear_z = -1.4f;
  v.nose_gear_z = 1.4f;
  v.boat_alt = 0.3f;
  v.boat_cgy = 0;
  v.has_engine = 1;
  v.engine_type = engine_car;
  v.motor_hp = 100;
  v.rpm_max = 6000;
  v.rpm_min = 800;
  v.steer_angle = 0.5f;
  v.body_area = 2;
  v.body_cd = 0.35f;
  v.mixture = 1;
  v.engine_on = 1;
}

// The 11 m span matches the box's width, -5.5 to 5.5, while the gear at -1.2 reaches below the
// box's floor at -1.
void light_airplane(vehicle& v) {
  v.mass = 1000;
  v.wing_sur = 16;
  v.wing_span = 11;
  v.wing_cla = 5;
  v.wing_al0 = 0.12f;
  v.wing_alm = 0.25f;
  v.wing_cd0 = 0.03f;
  v.wing_cdi = 0.05f;
  v.wing_dihedral = 0;
  v.has_engine = 1;
  v.engine_type = engine_prop;
  v.motor_hp = 180;
  v.prop_diam = 1.9f;
  v.rpm_max = 2700;
  v.rpm_min = 600;
  v.main_gear_x = 1.2f;
  v.main_gear_y = v.nose_gear_y = -1.2f;
  v.main_gear_z = -0.3f;
  v.nose_gear_z = 1.5f;
  v.has_gear = 0;
  v.has_skids = v.has_floats = 0;
  v.steer_angle = 0.5f;
  v.mixture = 1;
  v.prop_pitch = 0;
  v.engine_on = 1;
}

void hot_air_balloon(vehicle& v) {
  v.mass = 400;
  v.is_hot_air = 1;
  v.volume = 2500;
  v.body_area = 200;
  v.body_cd = 0.5f;
  v.input_rate = 2;
  v.output_rate = 0.1f;
  v.has_engine = 0;
  v.has_floats = 0;
  v.gas_temperature = 15;
  v.wing_span = 16;
}

}  // namespace

std::unique_ptr<vehicle> make_motor_boat(vec3 at) {
  return build_model_vehicle(vehicle_boat, {{-1.4f, -0.8f, -4}, {1.4f, 0.8f, 4}}, motor_boat, at);
}

std::unique_ptr<vehicle> make_yacht(vec3 at) {
  return build_model_vehicle(vehicle_boat, {{-1.5f, -1, -4.5f}, {1.5f, 6, 4.5f}}, yacht, at);
}

std::unique_ptr<vehicle> make_submarine(vec3 at) {
  return build_model_vehicle(vehicle_submarine, {{-2, -2, -10}, {2, 2, 10}}, submarine, at);
}

std::unique_ptr<vehicle> make_car(vec3 at) {
  return build_model_vehicle(vehicle_car, {{-0.9f, -0.7f, -2.2f}, {0.9f, 0.7f, 2.2f}}, car, at);
}

std::unique_ptr<vehicle> make_light_airplane(vec3 at) {
  return build_model_vehicle(vehicle_airplane, {{-5.5f, -1, -4}, {5.5f, 1.5f, 3.5f}}, light_airplane, at);
}

std::unique_ptr<vehicle> make_hot_air_balloon(vec3 at) {
  return build_model_vehicle(vehicle_balloon, {{-8, -1, -8}, {8, 20, 8}}, hot_air_balloon, at);
}

int sound_plays(int slot) {
  int n = 0;
  // Plays count whether or not they were restarts: (3, true), (5, false), (3, false) gives 2 for
  // slot 3.
  for (const auto& s : g_sounds)
    if (s.first == slot) ++n;
  return n;
}
