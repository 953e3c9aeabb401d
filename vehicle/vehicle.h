#pragma once
// One vehicle of the scene: the user's own, a traffic vehicle, a remote
// player's or a replayed one. One large plain record with fixed capacities:
// the settings read from its folder's vehicle.cfg (each field named after its
// key), its frames and models, the rigid-body tree and the list of its
// elements, components, panel, views, crew, lights, sounds, effects, weapon
// stations, dock lines, control inputs and running state, the autopilot,
// the script pilot and the track, replay and remote-state buffers.
//
// At about 1.5 MB (mostly the 9600 state records) a vehicle lives in
// zero-filled pages of its own, of which only the written ones take memory;
// the scene's vehicle list owns it. Angles are radians, lengths
// metres, masses kilograms, times of the frame clock milliseconds.
//
// Main thread only.
#include <array>
#include <cstddef>
#include <cstdint>
#include <new>

#include "platform/math/math.h"
#include "situations/vehicle_script.h"
#include "vehicle/vehicle_state_record.h"

class frame;
struct hierarchy;
struct mesh;
struct panel;
struct rigid_body;
struct sound_buffer;
struct crew_member;
class SHierarchy;
class CSkinnedMesh;
class pov_camera;
// Effect and weapon objects the vehicle holds; built by their own subsystems.
struct flame;
struct smoke;
struct trail;
struct sprinkle;
class wake;
struct weapon;
class ejector;
struct sound_3d_buffer;

// Inside the vehicle record a member is called `frame`; the type is named
// through this alias there.
using frame_node = frame;

constexpr int vehicle_name_size = 40;
constexpr int vehicle_folder_size = 120;
constexpr int vehicle_replay_file_size = 80;
constexpr int vehicle_waypoint_capacity = 64;
constexpr int vehicle_crew_capacity = 24;
constexpr int vehicle_part_slot_count = 140;
constexpr int vehicle_sound_slot_count = 33;
constexpr int vehicle_effect_capacity = 24;  // smokes, flames and trails each
constexpr int vehicle_light_capacity = 128;
// One switch a light point, then the group switches.
constexpr int vehicle_light_switch_count = 136;
constexpr int light_switch_anchor = 128;
constexpr int light_switch_navigation = 129;
constexpr int light_switch_cabin = 130;
constexpr int light_switch_source = 131;
constexpr int light_switch_mesh = 132;
constexpr int vehicle_station_capacity = 24;
constexpr int vehicle_dock_capacity = 16;
constexpr int vehicle_element_capacity = 256;
constexpr int vehicle_component_capacity = 64;
constexpr int vehicle_view_capacity = 64;
// The last view slot stays free.
constexpr int vehicle_view_limit = 63;
constexpr int vehicle_recording_capacity = 9600;
constexpr int vehicle_remote_record_count = 6;
constexpr int vehicle_extra_animation_count = 5;
constexpr int vehicle_control_held_count = 14;
constexpr int vehicle_hull_outline_size = 256;

// Vehicle type codes, the `type` field and the [type] setting. Auto, boat
// and sub are the surface vehicles.
enum vehicle_type : int32_t {
  vehicle_hang_glider = 0,
  vehicle_para_glider = 1,
  vehicle_ultralight = 2,
  vehicle_glider = 3,
  vehicle_airplane = 4,
  vehicle_trike = 5,
  vehicle_paraplane = 6,
  vehicle_autogyro = 7,
  vehicle_helicopter = 8,
  vehicle_balloon = 9,
  vehicle_car = 10,
  vehicle_boat = 11,
  vehicle_submarine = 12,
};
constexpr int vehicle_type_count = 13;

// The [engine_type] setting.
enum engine_type : int32_t {
  engine_prop = 0,
  engine_variable_pitch = 1,
  engine_jet = 2,
  engine_jet_afterburner = 3,
  engine_rocket = 4,
  engine_car = 5,
  engine_boat = 6,
  engine_amphibian = 7,
  engine_water_jet = 8,
};
constexpr int engine_type_count = 9;

// Entries of `control_held`: one a control group.
enum control_held_flag : int32_t {
  held_stick_x = 0,
  held_stick_y = 1,
  held_rudder = 2,
  held_throttle = 3,
  held_throttle_right = 4,
  held_throttle_left = 5,
  held_prop_pitch = 6,
  held_mixture = 7,
  held_ballast = 8,
  held_thrusters = 9,
  held_sails = 10,
  held_brake = 11,
  held_spoilers = 12,
  held_flaps = 13,
};

// A figure of the vehicle (the pilot, or the wing of a foot-launched
// glider): its mesh, its animation state and time (seconds into the set
// shown), and its animation sets by name position: set index and period
// (seconds), 0 for a name the model lacks.
constexpr int vehicle_figure_animation_count = 12;
enum figure_set : int32_t {
  figure_stop = 0,
  figure_run = 1,
  figure_prone = 2,
  figure_pull = 3,
  figure_left = 4,
  figure_stand = 5,
  figure_push = 6,
  figure_right = 7,
  figure_close = 8,
};
struct vehicle_figure {
  int32_t state = 1;
  float time = 0;
  std::array<int32_t, vehicle_figure_animation_count> set_index{};
  std::array<float, vehicle_figure_animation_count> set_period{};
  CSkinnedMesh* mesh = nullptr;
};

struct vehicle {
  // 1. Waypoints: east longitude and north latitude, degrees, and altitude, m.
  int32_t waypoint_count = 0;
  std::array<float, vehicle_waypoint_capacity> waypoint_east{};
  std::array<float, vehicle_waypoint_capacity> waypoint_north{};
  std::array<float, vehicle_waypoint_capacity> waypoint_altitude{};

  // 2. The script pilot, built before anything else of the vehicle.
  vehicle_script script;

