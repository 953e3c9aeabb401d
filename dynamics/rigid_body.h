#pragma once
// A node of a rigid-body tree. The root is the body proper: it carries the
// mass, the inertia and the motion that the integrator advances. Every other
// node is one element of the vehicle (contact point, wheel, bumper, wing,
// drag body, motor, rotor, cable, hook, balloon, added mass, or a sub-frame
// that only groups elements); once per sub-step each element adds its force
// to its own accumulator and the step hands it up to the root. One flat
// record serves every kind; an element uses the fields of its kind.
//
// Units: metres, kilograms, seconds, newtons, radians. Matrices are
// row-vector, left-handed, y up. Forces and torques are gathered in world
// axes; the root's angular velocity, angular acceleration and moments of
// inertia are in its body axes (x pitch, y yaw, z roll).
//
// Ownership: a node owns its first child and its next sibling, so deleting
// a root deletes the whole tree. Nodes are made on the heap one at a time.
// Main thread only.
#include <array>
#include <cstdint>

#include "platform/math/math.h"
#include "scene_graph/watch_ref.h"

class frame;

// What a node is: the word of its block in the element file.
enum element_kind : int32_t {
  element_body = 0,
  element_point = 1,
  element_wheel = 2,
  element_bumper = 3,
  element_wing = 4,
  element_drag = 5,
  element_motor = 6,
  element_trotor = 7,
  element_frame = 8,
  element_cable = 9,
  element_hook = 10,
  element_mrotor = 11,
  element_balloon = 12,
  element_mass = 13,
  element_end = 14,
};
constexpr int element_kind_count = 15;
constexpr const char* element_kind_words[element_kind_count] = {
    "body", "point", "wheel", "bumper", "wing", "drag", "motor", "trotor",
    "frame", "cable", "hook", "mrotor", "balloon", "mass", "end"};

// The vehicle input an element follows.
enum control_code : int32_t {
  control_wingl = 0,
  control_wingr = 1,
  control_aileronl = 2,
  control_aileronr = 3,
  control_elevonl = 4,
  control_elevonr = 5,
  control_vtaill = 6,
  control_vtailr = 7,
  control_elevator = 8,
  control_canard = 9,
  control_rudder = 10,
  control_weight = 11,
  control_parawing = 12,
  control_nosew = 13,
  control_tailw = 14,
  control_steer = 15,
  control_flap = 16,
  control_spoiler = 17,
  control_mrotor = 18,
  control_trotor = 19,
  control_engine = 20,
  control_vector = 21,
  control_flow = 22,
  control_ballast = 23,
  control_brake = 24,
  control_main = 25,
  control_jib = 26,
  control_spin = 27,
  control_hull = 28,
  control_none = 29,
};
constexpr int control_code_count = 30;
constexpr const char* control_code_words[control_code_count] = {
    "wingl",   "wingr",  "aileronl", "aileronr", "elevonl", "elevonr", "vtaill",  "vtailr",
    "elevator", "canard", "rudder",  "weight",   "parawing", "nosew",  "tailw",   "steer",
    "flap",    "spoiler", "mrotor",  "trotor",   "engine",  "vector",  "flow",    "ballast",
    "brake",   "main",   "jib",      "spin",     "hull",    "none"};

// Rows of the throttle profile: throttle -1 to 1 in steps of 0.1.
constexpr int profile_rows = 21;
constexpr int motor_table_size = 24;
constexpr int body_name_size = 128;
// m/s2, the one gravity of every element.
constexpr float gravity_acceleration = 9.81f;
// A balloon's gas temperatures are in degrees Celsius, the air's in kelvin:
// this many kelvin apart.
constexpr float celsius_zero = 273.0f;
// A body faster than this, m/s, is taken as a numerical blow-up: its step
// puts it back at rest (a refresh), so no body of the program moves faster.
constexpr float rigid_body_blow_up_speed = 15000.0f;

