#pragma once
// The one application object: program options and run flags shared by every
// subsystem, the window handles, the graphics device, the texture cache and
// the diagnostic log.
#include <array>
#include <cstdint>

#include "platform/gfx/gfx_types.h"
#include "platform/result.h"
#include "platform/win/win.h"

class gfx_device;
class gfx_system;
class gfx_texture;
class gfx_surface;
class gfx_render_to_surface;
struct gfx_texture_load;
struct image_info;

constexpr int log_capacity = 64000;
constexpr int external_window_count = 4;
constexpr int texture_cache_capacity = 1024;
constexpr int texture_path_size = 128;

// Textures loaded from files, shared by path and load type. An entry is free
// while its texture is null; a failed load keeps its path with a null
// texture, so that the same request fails again without a new attempt until
// another texture takes the entry.
struct texture_cache {
  std::array<int32_t, texture_cache_capacity> counts{};  // holders of the entry
  std::array<int32_t, texture_cache_capacity> types{};   // load type 0..3
  std::array<std::array<char, texture_path_size>, texture_cache_capacity> paths{};
  std::array<gfx_texture*, texture_cache_capacity> textures{};
};

// Records the device layer fills in; they start all zero.
inline gfx_present_parameters zeroed_present_parameters() {
  gfx_present_parameters p;
  p.swap_effect = 0;
  p.windowed = false;
  return p;
}
inline gfx_caps zeroed_caps() {
  gfx_caps c;
  c.device_type = 0;
  return c;
}

// The plain fields, kept apart from the operations so that a test can put
// them back to their initial values in one assignment.
struct d3d_application_fields {
  // Handles, texts and numbers.
  void* instance = nullptr;
  hwnd main_window = nullptr;
  std::array<hwnd, external_window_count> external_windows{};
  char product_name[40] = {};
  char version_text[40] = {};
  int32_t sleep_time = 0;
  int32_t sub_step_ms = 10;
  int32_t replay_time = 1000;
  int32_t screen_width = 0;
  int32_t screen_height = 0;
  int32_t window_width = 0;
  int32_t window_height = 0;
  int32_t window_mode = 2;
  uint8_t halted = 0;
  // The settings could not be written at the end and a notice says so: the
  // message loop closes the main window once the notice is answered.
  uint8_t close_after_notice = 0;
  uint8_t paused = 0;
  uint8_t at_start_screen = 0;
  uint8_t reset_pending = 0;

