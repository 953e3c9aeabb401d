// A vehicle's weapon stations: the list in its folder's stores.cfg, the
// user's selection and fire, the aim with the view, each station's step,
// the weight of the water still in the tanks, automatic fire at a target
// vehicle and the lock search of guided weapons.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/globals.h"
#include "dynamics/rigid_body.h"
#include "effects/weapon.h"
#include "platform/fs/fs.h"
#include "vehicle/ejector.h"
#include "vehicle/vehicle.h"
#include "vehicle/vehicle_state.h"
#include "vehicle/vehicle_presentation.h"

namespace {

// Vehicle sound slot 27, "click.wav".
constexpr int32_t sound_slot_click = 27;
// Scene sound 7, "beep": a guided weapon holds a lock.
constexpr int32_t scene_sound_beep = 7;

// Splits stores.cfg into tokens at blanks, tabs and line ends, so line breaks carry no meaning. It
// borrows the file; load_stores opens and closes it.
struct stores_reader {
  FILE* f;
  // False means the file ended before a token began, and `out` is then left as it was. A token too
  // long for the buffer is cut to fit but read to its end, so the next call starts at the next
  // token.
  bool next(char (&out)[weapon_token_size]) {
    int c = std::fgetc(f);
    while (c != EOF && (c == ' ' || c == '\t' || c == '\r' || c == '\n')) c = std::fgetc(f);
    if (c == EOF) return false;
    size_t n = 0;
    while (c != EOF && !(c == ' ' || c == '\t' || c == '\r' || c == '\n')) {
      if (n + 1 < sizeof out) out[n++] = static_cast<char>(c);
      c = std::fgetc(f);
    }
    out[n] = 0;
    return true;
  }
};

bool water_station(const weapon& w) { return w.water_drop || w.water_cannon || w.water_bomb; }

}  // namespace

bool weapon_number(const char* token, float* out);

// selected_station is 1-based with 0 for none, so station 1 is weapon_stations[0]. A number
// outside the filled stations gives null, and callers must test for it.
weapon* vehicle::selected_weapon() const {
  if (selected_station < 1 || selected_station > std::min(station_count, vehicle_station_capacity)) return nullptr;
  return weapon_stations[static_cast<size_t>(selected_station - 1)];
}

// Reads a count and one skipped token, then eight tokens an entry: the name, three pairs of a
// skipped token and a number, and a closing skipped token. False only if the file does not open;
// skipped entries still give true.
bool vehicle::load_stores() {
  char path[vehicle_folder_size + 32];
  std::snprintf(path, sizeof path, "vehicles\\%s\\stores.cfg", vehicle_name);
  FILE* f = fs_fopen(path, "rb");
  if (!f) return false;
  stores_reader r{f};
  char token[weapon_token_size];
  float number = 0;
  int32_t count = 0;
  // Clamped before the conversion to an integer; a first token that is not a number leaves the
  // count at 0 and so no stations.
  if (r.next(token) && weapon_number(token, &number)) count = static_cast<int32_t>(std::clamp(number, 0.0f, 24.0f));
  r.next(token);
  station_count = 0;
  for (int32_t i = 0; i < count; ++i) {
    char station_name[weapon_token_size];
    if (!r.next(station_name)) break;
    vec3 offset;
    bool numbers = true;
    for (float* c : {&offset.x, &offset.y, &offset.z}) {
      r.next(token);
      // A bad number only marks the entry. Reading goes on through all its tokens, so that the
      // next entry still starts at its name.
      if (!r.next(token) || !weapon_number(token, c)) numbers = false;
    }
    r.next(token);
    // The name becomes a folder under "weapons": one plain name, short
    // enough for the field, or the entry is skipped.
    if (!is_safe_file_name(station_name) || std::strlen(station_name) >= weapon_name_size || !numbers) {
      g_app.log_message("Skipped station %s in %s", station_name, path);
      continue;
    }
    auto* w = new (std::nothrow) weapon;
    if (!w) break;
    std::snprintf(w->name, sizeof w->name, "%s", station_name);
    w->station_offset = offset;
    // A scale factor of 0 means unscaled. With 2, an offset of 3 along an axis becomes 6 and the
    // weapon's own scale doubles.
    if (scale_factor != 0) {
      w->station_offset = offset * scale_factor;
      w->scale *= scale_factor;
    }
    // A weapon that fails to load takes no slot, so station numbers count loaded weapons, not file
    // entries: if the second of three fails, the third becomes station 2.
    if (!w->load(effects_frame)) {
      delete w;
      continue;
    }
    w->user_station = is_user_vehicle != 0;
    weapon_stations[static_cast<size_t>(station_count++)] = w;
  }
  std::fclose(f);
  return true;
}

