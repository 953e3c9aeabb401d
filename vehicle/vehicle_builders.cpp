// The default element trees of the vehicle types that the built-in models
// drive: boat (with catamaran hulls, sails and hydrofoils), submarine, car,
// balloon, the fixed-wing aircraft and the helicopter. Each tree is fitted
// to the box of the vehicle's main model; the vehicle keeps a pointer to
// every element its model drives. Lengths in metres in the main element's
// axes (x right, y up, z forward), angles in radians.
#include <algorithm>
#include <cmath>

#include "app/globals.h"
#include "dynamics/rigid_body.h"
#include "effects/sprinkle.h"
#include "ocean_sky/wake.h"
#include "scene_graph/frame.h"
#include "scene_graph/hierarchy.h"
#include "vehicle/vehicle.h"
#include "vehicle/vehicle_build.h"
#include "vehicle/vehicle_models.h"

namespace {

constexpr float pi = 3.14159265f;
constexpr float half_pi = 1.5707963f;
// Knots per m/s.
constexpr float knots_per_ms = 1.945f;
// Hydrofoils are sized for at least this cruise speed, knots.
constexpr float least_foil_cruise = 5.0f;
// Reference lift coefficient share: 0.6 x area carries the weight at the
// reference speed.
constexpr float reference_lift = 0.6f;
// A model narrower than this is taken this wide, m.
constexpr float least_beam = 0.5f;
// A catamaran's stern wake starts this share of the beam wide on each side
// and its bow spray is this share of the beam wide.
constexpr float catamaran_wake_share = 0.35f;
constexpr float catamaran_spray_share = 0.85f;

// Adds measures to the fitted model_box, in the model's own axes. Nothing is clamped: a flat model
// gives a width of zero, which is why builders put least_beam under it where a size must stay
// above nothing.
struct box {
  vec3 lo, hi;
  float width() const { return hi.x - lo.x; }
  float height() const { return hi.y - lo.y; }
  float length() const { return hi.z - lo.z; }
  float cx() const { return 0.5f * (lo.x + hi.x); }
  float cz() const { return 0.5f * (lo.z + hi.z); }
};

box fitted_box(const vehicle& v) {
  const ::model_box m = vehicle_model_box(v);
  return box{m.lo, m.hi};
}

// Steps every builder shares: the weight, the fuel and the frames; true
// when a new tree is to be built (no main element came with the files).
bool begin(vehicle& v) {
  // Runs before the main element is tested and whatever the answer is, so a vehicle whose tree
  // came with its files still gets these shared steps.
  v.begin_build();
  return v.main_element == nullptr;
}

// Makes the root of a new tree and hands it to the vehicle through main_element. Returns null when
// memory runs out, and the builders then leave the tree unbuilt. The body starts at the frame's
// local placement; without a frame it keeps the one it was constructed with.
rigid_body* new_main(vehicle& v) {
  auto* body = new (std::nothrow) rigid_body;
  if (!body) return nullptr;
  body->kind = element_body;
  body->set_name(v.vehicle_name);
  body->mass = v.mass;
  v.main_element = body;
  if (v.frame) {
    v.frame->update_world();
    body->local = v.frame->local;
  }
  // The root has no parent, hence the null. This follows the copy of the frame's placement, so
  // that the world placement is worked out from it.
  body->update_world(nullptr);
  return body;
}

// Gives the body the same inertia, mass * r^2 / k, about all three axes, for types where a box is
// a poor measure. A larger k makes the body easier to turn: the balloon passes 16, the helicopter
// 4.
void scalar_inertia(vehicle& v, float r, float k) {
  const float i = v.mass * r * r / k;
  if (v.main_element) v.main_element->set_mass_properties(v.mass, i, i, i);
}

// A null parent gives a null element, and the result can be null for a real parent too, so callers
// test it before they set any field.
rigid_body* add(rigid_body* parent, int32_t kind, const char* name, float x, float y, float z) {
  return parent ? parent->add_point(x, y, z, kind, name) : nullptr;
}

// A wing stood on its edge: fins, hulls, sails.
void stand_up(rigid_body* e) {
  if (e) e->set_orientation(0, 0, half_pi);
}

// The hull's lateral bodies and rudders: upright, in water.
rigid_body* hull_wing(rigid_body* parent, const vehicle& v, const char* name, float x, float y, float z,
                      float area) {
  rigid_body* e = add(parent, element_wing, name, x, y, z);
  if (!e) return nullptr;
  stand_up(e);
  // The angle and drag figures are fixed here for rudders and hull sides alike; callers differ in
  // area and place. is_hydro marks the surface as one that works in water.
  e->wing_alm = 0.5f;
  e->wing_cd0 = v.body_cd;
  e->is_hydro = true;
  e->wing_sur = area;
  return e;
}

rigid_body* drag_body(rigid_body* parent, const char* name, float x, float y, float z, float area, float cd) {
  rigid_body* e = add(parent, element_drag, name, x, y, z);
  if (!e) return nullptr;
  // A drag element keeps its area and coefficient in the wing fields, wing_sur and wing_cd0.
  // is_hydro is not set here, unlike in hull_wing.
  e->wing_sur = area;
  e->wing_cd0 = cd;
  return e;
}

// The wing set (f): the vehicle's wing coefficients on f of its area.
void wing_set(rigid_body* e, const vehicle& v, float f) {
  if (!e) return;
  e->wing_alm = v.wing_alm;
  e->wing_cd0 = v.wing_cd0;
  e->wing_cdi = v.wing_cdi;
  e->wing_cla = v.wing_cla;
  // The two aircraft wings pass f = 0.5 and so share the whole area; the tail surfaces pass 0.2.
  // wing_al0 is left out on purpose of the set: callers give it separately, as wings and tails
  // differ in it.
  e->wing_sur = f * v.wing_sur;
}

// The motor set, without the power and thrust that differ by builder.
rigid_body* add_motor(rigid_body* parent, const vehicle& v, float x, float y, float z) {
  rigid_body* e = add(parent, element_motor, "prop_motor", x, y, z);
  if (!e) return nullptr;
  // These are the vehicle's figures unchanged. Builders overwrite power, thrust or ceiling
  // afterwards where a type needs other values, so such changes must come after this call.
  e->fuel_left = v.fuel_left;
  e->fuel_time = v.fuel_time;
  e->rpm_max = v.rpm_max;
  e->rpm_min = v.rpm_min;
  e->motor_hp = v.motor_hp;
  e->prop_diam = v.prop_diam;
  e->max_thrust = v.max_thrust;
  e->max_altitude = v.max_altitude;
  e->motor_type = v.engine_type;
  return e;
}

bool any(float a, float b, float c) { return a != 0 || b != 0 || c != 0; }

// A position of exactly 0, 0, 0 counts as not given and takes the default. dy and dz move given
// positions from model axes to body axes; the defaults are used as they are, so callers pass them
// already moved. With dy = -0.5 and dz = -1, a cable at (0, 2, 4) ends at (0, 1.5, 3).
void add_tow_and_hook(vehicle& v, vec3 tow_default, vec3 hook_default, float dy, float dz) {
  rigid_body* r = v.main_element;
  const vec3 tow = any(v.cable_x, v.cable_y, v.cable_z) ? vec3{v.cable_x, v.cable_y + dy, v.cable_z + dz} : tow_default;
  const vec3 hook = any(v.hook_x, v.hook_y, v.hook_z) ? vec3{v.hook_x, v.hook_y + dy, v.hook_z + dz} : hook_default;
  v.tow_cable = add(r, element_cable, "tow_cable", tow.x, tow.y, tow.z);
  v.hook_cable = add(r, element_hook, "hook_cable", hook.x, hook.y, hook.z);
}

void set_control(rigid_body* e, int32_t code) {
  // Accepting null lets the builders hand out controls at the end without asking which optional
  // elements were made.
  if (e) e->control = code;
}

// The depth the hull floats at: [boat_alt], or k of the beam when more.
float waterline_depth(const vehicle& v, const box& b, float k) { return std::max(v.boat_alt, k * std::max(b.width(), least_beam)); }

}  // namespace

