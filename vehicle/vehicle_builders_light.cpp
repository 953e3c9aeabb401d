// Default element sets of the light air vehicles: the weight-shift hang
// glider and trike, the para glider and paraplane under their canopy, the
// autogyro and the gas balloon.
#include <cmath>

#include "dynamics/rigid_body.h"
#include "vehicle/vehicle.h"
#include "vehicle/vehicle_build.h"

namespace {

// Builds the trees of rigid_body elements that stand for the light air vehicles, from the settings
// held in a vehicle. A builder first calls begin_build, gives up if a main element is still there,
// then makes the main element and hangs gear, wings, motor and cables on it. Elements that other
// code needs to find are stored in the vehicle's pointers, such as left_wing and horiz_stab.
// Controls are given out near the end, because set_control reads those pointers and they must be
// filled by then. An add_point result is tested before its fields are written, so a part that
// could not be made is left out and the build goes on.
constexpr float half_pi = 1.5707963267949f;
// Gear springs of the light air types, m of travel.
constexpr float light_gear_travel = 0.1f;
constexpr float balloon_gear_travel = 0.2f;
// A gas balloon's basket rests on a tenth of the full weight: the gas
// carries the rest.
constexpr float gas_balloon_rest_share = 0.1f;

// The wing takes the vehicle's wing settings and `share` of its area.
void wing_set(rigid_body* w, const vehicle& v, float share) {
  if (!w) return;
  // wing_al0 is left to the caller: lifting wings take the vehicle's value, while the stabilizers
  // are given 0.
  w->wing_alm = v.wing_alm;
  w->wing_cd0 = v.wing_cd0;
  w->wing_cdi = v.wing_cdi;
  w->wing_cla = v.wing_cla;
  w->wing_sur = share * v.wing_sur;
}

// Returns null, with motors[0] untouched, when the vehicle has no engine or the element cannot be
// made. Builders can therefore call it for engineless types too.
rigid_body* add_motor(vehicle& v, rigid_body* parent, float x, float y, float z) {
  if (!v.has_engine || !parent) return nullptr;
  rigid_body* m = parent->add_point(x, y, z, element_motor, "prop_motor");
  if (!m) return nullptr;
  m->fuel_left = v.fuel_left;
  m->fuel_time = v.fuel_time;
  m->rpm_max = v.rpm_max;
  m->rpm_min = v.rpm_min;
  m->motor_hp = v.motor_hp;
  m->prop_diam = v.prop_diam;
  m->max_thrust = v.max_thrust;
  m->max_altitude = v.max_altitude;
  m->motor_type = v.engine_type;
  m->num_props = v.num_props;
  m->control = control_engine;
  v.motors[0] = m;
  return m;
}

// Accepts null, so callers can pass a pointer whose element was never made.
void set_control(rigid_body* e, int32_t control) {
  if (e) e->control = control;
}

// The hang glider and the trike: one wing on a control bar that the pilot
// shifts his weight against.
void build_weight_shift(vehicle& v) {
  v.begin_build();
  if (v.main_element) return;
  const float b = v.wing_span, hw = v.wing_height;
  rigid_body* m = v.make_main_element(b, 16);
  if (!m) return;
  v.add_air_gear(false);
  rigid_body* bar = m->add_point(0, hw, 0.25f * hw, element_frame, "control_bar");
  v.control_bar = bar;
  if (bar) {
    // The shape scales with the span: for b = 10 the tips lie at x = -5 and 5 with z = -1, the
    // rear point at z = -2 and the front one at z = 1.5.
    const vec3 points[] = {{-0.5f * b, 0, -0.1f * b}, {0.5f * b, 0, -0.1f * b}, {0, 0, -0.2f * b}, {0, 0, 0.15f * b},
                           {0, hw, 0}};
    for (const vec3& p : points) bar->add_point(p.x, p.y, p.z, element_point, "body_point");
    const float side[2] = {-1, 1};
    rigid_body** slots[2] = {&v.left_wing, &v.right_wing};
    for (int i = 0; i < 2; ++i) {
      // Each half sits at the middle of its own side: a span of 10 puts them at x = -2.5 and 2.5.
      rigid_body* w = bar->add_point(side[i] * 0.25f * b, 0, 0, element_wing, i ? "right_wing" : "left_wing");
      if (!w) continue;
      // The sign of side mirrors the angle, -0.25 rad on the left and 0.25 rad on the right, so
      // the two halves are set opposite to each other.
      w->set_orientation(side[i] * 0.25f, 0, 0);
      w->wing_al0 = v.wing_al0;
      // Two halves at a share of 0.5 add up to the whole wing area; the stabilizers' tenths come
      // on top of it.
      wing_set(w, v, 0.5f);
      w->positive_cl = true;
      *slots[i] = w;
    }
    v.horiz_stab = bar->add_point(0, 0, -b, element_wing, "horiz_stab");
    if (v.horiz_stab) {
      v.horiz_stab->wing_al0 = 0;
      wing_set(v.horiz_stab, v, 0.1f);
    }
    v.vert_stab = bar->add_point(0, 0, -0.5f * b, element_wing, "vert_stab");
    if (v.vert_stab) {
      // A quarter turn stands the flat wing element upright, so that it acts as a fin.
      v.vert_stab->set_orientation(0, 0, half_pi);
      v.vert_stab->wing_al0 = 0;
      wing_set(v.vert_stab, v, 0.1f);
    }
  }
  add_motor(v, m, 0, 0, 0);
  v.add_cables({v.cable_x, v.cable_y, v.cable_z}, {v.hook_x, v.hook_y, v.hook_z});
  v.add_bumper_points(0, 0, 0);
  m->set_gear_springs(v.mass, light_gear_travel, v.has_floats != 0);
  set_control(bar, control_weight);
  // The pilot pushes the bar: the left wing follows the right command.
  set_control(v.left_wing, control_wingr);
  set_control(v.right_wing, control_wingl);
  set_control(v.horiz_stab, control_canard);
  v.set_gear_controls();
}

// The para glider and the paraplane: a canopy high above the harness.
void build_para_wing(vehicle& v) {
  v.begin_build();
  if (v.main_element) return;
  const float b = v.wing_span;
  rigid_body* m = v.make_main_element(b, 16);
  if (!m) return;
  v.add_air_gear(false);
  m->add_point(0, -v.nose_gear_y, 0, element_point, "harness");
  v.add_bumper_points(0, 0, 0);
  m->set_gear_springs(v.mass, light_gear_travel, v.has_floats != 0);
  // The height equals the wing span: for b = 10 the canopy hangs 10 above the main element and 1
  // behind it.
  rigid_body* canopy = m->add_point(0, b, -0.1f * b, element_frame, "canopy");
  v.control_bar = canopy;
  if (canopy) {
    const float side[2] = {-1, 1};
    rigid_body** slots[2] = {&v.left_wing, &v.right_wing};
    for (int i = 0; i < 2; ++i) {
      rigid_body* w = canopy->add_point(side[i] * 0.25f * b, 0, 0, element_wing, i ? "right_wing" : "left_wing");
      if (!w) continue;
      // The canopy's halves bank down towards their tips.
      w->set_orientation(0, 0, -side[i] * 0.5f);
      w->wing_al0 = v.wing_al0;
      w->wing_alm = v.wing_alm;
      w->wing_cd0 = v.wing_cd0;
      w->wing_cdi = v.wing_cdi;
      w->wing_cla = v.wing_cla;
      w->wing_sur = 0.5f * v.wing_sur;
      w->positive_cl = true;
      *slots[i] = w;
    }
    rigid_body* middle = canopy->add_point(0, 0, 0, element_wing, "middle_wing");
    if (middle) {
      middle->wing_al0 = v.wing_al0;
      // This half share is added to the two side halves, so the canopy's three wings total 1.5
      // times wing_sur.
      wing_set(middle, v, 0.5f);
      middle->positive_cl = true;
      // Holds only until the tail below is made, which then takes over horiz_stab. The middle wing
      // keeps the pointer if the tail cannot be added.
      v.horiz_stab = middle;
    }
  }
  v.vert_stab = m->add_point(0, 0, -0.25f * b, element_wing, "vert_stab");
  if (v.vert_stab) {
    v.vert_stab->set_orientation(0, 0, half_pi);
    v.vert_stab->wing_al0 = 0;
    wing_set(v.vert_stab, v, 0.1f);
  }
  rigid_body* tail = m->add_point(0, 0, -0.25f * b, element_wing, "horiz_stab");
  if (tail) {
    tail->wing_al0 = 0;
    wing_set(tail, v, 0.1f);
    v.horiz_stab = tail;
  }
  add_motor(v, m, 0, 0, 0);
  v.add_cables({v.cable_x, v.cable_y, v.cable_z}, {v.hook_x, v.hook_y, v.hook_z});
  // canopy is declared outside the block above because it is needed here, and it may be null.
  set_control(canopy, control_parawing);
  set_control(v.left_wing, control_wingr);
  set_control(v.right_wing, control_wingl);
  v.set_gear_controls();
}

}  // namespace

