#pragma once
// The world object: clock, time of day, shared state of the world and the
// facade through which the subsystems reach the scene.
#include <array>
#include <cstdint>

#include "platform/gfx/gfx_types.h"
#include "platform/math/math_types.h"
#include "scene/view_globals.h"

class frame;
struct gui_rect;
class gfx_effect;
class gfx_texture;
class gfx_cube_texture;
class gfx_render_to_surface;
class gfx_vertex_shader;
class gfx_pixel_shader;

constexpr int status_text_size = 128;
constexpr int progress_text_size = 120;
constexpr int console_line_count = 1024;
constexpr int console_line_size = 128;
// Folder names of the scenery and vehicle indexes, terminator included.
constexpr int index_name_size = 40;
constexpr int scenery_index_capacity = 1024;
constexpr int vehicle_index_capacity = 1024;
// The folder scan leaves the last vehicle slot to the vehicle designer.
constexpr int vehicle_scan_limit = 1023;

// Bits of `vehicle_flags`.
constexpr int32_t vehicle_flag_sails = 1;
constexpr int32_t vehicle_flag_amphibian = 2;
constexpr int32_t vehicle_flag_jet = 4;
constexpr int32_t vehicle_flag_twin_props = 8;

// Impostor pictures of distant meshes that the world keeps at a time.
constexpr int impostor_slot_count = 64;

struct scene_proxie {
  char status_text[status_text_size] = {};
  // The progress line of the start-up screen.
  char progress_text[progress_text_size] = {};

  // Console history: line 0 is the newest; `message_count` counts every
  // message pushed since the last clear, also those that fell off the end.
  std::array<std::array<char, console_line_size>, console_line_count> messages{};
  int32_t message_count = 0;

  // More of the frame clock (see below): the smoothed raw step in ms, for
  // the frame rate; the dynamics sub-steps of this frame, each `sub_step`
  // seconds long; the tick of the last frame.
  float frame_ms = 1.0f;
  int32_t sub_steps = 1;
  float sub_step = 0.01f;
  int32_t frame_rate = 25;
  int32_t last_ms = 0;
  // Tick of the last advance of the time of day.
  int32_t day_clock_ms = 0;
  uint8_t day_clock_started = 0;
  float time_of_day = 10.0f;   // hours, 0 to 24
  float time_offset = 132.0f;  // the date, 24 units a year

  // Settings of the world ([damping] ... [buffet_scale_y]).
  float damping = 0.1f;    // gentler rolling of ships
  float viscosity = 0.01f;  // extra viscosity at low speed
  float max_objects_alt = 3000.0f;  // m: no scenery objects above this camera altitude
  float array_complexity = 0.5f;     // fraction of array elements drawn
  float shadow_alt = 500.0f;         // m
  float buffet_cell_size = 5.0f;     // m, size of a wind gust
  float buffet_scale_x = 1.0f;       // m/s, horizontal gust speed
  float buffet_scale_y = 2.0f;       // m/s, vertical gust speed

  // Scenery index: the folders under "scenery" that hold an elevation grid,
  // with their map extents in degrees (x east, y north).
  int32_t scenery_count = 0;
  std::array<int32_t, scenery_index_capacity> scenery_order{};  // tallest north-south extent first
  std::array<std::array<char, index_name_size>, scenery_index_capacity> scenery_names{};
  std::array<float, scenery_index_capacity> left_map_x{};
  std::array<float, scenery_index_capacity> lower_map_y{};
  std::array<float, scenery_index_capacity> right_map_x{};
  std::array<float, scenery_index_capacity> upper_map_y{};

  // Vehicle index: the folders under "vehicles" with the type code, size (m)
  // and capability flags of their definitions.
  int32_t vehicle_index_count = 0;
  std::array<int32_t, vehicle_index_capacity> vehicle_types{};
  std::array<std::array<char, index_name_size>, vehicle_index_capacity> vehicle_names{};
  std::array<float, vehicle_index_capacity> vehicle_sizes{};
  std::array<int32_t, vehicle_index_capacity> vehicle_flags{};
  // Folder name of the current scenery under "scenery"; empty when none is
  // loaded.
  char scenery_name[128] = {};
  // "vehicles\<name>" while a vehicle loads or a panel is attached, so that
  // its own copies of shared files are found first; empty otherwise.
  char current_vehicle_folder[128] = {};

  // Frame clock: step times in seconds, ticks in milliseconds (31 bits).
  float real_frame_time = 0.01f;
  float frame_time = 0.1f;
  float sim_rate = 1.0f;
  int32_t now_ms = 0;
  int32_t view_count = 0;  // raised by every view set-up of a camera
  // Absolute height of the water surface, m.
  float water_level = 0;
  // Ground height where the terrain has no grid, absolute m.
  float default_ground_height = -100.0f;

  // Weather and view values. Wind in m/s, blowing toward +z at direction 0.
  float wind_speed = 5.0f;
  float wind_direction = 0;
  float wind_x = 0;
  float wind_z = 5.0f;
  float far_distance = 150000.0f;  // far clipping distance, set by the sky
  float max_objects_dist = 7000.0f;
  float detail_range = 100.0f;
  float dense_alt = 100.0f;

  // Pick state of the ray and point tests.
  uint8_t pick_nearest = 0;
  float nearest_distance = 1000000.0f;
  float hit_margin = 2.0f;
  vec3 hit_normal{0, 1, 0};
  int32_t pick_until_ms = 0;  // object pick-and-drag works while now_ms is below

