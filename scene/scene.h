#pragma once
// The scene: the world with its roots, the camera, the vehicles; start-up and
// shut-down, the per-frame update and render, the settings file.
#include <array>
#include <cstdint>
#include <memory>

#include "ocean_sky/globe.h"
#include "ocean_sky/sky.h"
#include "platform/result.h"
#include "platform/win/win.h"
#include "scene_graph/camera.h"
#include "scene_graph/mouse.h"
#include "panels/panel.h"
#include "terrain/terrain.h"

class frame;
struct vehicle;
struct mesh;
struct array;
struct decal;
struct visual;
struct sound_buffer;
struct world_draw_steps;

// Slots of the vehicle array; at most 23 vehicles are ever present.
constexpr int scene_vehicle_slots = 24;
constexpr int scene_max_vehicles = 23;
// Object name table and instance table of the loaded scenery.
constexpr int mesh_table_capacity = 2048;
constexpr int mesh_name_size = 120;
constexpr int object_capacity = 2097152;
// Entries the instance table starts with (about 200 kB); it doubles as the
// scenery's objects need, up to `object_capacity`.
constexpr int object_table_first_size = 4096;
// Place tables.
constexpr int place_capacity = 1024;
constexpr int beacon_capacity = 8192;
constexpr int title_name_size = 40;
constexpr int common_mesh_count = 4;
// The shared meshes other parts ask for by file name.
constexpr int mesh_cache_capacity = 2048;
constexpr int scene_sound_count = 12;

// One placed scenery object: grid position (metres east and north of the
// terrain grid's origin, without the floating-origin offset), geographic
// position (degrees) and the five parameters of its object line.
struct object_record {
  float x = 0, z = 0;
  float east = 0, north = 0;
  std::array<float, 5> params{};
};

// A scene command of the key table (51 to 92, 120 up): pages, switches, the
// camera and the own vehicle, the simulation rate and the zoom.
void execute_command(int32_t command);

// The scene is itself the world's camera (a frame of type 3 named
// "camera"): every camera field is a scene field. Its update() is the frame
// update of the whole world, once per main-loop pass.
struct scene;
// Light colours named at the end of a tag ("Red]", "Green]", "Blue]",
// "White]") onto an array or a decal (either may be null); the last match
// wins.
void apply_named_colour(const char* name, array* a, decal* d);
// Mesh behaviours from words of its name: windsock, windvane, surface
// (conformed to the ground), spin, night (self-lit) and robo (a robot).
void dress_model(scene& s, mesh* m, const char* name);
// The status line names the player who drives a vehicle the user cannot
// take, or has lost to that player.
void tell_vehicle_driver(const char* vehicle_name, const char* driver);

// Who may hold what across a scenery change, an unload or a vehicle's
// release. The roots below own every scenery object, the run-time root what
// the user added, the vehicle array every vehicle; a vehicle owns its frame
// tree, its elements and its weapons, a weapon its bomb sight, a page what it
// made (the telescope its laser). A plain pointer may only point at what its
// holder owns, into a subtree its holder owns, or up the tree (a frame's
// parent and pick owner). Everything else that points at a frame, a weapon
// or a vehicle's element holds a `watch_ref`, which reads null once that is
// destroyed, whoever destroys it: the camera's target, a weapon's aim and the
// chain it hangs under its carrier, the lines tied to objects and to other
// vehicles, the design lists, the designer's element and the world's record
// of the last hit, pick and effect. Vehicles themselves are named by index
// (a vehicle's `enemy`, the deck vehicle), which the scene renumbers as one
// goes. A frame that another record owns but hangs unowned under a root (a
// bomb sight, an ejected pilot) is left without a parent when the root goes;
// its owner hangs it under the next scenery's root again or deletes it.
struct scene : camera {
  struct mouse pointer;

  struct terrain terrain;
  struct sky sky;
  class globe globe;
  // The default instrument panel.
  struct panel panel;

  // Root frames of the world, each named by the same word; every scenery
  // object hangs under one of them.
  frame* effects = nullptr;
  frame* objects = nullptr;
  frame* managed = nullptr;
  frame* anchors = nullptr;
  frame* transps = nullptr;
  frame* runways = nullptr;
  frame* roads = nullptr;

