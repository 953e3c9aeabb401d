// The search for a place where an added vehicle floats or stands clear of
// the others, on grounds given as functions (no world): open sea, narrow
// basins where the room shrinks, a ground of all land, a sea with no land.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "scene/vehicle_place_search.h"
#include "vehicle/vehicle.h"

namespace {

constexpr float metres_per_degree = 111120.0f;
constexpr float mark_east = 5.05f, mark_north = 43.05f;
const float metres_across = metres_per_degree * std::cos(mark_north * 0.017453292f);

// Metres east and north of the marked point, on the ground.
void metres_from_mark(float east, float north, float* x, float* y) {
  *x = (east - mark_east) * metres_across;
  *y = (north - mark_north) * metres_per_degree;
}
void mark_offset(float x, float y, float* east, float* north) {
  *east = mark_east + x / metres_across;
  *north = mark_north + y / metres_per_degree;
}

// Each ground is known within 5 km of the marked point; heights over the
// water, m.
bool known(float x, float y) { return std::hypot(x, y) <= 5000; }
float round_patch(float east, float north, float cx, float cy, float radius, float inside, float outside) {
  float x = 0, y = 0;
  metres_from_mark(east, north, &x, &y);
  if (!known(x, y)) return NAN;
  return std::hypot(x - cx, y - cy) < radius ? inside : outside;
}
// A round basin 150 m across, 8 m deep, in land 2 m high.
float narrow_basin(float east, float north) { return round_patch(east, north, 0, 0, 75, -8, 2); }
// One 62 m across: room for two small hulls and little more.
float tight_basin(float east, float north) { return round_patch(east, north, 0, 0, 31, -8, 2); }
// Land 2 m high everywhere.
float all_land(float east, float north) { return round_patch(east, north, 0, 0, 0, 0, 2); }
// Land with a pond 1 m deep and 200 m across 800 m east.
float land_and_pond(float east, float north) { return round_patch(east, north, 800, 0, 100, -1, 2); }
// Sea 10 m deep with a shoal 1 m deep and 200 m across 1 km north.
float sea_and_shoal(float east, float north) { return round_patch(east, north, 0, 1000, 100, -1, -10); }
// Open sea 20 m deep.
float open_sea(float east, float north) { return round_patch(east, north, 0, 0, 0, 0, -20); }

struct other_vehicle {
  float x, y;  // m east and north of the marked point
  float size;  // m
};

struct search_case {
  const char* what;
  ground_over_water_at ground;
  std::vector<other_vehicle> others;
  int32_t type;
  float size;
  place_room room;
  float least_room;  // m from each other vehicle, on the ground
  // The place's worst point against the water is at most this, m: for a boat
  // the height over the water, for a car the depth under it.
  float worst_at_most;
  float within_m;  // of the marked point
};

// The worst of the place's middle and eight points at its radius against
// the water, as search_case::worst_at_most counts it.
float worst_footing(ground_over_water_at ground, float east, float north, bool floats, float radius) {
  float worst = -INFINITY;
  for (int32_t i = 0; i < 9; ++i) {
    const float a = 0.78539816f * static_cast<float>(i);
    const float r = i == 8 ? 0.0f : radius;
    const float h = ground(east + r * std::sin(a) / metres_across, north + r * std::cos(a) / metres_per_degree);
    worst = std::max(worst, floats ? h : -h);
  }
  return worst;
}

}  // namespace

// A vehicle never lands within reach of another's hull (the two half sizes
// and 10 m); with less room than 250 m the room shrinks only as far as the
// ground needs; where nothing floats or stands it, it lies where it is
// safest. In a basin 150 m across, with the launch 20 m south of the marked
// point, a sloop lay 5 m from the launch's middle.
TEST(vehicle_place_search, a_vehicle_keeps_the_most_room_the_ground_gives_and_never_meets_a_hull) {
  const search_case cases[] = {
      {"a sloop in open sea beside a launch", open_sea, {{0, -20, 10}}, vehicle_boat, 8, place_room::full, 250, -3,
       600},
      {"a sloop in a basin 150 m across, the launch 20 m south of the mark", narrow_basin, {{0, -20, 10}},
       vehicle_boat, 8, place_room::shrunk, 60, -3, 75},
      {"a sloop in a basin 62 m across, the launch 10 m south of the mark", tight_basin, {{0, -10, 10}},
       vehicle_boat, 8, place_room::shrunk, 30, -3, 30},
      {"a sloop in a basin 62 m across, the launch in its middle", tight_basin, {{0, 0, 10}}, vehicle_boat, 8,
       place_room::shrunk, 20, -3, 30},
      {"a boat beside a ship 480 m long", open_sea, {{0, 0, 480}}, vehicle_boat, 8, place_room::full, 250, -3, 600},
      {"a car in a basin goes ashore", narrow_basin, {{0, -20, 10}}, vehicle_car, 4, place_room::full, 250, -0.5f, 600},
      {"a boat on all land, a launch at the mark", all_land, {{0, 0, 10}}, vehicle_boat, 8, place_room::unfit, 0, 2,
       3000},
      {"a boat on land goes to the pond", land_and_pond, {{0, 0, 10}}, vehicle_boat, 8, place_room::unfit, 0, -1, 1000},
      {"a car at sea goes to the shoal", sea_and_shoal, {{0, 0, 10}}, vehicle_car, 4, place_room::unfit, 0, 1, 1200},
  };
  for (const search_case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<float> east, north, size;
    for (const other_vehicle& o : c.others) {
      east.push_back(0);
      north.push_back(0);
      mark_offset(o.x, o.y, &east.back(), &north.back());
      size.push_back(o.size);
    }
    const vehicle_places others{east.data(), north.data(), static_cast<int32_t>(east.size()), size.data()};
    float at_east = 0, at_north = 0;
    EXPECT_EQ(clear_vehicle_point(others, mark_east, mark_north, c.type, c.size, c.ground, &at_east, &at_north),
              c.room);
    float x = 0, y = 0;
    metres_from_mark(at_east, at_north, &x, &y);
    const bool floats = c.type == vehicle_boat;
    EXPECT_LE(worst_footing(c.ground, at_east, at_north, floats, std::max(5.0f, 0.5f * c.size)), c.worst_at_most)
        << "at " << x << " m east, " << y << " m north";
    EXPECT_LE(std::hypot(x, y), c.within_m);
    for (const other_vehicle& o : c.others) {
      const float apart = std::hypot(x - o.x, y - o.y);
      EXPECT_GE(apart, 0.5f * (c.size + o.size) + 10.0f)
          << "within reach of the hull of the vehicle " << o.x << " m east, " << o.y << " m north";
      EXPECT_GE(apart, c.least_room - 0.5f) << "room kept from the vehicle " << o.x << " m east, " << o.y << " m north";
    }
  }
}