  // 3. Crew (owned) and the ejected pilot (owned, null when none).
  int32_t crew_count = 0;
  std::array<crew_member*, vehicle_crew_capacity> crew{};
  class ejector* ejector = nullptr;
  // Clock of the last part animation; parts move at most every 30 ms.
  int32_t parts_animated_at = 0;

  // 4. Animated part slots: frames in the models, and their rest matrices.
  std::array<frame_node*, vehicle_part_slot_count> part_slots{};
  std::array<mat4, vehicle_part_slot_count> part_rest_matrices{};
  // Part animation: flap and spoiler positions (0..1), the hook and cable
  // handle (0, 0.5 or 1 and between), door, sweep, fold and reverser angles
  // (rad), the sliding doors' offset (m, 0 or below), the wheels' rolling
  // speed (m/s) and the clocks of the parachute, engine and wheels models.
  float flap_position = 0, spoiler_position = 0, hook_position = 0;
  float door_angle = 0, slide_door_offset = 0, sweep_angle = 0, fold_angle = 0, reverser_angle = 0;
  float wheel_spin_speed = 0;
  float parachute_time = 0, engine_model_time = 0, wheels_model_time = 0;
  // The side the main sail and the jib filled on at the last step.
  uint8_t main_sail_side = 0, jib_side = 0;
  // Fast propeller discs (slots 28 to 31) are modelled.
  int32_t second_props = 0;
  // Heading minus the apparent wind's direction, -pi..pi.
  float apparent_wind_angle = 0;

  // 5. Effects and sounds.
  flame* exhaust_flame = nullptr;
  std::array<sound_buffer*, vehicle_sound_slot_count> sound_buffers{};
  std::array<sound_3d_buffer*, vehicle_sound_slot_count> sound_3d{};
  sprinkle* bow_spray = nullptr;
  sprinkle* splash = nullptr;
  frame_node* wake_left = nullptr;
  frame_node* wake_right = nullptr;
  frame_node* stern_spray = nullptr;
  frame_node* water_sprinkle = nullptr;
  frame_node* cabin_light = nullptr;
  frame_node* burner_light = nullptr;
  // The hull's forward extent (z) at 256 heights from the model's bottom.
  std::array<float, vehicle_hull_outline_size> hull_outline{};
  int32_t smoke_count = 0;
  std::array<smoke*, vehicle_effect_capacity> smokes{};
  int32_t flame_count = 0;
  std::array<flame*, vehicle_effect_capacity> flames{};
  // The component number of each flame (0 the vehicle's own).
  std::array<int32_t, vehicle_effect_capacity> flame_components{};
  int32_t trail_count = 0;
  std::array<trail*, vehicle_effect_capacity> trails{};
  // Water effects (children of "smoke_frame"), the sound state and the
  // state the effects, sounds and figures follow.
  wake* stern_wake = nullptr;
  wake* propeller_wake = nullptr;
  wake* bow_thruster_wake = nullptr;
  wake* stern_thruster_wake = nullptr;
  // False while the listener is outside the Mach cone of this vehicle.
  uint8_t audible = 1;
  uint8_t engine_was_on = 0;
  // The flow switch; the apparent wind speed (m/s); the para wing's angle
  // (rad); the sweep's present opening (0 closed).
  uint8_t flow_on = 0;
  float apparent_wind_speed = 0;
  float para_wing_angle = 0;
  float sweep_opening = 0;
  // Replayed boats: the hull depth reference (m), the smoothing factor of
  // the spray point, the smoothed spray point (m), the bow-wave factor and
  // the wetted value.
  float hull_depth = 1, spray_smoothing = 0.1f, spray_offset = 0, bow_wave_factor = 1, wetted = 0;
  // Clock when the on-ground flag was last seen set, ms.
  int32_t last_on_ground_ms = 0;

  // 6. Light points. Kinds: 1 strobe, 2 beam, 4 brake light, 8 blinker,
  // 16 reverse light.
  int32_t light_count = 0;
  std::array<frame_node*, vehicle_light_capacity> light_frames{};
  std::array<vec3, vehicle_light_capacity> light_positions{};
  std::array<uint32_t, vehicle_light_capacity> light_colours{};
  std::array<uint8_t, vehicle_light_capacity> light_states{};
  std::array<int32_t, vehicle_light_capacity> light_kinds{};
  std::array<float, vehicle_light_capacity> light_sizes{};
  std::array<float, vehicle_light_capacity> light_beam_angles{};
  std::array<float, vehicle_light_capacity> light_beam_spreads{};
  std::array<uint8_t, vehicle_light_switch_count> light_on{};
  // Clock (ms) at which a strobe or blinker starts its next dark phase.
  std::array<int32_t, vehicle_light_capacity> light_blink_at{};
  // The halos looked for the shared light texture; the texture cache keeps
  // it for the program's life.
  uint8_t light_texture_tried = 0;
  void* light_texture = nullptr;
  void* deck_texture = nullptr;
  void* chain_texture = nullptr;
  void* rope_texture = nullptr;

  // 7. Weapon stations and dock lines.
  int32_t station_count = 0;
  int32_t selected_station = 0;
  int32_t auto_shots_left = 0;
  int32_t auto_target_index = 0;
  int32_t axis_allied = 0;
  int32_t next_lock_check = 0;
  int32_t next_auto_shot = 0;
  int32_t horn_until = 0;
  int32_t last_lock_announcement = 0;
  std::array<weapon*, vehicle_station_capacity> weapon_stations{};
  std::array<weapon*, vehicle_station_capacity> station_models{};
  std::array<rigid_body*, vehicle_dock_capacity> dock_lines{};
  // Water left in the tanks of water weapons, kg.
  float water_load = 0;
  // The vehicle this one fights (its index + 1; 0 none) and the vehicles
  // its weapons destroyed.
  int32_t enemy = 0;
  int32_t kill_count = 0;