// The hang glider and the trike differ only through their settings; with has_engine at 0, for
// instance, no motor is added.
void vehicle::build_hang_glider() { build_weight_shift(*this); }

void vehicle::build_trike() { build_weight_shift(*this); }

void vehicle::build_para_glider() { build_para_wing(*this); }

void vehicle::build_paraplane() { build_para_wing(*this); }

// Hangs a rotor above the main element in place of a wing. Tail size and position follow from the
// rotor's radius and chord, so changing the rotor settings changes the tail as well.
void vehicle::build_autogyro() {
  begin_build();
  if (main_element) return;
  const float r = rotor_radius, c = rotor_chord;
  rigid_body* m = make_main_element(r, 4);
  if (!m) return;
  add_air_gear(true);
  add_bumper_points(0, 0, 0);
  rigid_body* rotor = m->add_point(0, rotor_height, 0, element_mrotor, "main_rotor");
  if (rotor) {
    rotor->r_blade = r;
    rotor->c_blade = c;
    rotor->wing_cla = rotor_cla;
    rotor->wing_cd0 = rotor_cd0;
    rotor->wing_cdi = rotor_cdi;
    rotor->wing_al0 = rotor_al0;
    rotor->num_blades = num_blades;
    // Inertia of thin rods turning about one end, m * r * r / 3: a rotor_mass of 30 and a radius
    // of 4 give 160.
    rotor->i_yy = rotor_mass * r * r / 3;
    rotor->control = control_mrotor;
    // Four points mark the rim of the rotor disc, one at each end of its x and z axes.
    rotor->add_point(-r, 0, 0, element_point, "rotor_point");
    rotor->add_point(r, 0, 0, element_point, "rotor_point");
    rotor->add_point(0, 0, -r, element_point, "rotor_point");
    rotor->add_point(0, 0, r, element_point, "rotor_point");
    rotor_element = rotor;
  }
  const char* tail_names[2] = {"horiz_stab", "vert_stab"};
  rigid_body** tail_slots[2] = {&horiz_stab, &vert_stab};
  for (int i = 0; i < 2; ++i) {
    rigid_body* w = m->add_point(0, 0, -r, element_wing, tail_names[i]);
    if (!w) continue;
    // Only the second surface, the vert_stab, is turned upright.
    if (i) w->set_orientation(0, 0, 0.5f * 3.14159265358979f);
    w->wing_al0 = 0;
    w->wing_alm = 1;
    w->wing_cd0 = wing_cd0;
    w->wing_cdi = wing_cdi;
    w->wing_cla = wing_cla;
    // The area is radius times chord, not a share of wing_sur: 4 by 0.2 gives 0.8 for each
    // surface.
    w->wing_sur = r * c;
    *tail_slots[i] = w;
  }
  hull_element = m->add_point(0, 0, 0, element_drag, "body_drag");
  if (hull_element) {
    hull_element->wing_sur = body_area;
    hull_element->wing_cd0 = body_cd;
  }
  add_motor(*this, m, 0, 0, 0);
  add_cables({cable_x, cable_y, cable_z}, {hook_x, hook_y, hook_z});
  m->set_gear_springs(mass, light_gear_travel, has_floats != 0);
  set_control(vert_stab, control_rudder);
  set_gear_controls();
}

