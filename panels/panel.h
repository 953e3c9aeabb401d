#pragma once
// A cockpit panel: a board model hung under a parent frame, up to 128
// instruments on it (needle gauges, digital read-outs, GUI pages drawn on
// the board, plug-in pictures) and the table of pointers through which every
// gauge reads its live value. The scene owns one default panel; a vehicle
// may own one of its own.
//
// The gauges never copy values: a binder (the vehicle's, or the scene's for
// the free camera) points each gauge source at its owner's variable, and the
// panel's update lets the visible instruments read through the pointers.
//
// Plug-in instruments receive the panel's address and read the gauge
// sources from its first bytes, so the table's place and order are fixed.
//
// Main thread only.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <type_traits>

class frame;
struct gui_window;
struct panel;
using frame_node = frame;

constexpr int32_t panel_name_size = 120;
constexpr int32_t panel_title_size = 40;
constexpr int32_t panel_instrument_capacity = 128;
constexpr int32_t panel_page_capacity = 128;
// 75 named sources, then 248 indexed ones that nothing binds.
constexpr int32_t panel_named_source_count = 75;
constexpr int32_t panel_indexed_source_count = 248;
constexpr int32_t panel_gauge_source_count = panel_named_source_count + panel_indexed_source_count;
constexpr int32_t instrument_name_size = 64;
constexpr int32_t instrument_needle_capacity = 8;
// A panel animates at most this often, frame-clock milliseconds.
constexpr int32_t panel_update_interval_ms = 30;
// The panel's board is culled beyond this distance, m.
constexpr float panel_view_distance = 50.0f;

// The named gauge sources by slot. Units: speeds m/s, heights m, angles
// radians, positions degrees; "bool" slots point at one byte, "int" slots at
// an int32, text slots at a terminated character array, all others at a
// float.
enum gauge_slot : int32_t {
  gs_autopilot_on = 0,
  gs_cockpit_light = 1,
  gs_engine_on = 2,
  gs_stall_warning = 3,
  gs_parking_brake = 4,
  gs_gear_down = 5,
  gs_hook_down = 6,
  gs_flaps_step = 7,
  gs_spoilers_step = 8,
  gs_engine_rpm = 9,
  gs_engine1_rpm = 10,
  gs_engine2_rpm = 11,
  gs_fuel_fraction = 12,
  gs_angle_of_attack = 13,
  gs_heading = 14,
  gs_pitch = 15,
  gs_sideslip_angle = 16,
  gs_bank = 17,
  gs_speed = 18,
  gs_altitude = 19,
  gs_vertical_speed = 20,
  gs_turn_rate = 21,
  gs_load_factor = 22,
  gs_depth = 23,
  gs_waypoint_number = 24,
  gs_waypoint_bearing = 25,
  gs_waypoint_distance = 26,
  gs_camera_east = 27,
  gs_camera_north = 28,
  gs_scenery_name = 29,
  gs_vehicle_name = 30,
  gs_flaps_position = 31,
  gs_wheel_brakes = 32,
  gs_spoilers_position = 33,
  gs_trim = 34,
  gs_gear_position = 35,
  gs_rotor_speed = 36,
  gs_rotor_torque = 37,
  gs_control_roll = 38,
  gs_control_pitch = 39,
  gs_control_yaw = 40,
  gs_throttle = 41,
  gs_throttle1 = 42,
  gs_throttle2 = 43,
  gs_prop_pitch = 44,
  gs_mixture = 45,
  gs_reverse = 46,
  gs_ballast_fill = 47,
  gs_ballast_flow = 48,
  gs_temperature = 49,
  gs_volume = 50,
  gs_thruster1 = 51,
  gs_thruster2 = 52,
  gs_auto_sail_on = 53,
  gs_apparent_wind_angle = 54,
  gs_apparent_wind_speed = 55,
  gs_jib_sheet_angle = 56,
  gs_main_sheet_angle = 57,
  gs_main_sail_force = 58,
  gs_jib_sail_force = 59,
  gs_main_sail_setting = 60,
  gs_jib_sail_setting = 61,
  gs_docked = 62,
  gs_horn_until = 63,
  gs_cabin_lights = 64,
  gs_nav_lights = 65,
  gs_anchor_lights = 66,
  gs_azipod1_angle = 67,
  gs_azipod2_angle = 68,
  gs_autopilot_speed = 69,
  gs_autopilot_heading = 70,
  gs_autopilot_vertical_speed = 71,
  gs_animation_state = 72,
  gs_display_buttons = 73,
  gs_rudder_position = 74,
};

// One moving part of a needle gauge: its model sits in a frame named
// "needle_frame" under the instrument frame, which deletes it.
struct needle {
  frame_node* frame = nullptr;
  // Place of the needle frame in the instrument, and the mesh's scale (both
  // already multiplied by the instrument's scale).
  float x = 0, y = 0, z = 0;
  float scale = 0;
  // Input range, in the gauge source's units.
  float min_value = 0, max_value = 0;
  // Output range: an angle in radians, or a travel for sliding parts.
  float min_angle = 0, max_angle = 0;
  // (max_angle - min_angle) / (max_value - min_value); 1 for an empty range.
  float gain = 1;
  float value = 0;
  float angle = 0;