  // 8. Figures and extra models.
  vehicle_figure pilot_figure;
  vehicle_figure wing_figure;
  SHierarchy* gear_model = nullptr;
  SHierarchy* parachute_model = nullptr;
  // The rescue parachute is wanted open (the script's "parachute").
  bool parachute_on = false;
  uint8_t animations_running = 1;
  std::array<uint8_t, vehicle_extra_animation_count> animation_on{};
  std::array<float, vehicle_extra_animation_count> anim_position{};
  std::array<SHierarchy*, vehicle_extra_animation_count> animation_models{};
  SHierarchy* engine_model = nullptr;
  SHierarchy* wheels_model = nullptr;

  // 9. Dock points, vehicle axes.
  std::array<vec3, vehicle_dock_capacity> dock_points{};

  // 10. Element slots: the nodes the models drive. The tree under
  // `main_element` owns the nodes; the list and the slots only point.
  rigid_body* main_element = nullptr;
  rigid_body* main_gear_left = nullptr;
  rigid_body* main_gear_right = nullptr;
  rigid_body* nose_gear = nullptr;
  rigid_body* nose_gear_2 = nullptr;
  rigid_body* control_bar = nullptr;  // or the para wing's canopy
  rigid_body* left_wing = nullptr;
  rigid_body* right_wing = nullptr;
  rigid_body* horiz_stab = nullptr;
  rigid_body* vert_stab = nullptr;
  rigid_body* horiz_body = nullptr;
  rigid_body* hull_element = nullptr;
  rigid_body* spare_element = nullptr;
  // A catamaran's second fin, drag body and hull.
  rigid_body* vert_stab_2 = nullptr;
  rigid_body* body_drag_2 = nullptr;
  rigid_body* hull_element_2 = nullptr;
  std::array<rigid_body*, 3> motors{};
  rigid_body* rotor_element = nullptr;
  rigid_body* tail_rotor = nullptr;
  rigid_body* tow_cable = nullptr;
  rigid_body* hook_cable = nullptr;
  rigid_body* main_sail_element = nullptr;
  rigid_body* jib_element = nullptr;
  rigid_body* spin_element = nullptr;
  rigid_body* parachute_element = nullptr;
  rigid_body* crew_mass_element = nullptr;
  // The designer's selection; 0 none (entry 0 is the main element).
  int32_t selected_element = 0;
  int32_t element_count = 0;
  // Tree order: an entry's predecessor is its parent when it is a first
  // child, else its previous sibling.
  std::array<rigid_body*, vehicle_element_capacity> element_list{};
  // The sub-frame an elements file opened and did not close; the next file
  // read into the tree goes on inside it.
  rigid_body* current_subframe = nullptr;

  // 11. Components (owned model hierarchies); the selection is 1-based.
  int32_t selected_component = 0;
  int32_t component_count = 0;
  std::array<hierarchy*, vehicle_component_capacity> components{};

  // 12. Panel (owned, null when none) and its pose.
  struct panel* panel = nullptr;
  char panel_name[vehicle_name_size] = {};
  float panel_x = 0, panel_y = 0, panel_z = 0;
  float panel_scale = 1;
  float panel_alfa = 0, panel_beta = 0, panel_gama = 0;

  // 13. Identity.
  int32_t vehicle_index = 0;
  int32_t has_control_bar = 0;  // weight-shift control bar: axes reversed
  // The folder under "vehicles".
  char vehicle_name[vehicle_name_size] = {};
  char replay_file[vehicle_replay_file_size] = {};
  char pilot_name[vehicle_name_size] = {};
  char eject_name[vehicle_name_size] = "eject_pilot";
  int32_t type = vehicle_boat;

  // 14. Settings, by vehicle.cfg key, at the values a file without the key
  // leaves. Mass and wing:
  float mass = 120, crew_mass = 75, water_mass = 0;
  float wing_sur = 10, wing_span = 10, wing_dihedral = 0.1f, wing_height = 1.5f;
  float wing_al0 = 0.1f, wing_alm = 0.25f, wing_cla = 5, wing_cd0 = 0.1f, wing_cdi = 0.1f;
  float cd_flaps = 0.2f, al_flaps = 0.1f, cd_spoilers = 0.2f, al_spoilers = 0, cd_gear = 0.05f;
  float body_area = 1, body_cd = 0.5f;
  float cockpit_size = 10;
  float scale_factor = 0;  // 0: no scaling
  float auto_pilot_gain = 1;
  // Hull ([body_alt] and [body_cgy] name the same two fields).
  float boat_length = 15, boat_alt = 1, boat_cgy = 1;
  float hydro_cruise = 0;  // knots; 0 no hydrofoils
  float hydro_angle = 0, hydro_alt = 0;
  float wave_resitance = 1;
  // Sails.
  float sur_sailb = 10, sur_sails = 10, sur_spin = 10;
  float clmax_sailb = 1.5f, clmax_sails = 1.5f;
  float almax_sailb = 1.5f, almax_sails = 1.5f, almin_sailb = 0, almin_sails = 0;
  float upwind_angle = 1;
  float prop_walk = 0;
  // Positions, vehicle axes ([parachute_x/y/z] write the hook fields).
  float pilot_x = 0, pilot_y = 0, pilot_z = 0, pilot_scale = 0;
  float parachute_scale = 0;
  float wave_scale = 0.75f, smoke_scale = 1;
  float camera_x = 0, camera_y = 0, camera_z = 0;
  float wing_x = 0, wing_y = 0, wing_z = 0;
  float cable_x = 0, cable_y = 0, cable_z = 0;
  float hook_x = 0, hook_y = 0, hook_z = 0;
  // Gear.
  float main_gear_x = 1, main_gear_y = -1.2f, main_gear_z = -0.5f;
  float nose_gear_y = -1.2f, nose_gear_z = 1.5f;
  float gear_min_kf = 0.01f, gear_max_kf = 0.75f;
  int32_t has_skids = 0, has_floats = 0, attach_props = 0;
  // Limits: m/s for the vario and the sink, g for the load factors.
  float vario_climb = 1000000, vario_sink = -1000000;
  float max_tilt = 1, sink_max = -5, max_temp = 100, max_g = 6, min_g = -3;
  // Rotor.
  int32_t num_blades = 2;
  float rotor_radius = 3, rotor_chord = 0.2f, rotor_height = 1, rotor_tilt = 0.35f, rotor_mass = 10;
  float spool_rpm = 250;
  float rotor_cla = 5.5f, rotor_cd0 = 0.02f, rotor_cdi = 0.02f, rotor_al0 = 0.05f, rotor_alm = 0.15f;
  // Engine: fuel time in seconds of full power, speeds in rpm, power in hp,
  // thrust in N.
  float rpm_max = 6500, rpm_min = 500, motor_hp = 10, prop_diam = 0.6f, max_thrust = 5000;
  float max_altitude = 20000;
  int32_t num_props = 1, ccw_left = 0, ccw_right = 0, ccw_rotor = 0;
  // Equipment flags.
  int32_t has_gear = 0, has_flaps = 0, has_brakes = 0, has_rcs = 0, has_vector = 0, has_sails = 0;
  int32_t has_catamaran = 0, has_azipods = 0, is_simple_mesh = 0, is_full_color = 0, is_panel_outside = 0;
  // Moving parts: travels; a negative one runs the other way.
  float thrust_angle = 1, controls_delay = 0, doors_angle = 1, doors_move = 1, sweeps_angle = 1;
  float steer_angle = 0.5f, folds_angle = 1.5f, revs_angle = 1;
  // Deck and balloon.
  int32_t has_deck = 0, hide_water = 0;
  float deck_alt = 1;
  int32_t is_hot_air = 0;
  float input_rate = 1, output_rate = 0.1f, volume = 100, thruster_power = 1;
  // Splash.
  float splash_threshold = 1.75f, splash_scale = 2.5f;

