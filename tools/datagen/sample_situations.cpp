// The sample situations: the fleet placed in Sample Bay by positions worked
// out from the bay's own shape, so that boats float in the basin, the car
// stands on the quay road and the airplane clears the hills.
#include "tools/datagen/sample_situations.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/fs/fs.h"
#include "situations/situation.h"
#include "tools/datagen/output_files.h"
#include "tools/datagen/sample_bay_shape.h"
#include "tools/datagen/sample_placement.h"
#include "vehicle/autopilot.h"
#include "vehicle/sample_fleet_folders.h"

namespace {

constexpr const char* bay_scenery = "Sample Bay";
constexpr float east_heading = 1.5707964f;
constexpr float south_heading = 3.1415927f;
// The bit of [vehicle_other_flags] that starts a vehicle with its engine
// running.
constexpr int32_t engine_running = 1;

// Degrees of a point metres east and north of the bay's centre.
void geo_of(double e, double n, float* lon, float* lat) {
  using namespace sample_bay;
  const double la = centre_lat + n / metres_per_degree;
  *lat = static_cast<float>(la);
  *lon = static_cast<float>(centre_lon + e / (metres_per_degree * std::cos(la / 57.29578)));
}

// A fresh record of the bay's weather, the camera straight behind the own
// vehicle.
std::unique_ptr<situation> bay_situation(float time_of_day, float wind_speed, float wind_beta) {
  auto s = std::make_unique<situation>();
  default_situation(*s);
  s->scenery_index = 1;
  s->time_of_day = time_of_day;
  s->wind_speed = wind_speed;
  s->wind_beta = wind_beta;
  // Waves of a sea that wind raises over the bay's fetch.
  s->wave_height = 0.05f * wind_speed;
  // No tide in the bay.
  s->tide_alt = 0.0f;
  s->tide_amp = 0.0f;
  s->chase_given = true;
  s->chase_dist = 18.0f;
  return s;
}

int add_vehicle(situation& s, const char* name, double e, double n, float alt, float heading) {
  const int i = s.vehicle_count++;
  std::snprintf(s.vehicle_name[i].data(), s.vehicle_name[i].size(), "%s", name);
  geo_of(e, n, &s.vehicle_east[i], &s.vehicle_north[i]);
  s.vehicle_alt[i] = alt;
  s.vehicle_beta[i] = heading;
  return i;
}

// Waypoints of vehicle i at points metres east and north of the centre.
template <size_t n>
void add_route(situation& s, int i, const double (&route)[n][2]) {
  for (const auto& p : route) {
    const int w = s.waypoint_count[i]++;
    float lon = 0, lat = 0;
    geo_of(p[0], p[1], &lon, &lat);
    s.vehicle_waypoint[i][w] = vec3{lon, lat, 0.0f};
  }
}

void own(situation& s, int i) {
  s.own_index = i;
  s.camera_east = s.vehicle_east[i];
  s.camera_north = s.vehicle_north[i];
  s.camera_alt = s.vehicle_alt[i] + 6.0f;
}

// Ground height (m above the sea) under a point of the bay.
float ground_at(double e, double n) { return static_cast<float>(sample_bay::height_at_metres(e, n)); }

// The bay's ground as the program loads it, while the situations are
// written.
const placement_ground* bay_ground = nullptr;

// A land vehicle or aircraft at rest on the ground: its lowest feet on the
// ground under them, so that it neither falls nor starts inside the ground.
bool add_at_rest(situation& s, const std::string& run, const char* name, double e, double n, float heading) {
  std::vector<contact_foot> feet;
  if (!bay_ground || !load_contact_feet(run, name, &feet)) return false;
  const int i = add_vehicle(s, name, e, n, 0.0f, heading);
  s.vehicle_alt[i] = bay_ground->rest_altitude_at(feet, s.vehicle_east[i], s.vehicle_north[i], heading);
  return true;
}

// The samples the program's pages must not save over, rename or delete
// carry a "[protected]" line before the notes; the writer never writes one.
enum class sample_kind { open, kept };

bool protect(const std::string& path) {
  std::string text;
  if (!fs_read_whole_file(path, text)) return false;
  const size_t at = text.rfind("\r\n@\r\n");
  if (at == std::string::npos) return false;
  text.insert(at + 2, "[protected]\r\n");
  return write_output_file(path, text.data(), text.size());
}

bool write(situation& s, const std::string& run, const char* name, const char* notes,
           sample_kind kind = sample_kind::open) {
  const std::string path = run + "/situations/" + name + ".txt";
  if (write_situation(s, path.c_str(), notes, bay_scenery) && (kind == sample_kind::open || protect(path)))
    return true;
  std::fprintf(stderr, "cannot write %s\n", path.c_str());
  return false;
}

// The own launch along the quay on the basin's north side, bow east, held
// by a bow and a stern line to the bollards either side of the berth's
// middle (the lines' ends stand on the quay's top); engine off. Bow east
// puts the quay to port: the lines leave the port bow (dock line 0) and
// the port quarter (dock line 2).
void launch_at_quay(situation& s) {
  constexpr int port_bow = 0, port_quarter = 2;
  const double berth_north = sample_bay::quay_north - sample_bay::quay_face - 2.5;
  const int launch = add_vehicle(s, sample_fleet_folders[0], 0.0, berth_north, 0.0f, east_heading);
  const float bollard_x = static_cast<float>(0.5 * sample_bay::bollard_spacing);
  const float quay_top = static_cast<float>(sample_bay::quay_top);
  const float bollard_north = static_cast<float>(sample_bay::quay_north - sample_bay::quay_face +
                                                 sample_bay::bollard_setback - berth_north);
  s.vehicle_dock_flags[launch] = (1 << port_bow) | (1 << port_quarter);
  s.vehicle_docks_pos[launch][port_bow] = vec3{bollard_x, quay_top, bollard_north};
  s.vehicle_docks_pos[launch][port_quarter] = vec3{-bollard_x, quay_top, bollard_north};
  own(s, launch);
}

// The sloop alongside the pier's east side, bow north, held as the launch
// is by a bow and a stern line from its port side (dock lines 0 and 2) to
// the pier's deck, 0.5 m in from its edge and 6 m ahead and astern of the
// sloop's middle. The bay's north-westerlies blow it off the pier, onto
// its lines.
void sloop_at_pier(situation& s) {
  constexpr int port_bow = 0, port_quarter = 2;
  // m: the sloop's half beam, and the water between its side and the pier.
  constexpr double half_beam = 1.1, clearance = 1.0;
  constexpr double line_lead = 6.0, edge_setback = 0.5;
  const double deck_edge = sample_bay::pier_east + sample_bay::pier_half_width;
  const double east = deck_edge + clearance + half_beam;
  const double north = sample_bay::pier_root_north - 0.5 * sample_bay::pier_length;
  const int sloop = add_vehicle(s, sample_fleet_folders[1], east, north, 0.0f, 0.0f);
  const float across = static_cast<float>(deck_edge - edge_setback - east);
  const float deck = static_cast<float>(sample_bay::pier_top), lead = static_cast<float>(line_lead);
  s.vehicle_dock_flags[sloop] = (1 << port_bow) | (1 << port_quarter);
  s.vehicle_docks_pos[sloop][port_bow] = vec3{across, deck, lead};
  s.vehicle_docks_pos[sloop][port_quarter] = vec3{across, deck, -lead};
}

bool harbour_departure(const std::string& run) {
  auto s = bay_situation(8.0f, 4.0f, 2.4f);
  launch_at_quay(*s);
  // The sloop at the pier, the submarine surfaced in the basin.
  sloop_at_pier(*s);
  add_vehicle(*s, sample_fleet_folders[3], 120.0, 120.0, 0.0f, 0.4f);
  // The tug to follow lies in the basin off the launch's bow, its engine
  // running, and its autopilot takes it at 3 m/s through the mouth, down
  // the dredged channel between the lateral marks and out to sea west of
  // the cardinal marks. Out there it works the approaches as traffic: new
  // legs within 3 km, 1 km long, at 5 m/s.
  const int tug = add_vehicle(*s, sample_fleet_folders[2], 40.0, 230.0, 0.0f, 2.786f);
  const double route[][2] = {{sample_bay::channel_start_east, sample_bay::channel_start_north},
                             {sample_bay::channel_end_east, sample_bay::channel_end_north},
                             {450.0, -1400.0}};
  add_route(*s, tug, route);
  s->vehicle_next_waypoint[tug] = 1;
  s->vehicle_auto_flags[tug] = ap_alt | ap_hdg | ap_nav;
  s->vehicle_apspeed[tug] = 3.0f;
  s->vehicle_other_flags[tug] = engine_running;
  s->vehicle_traffic[tug] = vec3{3000.0f, 1000.0f, 5.0f};
  // The car on the quay road, the others on the plain behind the houses.
  if (!add_at_rest(*s, run, sample_fleet_folders[7], -100.0, 330.0, east_heading) ||
      !add_at_rest(*s, run, sample_fleet_folders[5], 200.0, 560.0, 0.0f) ||
      !add_at_rest(*s, run, sample_fleet_folders[6], 320.0, 620.0, 0.0f))
    return false;
  // Gulls over the quay and dolphins in the basin.
  for (const char* kind : {"gull", "gull", "gull", "dolphin", "dolphin"}) {
    std::snprintf(s->animal_name[static_cast<size_t>(s->animal_count)].data(), s->animal_name[0].size(), "%s", kind);
    ++s->animal_count;
  }
  return write(*s, run, "Harbour Departure",
               "Morning in Sample Bay. Your launch lies at the quay on two lines;\n"
               "start the engine, cast off and follow the tug out past the lighthouse.",
               sample_kind::kept);
}

bool sailing_race_start(const std::string& run) {
  auto s = bay_situation(13.0f, 8.0f, 0.8f);
  // The start line runs between the west and south cardinal marks.
  const double line[2][2] = {{600.0, -800.0}, {800.0, -1000.0}};
  // Round the island anticlockwise and back to the line, m from the centre.
  const double route[][2] = {{2900.0, -400.0}, {3000.0, 1500.0}, {0.0, 3700.0}, {-3000.0, 1500.0},
                             {-2900.0, -400.0}, {700.0, -900.0}};
  int first = -1;
  for (int k = 0; k < 3; ++k) {
    const double t = 0.25 + 0.25 * k;
    const double e = line[0][0] + t * (line[1][0] - line[0][0]) - 40.0;
    const double n = line[0][1] + t * (line[1][1] - line[0][1]) - 40.0;
    const int i = add_vehicle(*s, sample_fleet_folders[1], e, n, 0.0f, 0.8f);
    if (first < 0) first = i;
    // Reefed for the fresh breeze.
    s->vehicle_reefb[i] = 0.3f;
    s->vehicle_reefs[i] = 0.3f;
    add_route(*s, i, route);
    s->vehicle_next_waypoint[i] = 1;
  }
  own(*s, first);
  return write(*s, run, "Sailing Race Start",
               "Three sloops at the line between the cardinal marks, reefed for 8 m/s.\n"
               "Round the island anticlockwise and finish back at the line.",
               sample_kind::kept);
}

bool island_flight(const std::string& run) {
  auto s = bay_situation(16.0f, 3.0f, 1.0f);
  const double e = 0.0, n = 1500.0;
  const int plane = add_vehicle(*s, sample_fleet_folders[4], e, n, ground_at(e, n) + 300.0f, south_heading);
  own(*s, plane);
  return write(*s, run, "Island Flight",
               "The trainer 300 m over the island, heading south out to sea.");
}

// No vehicle of the user's own: the camera stands 4 m over the basin west of
// the launch's berth, heading east, where the vehicle designer puts a new
// vehicle on the water below it.
bool boat_yard(const std::string& run) {
  auto s = bay_situation(11.0f, 2.0f, 2.4f);
  const double berth_north = sample_bay::quay_north - sample_bay::quay_face - 2.5;
  // The sloop at the pier for company.
  sloop_at_pier(*s);
  geo_of(-60.0, berth_north - 15.0, &s->camera_east, &s->camera_north);
  s->camera_alt = 4.0f;
  s->camera_beta = east_heading;
  s->camera_alfa = 0.0f;
  return write(*s, run, "Boat Yard",
               "No vehicle of your own: you stand over the basin by the quay.\n"
               "Design > Vehicle makes a new one from components and puts it on the water below.");
}

// The scripts the patrol situation runs. The tug: its first four commands
// run in the first steps, then a leg east for 3 minutes at 6 knots, its two
// waypoints, and over again. The trainer: south at 1500 ft, two minutes of
// left turns, back to where it began, and over again.
constexpr const char* harbour_patrol_script =
    "// The tug's patrol of the approaches.\n"
    "\n"
    "verbal on\n"
    "lights on\n"
    "until time 3\n"
    "sail heading 90 speed 6\n"
    "done\n"
    "sail waypoint a\n"
    "sail waypoint b\n"
    "restart\n";
constexpr const char* island_circuit_script =
    "fly heading 180 altitude 1500\n"
    "until time 2\n"
    "turn left\n"
    "done\n"
    "fly origin\n"
    "restart\n";

bool write_script(const std::string& run, const char* name, const char* text) {
  return write_output_file(run + "/scripts/" + name, text, std::strlen(text));
}

bool harbour_patrol(const std::string& run) {
  if (!fs_create_directories(run + "/scripts") || !write_script(run, "harbour_patrol.txt", harbour_patrol_script) ||
      !write_script(run, "island_circuit.txt", island_circuit_script))
    return false;
  auto s = bay_situation(10.0f, 4.0f, 2.4f);
  launch_at_quay(*s);
  // The tug outside the breakwater, bow east; its waypoints in the
  // approaches south-east and south of the harbour mouth.
  const int tug = add_vehicle(*s, sample_fleet_folders[2], 300.0, -450.0, 0.0f, east_heading);
  const double route[][2] = {{900.0, -1100.0}, {100.0, -1000.0}};
  add_route(*s, tug, route);
  std::snprintf(s->script_name[tug].data(), s->script_name[tug].size(), "%s", "harbour_patrol.txt");
  const double e = 0.0, n = 1500.0;
  const int plane = add_vehicle(*s, sample_fleet_folders[4], e, n, ground_at(e, n) + 400.0f, south_heading);
  std::snprintf(s->script_name[plane].data(), s->script_name[plane].size(), "%s", "island_circuit.txt");
  return write(*s, run, "Harbour Patrol",
               "Your launch at the quay. The tug patrols the approaches on its script,\n"
               "reporting as it goes; the trainer circles the island.");
}

}  // namespace

bool write_sample_situations(const std::string& run) {
  placement_ground ground;
  if (!ground.load(run, bay_scenery)) return false;
  bay_ground = &ground;
  const bool ok =
      harbour_departure(run) && sailing_race_start(run) && island_flight(run) && harbour_patrol(run) &&
      boat_yard(run);
  bay_ground = nullptr;
  return ok;
}
