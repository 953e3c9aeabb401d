// The vehicle's one entry point per frame: a remote vehicle follows the
// records it receives, a replayed one its recording, every other one is
// simulated (autopilot, script, state, controller, model); around that the
// motion cues, effects, sails, crash checks, presentation, weapons and the
// track recorder. Also the finishing steps every built-in model runs.
#include <algorithm>
#include <cmath>

#include "app/globals.h"
#include "devices/sound_manager.h"
#include "dynamics/rigid_body.h"
#include "effects/sprinkle.h"
#include "panels/panel.h"
#include "scene_graph/frame.h"
#include "vehicle/autopilot.h"
#include "vehicle/model_elements.h"
#include "vehicle/vehicle.h"
#include "vehicle/vehicle_models.h"
#include "vehicle/vehicle_presentation.h"
#include "vehicle/vehicle_state.h"

namespace {

// The smoke emitters, particle systems and wakes hang under "smoke_frame",
// which hangs under no root the scene steps: their own steps (puffs rising
// and drifting, particles flying, wake segments spreading, fading and being
// laid) run here, once a vehicle step, after the vehicle has set their
// rates, switches and wash. An emitter that burns out is deleted. Flames
// and trails are animated by the effects step itself.
void step_particles(vehicle& v) {
  frame* effects = v.effects_frame;
  if (!effects) return;
  for (int32_t i = 0; i < effects->child_count;) {
    frame* c = effects->children[i];
    const bool stepped =
        c && (c->type == frame_type_smoke || c->type == frame_type_wake || dynamic_cast<sprinkle*>(c));
    if (stepped && c->remove_pending) {
      delete_frame(c);
      continue;
    }
    if (stepped) c->update();
    ++i;
  }
}

// Rates of the three load-factor filters that do not depend on [max_g], 1/s.
constexpr float wing_load_rate = 2.0f;
constexpr float load_rate = 5.0f;
constexpr float roll_lag_rate = 2.0f;
// Head motion: the eye dips with rising load and leans with the bank.
constexpr float head_dip_gain = 0.05f;
constexpr float head_lean_gain = 0.5f;
// The lean fades as the nose points up or down: off beyond about 53 degrees.
constexpr float lean_fade_limit = 0.8f;

void real_trim_sails(vehicle& v, bool automatic) { v.trim_sails(automatic); }
void real_script_step(vehicle& v) { v.script.step(v); }
void real_built_in_model(vehicle& v) { run_built_in_model(v); }
void real_panel_update(panel& p) { p.update(); }

void real_play_sound(vehicle& v, int32_t slot, bool restart) {
  if (slot < 0 || slot >= vehicle_sound_slot_count) return;
  sound_buffer* b = v.sound_buffers[static_cast<size_t>(slot)];
  if (!b) return;
  if (restart)
    g_sound.restart(b);
  else
    g_sound.play_once(b);
}

bool real_send_state(int32_t index, const void* record, int32_t size) {
  if (!record || size != static_cast<int32_t>(sizeof(vehicle_state_record))) return false;
  return g_netplay.send_vehicle_state(index, *static_cast<const vehicle_state_record*>(record));
}

constexpr vehicle_neighbours real_table{
    interpolate_remote,     play_replay,     update_effects,        real_trim_sails,
    update_level_of_detail, update_live_sounds, update_playback_sounds, update_weapons,
    record_track,           update_bow_wave,  real_panel_update,
    autopilot_step,         real_script_step, autopilot_controller, real_built_in_model,
    model_elements,         real_play_sound,  real_send_state,
};

// The longest simulated step a vehicle's own controls take, s: the longest
// frame the clock passes at the real rate. A longer simulated frame (a
// high rate, or a slow frame at a raised one) is cut into equal control
// steps no longer than this. The autopilot, the script, the state, the
// model with its dynamics, the sails and the crash checks run once a step,
// as they do at the real rate; the effects, sounds, weapons and the track
// once a frame. A loop the autopilot closes through the vehicle (the helm
// against the turn it measures, the lever against the speed) holds only
// while its step is short beside the vehicle's answer: with one step for
// the 1.6 s of a frame at x16 and 10 frames a second, a tug on its pods
// read its own spin backwards and turned on the spot. The points' surface
// and the bumpers' feelers are also queried again at every step.
constexpr float longest_control_step = 0.1f;
// The top rate over the clock's longest frame: 1024 steps.
constexpr float most_control_steps = 1024.0f;

// While it lives, the world's clock values are one control step's share of
// the frame; put back as it ends. A thousandth of a step over the length
// (the smoothing's float noise) counts as none.
class control_steps {
 public:
  control_steps()
      : frame_time_(g_world.frame_time),
        real_frame_time_(g_world.real_frame_time),
        sub_steps_(g_world.sub_steps),
        sub_step_(g_world.sub_step) {
    const float wanted = std::ceil(frame_time_ / longest_control_step - 1e-3f);
    count = std::isfinite(wanted) ? static_cast<int32_t>(std::clamp(wanted, 1.0f, most_control_steps)) : 1;
    if (count == 1) return;
    const float share = 1.0f / static_cast<float>(count);
    scene_proxie& w = g_world;
    w.control_steps = count;
    w.frame_time = frame_time_ * share;
    w.real_frame_time = real_frame_time_ * share;
    w.sub_steps = std::max(1, (sub_steps_ + count - 1) / count);
    w.sub_step = w.frame_time / static_cast<float>(w.sub_steps);
  }
  ~control_steps() {
    if (count == 1) return;
    scene_proxie& w = g_world;
    w.control_steps = 1;
    w.frame_time = frame_time_;
    w.real_frame_time = real_frame_time_;
    w.sub_steps = sub_steps_;
    w.sub_step = sub_step_;
  }
  control_steps(const control_steps&) = delete;
  control_steps& operator=(const control_steps&) = delete;

