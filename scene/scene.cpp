#include "scene/scene.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "app/globals.h"
#include "platform/gfx/gfx_device.h"
#include "scene/sample_model.h"

namespace {

// The device step of start-up, the one step whose failure ends start-up.
bool create_graphics_device() { return g_app.create_device(); }

constexpr float two_pi = 6.28318530718f;
constexpr float pi = 3.14159265359f;

}  // namespace

float wrap_angle(float angle) {
  if (angle > pi) angle -= two_pi;
  if (angle < -pi) angle += two_pi;
  return angle;
}

scene::~scene() {
  // Start-up made a device but shut-down never ran (the program ended
  // another way): release everything now.
  if (g_app.device) shut_down();
}

bool scene::start_up() {
  g_world.print_status("Initializing Device");
  if (!create_graphics_device()) return false;

  // From here on nothing is fatal: each component logs its own failure.
  g_sound.init_device();
  g_speech.init();
  g_controls.init_devices(0);

  // After the devices, so that the joysticks the file was written for can
  // be compared with those connected now.
  load_settings();

  // The scene's sounds and the GUI's device objects load under this status
  // once the audio and graphics devices exist.
  g_world.print_status("Loading Sounds");
  // Then the world's shared textures, render targets and effects, the
  // land's device objects and patches, the sky and the globe.
  g_world.print_status("Loading Textures");

  g_world.print_status("Indexing Scenery");
  g_world.index_scenery();
  g_world.print_status("Indexing Vehicles");
  g_world.index_vehicles();

  // The four common meshes (box, floating waypoint, two boats) load last;
  // `common_meshes` stays null until the mesh loader exists, and its users
  // test it for null.
  return true;
}

void scene::shut_down() {
  if (settings_loaded) save_settings();
  terrain.release();
  unload_scenery(true);
  // The world's device resources, the common meshes and the scene's sound
  // buffers are released here once they exist; none is created yet.
  g_speech.stop();
  g_speech.release();
  g_sound.release_device();
  g_controls.release_devices();
  release_sample_model();
  g_app.release_device();
}

void scene::unload_scenery(bool all) {
  // With `all`, the vehicles leave the scene and the camera is freed; the
  // run-time roots and the globe's textures go with them. Without it the
  // vehicles stay. No vehicle or root frame exists yet at this stage.
  (void)all;
  terrain.unload();

  mesh_count = 0;
  object_count = 0;
  indexed_object_count = 0;
  for (auto& name : mesh_names) name.fill(0);
  for (auto& placement : mesh_placements) placement.fill(0.0f);
  meshes.fill(nullptr);
  object_mesh_index.reset();
  object_records.reset();
  object_frames.reset();

  // Locations and titles stay: they are refilled with the next scenery's.
  runway_count = 0;
  beacon_count = 0;
  for (auto& r : runway_list) r.fill(0.0f);
  for (auto& b : beacon_positions) b.fill(0.0f);
  beacon_colours.fill(0);
  beacon_kinds.fill(0);

  g_world.clear_messages();
}

bool scene::has_ground() const { return terrain.cols != 0 && terrain.rows != 0; }

int32_t scene::forget_picked_object(const frame* f) {
  if (object_frames && object_mesh_index) {
    int32_t n = std::clamp(object_count, 0, object_capacity);
    for (int32_t i = 0; i < n; ++i) {
      if (object_frames[i] == f) {
        object_frames[i] = nullptr;
        object_mesh_index[i] = -1;
      }
    }
  }
  return object_count;
}

bool scene::allocate_object_tables() {
  if (object_mesh_index && object_records && object_frames) return true;
  object_mesh_index.reset(new (std::nothrow) int32_t[object_capacity]());
  object_records.reset(new (std::nothrow) object_record[object_capacity]);
  object_frames.reset(new (std::nothrow) frame*[object_capacity]());
  if (object_mesh_index && object_records && object_frames) return true;
  object_mesh_index.reset();
  object_records.reset();
  object_frames.reset();
  g_app.log_message("Failed to allocate the scenery object table");
  return false;
}

void scene::set_wide_fov(bool wide) {
  fov = default_fov = wide ? 1.0f : 0.785f;
  g_world.set_status_text(wide ? "Wide FOV" : "Normal FOV");
}

bool scene::is_wide_fov() const { return default_fov > 0.8f; }

void scene::update() {
  // The rest of the frame's steps read the clock's step and sub-steps.
  g_world.update_frame_timer();
}

void scene::render_scene() {
  // Without a device there is nothing to draw; leave the processor to others.
  if (!g_app.device) {
    sleep_ms(10);
    return;
  }
  // Least frame until the world passes exist: the back buffer cleared to the
  // clear colour and shown, so the window is live and follows resizes.
  gfx_device* d = g_app.device;
  g_app.set_default_states(true);
  d->clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, g_app.clear_colour, 1.0f, 0);
  // Until the world passes and vehicles exist: a model of the data tree.
  draw_sample_model();
  d->present(nullptr, nullptr, nullptr, nullptr);
}

bool scene::handle_window_message(hwnd, uint32_t, wparam, lparam) { return false; }

void scene::save_situation(const char*, const char*, bool) {
  if (g_app.halted || g_app.at_start_screen) return;
}

bool scene::reset_device() {
  // A reset ends any keyboard capture of the GUI.
  g_gui.text_focus = 0;
  g_gui.list_focus = 0;
  g_gui.list_typing = 0;
  if (!g_app.windowed) return false;
  return g_app.resize_device();
}

void scene::release_world_device_objects() {
  // The world object's render targets and effects are released here once
  // they exist (none is created yet).
}

void scene::restore_world_device_objects() {
  // The world object's render targets and effects are recreated here once
  // they exist, and the GUI refits itself to the viewport.
}
