#pragma once
// A vehicle of the scene: its frames, dynamics, controls and panel.
#include <array>
#include <cstdint>

struct panel;

constexpr int vehicle_name_size = 40;
constexpr int vehicle_waypoint_capacity = 64;

// Vehicle type codes.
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

// The control inputs the user, the joystick and the autopilots set. Sticks,
// rudder and thrusters -1..1; throttles, pitch, mixture, brakes and the
// surface settings 0..1; sail and azipod angles in radians.
struct vehicle_inputs {
  float aileron = 0, elevator = 0, rudder = 0;
  float throttle = 0, right_throttle = 0, left_throttle = 0;
  float prop_pitch = 0, mixture = 0;
  float bow_thruster = 0, stern_thruster = 0;
  float main_sail = 0, jib_sail = 0;
  float wheel_brake = 0;
  uint8_t brakes_on = 0;
  float spoiler_setting = 0;
  int32_t spoiler_step = 0;
  float flap_setting = 0;
  int32_t flap_step = 0;
  float weight_shift = 0, speed_bar = 0;
  float right_azipod = 0, left_azipod = 0;
};

// Controls an autopilot or the path follower holds: the joystick leaves them
// alone while set.
struct vehicle_holds {
  uint8_t aileron = 0, elevator = 0, rudder = 0;
  uint8_t throttle = 0, right_throttle = 0, left_throttle = 0;
  uint8_t mixture = 0, prop_pitch = 0, thrusters = 0, sails = 0;
  uint8_t wheel_brake = 0, spoilers = 0, flaps = 0;
};
class frame;

struct vehicle {
  // The vehicle's own cockpit panel; null when it has none.
  struct panel* panel = nullptr;
  // Its cockpit controls may be dragged with the mouse.
  uint8_t controls_draggable = 0;
  // Drag value stored by a mouse press on a control.
  float drag_value = 0;

  // Index in the scene's vehicle array, folder name under "vehicles", type
  // code and size, m.
  int32_t number = 0;
  char name[vehicle_name_size] = {};
  int32_t type = vehicle_boat;
  float size = 10.0f;
  // The frame the camera rides or chases, and the pilot's seat once ejected.
  frame* camera_frame = nullptr;
  frame* ejected_seat = nullptr;
  // The user drives it.
  uint8_t user_vehicle = 0;
  uint8_t multi_engine = 0;
  uint8_t has_sails = 0;
  uint8_t has_azipods = 0;
  uint8_t has_components = 0;
  // Heading, rad; the ground (or deck) and the water under it, world m.
  float heading = 0;
  float ground_height = 0;
  float sea_height = 0;
  vehicle_inputs inputs;
  vehicle_holds holds;
  // Axis directions reversed (control-bar vehicles); boat going astern;
  // the wind's angle to the bow as felt aboard, rad.
  uint8_t inverted_axes = 0;
  uint8_t reverse = 0;
  float apparent_wind_angle = 0;
  // Waypoints: east, north (degrees) and altitude (m) each.
  int32_t waypoint_count = 0;
  std::array<std::array<float, 3>, vehicle_waypoint_capacity> waypoints{};
  // The target of the selected weapon; null when none is selected.
  frame* weapon_target = nullptr;
  // Its crashes: the count and the strongest severity.
  int32_t crash_count = 0;
  float crash_severity = 0;

  vehicle() = default;
  ~vehicle();
  vehicle(const vehicle&) = delete;
  vehicle& operator=(const vehicle&) = delete;

  // Builds the vehicle from "vehicles\<folder>" as number `index`.
  bool load(const char* folder, int32_t index);
  // One frame: its dynamics run the clock's sub-steps.
  void update();
  void update_bow_wave();
  // On the surface under it (or in the air at cruise speed when airborne)
  // with that attitude, rad; restarts the dynamics from the frame.
  void place(float heading_angle, float pitch, float roll, bool airborne);
  void reset_motion();
  void clear_recordings();
  // Dock cables (bits 0-3), hook (bits 4-7) and anchor; 0 removes them.
  void apply_dock_flags(int32_t flags);
  void set_user_vehicle(bool user);
  void bind_panel_gauges(struct panel* p);
  // Keyboard commands 14 to 50 and 93 to 119; joystick action slots 0 to 63.
  void on_key(int32_t command);
  void on_joystick_action(int32_t slot);
  // Cars, boats and submarines.
  bool is_surface_vehicle() const;
  void apply_sound_volumes();
  void stop_sounds();
  // The crash response, by severity.
  void crash(float severity);
  // The frame the vehicle's model hangs under; null until it is loaded.
  frame* model_frame = nullptr;
  // The scene's camera rides this vehicle.
  uint8_t camera_on_board = 0;
  // The water is hidden inside the hull this frame.
  uint8_t water_masked = 0;
  uint8_t docked = 0;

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
  void release_cable(bool silent);

  // Cockpit controls under the mouse (stick, rudder, throttles, brakes,
  // flaps, trim, sails, thrusters and the like).
  void drag_control(int32_t x, int32_t y, int32_t buttons, float drag_pitch, float drag_heading);
  bool pick_control(int32_t x, int32_t y, int32_t buttons);
  void select_control_by_key(int32_t key_code);
  void center_selected_control(bool double_click);
};
