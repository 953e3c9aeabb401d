// Putting a loaded vehicle into shape: the settings clamped and completed
// after vehicle.cfg, the elements classified into the slots the models
// drive, the inertia from the model's box, the panel's gauge sources, the
// element list, views and dock points, and the user's mark.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "app/globals.h"
#include "effects/weapon.h"
#include "dynamics/rigid_body.h"
#include "panels/panel.h"
#include "scene_graph/frame.h"
#include "scene_graph/hierarchy.h"
#include "vehicle/vehicle.h"

namespace {

constexpr float pi = 3.14159265358979f;
// Lift coefficient 1 at density 1.2 kg/m3 halved: the dynamic pressure
// factor of the reference speed.
constexpr float reference_lift_factor = 0.6f;

bool is_boat_or_sub(int32_t type) { return type == vehicle_boat || type == vehicle_submarine; }

// Takes a node out of its tree in place: its children, then its later
// siblings, follow its previous sibling (or become its parent's first
// children), so the depth-first order of what is left stays as it was.
void take_out_of_tree(rigid_body* x) {
  rigid_body* chain = x->first_child;
  rigid_body* last = nullptr;
  for (rigid_body* c = chain; c; c = c->next_sibling) {
    c->parent = x->parent;
    last = c;
  }
  if (last)
    last->next_sibling = x->next_sibling;
  else
    chain = x->next_sibling;
  if (rigid_body* p = x->parent) {
    if (p->first_child == x) {
      p->first_child = chain;
    } else {
      for (rigid_body* c = p->first_child; c; c = c->next_sibling)
        if (c->next_sibling == x) {
          c->next_sibling = chain;
          break;
        }
    }
  }
  x->first_child = x->next_sibling = x->parent = nullptr;
}

}  // namespace

void vehicle::validate_settings() {
  mass = std::max(mass, 1.0f);
  rotor_mass = std::max(rotor_mass, 0.03f * mass);
  wing_sur = std::max(wing_sur, 1.0f);
  fuel_time = std::max(fuel_time, 1.0f);
  // Loads up to 5 g smooth at the full rate; stronger vehicles slower.
  g_smoothing_rate = 5.0f / std::max(max_g, 5.0f);
  boat_alt = std::max(boat_alt, 0.1f);
  if (water_mass == 0) water_mass = 0.25f * mass;
  rpm_min = std::max(rpm_min, 0.0f);
  rpm_max = std::max(rpm_max, rpm_min + 1.0f);
  if (num_props > 1 && type == vehicle_airplane) twin_throttles = 1;
  if (is_boat_or_sub(type)) {
    if (has_deck) hide_water = 0;
    // The hull's side area keeps the drag product body_area x body_cd.
    const float area = std::max(body_area, 0.2f * boat_length * boat_alt);
    body_cd = body_cd * body_area / area;
    body_area = area;
  }
  // A boat's throttle lever stands at stop in the middle.
  if (type == vehicle_boat) throttle = throttle_right = throttle_left = 0.5f;
}