// Takes its dimensions from the model's bounding box instead of a wing or rotor. The envelope and
// the flat body surface share the horiz_body pointer, so the order in which they are made matters.
void vehicle::build_gas_balloon() {
  begin_build();
  if (main_element) return;
  rigid_body* m = make_main_element(model_size, 16);
  if (!m) return;
  const model_box b = vehicle_model_box(*this);
  // The bits of i pick the box corner: bit 0 chooses x, bit 1 z and bit 2 y. For i = 5 that is
  // high x, low z and high y.
  for (int i = 0; i < 8; ++i)
    m->add_point(i & 1 ? b.hi.x : b.lo.x, i & 4 ? b.hi.y : b.lo.y, i & 2 ? b.hi.z : b.lo.z, element_point,
                 "body_point");
  add_bumper_points(0, 0, 0);
  m->set_gear_springs(gas_balloon_rest_share * mass, balloon_gear_travel, has_floats > 0);
  struct surface {
    const char* name;
    vec3 at;
    bool upright;
    float share;
    // Address of the vehicle's own pointer, which lets the loop store each new element where it
    // belongs.
    rigid_body** slot;
  };
  const surface surfaces[] = {
      {"vert_stab", {0, 0, b.lo.z}, true, 0.1f, &vert_stab},
      {"vert_body", {0, 0, 0}, true, 1, &hull_element},
      {"horiz_stab", {0, 0, b.lo.z}, false, 0.1f, &horiz_stab},
      {"horiz_body", {0, 0, 0}, false, 1, &horiz_body},
  };
  for (const surface& s : surfaces) {
    rigid_body* w = m->add_point(s.at.x, s.at.y, s.at.z, element_wing, s.name);
    if (!w) continue;
    if (s.upright) w->set_orientation(0, 0, half_pi);
    // The body surfaces take the full body_area and the two at the rear a tenth: 200 gives 200 and
    // 20.
    w->wing_sur = s.share * body_area;
    *s.slot = w;
  }
  // Placed half the box's height above the main element: a box from y = -2 to 18 puts it at 10.
  rigid_body* envelope = m->add_point(0, 0.5f * (b.hi.y - b.lo.y), 0, element_balloon, "horiz_body");
  if (envelope) {
    set_up_envelope(*envelope, *this);
    // Replaces the flat surface stored by the loop, which stays in the tree. control_flow below
    // thus goes to the envelope, or to the flat surface if no envelope was made.
    horiz_body = envelope;
  }
  if (rigid_body* motor = add_motor(*this, m, 0, 0, b.lo.z)) {
    // The balloon's fan pushes with its weight; no propeller figures.
    motor->prop_diam = rigid_body{}.prop_diam;
    // A default-made rigid_body supplies the values that undo what add_motor copied from the
    // vehicle.
    motor->max_altitude = rigid_body{}.max_altitude;
    motor->num_props = rigid_body{}.num_props;
    motor->max_thrust = total_weight;
  }
  add_cables({cable_x, cable_y, cable_z}, {hook_x, hook_y, hook_z});
  set_control(vert_stab, control_rudder);
  set_control(horiz_stab, control_elevator);
  set_control(horiz_body, control_flow);
}
