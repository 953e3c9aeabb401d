// The default element sets: the dispatch by vehicle type, the steps every
// builder shares (weight, reference speed, the named frames on the first
// build, the main element, the air types' gear, the cables and the gear
// controls), the bumper points round the hull and the element slots by role.
#include <algorithm>
#include <cmath>
#include <new>

#include "app/globals.h"
#include "dynamics/atmosphere.h"
#include "dynamics/rigid_body.h"
#include "scene_graph/frame.h"
#include "scene_graph/hierarchy.h"
#include "vehicle/vehicle.h"
#include "vehicle/vehicle_build.h"
#include "vehicle/vehicle_state_codec.h"

namespace {

constexpr float two_pi = 6.28318530717959f;
constexpr float pi_f = 3.14159265358979f;
// Yaw of the bumpers at the bow quarters, rad: they face out of the hull.
constexpr float bumper_quarter_yaw = 0.7f;

// The slots in role order.
rigid_body* vehicle::* const slot_members[element_role_count] = {
    &vehicle::main_element,    &vehicle::main_gear_left, &vehicle::main_gear_right, &vehicle::nose_gear,
    &vehicle::nose_gear_2,     &vehicle::control_bar,    &vehicle::left_wing,       &vehicle::right_wing,
    &vehicle::horiz_stab,      &vehicle::vert_stab,      &vehicle::horiz_body,      &vehicle::hull_element,
    &vehicle::vert_stab_2,     &vehicle::body_drag_2,    &vehicle::hull_element_2,  nullptr,
    nullptr,                   nullptr,                  &vehicle::rotor_element,   &vehicle::tail_rotor,
    &vehicle::tow_cable,       &vehicle::hook_cable,     &vehicle::main_sail_element, &vehicle::jib_element,
    &vehicle::spin_element,    &vehicle::crew_mass_element,
};

}  // namespace

// The finiteness test is needed because an infinite radius would pass the size comparison. NaN,
// infinite, negative and too small radii all become least_rotor_radius.
float rotorcraft_radius(float rotor_radius) {
  return std::isfinite(rotor_radius) && rotor_radius >= least_rotor_radius ? rotor_radius : least_rotor_radius;
}

// The first source that is wider than zero along x wins: the model, then the body frame, then for
// boats and submarines a box made from boat_length. Other types without a usable box get the
// default model_box, so callers must cope with that.
model_box vehicle_model_box(const vehicle& v) {
  model_box b;
  const hierarchy* h = v.model;
  // A car is measured by its first component when it has one, in place of the whole model.
  if (v.type == vehicle_car && v.component_count > 0 && v.components[0]) h = v.components[0];
  if (h && h->box_max.x > h->box_min.x) {
    b.lo = h->box_min;
    b.hi = h->box_max;
  } else if (v.model_frame && v.model_frame->box_max.x > v.model_frame->box_min.x) {
    b.lo = v.model_frame->box_min;
    b.hi = v.model_frame->box_max;
  } else if (v.type == vehicle_boat || v.type == vehicle_submarine) {
    // Without a model the hull is taken three times as long as it is wide.
    const float length = std::max(v.boat_length, 1.0f);
    // A 12 m hull gives a half width of 2, so the box runs from -2 to 2 in x and from -6 to 6 in
    // z.
    const float half_width = length / 6;
    b.lo = {-half_width, -v.boat_alt, -0.5f * length};
    b.hi = {half_width, v.boat_alt, 0.5f * length};
  }
  return b;
}

// Returns the address of the slot, so the caller can both read and replace the element pointer. A
// role out of range gives null.
rigid_body** vehicle::element_slot(int32_t role) {
  if (role < 0 || role >= element_role_count) return nullptr;
  // The motors live in an array and have only null entries in slot_members, so they must be caught
  // before the table is used: going through a null member pointer is undefined.
  if (role >= role_motor_1 && role <= role_motor_3) return &motors[static_cast<size_t>(role - role_motor_1)];
  return &(this->*slot_members[role]);
}

namespace {

// The first element of the tree from `e` whose kind or control is the one
// asked for.
rigid_body* element_in(rigid_body* e, int32_t kind, int32_t control) {
  // Depth first: an element is tested, then its children, then its next sibling. A kind or control
  // of -1 switches that test off, and a null start finds nothing.
  for (; e; e = e->next_sibling) {
    if ((kind >= 0 && e->kind == kind) || (control >= 0 && e->control == control)) return e;
    if (rigid_body* below = element_in(e->first_child, kind, control)) return below;
  }
  return nullptr;
}

}  // namespace

rigid_body* balloon_envelope(const vehicle& v) {
  return element_in(v.main_element, element_balloon, -1);
}

