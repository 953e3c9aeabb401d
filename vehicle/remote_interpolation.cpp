// A vehicle driven from the network follows the records its sender sends,
// a little behind the newest: the remote clock runs in real time through
// the buffer's slots, the values are blended between the pair around it
// (and carried on past the newest), and the position is pulled smoothly
// towards where the records say while the vehicle coasts on its velocity.
// Until the buffer is full the vehicle follows the newest record carried
// on by its velocity, as far behind as the pair will be: the sender's
// records come once a recorder interval (a second unless replays are
// short), and four intervals of standing still would read as a vehicle
// that does not move. After five seconds of silence, or once the user
// takes it, the vehicle is simulated here again.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "app/globals.h"
#include "scene_graph/frame.h"
#include "vehicle/replay_playback.h"
#include "vehicle/vehicle.h"
#include "vehicle/vehicle_presentation.h"

namespace {

constexpr int64_t remote_timeout_ms = 5000;
constexpr int32_t remote_full_count = 5;
constexpr int32_t newest_slot = vehicle_remote_record_count - 1;
// The interpolated position is led by this much of the motion, s, and
// blended into the coasting position by this fraction each update.
constexpr float remote_lead_s = 0.4f;
constexpr float remote_pull = 0.2f;

int32_t clock_value(int64_t t) { return static_cast<int32_t>(std::clamp<int64_t>(t, INT32_MIN, INT32_MAX)); }

bool finite(vec3 p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// The pose at `p` led by the motion, with the attitude of the pair at w,
// blended by `pull` into where the vehicle coasts; the velocity and the
// newer record's switches follow.
void follow(vehicle& v, const vehicle_state_record& a, const vehicle_state_record& b, float w, vec3 p, float dt,
            float pull) {
  blend_record_values(v, a, b, w);
  const vec3 velocity = v.velocity;
  const vec3 lead = p + velocity * remote_lead_s;
  const vec3 here = v.frame ? v.frame->world_position() : p;
  const vec3 coast = here + velocity * dt;
  const vec3 target = coast * (1 - pull) + lead * pull;
  const vec3 attitude = held_attitude(v, b, blend_attitude(a, b, w));
  // Far past the newest pair the extrapolation can leave the numbers; the
  // vehicle then stays where it is.
  if (finite(target) && finite(attitude)) set_recorded_pose(v, target, attitude);
  const vec3 blended_velocity = held_velocity(v, vec3_lerp(a.velocity, b.velocity, w));
  if (finite(blended_velocity)) {
    v.velocity = blended_velocity;
    v.speed = vec3_length(blended_velocity);
  }
  apply_record_switches(v, b);
  body_follows_frame(v);
}

// The newest record carried on by its velocity from its arrival, less the
// interval the interpolation will run behind it. The first record puts the
// vehicle there at once: where it stood before is no place of the sender's.
// The slot stays on the newest pair, so that the push that fills the
// buffer starts the interpolation there, on the record this followed.
void follow_newest(vehicle& v, int64_t now, float dt) {
  const auto& rec = v.remote_records;
  const vehicle_state_record& newest = rec[newest_slot];
  int64_t interval = g_app.replay_time;
  if (v.remote_count > 1) interval = std::max<int64_t>(interval, int64_t{newest.time} - rec[newest_slot - 1].time);
  // A sender silent for longer than the timeout drives nothing, so no lag
  // needs to be longer.
  const int64_t lag = std::clamp<int64_t>(interval, 1, remote_timeout_ms);
  const int64_t since = std::min(now - v.remote_received_at, remote_timeout_ms) - lag;
  const vec3 p = newest.position - g_world.origin_offset + newest.velocity * (0.001f * static_cast<float>(since));
  v.remote_slot = remote_full_count - 1;
  follow(v, newest, newest, 0, p, dt, v.remote_count == 1 ? 1.0f : remote_pull);
}

}  // namespace

void vehicle::end_remote_drive() {
  remote_driven = 0;
  remote_player = 0;
  remote_received_at = 0;
  remote_time = 0;
  remote_slot = 0;
  remote_count = 0;
  std::memset(remote_name, 0, sizeof remote_name);
  sync_body_from_frame();
  // The autopilot's modes and speed came with the records; the heading it
  // holds (until a waypoint's bearing takes over), and an aircraft's
  // altitude, are those the vehicle has now, not what this program last
  // set before the records drove it.
  ap_heading = heading;
  waypoint_bearing = heading;
  if (!is_surface_vehicle()) ap_altitude = altitude;
}

void interpolate_remote(vehicle& v) {
  const int64_t now = g_world.now_ms;
  if (now - v.remote_received_at > remote_timeout_ms) {
    v.end_remote_drive();
    return;
  }
  const float dt = g_world.real_frame_time;
  if (v.remote_count < 1) return;
  if (v.remote_count < remote_full_count) {
    follow_newest(v, now, dt);
    return;
  }
  // Remote vehicles move in real time whatever the simulation rate.
  int64_t t = int64_t{v.remote_time} + static_cast<int64_t>(1000.0f * dt);
  int32_t s = std::clamp(v.remote_slot, 0, remote_full_count - 1);
  const auto& rec = v.remote_records;
  if (t < rec[static_cast<size_t>(s)].time) {
    if (s > 0)
      --s;
    else
      t = rec[newest_slot].time;
  } else if (rec[static_cast<size_t>(s + 1)].time < t) {
    s = std::min(s + 1, remote_full_count - 1);
  }
  v.remote_slot = s;
  v.remote_time = clock_value(t);
  const vehicle_state_record& a = rec[static_cast<size_t>(s)];
  const vehicle_state_record& b = rec[static_cast<size_t>(s + 1)];
  const int64_t h = std::max<int64_t>(0, t - a.time);
  // At least 1 ms, so that a [replay_time] of 0 or less divides nothing by 0.
  const int64_t span = std::max<int64_t>({int64_t{b.time} - a.time, int64_t{g_app.replay_time}, 1});
  const float w = static_cast<float>(h) / static_cast<float>(span);

  const vec3 origin = g_world.origin_offset;
  follow(v, a, b, w, vec3_lerp(a.position - origin, b.position - origin, w), dt, remote_pull);
}