  int32_t count = 1;

 private:
  float frame_time_, real_frame_time_;
  int32_t sub_steps_;
  float sub_step_;
};

// A shown board's pass, whoever drives its vehicle: a board seen from
// outside (another vehicle's, or one the user left) writes read-outs of its
// own vehicle's values, and its dials must stand at the same values. The
// navaid beams show what the user's radios receive: another vehicle's pass
// leaves the tuned beacons as the user's boards found them.
void update_shown_panel(vehicle& v) {
  panel* p = v.panel;
  if (!p || !p->frame || !p->frame->active || !p->frame->visible) return;
  const vehicle_neighbours& n = g_vehicle_neighbours;
  if (v.is_user_vehicle) {
    n.panel_update(*p);
    return;
  }
  scene_proxie& w = g_world;
  const int32_t adf = w.tuned_adf, ils = w.tuned_ils, vor = w.tuned_vor;
  const float course = w.vor_course;
  n.panel_update(*p);
  w.tuned_adf = adf;
  w.tuned_ils = ils;
  w.tuned_vor = vor;
  w.vor_course = course;
}

void presentation(vehicle& v, void (*sounds)(vehicle&)) {
  const vehicle_neighbours& n = g_vehicle_neighbours;
  if (v.is_visible) {
    update_shown_panel(v);
    n.update_level_of_detail(v);
    sounds(v);
  } else if (v.frame && g_world.max_objects_dist > v.frame->camera_distance) {
    sounds(v);
  } else {
    v.stop_sounds();
  }
}

}  // namespace

vehicle_neighbours g_vehicle_neighbours = real_table;

const vehicle_neighbours& real_vehicle_neighbours() { return real_table; }

void vehicle::update() {
  const vehicle_neighbours& n = g_vehicle_neighbours;
  water_masked = (in_water && !inside_view && (g_app.hide_water || hide_water)) ? 1 : 0;
  if (panel && panel->frame) {
    const bool shown = inside_view || g_app.see_panel_outside || is_panel_outside;
    // A board switched on is drawn this frame, before any view test has
    // found it in sight (the picture left it unseen while it was off): it
    // counts as seen, so that its needles come to its values before its
    // read-outs are first drawn beside them.
    if (shown && !panel->frame->active) panel->frame->visible = true;
    panel->frame->active = shown;
  }

  if (remote_driven != 0) {
    n.interpolate_remote(*this);
    update_state(*this);
    update_motion_cues();
    n.update_effects(*this);
    n.trim_sails(*this, false);
    presentation(*this, n.update_playback_sounds);
    step_particles(*this);
    n.update_weapons(*this);
    n.record_track(*this);
    return;
  }
  if (replay_on) {
    n.play_replay(*this);
    update_state(*this);
    update_motion_cues();
    n.update_effects(*this);
    n.trim_sails(*this, false);
    presentation(*this, n.update_playback_sounds);
    step_particles(*this);
    n.update_weapons(*this);
    n.update_bow_wave(*this);
    return;
  }
  {
    const control_steps steps;
    // After a move of the floating origin the nodes' velocity estimates
    // wait for a step without one; only this frame's first step follows
    // the move. Kept waiting through the steps of a long frame, a hull's
    // points damped with their velocities of 100 s before and threw it
    // out of the water. Put back for the vehicles stepped after this one,
    // unless the vehicle's own reset cleared it meanwhile.
    bool origin_settled = false;
    for (int32_t i = 0; i < steps.count; ++i) {
      if (i == 1 && !g_world.no_origin_shift) {
        g_world.no_origin_shift = 1;
        origin_settled = true;
      }
      n.autopilot_step(*this);
      n.script_step(*this);
      update_state(*this, i == 0);
      if (type >= 0 && type < vehicle_type_count) {
        n.autopilot_controller(*this);
        if (element_count != 0)
          n.model_elements(*this);
        else
          n.built_in_model(*this);
      }
      update_motion_cues();
      n.trim_sails(*this, auto_sail_on != 0);
      check_crash(*this);
    }
    if (origin_settled && g_world.no_origin_shift) g_world.no_origin_shift = 0;
  }
  n.update_effects(*this);
  presentation(*this, n.update_live_sounds);
  step_particles(*this);
  n.update_weapons(*this);
  n.record_track(*this);
}