// Solves for the one quantity that makes the envelope float at its present height: the gas
// temperature for hot air, the volume for other gas. On false nothing has been changed. It relies
// on total_weight being up to date.
bool envelope_holds_height(vehicle& v) {
  rigid_body* e = balloon_envelope(v);
  if (!e || !(e->volume > 0)) return false;
  const atmosphere air = standard_atmosphere(e->world.m[3][1] + g_world.origin_offset.y);
  // The envelope carries the mass m when its volume V of gas is lighter than
  // the air it displaces by m: V (rho_air - rho_gas) = m.
  const float carried = v.total_weight / gravity_acceleration;
  if (e->is_hot_air) {
    // Hot air at the air's pressure: its density is the air's scaled by
    // the ratio of the temperatures.
    const float gas = air.density - carried / e->volume;
    // A density of zero or less means that even an empty envelope of this volume could not carry
    // the load. Written as a negated test, it turns NaN away too.
    if (!(gas > 0)) return false;
    // For example 600 kg under 2200 m3 in air of 1.225 kg/m3 and 288.15 K needs gas of 0.952
    // kg/m3, hence about 370.7 K, stored as 97.5 degrees Celsius.
    e->temp_gas = held_value(vehicle_value::envelope_heat, v, air.temperature * air.density / gas - celsius_zero);
  } else {
    const float lift = air.density - e->rho_gas;
    if (!(lift > 0)) return false;
    // With air at 1.225 and gas at 0.179 kg/m3 each cubic metre lifts 1.046 kg, so 500 kg need
    // about 478 m3.
    e->volume = held_value(vehicle_value::gas_volume, v, carried / lift);
  }
  return true;
}

bool carries_ballast(const vehicle& v) {
  return v.type == vehicle_submarine || element_in(v.main_element, -1, control_ballast) != nullptr;
}

// Weight, fuel and reference speed are worked out anew on each call, while the frames and model
// files are handled only while there is no frame yet. A rebuild therefore picks up changed
// settings without making a second set of frames.
void vehicle::begin_build() {
  total_weight = mass * gravity_acceleration;
  fuel_left = fuel_time;
  switch (type) {
    case vehicle_boat:
    case vehicle_submarine:
      // The speed of a wave as long as the hull; a hull under a metre is
      // taken a metre long.
      reference_speed = std::sqrt(std::max(boat_length, 1.0f) * gravity_acceleration / two_pi);
      break;
    case vehicle_autogyro:
    case vehicle_helicopter: {
      const float r = rotorcraft_radius(rotor_radius);
      // A NaN radius is logged too, since NaN compares unequal to everything.
      if (r != rotor_radius) g_app.log_message("Rotor radius of %s taken as %g m", vehicle_name, r);
      // The rotor disc stands in for the wing, so the speed formula for rotorcraft has the same
      // form as the one for winged types.
      wing_sur = pi_f * r * r;
      reference_speed = std::sqrt(total_weight / (0.6f * wing_sur));
      break;
    }
    case vehicle_balloon:
    case vehicle_car: break;
    // This is the speed at which 0.6 * area * speed squared equals the weight: 9600 N on 16 m2
    // gives the root of 1000, about 31.6 m/s. The floor of 1 m2 keeps a zero area from dividing.
    default: reference_speed = std::sqrt(total_weight / (0.6f * std::max(wing_sur, 1.0f)));
  }
  if (type == vehicle_hang_glider || type == vehicle_trike) has_control_bar = 1;
  if (frame) return;

  if (!create_frame(nullptr, &frame, "mass_frame") || !create_frame(frame, &model_frame, "body_frame")) return;
  const bool hang = type == vehicle_hang_glider, para = type == vehicle_para_glider;
  if (hang) {
    // The wing is raised above the mass frame, and the pilot hangs from the mass frame instead of
    // the body frame. Adding wing_height to pilot_y keeps the pilot's offset measured from the
    // wing.
    model_frame->set_position(0, wing_height, 0);
    create_frame(frame, &pilot_frame, "pilot_frame");
    if (pilot_frame) pilot_frame->set_position(pilot_x, pilot_y + wing_height, pilot_z);
  } else {
    create_frame(model_frame, &pilot_frame, "pilot_frame");
    if (pilot_frame) pilot_frame->set_position(pilot_x, pilot_y, pilot_z);
  }
  if (para) {
    create_frame(model_frame, &wing_frame, "wing_frame");
    if (wing_frame) wing_frame->set_position(wing_x, wing_y, wing_z);
  }
  // For hang and para gliders the camera position is relative to the pilot, for the others to the
  // body.
  create_frame(hang || para ? pilot_frame : model_frame, &view_frame, "view_frame");
  if (view_frame) view_frame->set_position(camera_x, camera_y, camera_z);
  create_frame(pilot_frame, &view_camera, "view_camera");
  create_frame(model_frame, &effects_frame, "smoke_frame");
  frame->update_world();
  load_model_files();
}

