// A weapon emplacement: loading from its object name, its own fire control
// (search, aim, fire, reload), its destruction and its selection box.
#include "effects/ground_weapon.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "app/globals.h"
#include "app/utilities.h"
#include "platform/fs/fs.h"
#include "platform/number_text.h"
#include "effects/weapon.h"
#include "scene_graph/mesh.h"
#include "vehicle/vehicle.h"

// Runs a weapon emplacement that owns one weapon record, allocated at construction and freed by
// release, or by load when the name or the loading fails. Load names the record and lets it load
// under this frame; update then finds a target, aims and fires; set_broken swaps the intact model
// for a broken one. The record may be null, so the methods test it before use, and an emplacement
// without one behaves as a plain frame.
ground_weapon::ground_weapon() {
  type = frame_type_ground_weapon;
  set_name("ground_weapon");
  weapon = new (std::nothrow) weapon_record;
}

ground_weapon::~ground_weapon() { ground_weapon::release(); }

hresult create_ground_weapon(frame* parent, ground_weapon** out) {
  if (!out) return E_FAIL;
  *out = new (std::nothrow) ground_weapon;
  if (!*out) return E_FAIL;
  attach_created_frame(parent, *out, "ground_weapon");
  return S_OK;
}

void ground_weapon::release() {
  delete weapon;
  weapon = nullptr;
}

void ground_weapon::load(const char* object_name) {
  if (!object_name) return;
  char folder[sizeof g_world.current_vehicle_folder + 16];
  const int made = std::snprintf(folder, sizeof folder, "scenery\\%s", g_world.scenery_name);
  // A scenery name too long for the folder field only loses its own copies.
  if (made > 0 && static_cast<size_t>(made) < sizeof g_world.current_vehicle_folder)
    std::memcpy(g_world.current_vehicle_folder, folder, static_cast<size_t>(made) + 1);
  set_name(object_name);
  char folder_name[weapon_name_size];
  std::snprintf(folder_name, sizeof folder_name, "%s", object_name);
  // The first ".wpn" and all after it go: "flak.wpn" and "flak.wpn.2" both give "flak".
  if (char* cut = std::strstr(folder_name, ".wpn")) *cut = 0;
  // The name becomes a folder: one plain name or no weapon.
  if (weapon && !is_safe_file_name(folder_name)) {
    g_app.log_message("Skipped weapon %s", object_name);
    delete weapon;
    weapon = nullptr;
  }
  if (weapon) {
    std::snprintf(weapon->name, sizeof weapon->name, "%s", folder_name);
    if (weapon->load(this)) {
      compute_radius();
      compute_box();
    } else {
      delete weapon;
      weapon = nullptr;
    }
  }
  // The folder was set only for this load and is emptied whether or not the weapon loaded.
  g_world.current_vehicle_folder[0] = 0;
}

void ground_weapon::set_broken() {
  if (!weapon) return;
  weapon->reset();
  char path[utilities::path_size];
  std::snprintf(path, sizeof path, "weapons\\%s\\broken.x", weapon->name);
  // The intact model is hidden only if a broken one exists. The check gets the writable path
  // buffer, so the path is built again before loading.
  if (!utilities::file_exists_alt(path, sizeof path, ".xx", nullptr) || !weapon->base_frame || !weapon->base_frame->parent)
    return;
  std::snprintf(path, sizeof path, "weapons\\%s\\broken.x", weapon->name);
  weapon->base_frame->active = false;
  mesh* m = nullptr;
  if (create_mesh(this, &m) != S_OK || !m) return;
  if (!m->load(path)) {
    frame* f = m;
    delete_frame(f);
    return;
  }
  m->set_scale(weapon->scale, weapon->scale, weapon->scale);
}

void ground_weapon::update() {
  if (active && weapon && !weapon->idle) {
    weapon_record& w = *weapon;
    const int32_t now = g_world.now_ms;
    // Search and fire share this gate. A step either fires at the target found earlier or, while
    // reloading or without a target, drops it and searches again, so a new target is shot at in
    // the next step at the earliest. A guided weapon that searched at 5000 ms waits until 6000.
    if (now >= next_search_ms && !w.in_flight) {
      if (w.target && now >= next_shot_ms) {
        w.fire();
        next_shot_ms = clock_after_ms(now, w.reload_time);
      } else {
        w.target = nullptr;
        if (w.weapon_guided) next_search_ms = now + 1000;
        const int32_t n = g_scene.present_vehicle_count();
        for (int32_t i = 0; i < n; ++i) {
          vehicle* v = g_scene.vehicles[static_cast<size_t>(i)];
          if (!v || !v->frame || v->crashed || !sides_hostile(v->axis_allied, w.axis_allied)) continue;
          if (!w.base_frame) break;
          const float d = vec3_length(v->frame->world_position() - w.base_frame->world_position());
          // Takes the first vehicle in list order that qualifies, not the nearest. The negated
          // comparison also rejects a NaN distance.
          if (!(d < w.max_engage) || !w.target_in_arc(v->frame)) continue;
          w.target = v->frame;
          w.aim_at_target();
          break;
        }
      }
    }
    // Runs even while the gate above is closed, so the turret keeps following a moving target
    // between shots.
    if (w.target) {
      w.aim_at_target();
      w.slew_turret();
    }
    w.update();
  }
  // Once a step, after the weapon: streams under the barrel move once.
  frame::update();
}

void ground_weapon::render() {
  frame::render();
  // The camera window draws with culling off; the designer's box is not
  // shown there.
  gfx_device* d = g_app.device;
  if (!show_box || !d || g_app.no_culling) return;
  d->set_transform(TS_WORLD, &world);
  d->set_render_state(RS_LIGHTING, 0);
  g_world.draw_box_3d(box_min, box_max, world_y() + g_world.origin_offset.y, 0xFFFFFF00u);
  d->set_render_state(RS_LIGHTING, 1);
}