// ---------------------------------------------------------------- boat

void vehicle::build_boat() {
  // Read before begin, which deals with the frames: afterwards a first build could no longer be
  // told from a rebuild.
  const bool rebuild = frame != nullptr;
  const bool fresh = begin(*this);
  reference_speed = hull_speed(boat_length);
  const box b = fitted_box(*this);
  // The floored width serves the motor spacing and the cable height, while the wake and spray use
  // the model's real width.
  const float width = std::max(b.width(), least_beam);
  const bool twin_hull = has_catamaran != 0;
  if (rebuild) {
    // The wake and the bow spray leave from both hulls of a catamaran.
    if (stern_wake) stern_wake->half_width = twin_hull ? catamaran_wake_share * b.width() : 0.0f;
    // Zero stands for a single hull. For a catamaran 6 m wide the wake's half width is 2.1 m and
    // the spray is 5.1 m wide.
    if (bow_spray) bow_spray->spray_width = twin_hull ? catamaran_spray_share * b.width() : 0.0f;
  }
  // A single hull sinks to at least a quarter of its beam, a catamaran to a tenth. With boat_alt
  // 0.5 and a beam of 4 m the single hull gets max(0.5, 1.0) = 1.0 m, the catamaran max(0.5, 0.4)
  // = 0.5 m.
  const float depth = waterline_depth(*this, b, twin_hull ? 0.1f : 0.25f);
  waterline_height = depth;
  const float cx = b.cx(), cz = b.cz();
  if (component_count == 0) {
    // e is what the beam rule added to boat_alt: 0.5 m for a depth of 1.0 and a boat_alt of 0.5.
    // The model is raised by it and moved by -cz, which puts the middle of its length at the
    // body's origin. This also happens for a tree that came from files.
    const float e = std::max(depth - boat_alt, 0.0f);
    if (model_frame) model_frame->set_position(0, e - boat_cgy, -cz);
    main_gear_y = boat_alt - boat_cgy;
  }
  // The order of the tests matters: new_main runs last, so no main element is made for a vehicle
  // that has a tree or components. If it fails, the tree is skipped but the profile is still
  // loaded.
  if (fresh && component_count == 0 && new_main(*this)) {
    rigid_body* r = main_element;
    set_inertia_from_box();
    // Heights below are in body axes. yc lies boat_cgy under the origin and yh half the depth
    // above yc: with boat_cgy 0.8 and depth 1.0 they are -0.8 and -0.3.
    const float yc = -boat_cgy;
    const float yh = yc + 0.5f * depth;
    // On a hydrofoil boat the fins, side areas, motors and foils are all set lower by this much.
    // With hydro_alt 1.5 and boat_alt 0.5 they go 1 m down; without foils the offset is zero.
    const float r_off = hydro_cruise != 0 ? hydro_alt - boat_alt : 0.0f;
    // The box edges measured from its centre, so x0 and z0 are negative and x1 and z1 positive for
    // a box of some size. z0 is the stern, z1 the bow.
    const float x0 = b.lo.x - cx, x1 = b.hi.x - cx, z0 = b.lo.z - cz, z1 = b.hi.z - cz;
    // Three quarters of the way out to each side. On a catamaran these are the lines its two hulls
    // are built on.
    const float xl = 0.75f * x0, xr = 0.75f * x1;
    if (!twin_hull) {
      // Eight points go round the hull at half depth and three along the centre line at the lower
      // level yc.
      const float points[][3] = {{x0, yh, 0},       {x1, yh, 0},           {0, yh, z0},           {0, yh, z1},
                                 {xl, yh, 0.5f * z0}, {xr, yh, 0.5f * z0}, {xl, yh, 0.5f * z1}, {xr, yh, 0.5f * z1},
                                 {0, yc, 0},        {0, yc, 0.5f * z0},    {0, yc, 0.5f * z1}};
      for (const auto& p : points) add(r, element_point, "body_point", p[0], p[1], p[2]);
    } else {
      // Five points along each hull line, all at half depth; none lie between the hulls.
      const float points[][2] = {{xl, 0},  {xr, 0},         {xl, z0},        {xl, z1},        {xr, z0},
                                 {xr, z1}, {xl, 0.5f * z0}, {xr, 0.5f * z0}, {xl, 0.5f * z1}, {xr, 0.5f * z1}};
      for (const auto& p : points) add(r, element_point, "body_point", p[0], yh, p[1]);
    }
    const float deck = b.hi.y - boat_cgy;
    const float corners[4][2] = {{x0, z0}, {x1, z0}, {x0, z1}, {x1, z1}};
    for (const auto& p : corners) add(r, element_point, "body_point", p[0], deck, p[1]);
    // The bumpers sit at the waterline, the depth above yc.
    add_bumper_points(-cx, depth - boat_cgy, -cz);
    // The springs are set once the points and bumpers stand on the main element, an order that all
    // the builders keep. Add new hull points above this call.
    r->set_hull_springs(mass, 0.2f * depth, depth, 7);

    const float y_fin = yc - r_off;
    if (!twin_hull) {
      vert_stab = hull_wing(r, *this, "vert_stab", 0, y_fin, z0, 0.1f * body_area);
      hull_element = hull_wing(r, *this, "vert_body", 0, y_fin, 0, body_area);
      // Two and a half depths above yc, so 1.5 depths above the waterline: this element stands for
      // the part of the boat in the wind.
      horiz_body = drag_body(r, "body_drag", 0, yh + 2 * depth, 0, body_area, 1);
    } else {
      // The side and drag areas are halved between the hulls, but each rudder has the full tenth.
      // A body_area of 20 gives sides of 10 and 10 and rudders of 2 and 2. The right hull's
      // elements go to the second set of slots.
      vert_stab = hull_wing(r, *this, "vert_stab", xl, y_fin, z0, 0.1f * body_area);
      hull_element = hull_wing(r, *this, "vert_body", xl, y_fin, 0, 0.5f * body_area);
      horiz_body = drag_body(r, "body_drag", xl, yh + 2 * depth, 0, 0.5f * body_area, 1);
      vert_stab_2 = hull_wing(r, *this, "vert_stab", xr, y_fin, z0, 0.1f * body_area);
      hull_element_2 = hull_wing(r, *this, "vert_body", xr, y_fin, 0, 0.5f * body_area);
      body_drag_2 = drag_body(r, "body_drag", xr, yh + 2 * depth, 0, 0.5f * body_area, 1);
    }

    if (has_engine != 0) {
      const float y = yc - r_off;
      if (twin_throttles != 0) {
        // Twin motors use slots 1 and 2 and leave slot 0 empty; a single motor uses slot 0.
        motors[1] = add_motor(r, *this, 0.25f * width, y, z0);
        motors[2] = add_motor(r, *this, -0.25f * width, y, z0);
        for (int i = 1; i <= 2; ++i)
          if (rigid_body* m = motors[static_cast<size_t>(i)]) {
            // Half of the propellers belong to each side and motor_hp counts per propeller: with
            // two each motor has motor_hp, with four twice that.
            m->motor_hp = 0.5f * motor_hp * static_cast<float>(num_props);
            m->max_thrust = total_weight;
            m->max_altitude = 20000;
          }
      } else if ((motors[0] = add_motor(r, *this, 0, y, z0))) {
        motors[0]->max_thrust = total_weight;
        motors[0]->max_altitude = 20000;
      }
    }

    if (has_sails != 0) {
      const float y = 0.5f * b.hi.y;
      main_sail_element = add(r, element_wing, "main_sail", 0, y, 0.25f * z0);
      jib_element = add(r, element_wing, "jib_sail", 0, y, 0.5f * z1);
      // Index 0 is the main sail and 1 the jib in all three arrays, so the sailb figures go to the
      // main sail and the sails figures to the jib. Keep the orders alike.
      const float surfaces[2] = {sur_sailb, sur_sails};
      const float lift[2] = {clmax_sailb, clmax_sails};
      rigid_body* sails[2] = {main_sail_element, jib_element};
      for (int i = 0; i < 2; ++i) {
        rigid_body* s = sails[i];
        if (!s) continue;
        stand_up(s);
        s->wing_al0 = wing_al0;
        s->wing_alm = wing_alm;
        s->wing_cd0 = wing_cd0;
        s->wing_cdi = wing_cdi;
        s->wing_sur = surfaces[i];
        s->wing_cla = sail_lift_slope(lift[i], wing_alm);
      }
      set_control(main_sail_element, control_main);
      set_control(jib_element, control_jib);
      // The spinnaker is made even when it is down, just inactive, so that the element and its
      // control exist if it is set later.
      if ((spin_element = drag_body(r, "spin_sail", 0, y, 0.25f * z1, sur_spin, 1))) {
        spin_element->active = spinnaker_up != 0;
        spin_element->control = control_spin;
      }
    } else {
      // Without sails this slot holds a plain drag body at the origin instead of a lifting
      // surface. Code that reads horiz_stab on a boat must allow for that.
      horiz_stab = drag_body(r, "body_drag", 0, 0, 0, body_area, 1);
    }

    if (hydro_cruise != 0) {
      // The area is for one foil of four and falls with the square of the speed: a weight of 50000
      // at 19.45 knots gives v = 10 m/s and 0.5 m2 each. The least speed keeps a tiny cruise
      // figure from asking for enormous foils.
      const float v = std::max(hydro_cruise, least_foil_cruise) / knots_per_ms;
      const float area = total_weight / (1000 * v * v);
      const float size = std::max({wing_span, b.width(), b.length()});
      // Stern foils are raised by h and bow foils lowered by it, so the line through them slopes
      // by about hydro_angle. An angle of 0.05 over a size of 12 m gives h = 0.3, 0.6 m between
      // front and rear.
      const float h = 0.5f * hydro_angle * size;
      // Each row holds x, y, z, the roll and wing_al0. The roll changes sign between the sides,
      // and the bow pair has twice the wing_al0 of the stern pair.
      const float foils[4][5] = {{b.lo.x, yh - r_off + h, z0, -0.2f, 0.05f},
                                 {b.hi.x, yh - r_off + h, z0, 0.2f, 0.05f},
                                 {b.lo.x, yh - r_off - h, z1, -0.2f, 0.1f},
                                 {b.hi.x, yh - r_off - h, z1, 0.2f, 0.1f}};
      for (const auto& f : foils)
        if (rigid_body* e = add(r, element_wing, "hydro_wing", f[0], f[1], f[2])) {
          e->set_orientation(0, 0, f[3]);
          e->wing_al0 = f[4];
          e->wing_alm = 0.5f;
          e->wing_cd0 = 0.01f;
          e->wing_sur = area;
          e->is_hydro = true;
        }
    }

    const float yk = main_gear_y + 0.25f * width;
    // The defaults lie three quarters of the way to the bow and the stern, with cz already taken
    // off, as add_tow_and_hook does not move them.
    add_tow_and_hook(*this, {0, yk, 0.75f * b.hi.z - cz}, {0, yk, 0.75f * b.lo.z - cz}, -boat_cgy, -cz);
    if ((crew_mass_element = add(r, element_mass, "crew_mass", 0, 0, 0))) {
      crew_mass_element->mass = crew_mass;
      crew_mass_element->not_saved = true;
    }
    // Both hulls share one control code, as do both rudders and all motors, so a pair answers
    // together. Empty slots are passed over.
    for (rigid_body* h : {hull_element, hull_element_2}) set_control(h, control_hull);
    for (rigid_body* f : {vert_stab, vert_stab_2}) set_control(f, control_rudder);
    for (rigid_body* m : motors) set_control(m, attach_props != 0 ? control_vector : control_engine);
    // Left to the end, when every element has its place and orientation, so that the world
    // placements cover the whole tree.
    r->update_world(nullptr);
  }
  load_profile();
}

