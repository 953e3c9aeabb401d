// The fleet situation, placed by the bay's own shape like the other sample
// situations: the circuits lie in open water between 600 and 1700 m south
// of the harbour, clear of its marks; the land vehicles stand on the quay
// road and the plain.
#include "tools/datagen/fleet_situation.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "situations/situation.h"
#include "tools/datagen/sample_bay_shape.h"
#include "tools/datagen/sample_placement.h"
#include "vehicle/autopilot.h"
#include "vehicle/sample_fleet_folders.h"

namespace {

constexpr const char* bay_scenery = "Sample Bay";
constexpr const char* fleet_name = "Sample Bay Fleet";
constexpr float pi = 3.1415927f;
// Indices into the sample fleet's folders.
enum fleet_kind {
  kind_launch,
  kind_sloop,
  kind_tug,
  kind_submarine,
  kind_plane,
  kind_helicopter,
  kind_balloon,
  kind_car
};
// [vehicle_other_flags] bit: engine running.
constexpr int32_t engine_running = 1;
// Steering by the circuit's waypoints; the speed is held by the throttle.
constexpr int32_t circuit_autopilot = ap_hdg | ap_nav;

// The boats' circuits, m east and north of the bay's centre, run clockwise
// seen from above: east along the north side, south, west, north again.
// Each kind of boat keeps a lane of its own, each lane this far inside the
// one before: the kinds make different speeds, and on one circuit a faster
// boat would run into a slower one ahead. The outer lane passes 200 m west of the
// western cardinal mark and 180 m south of the red lateral mark.
constexpr double outer_circuit[][2] = {{-1400.0, -600.0}, {400.0, -600.0}, {400.0, -1700.0}, {-1400.0, -1700.0}};
constexpr double lane_spacing = 120.0;
constexpr int circuit_points = 4;
enum circuit_lane { lane_launches, lane_tugs, lane_submarines, lane_sloops };

struct circuit {
  double points[circuit_points][2];
};

// The lane's corners, in the outer circuit's order.
circuit lane_circuit(circuit_lane lane) {
  const double inset = lane_spacing * static_cast<double>(lane);
  circuit c{};
  for (int k = 0; k < circuit_points; ++k) {
    // The outer circuit's first two corners are its northern ones, its
    // second and third its eastern ones.
    const double east_side = (k == 1 || k == 2) ? -1.0 : 1.0, north_side = k < 2 ? -1.0 : 1.0;
    c.points[k][0] = outer_circuit[k][0] + east_side * inset;
    c.points[k][1] = outer_circuit[k][1] + north_side * inset;
  }
  return c;
}

// The airplanes' wider circuit over the island and the bay.
constexpr double air_circuit[][2] = {{-2000.0, -1000.0}, {2000.0, -1000.0}, {2000.0, 2500.0}, {-2000.0, 2500.0}};

void geo_of(double e, double n, float* lon, float* lat) {
  using namespace sample_bay;
  const double la = centre_lat + n / metres_per_degree;
  *lat = static_cast<float>(la);
  *lon = static_cast<float>(centre_lon + e / (metres_per_degree * std::cos(la / 57.29578)));
}

int add(situation& s, fleet_kind kind, double e, double n, float alt, float heading) {
  const int i = s.vehicle_count++;
  std::snprintf(s.vehicle_name[i].data(), s.vehicle_name[i].size(), "%s", sample_fleet_folders[kind]);
  geo_of(e, n, &s.vehicle_east[i], &s.vehicle_north[i]);
  s.vehicle_alt[i] = alt;
  s.vehicle_beta[i] = heading;
  return i;
}

// A vehicle on a closed route, heading for route point `next` (0-based).
void on_route(situation& s, int i, const double (*route)[2], int points, int next, float alt) {
  for (int k = 0; k < points; ++k) {
    const int w = s.waypoint_count[i]++;
    float lon = 0, lat = 0;
    geo_of(route[k][0], route[k][1], &lon, &lat);
    s.vehicle_waypoint[i][w] = vec3{lon, lat, alt};
  }
  s.vehicle_next_waypoint[i] = next + 1;
  s.vehicle_auto_flags[i] = circuit_autopilot;
}

// A boat on its lane, `along` (0..4) the way round from its first point,
// under way at `speed` m/s; sailing boats keep their engine off.
int boat(situation& s, fleet_kind kind, circuit_lane lane, double along, float speed, float throttle) {
  const circuit c = lane_circuit(lane);
  const int leg = static_cast<int>(along) % circuit_points;
  const double t = along - std::floor(along);
  const double* a = c.points[leg];
  const double* b = c.points[(leg + 1) % circuit_points];
  const double e = a[0] + t * (b[0] - a[0]), n = a[1] + t * (b[1] - a[1]);
  const float heading = static_cast<float>(std::atan2(b[0] - a[0], b[1] - a[1]));
  const int i = add(s, kind, e, n, 0.0f, heading);
  on_route(s, i, c.points, circuit_points, (leg + 1) % circuit_points, 0.0f);
  s.vehicle_speed[i] = speed;
  if (throttle > 0) {
    s.vehicle_rpm[i] = throttle;
    s.vehicle_other_flags[i] = engine_running;
  }
  return i;
}

// The bay's ground as the program loads it, while the file is written.
const placement_ground* fleet_ground = nullptr;
std::string fleet_run;

// A land vehicle or aircraft at rest, its lowest feet on the ground under
// them, so that nothing falls or starts inside the ground; -1 when the
// vehicle does not load.
int ashore(situation& s, fleet_kind kind, double e, double n, float heading) {
  std::vector<contact_foot> feet;
  if (!fleet_ground || !load_contact_feet(fleet_run, sample_fleet_folders[kind], &feet)) return -1;
  const int i = add(s, kind, e, n, 0.0f, heading);
  s.vehicle_alt[i] = fleet_ground->rest_altitude_at(feet, s.vehicle_east[i], s.vehicle_north[i], heading);
  return i;
}

}  // namespace