  int32_t vehicle_count = 0;
  vehicle* own_vehicle = nullptr;
  // The own vehicle a designer took the free camera from: still the user's
  // in a saved situation, until another vehicle is chosen or it goes.
  vehicle* designer_left_vehicle = nullptr;
  std::array<vehicle*, scene_vehicle_slots> vehicles{};

  // Object name table: name, five parameters and a present flag, and the
  // shared prototype frame of each entry.
  int32_t mesh_count = 0;
  std::array<std::array<char, mesh_name_size>, mesh_table_capacity> mesh_names{};
  std::array<std::array<float, 6>, mesh_table_capacity> mesh_placements{};
  std::array<frame*, mesh_table_capacity> meshes{};

  // Instance table of the scenery's placed objects, allocated by
  // allocate_object_tables when a scenery needs them, grown by
  // reserve_object_entries as objects are read (at most `object_capacity`
  // entries) and freed when it is unloaded (null until then).
  int32_t object_count = 0;
  int32_t indexed_object_count = 0;
  std::unique_ptr<int32_t[]> object_mesh_index;  // -1: removed or forgotten
  std::unique_ptr<object_record[]> object_records;
  std::unique_ptr<frame*[]> object_frames;  // not owned; null while not loaded
  uint8_t imported_scenery = 0;
  // Entries the three instance tables hold now (0 while they are null).
  int32_t object_table_size = 0;

  // Settings [num_anchors] and [size_anchor]: the grid of object-loading
  // tiles around the camera (tiles a side, metres a tile).
  int32_t num_anchors = 10;
  float size_anchor = 2000.0f;

  // Places of the scenery, geographic positions in degrees.
  int32_t location_count = 0;
  int32_t runway_count = 0;
  int32_t title_count = 0;
  int32_t beacon_count = 0;
  std::array<std::array<float, 3>, place_capacity> locations{};  // east, north, heading (rad)
  // East, north, heading, length (m). Named apart from the `runways` root.
  std::array<std::array<float, 4>, place_capacity> runway_list{};
  std::array<std::array<float, 2>, place_capacity> title_positions{};
  std::array<std::array<float, 2>, beacon_capacity> beacon_positions{};
  std::array<uint32_t, beacon_capacity> beacon_colours{};
  std::array<int32_t, beacon_capacity> beacon_kinds{};  // 0 blink, 1 decal, 2 beam, 3 blinker definition
  std::array<std::array<char, title_name_size>, place_capacity> title_names{};

  // Shared meshes by file name (exact); a cached mesh lives until the
  // scenery is unloaded.
  int32_t mesh_cache_count = 0;
  std::array<std::array<char, mesh_name_size>, mesh_cache_capacity> mesh_cache_names{};
  std::array<mesh*, mesh_cache_capacity> mesh_cache{};

  // Box, floating waypoint and two boats, in this order; null until loaded.
  mesh* common_meshes = nullptr;
  // What the default panel shows without an own vehicle: camera speed,
  // camera altitude, smoothed vertical speed, heading, and the direction and
  // speed of the wind relative to the camera.
  std::array<float, 6> panel_values{};
  std::array<sound_buffer*, scene_sound_count> sounds{};

  // Set once the full settings file has been read at start-up; shut-down
  // writes the file only then, so that a start-up that failed earlier never
  // replaces the user's settings by defaults.
  uint8_t settings_loaded = 0;
  // errno of the last failed write of the settings file; 0 once a write
  // succeeded, and from the full read on.
  int32_t settings_write_error = 0;

  // The file the default panel was loaded from last, so that it is not read
  // twice; and whether the system cursor is shown now.
  char current_panel_file[128] = {};
  uint8_t cursor_shown = 1;

  // The render: the result of the last present, carried to the next pass,
  // and the latch set while the device is lost (the loss is logged once).
  hresult last_present = S_OK;
  uint8_t device_lost = 0;
  // The other subsystems' draws the render calls; null for the real ones (a
  // test puts recorders here).
  const world_draw_steps* draw_steps = nullptr;
  // Set while a pass draws the frame into a texture: no GUI, no present.
  uint8_t in_offscreen_pass = 0;
  // When the effects root was last sorted, ms of the frame clock.
  int32_t effects_sorted_ms = 0;