  // 15. Frames and models.
  hierarchy* model = nullptr;
  mesh* simple_model = nullptr;
  mesh* broken_model = nullptr;
  // "mass_frame": the vehicle's pose in the world and the root of its frames.
  frame_node* frame = nullptr;
  frame_node* model_frame = nullptr;  // "body_frame": models, panel, effects
  frame_node* wing_frame = nullptr;
  frame_node* pilot_frame = nullptr;
  frame_node* view_frame = nullptr;  // the viewpoint
  frame_node* view_camera = nullptr;
  frame_node* effects_frame = nullptr;  // "smoke_frame"

  // 16. Running state. Motion:
  float speed = 0;  // forward, through air or water, m/s
  float applied_stick_x = 0, applied_stick_y = 0, applied_rudder = 0;
  float engine_power = 0, engine_power_right = 0, engine_power_left = 0;
  // Control inputs: sticks and rudder -1..1, throttles, pitch and mixture
  // 0..1.
  float stick_x = 0, stick_y = 0, rudder = 0;
  float throttle = 0, throttle_right = 0, throttle_left = 0;
  // Full rich: the motors take the mixture as their reference density, and
  // a lean 0 would starve a propeller engine at any height.
  float prop_pitch = 0, mixture = 1;
  float trim = 0, canopy_angle = 0;
  char control_name[vehicle_name_size] = {};
  int32_t selected_control = 0;
  uint8_t control_is_switch = 0;
  float control_drag_y = 0;
  std::array<float, 4> crew_animation{};
  std::array<uint8_t, vehicle_control_held_count> control_held{};
  int32_t last_control_time = 0;
  int32_t last_crash_time = 0;
  int32_t crash_phase = 0;
  int32_t next_splash_time = 0;
  // The severity of the last crash.
  float crash_severity = 0;
  // A car has been told that the water lifts its wheels off the bottom;
  // cleared as it leaves the water.
  uint8_t told_afloat = 0;
  // Status.
  uint8_t on_ground = 0, in_water = 0, stalled = 0, g_limit_exceeded = 0, crashed = 0;
  uint8_t parking_brake = 0, takeoff_run = 0, is_visible = 1, is_user_vehicle = 0;
  // The camera sits in this vehicle's cockpit.
  uint8_t inside_view = 0;
  uint8_t on_deck = 0;
  // The water is hidden inside the hull this frame.
  uint8_t water_masked = 0;
  int32_t deck_carry_until = 0;
  vec3 wind, velocity, relative_velocity;
  // Engine.
  int32_t has_engine = 0, twin_throttles = 0;
  uint8_t engine_on = 0, engine_reverse = 0, afterburner_on = 0, engine_starting = 0, engine_failed = 0;
  int32_t engine_type = engine_prop;
  float fuel_left = 3600, fuel_time = 3600;
  float rpm = 0, rpm_1 = 0, rpm_2 = 0;
  // Switches.
  uint8_t gear_down = 1, hook_down = 0, hook_attached = 0, lights_on = 0, cable_down = 0, horn_on = 0;
  uint8_t docked = 0, doors_open = 0, slide_door_open = 0, sweep_door_open = 0, spinnaker_up = 0;
  uint8_t anchored = 0, folded = 0;
  // Steps and autopilot.
  int32_t flaps_step = 0, spoilers_step = 0;
  int32_t waypoint_index = 0;  // from 1; 0 none
  int32_t dock_flags = 0;
  int32_t anchor_lines = 3840;  // the lines of bits 8 to 11 are anchors
  float waypoint_distance = 0, waypoint_bearing = 0;
  uint8_t auto_pilot_on = 0, auto_sail_on = 1;
  int32_t ap_flags = 7;
  // Simulated seconds an avoidance turn or climb still holds: counted in
  // the time the vehicle moves, so that a hold at a raised rate turns it
  // as far as at the real one.
  float ap_hold_left = 0;
  uint8_t script_driven = 0;
  float ap_altitude = 0, ap_heading = 0, ap_speed = 0, ap_vertical_speed = 0, ap_turn = 0, ap_pitch = 0;
  std::array<float, 3> ap_error{}, ap_error_rate{}, ap_error_sum{};
  // Balloon, ballast and thrusters.
  float buoyancy_level = 1, ballast_flow = 0, gas_temperature = 0;
  float bow_thruster = 0, stern_thruster = 0;
  pov_camera* chase_camera = nullptr;
  // Moving parts and sails.
  float torque = 0, rotor_speed = 0, rotor_angle = 0, gear_position = 0;
  float waterline_height = 1;
  float brake = 0, flaps_lever = 0, flaps_angle = 0, spoilers_lever = 0;
  std::array<float, 7> part_positions{};
  float main_sail_angle = 0, jib_sail_angle = 0, spinnaker_angle = 0;
  float main_sail_twist = 0, jib_sail_twist = 0;
  float main_sail_drive = 0, jib_sail_drive = 0;
  float main_sail = 1, jib_sail = 1;
  float main_sail_reef = 0, jib_sail_reef = 0;
  float weight_shift = 0, speed_bar = 0;
  float azipod_left = 0, azipod_right = 0;
  float panel_buttons = 0;
  uint8_t horn_event = 0, weapon_fired = 0;
  int32_t carrying_until = 0;
  // Attitude and heights.
  float vertical_speed = 0, alpha = 0, heading = 0, pitch = 0, roll = 0, beta = 0, turn_rate = 0;
  float height_above_ground = 0, height_above_surface = 0, fuel_fraction = 0;