// Replaces main_element without freeing an earlier tree; build_by_type calls clear_elements before
// it starts a builder. When memory runs out the result is null and main_element stays as it was.
rigid_body* vehicle::make_main_element() {
  auto* body = new (std::nothrow) rigid_body;
  if (!body) return nullptr;
  body->kind = element_body;
  body->set_name(vehicle_name);
  body->mass = mass;
  main_element = body;
  set_inertia_from_box();
  return body;
}

// Overrides the box inertia with the same value, mass * r * r / k, about all three axes. With k =
// 2.5, a solid sphere, 300 kg at 2 m give 480 kg m2. k must not be zero.
rigid_body* vehicle::make_main_element(float r, float k) {
  rigid_body* body = make_main_element();
  if (!body) return nullptr;
  const float i = mass * r * r / k;
  body->i_xx = body->i_yy = body->i_zz = i;
  return body;
}

void vehicle::add_air_gear(bool rotorcraft) {
  rigid_body* m = main_element;
  if (!m) return;
  // Skids and floats become plain points that are not kept in the gear members; only the wheels
  // below are, and set_gear_controls works through those members.
  if (has_skids || has_floats) {
    if (rotorcraft) m->add_point(0, 0, -rotor_radius, element_point, "tail_skid");
    m->add_point(-main_gear_x, main_gear_y, main_gear_z, element_point, "main_skid");
    m->add_point(main_gear_x, main_gear_y, main_gear_z, element_point, "main_skid");
    m->add_point(-main_gear_x, nose_gear_y, nose_gear_z, element_point, "main_skid");
    m->add_point(main_gear_x, nose_gear_y, nose_gear_z, element_point, "main_skid");
    return;
  }
  main_gear_left = m->add_point(-main_gear_x, main_gear_y, main_gear_z, element_wheel, "main_gear");
  main_gear_right = m->add_point(main_gear_x, main_gear_y, main_gear_z, element_wheel, "main_gear");
  nose_gear = m->add_point(0, nose_gear_y, nose_gear_z, element_wheel, "nose_gear");
  if (rotorcraft) m->add_point(0, 0, -rotor_radius, element_wheel, "tail_wheel");
}

void vehicle::set_gear_controls() {
  // Positive z is forward, so a wheel ahead of the origin steers as a nose wheel and one at or
  // behind it as a tail wheel.
  if (nose_gear) nose_gear->control = nose_gear_z > 0 ? control_nosew : control_tailw;
  if (main_gear_left) main_gear_left->control = control_brake;
  if (main_gear_right) main_gear_right->control = control_brake;
}

void vehicle::add_cables(vec3 tow_default, vec3 hook_default, rigid_body* parent) {
  rigid_body* p = parent ? parent : main_element;
  if (!p) return;
  // Three zeros count as not set. A single nonzero coordinate makes all three settings count,
  // including the zeros among them.
  const bool tow_set = cable_x != 0 || cable_y != 0 || cable_z != 0;
  const bool hook_set = hook_x != 0 || hook_y != 0 || hook_z != 0;
  const vec3 t = tow_set ? vec3{cable_x, cable_y, cable_z} : tow_default;
  const vec3 h = hook_set ? vec3{hook_x, hook_y, hook_z} : hook_default;
  tow_cable = p->add_point(t.x, t.y, t.z, element_cable, "tow_cable");
  hook_cable = p->add_point(h.x, h.y, h.z, element_hook, "hook_cable");
}

// Every vehicle gets the three forward bumpers, a hull also the three aft ones. For a box of x -2
// to 2 and z -6 to 6 without offset, the bow bumper sits at z 6 and its neighbours at x -2 and 2,
// z 4.5. Height comes from the offset alone, and the centre bumpers ignore its x.
void add_bumper_points(rigid_body& main_element, const model_box& b, vec3 offset, bool hull) {
  struct bumper {
    float x, z, yaw;
    bool hull_only;
  };
  const float dx = offset.x, dz = offset.z;
  const bumper table[] = {
      {0, b.hi.z + dz, 0, false},
      {b.lo.x + dx, 0.75f * (b.hi.z + dz), -bumper_quarter_yaw, false},
      {b.hi.x + dx, 0.75f * (b.hi.z + dz), bumper_quarter_yaw, false},
      {b.lo.x + dx, 0.75f * (b.lo.z + dz), pi_f + bumper_quarter_yaw, true},
      {b.hi.x + dx, 0.75f * (b.lo.z + dz), pi_f - bumper_quarter_yaw, true},
      {0, b.lo.z + dz, pi_f, true},
  };
  bool first = true;
  for (const bumper& e : table) {
    if (e.hull_only && !hull) continue;
    rigid_body* p = main_element.add_point(e.x, offset.y, e.z, element_bumper, "bumper_point");
    // A failed point leaves first set, so the next point that is made takes over on_object.
    if (!p) continue;
    p->set_orientation(e.yaw, 0, 0);
    // The stem bumper meets whatever is ahead with the whole hull.
    if (first) p->on_object = true;
    first = false;
  }
}