// ---------------------------------------------------------------- submarine

void vehicle::build_sub() {
  const bool fresh = begin(*this);
  reference_speed = hull_speed(boat_length);
  const box b = fitted_box(*this);
  const float depth = waterline_depth(*this, b, 0.25f);
  waterline_height = depth;
  const float cx = b.cx(), cz = b.cz();
  if (component_count == 0) {
    // As for the boat, the model is lifted by what the beam rule adds to boat_alt, and this is
    // done for trees from files as well.
    const float e = std::max(depth - boat_alt, 0.0f);
    if (model_frame) model_frame->set_position(0, e - boat_cgy, -cz);
    main_gear_y = boat_alt - boat_cgy;
  }
  if (fresh && component_count == 0 && new_main(*this)) {
    rigid_body* r = main_element;
    set_inertia_from_box();
    // The submarine's points and bumpers sit at boat_alt above the lower level, where the boat
    // uses half the floating depth for its points.
    const float ys = boat_alt - boat_cgy;
    const float x0 = b.lo.x - cx, x1 = b.hi.x - cx, z0 = b.lo.z - cz, z1 = b.hi.z - cz;
    const float xl = 0.75f * x0, xr = 0.75f * x1;
    const float deck = b.hi.y - boat_cgy;
    // The first twelve children are the ballast-carrying hull points.
    const float points[][3] = {{x0, ys, 0},         {x1, ys, 0},         {0, ys, z0},         {0, ys, z1},
                               {xl, ys, 0.5f * z0}, {xr, ys, 0.5f * z0}, {xl, ys, 0.5f * z1}, {xr, ys, 0.5f * z1},
                               {x0, deck, z0},      {x1, deck, z0},      {x0, deck, z1},      {x1, deck, z1}};
    // Nothing may be added to the main element before this loop, or the ballast points would no
    // longer be its first children. A new point in the table also changes their number.
    for (const auto& p : points)
      if (rigid_body* e = add(r, element_point, "body_point", p[0], p[1], p[2])) {
        // The ballast points take boat_alt as their radius and answer to the ballast control;
        // bumpers, added afterwards, get neither here.
        e->radius = boat_alt;
        e->control = control_ballast;
      }
    add_bumper_points(-cx, ys, -cz);
    r->set_hull_springs(mass, 0.2f * depth, depth, 8);
    vert_stab = hull_wing(r, *this, "vert_stab", 0, 0, z0, 0.1f * body_area);
    hull_element = hull_wing(r, *this, "vert_body", 0, 0, 0, body_area);
    const float ym = 0.5f * (b.lo.y + b.hi.y) - boat_cgy;
    // The slot's address tells the two passes apart: the stabiliser goes to the stern with a tenth
    // of body_area, the body to the middle with all of it. Both lie at half the box's height and
    // work in water.
    for (rigid_body** slot : {&horiz_stab, &horiz_body}) {
      const bool stab = slot == &horiz_stab;
      if ((*slot = add(r, element_wing, stab ? "horiz_stab" : "horiz_body", 0, ym, stab ? z0 : 0))) {
        (*slot)->wing_sur = (stab ? 0.1f : 1.0f) * body_area;
        (*slot)->is_hydro = true;
      }
    }
    if (has_engine != 0 && (motors[0] = add_motor(r, *this, 0, -boat_cgy, z0))) motors[0]->max_thrust = total_weight;
    const float yk = main_gear_y + 0.25f * std::max(b.width(), least_beam);
    add_tow_and_hook(*this, {0, yk, 0.75f * b.hi.z - cz}, {0, yk, 0.75f * b.lo.z - cz}, -boat_cgy, -cz);
    set_control(vert_stab, control_rudder);
    set_control(horiz_stab, control_elevator);
    set_control(motors[0], attach_props != 0 ? control_vector : control_engine);
    r->update_world(nullptr);
  }
  load_profile();
}

