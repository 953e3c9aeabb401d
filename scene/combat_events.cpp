// What a shot or a blast hits, and what follows: damage on frames, broken
// emplacements, destroyed objects, crashed vehicles and their kills, armed
// vessels that turn against the shooter, and the messages that tell the
// user, shown on the status line and spoken.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/globals.h"
#include "app/utilities.h"
#include "dynamics/rigid_body.h"
#include "effects/ground_weapon.h"
#include "effects/weapon.h"
#include "scene_graph/mesh.h"
#include "vehicle/vehicle.h"

namespace {

// A placed object is a plain frame over a model that other copies share:
// the destroyed copy alone gets the broken model, in its own place.
bool swap_shared_model(frame* holder, const char* broken) {
  frame* shared = nullptr;
  for (int32_t i = 0; i < holder->child_count && !shared; ++i)
    if (holder->children[i] && holder->children[i]->share_count >= 1) shared = holder->children[i];
  if (!shared) return false;
  mesh* m = nullptr;
  if (new_mesh(&m) != S_OK || !m) return false;
  if (!m->load(broken)) {
    delete_mesh(m);
    return false;
  }
  // Taking a shared child off its holder leaves its own parent, if any, as
  // it was: the holder was never that.
  frame* own_parent = shared->parent;
  holder->remove_child(shared);
  shared->parent = own_parent;
  if (own_parent) shared->update_world();
  --shared->share_count;
  holder->add_child(m);
  return true;
}

void tell(const char* format, const char* name) {
  // Long names are cut by the status line, not here.
  char text[2 * status_text_size + 64];
  std::snprintf(text, sizeof text, format, name);
  text[status_text_size - 1] = 0;
  g_world.set_status_text(text);
  g_speech.speak(text);
}

// Damage added to a frame's counter; held at the largest count instead of
// wrapping when a frame is shot for ever.
void add_damage(frame* f, float amount) {
  const double sum = static_cast<double>(f->damage) + static_cast<double>(amount);
  f->damage = static_cast<int32_t>(std::clamp(sum, double(INT32_MIN), double(INT32_MAX)));
}

vehicle* shooter() {
  const int32_t s = g_world.shooter_index;
  if (s < 0 || s >= g_scene.present_vehicle_count()) return nullptr;
  return g_scene.vehicles[static_cast<size_t>(s)];
}

void vessel_reaction(vehicle& t) {
  vehicle* s = shooter();
  if (!s || t.is_user_vehicle || t.station_count < 1 || t.enemy != 0) return;
  if (t.type != vehicle_car && t.type != vehicle_boat && t.type != vehicle_submarine) return;
  if (!scene_proxie::are_hostile(t.axis_allied, s->axis_allied)) {
    tell("%s stop shooting, we are on the same side !", s->vehicle_name);
    return;
  }
  t.horn_until = g_world.now_ms + 1000;
  t.horn_on = 1;
  t.enemy = g_world.shooter_index + 1;
  t.selected_station = 0;
  tell("%s declared war", t.vehicle_name);
}

void count_kill() {
  if (vehicle* s = shooter()) s->kill_count += 1;
}

ground_weapon* mount_of(frame* f) {
  for (; f; f = f->parent)
    if (f->type == frame_type_ground_weapon) return static_cast<ground_weapon*>(f);
  return nullptr;
}

}  // namespace