struct rigid_body {
  int32_t control = control_none;
  char name[body_name_size] = {};
  // The vehicle component whose frame copies this element's local matrix.
  int32_t component_link = 0;
  rigid_body* next_sibling = nullptr;
  rigid_body* first_child = nullptr;
  rigid_body* parent = nullptr;
  int32_t kind = element_end;
  // In the parent's axes; `world` = local x parent's world (the root's own).
  mat4 local = mat4_identity();
  mat4 world = mat4_identity();
  // Root: force / mass of the last integration; other nodes: an estimate.
  vec3 acceleration;
  vec3 velocity;  // world, m/s
  // Root only, body axes.
  vec3 angular_acceleration;
  vec3 angular_velocity;
  // Velocity through the air, or through the water for a hydro element under
  // water.
  vec3 air_velocity;
  // World-axes accumulators of the sub-step; the torque is about `position`.
  vec3 force;
  vec3 torque;
  vec3 position;
  // Body: centre of mass from the reference point, body axes. Point and
  // wheel: the contact's tangential deflection, at most 0.2 m long.
  vec3 offset;
  bool frozen = false;
  bool broken = false;
  bool active = true;
  bool not_saved = false;
  // Root: smoothed speed plus spin for the freeze test.
  float motion_level = 1;
  float mass = 100;
  float i_xx = 1000, i_yy = 1000, i_zz = 1000;
  bool point_contact_before = false, wheel_contact_before = false, water_contact_before = false;
  bool point_contact = false, wheel_contact = false, in_water = false;
  // Events of the current frame (set from the first sub-step on).
  bool point_touchdown = false, wheel_touchdown = false, water_entry = false;
  bool light_bump = false, bump = false, hard_bump = false;
  bool afterburner_lit = false;
  bool skid = false;
  // Ground spring N/m, damping N s/m, friction; wheel rolling friction.
  float kt = 20000, kd = 2000, kf = 1, kw = 0.01f;
  // The same in water; wkw along a wheel's rolling direction.
  float wkt = 1000, wkd = 1000, wkf = 1, wkw = 0.1f;
  float brake_friction = 0;
  // Largest ground penetration the spring takes, m.
  float max_land = 1;
  // Point and wheel: smoothed water surface plus `radius`; hydro element:
  // smoothed vertical water velocity.
  float water_level = 0;
  float radius = 0;
  // Wheel: its local height on the vehicle at rest, taken when the vehicle
  // classifies its elements.
  float rest_height = 0;
  // Point and wheel: rests on a scenery detail surface. Bumper: full bumper.
  bool on_object = false;
  bool bumper_hit = false;
  // Point and wheel: deck or detail height under it; bumper: penetration
  // plus 1 m.
  float contact_height = 0;
  float bumper_range = 5;
  vec3 contact_normal;
  vec3 surface_velocity;
  bool stalled = false;
  bool positive_cl = false;
  bool is_hydro = false;
  float wing_sur = 10;
  float wing_cla = 5.5f;
  float wing_cd0 = 0.05f;
  float wing_cdi = 0.05f;
  float wing_al0 = 0;
  float wing_alm = 0.25f;
  float deflection = 0, stall_shift = 0, extra_drag = 0;
  float angle_of_attack = 0, sideslip = 0, airspeed = 0;
  float prop_wash_speed = 0;
  float lift_factor = 1;
  // Elements: absolute altitude. Root: the surface under the body. Wheel:
  // its ground penetration of the last sub-step.
  float altitude = 0;
  float density = 1.225f;
  float temperature = 288;
  vec3 body_flow, wing_flow;
  int32_t motor_type = 0;
  int32_t num_props = 1;
  bool running = false, tables_built = false, afterburner_on = false;
  float fuel_left = 3600;
  float fuel_time = 3600;
  float rpm = 0;
  float rpm_max = 6500, rpm_min = 500;
  float throttle = 0;
  float thrust = 0;
  float motor_hp = 10;
  float prop_diam = 0.6f;
  float prop_wash = 0;
  bool has_thrust_profile = false;
  std::array<float, motor_table_size> efficiency_table{};
  std::array<float, motor_table_size> reverse_efficiency_table{};
  std::array<float, motor_table_size> profile_throttle{};
  std::array<float, motor_table_size> thrust_profile{};
  float density_reference = 1, pitch_setting = 0, pitch_factor = 0.5f;
  // Motor: thrust limit; contact elements: cap of the ground force.
  float max_thrust = 5000;
  // Cap of a contact element's water force.
  float max_float = 5000;
  float max_altitude = 20000;
  bool pays_out = true, rigid_line = false, slips = true;
  float line_max_force = 1000;
  float rest_length = 100, line_length = 100;
  float line_stiffness = 100, line_damping = 100;
  // The world object a line is tied to; it reads null once the object is
  // destroyed, which unties the line.
  watch_ref<frame> attached_frame;
  // Another vehicle's node a line is tied to, or that a bumper ray hit.
  watch_ref<rigid_body> attached_body;
  // Simulated seconds for which the external force and torque still act: a
  // push held on the frame clock lasted the rate times as long in motion.
  float external_left = 0;
  // Simulated seconds until a bumper's feeler looks again out of contact.
  float bumper_query_wait = 0;
  vec3 external_force, external_torque;
  int32_t num_blades = 2;
  bool rotor_powered = false, rotor_ccw = false;
  float r_blade = 3, c_blade = 0.2f;
  float rotor_speed = 0, rotor_azimuth = 0, shaft_torque = 0, rotor_thrust = 0;
  float rotor_inertia_factor = 5;
  // Up axis of `world` at the last world update.
  vec3 rotor_axis_before{0, 1, 0};
  bool is_hot_air = false;
  float input_rate = 1, output_rate = 0.1f;
  float volume = 100;
  float rho_gas = 0.1786f;
  float temp_gas = 60;  // degrees Celsius
  // The broken state's values of kw, wing_cla, wing_cd0 and volume.
  float broken_kw = 0.5f, broken_cla = 0, broken_cd0 = 0.25f, broken_volume = 100;
  // Clock of a broken node in water, s: its buoyancy fades over 20 s.
  float sink_time = 0;
  // The angles of the last set_orientation.
  float pitch = 0, yaw = 0, roll = 0;
  // Root: its position at the end of the last frame whose state was finite,
  // where a body whose state turned to NaN starts again.
  vec3 last_finite_position;
  // The references that lines of other vehicles and the designer keep.
  watch_list watchers;