// ---------------------------------------------------------------- car

void vehicle::build_car() {
  const bool fresh = begin(*this);
  box b = fitted_box(*this);
  // With components, the first one's box replaces the main model's for everything that follows,
  // the shift of the gear included.
  if (component_count > 0 && components[0]) {
    b.lo = components[0]->box_min;
    b.hi = components[0]->box_max;
  }
  // The body frame is centred on the box; the gear settings move with it
  // so that they stay where they were on the model.
  const float a = 0.5f * (b.lo.y + b.hi.y) + boat_cgy, c = 0.5f * (b.lo.z + b.hi.z);
  // The old model position must be read before set_position replaces it; the gear shift below is
  // the difference between the two.
  const float yp = model_frame ? model_frame->local_y() : 0.0f, zp = model_frame ? model_frame->local_z() : 0.0f;
  if (model_frame) model_frame->set_position(0, -a, -c);
  // With a = 0.8 and the model at 0, a gear height of 0.3 becomes -0.5. If the model already
  // stands at -a from an earlier build with the same box, the shift is zero, so the gear does not
  // creep.
  nose_gear_y += -yp - a;
  main_gear_y += -yp - a;
  nose_gear_z += -zp - c;
  main_gear_z += -zp - c;
  if (!fresh) {
    // A tree that came with the files keeps its own elements; its wheels are just matched to the
    // vehicle's slots, and nothing below runs.
    match_wheel_slots(element_list.data(), element_count);
    return;
  }
  if (!new_main(*this)) return;
  rigid_body* r = main_element;
  set_inertia_from_box();
  // All four wheels use main_gear_x for their distance from the centre line, so both axles are
  // equally wide. Left is negative x.
  main_gear_left = add(r, element_wheel, "main_gear", -main_gear_x, main_gear_y, main_gear_z);
  main_gear_right = add(r, element_wheel, "main_gear", main_gear_x, main_gear_y, main_gear_z);
  nose_gear = add(r, element_wheel, "nose_gear", -main_gear_x, nose_gear_y, nose_gear_z);
  nose_gear_2 = add(r, element_wheel, "nose_gear", main_gear_x, nose_gear_y, nose_gear_z);
  // Four body points stand above the axles at this height, three quarters of the wheel distance
  // out.
  const float h = 0.5f * b.height();
  for (float z : {main_gear_z, nose_gear_z})
    for (float side : {-1.0f, 1.0f}) add(r, element_point, "body_point", side * 0.75f * main_gear_x, h, z);
  add_bumper_points(0, h, 0);
  r->set_gear_springs(mass, 0.2f * boat_alt, has_floats != 0);
  if (engine_type == engine_amphibian) {
    r->set_hull_springs(mass, 0.2f * boat_alt, boat_alt, 4);
    // This side body stays in the tree after its slot is taken over below, but without a pointer
    // from here on. The rudder control given at the end therefore reaches the water rudder and not
    // this body.
    if ((hull_element = add(r, element_wing, "vert_body", 0, 0, 0))) {
      stand_up(hull_element);
      hull_element->wing_sur = body_area;
      hull_element->wing_cd0 = body_cd;
      hull_element->is_hydro = true;
    }
    // The water rudder ends in the hull slot: the car's steering element.
    if ((hull_element = add(r, element_wing, "vert_stab", 0, 0, b.lo.z))) {
      stand_up(hull_element);
      hull_element->wing_sur = 0.1f * body_area;
      hull_element->is_hydro = true;
    }
  } else {
    // On land the steering slot holds a drag body at the rear, which gets the rudder control in
    // the same way.
    hull_element = drag_body(r, "body_drag", 0, 0, b.lo.z, body_area, body_cd);
  }
  if (has_engine != 0 && (motors[0] = add_motor(r, *this, 0, main_gear_y, main_gear_z)))
    motors[0]->max_thrust = total_weight;
  add_cables({0, 0, 0.75f * b.hi.z}, {0, 0, 0.75f * b.lo.z});
  set_control(nose_gear, control_steer);
  set_control(nose_gear_2, control_steer);
  set_control(hull_element, control_rudder);
  set_control(motors[0], control_engine);
  set_control(main_gear_left, control_brake);
  set_control(main_gear_right, control_brake);
  r->update_world(nullptr);
  if (frame) frame->update_world();
  // The order is nose left, nose right, main left, main right. An entry can be null if its wheel
  // could not be made.
  rigid_body* const wheels[4] = {nose_gear, nose_gear_2, main_gear_left, main_gear_right};
  match_wheel_slots(wheels, 4);
}

