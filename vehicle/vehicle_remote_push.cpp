// The remote state buffer of a vehicle driven by another player: the newest
// received record goes in at the end; playback runs a few records behind.
#include <algorithm>
#include <cstring>

#include "app/globals.h"
#include "vehicle/vehicle.h"

namespace {
// Records the buffer holds before the playback clock runs on its own, and
// the slot it tries to read from (each push moves the clock 5 ms per slot
// of difference).
constexpr int32_t remote_full_count = 5;
constexpr int32_t remote_read_target = 3;
constexpr float remote_clock_step_ms = 5.0f;
}  // namespace

void vehicle::push_remote_state(const vehicle_state_record& received, int32_t player, const char* sender) {
  const size_t last = remote_records.size() - 1;
  for (size_t i = 0; i < last; ++i) remote_records[i] = remote_records[i + 1];
  remote_records[last] = received;
  remote_count = std::min(remote_count + 1, remote_full_count);
  remote_slot = std::max(remote_slot - 1, 0);
  if (remote_count < remote_full_count)
    remote_time = static_cast<float>(received.time);
  else
    remote_time += static_cast<float>(remote_read_target - remote_slot) * remote_clock_step_ms;
  std::memset(remote_name, 0, sizeof remote_name);
  if (sender) std::strncpy(remote_name, sender, sizeof remote_name - 1);
  remote_received_at = g_world.now_ms;
  remote_driven = player;
}
