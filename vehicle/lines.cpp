// The vehicle's lines: the tow cable and the hook, the arresting catch on
// another vehicle's deck, the sixteen dock and anchor lines of the dock-flag
// word, and letting go of them. Lines hold other vehicles' nodes and world
// objects through references: a tied object or a removed vehicle's node
// that is destroyed unties the line.
#include <algorithm>
#include <cmath>

#include "app/globals.h"
#include "dynamics/rigid_body.h"
#include "scene/scene.h"
#include "scene/scene_services.h"
#include "scene_graph/frame.h"
#include "scene_graph/hierarchy.h"
#include "scene_graph/mesh.h"
#include "scene_graph/owned_frames.h"
#include "vehicle/lines.h"
#include "vehicle/vehicle.h"
#include "vehicle/vehicle_state.h"

namespace {

// Scene sound 5, "sounds\check.wav"; vehicle slot 8, "chuter.wav".
constexpr int32_t check_sound = 5;
constexpr int32_t sound_slot_chuter = 8;
// Dock-flag word: lines 0-3 dock the boat, 4-7 lower the hook, bit 16
// freezes the main element; nothing above it has a meaning.
constexpr int32_t dock_bits = 0xF;
constexpr int32_t hook_bits = 0xF0;
constexpr int32_t frozen_bit = 0x10000;
constexpr int32_t dock_word_bits = 0x1FFFF;
// A dock line reaches for land or a quay up to this far away, m.
constexpr float quay_reach = 50.0f;
// The anchor mesh is drawn for a 10 m boat and grows with the root of the size.
constexpr float anchor_model_size = 10.0f;
// A dock line holds with one weight per metre, damps with a tenth of that
// and slips above a tenth of the weight.
constexpr float dock_damping_share = 0.1f;
constexpr float dock_slip_share = 0.1f;

// Right and forward factors of each line's direction from its dock point.
constexpr float line_right[vehicle_dock_capacity] = {-1.5f, 1.5f, -1.5f, 1.5f, -1.5f, 1.5f, -1.5f, 1.5f,
                                                     0,     0,    -0.2f, 0.2f, -1,    1,    -1,    1};
constexpr float line_forward[vehicle_dock_capacity] = {1.5f, 1.5f, -1.5f, -1.5f, -1.5f, -1.5f, 1.5f, 1.5f,
                                                       0.2f, -0.2f, 0.2f, 0.2f,  -1.5f, -1.5f, 1.5f, 1.5f};

void check_sound_once() { g_world.play_sound(check_sound, 0); }

// The end of a dock line put out at the sea level with no land in reach: it
// sinks to the ground below it, the sea floor, and stays on it. One the
// dock page has set floating rides on the sea instead, and one put back
// where a situation stored it stays there.
struct sinking_anchor : mesh {
  bool settles = true;
  void update() override {
    if (active && settles && !floating) {
      float ground = 0;
      // The height goes into the local translation as it comes: the
      // anchors hang under the unrotated root of the objects at the origin.
      g_world.ground_altitude(world.m[3][0], world.m[3][2], &ground);
      local.m[3][1] = ground;
      update_world();
    }
    mesh::update();
  }
};

void untie(rigid_body* line) {
  if (!line) return;
  line->attached_frame = nullptr;
  line->attached_body = nullptr;
}

// A plain mesh tied to a line belongs to it: it goes with the line.
void remove_if_mesh(frame* f) {
  if (f && f->type == frame_type_mesh) f->remove_pending = true;
}

vehicle* deck_vehicle() {
  const int32_t i = g_world.deck_vehicle - 1;
  if (i < 0 || i >= g_scene.present_vehicle_count()) return nullptr;
  return g_scene.vehicles[static_cast<size_t>(i)];
}

vec3 node_position(const rigid_body& n) { return {n.world.m[3][0], n.world.m[3][1], n.world.m[3][2]}; }

}  // namespace