void vehicle::update_motion_cues() {
  // Real seconds: the cues follow what the user sees, and their rates (up
  // to 5 a second) would take a simulated frame of a high rate past the
  // step's stable range, growing each frame until the view frame is not a
  // number.
  const float dt = g_world.real_frame_time;
  wing_load_factor += wing_load_rate * (load_factor_raw - wing_load_factor) * dt;
  load_factor += load_rate * (load_factor_raw - load_factor) * dt;
  tint_load_factor += g_smoothing_rate * (load_factor_raw - tint_load_factor) * dt;
  float d = roll - roll_lagged;
  wrap_angle_tracking(d, roll_lagged);
  roll_lagged += roll_lag_rate * d * dt;
  if (!view_frame) return;
  const float nose_up = model_frame ? std::fabs(model_frame->world_forward().y) : 0.0f;
  const float k = std::max(0.0f, lean_fade_limit - nose_up);
  // The view keys and the viewpoint sliders move the viewpoint; it stays
  // within the vehicle, where the crew that follows it can stand.
  const vec3 at = held_view_place({view_frame->local_x(), view_frame->local_y(), view_frame->local_z()});
  view_frame->set_rotation(0, head_dip_gain * g_smoothing_rate * (load_factor - wing_load_factor),
                           head_lean_gain * g_smoothing_rate * d * k);
  view_frame->set_position(at.x, at.y, at.z);
}

void model_tail(vehicle& v, bool surface_angles) {
  rigid_body* root = v.main_element;
  if (!root) return;
  root->update(v.vehicle_name);
  if (v.frame) {
    v.frame->local = root->local;
    v.frame->update_world();
  }
  const vec3 forward = v.model_frame ? v.model_frame->world_forward() : vec3{root->world.m[2][0], root->world.m[2][1], root->world.m[2][2]};
  v.speed = vec3_dot(root->velocity, forward);
  // A vehicle whose weight is not set yet has no load factor to show.
  if (v.total_weight > 0) {
    const vec3 up = v.frame ? v.frame->up_axis() : vec3{0, 1, 0};
    const vec3 force = root->acceleration * root->mass + vec3{0, v.total_weight, 0};
    v.load_factor_raw = vec3_dot(force, up) / v.total_weight;
  }
  if (surface_angles && v.frame) {
    const float a = vec3_dot(v.velocity, v.frame->world_right());
    const float b = vec3_dot(v.velocity, v.frame->up_axis());
    const float c = vec3_dot(v.velocity, v.frame->world_forward());
    v.alpha = std::atan2(-b, c);
    v.beta = std::atan2(a, c);
  }
  if (v.has_engine) {
    const rigid_body* m0 = v.motors[0];
    const rigid_body* m1 = v.motors[1];
    if (v.twin_throttles && m0 && m1) {
      v.rpm_1 = m0->rpm;
      v.rpm_2 = m1->rpm;
      v.fuel_left = 0.5f * (m0->fuel_left + m1->fuel_left);
      v.engine_on = (m0->running || m1->running) ? 1 : 0;
      v.afterburner_on = (m0->afterburner_on || m1->afterburner_on) ? 1 : 0;
    } else if (m0) {
      v.rpm = m0->rpm;
      v.fuel_left = m0->fuel_left;
      v.engine_on = m0->running ? 1 : 0;
      v.afterburner_on = m0->afterburner_on ? 1 : 0;
    }
  }
  v.in_water = root->in_water ? 1 : 0;
  v.on_ground = (root->point_contact || root->wheel_contact) ? 1 : 0;
  v.velocity = root->velocity;
}