  // Model drawing. The transparency round of the draw under way: 0 every
  // subset, 1 the opaque round (half-transparent subsets skipped), 2 the
  // half-transparent round (only those drawn).
  int32_t transparency_pass = 0;
  // The mesh effect (null until loaded) and the light matrices of the shadow
  // cascades 0 to 2 and of a fourth, far region.
  gfx_effect* mesh_effect = nullptr;
  std::array<mat4, 4> shadow_view{};
  std::array<mat4, 4> shadow_projection{};
  // Default texture of untextured subsets in effect draws (32 x 32 white),
  // the default bump texture, and the reflection cube map of glass and
  // charts (the night map while `night` is set).
  gfx_texture* white_texture = nullptr;
  gfx_texture* bump_texture = nullptr;
  gfx_cube_texture* reflection_map = nullptr;
  // Plain (opaque white, set by flat draws), glass (white, alpha 0.1) and
  // all-white materials.
  gfx_material plain_material{{1, 1, 1, 1}, {1, 1, 1, 1}, {}, {}, 0};
  gfx_material glass_material{{1, 1, 1, 0.1f}, {1, 1, 1, 0.1f}, {}, {}, 0};
  gfx_material white_material{{1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, {}, 0};
  // Render-to-surface objects of 512, 256 and 128 square (A8R8G8B8), and the
  // impostor textures drawn through them.
  std::array<gfx_render_to_surface*, 3> square_surfaces{};
  std::array<gfx_texture*, impostor_slot_count> impostor_textures{};
  // The sky's sun light, which lights impostors; null until the sky sets it.
  gfx_light* sun_light = nullptr;
  // The sonar pass: its view and projection and its programs.
  mat4 sonar_view, sonar_projection;
  gfx_vertex_shader* sonar_vertex_shader = nullptr;
  gfx_pixel_shader* sonar_pixel_shader = nullptr;

  // View block. Absolute position = world position + origin_offset.
  float camera_height = 0;
  float camera_altitude = 0;
  float camera_height_above_sea = 0;
  vec3 origin_offset;
  view_pointers view_globals = neutral_view_pointers();
  int32_t* mouse_buttons = nullptr;

  // State flags read by many subsystems.
  uint8_t gui_has_mouse = 0;
  uint8_t panel_has_mouse = 0;
  uint8_t vehicle_has_mouse = 0;
  gui_rect* hover_item = nullptr;
  uint8_t night = 0;
  // The floating origin did not move at the camera's last update.
  uint8_t no_origin_shift = 0;
  vec3 origin_shift;
  int32_t design_mode = 0;  // the designer's tool state; its low byte is the picking switch
  int32_t selection_count = 0;
  uint8_t rectangle_select = 0;
  uint8_t camera_above_water = 1;

  // Queries and actions on the world (floating-origin coordinates).
  // Ground altitude under world (x, z), written to *out; returns out.
  float* ground_altitude(float x, float z, float* out);
  void sea_surface_height(float x, float z, float* out);
  // Raises *height to the dense object height grid; false when not raised.
  bool detail_height_at(float x, float z, float* height, float reference_height);
  // Raises *height to the deck of a vehicle under (x, z); false when none.
  bool deck_under_point(float x, float z, float* height, int32_t flags);
  // Moves the floating origin by (dx, dy, dz) and the world by the opposite.
  void shift_origin(float dx, float dy, float dz);
  // Visibility range, m, for an object at a world altitude.
  float visibility_at_altitude(float altitude);
  void draw_box_3d(vec3 box_min, vec3 box_max, float drop_height, uint32_t colour);
  // A cross at the origin of the current world transform.
  void draw_origin_cross(float half_length, uint32_t colour);
  // Takes the first empty impostor slot and makes a render-target texture
  // of three levels (512, 256, 128) in it; null when all are taken or the
  // texture cannot be made. Release clears every slot holding the texture.
  gfx_texture** allocate_impostor_texture();
  void release_impostor_texture(gfx_texture* texture);
  // The scenery designer's pointer operations.
  void select_if_in_window(frame* f);
  void pick_object(int32_t x, int32_t y);
  void drag_picked_objects(int32_t x, int32_t y, int32_t press_x, int32_t press_y);
  void edit_selection_by_drag(int32_t x, int32_t y, int32_t press_x, int32_t press_y);
  void pick_design_object(int32_t x, int32_t y);
  void select_objects_in_window();

  // Copies a text into the one-line status text, cut to fit.
  void set_status_text(const char* text);
  // Starts the next music track after one ended.
  void play_next_music();

  // Advances the frame clock from the tick count; once per frame.
  void update_frame_timer();
  // The same from a given tick (milliseconds since program start).
  void advance_frame_timer(uint32_t tick_ms);

  // Pushes a line onto the console history (cut to fit); returns the new
  // message count.
  int push_message(const char* text);
  void clear_messages();
  // Formats the progress line of the start-up screen (Windows formatter:
  // no floating-point conversions).
  void print_status(const char* format, ...);

  void index_scenery();
  void index_vehicles();
  // Reads the definition of one vehicle folder and appends it to the vehicle
  // index; false when it was not appended.
  bool read_vehicle_type(const char* folder);
  // 1-based index of the scenery at a position in degrees, 0 for none.
  int find_scenery_at(float east, float north) const;
};