  // 17. Views: positions in vehicle axes, at most 63 used.
  int32_t view_count = 0;
  int32_t view_index = 0;
  std::array<vec3, vehicle_view_capacity> views{};

  // 18. Recordings: track every 100 ms and trail every 1000 ms (absolute
  // metres and degrees), state records at the replay interval. The three
  // arrays are zeroed by the constructor, not by their entries' initialisers
  // (the unions keep those from running): a vehicle made by `new` lives in
  // fresh zero pages (operator new below), where the 1.5 MB of mostly unused
  // entries take no memory until recorded into.
  int32_t last_track_time = 0, last_trail_time = 0;
  int32_t track_count = 0, trail_point_count = 0;
  union { std::array<vec3, vehicle_recording_capacity> track_points; };
  union { std::array<vec3, vehicle_recording_capacity> trail_points; };
  int32_t record_count = 0, last_record_time = 0;
  union { std::array<vehicle_state_record, vehicle_recording_capacity> state_records; };
  // Set when this vehicle lives in pages of its own operator new: clearing
  // then hands the recordings' pages back instead of writing zeros.
  bool recordings_in_pages = false;

  // 19. Playback and remote state.
  uint8_t replay_on = 0, replay_playing = 0, replay_loop = 0;
  int32_t replay_index = 0, replay_time = 0;
  std::array<vehicle_state_record, vehicle_remote_record_count> remote_records{};
  int32_t remote_driven = 0;  // the sender's key; 0 not remote
  int32_t remote_count = 0, remote_slot = 0, remote_received_at = 0;
  int32_t remote_time = 0;  // the sender's clock, ms
  char remote_name[vehicle_name_size] = {};
  // A player drives it from afar (a host stepping it for no one does not):
  // it stays on that player's records, and CHANGE VEHICLE passes over it.
  uint8_t remote_player = 0;
  // Taken by the user from afar, its route not yet come from the program
  // that drove it; the next waypoint it was making for then (1-based).
  uint8_t awaiting_route = 0;
  int32_t taken_waypoint = 0;
  // One of a netplay session's vehicles: loaded from the session's list, or
  // the user's own announced to it. The host keeps it when this program
  // leaves; joining again, the user takes it back there, not a copy.
  uint8_t from_session = 0;
  uint8_t traffic_on = 0;
  float traffic_radius = 5000, traffic_leg = 1000, traffic_speed = 10;

  // 20. Work values, then derived and environment values.
  std::array<mat4, 3> work_matrices{};
  vec3 air_velocity, work_vector, ground_normal, wheel_work;
  float deflection_roll = 0, deflection_pitch = 0, deflection_yaw = 0;
  float air_density = 1.225f, mach = 0, air_temperature = 288, total_temperature = 288, glow_wavelength = 0;
  float wave_drag_factor = 1;
  float ground_altitude = 0, sea_altitude = 0;
  float total_weight = 0;  // N
  float model_size = 0;    // m: the larger of the model's x and z extents
  float bow_offset = 0;
  float g_smoothing_rate = 1;
  float altitude = 0;
  float load_factor_raw = 0, wing_load_factor = 0, load_factor = 0, tint_load_factor = 0, roll_lagged = 0;
  float relax_rate = 0;
  float scratch = 0;
  std::array<float, 4> model_values{};
  float reference_speed = 10;  // m/s: lift coefficient 1 at density 1.2 carries the weight
  float forward_speed = 0, airspeed = 0, sideslip = 0;
  // Element model, autopilots and lines.
  float gas_volume = 0;  // m3 of the flow-controlled envelope
  // The script's engage order: pursue a target banked this much (rad), at
  // this altitude (m), this far (m) away.
  uint8_t attack_mode = 0;
  float attack_bank = 0, attack_altitude = 0, attack_distance = 0;
  float scratch_2 = 0;

  vehicle();
  ~vehicle();
  vehicle(const vehicle&) = delete;
  vehicle& operator=(const vehicle&) = delete;
  // A vehicle made by `new` takes whole zero-filled pages of its own (null
  // when refused; no exception either way) and gives them back on delete.
  static void* operator new(size_t bytes) noexcept;
  static void* operator new(size_t bytes, const std::nothrow_t&) noexcept;
  static void operator delete(void* block, size_t bytes) noexcept;
  // Zeroes the three recording arrays; see recordings_in_pages.
  void zero_recording_arrays();