  rigid_body();
  ~rigid_body();
  rigid_body(const rigid_body&) = delete;
  rigid_body& operator=(const rigid_body&) = delete;

  // ---------------------------------------------------------------- tree
  // A new last child of this kind and name at (x, y, z) in this node's axes;
  // null (nothing linked) when out of memory.
  rigid_body* add_point(float x, float y, float z, int32_t element, const char* element_name);
  rigid_body* add_element(int32_t element, const char* element_name);
  // Appends `child` and the siblings chained after it as the last children.
  void append_child(rigid_body* child);
  // Clears the link, reachable from here through children and siblings,
  // that points at `node`: it and the nodes after it are cut off.
  void unlink(rigid_body* node);
  // Takes this node out of its tree; its children take its place among the
  // parent's children. A root stays as it is.
  void detach();
  // Detaches the node, deletes it alone and nulls the pointer; 0 always.
  static int32_t detach_and_delete(rigid_body** node);
  rigid_body* root();
  // Copies a name, cut to the field's size.
  void set_name(const char* text);
  // Mass and principal moments set by a vehicle's set-up; a value that is not
  // positive keeps the one the node has, with a log line.
  void set_mass_properties(float new_mass, float xx, float yy, float zz);

  // ---------------------------------------------------------------- placement
  // Recomputes `world`, `position` and `rotor_axis_before` of this node, its
  // subtree and its following siblings; a given velocity is copied into
  // all of them.
  void update_world(const vec3* new_velocity);
  void move_by(float dx, float dy, float dz);
  void set_position(float x, float y, float z);
  void set_orientation(float new_yaw, float new_pitch, float new_roll);

  // ---------------------------------------------------------------- states
  void set_broken(bool state, float value);
  // Largest sink clock of this node, its subtree and its following siblings,
  // and of *running_max when given (which it updates).
  float broken_value(float* running_max);
  // Contact stiffness of whole hulls and undercarriages: mass m (kg), static
  // compression a and floating depth b (m) of n points; gear radius r (m).
  void set_hull_springs(float m, float a, float b, int32_t n);
  void set_gear_springs(float m, float r, bool floats);

  // ---------------------------------------------------------------- environment, picking, files
  void update_environment();
  // The first node (children and later siblings before the node itself)
  // within the world's pick threshold of the ray; `direction` unnormalised.
  bool pick_by_ray(vec3 direction, vec3 origin, rigid_body** out, float* distance);
  // Reads a throttle profile ("profile.csv"); false when the file cannot be
  // opened or does not hold all 21 rows.
  bool load_profile(const char* path);

  // ---------------------------------------------------------------- integration
  // One frame of a root: the scene's sub-steps, then the blow-up refresh
  // and the freeze of a wreck at rest. `owner` names what the body moves in
  // their status and log lines (a vehicle's name); without one, the root's
  // own name.
  void update(const char* owner = nullptr);
  // One sub-step of this node, its subtree and its following siblings.
  void sub_step(float dt, bool first, bool near_surface, bool over_deck, float surface_height);

  // ---------------------------------------------------------------- element forces
  void body_force(float dt);
  // Surface queries (at the frame's first sub-step) and forces of contact
  // points and wheels.
  void contact_surface(bool first, bool over_deck, float surface_height);
  void point_force(float dt, bool over_deck);
  void wheel_force(float dt, bool over_deck);
  void bumper_ray_query(float dt, bool first, bool near_surface);
  void bumper_force(float dt);
  // Air and water forces of wings, drag bodies and balloon envelopes, and
  // the weight and inertia of an added mass.
  void wing_force(float dt);
  void drag_force(float dt);
  void balloon_force(float dt);
  void mass_force(float dt);
  // Thrust (and for propellers the shaft torque) of the model chosen by
  // `motor_type`.
  void motor_force(float dt);
  void tail_rotor_force(float dt);
  void main_rotor_force(float dt);
  // Element settings that the forces would divide by: rpm limits of a motor
  // that give no rpm range, a rotor's inertia or blade radius that is not
  // positive. Each is put right with a log line; the forces call these
  // themselves, and whoever reads element settings may call them earlier.
  void check_motor_settings();
  void check_rotor_settings();
  // Cables and hooks: a spring and damper along the line to the tied frame
  // or node, slack when short, capped at `line_max_force`, paying out or
  // slipping; a tied node of another vehicle receives the reaction for the
  // next 200 ms.
  void line_force(float dt);
};

// -1 for a negative value, else 1.
inline float sign_of(float x) { return x < 0 ? -1.0f : 1.0f; }
inline void swap_floats(float& a, float& b) {
  float t = a;
  a = b;
  b = t;
}