// ---------------------------------------------------------------- balloon

void vehicle::build_balloon() {
  // begin runs first and a tree from files ends the build there, so new_main never replaces an
  // existing main element.
  if (!begin(*this) || !new_main(*this)) return;
  rigid_body* r = main_element;
  const box b = fitted_box(*this);
  // The largest of the three sizes is used as r: a mass of 800 and a size of 10 m give 800 * 100 /
  // 16 = 5000 about each axis.
  scalar_inertia(*this, std::max({wing_span, b.width(), b.length()}), 16);
  // The bits of i pick the box corner: bit 0 is x, bit 1 is z and bit 2 is y. So 0 to 3 are the
  // bottom corners, and 5 is right, rear, top.
  for (int i = 0; i < 8; ++i)
    add(r, element_point, "body_point", (i & 1) ? b.hi.x : b.lo.x, (i & 4) ? b.hi.y : b.lo.y,
        (i & 2) ? b.hi.z : b.lo.z);
  add_bumper_points(0, 0, 0);
  // This also decides how has_floats is read: a negative value counts as floats for a hot-air
  // balloon but not for a gas one.
  const bool hot = is_hot_air != 0;
  // A gas balloon's basket rests on its own tenth: the gas carries the rest.
  r->set_gear_springs(hot ? mass : 0.1f * mass, 0.2f, hot ? has_floats != 0 : has_floats > 0);
  // A hot-air balloon gets just a fin, placed wing_span ahead of the origin. A gas balloon gets
  // fins at the rear of its box and side and level body areas as well.
  if (hot) {
    if ((vert_stab = add(r, element_wing, "vert_stab", 0, 0, wing_span))) {
      stand_up(vert_stab);
      vert_stab->wing_sur = 0.1f * body_area;
    }
  } else {
    if ((vert_stab = add(r, element_wing, "vert_stab", 0, 0, b.lo.z))) {
      stand_up(vert_stab);
      vert_stab->wing_sur = 0.1f * body_area;
    }
    if ((hull_element = add(r, element_wing, "vert_body", 0, 0, 0))) {
      stand_up(hull_element);
      hull_element->wing_sur = body_area;
    }
    if ((horiz_stab = add(r, element_wing, "horiz_stab", 0, 0, b.lo.z))) horiz_stab->wing_sur = 0.1f * body_area;
    if ((horiz_body = add(r, element_wing, "horiz_body", 0, 0, 0))) horiz_body->wing_sur = body_area;
  }
  // The envelope must come after the gas balloon's level body, which used the same slot. That wing
  // stays in the tree, while horiz_body now means the envelope, which is what the flow control
  // below has to reach.
  if ((horiz_body = add(r, element_balloon, "horiz_body", 0, 0.5f * b.height(), 0))) {
    set_up_envelope(*horiz_body, *this);
    horiz_body->fuel_time = fuel_time;
  }
  if (has_engine != 0 && (motors[0] = add_motor(r, *this, 0, 0, b.lo.z))) motors[0]->max_thrust = total_weight;
  add_cables({}, {});
  set_control(vert_stab, control_rudder);
  set_control(horiz_stab, control_elevator);
  set_control(motors[0], control_engine);
  set_control(horiz_body, control_flow);
  r->update_world(nullptr);
}