bool scene_proxie::shoot_ray(vec3 direction, vec3 origin, float damage, float* distance, bool* destroyed) {
  if (destroyed) *destroyed = false;
  frame* hit = nullptr;
  for (frame* root : {g_scene.objects, g_scene.anchors, g_scene.transps}) {
    if (root && root->intersect_ray(direction, origin, &hit, distance) && hit) break;
    hit = nullptr;
  }
  if (!hit) {
    const int32_t n = g_scene.present_vehicle_count();
    for (int32_t i = 0; i < n; ++i) {
      vehicle* v = g_scene.vehicles[static_cast<size_t>(i)];
      if (!v || i == shooter_index || v->crashed || !v->model_frame) continue;
      frame* part = nullptr;
      if (!v->model_frame->intersect_ray(direction, origin, &part, distance)) continue;
      vessel_reaction(*v);
      if (frame* body = v->frame) {
        add_damage(body, 0.2f * damage);
        if (static_cast<float>(body->damage) > body->radius) {
          v->crash(3.0f);
          tell("%s exploded", v->vehicle_name);
          count_kill();
        }
      }
      return true;
    }
    last_hit_frame = nullptr;
    return false;
  }
  // The walk starts at the frame the ray met: a laser that meets an
  // emplacement's own models breaks the emplacement. A mount whose weapon
  // is out of use passes the hit on to the mounts above it.
  ground_weapon* g = mount_of(hit);
  for (; g; g = mount_of(g->parent)) {
    if (g->weapon && g->weapon == firing_weapon) return false;
    if (g->weapon && !g->weapon->idle) break;
  }
  if (g) {
    add_damage(g, 0.2f * damage);
    if (static_cast<float>(g->damage) > g->radius) {
      g->set_broken();
      tell("%s was hit", g->name);
      if (destroyed) *destroyed = true;
    }
  } else {
    add_damage(hit, 0.2f * damage);
    if (static_cast<float>(hit->damage) > hit->radius) {
      hit->active = false;
      if (destroyed) *destroyed = true;
    }
  }
  last_hit_frame = hit;
  return true;
}

bool scene_proxie::hit_scenery_object(vec3 p, float damage) {
  frame* hit = nullptr;
  if (!g_scene.anchors || !g_scene.anchors->hit_point(p.x, p.y, p.z, &hit) || !hit) return false;
  if (ground_weapon* g = mount_of(hit)) {
    if (g->weapon && g->weapon == firing_weapon) return false;
    if (!g->weapon || g->weapon->idle) return true;
    add_damage(g, damage);
    if (static_cast<float>(g->damage) > g->radius) {
      g->set_broken();
      tell("%s was hit", g->name);
    }
    return true;
  }
  if (!(hit->radius > 0 && hit->radius < 100)) return true;
  add_damage(hit, damage);
  if (static_cast<float>(hit->damage) <= hit->radius) return true;
  char file[frame_name_size];
  std::snprintf(file, sizeof file, "%s", hit->name);
  bool replaced = false;
  char broken[frame_name_size];
  std::snprintf(broken, sizeof broken, "%s", hit->name);
  if (utilities::find_broken_variant(broken)) {
    if (hit->type == frame_type_mesh) {
      auto* m = static_cast<mesh*>(hit);
      m->release();
      replaced = m->load(broken);
    } else {
      replaced = swap_shared_model(hit, broken);
    }
  }
  if (!replaced) hit->active = false;
  destroyed_frame = hit;
  const char* slash = std::strrchr(file, '\\');
  char shown[frame_name_size];
  std::snprintf(shown, sizeof shown, "%s", slash ? slash + 1 : file);
  if (char* dot = std::strrchr(shown, '.')) *dot = 0;
  tell("%s exploded", shown);
  return true;
}

bool scene_proxie::hit_vehicles_near(vec3 point, vec3 direction, float damage) {
  const int32_t n = g_scene.present_vehicle_count();
  const vec3 along = vec3_normalize(direction);
  for (int32_t i = 0; i < n; ++i) {
    vehicle* v = g_scene.vehicles[static_cast<size_t>(i)];
    if (!v || i == shooter_index || !v->frame) continue;
    frame* body = v->frame;
    const vec3 at = body->world_position();
    const float d = vec3_length(at - point);
    if (d < 5 * body->radius) vessel_reaction(*v);
    if (!(d < body->radius + hit_margin)) continue;
    const float e = vec3_length(vec3_cross(at - point, along));
    if (!(e < body->radius)) continue;
    const float sea = water_level - origin_offset.y;
    if (point.y < sea && v->main_element) v->main_element->velocity.y += damage / std::max(v->boat_length, 1.0f);
    add_damage(body, damage);
    if (static_cast<float>(body->damage) <= body->radius) {
      if (damage > 1) {
        v->crash_effects(3.0f);
        tell("%s was hit", v->vehicle_name);
      }
    } else {
      v->crash(3.0f);
      tell("%s exploded", v->vehicle_name);
      if (!v->ejector && !v->is_user_vehicle) v->eject();
      count_kill();
    }
    return true;
  }
  return false;
}
