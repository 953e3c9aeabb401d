#include "scene/scene.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "app/globals.h"
#include "effects/ground_weapon.h"
#include "effects/weapon.h"
#include "vehicle/ejector.h"
#include "devices/media.h"
#include "platform/gfx/gfx_device.h"
#include "platform/gfx/gfx_resources.h"
#include "scene_graph/mesh.h"
#include "vehicle/vehicle.h"

namespace {

// The device step of start-up, the one step whose failure ends start-up.
bool create_graphics_device() { return g_app.create_device(); }

// Height of the free camera above the water at start-up, m.
constexpr float start_camera_height = 10.0f;

// Tells the root's pages and the external displays' pages of their close
// and takes them down; the root stays.
void close_gui_pages() {
  g_gui.close();
  g_gui.clear();
  for (gui_window& page : g_gui.external) {
    page.close();
    page.clear();
  }
}

}  // namespace

scene::~scene() {
  // Start-up made the graphics system but shut-down never ran (the program
  // ended another way): release everything now.
  if (g_app.direct3d || g_app.device) {
    shut_down();
    return;
  }
  // Pages still open are told of their close now, while this scene and the
  // world they read still exist: the root outlives both, and its own
  // destructor would tell them after both are gone.
  close_gui_pages();
}

bool scene::start_up() {
  g_overlay.show_splash();
  g_world.print_status("Initializing Device");
  // The desktop picture's window goes before the device exists: taking it
  // down later would take the device's GL context with it. The remaining
  // lines go to the loading screen in the program's window.
  g_overlay.close_gdi_splash();
  if (!create_graphics_device()) return false;
  // The overlay's picture and fonts come with the device: every loading
  // screen frame from the first one on draws them.
  g_gui.restore_device_objects();
  g_overlay.begin_loading_screen();

  // From here on nothing is fatal: each component logs its own failure.
  g_sound.init_device();
  g_speech.init();
  g_controls.init_devices(0);

  // After the devices, so that the joysticks the file was written for can
  // be compared with those connected now.
  load_settings();

  g_world.print_status("Loading Sounds");
  load_sounds();

  g_world.print_status("Loading Textures");
  g_world.load_textures();
  terrain.init_device_objects();
  sky.load();
  globe.init_device_objects();

  g_world.print_status("Indexing Scenery");
  g_world.index_scenery();
  g_world.print_status("Indexing Vehicles");
  g_world.index_vehicles();

  load_common_meshes();

  // The start screen offers the situations; until one is entered the free
  // camera stands above the water over the first indexed scenery, whose
  // ground is loaded now (with what stands on it, unless a situation
  // follows at once: it loads that itself).
  if (!parent) {
    set_position(0.0f, start_camera_height, 0.0f);
    place_camera_over_first_scenery(situation_follows_start);
  }
  // Without a scenery's ground the land still has its grids, at the
  // default cell size.
  if (!terrain.land_patches) {
    terrain.create_patch_grids();
    terrain.update_patches();
  }

  g_overlay.close_splash();
  return true;
}

void scene::shut_down() {
  if (settings_loaded) save_settings();
  terrain.release();
  globe.release();
  sky.release();
  panel.clear();
  unload_scenery(true);
  // The root page goes with its pictures and sounds while the device and
  // the sound device still exist; the root stays, empty and open.
  // The external displays' pages are built at start whether or not their
  // windows are shown, and hold pictures of the device too.
  close_gui_pages();
  g_gui.handler = nullptr;
  g_gui.open = 1;
  g_gui.release_device_objects();
  g_world.release_resources();
  // The effects hold the device too: it must end below, while its GL
  // context still exists, not at exit with the world object.
  g_world.release_effects();
  release_common_meshes();
  if (g_world.scenery_map_texture) g_world.scenery_map_texture->release();
  g_world.scenery_map_texture = nullptr;
  scenery_map_tried = false;
  for (sound_buffer*& b : sounds) g_sound.release_buffer(&b);
  media_stop();
  media_close();
  g_speech.stop();
  g_speech.release();
  g_sound.release_device();
  g_controls.release_devices();
  g_app.release_device();
}

void scene::load_common_meshes() {
  static const char* const paths[common_mesh_count] = {"common\\box.x", "common\\floatwp.x", "common\\boat1.x",
                                                       "common\\boat2.x"};
  release_common_meshes();
  common_meshes = new (std::nothrow) mesh[common_mesh_count];
  if (!common_meshes) return;
  for (int i = 0; i < common_mesh_count; ++i) common_meshes[i].load(paths[i]);
}

void scene::release_common_meshes() {
  delete[] common_meshes;
  common_meshes = nullptr;
}