void tie_line_to_frame(rigid_body* line, frame* f) {
  if (!line) return;
  line->attached_body = nullptr;
  line->attached_frame = f;
}

void hold_line_end(frame* end) {
  if (!end) return;
  end->floating = false;
  if (auto* anchor = dynamic_cast<sinking_anchor*>(end)) anchor->settles = false;
}

void vehicle::attach_hook() {
  vehicle* deck = deck_vehicle();
  if (!hook_cable || !deck || deck == this || !deck->tow_cable) return;
  const vec3 offset = node_position(*deck->tow_cable) - node_position(*hook_cable);
  release_cable(true);
  deck->release_cable(true);
  rigid_body& cable = *deck->tow_cable;
  cable.attached_frame = nullptr;
  cable.attached_body = hook_cable;
  cable.pays_out = true;
  cable.line_max_force = total_weight;
  cable.rest_length = vec3_length(offset);
  deck->hook_down = 1;
  g_vehicle_neighbours.play_sound(*this, sound_slot_chuter, false);
  g_world.set_status_text("Hook Attached");
  hook_attached = 1;
}

bool vehicle::release_cable(bool try_hook) {
  if (tow_cable && tow_cable->attached_frame) {
    remove_if_mesh(tow_cable->attached_frame);
    g_world.set_status_text("Cable released");
    check_sound_once();
    untie(tow_cable);
    hook_down = 0;
    return true;
  }
  if (tow_cable && tow_cable->attached_body) {
    g_world.set_status_text("Cable released");
    check_sound_once();
    untie(tow_cable);
    hook_down = 0;
    return true;
  }
  if (hook_cable && hook_cable->attached_body) {
    g_world.set_status_text("Cable released");
    check_sound_once();
    untie(hook_cable);
    hook_down = hook_attached = 0;
    return true;
  }
  if (try_hook) return release_hook();
  apply_dock_flags(0);
  hook_down = hook_attached = 0;
  return false;
}

bool vehicle::release_hook() {
  if (hook_cable) {
    const int32_t n = g_scene.present_vehicle_count();
    for (int pass = 0; pass < 2; ++pass)
      for (int32_t i = 0; i < n; ++i) {
        vehicle* w = g_scene.vehicles[static_cast<size_t>(i)];
        if (!w) continue;
        rigid_body* theirs = pass == 0 ? w->tow_cable : w->hook_cable;
        if (!theirs || theirs->attached_body != hook_cable) continue;
        untie(theirs);
        w->hook_down = w->hook_attached = 0;
        g_world.set_status_text("Cable released");
        check_sound_once();
        untie(pass == 0 ? tow_cable : hook_cable);
        hook_down = hook_attached = 0;
        return true;
      }
    if (hook_cable->attached_frame) {
      remove_if_mesh(hook_cable->attached_frame);
      g_world.set_status_text("Hook released");
      check_sound_once();
      untie(hook_cable);
      hook_attached = 0;
      return true;
    }
  }
  apply_dock_flags(0);
  hook_down = hook_attached = 0;
  return false;
}

void vehicle::lower_hook() {
  release_cable(false);
  apply_dock_flags(1 << 8);
  parking_brake = 0;
  hook_down = 1;
  auto_pilot_on = 0;
  clear_controls();
  check_sound_once();
}

void vehicle::toggle_hook() {
  if (docked) {
    docked = 0;
    refresh_dock_lines();
    g_world.set_status_text("Boat is undocked");
    check_sound_once();
    return;
  }
  const bool was_down = hook_down != 0;
  if (release_cable(true)) return;
  hook_down = was_down ? 0 : 1;
  g_world.set_status_text(hook_down ? "Hook Down" : "Hook Up");
  check_sound_once();
}

void vehicle::refresh_dock_lines() { apply_dock_flags(docked ? (dock_flags | dock_bits) : (dock_flags & hook_bits)); }