  scene() = default;
  ~scene();
  scene(const scene&) = delete;
  scene& operator=(const scene&) = delete;

  bool start_up();
  void shut_down();
  void update() override;
  void render_scene();
  // The world content of the water-map passes (reflection: mirrored, camera
  // above water; refraction: not mirrored), and the part below the water
  // plane, with the run-time root or with the vehicles' plain models.
  void render_water_map_content(bool mirrored);
  void render_underwater_content(bool with_managed);
  // The external windows' pages, each presented into its own window.
  void render_external_windows();
  void render_panel();
  // The off-screen passes into the world's render targets; each skips when
  // its target is missing or its begin fails, and puts back what it changes.
  void render_vehicle_camera();
  void render_height_maps();
  void update_shadow_map();
  void place_shadow_map_light();
  void render_shadow_map();
  void update_shadow_cascades(bool render);
  void place_cascade_light(int32_t index, bool move_centre);
  void render_shadow_cascade(int32_t index);
  // A fresh texture of the whole view in the slot (the old one released);
  // the slot stays empty when it cannot be made or drawn into.
  void render_picture(gfx_texture** slot, uint32_t width, uint32_t height, bool with_alpha);
  void render_view_texture();
  void render_reflection_map();
  void render_refraction_map();
  void render_shore_map();
  // Fog, clear colour, ambient and sun light for the camera's side of the
  // water; the mesh effect's constants for the three ways meshes are drawn.
  void set_fog_and_light(bool above_water);
  void set_plain_mesh_constants();
  void set_mesh_shader_constants();
  void set_caustic_mesh_constants();
  // Keeps the effects root's children ordered far to near (at most every
  // 200 ms).
  void sort_effects();
  void remove_all_vehicles();
  // The four common meshes of the chart (box, floating waypoint, two boats);
  // a mesh that fails to load stays empty.
  void load_common_meshes();
  void release_common_meshes();
  // Reads the window and sound keys of the settings file before the main
  // window exists.
  void load_window_settings();
  // The main window's messages: GUI, mouse, then (unless the start screen
  // or the GUI holds the keyboard) the camera's wheel and the key table.
  bool handle_window_message(hwnd window, uint32_t message, wparam wp, lparam lp);

  // Vehicles: at most 23; a vehicle is built from "vehicles\<folder>".
  bool add_vehicle(const char* folder);
  bool add_vehicle_with_status(const char* folder);
  void remove_vehicle(int32_t index);
  // Vehicle `index` goes behind every other, those behind it move up one
  // place, and the indexes that name vehicles follow them.
  void move_vehicle_last(int32_t index);
  // The vehicle at the index gives way to one built from the folder, which
  // is loaded first (into the spare slot when 23 are present): when it fails
  // nothing changes. The old vehicle goes as remove_vehicle takes it and the
  // new one ends last, as after a removal and an add. False when the index
  // names no vehicle or the folder did not load.
  bool replace_vehicle_with_status(int32_t index, const char* folder);
  // Clears every reference to vehicle `index` and its trees before it goes:
  // the camera's parent and chase target, the own vehicle, the deck and
  // current vehicle indexes, the element editor's selection, and the lines
  // and bumpers of other vehicles tied to it.
  void forget_vehicle(int32_t index);
  // Every weapon station and emplacement drops a target in that vehicle.
  void drop_weapon_targets(const vehicle& gone);
  // Index below 0: the vehicle nearest the camera. Camera mode 0 or less on
  // board, 1 chase, 2 or more look-at.
  void select_vehicle(int32_t index, int32_t camera_mode);
  void select_next_vehicle(int32_t camera_mode);
  // True: the camera behind the own vehicle; false: the camera free and no
  // own vehicle.
  void attach_camera(bool chase);
  // The default panel from a description file, or from the own vehicle's
  // (or its type's) one; false when the file cannot be read.
  bool load_panel(const char* file);
  void bind_panel_gauges();
  void load_sounds();
  // Hides the cursor 3 s after the last mouse move, shows it at the next.
  void update_cursor();
  // A robot of the frame's name, run by the script of that name.
  bool attach_robot(frame* f);