void scene::unload_scenery(bool all) {
  // Design mode's lists point into the roots deleted below.
  g_world.clear_design_lists();
  // The rule arrays hang under the effects or managed root: they leave
  // before either root is deleted below. A ground that stays keeps its
  // array rules, since its scenery.txt is not read again: the load that
  // follows makes their arrays anew.
  const int32_t array_rules = terrain.array_count;
  terrain.remove_arrays();
  if (keep_loaded_ground) terrain.array_count = array_rules;
  if (all) {
    // The vehicles leave the scene, the camera is free again, and the
    // run-time root and the globe's textures go with them.
    remove_all_vehicles();
    target = nullptr;
    parent = nullptr;
    delete_frame(managed);
    globe.release_textures();
  } else {
    // The vehicles stay, undocked, with their cables let go silently. A
    // shell in flight and an ejected pilot hang in the roots deleted below
    // but belong to their vehicle: the shell goes back onto its barrel, the
    // pilot leaves the root.
    const int32_t n = present_vehicle_count();
    for (int32_t i = 0; i < n; ++i) {
      vehicle* v = vehicles[static_cast<size_t>(i)];
      if (!v) continue;
      for (weapon* w : v->weapon_stations)
        if (w && w->in_flight) w->reset(false);
      if (v->ejector) v->ejector->detach();
      v->docked = 0;
      v->refresh_dock_lines();
      v->release_cable(true);
    }
  }
  land_emplacement_shells();
  if (!keep_loaded_ground) terrain.unload();

  for (frame** root : {&objects, &effects, &anchors, &transps, &roads, &runways}) delete_frame(*root);
  forget_object_tables();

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

int32_t scene::present_vehicle_count() const { return std::clamp(vehicle_count, 0, scene_max_vehicles); }

void scene::land_emplacement_shells() {
  // An emplacement's shell in flight hangs in the effects root too, which
  // may go before the emplacement's own root.
  auto land_shells = [](auto& self, frame* f) -> void {
    if (!f) return;
    if (f->type == frame_type_ground_weapon) {
      weapon* w = static_cast<ground_weapon*>(f)->weapon;
      if (w && w->in_flight) w->reset(false);
    }
    for (int32_t c = 0; c < f->child_count; ++c) self(self, f->children[c]);
  };
  for (frame* root : {objects, anchors, transps}) land_shells(land_shells, root);
}

void scene::forget_object_tables() {
  const int32_t prototypes = std::clamp(mesh_count, 0, mesh_table_capacity);
  for (int32_t i = 0; i < prototypes; ++i) delete_frame(meshes[static_cast<size_t>(i)]);
  release_mesh_cache();

  mesh_count = 0;
  object_count = 0;
  indexed_object_count = 0;
  for (auto& name : mesh_names) name.fill(0);
  for (auto& placement : mesh_placements) placement.fill(0.0f);
  meshes.fill(nullptr);
  object_mesh_index.reset();
  object_records.reset();
  object_frames.reset();
  object_table_size = 0;
}

void scene::clear_all_objects() {
  remove_all_vehicles();
  parent = nullptr;
  target = nullptr;
  // The rule arrays may hang under the managed or effects root: they go
  // first, as when the scenery unloads.
  terrain.remove_arrays();
  if (managed) managed->release();
  g_world.clear_design_lists();
  land_emplacement_shells();
  for (frame* root : {objects, effects, anchors, transps, roads, runways})
    if (root) root->release();
  forget_object_tables();
}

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
  return reserve_object_entries(object_table_first_size);
}

bool scene::reserve_object_entries(int32_t count) {
  const bool held = object_mesh_index && object_records && object_frames;
  if (held && count <= object_table_size) return true;
  if (count > object_capacity) return false;
  // Doubling keeps the copies of a large scenery's growth to about one
  // table's worth in all.
  int64_t size = std::max<int64_t>(held ? object_table_size : 0, object_table_first_size);
  while (size < count) size *= 2;
  const size_t n = static_cast<size_t>(std::min<int64_t>(size, object_capacity));
  std::unique_ptr<int32_t[]> kinds(new (std::nothrow) int32_t[n]());
  std::unique_ptr<object_record[]> records(new (std::nothrow) object_record[n]);
  std::unique_ptr<frame*[]> frames(new (std::nothrow) frame*[n]());
  if (!kinds || !records || !frames) {
    g_app.log_message("Failed to allocate the scenery object table");
    return false;
  }
  if (held) {
    const size_t kept = static_cast<size_t>(object_table_size);
    std::copy_n(object_mesh_index.get(), kept, kinds.get());
    std::copy_n(object_records.get(), kept, records.get());
    std::copy_n(object_frames.get(), kept, frames.get());
  }
  object_mesh_index = std::move(kinds);
  object_records = std::move(records);
  object_frames = std::move(frames);
  object_table_size = static_cast<int32_t>(n);
  return true;
}

bool scene::is_wide_fov() const { return default_fov > 0.8f; }

bool scene::reset_device() {
  // A reset ends any keyboard capture of the GUI.
  if (g_gui_context.holds_keyboard()) g_gui_context.drop_keyboard_holds();
  // Without a device there is nothing to reset: not a success.
  if (!g_app.device) return false;
  if (!g_app.windowed) return false;
  return g_app.resize_device();
}

void scene::release_world_device_objects() { g_world.on_lost_device(); }

void scene::restore_world_device_objects() {
  g_world.on_reset_device();
  g_gui.fit_to_viewport();
}