// ---------------------------------------------------------------- aircraft

void vehicle::build_aircraft() {
  const bool fresh = begin(*this);
  // The speed at which 0.6 * wing_sur * speed^2 equals the weight: 10000 on 16 m2 gives about 32.3
  // m/s. It is set ahead of the test for an existing tree, so both cases have it.
  reference_speed = std::sqrt(total_weight / (reference_lift * wing_sur));
  const box b = fitted_box(*this);
  if (!fresh) {
    // A gain of exactly 1 is the mark for deriving one; any other value is kept as given.
    if (auto_pilot_gain != 1 || !main_element) return;
    // The autopilot's gain from how hard the tree is to turn, against a
    // solid box of the model's size.
    auto_pilot_gain = derived_autopilot_gain(auto_pilot_gain, main_element->mass, main_element->i_xx,
                                             main_element->i_yy, b.width(), b.height(), b.length());
    return;
  }
  if (!new_main(*this)) return;
  rigid_body* r = main_element;
  set_inertia_from_box();
  // The two sides, the tail, the nose and the top of the tail.
  const float points[][3] = {{b.lo.x, 0, 0}, {b.hi.x, 0, 0}, {0, 0, b.lo.z}, {0, 0, b.hi.z}, {0, b.hi.y, b.lo.z}};
  for (const auto& p : points) add(r, element_point, "body_point", p[0], p[1], p[2]);
  add_air_gear(false);
  // This follows add_air_gear because the float rudder has to overwrite nose_gear. The areas are
  // small shares of the wing: 16 m2 gives 0.16 for the float and 0.016 for the rudder.
  if (has_floats != 0) {
    if ((hull_element = add(r, element_wing, "vert_body", 0, main_gear_y, main_gear_z))) {
      stand_up(hull_element);
      hull_element->wing_sur = 0.01f * wing_sur;
      hull_element->wing_cd0 = 0.01f;
      hull_element->is_hydro = true;
    }
    // The float rudder takes the nose wheel's place and control.
    if ((nose_gear = add(r, element_wing, "vert_stab", 0, nose_gear_y, nose_gear_z))) {
      stand_up(nose_gear);
      nose_gear->wing_sur = 0.001f * wing_sur;
      nose_gear->wing_cd0 = 0.01f;
      nose_gear->is_hydro = true;
    }
  }
  add_bumper_points(0, 0, 0);
  r->set_gear_springs(mass, 0.1f, has_floats != 0);
  for (int side = 0; side < 2; ++side) {
    const float s = side == 0 ? -1.0f : 1.0f;
    // Each wing acts at the middle of its half: 2.5 m out for a span of 10 m. The sign s also
    // mirrors the dihedral, so both tips tilt the same way up or down.
    rigid_body* w = add(r, element_wing, side == 0 ? "left_wing" : "right_wing", s * 0.25f * wing_span, 0, 0);
    if (!w) continue;
    w->set_orientation(0, 0, s * wing_dihedral);
    w->wing_al0 = wing_al0;
    wing_set(w, *this, 0.5f);
    (side == 0 ? left_wing : right_wing) = w;
  }
  // The tail stands at least half a span behind the origin, even beyond a short model: a box
  // ending at -3 m with a span of 10 m gives -5 m.
  const float zt = std::min(b.lo.z, -0.5f * wing_span);
  if ((horiz_stab = add(r, element_wing, "horiz_stab", 0, 0, zt))) {
    wing_set(horiz_stab, *this, 0.2f);
    horiz_stab->wing_al0 = 0;
    horiz_stab->prop_wash = 0.5f;
  }
  if ((vert_stab = add(r, element_wing, "vert_stab", 0, 0, zt))) {
    stand_up(vert_stab);
    wing_set(vert_stab, *this, 0.2f);
    vert_stab->wing_al0 = 0;
    vert_stab->prop_wash = 0.5f;
  }
  // On a floatplane this takes the slot from the float's water surface, which stays in the tree
  // without a pointer. The body's side area is half the wing's, with coefficients of its own
  // instead of the vehicle's.
  if ((hull_element = add(r, element_wing, "vert_area", 0, 0, 0))) {
    rigid_body* e = hull_element;
    stand_up(e);
    e->wing_al0 = 0;
    e->wing_alm = 1;
    e->wing_cd0 = 0;
    e->wing_cdi = 1;
    e->wing_cla = 2.5f;
    e->wing_sur = 0.5f * wing_sur;
  }
  if (has_engine != 0) {
    if (twin_throttles != 0) {
      const float x[2] = {0.25f * b.width(), -0.25f * b.width()};
      for (int i = 0; i < 2; ++i)
        if (rigid_body* m = add_motor(r, *this, x[i], 0, 0)) {
          // Here both power and thrust count per propeller: with four propellers each motor gets
          // twice motor_hp and twice max_thrust. A single motor is told num_props instead and
          // keeps the figures as they are.
          m->motor_hp = 0.5f * motor_hp * static_cast<float>(num_props);
          m->max_thrust = 0.5f * max_thrust * static_cast<float>(num_props);
          motors[static_cast<size_t>(i + 1)] = m;
        }
    } else if ((motors[0] = add_motor(r, *this, 0, 0, 0))) {
      motors[0]->num_props = num_props;
      motors[0]->prop_wash = 1;
    }
  }
  add_cables({0, 0.5f * main_gear_y, 0.75f * b.hi.z}, {0, 0.5f * main_gear_y, 0.75f * b.lo.z});
  set_control(vert_stab, control_rudder);
  set_control(horiz_stab, control_elevator);
  set_control(left_wing, control_wingl);
  set_control(right_wing, control_wingr);
  set_control(motors[0], has_vector != 0 ? control_vector : control_engine);
  set_gear_controls();
  r->update_world(nullptr);
}

