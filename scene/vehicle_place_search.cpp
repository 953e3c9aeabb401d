// The search for a place near a point where an added vehicle floats or
// stands, clear of the vehicles already there.
#include "scene/vehicle_place_search.h"

#include <algorithm>
#include <cmath>

#include "app/globals.h"
#include "vehicle/vehicle.h"

namespace {

constexpr float metres_per_degree = 111120.0f;
constexpr float clearance_m = 250.0f;
// A boat floats where the water is at least this deep, m; every other kind
// stands where the ground is at least this far above the water, m.
constexpr float least_float_depth = 3.0f;
constexpr float least_stand_height = 0.5f;
// The place is looked at across this share of the vehicle's size, m, and
// never less than the least.
constexpr float least_place_radius = 5.0f;
// Rings around the marked point this far apart, m, out to the reach, with
// a place every step along each.
constexpr float ring_step = 25.0f;
constexpr float search_reach = 3000.0f;
constexpr int32_t most_ring_places = 64;

enum class place_fit { fits, unfit, unknown };

// Whether the vehicle floats or stands at the place: its middle and eight
// points around it at the radius (m).
place_fit fit_at(ground_over_water_at ground, float east, float north, bool floats, float radius) {
  const float across = metres_per_degree * std::max(0.01f, std::cos(north * 0.017453292f));
  for (int32_t i = 0; i <= 8; ++i) {
    const float a = 0.78539816f * static_cast<float>(i);
    const float r = i == 8 ? 0.0f : radius;
    const float h = ground(east + r * std::sin(a) / across, north + r * std::cos(a) / metres_per_degree);
    if (!std::isfinite(h)) return place_fit::unknown;
    if (floats ? h > -least_float_depth : h < least_stand_height) return place_fit::unfit;
  }
  return place_fit::fits;
}

}  // namespace

bool clear_of_vehicles(const vehicle_places& others, float east, float north) {
  const int32_t n = std::max(others.count, 0);
  for (int32_t i = 0; i < n; ++i) {
    const double de = static_cast<double>(others.east[i]) - east;
    const double dn = static_cast<double>(others.north[i]) - north;
    if (std::sqrt(de * de + dn * dn) * metres_per_degree < clearance_m) return false;
  }
  return true;
}

void stepped_clear_point(const vehicle_places& others, float east, float north, float* out_east, float* out_north) {
  constexpr float step_south = 0.00224982f;  // 250 m of latitude, degrees
  const int32_t n = std::max(others.count, 0);
  // Each step south checks every vehicle again. A vehicle holds off at most
  // three steps, so the bound only guards bad numbers.
  for (int32_t steps = 0; steps <= 4 * n + 4 && !clear_of_vehicles(others, east, north); ++steps) north -= step_south;
  *out_east = east;
  *out_north = north;
}

float loaded_ground_over_water(float east, float north) {
  const terrain& t = g_scene.terrain;
  if (!t.has_grid() || !(east > t.west && east < t.east && north > t.south && north < t.north)) return NAN;
  float x = 0, z = 0, ground = 0;
  g_world.geo_to_world(east, north, &x, &z);
  g_world.ground_altitude(x, z, &ground);
  return ground - (g_world.water_level - g_world.origin_offset.y);
}

void clear_vehicle_point(const vehicle_places& others, float east, float north, int32_t type, float size,
                         ground_over_water_at ground, float* out_east, float* out_north) {
  stepped_clear_point(others, east, north, out_east, out_north);
  if (!ground) return;
  const bool floats = type == vehicle_boat || type == vehicle_submarine;
  const float radius = std::max(least_place_radius, 0.5f * (std::isfinite(size) ? size : 0.0f));
  if (fit_at(ground, *out_east, *out_north, floats, radius) != place_fit::unfit) return;
  const float across = metres_per_degree * std::max(0.01f, std::cos(north * 0.017453292f));
  // Nearest first, each ring from the south round by the west; first
  // keeping clear of the other vehicles, then anywhere it fits.
  for (bool keep_clear : {true, false})
    for (float r = ring_step; r <= search_reach; r += ring_step) {
      const int32_t places =
          std::clamp(static_cast<int32_t>(std::ceil(6.2831853f * r / ring_step)), 8, most_ring_places);
      for (int32_t i = 0; i < places; ++i) {
        const float a = 3.1415927f + 6.2831853f * static_cast<float>(i) / static_cast<float>(places);
        const float e = east + r * std::sin(a) / across, n = north + r * std::cos(a) / metres_per_degree;
        if (keep_clear && !clear_of_vehicles(others, e, n)) continue;
        if (fit_at(ground, e, n, floats, radius) != place_fit::fits) continue;
        *out_east = e;
        *out_north = n;
        return;
      }
    }
}