// The vehicle owns its weapons. Every slot is cleared, not just the first station_count, and
// nulling them makes a second call harmless.
void vehicle::release_weapon_stations() {
  for (weapon*& w : weapon_stations) {
    delete w;
    w = nullptr;
  }
  station_count = 0;
  selected_station = 0;
}

void vehicle::select_next_weapon_station() {
  g_vehicle_neighbours.play_sound(*this, sound_slot_click, false);
  const int32_t n = std::clamp(station_count, 0, vehicle_station_capacity);
  // Steps through the stations and back to none: with 3 stations 0, 1, 2, 3, 0. With no stations
  // the remainder by 1 keeps it at 0.
  selected_station = (std::max(selected_station, 0) + 1) % (n + 1);
  char text[status_text_size];
  const weapon* w = selected_weapon();
  if (!w)
    std::snprintf(text, sizeof text, "No weapon selected");
  else if (w->idle)
    std::snprintf(text, sizeof text, "Empty station %d selected", selected_station);
  else
    std::snprintf(text, sizeof text, "%s station %d selected", w->name, selected_station);
  g_world.set_status_text(text);
}

void vehicle::fire_weapons(bool suspend_limit) {
  weapon* s = selected_weapon();
  if (!s) return;
  const uint8_t limited = g_app.limited_ammo;
  // The ammunition limit is global to the program, so it is lifted only for the shots below and
  // put back before returning.
  if (suspend_limit) g_app.limited_ammo = 0;
  const int32_t n = std::clamp(station_count, 0, vehicle_station_capacity);
  // Group 0 means ungrouped; any other number fires every station that shares it, the selected one
  // included.
  if (s->weapon_group != 0) {
    for (int32_t i = 0; i < n; ++i) {
      weapon* w = weapon_stations[static_cast<size_t>(i)];
      if (w && w->weapon_group == s->weapon_group) w->fire();
    }
  } else if (!s->in_flight) {
    s->fire();
  }
  weapon_fired = 1;
  g_app.limited_ammo = limited;
}

void vehicle::announce_weapon_ready() {
  if (g_world.now_ms < next_lock_check) return;
  // Set before the tests below, so the search over the vehicles runs at most once a second
  // whatever its outcome.
  next_lock_check = g_world.now_ms + 1000;
  weapon* s = selected_weapon();
  if (!s || !s->weapon_guided || s->in_flight) return;
  float best = 0.5f;
  const int32_t n = g_scene.present_vehicle_count();
  for (int32_t i = 0; i < n; ++i) {
    vehicle* v = g_scene.vehicles[static_cast<size_t>(i)];
    if (!v || v == this || v->crashed || !v->frame) continue;
    s->try_lock_target(v->frame, &best);
  }
  if (g_scene.own_vehicle == this && s->target) {
    g_world.play_sound(scene_sound_beep, 0);
    // last_lock_announcement moves on with every beep, about 1000 ms apart, so a held lock is
    // spoken once. The words come again only after more than 3 s without a beep.
    if (g_world.now_ms - last_lock_announcement > 3000) g_speech.speak("Weapon Locked and Ready");
    last_lock_announcement = g_world.now_ms;
  }
}