bool write_fleet_situation(const std::string& run) {
  placement_ground ground;
  if (!ground.load(run, bay_scenery)) return false;
  fleet_ground = &ground;
  fleet_run = run;
  auto s = std::make_unique<situation>();
  default_situation(*s);
  s->scenery_index = 1;
  s->time_of_day = 11.0f;
  // A working breeze from the south-west for the sloops, m/s.
  s->wind_speed = 6.0f;
  s->wind_beta = 0.8f;
  s->wave_height = 0.05f * s->wind_speed;
  s->tide_alt = 0.0f;
  s->tide_amp = 0.0f;
  s->chase_given = true;
  s->chase_dist = 30.0f;

  // Twelve boats round their lanes: launches, tugs, sloops and the two
  // submarines, spaced so that none starts in another's wake.
  const int own = boat(*s, kind_launch, lane_launches, 0.25, 6.0f, 0.7f);
  boat(*s, kind_launch, lane_launches, 0.55, 6.0f, 0.7f);
  boat(*s, kind_launch, lane_launches, 1.5, 6.0f, 0.7f);
  boat(*s, kind_launch, lane_launches, 2.5, 6.0f, 0.7f);
  boat(*s, kind_tug, lane_tugs, 0.75, 4.0f, 0.6f);
  boat(*s, kind_tug, lane_tugs, 2.0, 4.0f, 0.6f);
  boat(*s, kind_tug, lane_tugs, 3.25, 4.0f, 0.6f);
  boat(*s, kind_submarine, lane_submarines, 1.0, 4.0f, 0.6f);
  boat(*s, kind_submarine, lane_submarines, 3.0, 4.0f, 0.6f);
  for (double along : {0.4, 1.25, 2.75}) {
    const int i = boat(*s, kind_sloop, lane_sloops, along, 3.0f, 0.0f);
    s->vehicle_reefb[i] = 0.3f;
    s->vehicle_reefs[i] = 0.3f;
  }
  // Ashore: the cars on the quay road, the rest on the plain behind it.
  bool placed = true;
  for (double e : {-160.0, -130.0, -100.0}) placed &= ashore(*s, kind_car, e, 330.0, pi / 2) >= 0;
  placed &= ashore(*s, kind_helicopter, 200.0, 560.0, 0.0f) >= 0;
  placed &= ashore(*s, kind_helicopter, 240.0, 560.0, 0.0f) >= 0;
  placed &= ashore(*s, kind_helicopter, 280.0, 560.0, 0.0f) >= 0;
  placed &= ashore(*s, kind_balloon, 320.0, 620.0, 0.0f) >= 0;
  placed &= ashore(*s, kind_balloon, 360.0, 620.0, 0.0f) >= 0;
  placed &= ashore(*s, kind_plane, 260.0, 680.0, 0.0f) >= 0;
  fleet_ground = nullptr;
  if (!placed) {
    std::fprintf(stderr, "cannot place the fleet's land vehicles\n");
    return false;
  }
  // Airborne: two airplanes on the wide circuit 300 m up. A situation gives
  // no height to hold, so a helicopter or balloon aloft would sink into
  // the bay; they stand ashore.
  for (int k = 0; k < 2; ++k) {
    const double e = k == 0 ? -1000.0 : 1000.0, n = k == 0 ? -1000.0 : 2500.0;
    const int i = add(*s, kind_plane, e, n, 300.0f, k == 0 ? pi / 2 : -pi / 2);
    on_route(*s, i, air_circuit, circuit_points, k == 0 ? 1 : 3, 300.0f);
  }

  s->own_index = own;
  s->camera_east = s->vehicle_east[own];
  s->camera_north = s->vehicle_north[own];
  s->camera_alt = 12.0f;
  const std::string path = run + "/situations/" + fleet_name + ".txt";
  if (write_situation(*s, path.c_str(),
                      "Twenty-three vehicles in and over Sample Bay: boats on a circuit south\n"
                      "of the breakwater, cars and aircraft ashore, two airplanes aloft.\n"
                      "You steer the first launch.",
                      bay_scenery)) {
    return true;
  }
  std::fprintf(stderr, "cannot write %s\n", path.c_str());
  return false;
}