  // Parts of the per-frame update.
  void update_instruments();
  void update_free_camera_gauges();
  void update_ambient_sounds();
  void apply_sound_volumes();
  void stop_all_sounds();
  // Inside view of the own vehicle <-> chase view, keeping the direction.
  void toggle_camera_view();
  // Unloads the scenery's objects and ground (the vehicles stay, undocked);
  // the camera's place in the world keeps its longitude and latitude.
  void reset_scenery_objects();
  // The tile grid of scenery objects around the camera: built anew with
  // `clear`, else only the tiles left behind move and reload.
  void load_objects_in_range(bool clear);
  // Creates the empty object roots ("managed" only when asked).
  void create_object_arrays(bool with_managed);
  // True only when the file was written.
  bool save_situation(const char* path, const char* description, bool picture);
  // Empties the world and builds the situation of the file (null: the
  // record as it stands). The file is read whole first: when it cannot be
  // read, world, record and remembered name stay as they were, the status
  // line says so, and the answer is false.
  bool load_situation(const char* path);
  // True where a situation's vehicle at world (x, y, z) starts flying: more
  // than 10 m above the ground or the water under it.
  static bool starts_flying_at(float x, float y, float z);
  // The scene the program opens with: the last position when it reads,
  // else the harbour departure; false when neither could be applied.
  bool load_start_situation();
  bool reset_device();
  // Around a device reset: the world's default-pool objects go before it and
  // come back after it, and the GUI refits itself to the new viewport.
  void release_world_device_objects();
  void restore_world_device_objects();

  // Reads every key of the settings file; writes the file (false, logged
  // with its cause, when it cannot be written).
  void load_settings();
  bool save_settings();
  // Writes the settings file while the window still shows. When it cannot
  // be written the GUI's message box tells the user which file and why,
  // the simulation pauses and `close_after_notice` of the application is
  // set: the window is to close once the box is answered. True when the
  // program may end now.
  bool save_settings_before_exit();
  // Empties the scenery's tables; `all` also removes the vehicles and the
  // run-time roots.
  void unload_scenery(bool all);
  // Empties the scene of placed objects and vehicles, keeping the roots and
  // the ground.
  void clear_all_objects();
  // True when the land has an elevation grid.
  bool has_ground() const;
  // `vehicle_count` bounded by the vehicle slots, for walks over `vehicles`.
  int32_t present_vehicle_count() const;
  // Forgets every instance shown by the frame; returns object_count.
  int32_t forget_picked_object(const frame* f);
  // Allocates the instance table (empty); false when memory is short.
  bool allocate_object_tables();
  // Grows the instance table to hold `count` entries, keeping those it holds;
  // false beyond `object_capacity` or when memory is short (the table stays).
  bool reserve_object_entries(int32_t count);
  bool is_wide_fov() const;
  // Moves every world part by an offset after a floating-origin shift.
  void move_world(float dx, float dy, float dz);
  // Switches to the scenery of the index (1-based; 0 none), keeping the
  // camera's longitude, latitude and altitude.
  void change_scenery(int index);
  // Start-up: the free camera goes over the first indexed scenery, which is
  // loaded; with `ground_only` only its ground (a situation about to load
  // in it keeps the ground and loads what stands on it once).
  void place_camera_over_first_scenery(bool ground_only = false);

