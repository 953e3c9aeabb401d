#pragma once
// The world object: clock, time of day, shared state of the world and the
// facade through which the subsystems reach the scene.
#include <array>
#include <cstdint>

#include "platform/gfx/gfx_types.h"
#include "platform/math/math.h"
#include "platform/math/math_types.h"
#include "scene_graph/watch_ref.h"
#include "scene/view_globals.h"
#include "platform/canvas/canvas.h"
#include "platform/gfx/gfx_effect.h"

class frame;
struct mesh;
struct rigid_body;
struct vehicle;
struct controls;
struct system_time;
struct gui_rect;
class gfx_effect;
class gfx_texture;
class gfx_cube_texture;
class gfx_render_to_surface;
class gfx_vertex_shader;
class gfx_pixel_shader;
class gfx_surface;

constexpr int status_text_size = 128;
// Images of the controls overlay's tapes.
constexpr int compass_tape_image_id = 600;
constexpr int pitch_tape_image_id = 601;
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

// Parameter handles each of the three effects looks up when it loads.
constexpr int effect_parameter_count = 28;
constexpr int wave_texture_count = 32;
constexpr int resource_texture_count = 7;
constexpr int shadow_map_count = 4;
constexpr int colour_ramp_width = 1024;

// The off-screen passes, as bits of a mask: a render target is made when the
// first pass that draws into it is on, and kept until the device is reset
// (which makes it again) or the world's resources go.
enum render_pass : uint32_t {
  pass_water_maps = 1u << 0,        // reflection and refraction maps
  pass_view_texture = 1u << 1,      // the whole view in a texture (night vision)
  pass_vehicle_camera = 1u << 2,    // the External Camera page's view
  pass_external_windows = 1u << 3,  // the pages of the external windows
  pass_pictures = 1u << 4,          // radar, sonar, chart and shore pictures
  pass_shadow_cascades = 1u << 5,   // shadow maps 0 to 2
  pass_shadow_map = 1u << 6,        // shadow map 3, for the caustics
  pass_height_maps = 1u << 7,       // the two ground height grids
  pass_impostors = 1u << 8,         // pictures standing in for far meshes
};

// The navigation displays' 1024-square pictures in `pass_textures`, made with
// `pass_pictures`: each display's two state records (cockpit page, page with
// a parent) and the chart's third picture have a slot of their own.
enum picture_slot : int {
  picture_chart_0,
  picture_chart_1,
  picture_chart_2,
  picture_radar_echo_0,
  picture_radar_echo_1,
  picture_radar_display_0,
  picture_radar_display_1,
  picture_sonar_0,
  picture_sonar_1,
  picture_slot_count
};

// The world's sun light before the sky sets its own: directional, half grey.
inline gfx_light initial_sun_light() {
  gfx_light l;
  l.diffuse = l.ambient = {0.5f, 0.5f, 0.5f, 1.0f};
  l.specular = {1.0f, 1.0f, 1.0f, 1.0f};
  l.direction = {0.577f, -0.577f, 0.577f};
  l.range = 1000.0f;
  return l;
}

constexpr int navaid_capacity = 1024;
constexpr int navaid_name_size = 24;
constexpr int turbulence_grid_size = 100;
// Gust cells smaller than this, m, would only be noise (and 0 divides by
// zero).
constexpr float least_gust_cell_size = 0.1f;
constexpr int selection_capacity = 1024;
// Bits of design_mode above the tool code.
constexpr int32_t design_tool_mask = 0xFF;
constexpr int32_t design_pick_bit = 0x100;
constexpr int32_t design_on_bit = 0x200;

// A radio beacon: kind 1 ADF, 2 VOR, 3 ILS, 0 other; position in degrees;
// altitude the ground's, absolute m; then the course (degrees), the
// frequency (kHz for ADF, MHz otherwise) and the range (m) of the file.
struct navaid {
  int32_t kind = 0;
  char name[navaid_name_size] = {};
  float east = 0;
  float north = 0;
  float altitude = 0;
  std::array<float, 3> values{};
};

// The gust table of a new world: 1 - 2 x random / 32767 for each component,
// three draws a vector, rows outer, columns inner.
std::array<std::array<vec3, turbulence_grid_size>, turbulence_grid_size> make_turbulence_table();

// Impostor pictures of distant meshes that the world keeps at a time.
constexpr int impostor_slot_count = 64;

