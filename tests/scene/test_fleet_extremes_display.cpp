// Every sample vehicle driven in the world to the ends of what it can do:
// a minute at full power, a dive, a fall from height, the balloon climbing
// in the strongest wind with gusts, a capsize with the crash checks off.
// Each run records at the short replay interval; every record the vehicle
// filled passes the state-record table byte for byte, as another copy of
// the program takes it from a peer or a replay file, and the replay saved
// from it loads back whole. Only the bodies step: nothing is drawn.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/globals.h"
#include "platform/fs/fs.h"
#include "platform/win/win.h"
#include "support_world_frame.h"
#include "vehicle/vehicle.h"
#include "vehicle/vehicle_state_codec.h"

// Named, so that a batch of test files compiled together keeps its names apart.
namespace fleet_extremes {

// Frames of 50 ms, as the program draws on a slow machine; the bodies step
// in pieces of at most 10 ms whatever the frame.
constexpr uint32_t frame_ms = 50;
// The recorder's interval with "Long Replays" off, ms: five records a second.
constexpr int32_t short_replays_ms = 200;
constexpr float half_turn = 3.14159265f;
constexpr float quarter_turn = 0.5f * half_turn;
constexpr float east = quarter_turn;
// The strongest wind the program sets (Real Weather's top, m/s), and the
// gust page's strongest gusts across and up, m/s.
constexpr float strongest_wind = 100.0f;
constexpr float strongest_gusts = 10.2f;

struct fleet_extremes_display : world_window_test {
  fleet_extremes_display() : world_window_test("fleet_extremes_display", false) {}
  void TearDown() override {
    unpin_tick_count();
    world_window_test::TearDown();
  }
};

// Degrees east and north: open water south of the harbour, deep enough for
// the submarine; the quay road, running east.
struct spot {
  double east, north;
};
constexpr spot open_sea{5.038302, 43.044601};
constexpr spot quay_road{5.048029, 43.052971};

// One extreme: where the vehicle starts (0 m: on the surface), tilted how
// far on its side, with the crash checks on or off, and what the user does
// each frame for how long; on land where `ashore` says so.
struct extreme {
  const char* what;
  float altitude;
  float roll;
  bool limits_off;
  int seconds;
  void (*drive)(vehicle&);
  bool ashore = false;
};

void full_power(vehicle& v) {
  v.engine_on = 1;
  // A boat's lever is full ahead at 1.
  v.throttle = v.throttle_left = v.throttle_right = 1;
}

void full_power_forward(vehicle& v) {
  full_power(v);
  v.stick_y = -0.3f;
  v.control_held[held_stick_y] = 1;
}

void full_power_diving(vehicle& v) {
  full_power(v);
  // The tanks flooding; the planes down.
  v.ballast_flow = 1;
  v.stick_y = -1;
  v.control_held[held_stick_y] = 1;
}

void steep_dive(vehicle& v) {
  full_power(v);
  v.stick_y = -0.6f;
  v.control_held[held_stick_y] = 1;
}

void engine_off(vehicle& v) {
  v.engine_on = 0;
  v.throttle = v.throttle_left = v.throttle_right = 0;
}

void idle(vehicle&) {}

void strongest_wind_with_gusts() {
  g_world.set_wind(strongest_wind, g_world.wind_direction);
  g_app.use_buffet = 1;
  g_world.buffet_scale_x = g_world.buffet_scale_y = strongest_gusts;
}

void burner_full_in_the_strongest_wind(vehicle& v) {
  strongest_wind_with_gusts();
  // The burner answers the ballast control.
  v.ballast_flow = -1;
}

void venting(vehicle& v) { v.ballast_flow = 1; }

void sails_full_in_the_strongest_wind(vehicle& v) {
  strongest_wind_with_gusts();
  full_power(v);
  v.main_sail = v.jib_sail = 1;
}

struct fleet_vehicle {
  const char* name;
  spot at;
  std::vector<extreme> extremes;
};

const extreme full_power_minute{"a minute at full power", 0, 0, false, 60, full_power};
const extreme fall_from_height{"a fall from 1500 m", 1500, 0, false, 25, engine_off};
const extreme capsized_afloat{"on its side afloat, the crash checks off", 0, quarter_turn, true, 5, idle};
const extreme on_its_roof{"on its roof on the ground, the crash checks off", 0, half_turn, true, 5, idle, true};
const extreme on_its_side{"on its side on the ground, the crash checks off", 0, quarter_turn, true, 5, idle, true};

// The sample vehicle `name` alone at `at`, `altitude` m up, its user's.
std::string situation_with(const char* name, spot at, float altitude) {
  char text[1024];
  std::snprintf(text, sizeof text,
                "\n// Korrin Situation File\n\nSample Bay\t[scenery_name]\n%f\t[camera_east]\n%f\t[camera_north]\n"
                "18.0\t[chase_dist]\n%.2f\t[camera_alt]\n\n3.0\t[wind_speed]\n1.0\t[wind_beta]\n\n%s\t[vehicle_name]\n%f\t[vehicle_east]\n"
                "%f\t[vehicle_north]\n%.2f\t[vehicle_alt]\n%.2f\t[vehicle_beta]\n1\t[vehicle_own]\n\n@\n",
                at.east, at.north, static_cast<double>(altitude + 20), name, at.east, at.north,
                static_cast<double>(altitude), static_cast<double>(east));
  return text;
}

// The first record of the recording that the table refuses or changes,
// with the field's offset and its value before and after; "" for none.
std::string first_record_not_passed(const vehicle& v) {
  for (int32_t k = 0; k < v.record_count; ++k) {
    const vehicle_state_record& filled = v.state_records[static_cast<size_t>(k)];
    vehicle_state_record held = filled;
    char line[200];
    if (!hold_state_record(v, held)) {
      std::snprintf(line, sizeof line, "record %d refused: speed %.1f m/s, pitch %.2f, roll %.2f, %s%s", k,
                    static_cast<double>(vec3_length(filled.velocity)), static_cast<double>(filled.pitch),
                    static_cast<double>(filled.roll), filled.in_water ? "in the water" : "",
                    filled.touching ? " touching" : "");
      return line;
    }
    uint8_t a[vehicle_state_record_bytes], b[vehicle_state_record_bytes];
    encode_state_record(filled, a);
    encode_state_record(held, b);
    size_t at = 0;
    while (at < sizeof a && a[at] == b[at]) ++at;
    if (at == sizeof a) continue;
    at &= ~size_t{3};
    float was = 0, now = 0;
    std::memcpy(&was, a + at, 4);
    std::memcpy(&now, b + at, 4);
    std::snprintf(line, sizeof line, "record %d changed at byte %zu: %g held to %g", k, at, static_cast<double>(was),
                  static_cast<double>(now));
    return line;
  }
  return "";
}

// What the run found, one line each; also the fastest it went.
std::string run_extreme(const fleet_vehicle& f, const extreme& x, uint32_t* clock_ms, float* fastest) {
  const std::string text = situation_with(f.name, x.ashore ? quay_road : f.at, x.altitude);
  if (!fs_write_file_atomic("extreme.txt", text.data(), text.size()) || !g_scene.load_situation("extreme.txt"))
    return "not loaded\n";
  vehicle* v = g_scene.own_vehicle;
  if (!v) return "no vehicle of the user\n";
  g_app.check_limits = x.limits_off ? 0 : 1;
  g_app.use_buffet = 0;
  g_app.replay_time = short_replays_ms;
  if (x.roll != 0) v->place(east, 0, x.roll, false);
  // Started as it goes with the air it stands in.
  if (x.drive == burner_full_in_the_strongest_wind) {
    x.drive(*v);
    v->place(east, 0, 0, true);
  }
  v->clear_recordings();
  const uint32_t started = *clock_ms;
  const int frames = x.seconds * 1000 / static_cast<int>(frame_ms);
  for (int k = 0; k < frames; ++k) {
    x.drive(*v);
    *clock_ms += frame_ms;
    pin_tick_count(*clock_ms);
    g_scene.update();
    const vehicle_state_record& last = v->state_records[static_cast<size_t>(std::max(v->record_count - 1, 0))];
    *fastest = std::max(*fastest, vec3_length(last.velocity));
  }
  std::string found = first_record_not_passed(*v);
  if (!found.empty()) found += "\n";
  // A record once the interval has passed, at the frame after it; the
  // first at the first frame. Counted on the frames this run pinned.
  const int32_t run_ms = static_cast<int32_t>(*clock_ms - started);
  if (v->record_count < run_ms / (short_replays_ms + static_cast<int32_t>(frame_ms)) - 1)
    found += "recorded only " + std::to_string(v->record_count) + "\n";
  // Saved as the vehicle page saves a replay and loaded back as it loads
  // one: whole, every record as it was.
  const std::vector<vehicle_state_record> recorded(v->state_records.begin(),
                                                   v->state_records.begin() + v->record_count);
  if (!v->write_replay("replays\\extreme")) return found + "not saved\n";
  if (!v->load_replay("replays\\extreme")) return found + "the replay could not be loaded\n";
  if (v->record_count != static_cast<int32_t>(recorded.size()) ||
      std::memcmp(v->state_records.data(), recorded.data(), recorded.size() * sizeof(vehicle_state_record)) != 0)
    found += "the replay loaded back other records\n";
  return found;
}

void run_vehicle(const fleet_vehicle& f) {
  const drawn_passes_left_out bodies_only;
  // Replays of this test's own, not the data tree's.
  std::error_code e;
  std::filesystem::remove("replays", e);
  ASSERT_TRUE(std::filesystem::create_directory("replays", e)) << e.message();
  // The pinned clock goes on from the world's frame clock, so that the
  // first frame steps by a frame too, whatever real time has passed.
  uint32_t clock_ms = static_cast<uint32_t>(g_world.now_ms);
  for (const extreme& x : f.extremes) {
    SCOPED_TRACE(x.what);
    float fastest = 0;
    EXPECT_EQ(run_extreme(f, x, &clock_ms, &fastest), "") << "at most " << fastest << " m/s";
  }
  g_app.check_limits = 1;
  g_app.use_buffet = 0;
}

}  // namespace fleet_extremes