  needle() = default;
  ~needle() = default;
  needle(const needle&) = delete;
  needle& operator=(const needle&) = delete;

  // (Re)creates the needle frame under `parent` and loads "%s\needle%d.x"
  // of `folder` and `index` into a mesh under it. Nothing without a parent.
  void load_model(frame_node* parent, int32_t index, const char* folder);
};

// One gauge of a panel. Its kind, the type code, comes from its folder name
// alone (instrument_type_from_name): 1..95 needle gauges, 101..124 digital
// read-outs, 201..214 GUI pages, 250 plug-in pictures, 0 no match.
struct instrument {
  struct panel* panel = nullptr;
  // Named after the folder; the dial mesh and the needle frames hang here.
  frame_node* frame = nullptr;
  char name[instrument_name_size] = {};
  int32_t type = 0;
  // On/off parts turn about the instrument's z axis instead of tilting.
  bool is_switch = false;
  // `scale`, or ten times it below 0.25: the travel of sliding parts.
  float motion_scale = 1;
  float scale = 1;
  // Place and pitch, yaw, roll on the panel frame (radians).
  float x = 0, y = 0, z = 0;
  float alfa = 0, beta = 0, gama = 0;
  // A digital read-out: its centre in the instrument's plane, an unused
  // third number, its size factor and its packed ARGB colour.
  float text_x = 0, text_y = 0;
  float text_spare = 0;
  float text_size = 0;
  uint32_t colour = 0;
  bool bold = true;
  int32_t needle_count = 0;
  std::array<needle*, instrument_needle_capacity> needles{};
  // The tuned beacon (navaid index, -1 none), the knob (heading marker,
  // course or gyro drift, radians) and what the receiver last measured.
  int32_t beacon = -1;
  float knob = 0;
  float beacon_distance = 0;  // m, horizontal
  float beacon_elevation = 0;
  float beacon_bearing = 0;
  float beacon_course = 0;
  bool receiving = false;

  instrument() = default;
  ~instrument();
  instrument(const instrument&) = delete;
  instrument& operator=(const instrument&) = delete;

  // Deletes the needles and the instrument frame with its subtree.
  void release_needles();
};

struct panel {
  // Slots 0..74 are the named sources (gauge_slot), 75..322 the indexed
  // ones; every slot points somewhere (a still dummy when unbound).
  std::array<const void*, panel_gauge_source_count> gauge_sources{};
  // The panel's root frame, owned; null until loaded.
  frame_node* frame = nullptr;
  // Frame-clock time of the last update pass, ms.
  int32_t last_update = 0;
  // The panel folder under "panels".
  char name[panel_name_size] = {};
  // Place of the panel frame in its parent and its pitch, yaw and roll
  // (radians), set by the owner before loading.
  float x = 0, y = 0, z = 0;
  float alfa = 0, beta = 0, gama = 1.0f;
  // The owner's scale times the panel file's [scale].
  float scale = 1;
  // The board model's offset along its own axes, from the panel file.
  float xpos = 0, ypos = 0, zpos = 0;
  // The panel file's [scale] as read, written back on save.
  float cfg_scale = 1;
  // The setting of the knob being turned; empty when none.
  char title[panel_title_size] = {};
  int32_t instrument_count = 0;
  // Index + 1 of the picked instrument, 0 none; its type code, or that of
  // the picked page's instrument.
  int32_t selected_instrument = 0;
  int32_t selected_type = 0;
  std::array<instrument*, panel_instrument_capacity> instruments{};
  // Instrument indices serving as radio receivers, -1 none.
  int32_t adf_receiver = -1;
  int32_t ils_receiver = -1;
  int32_t nav1_receiver = -1;
  int32_t nav2_receiver = -1;
  int32_t page_count = 0;
  // Instruments whose type code lies between 101 and 199.
  int32_t digital_count = 0;
  // Index + 1 of the picked page window, 0 none.
  int32_t selected_page = 0;
  // For page window i, the index of its instrument.
  std::array<int32_t, panel_page_capacity> page_instrument{};
  // Parentless windows of the page and plug-in instruments, owned.
  std::array<gui_window*, panel_page_capacity> pages{};

  panel();
  ~panel();
  panel(const panel&) = delete;
  panel& operator=(const panel&) = delete;

