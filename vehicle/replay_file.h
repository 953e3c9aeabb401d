#pragma once
// The replay file of one vehicle: its 40-byte name, then three lists, each
// an int32 count and that many entries: 132-byte state records, 12-byte
// track points and 12-byte map-trail points; little-endian, nothing after.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "vehicle/vehicle_state_record.h"

struct vehicle;

constexpr size_t replay_name_size = 40;
constexpr size_t replay_record_size = 132;
constexpr size_t replay_point_size = 12;

struct replay_layout {
  int32_t record_count = 0, track_count = 0, trail_count = 0;
  size_t records_at = 0, track_at = 0, trail_at = 0;
};

// Checks a whole file's bytes against the vehicle name: the name ends within
// its 40 bytes and equals `name`, each count lies in 0..9600 and the length
// is exactly what the counts say. False, with a reason for the log, when not.
bool check_replay(const uint8_t* data, size_t size, const char* name, replay_layout* out, const char** reason);
// Replaces the vehicle's three recordings with the file's records, each
// held to its ranges, and the points of the checked bytes.
void apply_replay(vehicle& v, const std::vector<vehicle_state_record>& records, const uint8_t* data,
                  const replay_layout& layout);
// The file a replay path names inside the "replays" folder: "replays\<name>"
// or a bare name, one plain file name either way, with ".rep" added when
// the name lacks it; false for anything else and for a path longer than
// `size` - 1 characters.
bool replay_path_in_folder(const char* path, char* out, size_t size);