struct weapon;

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
  // `real_frame_time` is the smoothed real step; `frame_time` the simulated
  // one, already multiplied by `sim_rate` (0 while paused).
  float real_frame_time = 0.01f;
  float frame_time = 0.1f;
  float sim_rate = 1.0f;
  // While a vehicle steps its own controls and dynamics, the number of equal
  // control steps it cuts the frame into; `frame_time`, `real_frame_time`,
  // `sub_steps` and `sub_step` are then one step's share. 1 otherwise. A
  // frame's displacement covers the whole frame: `frame_time` times this
  // (`whole_frame_time`).
  int32_t control_steps = 1;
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
  // Design mode's tool state: 0 off; the low byte the editing tool (1 X,
  // 2 Y, 4 Z, 8 rotate, 16 scale), `design_pick_bit` a click picks objects,
  // `design_on_bit` on with neither.
  int32_t design_mode = 0;
  int32_t selection_count = 0;
  // A Shift drag is drawing the selection rectangle.
  uint8_t rectangle_select = 0;
  uint8_t camera_above_water = 1;
  // Frame drawing flags the terrain sets each frame: shadows are drawn, the
  // camera is low enough for the near shadows, the sea floor gets caustics;
  // the camera is within the sea's detailed range, water is in view, the
  // waves are stepped, the water maps are drawn.
  uint8_t shadows_on = 0;
  uint8_t shadows_near = 0;
  uint8_t caustics_on = 0;
  uint8_t camera_low = 0;
  uint8_t water_in_view = 0;
  uint8_t waves_on = 0;
  uint8_t reflection_maps_on = 0;

  // Light and weather. Colours of the sky's lighting 0..1, the fog colour
  // and the sea colour 0..255; distances and heights in metres.
  std::array<float, 3> light_color{1.0f, 1.0f, 1.0f};
  std::array<float, 3> ambient_color{1.0f, 1.0f, 1.0f};
  std::array<float, 3> sky_color{0.0f, 0.5f, 1.0f};
  std::array<int32_t, 3> fog_color{225, 240, 255};
  int32_t sea_r = 0;
  int32_t sea_g = 64;
  int32_t sea_b = 96;
  float fog_air = 10000.0f;    // visibility in the fog layer
  float fog_sea = 50.0f;       // visibility under water
  float fog_max = 150000.0f;   // visibility high above the fog layer
  float fog_alt = 1000.0f;     // top of the fog layer, absolute
  float cloud_base = 1000.0f;  // absolute
  // Set with the fog for the camera's side of the water: the air visibility
  // at the camera's height, the fog distance of the cloud layer, the light
  // under water (1 at the surface, 0 from twice fog_sea down) and the level
  // of the caustics material.
  float fog_distance = 10000.0f;
  float layer_fog_distance = 10000.0f;
  float underwater_brightness = 1.0f;
  uint8_t fog_above_water = 1;
  gfx_material caustics_material{{1, 1, 1, 1}, {1, 1, 1, 1}, {}, {}, 0};
  // The world's own sun light, lighting the world until the sky points
  // `sun_light` at its own record.
  gfx_light sun_light_record = initial_sun_light();
  // The world and projection transforms of flat drawing (never changed), the
  // 2D view (640 / width, 480 / height, 1 once the GUI fits the viewport),
  // and the caustics texture matrix of the effects ("cau_mat").
  mat4 identity_matrix = mat4_identity();
  mat4 view_2d_matrix = mat4_identity();
  mat4 caustics_matrix = mat4_identity();
  // Where the water effect's foam pattern is anchored (g_FoamPosition).
  vec4 foam_position{};

  // ---------------------------------------------------------------- shaders and effects
  // Null until loaded; a program or effect that fails to load stays null and
  // its users skip it.
  // Object arrays under water (caustics) and in the shadowed pass.
  gfx_vertex_shader* array_under_water_vertex_shader = nullptr;
  gfx_pixel_shader* array_under_water_pixel_shader = nullptr;
  gfx_vertex_shader* array_shadow_vertex_shader = nullptr;
  gfx_pixel_shader* array_shadow_pixel_shader = nullptr;
  // The sky dome and the light cone seen under water.
  gfx_vertex_shader* sky_vertex_shader = nullptr;
  gfx_pixel_shader* sky_pixel_shader = nullptr;
  gfx_vertex_shader* light_cone_vertex_shader = nullptr;
  gfx_pixel_shader* light_cone_pixel_shader = nullptr;
  // Textured, tinted quads in clip space.
  gfx_vertex_shader* textured_vertex_shader = nullptr;
  gfx_pixel_shader* textured_pixel_shader = nullptr;
  // Heads-up instrument windows and the night-vision view.
  gfx_pixel_shader* hud_pixel_shader = nullptr;
  gfx_pixel_shader* night_vision_shader = nullptr;
  // Chart pictures: the one in use ([old_map_color] picks it, not owned) and
  // its two variants.
  gfx_pixel_shader* map_picture_shader = nullptr;
  gfx_pixel_shader* map_colour_shader = nullptr;
  gfx_pixel_shader* map_legacy_shader = nullptr;
  gfx_pixel_shader* radar_pixel_shader = nullptr;
  gfx_pixel_shader* sonar_forward_shader = nullptr;
  gfx_pixel_shader* sonar_synth_shader = nullptr;
  gfx_effect* water_effect = nullptr;
  gfx_effect* terrain_effect = nullptr;
  // Parameter handles, in the order of the name lists (world_effects.h).
  std::array<gfx_handle, effect_parameter_count> mesh_handles{};
  std::array<gfx_handle, effect_parameter_count> water_handles{};
  std::array<gfx_handle, effect_parameter_count> terrain_handles{};

  // ---------------------------------------------------------------- render targets
  // Made by the first frame whose passes draw into them (so at the window's
  // final size), again after every device reset, released before a reset;
  // null while no pass that uses them has been on. Half the back buffer: the
  // view (reflection, refraction, night vision) and the vehicle camera; 1024
  // square: the large one (external windows, instruments, shore map) and the
  // float one (shadow maps).
  // Passes asked for by their owners (pages, meshes), besides those the frame
  // flags and settings switch on; and the passes whose targets were made.
  uint32_t requested_render_passes = 0;
  uint32_t render_passes_made = 0;
  gfx_render_to_surface* view_renderer = nullptr;
  gfx_render_to_surface* large_renderer = nullptr;
  gfx_render_to_surface* shadow_renderer = nullptr;
  gfx_render_to_surface* camera_renderer = nullptr;
  // Height maps of the ground under the centre, two levels: the lockable
  // float targets drawn into, their memory copies (512 x 512, zeroed when
  // made), the cell size of each level in metres and each one's origin
  // (x, y, z absolute and the half extent).
  std::array<gfx_surface*, 2> height_surfaces{};
  // Their depth buffer: the device's own one may be multisampled, which a
  // plain target cannot be drawn with.
  gfx_surface* height_depth = nullptr;
  std::array<std::vector<float>, 2> height_grids;
  std::array<float, 2> height_cell{0.5f, 2.0f};
  std::array<vec4, 2> height_origin{};
  // Half-screen X8R8G8B8 textures.
  gfx_texture* reflection_texture = nullptr;
  gfx_texture* refraction_texture = nullptr;
  gfx_texture* view_texture = nullptr;  // the night-vision view
  // 1024 x 1024 A8R8G8B8 through the large renderer: the foam of the shores
  // and the wakes as the camera sees them, for the water.
  gfx_texture* shore_map = nullptr;
  gfx_texture* camera_texture = nullptr;
  // 1024 x 1024 A8R8G8B8: the external windows' pages, then the pictures of
  // the navigation displays, one slot each (`picture_slot`) so that no two
  // displays draw into one. A display's slot is made on its first use
  // (`picture`), not with the pass: most runs show one or two displays, and
  // the nine slots together hold 36 MB.
  gfx_texture* window_texture = nullptr;
  std::array<gfx_texture*, picture_slot_count> pass_textures{};
  // The picture slots asked for since the resources were made (bit per
  // `picture_slot`): made with the pass, again after a device reset, and
  // tried once each, so that a failure is not retried every frame.
  uint32_t picture_slots_asked = 0;
  // 1024 x 1024 float targets of `shadow_map_format`: cascades 0 to 2 and
  // the shadow map.
  std::array<gfx_texture*, shadow_map_count> shadow_maps{};
  // Every reader of a shadow map takes its red channel (the light-space
  // depth) only, so one float channel holds all of it at a quarter of the
  // memory of A32B32G32R32F; a test draws with both and compares.
  pixel_format shadow_map_format = FMT_R32F;

  // ---------------------------------------------------------------- global textures
  gfx_texture* sun_texture = nullptr;
  gfx_texture* yellow_texture = nullptr;
  gfx_texture* green_texture = nullptr;
  gfx_texture* magenta_texture = nullptr;
  // The caustics animation frames, held through the texture cache.
  std::array<gfx_texture*, wave_texture_count> wave_textures{};
  int32_t caustic_frame = 0;  // the frame the caustic passes use
  // Pictures from the program's images 534, 551, 553, 556, 535, 554, 555.
  std::array<gfx_texture*, resource_texture_count> resource_textures{};
  // 1024 x 1 ramps: depth colours (red, yellow, green, cyan to blue) and the
  // sonar's echo strengths (white through yellow to red).
  gfx_texture* depth_ramp = nullptr;
  gfx_texture* sonar_ramp = nullptr;
  gfx_texture* sea_clutter_texture = nullptr;
  gfx_texture* rain_clutter_texture = nullptr;
  std::array<gfx_texture*, 2> kelvin_textures{};  // bow waves
  uint8_t reflection_map_night = 0;  // which map `reflection_map` holds
  gfx_texture* dense_texture = nullptr;
  gfx_texture* world_map_texture = nullptr;
  // The current scenery's map picture ("map.jpg", outside the cache).
  gfx_texture* scenery_map_texture = nullptr;
  // 640 x 480 R5G6B5 pictures painted with GDI: flight data, attitude, one
  // more.
  gfx_texture* hud_texture = nullptr;
  gfx_texture* attitude_texture = nullptr;
  gfx_texture* spare_painted_texture = nullptr;
  // The conning display's compass rose, rate-of-turn scale and depth box
  // (image resources 551, 554 and 555).
  gfx_texture* conning_rose_image = nullptr;
  gfx_texture* conning_scale_image = nullptr;
  gfx_texture* conning_depth_image = nullptr;
  // Which of the pictures made on first use have been tried (bits by
  // `lazy_picture`).
  uint32_t lazy_pictures_tried = 0;
  // GDI objects of the painters.
  canvas_font* window_font = nullptr;
  canvas_brush white_brush;
  canvas_pen black_pen;
  canvas_pen white_pen;
  canvas_brush ground_brush;
  canvas_brush sky_brush;

  // ---------------------------------------------------------------- more world data
  // Navaids of the current scenery, and those the panel's radios are tuned
  // to (-1: none) with the VOR's selected course (rad).
  int32_t navaid_count = 0;
  std::array<navaid, navaid_capacity> navaids{};
  int32_t tuned_adf = -1;
  int32_t tuned_ils = -1;
  int32_t tuned_vor = -1;
  float vor_course = 0;
  // The vehicle designer's pages that draw on the user's vehicle: the box,
  // the dock points or views, the components and the elements pages open.
  uint8_t box_window_open = 0;
  uint8_t dock_window_open = 0;
  uint8_t components_window_open = 0;
  uint8_t elements_window_open = 0;
  // The 2D play overlay (labels, tooltip, status buttons, players) and the
  // 3D course guides of the tuned navaids.
  void draw_play_overlay();
  void draw_navaid_beams();
  // The vehicle whose weapons are being updated (-1 outside that work).
  int32_t shooter_index = 0;
  // The weapon whose shot or blast is being tested (its own mount is never
  // hit), the frame the last shot hit, and a frame that has just been
  // destroyed or removed, which every weapon drops as its target.
  watch_ref<weapon> firing_weapon;
  watch_ref<frame> last_hit_frame;
  watch_ref<frame> destroyed_frame;
  // Combat events (combat_events.cpp). A shot along a unit ray: the
  // scenery objects first, then the vehicles; true on a hit, *destroyed
  // when it destroyed what it hit. A hit at a point on a scenery object,
  // and a blast at a point along a line of flight on the first vehicle
  // near enough; true when something took it.
  bool shoot_ray(vec3 direction, vec3 origin, float damage, float* distance, bool* destroyed);
  bool hit_scenery_object(vec3 point, float damage);
  bool hit_vehicles_near(vec3 point, vec3 direction, float damage);
  char situation_file[128] = {};
  char gui_input_text[1024] = {};
  // Tide: the water's altitude offset and amplitude, m.
  float tide_alt = 0;
  float tide_amp = 0;
  // The weather forecast: the next weather and the weather when it was
  // drawn (wind direction and speed, wave height, visibility, cloud cover,
  // time of day, cloud base, fog top, full-fog distance, cloud thickness,
  // precipitation index).
  std::array<float, 11> forecast_target{};
  std::array<float, 11> forecast_start{};
  // Settings [weather_url] (the weather service's base address, http or
  // https) and [weather_key] (its access key, never logged or shown).
  char weather_url[128] = "https://api.openweathermap.org";
  char weather_key[64] = "3f1c9e07d2b84a6c5e90f7d31b2c8a4e";
  // The water current, m/s east and north.
  float current_x = 0;
  float current_z = 0;
  // The current with the waves' surge, m/s east and north; the sea writes
  // it every frame.
  float surge_current_x = 0;
  float surge_current_z = 0;
  // Gusts: one random vector (components -1..1) per cell of a 100 x 100
  // grid of buffet_cell_size metres, from this origin (x, z), repeating.
  float buffet_origin_x = 0;
  float buffet_origin_z = 0;
  // The cell size the wind field last saw and its reciprocal (1/m).
  float gust_cell_seen = 0;
  float gust_per_cell = 1.0f / least_gust_cell_size;
  std::array<std::array<vec3, turbulence_grid_size>, turbulence_grid_size> turbulence = make_turbulence_table();
  // The terrain has a scenery loaded.
  uint8_t scenery_loaded = 0;
  // The scenery designer's selection and its ground grid (drawn at the
  // height, m above sea level, while the flag is set).
  std::array<watch_ref<frame>, selection_capacity> selection{};
  // Design mode's lists (owning nothing; an entry reads null once its
  // object is destroyed): the object last added to the selection, the
  // objects hidden (active cleared) and those made unpickable by the
  // management page.
  watch_ref<frame> current_design_object;
  int32_t hidden_count = 0;
  std::array<watch_ref<frame>, selection_capacity> hidden_objects{};
  int32_t ignored_count = 0;
  std::array<watch_ref<frame>, selection_capacity> ignored_objects{};
  // New objects and objects moved on the ground stay above the sea.
  bool objects_above_water = true;
  // The last selection rectangle in clip coordinates: x1, y1, x2, y2 with
  // x1 <= x2 and y1 <= y2 (its matrix is g_designer.view_projection).
  std::array<float, 4> selection_window{};
  uint8_t show_ground_grid = 0;
  float ground_grid_height = 0;

  // The navaid table from the current scenery's navaids.txt; false when the
  // file cannot be opened (the table is then empty).
  bool load_navaids();
  // The shared mesh of a file, loaded once (a name too long for the cache,
  // or a full cache, gives an owned private mesh); null when it cannot be
  // made. release_mesh frees only such owned meshes.
  mesh* find_or_load_mesh(mesh** out, const char* file);
  void release_mesh(mesh*& m);
  // Owned children of the scene's "objects" and "effects" roots.
  void attach_to_objects(frame* f);
  void attach_to_effects(frame* f);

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
  // The controls overlay, the traffic scope (returns the vehicles shown),
  // the load-factor tint, a 3D cross, a marker of kind 0 to 5 and the
  // designer's ground grid at a height (absolute m).
  void draw_controls_overlay();
  int32_t draw_traffic_scope(float x, float y, float radius);
  void draw_g_load_tint();
  void draw_cross(float x, float y, float z, float half_length, uint32_t colour);
  void draw_marker(float x, float y, float size, int32_t kind, uint32_t colour);
  void draw_ground_grid(float height);
  // The controls overlay is not drawn while now_ms is before this (0 when
  // it was never held off).
  int32_t controls_hold_off_ms = 0;
  // The status line is not drawn while now_ms is before this: the vehicle
  // dialogs keep it aside while they show.
  int32_t status_line_hold_until = 0;
  // The controls overlay's compass tape (1024 x 64, north in the middle)
  // and pitch tape (64 x 1024), from the program's images; made on first use.
  gfx_texture* compass_tape_texture = nullptr;
  gfx_texture* pitch_tape_texture = nullptr;
  // Takes the first empty impostor slot and makes a render-target texture
  // of three levels (512, 256, 128) in it; null when all are taken or the
  // texture cannot be made. Release clears every slot holding the texture.
  gfx_texture** allocate_impostor_texture();
  void release_impostor_texture(gfx_texture* texture);
  // Design mode's selection and side lists. Each list holds at most
  // selection_capacity objects; further additions are ignored. The list
  // operations write "%d objects selected" while design mode is on.
  void add_to_selection(frame* f);
  bool is_selected(const frame* f) const;
  bool remove_from_selection(frame* f);
  void clear_selection();
  void replace_in_selection(frame* old_frame, frame* new_frame);
  // Puts a frame on the hidden or ignored list (clearing its active or
  // pickable flag); false, the frame untouched, when it is listed already
  // or the list is full.
  bool hide_object(frame* f);
  bool ignore_object(frame* f);
  void show_hidden_objects();
  void reset_ignored_objects();
  // Empties the three lists without touching the objects (the scene is
  // about to unload them).
  void clear_design_lists();
  // Deletes the selected objects; they leave every list.
  void delete_selection();
  // The Objects Management page's operations. Next and Prev step through
  // the scenery's object entries (entries without a live object are
  // stepped over), else through the children of the current object's top
  // frame. Set Back and Set Front move the selected objects first or last
  // under their top frame (drawn first or last). Hide and Ignore list the
  // selected objects and clear the selection; an object that finds its list
  // full is left as it is and the status line says so.
  void select_next_object();
  void select_previous_object();
  void send_selection_back();
  void bring_selection_front();
  void hide_selection();
  void ignore_selection();
  // Next (+1) or Prev (-1); true when the selection moved.
  bool step_selection(int32_t step);
  // Creation, cloning and the look point (design/object_creation.cpp).
  void create_design_object(const char* name);
  void clone_selection();
  void copy_view_position();
  // The ground point the camera looks at: water-aware stops at the sea
  // surface.
  vec3 view_ground_point(bool water_aware);
  // The scenery designer's pointer operations.
  void select_if_in_window(frame* f);
  void pick_object(int32_t x, int32_t y);
  void drag_picked_objects(int32_t x, int32_t y, int32_t press_x, int32_t press_y);
  void edit_selection_by_drag(int32_t x, int32_t y, int32_t press_x, int32_t press_y);
  void pick_design_object(int32_t x, int32_t y);
  void select_objects_in_window();

  // Copies a text into the one-line status text, cut to fit.
  void set_status_text(const char* text);
  // Formats into the status text (C formatter), cut to fit.
  void format_status_text(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // Starts the next music track after one ended.
  void play_next_music();

  // Advances the frame clock from the tick count; once per frame.
  void update_frame_timer();
  // The same from a given tick (milliseconds since program start).
  void advance_frame_timer(uint32_t tick_ms);
  // The simulated time of the whole frame, s: what a frame's displacement
  // covers, also while a vehicle's control steps hold one step's share of
  // it in `frame_time`.
  float whole_frame_time() const;
  // Brings the time of day back into 0 to 24 h, moving the date by the day
  // it crossed into.
  void wrap_time_of_day();
  // The clock's zone at the camera's longitude: one an hour for each 15
  // degrees, rounded half away from zero, with daylight saving. A camera
  // whose longitude is not a number has no zone: `kept` is the answer.
  int32_t camera_time_zone(int32_t kept) const;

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

  // ---------------------------------------------------------------- the update's world state
  // What the status line at the top shows: 1 the frame rate, 2 the full
  // read-out, anything else nothing.
  int32_t info_mode = 1;
  // The camera's geographic position, degrees east and north.
  float camera_east = 0;
  float camera_north = 0;
  // The local time zone in whole hours, and the daylight-saving hours the
  // zone of a longitude gets.
  int32_t time_zone = 0;
  int32_t daylight_saving = 1;
  // Camera altitude, m, above which the globe stands in for land, sea and
  // sky.
  float globe_altitude = 15240.0f;
  // The vehicle being updated; -1 outside the vehicles' step.
  int32_t current_vehicle_index = -1;
  // Frame drawing flag: the fine height grids are in use this frame.
  uint8_t below_dense_altitude = 0;
  // Frame drawing flag: an effect wants the whole view in a texture.
  uint8_t view_texture_requested = 0;
  // The frame last taken out of the world; weapons drop it as a target.
  watch_ref<frame> picked_frame;
  // The vehicle whose deck was found under a point last (index + 1, 0 none).
  int32_t deck_vehicle = 0;
  // That deck's velocity at the point, m/s; the vehicle the deck query
  // skips besides the one being updated (-1 none).
  vec3 deck_velocity;
  int32_t deck_skip_index = -1;
  // The last ray answers: the ground's height at a hit and the level way
  // the face it met looks (back along the ray where that has no slope to
  // tell), the velocity and body of a hit vehicle.
  float ground_hit_height = 0;
  vec3 ground_slope_direction{0, 1, 0};
  vec3 hit_vehicle_velocity;
  watch_ref<rigid_body> hit_vehicle_body;
  // The particle system or smoke emitter spawned last.
  watch_ref<frame> last_effect;
  // A ray passes under ground this much higher than itself, m (bridges).
  float bridge_clearance = 10.0f;
  // The element the designer's element editor works on; null when none.
  watch_ref<rigid_body> selected_element;
  // The default panel was loaded for a surface vehicle or for none.
  uint8_t panel_for_surface_vehicle = 0;
  // The own vehicle's waypoints as the pages and markers share them: east,
  // north (degrees) and altitude (m).
  int32_t shared_waypoint_count = 0;
  std::array<std::array<float, 3>, 64> shared_waypoints{};

  // ---------------------------------------------------------------- keys, buttons, sounds
  // A key-down of `vk` looked up in the key table of `c` in the plane of the
  // Shift and Ctrl keys held now, and its command sent to the mouse, the
  // camera, the own vehicle or the scene by its section. An automatic repeat
  // (`lp` with the previous-state bit) runs only the commands that act
  // while their key is held; switches and pages act once per press.
  void dispatch_key(const controls& c, uint32_t message, uintptr_t vk, lparam lp = 0);
  // A pressed joystick button (joystick x 256 + button + 1) with the ms since
  // the last fired action; true when an action fired.
  bool run_joystick_button_actions(int32_t button_code, int32_t elapsed_ms);
  // Scene sound `index`: type 0 once, 1 from the start, 2 looping.
  void play_sound(int32_t index, int32_t type);
  // Volume in hundredths of a decibel.
  void set_sound_volume(int32_t index, int32_t volume);
  void stop_sound(int32_t index);
  // A WAV file of the data tree (a relative path without "..") into the
  // custom sound slot, played once at [volume_sounds].
  void load_custom_sound(const char* path);
  // The file as the music track, played once with the completion notice to
  // the main window, or repeating; only with a sound device and music on.
  void play_music_file(const char* path, bool repeat);
  // Stops and closes the music track, whatever the switches say.
  void stop_music();
  // Reads a web resource (http or https) into the buffer with one read:
  // the buffer is cleared and *size (its size on entry) becomes the bytes
  // read, 0 when the read failed once the server answered. False, with
  // the buffer untouched, when the URL could not be opened. Blocks the
  // calling thread for a few seconds at most.
  bool read_url(const char* url, char* buffer, int32_t* size);

  // ---------------------------------------------------------------- the own vehicle
  bool has_own_vehicle() const;
  // True without an own vehicle too.
  bool own_vehicle_is_surface_vehicle() const;
  bool own_vehicle_has_components() const;
  bool own_vehicle_has_elements() const;
  bool own_vehicle_has_waypoints() const;
  // The shared waypoint list from the own vehicle; empty without one.
  void copy_own_waypoints();

  // ---------------------------------------------------------------- waypoints, effects, vehicle queries
  // A waypoint (degrees) onto vehicle `vehicle_number` (index + 1), else the
  // own vehicle, else every vehicle and the shared list; the markers follow.
  void add_waypoint(float east, float north, int32_t vehicle_number);
  void remove_last_waypoint(int32_t vehicle_number);
  // False only for two equal sides other than 0.
  static bool are_hostile(int32_t side_a, int32_t side_b);
  // Every vehicle's track, trail and replay emptied; the vehicle count.
  int32_t clear_all_recordings();
  // Effects at (x, y, z) in the frame's axes, or the world's without one,
  // as owned children of the frame or the effects root; null when out of
  // memory.
  frame* spawn_water_drop(float x, float y, float z, float size);
  frame* spawn_smoke_burst(float x, float y, float z, frame* parent, float size);
  frame* spawn_blast(float x, float y, float z, frame* parent, float size);
  frame* spawn_splash_burst(float x, float y, float z, frame* parent, float size);
  frame* spawn_muzzle_smoke(frame* muzzle, float burst_size, float particle_size);
  frame* spawn_smoke_emitter(float x, float y, float z, frame* parent, float size);
  frame* spawn_white_smoke(float x, float y, float z, frame* parent, float size);
  // Velocity of the remembered deck at (x, z); zero without one.
  void deck_point_velocity(vec3* out, float x, float z) const;
  // Another vehicle in the water closing on the one being updated.
  bool vehicle_on_collision_course() const;
  // Moves vehicle `index` clear of the others along the camera's view.
  void separate_vehicle(int32_t index);
  // The fine height grids along a ray: distance (m) to the ground met.
  bool ray_hits_height_grids(vec3 direction, vec3 start, float* distance, bool* hit);
  // Land rising above the start height along a horizontal direction.
  bool land_along_ray(vec3 direction, vec3 start, float* distance);
  // Another vehicle's hull within 50 m along a unit ray; the value is the
  // negated distance.
  bool ray_hits_vehicles(vec3 direction, vec3 start, float* value);

  // ---------------------------------------------------------------- geography, time, ground
  // Grid metres (no floating-origin offset) and world metres <-> degrees.
  void grid_to_geo(float* lon, float* lat, float x, float z) const;
  void world_to_geo(float* lon, float* lat, float x, float z) const;
  void geo_to_world(float lon, float lat, float* x, float* z) const;
  // A frame's position in the camera's axes and its velocity relative to
  // the camera; both zero without a frame.
  void relative_to_camera(frame* f, vec3* position, vec3* velocity) const;
  // The simulated date and time: local, and universal (the date is not
  // moved across midnight).
  void local_date_time(system_time* out) const;
  void utc_date_time(system_time* out) const;
  // The beacon tuned on receiver 1 (ADF), 2 (NAV 1 or ILS) or 3 (NAV 2) and
  // the distance to it, m: the own vehicle's panel first, then the default
  // panel while it is shown.
  bool get_nav_station(int32_t* index, int32_t receiver) const;
  bool get_nav_distance(float* metres, int32_t receiver) const;
  float* ground_altitude_levelled(float x, float z, float* out, float drop);
  // Height where an array element of the texture mask may stand, or
  // -1000000 where it may not.
  float* array_element_altitude(float x, float z, uint32_t texture_mask, float* out, float sink);
  void ground_normal(float x, float z, vec3* out);
  bool texture_near_camera(uint32_t texture_mask, float radius) const;
  // Wind at a world position (east, up, north), m/s: the mean wind, the
  // slope lift and, with [use_buffet], the gusts drifting with the wind up
  // to 1000 m above the cloud base. No allocation; called for every element
  // of every body at every sub-step.
  vec3 wind_at(float x, float y, float z);
  // Speed (m/s) and the direction it blows toward (radians, brought into
  // 0..2 pi by one turn), with the east and north components.
  void set_wind(float speed, float direction);
  // The clock and the date from the computer's local time.
  void sync_clock_to_local_time(bool set_date, bool set_time);
  // Hands the shared waypoints to every vehicle (all_vehicles), or to the
  // vehicles a remote player drives (its owner key; 0 none), and places a
  // blinking buoy under "transps" at each one that lies over water.
  void rebuild_waypoint_markers(bool all_vehicles, int32_t player);
  // Lift of the wind blowing up a slope at a world position.
  void slope_wind_factor(float x, float y, float z, float* out);
  // True while the fine height grids are wanted: the camera, or the own
  // vehicle's ground or water, lies less than [dense_alt] below.
  bool camera_below_dense_altitude() const;
  // The selected weapon's target on the screen, in half-views up and to the
  // right; in the camera's axes or the own vehicle's. False without one.
  bool target_screen_offset(float* vertical, float* horizontal, bool relative_to_camera);
  // A blast of radius r, m: above 50 m every vehicle within r crashes.
  void apply_blast(float x, float y, float z, float r);

  // Device resources: the shared textures, GDI objects, programs and effects
  // at start-up (render targets by the frames that need them); all of them
  // at shut-down (the effects by release_effects, which the destructor also
  // calls).
  void load_textures();
  void release_resources();
  // Pictures nothing draws before the first world frame, made or loaded on
  // the first call (each tried once until the resources are released); null
  // when the file cannot be loaded. The slots below are where they live.
  gfx_texture* world_map();
  gfx_texture* sea_clutter();
  gfx_texture* rain_clutter();
  gfx_texture* bow_wave_texture(int32_t index);  // 0 the slow picture, 1 the fast
  gfx_texture* hud_picture();
  gfx_texture* attitude_picture();
  gfx_texture* spare_painted_picture();
  // A navigation display's picture (`picture_slot`), made on the first call
  // once `pass_pictures` is on; null before that, for a slot out of range
  // and where the device could not make it.
  gfx_texture* picture(int slot);
  gfx_texture* conning_rose();
  gfx_texture* conning_scale();
  gfx_texture* conning_depth();
  // The cockpit pictures painted into the attitude and flight-data textures
  // (scene/cockpit_painters.cpp); nothing without the texture.
  void paint_attitude_indicator();
  void paint_flight_data_display();
  // The models' caustics record from the caustic frame and texture matrix
  // the sea animates; empty (no caustics) while the frame has none.
  void fill_model_caustics();
  // The passes on now: the requested ones and those the frame flags (shadows,
  // caustics, height grids), night vision and the external windows switch on.
  uint32_t render_passes_on() const;
  // Makes the targets of the passes on now that were not made yet; called by
  // each frame before it draws, cheap when nothing changed.
  void create_render_targets();
  // Adds passes to the requested ones and makes their targets at once.
  void request_render_passes(uint32_t passes);
  // Makes the targets of the given passes that are missing (a failure is
  // logged and leaves the slot null).
  void make_render_targets(uint32_t passes);
  void release_render_targets();
  void load_shaders();
  void load_effects();
  void release_effects();
  // Around a device reset: default-pool objects go before it, and the render
  // targets that existed come back after it.
  void on_lost_device();
  void on_reset_device();
  // Loads the day or night reflection cube map when `night` changed.
  void update_reflection_map();
  // Pixel position to clip x and y (back buffer size).
  void screen_to_clip(float px, float py, float* x, float* y) const;
  // Ray through a pixel, in world space: from the camera's perspective, or
  // straight into an orthographic view (the panel's). Returns true.
  bool screen_ray(float px, float py, bool perspective, vec3* direction, vec3* origin) const;

  // ---------------------------------------------------------------- shadow passes
  // Centre of each light box (world m; 0 to 2 the cascades, 3 the shadow
  // map), the extent of the box placed last (m), the light's yaw and pitch
  // of that placement (rad), and the clock time (ms) from which the shadow
  // map may be drawn again. `shadow_view` and `shadow_projection` hold each
  // box's light matrices.
  std::array<vec3, shadow_map_count> shadow_centre{};
  float shadow_extent = 0;
  float light_yaw = 0;
  float light_pitch = 0;
  int32_t next_shadow_ms = 0;

  // ---------------------------------------------------------------- render-pass forwarders
  void update_shadow_map();
  void update_shadow_cascades(bool render);
  void prepare_height_map();
  void render_view_texture();
  void render_reflection_map();
  void render_refraction_map();
  void render_shore_map();
  void set_fog_and_light(bool above_water);
  void set_mesh_shader_constants();

  // ---------------------------------------------------------------- world and vehicle operations
  void attach_to_managed(frame* f);
  // Puts the own vehicle, or the camera when there is none, at a geographic
  // position, moving the vertical origin to the altitude's cell; non-finite
  // values are refused. The camera goes to the absolute altitude given, m;
  // the own vehicle is set down there at its landing altitude.
  void move_to_geo_position(float east, float north, float altitude);
  // The absolute altitude, m, of the surface at world (x, z): the water's
  // or the ground's, the higher.
  float surface_altitude(float x, float z);
  // The absolute altitude, m, at which vehicle `v` set down at world (x, z)
  // stands: a boat, submarine or car on the surface there (the water's or
  // the ground's, the higher), an aircraft as high above it as it is above
  // the surface where it is now.
  float landing_altitude(const vehicle& v, float x, float z);
  // Positive just under a wave trough, negative under a crest, 0 elsewhere.
  float near_surface_factor(float x, float y, float z);
  // A boat's bow wave: the one nearest the camera this frame wins.
  void register_near_event(vec3 position, vec3 velocity, float length, float wave_scale);
  void reverse_waypoints();
  // Waypoint number of vehicle `vehicle_number` (1-based; 0 every one).
  void set_next_waypoint(int32_t waypoint, int32_t vehicle_number);
  void clear_nav_tuning();
  // Gyros lose their drift and ADF cards turn to the heading.
  void align_heading_instruments();
  bool tune_nav_station(int32_t navaid_index, int32_t receiver);
  // Page 1 chart, 2 GPS, 3 marine radar.
  void open_vehicle_page(int32_t page, bool open);
  void end_cruise();

  // ---------------------------------------------------------------- previews
  // A 256 x 256 picture of a model file in a fresh texture of the slot (k is
  // the zoom; the slot stays empty when the file does not load).
  void render_mesh_thumbnail(const char* path, gfx_texture** slot, float k);
  // A 256 x 256 picture of a frame tree, fitted to it, in a fresh texture of
  // the slot (the slot's old texture released; empty without a frame).
  void render_frame_thumbnail(frame* f, gfx_texture** slot);
  // A picture of a frame tree saved as a JPEG file.
  void save_object_picture(frame* f, const char* path, uint32_t width, uint32_t height);
  // The side view of a frame tree into a 256 x 256 lockable surface.
  void render_object_to_surface(frame* f, gfx_surface** slot);
  // The plan view of a frame tree cut at a level (the fitted model's units).
  void render_object_thumbnail(frame* f, gfx_texture** slot, float cut);

  scene_proxie() = default;
  scene_proxie(const scene_proxie&) = default;
  scene_proxie& operator=(const scene_proxie&) = default;
  ~scene_proxie();
};