  // Options of the settings file and state flags of their subsystems.
  uint8_t use_joystick = 0;
  uint8_t use_caustics = 1;
  uint8_t use_offset = 0;
  uint8_t use_arrays = 1;
  uint8_t use_plants = 1;
  uint8_t use_shadow = 1;
  uint8_t use_curvature = 1;
  uint8_t use_verbose = 1;
  uint8_t use_console = 1;
  uint8_t use_info = 1;
  uint8_t use_simple_mesh = 0;
  uint8_t use_double_sided = 0;
  uint8_t use_vertical_sync = 0;
  uint8_t use_buffet = 0;
  uint8_t use_anti_aliasing = 1;
  uint8_t use_3d_arrays = 0;
  uint8_t use_tide = 0;
  uint8_t use_dense = 1;
  uint8_t use_forecast = 0;
  uint8_t use_scenery_scan = 1;
  uint8_t use_tile_objects = 1;
  uint8_t show_cloud_layer = 1;
  uint8_t weather_option = 0;  // owned by the weather
  std::array<uint8_t, external_window_count> external_focus{};
  uint8_t use_external_camera = 0;
  uint8_t use_external_map = 0;
  uint8_t use_external_radar = 0;
  uint8_t use_external_horiz = 0;
  uint8_t use_nmea_out = 0;
  int32_t nmea_port = 1234;
  int32_t nmea_flags = 1;  // bit mask of the eight NMEA sentences
  uint8_t check_collision = 1;
  uint8_t dynamics_option_a = 1;  // owned by the dynamics
  uint8_t check_limits = 1;
  uint8_t loop_waypoints = 0;
  uint8_t dynamics_option_b = 1;  // owned by the dynamics
  uint8_t scene_windows_option = 1;  // owned by the scene and the windows
  uint8_t limited_ammo = 0;
  uint8_t collision_horn = 1;
  uint8_t camera_upright = 1;
  uint8_t pass_under_bridge = 1;
  uint8_t controls_autozero = 1;
  uint8_t resume_realtime = 0;
  uint8_t wave_reduction = 1;
  uint8_t auto_save = 0;
  uint8_t wireframe = 0;
  uint8_t see_labels = 1;
  uint8_t see_waypoints = 1;
  uint8_t see_tips = 1;
  uint8_t gui_dynamics_option = 1;  // owned by the GUI and the dynamics
  uint8_t panels_commands_option = 0;  // owned by the panels and the commands
  uint8_t real_effects = 0;
  uint8_t vehicle_drawing_option_a = 0;  // owned by the vehicle drawing
  uint8_t navaid_beams_option = 1;  // owned by the navaid beams
  uint8_t replay_path_option = 0;
  uint8_t vehicle_drawing_option_b = 0;  // owned by the vehicle drawing
  uint8_t see_panel_outside = 0;
  uint8_t effects_option_a = 0;  // owned by the effects
  uint8_t see_controls = 1;
  uint8_t check_the_news = 0;
  uint8_t effects_option_b = 1;  // owned by the effects
  uint8_t hide_water = 1;
  uint8_t hide_mouse = 0;
  uint8_t camera_page_option = 0;  // owned by the camera page
  uint8_t full_color = 0;
  uint8_t old_map_color = 0;
  uint8_t controls_delay = 0;
  int32_t shadow_mode = 3;
  uint8_t always_in_view = 0;
  uint8_t no_culling = 0;
  uint8_t refraction_pass = 0;
  uint8_t mirror_pass = 0;
  uint8_t hidden_water_pass = 0;
  uint8_t above_water = 1;
  // The world starts near, so the first frame needs no device-reset cycle;
  // the objects start out of range, so the first scene update loads them.
  uint8_t near_world = 1;
  uint8_t objects_in_range = 0;
  uint8_t device_reset_request = 0;
  uint8_t night_vision = 0;
  uint8_t gui_has_wheel = 0;
  uint8_t panel_shown = 0;
  uint8_t flight_data_page_shown = 0;
  uint8_t animation_on = 0;
  // Animated models run forward while set; the user's "Animation ON".
  uint8_t animations_enabled = 0;
  // The vehicle designer's element editor is open: a click on the own
  // vehicle picks an element, not a cockpit control.
  uint8_t vehicle_elements_editing = 0;
  uint8_t lights_page_option = 0;  // owned by the vehicle lights page
  // "Update Real Weather" of the weather page; "Flood Lights" of the Lights
  // Panel.
  uint8_t real_weather_on = 0;
  uint8_t flood_lights = 0;
  // The load-factor tint of the GUI pass.
  uint8_t g_load_tint = 1;

  // Light, fog and culling.
  float fog_distance = 10000.0f;
  float light_level = 1.0f;
  uint32_t fog_colour = 0xFFFFFFFFu;
  uint32_t clear_colour = 0xFFFFFFFFu;
  uint32_t mip_lod_bias = 0xC0000000u;  // the bit pattern of -2.0f
  uint32_t ambient_colour = 0xFF808080u;
  int32_t color_scheme = 0;
  int32_t cull_normal = 3;
  int32_t cull_mirrored = 2;

  // The log: a zero-terminated text that only grows; written at exit.
  char log_text[log_capacity] = {};
  // Cleared when this run must leave the data tree as it found it (no data
  // tree there, or another run holds it): the log then stays unwritten.
  uint8_t log_to_file = 1;
  // "Logfile.txt" open for appending while each line goes there as it is
  // logged (from start_log_file to write_log_file), else -1.
  int32_t log_file = -1;
  texture_cache cache;

  // Device part.
  uint32_t adapter = 0;
  uint32_t device_type = 1;
  gfx_device* device = nullptr;
  uint8_t windowed = 1;
  uint8_t want_stencil = 1;
  uint32_t behaviour_flags = 128;  // mixed vertex processing; software after a failed creation
  gfx_system* direct3d = nullptr;
  gfx_present_parameters present_parameters = zeroed_present_parameters();
  gfx_caps device_caps = zeroed_caps();
  // The adapter's mode in a window; the chosen full-screen mode otherwise.
  gfx_display_mode display_mode{};