using namespace fleet_extremes;

// One vehicle a test, each within a test's time on a slow machine.
TEST_F(fleet_extremes_display, the_launchs_records_pass_unchanged_and_its_replays_load_whole) {
  if (!start_world()) GTEST_SKIP() << "no GL device";
  run_vehicle({"Harbour Launch", open_sea, {full_power_minute, fall_from_height, capsized_afloat}});
}

TEST_F(fleet_extremes_display, the_sloops_records_pass_unchanged_and_its_replays_load_whole) {
  if (!start_world()) GTEST_SKIP() << "no GL device";
  run_vehicle({"Day Sloop",
               open_sea,
               {full_power_minute,
                {"under full sail in the strongest wind, the crash checks off", 0, 0, true, 20,
                 sails_full_in_the_strongest_wind},
                fall_from_height, capsized_afloat}});
}

TEST_F(fleet_extremes_display, the_tugs_records_pass_unchanged_and_its_replays_load_whole) {
  if (!start_world()) GTEST_SKIP() << "no GL device";
  run_vehicle({"Harbour Tug", open_sea, {full_power_minute, fall_from_height, capsized_afloat}});
}

TEST_F(fleet_extremes_display, the_submarines_records_pass_unchanged_and_its_replays_load_whole) {
  if (!start_world()) GTEST_SKIP() << "no GL device";
  run_vehicle({"Bay Submarine",
               open_sea,
               {{"a minute at full power diving", 0, 0, false, 60, full_power_diving}, fall_from_height, capsized_afloat}});
}