  // Unbinds, deletes every instrument, closes (event 7) and deletes every
  // page window and deletes the panel frame. Name and placement remain.
  void clear();
  // Points every slot at its still dummy: gauges read 0, false and "".
  void unbind_gauges();
  // Builds the panel from "panels\<name>" (or the copy in the current
  // vehicle folder) under `parent` (null for a panel drawn in its own view).
  void load(frame_node* parent);
  // Applies the folder's effects.cfg to the board's parts.
  void load_effects(const char* folder);
  // Writes the folder's panel.cfg; false ("Failed to save %s") when it
  // cannot, or when the scale is 0 or no number, so positions cannot be
  // written in the file's units.
  bool save(const char* folder) const;
  // Adds one instrument at the panel origin; returns the new count. A full
  // panel or a name that is no plain folder name adds nothing.
  int32_t add_instrument(const char* instrument_name);
  // Removes one instrument and rebuilds every page window and receiver.
  void remove_instrument(int32_t index);
  // Closes and rebuilds every page window, the receivers and the digital
  // count, because instrument indices shifted.
  void rebuild_pages();
  // The per-frame pass, effective at most every 30 ms.
  void update();

  // Pointer routing (hover, press, drag, release) from the mouse.
  void hover(int32_t x, int32_t y);
  bool pick(int32_t x, int32_t y, int32_t buttons);
  void drag(int32_t x, int32_t y, int32_t buttons, float delta);
  void unpick();
  // The beacon tuned on a receiver (1 ADF, 2 NAV 1 or ILS, 3 NAV 2) and the
  // distance to it, m; false when the receiver is absent or untuned.
  bool get_nav_station(int32_t* index, int32_t receiver) const;
  bool get_nav_distance(float* metres, int32_t receiver) const;
  // Tunes a receiver to a navaid of the table when the receiver takes that
  // kind of beacon; false and nothing changed otherwise.
  bool tune_nav_station(int32_t index, int32_t receiver);
  // Untunes every receiver and sets every knob back to 0.
  void clear_nav_tuning();
  // Gyros lose their drift; ADF cards turn to the heading.
  void align_heading_instruments();
  // The tooltip: the knob's setting, else the picked page's or
  // instrument's name in upper case (" - N1" or " - N2" for the NAV
  // receivers). The buffer is left as it was when nothing is picked.
  bool selected_instrument_name(char* out, size_t size) const;

  // What a gauge source points at, read as its kind.
  float source_float(int32_t slot) const { return *static_cast<const float*>(gauge_sources[static_cast<size_t>(slot)]); }
  int32_t source_int(int32_t slot) const { return *static_cast<const int32_t*>(gauge_sources[static_cast<size_t>(slot)]); }
  bool source_bool(int32_t slot) const { return *static_cast<const uint8_t*>(gauge_sources[static_cast<size_t>(slot)]) != 0; }
  const char* source_text(int32_t slot) const { return static_cast<const char*>(gauge_sources[static_cast<size_t>(slot)]); }
};

// Plug-ins read the table through the panel's address.
static_assert(std::is_standard_layout_v<panel>);
static_assert(offsetof(panel, gauge_sources) == 0);
static_assert(sizeof(panel::gauge_sources) == panel_gauge_source_count * sizeof(void*));

// ------------------------------------------------------------ instruments
// Sets `type` and `is_switch` from the name (case-sensitive substrings).
void instrument_type_from_name(instrument* i);
// The type code of a folder name, 0 when no entry matches.
int32_t instrument_type_of_name(const char* name);
// Builds the instrument's models under `parent` (the panel frame); a null
// parent only releases the old models and records the panel.
void load_instrument(instrument* i, frame_node* parent, struct panel* p);
// Reads the folder's instrument.cfg; false ("Failed to load %s") when it
// cannot be opened.
bool read_instrument_cfg(instrument* i, const char* folder);
// The eight numbers of one needle from an open file; false when the file
// has already failed.
bool read_needle_cfg(needle* n, FILE* file);
// Folder names that become paths: one plain name that fits an instrument.
bool is_instrument_folder_name(const char* name);

// ------------------------------------------------------------ animation
// One pass over the needles of a gauge: each follows the value its type's
// rule names. Types without a rule are left alone.
void update_instrument_needles(instrument* i);
// Measures the tuned beacon from the instrument's place in the world and
// publishes it in the world's received beacons when it is received.
void update_beacon_geometry(instrument* i);

// ------------------------------------------------------------ panel files
// Reads "<folder>\panel.cfg" into the panel; false ("Failed to load %s") when
// it cannot be opened.
bool read_panel_cfg(struct panel* p, const char* folder);

// ------------------------------------------------------------ pages
// Assigns the receivers, counts digital read-outs and creates the page
// window of instrument `index` when its type has one.
void build_instrument_page(struct panel* p, int32_t index);
using panel_page_handler = void (*)(gui_window* window, int event);
// The page of a type code on this kind of panel; null for types without one.
panel_page_handler instrument_page_handler(int32_t type, bool surface_panel);

// ------------------------------------------------------------ drawing
// The draw callback of the panel's visual: digital read-outs and the page
// windows on the board. `argument` is the panel.
void draw_panel_visual(void* argument);
// The text a digital read-out shows for its panel's values; false for the
// types that draw no text (the heading tape, unknown codes).
bool format_readout(const struct panel& p, int32_t type, float time_of_day_hours, char* out, size_t size);