  // ---------------------------------------------------------------- loading
  // Builds the vehicle from "vehicles\<folder>" as number `index`.
  bool load(const char* folder, int32_t index);
  // Reads "vehicles\<vehicle_name>\vehicle.cfg" over the current settings,
  // scales and validates them; false (nothing changed) when it cannot be
  // opened.
  bool load_vehicle_cfg();
  void apply_scale_factor();
  // Frees what the vehicle loaded: frames, models, tree, panel.
  void release();

  // ---------------------------------------------------------------- set-up
  void validate_settings();
  void classify_elements();
  void set_inertia_from_box();
  void bind_panel_gauges(struct panel* p);
  void load_profile();
  void remove_element();
  void clear_elements();
  void add_view_position();
  void remove_view_position(int32_t index);
  void select_view(int32_t index);
  void view_dock_point(int32_t index);
  // A viewpoint place (m, in the axes of the view frame's parent) held
  // within the vehicle: inside the body's box, with the viewpoint of the
  // vehicle's definition, grown by 1 m on every side. The crew's weight
  // follows the viewpoint, so a place far outside would carry it there.
  vec3 held_view_place(vec3 p) const;
  // Bit i set when dock line i is out.
  int32_t dock_line_mask() const;
  void set_user_vehicle(bool user);
  // Appends the list entries of `node`'s subtree in tree order.
  void list_elements(rigid_body* node);
  // Clears every element slot and dock line that points at `e` (or, with
  // `whole_tree`, anywhere into the tree whose root `e` is).
  void forget_element(const rigid_body* e, bool whole_tree = false);
  void forget_tree(const rigid_body* root);

  // ---------------------------------------------------------------- elements, components, companion files
  // Builds elements from the given elements file, or from the folder's
  // "elements.cfg", into the tree and list; false when the file cannot be
  // read or no main element exists afterwards.
  bool read_elements(const char* path = nullptr);
  // Replaces the folder's "elements.cfg" by the tree; nothing without a
  // main element. Failures are logged, the old file kept. True when written.
  bool write_elements();
  // A component model and its elements at (x, y, z) m; nothing when its
  // files are missing, its name is no plain name or 64 are loaded.
  void add_component(const char* name, float x, float y, float z);
  void remove_component();
  void clear_components();
  // "components.cfg", or the elements file when there is none.
  void read_components();
  void write_components();
  void move_last_component(float dx, float dy, float dz);
  // The dock points from the model's box and the cable keys, replaced by
  // "cables.cfg", which is written from them when missing.
  void read_cables();
  // The writers of cables.cfg, box.cfg (false without a model) and
  // views.cfg: true when the file was written.
  bool write_cables();
  void read_box();
  bool write_box();
  void reset_box();
  void place_camera_at_box_corner(int32_t corner);
  void read_views();
  bool write_views();
  // True when trails were read or made up from the lights.
  bool read_trails();
  void write_trails();

  // ---------------------------------------------------------------- part slots
  void fill_part_slots(hierarchy* h);
  void bind_part_slots();
  void set_part_visible(int32_t slot, bool visible);
  // Ties the car's wheel part slots to the nearest wheel elements.
  void match_wheel_slots(rigid_body* const* elements, int32_t count);
  void sync_body_matrices();
  // Parts files, part models and the slots' rest state.
  void read_parts();
  void read_car_parts();
  void load_part_model(int32_t slot, const char* file, vec3 position, vec3 direction, vec3 up, frame_node* parent);
  // 0 when slots 24 to 27 are all taken.
  int32_t pick_prop_slot(bool port_first);
  int32_t pick_prop_slot_at(vec3 position);
  void init_part_slots();
  // Part animation and the model choice by size on screen.
  void animate_parts();
  void update_level_of_detail();
  void restore_part_matrices();
  void rotate_part_x(int32_t slot, float a);
  void rotate_part_y(int32_t slot, float a);
  void rotate_part_z(int32_t slot, float a);
  void tilt_part(int32_t slot, float a, float b);
  void rotate_rotor_part(int32_t slot, float a, float b, float c);
  void rotate_elevator_part(int32_t slot, float a);
  void flutter_part(int32_t slot, float a, float b);
  void translate_part(int32_t slot, float x, float y, float z, bool relative);
  void scale_part(int32_t slot, float sx, float sy, float sz);
  void set_main_sail_part(int32_t slot, float a, float s);
  void set_jib_part(int32_t slot, float a, float s);
  void spin_part_z(int32_t slot, float a);
  void spin_wheel_part(int32_t slot, float a, float h);
  void spin_part_axis(int32_t slot, vec3 axis, float a, float h);
  // Light points: "lights.cfg", the switches, the halos.
  bool read_lights();
  void apply_light_states(bool all);
  void render_light_halos();