TEST_F(fleet_extremes_display, the_trainer_planes_records_pass_unchanged_and_its_replays_load_whole) {
  if (!start_world()) GTEST_SKIP() << "no GL device";
  run_vehicle({"Trainer Plane",
               open_sea,
               {{"a minute at full power", 300, 0, false, 60, full_power},
                {"a steep dive at full power, the crash checks off", 2500, 0, true, 40, steep_dive}, on_its_side}});
}

TEST_F(fleet_extremes_display, the_helicopters_records_pass_unchanged_and_its_replays_load_whole) {
  if (!start_world()) GTEST_SKIP() << "no GL device";
  run_vehicle({"Harbour Helicopter",
               open_sea,
               {{"a minute at full power", 300, 0, false, 60, full_power_forward},
                {"a dive at full power", 1500, 0, false, 30, steep_dive},
                {"a fall from 1500 m, the engine off", 1500, 0, false, 30, engine_off}, on_its_side}});
}

TEST_F(fleet_extremes_display, the_balloons_records_pass_unchanged_and_its_replays_load_whole) {
  if (!start_world()) GTEST_SKIP() << "no GL device";
  run_vehicle({"Sky Balloon",
               open_sea,
               {{"a minute climbing in the strongest wind with gusts", 100, 0, false, 60,
                 burner_full_in_the_strongest_wind},
                {"a fall from 1500 m, venting", 1500, 0, false, 30, venting}, on_its_side}});
}

TEST_F(fleet_extremes_display, the_cars_records_pass_unchanged_and_its_replays_load_whole) {
  if (!start_world()) GTEST_SKIP() << "no GL device";
  run_vehicle({"Shore Car", quay_road, {full_power_minute, fall_from_height, on_its_roof}});
}