void vehicle::classify_elements() {
  has_engine = has_vector = has_sails = ccw_rotor = 0;
  motors.fill(nullptr);
  rotor_element = tail_rotor = tow_cable = hook_cable = nullptr;
  main_sail_element = jib_element = spin_element = hull_element = nullptr;
  float m = 0, s = 0, a = 0;
  int32_t n = 0;
  const int32_t count = std::clamp(element_count, 0, vehicle_element_capacity);
  for (int32_t i = 0; i < count; ++i) {
    rigid_body* e = element_list[static_cast<size_t>(i)];
    if (!e) continue;
    switch (e->kind) {
      case element_body:
      case element_mass: m += e->mass; break;
      case element_wheel:
        if (e->control == control_none) e->control = control_brake;
        e->rest_height = e->local.m[3][1];
        break;
      case element_wing:
        switch (e->control) {
          case control_flap:
            has_flaps = 1;
            s += e->wing_sur;
            break;
          case control_spoiler: has_brakes = 1; break;
          case control_main:
            has_sails = 1;
            if (!main_sail_element) main_sail_element = e;
            break;
          case control_jib:
            has_sails = 1;
            if (!jib_element) jib_element = e;
            break;
          case control_spin:
            has_sails = 1;
            if (!spin_element) spin_element = e;
            e->active = spinnaker_up != 0;
            break;
          case control_wingl:
          case control_wingr:
            s += e->wing_sur;
            a = std::max(a, e->wing_alm);
            break;
          case control_aileronl:
          case control_aileronr:
          case control_elevonl:
          case control_elevonr:
          case control_canard:
          case control_elevator: s += e->wing_sur; break;
          case control_hull:
            if (!hull_element) hull_element = e;
            break;
          default:
            // A surface closer to horizontal than 60 degrees lifts.
            if (e->local.m[1][1] > 0.5f) {
              s += e->wing_sur;
              a = std::max(a, e->wing_alm);
            }
            break;
        }
        break;
      case element_drag:
        s += e->wing_sur;
        if (!hull_element) hull_element = e;
        break;
      case element_motor:
        if (e->control == control_none) e->control = control_engine;
        if (e->control == control_vector) has_vector = has_flaps = 1;
        e->fuel_left = e->fuel_time;
        for (rigid_body*& slot : motors)
          if (!slot) {
            slot = e;
            break;
          }
        has_engine = 1;
        ++n;
        break;
      case element_trotor:
        if (e->control == control_none) e->control = control_trotor;
        if (!tail_rotor) tail_rotor = e;
        break;
      case element_cable:
        if (!tow_cable) tow_cable = e;
        break;
      case element_hook:
        if (!hook_cable) hook_cable = e;
        break;
      case element_mrotor:
        if (e->control == control_none) e->control = control_mrotor;
        if (e->rotor_powered) has_engine = 1;
        if (e->rotor_ccw) ccw_rotor = 1;
        e->fuel_left = e->fuel_time;
        if (!rotor_element) rotor_element = e;
        s += pi * e->r_blade * e->r_blade;
        break;
      case element_balloon:
        if (e->control == control_none) e->control = control_flow;
        e->fuel_left = e->fuel_time;
        s += e->wing_sur;
        break;
      default: break;
    }
  }
  if (m > 0) {
    mass = m;
    total_weight = gravity_acceleration * m;
    if (!is_boat_or_sub(type)) reference_speed = std::sqrt(total_weight / (reference_lift_factor * wing_sur));
  }
  if (s > 0) {
    wing_sur = s;
    if (!is_boat_or_sub(type)) reference_speed = std::sqrt(total_weight / (reference_lift_factor * s));
  }
  if (a > 0) wing_alm = a;
  twin_throttles = n > 1 ? 1 : 0;
}

void vehicle::set_inertia_from_box() {
  if (!main_element) return;
  vec3 lo, hi;
  if (model) {
    lo = model->box_min;
    hi = model->box_max;
  } else if (model_frame) {
    lo = model_frame->box_min;
    hi = model_frame->box_max;
  }
  // A box thinner than a metre on an axis counts as a metre.
  const float a = std::max(hi.x - lo.x, 1.0f);
  float b = std::max(hi.y - lo.y, 1.0f);
  const float c = std::max(hi.z - lo.z, 1.0f);
  if (type == vehicle_boat) b = a;
  // The square of the sum of the extents, as the autopilot gain of the
  // builders takes it, not the sum of the squares.
  main_element->set_mass_properties(mass, mass * (b + c) * (b + c) / 12.0f, mass * (c + a) * (c + a) / 12.0f,
                                    mass * (b + a) * (b + a) / 12.0f);
}

