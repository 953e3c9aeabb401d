// The head tracker: its client library found, checked and bound, the start
// sequence, the per-frame read of the head pose and the stop.
#include <cstdio>
#include <cstring>

#include "app/globals.h"
#include "devices/controls.h"
#include "platform/input/head_tracker.h"

namespace {

// Answer of an entry wrapper whose export is not bound; also the load
// step's "not accepted".
constexpr int not_bound = 4;
// Data request mask: pitch 2 and yaw 4.
constexpr uint16_t pitch_and_yaw = 6;
// Raw pose units to radians: 16383 units are about 3.11 rad.
constexpr float pose_units_to_radians = 0.00019f;
// Offsets of the pose floats in the client's record, bytes.
constexpr size_t pitch_offset = 12;
constexpr size_t yaw_offset = 16;

// Kept for the whole run once loaded, also when a later step fails.
head_tracker_library* library = nullptr;

struct client_exports {
  head_tracker_get_signature get_signature = nullptr;
  head_tracker_register_window register_window_handle = nullptr;
  head_tracker_plain_call unregister_window_handle = nullptr;
  head_tracker_register_profile register_program_profile_id = nullptr;
  head_tracker_query_version query_version = nullptr;
  head_tracker_request_data request_data = nullptr;
  head_tracker_get_data get_data = nullptr;
  head_tracker_plain_call start_cursor = nullptr;
  head_tracker_plain_call stop_cursor = nullptr;
  head_tracker_plain_call re_center = nullptr;
  head_tracker_plain_call start_data_transmission = nullptr;
  head_tracker_plain_call stop_data_transmission = nullptr;
};
client_exports exports;

template <typename entry>
void bind(entry& to, const char* name) {
  to = reinterpret_cast<entry>(head_tracker_find_export(library, name));
}

// The entry wrappers: 4 without calling when the export is missing.
template <typename entry, typename... args>
int call(entry e, args... a) {
  return e ? e(a...) : not_bound;
}

float float_at(const head_tracker_data& data, size_t offset) {
  float v;
  std::memcpy(&v, data.bytes + offset, sizeof v);
  return v;
}

}  // namespace

int load_npclient() {
  exports = client_exports{};
  char folder[128];
  if (head_tracker_locate(folder, sizeof folder) != 0) return 1;
  library = head_tracker_load(folder);
  if (!library) return not_bound;
  bind(exports.get_signature, "NP_GetSignature");
  head_tracker_signature signature{};
  if (call(exports.get_signature, &signature) != 0) return not_bound;
  const head_tracker_signature& expected = head_tracker_expected_signature();
  if (std::strncmp(signature.library_text, expected.library_text, sizeof signature.library_text) != 0 ||
      std::strncmp(signature.program_text, expected.program_text, sizeof signature.program_text) != 0)
    return not_bound;
  bind(exports.register_window_handle, "NP_RegisterWindowHandle");
  bind(exports.unregister_window_handle, "NP_UnregisterWindowHandle");
  bind(exports.register_program_profile_id, "NP_RegisterProgramProfileID");
  bind(exports.query_version, "NP_QueryVersion");
  bind(exports.request_data, "NP_RequestData");
  bind(exports.get_data, "NP_GetData");
  bind(exports.start_cursor, "NP_StartCursor");
  bind(exports.stop_cursor, "NP_StopCursor");
  bind(exports.re_center, "NP_ReCenter");
  bind(exports.start_data_transmission, "NP_StartDataTransmission");
  bind(exports.stop_data_transmission, "NP_StopDataTransmission");
  return 0;
}

void start_head_tracking(controls& c) {
  c.head_tracker_present = false;
  if (load_npclient() != 0) return;
  if (call(exports.register_window_handle, g_app.main_window) != 0) return;
  uint16_t version = 0;
  if (call(exports.query_version, &version) == 0)
    std::snprintf(c.head_tracker_version.data(), c.head_tracker_version.size(), "NaturalPoint TrackIR version %d.%02d",
                  version >> 8, version & 0xFF);
  call(exports.register_program_profile_id, head_tracker_profile_id());
  call(exports.request_data, pitch_and_yaw);
  if (call(exports.stop_cursor) != 0) return;
  if (call(exports.start_data_transmission) != 0) return;
  c.head_tracker_present = true;
}

void read_head_tracking(controls& c, float* look_heading, float* look_pitch) {
  if (!c.head_tracker_present) return;
  head_tracker_data data{};
  if (call(exports.get_data, &data) != 0) return;
  // Absolute angles: they replace the view's, they are not added to them.
  if (look_heading) *look_heading = pose_units_to_radians * float_at(data, yaw_offset);
  if (look_pitch) *look_pitch = -pose_units_to_radians * float_at(data, pitch_offset);
}

void stop_head_tracking(controls& c) {
  if (!c.head_tracker_present) return;
  call(exports.stop_data_transmission);
  call(exports.unregister_window_handle);
}