  // What the adapter can do, filled after the device is made. Shader
  // versions are major x 10 + minor; memory in megabytes.
  int32_t max_textures = 0;
  int32_t max_stages = 0;
  int32_t max_texture_size = 0;
  int32_t max_volume_size = 0;  // capped by the memory after the report
  int32_t max_clip_planes = 0;
  int32_t max_active_lights = 0;
  int32_t vertex_shader_version = 0;
  int32_t pixel_shader_version = 0;
  int32_t texture_memory_mb = 0;
  int32_t video_memory_mb = 0;
  uint8_t can_a8r8g8b8 = 0;
  uint8_t can_v8u8 = 0;
  uint8_t can_table_fog = 0;
  uint8_t can_vertex_fog = 0;
  uint8_t can_bump_maps = 0;
  uint8_t can_shaders = 0;
  uint8_t can_volume_textures = 0;
  uint8_t can_shadow_volume = 0;
  uint8_t can_32bit_indices = 0;
  uint8_t can_fsaa = 0;
  // Shadows are drawn only where the adapter bears their cost (not on a
  // software rasteriser by default); `use_shadow` keeps the user's choice.
  uint8_t can_shadows = 1;
};

class d3d_application : public d3d_application_fields {
 public:
  d3d_application();
  ~d3d_application();
  d3d_application(const d3d_application&) = delete;
  d3d_application& operator=(const d3d_application&) = delete;

  // Puts every field back to its initial value (tests); the log is emptied
  // and the cached textures and the system object are released. The device
  // pointer is dropped without a release: release_device first when this
  // object made it.
  void reset();
  // Reads the screen size the window options start from.
  void read_screen_metrics();

  // Log and result check.
  void log_message(const char* format, ...);
  bool check_hr(hresult result, const char* source_file, int line);
  // Replaces "Logfile.txt" with the log so far and from then on appends each
  // line the log takes, so that a run killed or crashed still leaves its
  // log; the file never holds more than the log text.
  void start_log_file();
  // Replaces "Logfile.txt" with the whole log text and stops the appending.
  // Every end of the program calls it, some more than once.
  void write_log_file();
  // Stops the appending and leaves the file as it is.
  void stop_log_file();

  // Device.
  bool create_device();
  void build_present_parameters();
  void log_adapter_caps();
  void query_video_memory();
  void set_default_states(bool normal_cull);
  void reset_cull_mode();
  void release_device();

  // Window and display mode.
  void create_external_windows();
  void apply_window_mode();
  void apply_window_style();
  void place_window();
  bool resize_device();
  bool reset_lost_device();

  // Render targets and plain textures. Each leaves an object already in the
  // slot alone and answers true; a failure leaves the slot null.
  bool create_render_to_surface(gfx_render_to_surface** slot, uint32_t width, uint32_t height, pixel_format format);
  bool create_render_target(gfx_surface** slot, uint32_t width, uint32_t height, pixel_format format);
  bool create_render_target_texture(gfx_texture** slot, uint32_t width, uint32_t height, pixel_format format);
  bool create_filled_texture(gfx_texture** slot, uint32_t width, uint32_t height, bool fill, uint32_t colour);

  // Texture loaders. Load types: 0 plain (16 bit), 1 black as transparent,
  // 2 brightness as alpha on white, 3 brightness as alpha; a ".dds" path
  // loads as stored (32 bit, every level) whatever the type.
  bool load_texture(const char* path, gfx_texture** slot, int32_t type, bool cached);
  // True when the texture went (last holder, not cached, or empty slot).
  // The slot is always cleared.
  bool release_texture(gfx_texture** slot);
  // A model's material texture in the model's folder; the load type comes
  // from marks in the name. Returns the load type, 0 when no file exists.
  int32_t load_mesh_texture(const char* folder, const char* name, gfx_texture** slot, bool cached);
  bool load_texture_uncached(const char* path, gfx_texture** slot);
  // A normal map from a height image (the sum of the colour bytes), or from
  // an A8R8G8B8 texture already loaded.
  bool load_normal_map(const char* path, gfx_texture** slot, bool cached, float strength, gfx_texture* source);
  // A V8U8 bump map: the blue and red bytes as offsets (`direct`), or the
  // slopes of the blue byte as a height.
  bool load_bump_map(const char* path, gfx_texture** slot, bool direct);
  // Cuts an image into across x down textures, column by column.
  bool load_texture_tiles(const char* path, gfx_texture** tiles, int32_t across, int32_t down);
  bool load_texture_sized(const char* path, uint32_t width, uint32_t height, gfx_texture** slot);
  // The extended file load that logs "Failed to load %s" on failure.
  hresult load_texture_file(const char* path, const gfx_texture_load& load, image_info* info, gfx_texture** out);
  // Releases every cached texture whatever its count and empties the cache.
  void release_cached_textures();
};

// Writes the log text to "Logfile.txt" from a signal handler: only
// async-signal-safe calls. Installed for the signals that end the program
// abnormally, so that such an end still leaves the log.
void install_log_on_fatal_signal(d3d_application* app);