  // ---------------------------------------------------------------- per frame and commands
  // One frame: its dynamics run the clock's sub-steps.
  void update();
  void update_bow_wave();
  // On the surface under it (or in the air at cruise speed when airborne)
  // with that attitude; restarts the dynamics from the frame.
  void place(float heading_angle, float pitch_angle, float roll_angle, bool airborne);
  void reset_motion();
  // The rotor turning at least at flight speed, a blade-tip speed of
  // 200 m/s, as a rotorcraft put in the air or on a deck starts.
  void start_rotor();
  void clear_recordings();
  // Dock cables (bits 0-3), hook (bits 4-7) and anchor; 0 removes them.
  void apply_dock_flags(int32_t flags);
  // Keyboard commands 14 to 50 and 93 to 119 (1-based as the command list
  // numbers them); joystick button actions 0 to 53 (0-based).
  void on_key(int32_t command);
  void do_command(int32_t command);
  // Cars, boats and submarines.
  bool is_surface_vehicle() const;
  // Whether a state record from a remote player would drive the vehicle,
  // were the user not driving it: the record within its ranges, from the
  // vehicle's sender or while that one is silent, and no replay playing.
  bool takes_remote_state(const vehicle_state_record& received, int32_t player) const;
  // A state record received from a remote player into the remote buffer.
  bool push_remote_state(const vehicle_state_record& received, int32_t player, const char* sender);
  // No longer driven from the network: the remote buffer is emptied and the
  // vehicle is simulated here from where it stands, moving as it moves, its
  // autopilot as the records left it.
  void end_remote_drive();
  // Another player drives it, from another program.
  bool driven_by_other_player() const { return remote_driven != 0 && remote_player != 0; }
  void apply_sound_volumes();
  void stop_sounds();
  // The crash response, by severity.
  void crash(float severity);
  // Crashed or broken, and not repaired since.
  bool is_wreck() const;
  // Engages (true) or releases the autopilot, whoever asks: the key, a
  // page, a script, a situation or a peer. A wreck's stays off; the crash
  // released it. Whether it is engaged.
  bool switch_autopilot(bool on);
  // Sounds and effects of a crash: above 0 a break, above 1 a splash or
  // smoke, above 2 an explosion.
  void crash_effects(float severity);
  // Onto the deck under the frame, moving with it; nothing without a deck.
  void settle_on_object();
  // The autopilot's terms, the held stick, rudder and throttle, the
  // selected cockpit control.
  void clear_controls();
  void update_motion_cues();
  // A traffic start point on a circle round the camera, with a route.
  void find_spawn_point();
  // The main element takes the frame's pose and `velocity`.
  void sync_body_from_frame();
  // Seconds of full power in every engine; negative fills to [fuel_time].
  void set_fuel(float seconds);
  // A replay file of this vehicle into the recordings, playing from its
  // first record; false (recordings kept) when it is missing, another
  // vehicle's or damaged.
  bool load_replay(const char* path);
  // State record `index` to the network's peers.
  void send_controls(int32_t index);
  // Clamps the settings, deletes the element tree and builds the type's
  // default one, carrying rotor speed, engine speed, fuel, velocity and
  // attitude into it.
  void build_by_type();

  // ---------------------------------------------------------------- assembly
  // Called by the builders once the frames exist: models and companion
  // files in their fixed order.
  void load_model_files();
  // (Re)creates the panel named by [panel_name] at its position plus the
  // offset, m; consumes the name.
  void attach_panel(float dx, float dy, float dz);
  // "deck.dds" and "profile.dds" of the folder, drawn and saved when
  // missing.
  void load_deck_texture();
  void delete_deck_cache();
  void load_profile_image();
  // After the component set changed: box, part slots and element slots.
  void rebuild_parts();
  // The elements file, or else the type's defaults.
  void load_elements_or_build();
  // Bumper points round the hull box, offset by (dx, dy, dz) m.
  void add_bumper_points(float dx, float dy, float dz);
  // The builder of the type alone; `any_type` takes every unknown type for
  // a boat, as loading does.
  void build_for_type(bool any_type = true);
  // Weight, fuel, reference speed; on the first build the named frames and
  // the model files.
  void begin_build();
  // Main element of kind body named after the folder, with the vehicle's
  // mass; box inertia, or m r^2 / k about each axis.
  rigid_body* make_main_element();
  rigid_body* make_main_element(float r, float k);
  // The landing gear of the air types, with tail skid or wheel for rotor
  // craft.
  void add_air_gear(bool rotorcraft);
  void set_gear_controls();
  void add_cables(vec3 tow_default, vec3 hook_default, rigid_body* parent = nullptr);
  // The default element trees the built-in models drive; each fits the tree
  // to the main model's box and fills the element slots.
  void build_boat();
  void build_sub();
  void build_car();
  void build_balloon();
  void build_gas_balloon();
  void build_aircraft();
  void build_helicopter();
  void build_hang_glider();
  void build_para_glider();
  void build_trike();
  void build_paraplane();
  void build_autogyro();
  // The sails from the apparent wind (automatic) or by the manual rule,
  // within the limits; the spinnaker set and struck; the sails' drive.
  void trim_sails(bool automatic);
  // The set fractions and the spinnaker onto the sail elements, and the
  // drawn sail variants for the side each sail stands on.
  void apply_sail_states();
  // After `spinnaker_up` changed: its part, the jib and the sound.
  void toggle_spinnaker();
  // Rotorcraft: the main rotor's cyclic tilts, rad.
  float rotor_tilt_pitch = 0, rotor_tilt_roll = 0;
  // The stations of stores.cfg; false when there is no such file.
  bool load_stores();
  void release_weapon_stations();
  // The selected station's weapon; null when none is selected.
  weapon* selected_weapon() const;
  // Automatic fire at `auto_target_index` and the lock search of a guided
  // station (vehicle_weapons.cpp).
  void update_weapon_target();
  void announce_weapon_ready();
  // No station keeps a frame that is leaving the scene as its target.
  void forget_weapon_target(const frame_node* gone);
  // The element slot of a role (element_role); null out of range.
  rigid_body** element_slot(int32_t role);

  // The vehicle's draws in the passes of the frame render.
  void render_model(bool shadows_on);
  void render_edit_overlays();
  void render_water_mask();
  void render_helpers();
  void render_last_pass();
  // The plain model of the water-map passes.
  void render_basic();
  // Dock lines as the docked flag says; the cable, tow or hook let go.
  void refresh_dock_lines();
  // Lets go of the tow cable's or the hook's tie (or, with `try_hook`, the
  // catch of another vehicle's cable); without one takes in every dock line.
  // True when a line was let go.
  bool release_cable(bool try_hook);
  // Hooks, anchors and ejection.
  void attach_hook();
  bool release_hook();
  void lower_hook();
  void toggle_hook();
  void reattach_camera_if_own();
  void eject();
  // Opens the rescue parachute (model and drag element) or takes it away,
  // as `parachute_on` says.
  void deploy_parachute();
  // Steers a car along the path points of the visuals nearby; false when
  // none was near enough.
  bool follow_nearby_path();