// Each call takes at most one step: with no station selected it picks one that bears on the
// target, otherwise it fires one shot or gives up. auto_target_index is 1-based, and 0 ends the
// attack.
void vehicle::update_weapon_target() {
  const int32_t vehicles = g_scene.present_vehicle_count();
  if (auto_target_index < 1 || auto_target_index > vehicles) {
    auto_target_index = 0;
    auto_shots_left = 0;
    return;
  }
  vehicle* t = g_scene.vehicles[static_cast<size_t>(auto_target_index - 1)];
  const int32_t n = std::clamp(station_count, 0, vehicle_station_capacity);
  if (weapon* s = selected_weapon()) {
    if (g_world.now_ms < next_auto_shot) return;
    if (s->idle) {
      selected_station = 0;
      return;
    }
    if (s->in_flight) return;
    // Tested after the in-flight check, so the attack is not dropped while the weapon is still
    // flying. A budget of 3 shots runs 2, 1, 0, and the next due call ends here.
    if (auto_shots_left <= 0 || !t || t->crashed || !t->frame) {
      auto_target_index = 0;
      auto_shots_left = 0;
      return;
    }
    if (!s->target_in_arc(t->frame)) {
      selected_station = 0;
      return;
    }
    s->target = t->frame;
    s->aim_at_target();
    s->fire();
    weapon_fired = 1;
    auto_shots_left = std::max(0, auto_shots_left - 1);
    next_auto_shot = g_world.now_ms + (s->rapid_fire ? 200 : 1000);
    return;
  }
  if (t && t->frame) {
    for (int32_t i = 0; i < n; ++i) {
      weapon* w = weapon_stations[static_cast<size_t>(i)];
      if (!w || !w->target_in_arc(t->frame)) continue;
      selected_station = i + 1;
      w->target = t->frame;
      w->aim_at_target();
      // At the intervals set above, 30 rapid shots take at least 5.8 s and 3 single ones at least
      // 2 s.
      auto_shots_left = w->rapid_fire ? 30 : 3;
      break;
    }
  }
  // Delays the first shot by a second after a station is picked. The search itself does not wait
  // for it and repeats each call until a station bears.
  next_auto_shot = g_world.now_ms + 1000;
}

// Weapons keep plain pointers to target frames, so a frame about to go must be passed here first.
// A null argument changes nothing.
void vehicle::forget_weapon_target(const frame_node* gone) {
  for (weapon* w : weapon_stations)
    if (w && gone && w->target == gone) w->target = nullptr;
}

void update_weapons(vehicle& v) {
  if (v.selected_station) v.announce_weapon_ready();
  // Names the vehicle whose stations are stepping until it is set back to -1 below; a return added
  // in between would leave it standing.
  g_world.shooter_index = v.vehicle_index;
  const int32_t n = std::clamp(v.station_count, 0, vehicle_station_capacity);
  weapon* selected = v.selected_weapon();
  if (v.replay_on || v.remote_driven) {
    if (selected) selected->slew_turret();
    for (int32_t i = 0; i < n; ++i)
      if (weapon* w = v.weapon_stations[static_cast<size_t>(i)]) w->update();
  } else {
    if (v.auto_target_index) {
      if (selected) selected->slew_turret();
    } else if (selected && g_scene.own_vehicle == &v) {
      const vec3 view = g_scene.world_forward();
      for (int32_t i = 0; i < n; ++i) {
        weapon* w = v.weapon_stations[static_cast<size_t>(i)];
        // The view aims the selected station and, if it has a nonzero group, the others of that
        // group.
        if (!w || (w != selected && (selected->weapon_group == 0 || w->weapon_group != selected->weapon_group))) continue;
        w->aim_along(view);
        w->slew_turret();
      }
    }
    float rounds = 0, loaded = 0;
    for (int32_t i = 0; i < n; ++i) {
      weapon* w = v.weapon_stations[static_cast<size_t>(i)];
      if (!w) continue;
      w->update();
      if (water_station(*w)) {
        rounds += static_cast<float>(w->rounds_fired);
        loaded += static_cast<float>(w->max_rounds);
      }
    }
    // Water weight falls with the rounds fired: 8 rounds loaded and 2 fired leave 6/8 of
    // water_mass. The test also keeps the division from a zero total. Mass and total_weight change
    // together because model_tail works out the load factor from both.
    if (loaded > 0 && g_app.limited_ammo) {
      v.water_load = v.water_mass * (loaded - rounds) / loaded;
      if (v.main_element) v.main_element->mass = v.mass + v.water_load;
      v.total_weight = (v.mass + v.water_load) * 9.81f;
    }
    if (v.auto_target_index) v.update_weapon_target();
  }
  g_world.shooter_index = -1;
  // The stations' frames (turrets, barrels, streams) step here; the
  // vehicle's own emitters beside them step with the vehicle's effects.
  for (int32_t i = 0; i < n; ++i)
    if (weapon* w = v.weapon_stations[static_cast<size_t>(i)])
      if (w->base_frame) w->base_frame->update();
  if (v.ejector && v.ejector->landed) v.eject();
}
