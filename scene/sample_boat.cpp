#include "scene/sample_boat.h"

#include <cmath>

#include "app/globals.h"
#include "scene/scene.h"
#include "platform/fs/fs.h"
#include "scene_graph/frame.h"
#include "vehicle/vehicle.h"

namespace {

// m ahead of the camera: the whole boat in view from the start height.
constexpr float boat_distance = 30.0f;
constexpr float quarter_turn = 1.5707964f;
// The camera follows the boat from outside.
constexpr int32_t chase_camera_mode = 1;

}  // namespace

bool launch_sample_boat(scene& s) {
  if (!fs_is_directory(std::string("vehicles/") + sample_boat_folder)) return false;
  if (!s.add_vehicle(sample_boat_folder)) return false;
  vehicle* v = s.vehicles[static_cast<size_t>(s.present_vehicle_count() - 1)];
  if (!v || !v->frame) return false;
  const float heading = frame_heading(&s);
  v->frame->set_position(s.world_x() + boat_distance * std::sin(heading), 0,
                         s.world_z() + boat_distance * std::cos(heading));
  v->frame->update_world();
  v->place(heading + quarter_turn, 0, 0, false);
  // The user drives it from the start, watched from astern.
  s.select_vehicle(s.present_vehicle_count() - 1, chase_camera_mode);
  return true;
}
