// Sails: the main sail and jib trimmed to the apparent wind or sailed by
// hand, the spinnaker set and struck with the wind, the share of each
// sail's force that drives the boat, and the drawn sail variants for the
// side each sail stands on. Angles in radians from the centre line; the
// sign gives the side.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "dynamics/rigid_body.h"
#include "scene_graph/frame.h"
#include "vehicle/vehicle.h"
#include "vehicle/vehicle_state.h"

namespace {

constexpr float pi = 3.14159265f;
constexpr float half_pi = 1.5707963f;
// Slots of the selected cockpit control: the main sail and jib sheets.
constexpr int32_t control_main_sheet = 31;
constexpr int32_t control_jib_sheet = 32;
// Automatic trim keeps the sails this much closer to the centre line than
// the apparent wind.
constexpr float trim_margin = 0.2f;
// The spinnaker is wanted with the wind within about 37 degrees of dead
// astern.
constexpr float spinnaker_wind = -0.8f;
// Sails flutter head to wind: in more than 5 m/s of wind within 0.25 rad
// of the bow.
constexpr float flutter_wind = 5.0f;
constexpr float flutter_angle = 0.25f;
constexpr int32_t sound_slot_chute_release = 8;
constexpr int32_t sound_slot_flutter = 23;

// Part slots of the drawn sails.
constexpr int32_t main_first_slot = 101;
constexpr int32_t jib_first_slot = 113;
constexpr int32_t spinnaker_slot = 125;

float limited(float angle, float least, float most) {
  return vehicle_sign(angle) * std::min(std::max(std::fabs(angle), least), most);
}

// A sail eased beyond the wind, or standing to windward, collapses.
void manual_rule(float& angle, float sideslip) {
  if (std::fabs(angle) > std::fabs(sideslip)) angle = 0;
  if (sideslip * angle > 0) angle = 0;
}

void trim_towards(float& angle, float target, float rate) {
  if (target * angle < 0) angle = -angle;
  angle += (target - angle) * rate;
}

float drive_of(const rigid_body* sail, const vehicle& v) {
  if (!sail || !v.model_frame) return 0;
  return vec3_dot(sail->force, v.model_frame->world_forward()) / std::max(vec3_length(sail->force), 1.0f);
}

// Group of twelve slots: three either side, three to one side, three to
// the other, three furled.
void show_sail(vehicle& v, int32_t first, float set, float side) {
  const bool furled = set == 0;
  for (int32_t i = 0; i < 3; ++i) {
    v.set_part_visible(first + 9 + i, furled);
    v.set_part_visible(first + i, !furled);
    v.set_part_visible(first + 3 + i, !furled && side > 0);
    v.set_part_visible(first + 6 + i, !furled && side <= 0);
  }
}

void play(vehicle& v, int32_t slot) { g_vehicle_neighbours.play_sound(v, slot, false); }

}  // namespace

void vehicle::trim_sails(bool automatic) {
  if (!has_sails) return;
  if (automatic && selected_control != control_main_sheet && selected_control != control_jib_sheet) {
    const float t = std::min(std::max(std::fabs(sideslip) - trim_margin, 0.0f), half_pi);
    const float target = -t * vehicle_sign(sideslip);
    trim_towards(main_sail_angle, target, relax_rate);
    trim_towards(jib_sail_angle, target, relax_rate);
    if (part_slots[spinnaker_slot]) {
      const bool wanted = std::cos(sideslip) < spinnaker_wind;
      if (wanted != (spinnaker_up != 0)) {
        spinnaker_up = spinnaker_up ? 0 : 1;
        toggle_spinnaker();
      }
    }
  } else if (std::fabs(sideslip) < half_pi) {
    if (selected_control != control_main_sheet) manual_rule(main_sail_angle, sideslip);
    if (selected_control != control_jib_sheet) manual_rule(jib_sail_angle, sideslip);
  }
  main_sail_angle = limited(main_sail_angle, almin_sailb, almax_sailb);
  jib_sail_angle = limited(jib_sail_angle, almin_sails, almax_sails);
  spinnaker_angle += (wrap_angle(pi - sideslip) - spinnaker_angle) * relax_rate;
  if (main_sail_element) main_sail_drive = drive_of(main_sail_element, *this);
  if (jib_element) jib_sail_drive = drive_of(jib_element, *this);
  if (airspeed > flutter_wind && std::fabs(sideslip) < flutter_angle && std::max(main_sail, jib_sail) > 0)
    play(*this, sound_slot_flutter);
}

void vehicle::apply_sail_states() {
  if (!has_sails) return;
  if (element_count == 0) {
    if (main_sail_element) main_sail_element->lift_factor = main_sail;
    if (jib_element) jib_element->lift_factor = jib_sail;
    if (spin_element) spin_element->active = spinnaker_up != 0;
  } else {
    const int32_t count = std::min(element_count, vehicle_element_capacity);
    for (int32_t i = 0; i < count; ++i) {
      rigid_body* e = element_list[static_cast<size_t>(i)];
      if (!e) continue;
      if (e->control == control_main) e->lift_factor = main_sail;
      if (e->control == control_jib) e->lift_factor = jib_sail;
      if (e->control == control_spin) e->active = spinnaker_up != 0;
    }
  }
  show_sail(*this, main_first_slot, main_sail, wrap_angle(sideslip + pi + main_sail_angle));
  show_sail(*this, jib_first_slot, jib_sail, wrap_angle(sideslip + pi + jib_sail_angle));
}

void vehicle::toggle_spinnaker() {
  set_part_visible(spinnaker_slot, spinnaker_up != 0);
  // The spinnaker's part turns about its own vertical axis from rest.
  if (frame_node* f = part_slots[spinnaker_slot])
    f->local = mat4_multiply(mat4_rotation_yaw_pitch_roll(spinnaker_angle, 0, 0), part_rest_matrices[spinnaker_slot]);
  play(*this, sound_slot_chute_release);
  jib_sail = spinnaker_up ? 0.0f : 1.0f;
  apply_sail_states();
}
