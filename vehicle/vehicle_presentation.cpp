// The vehicle's presentation and recording, in least form until vehicles
// are assembled: remote records time out, a replay moves the vehicle along
// its recorded states and the track recorder hands
// on to the bow wave; the recording itself does not exist yet. Effects,
// sounds, level of detail and the bow wave are in their own files.
#include "vehicle/vehicle_presentation.h"

#include <cmath>

#include "app/globals.h"
#include "dynamics/rigid_body.h"
#include "scene_graph/frame.h"
#include "vehicle/vehicle.h"
#include "vehicle/vehicle_state.h"

namespace {

// A remote vehicle whose newest record is older than this is simulated
// here again, ms.
constexpr int32_t remote_timeout_ms = 5000;

void apply_record(vehicle& v, const vehicle_state_record& r) {
  if (!v.frame) return;
  v.frame->set_rotation(r.heading, r.pitch, r.roll);
  v.frame->set_position(r.position.x - g_world.origin_offset.x, r.position.y - g_world.origin_offset.y,
                        r.position.z - g_world.origin_offset.z);
  v.frame->update_world();
  v.velocity = r.velocity;
  v.speed = vec3_length(r.velocity);
  v.sync_body_from_frame();
}

}  // namespace

void interpolate_remote(vehicle& v) {
  if (g_world.now_ms - v.remote_received_at <= remote_timeout_ms) return;
  v.remote_driven = 0;
  v.remote_count = 0;
  v.remote_slot = 0;
  v.sync_body_from_frame();
}

void play_replay(vehicle& v) {
  const int32_t n = v.record_count;
  if (n <= 0 || n > vehicle_recording_capacity) return;
  if (v.replay_playing) {
    v.replay_time += static_cast<int32_t>(std::lround(1000.0f * g_world.frame_time * g_world.sim_rate));
    while (v.replay_index + 1 < n && v.state_records[static_cast<size_t>(v.replay_index + 1)].time <= v.replay_time)
      ++v.replay_index;
    if (v.replay_index + 1 >= n && v.replay_loop) {
      v.replay_index = 0;
      v.replay_time = v.state_records[0].time;
    }
  }
  if (v.replay_index < 0 || v.replay_index >= n) v.replay_index = 0;
  apply_record(v, v.state_records[static_cast<size_t>(v.replay_index)]);
}


void record_track(vehicle& v) { g_vehicle_neighbours.update_bow_wave(v); }

void vehicle::clear_recordings() {
  track_count = trail_point_count = record_count = 0;
  last_track_time = last_trail_time = last_record_time = 0;
  replay_on = replay_playing = replay_loop = 0;
  replay_index = replay_time = 0;
  replay_file[0] = 0;
  sync_body_from_frame();
}
