#pragma once
// The per-frame state of a vehicle and what its update calls around it: the
// derived state and standard atmosphere, the crash checks, the motion cues,
// the angle helpers, and the table of the update's neighbours (presentation,
// recording, sounds, weapons, script, autopilots and models) through which a
// test puts recorders in place of the real ones.
#include <cstdint>

struct vehicle;
struct panel;

// ---------------------------------------------------------------- helpers
// Limited to [-1, 1].
float clamp_unit(float x);
// -1 for a negative value, else 1 (also for 0).
float vehicle_sign(float x);
// One step: a difference above pi moves 2 pi from it onto `tracked`, one
// below -pi the other way; a difference beyond 3 pi stays outside.
void wrap_angle_tracking(float& difference, float& tracked);
// The impact speed, m/s, that the crash checks compare against: the
// setting, but never 0 or upward (it divides the severity).
float effective_sink_max(const vehicle& v);

// ---------------------------------------------------------------- per frame
// Altitudes, attitude, speeds, atmosphere, delayed controls and engine lag.
// The frame's displacement is taken at the frame's first step only, so that
// it covers the whole frame however many control steps cut it.
void update_state(vehicle& v, bool frame_start = true);
// An avoidance hold's simulated time runs down by the step's (update_state
// does it first).
void count_down_holds(vehicle& v);
// Contact events and loads against the vehicle's limits; crashes it.
void check_crash(vehicle& v);

// ---------------------------------------------------------------- neighbours
// Sound slots the crash response plays.
constexpr int32_t sound_slot_break = 5;
constexpr int32_t sound_slot_explode = 10;
constexpr int32_t sound_slot_splash = 15;

struct vehicle_neighbours {
  // Presentation and recording of the vehicle assembly.
  void (*interpolate_remote)(vehicle& v);
  void (*play_replay)(vehicle& v);
  void (*update_effects)(vehicle& v);
  void (*trim_sails)(vehicle& v, bool automatic);
  void (*update_level_of_detail)(vehicle& v);
  void (*update_live_sounds)(vehicle& v);
  void (*update_playback_sounds)(vehicle& v);
  void (*update_weapons)(vehicle& v);
  void (*record_track)(vehicle& v);
  void (*update_bow_wave)(vehicle& v);
  void (*panel_update)(panel& p);
  // The simulated path: waypoint steering, the script, the type's autopilot
  // controller and its built-in model, and the model of an element list.
  void (*autopilot_step)(vehicle& v);
  void (*script_step)(vehicle& v);
  void (*autopilot_controller)(vehicle& v);
  void (*built_in_model)(vehicle& v);
  void (*model_elements)(vehicle& v);
  // One of the vehicle's sound slots, from the start when `restart`.
  void (*play_sound)(vehicle& v, int32_t slot, bool restart);
  // The network session's send of message 17 to every peer; false when no
  // session is connected.
  bool (*send_state)(int32_t vehicle_index, const void* record, int32_t size);
};

const vehicle_neighbours& real_vehicle_neighbours();
extern vehicle_neighbours g_vehicle_neighbours;

// The finishing steps of every built-in model after its own set-up: the
// rigid-body step, the frame following the body, speed, load factor, the
// motion angles (`surface_angles`: balloon, boat, car and submarine),
// engine read-outs, contact flags and the kept velocity.
void model_tail(vehicle& v, bool surface_angles);