// ---------------------------------------------------------------- helicopter

void vehicle::build_helicopter() {
  // The limited radius is for the disc area alone, which the reference speed divides by: a radius
  // of 0.2 counts as 0.5 and gives 0.785 m2. The elements below are placed and sized with the
  // radius as given.
  const float radius_used = rotorcraft_radius(rotor_radius);
  wing_sur = pi * radius_used * radius_used;
  // wing_sur is the disc area by now, so a helicopter whose tree came with its files has it too,
  // but such a vehicle leaves here without a new reference speed.
  if (!begin(*this)) return;
  reference_speed = std::sqrt(total_weight / (reference_lift * wing_sur));
  if (!new_main(*this)) return;
  rigid_body* r = main_element;
  const float radius = rotor_radius, chord = rotor_chord;
  scalar_inertia(*this, radius, 4);
  add_air_gear(true);
  add_bumper_points(0, 0, 0);
  r->set_gear_springs(mass, 0.1f, has_floats != 0);
  if ((rotor_element = add(r, element_mrotor, "main_rotor", 0, rotor_height, 0))) {
    rigid_body* e = rotor_element;
    e->r_blade = radius;
    e->c_blade = chord;
    e->wing_cla = rotor_cla;
    e->wing_cd0 = rotor_cd0;
    e->wing_cdi = rotor_cdi;
    e->wing_al0 = rotor_al0;
    e->num_blades = num_blades;
    // The inertia of thin blades turning about one end: a rotor_mass of 60 and a radius of 5 m
    // give 500.
    e->i_yy = rotor_mass * radius * radius / 3;
    // The rotor is driven directly and carries the fuel and power itself; this builder adds no
    // motor element.
    e->rotor_powered = true;
    e->rotor_ccw = ccw_rotor != 0;
    e->fuel_left = fuel_left;
    e->fuel_time = fuel_time;
    e->motor_hp = motor_hp;
    e->max_altitude = max_altitude;
    // The tips are children of the rotor, not of the body, so they are placed relative to it.
    // There are four whatever num_blades says.
    const float tips[4][2] = {{-radius, 0}, {radius, 0}, {0, -radius}, {0, radius}};
    for (const auto& t : tips) add(e, element_point, "rotor_point", t[0], 0, t[1]);
  }
  // One pass for the level stabiliser and one for the fin, told apart by the slot's address. They
  // differ just in the fin being stood up; both sit one rotor radius behind the origin with an
  // area of radius * chord.
  for (rigid_body** slot : {&horiz_stab, &vert_stab}) {
    const bool fin = slot == &vert_stab;
    rigid_body* e = add(r, element_wing, fin ? "vert_stab" : "horiz_stab", 0, 0, -radius);
    if (!e) continue;
    if (fin) stand_up(e);
    e->wing_al0 = 0;
    e->wing_alm = 0.5f;
    e->wing_cd0 = wing_cd0;
    e->wing_cdi = wing_cdi;
    e->wing_cla = wing_cla;
    e->wing_sur = radius * chord;
    *slot = e;
  }
  hull_element = drag_body(r, "body_drag", 0, 0, 0, body_area, body_cd);
  if ((tail_rotor = add(r, element_trotor, "tail_rotor", 0, 0, -radius))) {
    rigid_body* e = tail_rotor;
    e->set_orientation(-half_pi, 0, 0);
    // A fifth of the main rotor's radius and half its chord: 5 m and 0.3 m give 1 m and 0.15 m.
    // The coefficients and blade count are the main rotor's, but no fuel, power or inertia is set
    // here.
    e->r_blade = 0.2f * radius;
    e->c_blade = 0.5f * chord;
    e->wing_cla = rotor_cla;
    e->wing_cd0 = rotor_cd0;
    e->wing_cdi = rotor_cdi;
    e->wing_al0 = rotor_al0;
    e->num_blades = num_blades;
  }
  add_cables({cable_x, cable_y, cable_z}, {hook_x, hook_y, hook_z});
  set_control(rotor_element, control_mrotor);
  set_control(tail_rotor, control_trotor);
  set_gear_controls();
  r->update_world(nullptr);
}
