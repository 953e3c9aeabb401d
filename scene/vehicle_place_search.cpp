// The search for a place near a point where an added vehicle floats or
// stands, clear of the vehicles already there.
#include "scene/vehicle_place_search.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "app/globals.h"
#include "vehicle/vehicle.h"
#include "vehicle/vehicle_load.h"

namespace {

constexpr float metres_per_degree = 111120.0f;
constexpr float clearance_m = 250.0f;
// A boat floats where the water is at least this deep, m; every other kind
// stands where the ground is at least this far above the water, m.
constexpr float least_float_depth = 3.0f;
constexpr float least_stand_height = 0.5f;
// A vehicle's place is looked at across half its size, m, and never less
// than the least; a size from a file or a peer counts at most as a whole
// world's vehicle.
constexpr float least_place_radius = 5.0f;
// Rings around the marked point this far apart, m, out to the reach, with
// a place every step along each.
constexpr float ring_step = 25.0f;
constexpr float search_reach = 3000.0f;
constexpr int32_t most_ring_places = 64;
// The room a place keeps from the other vehicles, m on the ground, shrunk a
// step at a time where the ground has no room for more; the last step asks
// only that it keeps clear of their hulls.
constexpr std::array<float, 5> room_steps{clearance_m, 125.0f, 60.0f, 30.0f, 0.0f};
constexpr int32_t within_a_hull = static_cast<int32_t>(room_steps.size());
// Between two hulls' reaches, m: the one swings at anchor, the other gets
// under way, without touching.
constexpr float hull_margin = 10.0f;

float place_radius(float size) {
  return std::max(least_place_radius, 0.5f * std::clamp(std::isfinite(size) ? size : 0.0f, 0.0f, largest_vehicle_size));
}

// Metres on the ground of a degree east at the latitude.
float metres_across(float north) { return metres_per_degree * std::max(0.01f, std::cos(north * 0.017453292f)); }

// The first step of room_steps that a place keeps from every other vehicle,
// within_a_hull where it lies within reach of one's hull.
int32_t room_step_at(const vehicle_places& others, float east, float north, float radius, float across) {
  int32_t step = 0;
  const int32_t n = std::max(others.count, 0);
  for (int32_t i = 0; i < n; ++i) {
    const double de = static_cast<double>(others.east[i]) - east;
    const double dn = static_cast<double>(others.north[i]) - north;
    // A vehicle whose place is no number is passed over, as the steps south
    // pass it.
    if (!std::isfinite(de) || !std::isfinite(dn)) continue;
    const double room = std::hypot(de * across, dn * metres_per_degree);
    if (room < radius + place_radius(others.size ? others.size[i] : 0.0f) + hull_margin) return within_a_hull;
    while (step < within_a_hull - 1 && room < room_steps[static_cast<size_t>(step)]) ++step;
  }
  return step;
}

// How a vehicle lies at a place, as the worst of its middle and eight
// points round it at the radius (m) against the water: for one that floats
// the height of the ground over the water, for every other kind the depth
// of the water over the ground; lower is better, m. No number where the
// land is not known. Once the worst is above `enough` and not below `bar`
// the place can do no better than one already found and the rest is not
// looked at (the worst returned is then only as bad as that).
float worst_footing(ground_over_water_at ground, float east, float north, bool floats, float radius, float across,
                    float enough, float bar) {
  float worst = -INFINITY;
  for (int32_t i = 0; i < 9; ++i) {
    const float a = 0.78539816f * static_cast<float>(i);
    const float r = i == 0 ? 0.0f : radius;
    const float h = ground(east + r * std::sin(a) / across, north + r * std::cos(a) / metres_per_degree);
    if (!std::isfinite(h)) return NAN;
    worst = std::max(worst, floats ? h : -h);
    if (worst > enough && worst >= bar) return worst;
  }
  return worst;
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

place_room clear_vehicle_point(const vehicle_places& others, float east, float north, int32_t type, float size,
                               ground_over_water_at ground, float* out_east, float* out_north) {
  stepped_clear_point(others, east, north, out_east, out_north);
  if (!ground) return place_room::full;
  const bool floats = type == vehicle_boat || type == vehicle_submarine;
  const float radius = place_radius(size);
  // The worst footing that floats or stands the vehicle.
  const float enough = floats ? -least_float_depth : -least_stand_height;
  const float across = metres_across(north);
  // The place kept, nearest first, at the least step of room, and until one
  // fits the safest place clear of the hulls: the first point, where it is.
  struct candidate {
    float east = 0, north = 0;
    int32_t step = within_a_hull;
    float worst = INFINITY;
  };
  candidate fit, safest;
  const float first_worst = worst_footing(ground, *out_east, *out_north, floats, radius, across, enough, INFINITY);
  if (std::isnan(first_worst)) return place_room::full;
  int32_t first_step = room_step_at(others, *out_east, *out_north, radius, across);
  // The steps south keep their room as they count it, a degree 111120 m
  // both ways.
  if (first_step < within_a_hull && clear_of_vehicles(others, *out_east, *out_north)) first_step = 0;
  if (first_step < within_a_hull) {
    const candidate first{*out_east, *out_north, first_step, first_worst};
    (first_worst <= enough ? fit : safest) = first;
    if (first_worst <= enough && first_step == 0) return place_room::full;
  }
  // Each ring from the south round by the west. A place is looked at only
  // where it would keep more room than the one kept; until one fits, the
  // ground at a place is looked at only as long as it may still be safer.
  for (float r = ring_step; r <= search_reach; r += ring_step) {
    const int32_t places = std::clamp(static_cast<int32_t>(std::ceil(6.2831853f * r / ring_step)), 8, most_ring_places);
    for (int32_t i = 0; i < places; ++i) {
      const float a = 3.1415927f + 6.2831853f * static_cast<float>(i) / static_cast<float>(places);
      const float e = east + r * std::sin(a) / across, n = north + r * std::cos(a) / metres_per_degree;
      const int32_t step = room_step_at(others, e, n, radius, across);
      if (step >= fit.step) continue;
      const bool fit_found = fit.step < within_a_hull;
      const float worst =
          worst_footing(ground, e, n, floats, radius, across, enough, fit_found ? -INFINITY : safest.worst);
      if (std::isnan(worst)) continue;
      if (worst <= enough) {
        fit = {e, n, step, worst};
        if (step == 0) break;
      } else if (!fit_found && worst < safest.worst) {
        safest = {e, n, step, worst};
      }
    }
    if (fit.step == 0) break;
  }
  const candidate& kept = fit.step < within_a_hull ? fit : safest;
  if (kept.step < within_a_hull) {
    *out_east = kept.east;
    *out_north = kept.north;
  }
  if (fit.step == 0) return place_room::full;
  return fit.step < within_a_hull ? place_room::shrunk : place_room::unfit;
}