  // Effects, sounds, crew and pilot (vehicle_effects.cpp,
  // vehicle_sounds.cpp, crew.cpp).
  bool read_flames();
  bool read_smokes();
  void read_effects();
  void create_water_effects();
  void update_effects();
  int32_t update_water_effects();
  void load_sounds();
  bool load_sound_slot(const char* file, int32_t slot, float min_distance);
  void update_live_sounds();
  void update_playback_sounds();
  void load_pilot(float dx, float dy, float dz);
  void load_crew();
  bool find_pilot_animations();
  bool find_wing_animations();
  void animate_crew();
  void animate_hang_glider_pilot();
  void animate_para_wing();
  void animate_pilot();

  // ---------------------------------------------------------------- recordings, replays, remote records
  // The boat switch word playback applied last.
  int32_t applied_switch_word = 0;
  // Bit i set: dock line i is a chain.
  int32_t chain_mask = 0;
  // The recordings as a replay file; false (an old file kept) when it
  // cannot be written whole.
  bool write_replay(const char* path);
  // Trims the recordings before (true) or after (false) the current record.
  void seek_replay_to_track(bool trim_before);
  // Drawing helpers and the map's and the radar's calls.
  void render_cables();
  void render_cable_segment(vec3 p0, vec3 p1, vec3 right, vec3 up, float repeat, bool vertical_texture);
  void render_track_line();
  void render_element_overlay();
  void render_map_trail();
  void render_radar_track();

  // Cockpit controls under the mouse.
  void drag_control(int32_t x, int32_t y, int32_t buttons, float drag_pitch, float drag_heading);
  bool pick_control(int32_t x, int32_t y, int32_t buttons);
  void select_control_by_key(int32_t key_code);
  void center_selected_control(bool double_click);

  // ---------------------------------------------------------------- what the commands call
  // Weapons: the selected station fires; the selection cycles with a text.
  void fire_weapons(bool ignore_rounds_limit);
  void select_next_weapon_station();
};

// One animated crew figure, up to 24 a vehicle, read from
// "vehicles\<name>\pilot<n>.cfg" (vehicle/crew.cpp).
enum crew_range : int32_t {
  crew_loop = 0,
  crew_steer = 1,
  crew_throttle = 2,
  crew_main_sheet = 3,
  crew_jib_sheet = 4,
  crew_main_reef = 5,
  crew_jib_reef = 6,
};
constexpr int crew_range_count = 7;
// The vehicle values a figure follows: the helm (raw roll control), the
// throttle, the main boom and jib angles, the main sail and jib fractions.
constexpr int crew_source_count = 6;

struct crew_member {
  SHierarchy* model = nullptr;
  float scale = 1;
  char name[vehicle_name_size] = {};
  float x_pos = 0, y_pos = 0, z_pos = 0, alfa = 0;
  // Frames per second; per unit of throttle for the idle loop when not 0.
  float fps = 25, fps_rpm = 0;
  // First and last frame of each range, then last - first and first + last.
  std::array<float, crew_range_count> range_first{}, range_last{}, range_span{}, range_sum{};
  std::array<const float*, crew_source_count> sources{};
  float last_steer = 0, last_throttle = 0;
  // The animation time given to the model.
  float frame = 0;
  float last_main_boom = 0, last_jib_angle = 0, last_main_fraction = 0, last_jib_fraction = 0;
  // Clock of the last change of the frame, and the pause after a loop, ms.
  int32_t last_change = 0;
  int32_t delay = 0;
  uint8_t auto_loop = 1, auto_hide = 1;
  float scale_steer = 1, scale_throt = 0.01f, scale_sailb = 1, scale_sails = 1;
  int32_t vehicle_type = 0;

  crew_member() = default;
  ~crew_member();
  crew_member(const crew_member&) = delete;
  crew_member& operator=(const crew_member&) = delete;

  // Reads a crew file over the record; false when it cannot be opened or
  // its model name is refused (the record keeps its defaults).
  bool read_crew_animation(const char* path);
  // Creates the figure under `parent` from `path` and places it.
  bool load_model(const char* path, frame_node* parent);
  // One pass: at most one driver sets the frame.
  void animate();
};

// The element slots by role: each role holds at most one element, a later
// store replacing the earlier one.
enum element_role : int32_t {
  role_main = 0,
  role_main_gear_left,
  role_main_gear_right,
  role_nose_gear,
  role_nose_gear_2,
  role_sub_frame,
  role_left_wing,
  role_right_wing,
  role_horiz_stab,
  role_vert_stab,
  role_lift_body,
  role_hull,
  role_vert_stab_2,
  role_lift_body_2,
  role_hull_2,
  role_motor_1,
  role_motor_2,
  role_motor_3,
  role_main_rotor,
  role_tail_rotor,
  role_tow_cable,
  role_hook_cable,
  role_main_sail,
  role_jib_sail,
  role_spinnaker,
  role_crew_mass,
  element_role_count,
};

// ---------------------------------------------------------------- definition file
// Type and engine codes of a [type] or [engine_type] value: the type by the
// first word found (-1 none), the engine by the last.
int32_t vehicle_type_from_text(const char* text);
int32_t engine_type_from_text(const char* text);
// The words a writer puts down for a code; null out of range.
const char* vehicle_type_word(int32_t type);
const char* engine_type_word(int32_t engine);
// Writes the settings a type's [type] line gives.
void apply_type_presets(vehicle& v);
// Parses one line, at most 255 characters, in place; the number of values
// converted (1 for [type] and [engine_type]), 0 for a line without a key
// and for an unknown key.
int parse_vehicle_line(vehicle& v, char* line);
// The setting a numeric key names, integers converted; false for an unknown
// key and for a word.
bool read_vehicle_setting(const vehicle& v, const char* key, double* value);
// Writes every key of the format for the vehicle's settings: value, a tab,
// the key; numbers with six significant digits. False when the file cannot
// be written (an old file stays as it was).
bool write_vehicle_cfg(const vehicle& v, const char* path);
// The text a part's name contains to fill a slot; null out of range.
const char* part_slot_name(int32_t slot);
