// The remote state buffer of a vehicle driven by another player: the newest
// received record goes in at the end; playback runs a few records behind.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "app/globals.h"
#include "vehicle/replay_playback.h"
#include "vehicle/vehicle.h"

namespace {
// Records the buffer holds before interpolation starts.
constexpr int32_t remote_full_count = 5;
// A sender keeps its vehicle until it has been silent this long, ms.
constexpr int64_t remote_timeout_ms = 5000;
// Each record moves the remote clock by 15 ms less 5 ms a slot, so the
// pair played settles near slots 3 and 4.
constexpr int64_t remote_nudge_ms = 15;
constexpr int64_t remote_nudge_per_slot_ms = 5;
}  // namespace

bool vehicle::takes_remote_state(const vehicle_state_record& received, int32_t player) const {
  // A replay drives its own vehicle; a key of 0 would mean no sender at
  // all.
  if (replay_on || player == 0) return false;
  // Only the vehicle's own sender moves it, crashes it or fires its guns
  // until it falls silent.
  const bool held = remote_driven != 0 && int64_t{g_world.now_ms} - remote_received_at <= remote_timeout_ms;
  if (held && player != remote_driven) return false;
  vehicle_state_record taken = received;
  return hold_state_record(*this, taken);
}

bool vehicle::push_remote_state(const vehicle_state_record& received, int32_t player, const char* sender) {
  // The user drives their own vehicle.
  if (is_user_vehicle || !takes_remote_state(received, player)) return false;
  vehicle_state_record taken = received;
  hold_state_record(*this, taken);
  // A new sender's records run on its own program's clock: blended with
  // the last sender's, the copy ran seconds ahead of or behind its driver
  // for minutes. They start the buffer afresh, as a vehicle heard the
  // first time.
  if (player != remote_driven) {
    remote_count = 0;
    remote_slot = 0;
  }
  const size_t last = remote_records.size() - 1;
  for (size_t i = 0; i < last; ++i) remote_records[i] = remote_records[i + 1];
  remote_records[last] = taken;
  remote_count = std::clamp(remote_count + 1, 1, remote_full_count);
  remote_slot = std::clamp(remote_slot - 1, 0, remote_full_count - 1);
  if (remote_count == remote_full_count) {
    const int64_t t = int64_t{remote_time} + remote_nudge_ms - remote_nudge_per_slot_ms * remote_slot;
    remote_time = static_cast<int32_t>(std::clamp<int64_t>(t, INT32_MIN, INT32_MAX));
  } else {
    remote_time = received.time;
  }
  std::memset(remote_name, 0, sizeof remote_name);
  if (sender) std::memcpy(remote_name, sender, strnlen(sender, sizeof remote_name - 1));
  remote_received_at = g_world.now_ms;
  remote_driven = player;
  return true;
}
