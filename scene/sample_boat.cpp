#include "scene/sample_boat.h"

#include <cmath>
#include <string>

#include "app/globals.h"
#include "platform/fs/fs.h"
#include "scene/scene.h"
#include "scene_graph/frame.h"
#include "vehicle/vehicle.h"

namespace {

// m ahead of the camera: the whole boat in view from the start height.
constexpr float boat_distance = 30.0f;
constexpr float quarter_turn = 1.5707964f;
// The water vehicles beside the boat: metres ahead of the camera and to
// its right.
struct offset {
  float ahead, right;
};
constexpr offset water_places[] = {{30, 0}, {45, 28}, {75, -35}, {60, 60}};
constexpr int water_vehicles = 4;
// The shore is looked for on rings round the camera out to this, m, and
// counts where the ground stands this far above the water, m.
constexpr float shore_search_limit = 4000.0f;
constexpr float shore_ring_step = 50.0f;
constexpr int shore_ring_directions = 32;
constexpr float dry_margin = 1.0f;
// The land vehicles stand this far apart along the shore, m.
constexpr float shore_spacing = 25.0f;

bool dry_at(float x, float z) {
  float ground = 0, sea = 0;
  g_world.ground_altitude(x, z, &ground);
  g_world.sea_surface_height(x, z, &sea);
  return std::isfinite(ground) && ground > sea + dry_margin;
}

// The nearest dry point on the rings round (x, z) with room along the
// ring's tangent; false when none lies within the search limit.
bool find_shore(float x, float z, float* sx, float* sz, float* along) {
  for (float r = shore_ring_step; r <= shore_search_limit; r += shore_ring_step) {
    for (int k = 0; k < shore_ring_directions; ++k) {
      const float a = 2 * 3.14159265f * static_cast<float>(k) / shore_ring_directions;
      const float px = x + r * std::sin(a), pz = z + r * std::cos(a);
      if (!dry_at(px, pz)) continue;
      *sx = px;
      *sz = pz;
      *along = a + quarter_turn;
      return true;
    }
  }
  return false;
}

vehicle* add_at(scene& s, const char* folder, float x, float z, float heading) {
  if (!fs_is_directory(std::string("vehicles/") + folder)) return nullptr;
  if (!s.add_vehicle(folder)) return nullptr;
  vehicle* v = s.vehicles[static_cast<size_t>(s.present_vehicle_count() - 1)];
  if (!v || !v->frame) return nullptr;
  v->frame->set_position(x, 0, z);
  v->frame->update_world();
  v->place(heading, 0, 0, false);
  return v;
}

}  // namespace

bool launch_sample_boat(scene& s) {
  const float heading = frame_heading(&s);
  const float fx = std::sin(heading), fz = std::cos(heading);
  const float rx = fz, rz = -fx;
  const float cx = s.world_x(), cz = s.world_z();
  vehicle* boat = nullptr;
  for (int i = 0; i < water_vehicles; ++i) {
    const offset& o = water_places[i];
    vehicle* v = add_at(s, sample_fleet_folders[i], cx + o.ahead * fx + o.right * rx, cz + o.ahead * fz + o.right * rz,
                        heading + quarter_turn);
    if (i == 0) {
      if (!v) return false;
      boat = v;
    }
  }
  float sx = 0, sz = 0, along = 0;
  if (find_shore(cx, cz, &sx, &sz, &along)) {
    const float ax = std::sin(along), az = std::cos(along);
    for (int i = water_vehicles; i < sample_fleet_size; ++i) {
      const float d = shore_spacing * static_cast<float>(i - water_vehicles);
      add_at(s, sample_fleet_folders[i], sx + d * ax, sz + d * az, along);
    }
  }
  // The boat is the own vehicle, the camera chasing it.
  for (int32_t i = 0; i < s.present_vehicle_count(); ++i)
    if (s.vehicles[static_cast<size_t>(i)] == boat) s.select_vehicle(i, 1);
  return true;
}