  // ---------------------------------------------------------------- scenery objects
  // The ground and every object file of a scenery (nothing for ""). The
  // rule arrays are made but not scattered: change_scenery scatters them
  // once it has set the new origin.
  void load_scenery_objects(const char* name);
  // Appends the objects of "scenery\<scenery>\<file>" (else "common\<file>");
  // `relative` reads a group placed by the line just read. False when the
  // file was not found (the tables unchanged).
  bool load_objects_file(const char* file, bool relative);
  // Whether load_objects_file would find the file (the scenery's folder,
  // then common); an object index is looked for in the scenery's folder
  // only.
  static bool object_file_present(const char* file);
  static bool object_index_present(const char* file);
  // Replaces both tables by an object index of the scenery's folder; false
  // when it cannot be opened (the tables unchanged).
  bool load_object_index(const char* file);
  // Builds an object index from the tile object files of the texture rules;
  // true when a complete index was written.
  bool write_tile_objects_index(const char* file);
  // ---------------------------------------------------------------- the designer's object files
  // (design/object_files.cpp.) One object's line: its name as written and
  // every column any of the files takes. False for an object whose name
  // would not read back (empty, or holding white space).
  struct object_line {
    char name[mesh_name_size] = {};
    float x = 0, z = 0;
    float east = 0, north = 0;
    float u = 0, v = 0;  // 0..1 within its texture tile
    float dx = 0, dz = 0;
    float height = 0;
    float value = 0, a = 0, b = 0, c = 0;
  };
  bool object_line_values(const frame* f, object_line* out);
  // The exchange files of the selection (every child of the objects root
  // when nothing is selected), and the two object lists. Each file of the
  // scenery's folder is replaced whole; false, the old file kept and the
  // path logged, when it could not be. `*left_out` (when given) counts the
  // objects not written because their names would not read back.
  bool save_absolute_objects(const char* file, int32_t* left_out = nullptr);
  bool save_relative_objects(const char* file, int32_t* left_out = nullptr);
  bool save_tile_unit_objects(const char* file, int32_t* left_out = nullptr);
  // The tile-unit file name of the texture under the selection's middle
  // (the camera without one); false, no name, off the grid.
  bool tile_objects_file_name(char* out, size_t size) const;
  // objects.txt after copying it to the next of ten backups.
  bool save_user_objects(int32_t* left_out = nullptr);
  bool save_generated_objects();
  // Converts an object file of geographic positions into an object index.
  bool import_auto_objects(const char* source, const char* target);
  // Renames array looks and object names through "common\array_table.txt".
  void apply_array_table();
  // The frame of instance `entry` (name entry `kind`) at (x, z) relative to
  // its tile's four frames.
  void create_scenery_object(frame* anchor, frame* transp, frame* road, frame* runway, int32_t kind, float x,
                             float z, int32_t entry);
  // The frame now showing instance `entry` (ignored outside the table).
  void record_object_frame(int32_t entry, frame* f);
  // Ground-following layouts: a row of lights, the lights of a runway, a
  // draped patch, runway or road surface, a raised track. Headings in
  // radians, lengths in metres.
  void place_light_row(array* a, float heading, float spacing, float height, float length, float curve);
  void place_runway_lights(array* a, float heading, float width, float height, float length, float curve);
  bool drape_surface_object(visual* v, const char* name, float heading, float width, float length, float curve);
  bool drape_track_object(visual* v, const char* name, float heading, float width, float length, float curve,
                          float bed_height);
  // Raises *height to the object surface of the fine height grids at world
  // (x, z); `reference` (null: none) leaves out decks far above it. Without
  // a height: whether an object stands there.
  bool detail_height_at(float x, float z, float* height, const float* reference);
  // Locations and titles of the scenery; the appending writers (false when
  // one already lies there); levelling under runways.
  void load_locations();
  bool add_location(float east, float north, float heading);
  bool add_title(float east, float north, const char* text);
  void level_runway_ground();
  // The companion files of the scenery, rewritten whole from the tables.
  bool write_locations();
  bool write_runways();
  bool write_beacons();
  // Forgets the shared meshes of the cache.
  void release_mesh_cache();
  // Deletes the name table's models and empties the name and instance
  // tables and the mesh cache.
  void forget_object_tables();
  // Puts every ground weapon's shell in flight back on its barrel (the
  // shell hangs in the effects root, which may go first).
  void land_emplacement_shells();

  // ---------------------------------------------------------------- start-up loads
  // Set by load_situation while it empties and refills the scenery whose
  // ground is loaded already: the ground stays, everything on it is loaded
  // afresh.
  bool keep_loaded_ground = false;
  // Set by the caller of start_up when a situation is loaded right after
  // it: start-up then loads the first scenery's ground alone.
  bool situation_follows_start = false;
  // Set while change_scenery loads the ground alone.
  bool loading_ground_only = false;
  // Whether the map picture of the loaded scenery was looked for since the
  // scenery was loaded (it loads when first asked for, not with the ground).
  bool scenery_map_tried = false;
  // The loaded scenery's map picture ("scenery\<name>\map.jpg"), loaded on
  // the first call after a scenery load; null without a scenery or a file.
  gfx_texture* scenery_map();
};