// The leading colons below are needed: inside the class the plain name would find this member and
// hide the free function.
void vehicle::add_bumper_points(float dx, float dy, float dz) {
  if (!main_element) return;
  ::add_bumper_points(*main_element, vehicle_model_box(*this), {dx, dy, dz},
                      type == vehicle_boat || type == vehicle_submarine);
}

// An unknown type is built as a boat only if any_type is set; build_by_type passes false and so
// leaves such a vehicle without elements.
void vehicle::build_for_type(bool any_type) {
  switch (type) {
    case vehicle_hang_glider: build_hang_glider(); break;
    case vehicle_para_glider: build_para_glider(); break;
    case vehicle_ultralight:
    case vehicle_glider:
    case vehicle_airplane: build_aircraft(); break;
    case vehicle_trike: build_trike(); break;
    case vehicle_paraplane: build_paraplane(); break;
    case vehicle_autogyro: build_autogyro(); break;
    case vehicle_helicopter: build_helicopter(); break;
    case vehicle_balloon:
      if (is_hot_air)
        build_balloon();
      else
        build_gas_balloon();
      break;
    case vehicle_car: build_car(); break;
    case vehicle_boat: build_boat(); break;
    case vehicle_submarine: build_sub(); break;
    default:
      if (any_type) build_boat();
  }
}

void vehicle::build_by_type() {
  validate_settings();
  clear_elements();
  build_for_type(false);
  // Speeds and fuel are handed over after the builder has run, because the elements that receive
  // them do not exist earlier. Of the motors only the first is given rpm and fuel here.
  if (rotor_element) {
    rotor_element->rotor_speed = rotor_speed;
    rotor_element->fuel_left = fuel_left;
  }
  if (rigid_body* m = motors[0]) {
    m->rpm = rpm;
    m->fuel_left = fuel_left;
  }
  sync_body_from_frame();
}

// Stored elements take precedence over the default set. If reading fails, build_by_type clears
// again, so elements left by a partial read do not mix with the defaults.
void vehicle::load_elements_or_build() {
  clear_elements();
  if (read_elements())
    sync_body_from_frame();
  else
    build_by_type();
}

// The slope of a straight line that reaches cl_max at the stall angle: 1.5 at 0.25 rad gives 6 per
// rad, if the least angle is no larger. That least angle bounds the divisor and also replaces NaN
// or infinity.
float sail_lift_slope(float cl_max, float stall_angle) {
  return cl_max / (std::isfinite(stall_angle) ? std::max(stall_angle, least_sail_stall_angle) : least_sail_stall_angle);
}

// Compares the inertias about x and y with mass * (sum of two sides) squared / 12 and takes the
// smaller ratio, at least 0.1. With 1200 kg, w 10, h 2 and l 8 the divisors are 10000 and 32400,
// so inertias of 3000 and 6480 give 0.3 and 0.2, and the gain is 0.2. Without a positive mass or a
// finite result the given gain is returned.
float derived_autopilot_gain(float gain, float mass, float i_xx, float i_yy, float w, float h, float l) {
  if (!(mass > 0)) return gain;
  w = std::max(w, 1.0f);
  h = std::max(h, 1.0f);
  l = std::max(l, 1.0f);
  const float f = i_xx / (mass * (h + l) * (h + l) / 12);
  const float g = i_yy / (mass * (l + w) * (l + w) / 12);
  const float derived = std::max(std::min(f, g), 0.1f);
  return std::isfinite(derived) ? derived : gain;
}

// The envelope carries the body's drag area and coefficient in its wing fields. Fuel is copied
// from the vehicle's fuel_left, so begin_build has to fill that first.
void set_up_envelope(rigid_body& e, const vehicle& v) {
  e.wing_sur = v.body_area;
  e.wing_cd0 = v.body_cd;
  e.temp_gas = v.gas_temperature;
  e.volume = v.volume;
  e.broken_volume = 0.25f * v.volume;
  e.input_rate = v.input_rate;
  e.output_rate = v.output_rate;
  e.fuel_left = v.fuel_left;
  e.is_hot_air = v.is_hot_air != 0;
}
