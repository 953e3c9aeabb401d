// A vehicle as the scene drives it, in least form until vehicles are built
// from their definitions: loading takes the type, size and flags of the
// vehicle index and makes the model and camera frames; the dynamics, bow
// wave, recordings, dock lines, sounds and the key and joystick commands do
// nothing yet.
#include <algorithm>
#include <cstring>

#include "app/globals.h"
#include "panels/panel.h"
#include "platform/fs/fs.h"
#include "scene_graph/frame.h"
#include "vehicle/vehicle.h"

namespace {

// The eye above the model's origin, as a share of the vehicle's size.
constexpr float eye_height_share = 0.2f;

}  // namespace

vehicle::~vehicle() {
  // A frame riding on the vehicle without belonging to it (the scene's
  // camera) leaves it before the vehicle's frames go.
  if (camera_frame) {
    for (int32_t i = camera_frame->child_count - 1; i >= 0; --i) {
      frame* c = camera_frame->children[i];
      if (c && !c->owned && c->share_count < 1) camera_frame->remove_child(c);
    }
  }
  camera_frame = nullptr;  // an owned child of the model frame
  delete_frame(model_frame);
}

bool vehicle::load(const char* folder, int32_t index) {
  if (!folder || !is_safe_file_name(folder) || std::strlen(folder) >= sizeof name) return false;
  const int32_t n = std::clamp(g_world.vehicle_index_count, 0, vehicle_index_capacity);
  int32_t found = -1;
  for (int32_t i = 0; i < n && found < 0; ++i)
    if (std::strcmp(g_world.vehicle_names[static_cast<size_t>(i)].data(), folder) == 0) found = i;
  if (found < 0) {
    g_app.log_message("Failed to load %s", folder);
    return false;
  }
  const auto k = static_cast<size_t>(found);
  std::memcpy(name, folder, std::strlen(folder) + 1);
  number = index;
  type = g_world.vehicle_types[k];
  size = std::max(g_world.vehicle_sizes[k], 1.0f);
  has_sails = (g_world.vehicle_flags[k] & vehicle_flag_sails) ? 1 : 0;
  multi_engine = (g_world.vehicle_flags[k] & vehicle_flag_twin_props) ? 1 : 0;

  if (!create_frame(nullptr, &model_frame, folder)) return false;
  if (!create_frame(model_frame, &camera_frame, "camera")) return false;
  camera_frame->set_position(0, eye_height_share * size, 0);
  return true;
}

void vehicle::update() {}

void vehicle::update_bow_wave() {}

void vehicle::place(float heading_angle, float, float, bool) {
  heading = heading_angle;
  if (!model_frame) return;
  // On the sea surface where it stands until the land and decks are asked.
  const float x = model_frame->local_x(), z = model_frame->local_z();
  model_frame->set_rotation(heading_angle, 0, 0);
  model_frame->set_position(x, g_world.water_level - g_world.origin_offset.y, z);
}

void vehicle::reset_motion() {}

void vehicle::clear_recordings() {}

void vehicle::apply_dock_flags(int32_t) {}

void vehicle::set_user_vehicle(bool user) { user_vehicle = user ? 1 : 0; }

void vehicle::bind_panel_gauges(struct panel* p) {
  // Until the vehicle has instruments of its own its gauges read nothing.
  if (p) p->unbind_gauges();
}

void vehicle::on_key(int32_t) {}

void vehicle::on_joystick_action(int32_t) {}

bool vehicle::is_surface_vehicle() const {
  return type == vehicle_car || type == vehicle_boat || type == vehicle_submarine;
}

void vehicle::apply_sound_volumes() {}

void vehicle::stop_sounds() {}

void vehicle::crash(float severity) {
  ++crash_count;
  crash_severity = std::max(crash_severity, severity);
}