void vehicle::reattach_camera_if_own() {
  if (g_scene.parent && g_scene.own_vehicle == this) g_scene.attach_camera(true);
}

void vehicle::apply_dock_flags(int32_t flags) {
  // Words come from situation files too: only the bits with a meaning.
  flags &= dock_word_bits;
  docked = (flags & dock_bits) ? 1 : 0;
  hook_down = (flags & hook_bits) ? 1 : 0;
  if (main_element) main_element->frozen = (flags & frozen_bit) != 0;
  dock_flags = flags;

  float half_length = 0, half_width = 0;
  if (model) {
    half_length = 0.5f * (model->box_max.z - model->box_min.z);
    half_width = 0.5f * (model->box_max.x - model->box_min.x);
  }
  const surface_services& s = g_surface_services;
  for (int32_t i = 0; i < vehicle_dock_capacity; ++i) {
    rigid_body*& line = dock_lines[static_cast<size_t>(i)];
    const bool wanted = (flags >> i) & 1;
    if (wanted == (line != nullptr)) continue;
    if (!wanted) {
      remove_if_mesh(line->attached_frame);
      untie(line);
      rigid_body::detach_and_delete(&line);
      check_sound_once();
      continue;
    }
    if (!main_element || !frame || !g_scene.objects) continue;
    const vec3 point = dock_points[static_cast<size_t>(i)];
    const vec3 origin = model ? model->world_position() : frame->world_position();
    vec3 turned;
    transform_direction(&turned, point, frame->world);
    vec3 end = origin + turned;
    const vec3 d = line_right[i] * frame->world_right() + line_forward[i] * frame->world_forward();
    end.y = g_world.water_level - g_world.origin_offset.y;
    const float ground = s.ground_altitude(end.x, end.z);
    surface_hit hit;
    bool grounded = true;
    if (ground > end.y || ((anchor_lines >> i) & 1)) {
      end.y = ground;
      end = end + d * half_length;
    } else if (s.ray_hits_height_grids(d, end, &hit) && hit.value < quay_reach) {
      const vec3 at = end + d * hit.value;
      float height = s.ground_altitude(at.x, at.z);
      vec3 normal;
      s.detail_height_at(at.x, at.z, &height, no_reference_height, &normal);
      end = end + d * (hit.value + 1);
      end.y = height;
    } else {
      grounded = false;
      end = end + d * half_width;
    }

    mesh* anchor = nullptr;
    if (grounded) {
      if (create_mesh(g_scene.objects, &anchor) != S_OK) anchor = nullptr;
    } else {
      sinking_anchor* sinking = nullptr;
      if (create_owned_frame(g_scene.objects, &sinking) == S_OK) anchor = sinking;
    }
    if (!anchor) continue;
    anchor->set_name("dock anchor");
    // The boat's own: it goes with the line and is no object of the scenery.
    anchor->not_saved = true;
    anchor->load("common\\anchor.x");
    anchor->set_position(end.x, end.y, end.z);
    const float scale = std::max(1.0f, std::sqrt(std::max(model_size, 0.0f) / anchor_model_size));
    anchor->scale_by(scale, scale, scale);
    anchor->update_world();

    const float up = model_frame ? model_frame->local_y() : 0.0f;
    const float ahead = model_frame ? model_frame->local_z() : 0.0f;
    line = main_element->add_point(point.x, point.y + up, point.z + ahead, element_cable, "dock_cable");
    if (!line) {
      anchor->remove_pending = true;
      continue;
    }
    line->pays_out = false;
    line->line_stiffness = total_weight;
    line->line_damping = dock_damping_share * total_weight;
    line->line_max_force = dock_slip_share * total_weight;
    line->not_saved = true;
    tie_line_to_frame(line, anchor);
    line->update_world(nullptr);
    line->rest_length = vec3_length(anchor->world_position() - node_position(*line));
    check_sound_once();
  }
}