void vehicle::bind_panel_gauges(struct panel* p) {
  if (!p) return;
  // The named slots in order; 27 to 29 read the camera's position and the
  // scenery's name as for the free camera (the name is a text that a plug-in
  // reads up to its terminator).
  const void* const table[panel_named_source_count] = {
      &auto_pilot_on,     &lights_on,        &engine_on,        &stalled,
      &parking_brake,     &gear_down,        &hook_down,        &flaps_step,
      &spoilers_step,     &rpm,              &rpm_1,            &rpm_2,
      &fuel_fraction,     &alpha,            &heading,          &pitch,
      &beta,              &roll,             &speed,            &altitude,
      &vertical_speed,    &turn_rate,        &load_factor,      &height_above_ground,
      &waypoint_index,    &waypoint_bearing, &waypoint_distance, &g_world.camera_east,
      &g_world.camera_north, g_world.scenery_name, vehicle_name, &flaps_lever,
      &brake,             &spoilers_lever,   &trim,             &gear_position,
      &rotor_speed,       &torque,           &stick_x,          &stick_y,
      &rudder,            &throttle,         &throttle_right,   &throttle_left,
      &prop_pitch,        &mixture,          &engine_reverse,   &buoyancy_level,
      &ballast_flow,      &gas_temperature,  &volume,           &bow_thruster,
      &stern_thruster,    &auto_sail_on,     &sideslip,         &airspeed,
      &jib_sail_angle,    &main_sail_angle,  &main_sail_drive,  &jib_sail_drive,
      &main_sail,         &jib_sail,         &docked,           &horn_until,
      &light_on[light_switch_cabin], &light_on[light_switch_navigation], &light_on[light_switch_anchor],
      &azipod_right,      &azipod_left,      &ap_altitude,      &ap_heading,
      &ap_speed,          &anim_position[0], &panel_buttons,    &applied_stick_x,
  };
  std::copy(std::begin(table), std::end(table), p->gauge_sources.begin());
}

void vehicle::load_profile() {
  if (!main_element) return;
  std::string path = "vehicles\\";
  path += vehicle_name;
  path += "\\profile.csv";
  main_element->load_profile(path.c_str());
}

void vehicle::list_elements(rigid_body* node) {
  for (rigid_body* e = node; e; e = e->next_sibling) {
    if (element_count >= vehicle_element_capacity) return;
    element_list[static_cast<size_t>(element_count++)] = e;
    if (e->first_child) list_elements(e->first_child);
  }
}

void vehicle::remove_element() {
  const int32_t i = selected_element;
  if (i < 1 || i >= element_count || i >= vehicle_element_capacity) return;
  rigid_body* x = element_list[static_cast<size_t>(i)];
  if (!x) return;
  take_out_of_tree(x);
  forget_element(x);
  delete x;
  for (int32_t k = i; k + 1 < element_count; ++k)
    element_list[static_cast<size_t>(k)] = element_list[static_cast<size_t>(k + 1)];
  element_list[static_cast<size_t>(element_count - 1)] = nullptr;
  element_count = std::max(element_count - 1, 0);
}

void vehicle::forget_element(const rigid_body* e, bool whole_tree) {
  if (!e) return;
  rigid_body** slots[] = {&main_element,   &main_gear_left, &main_gear_right,  &nose_gear,     &nose_gear_2,
                          &control_bar,    &left_wing,      &right_wing,       &horiz_stab,    &vert_stab,
                          &horiz_body,     &hull_element,   &spare_element,    &vert_stab_2,   &body_drag_2,
                          &hull_element_2, &motors[0],      &motors[1],        &motors[2],     &rotor_element,
                          &tail_rotor,     &tow_cable,      &hook_cable,       &main_sail_element, &jib_element,
                          &spin_element,   &parachute_element, &crew_mass_element};
  for (rigid_body** s : slots)
    if (*s && (*s == e || (whole_tree && (*s)->root() == e))) *s = nullptr;
  for (rigid_body*& d : dock_lines)
    if (d && (d == e || (whole_tree && d->root() == e))) d = nullptr;
  if (current_subframe && (current_subframe == e || (whole_tree && current_subframe->root() == e)))
    current_subframe = nullptr;
  // Wheel parts turn with the element they were matched to; the part
  // animation reads it every step.
  for (frame_node* f : part_slots)
    if (f && f->linked_element && (f->linked_element == e || (whole_tree && f->linked_element->root() == e)))
      f->linked_element = nullptr;
}

void vehicle::forget_tree(const rigid_body* root) { forget_element(root, true); }

void vehicle::clear_elements() {
  // Every slot and the list point into the tree that goes now.
  rigid_body* tree = main_element;
  if (tree) forget_tree(tree);
  delete tree;
  main_element = nullptr;
  selected_element = 0;
  element_count = 0;
  element_list.fill(nullptr);
}

void vehicle::add_view_position() {
  if (!is_user_vehicle || view_count >= vehicle_view_limit || !view_frame) return;
  views[static_cast<size_t>(std::max(view_count, 0))] = {view_frame->local_x(), view_frame->local_y(),
                                                          view_frame->local_z()};
  view_count = std::max(view_count, 0) + 1;
}

void vehicle::remove_view_position(int32_t index) {
  if (view_count <= 0 || index < 0 || index >= view_count || view_count > vehicle_view_capacity) return;
  for (int32_t k = index; k + 1 < view_count; ++k) views[static_cast<size_t>(k)] = views[static_cast<size_t>(k + 1)];
  --view_count;
}

void vehicle::select_view(int32_t index) {
  vec3 p{camera_x, camera_y, camera_z};
  view_index = 0;
  if (view_count > 0 && index >= 0 && index < view_count && index < vehicle_view_capacity) {
    p = views[static_cast<size_t>(index)];
    view_index = index;
  }
  if (view_frame) view_frame->set_position(p.x, p.y, p.z);
}

vec3 vehicle::held_view_place(vec3 p) const {
  // Metres the viewpoint may stand off the vehicle's box on every side: a
  // view over a car's roof, a head over a gunwale.
  constexpr float margin = 1.0f;
  // The body's box (a vehicle of components has no model of its own),
  // stretched to the viewpoint its definition gives.
  const ::frame* body = model_frame ? model_frame : static_cast<const ::frame*>(model);
  vec3 lo{}, hi{};
  if (body) {
    lo = body->box_min;
    hi = body->box_max;
  }
  const float own[3] = {camera_x, camera_y, camera_z};
  float* low[3] = {&lo.x, &lo.y, &lo.z};
  float* high[3] = {&hi.x, &hi.y, &hi.z};
  float wanted[3] = {p.x, p.y, p.z};
  for (int k = 0; k < 3; ++k) {
    if (!std::isfinite(*low[k]) || !std::isfinite(*high[k]) || *low[k] > *high[k]) *low[k] = *high[k] = 0.0f;
    if (std::isfinite(own[k])) {
      *low[k] = std::min(*low[k], own[k]);
      *high[k] = std::max(*high[k], own[k]);
    }
    // What is not a number stands where the definition puts the viewpoint.
    if (!std::isfinite(wanted[k])) wanted[k] = std::isfinite(own[k]) ? own[k] : 0.0f;
    wanted[k] = std::clamp(wanted[k], *low[k] - margin, *high[k] + margin);
  }
  return {wanted[0], wanted[1], wanted[2]};
}

void vehicle::view_dock_point(int32_t index) {
  vec3 p{camera_x, camera_y, camera_z};
  if (index >= 0 && index < vehicle_dock_capacity) p = dock_points[static_cast<size_t>(index)];
  if (view_frame) view_frame->set_position(p.x, p.y, p.z);
}

int32_t vehicle::dock_line_mask() const {
  int32_t mask = 0;
  for (int32_t i = 0; i < vehicle_dock_capacity; ++i)
    if (dock_lines[static_cast<size_t>(i)]) mask |= 1 << i;
  return mask;
}

void vehicle::set_user_vehicle(bool user) {
  is_user_vehicle = user ? 1 : 0;
  // A vehicle another program drove is taken from where its records last
  // put it: from now on the user drives it here, and it sends its own. Its
  // route comes after from the program that drove it; until then the
  // waypoint it was making for is kept.
  if (user && remote_driven != 0) {
    taken_waypoint = waypoint_index;
    awaiting_route = 1;
    end_remote_drive();
  } else if (!user) {
    awaiting_route = 0;
    taken_waypoint = 0;
  }
  // Its next state goes at its next update, so that the other players
  // learn at once who drives it.
  if (user) last_record_time = g_world.now_ms;
  // The user's stations play the re-arm sound.
  for (weapon* w : weapon_stations)
    if (w) w->user_station = user;
  apply_light_states(false);
}
