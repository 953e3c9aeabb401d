// A situation's per-vehicle values at the ends of what the reader takes (a
// magnitude under 900,000): Harbour Departure as the data tree holds it,
// every key of a vehicle at +899,999 and at -899,999 on every vehicle,
// loaded as the program loads a situation and run for 500 frames of 20 ms. No body
// may be refreshed or stop being a number, no vehicle crash or break, and
// every lever and control stays in its range. The camera's keys likewise,
// the user's vehicle staying where it lay.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>

#include "app/globals.h"
#include "platform/fs/fs.h"
#include "platform/win/win.h"
#include "scene/notices.h"
#include "scene_graph/frame.h"
#include "situations/situation.h"
#include "support_vehicle_ranges.h"
#include "support_world_frame.h"
#include "vehicle/replay_playback.h"
#include "vehicle/vehicle.h"
#include "vehicle/vehicle_state_codec.h"

namespace {

constexpr int key_run_frames = 500;
constexpr uint32_t key_run_frame_ms = 20;
constexpr float reader_top = 899999.0f;

struct vehicle_ranges_display : world_window_test {
  vehicle_ranges_display() : world_window_test("vehicle_ranges_display", true) {}
  void TearDown() override {
    unpin_tick_count();
    world_window_test::TearDown();
  }
};

// Keys of a vehicle given together: their lines with the value where `%s`
// stands. A key that moves the vehicle (its place, its speed, traffic),
// drives it (the autopilot) or takes it off its own dynamics (docks, a
// replay) goes alone or with its kind, so that it hides none of the others
// and none drives another into the quay.
struct key_group {
  const char* what;
  const char* lines;
  // A place beyond the globe leaves the vehicle out.
  bool leaves_out = false;
};

// Every per-vehicle key of the situation file but [vehicle_is_broken]:
// breaking the vehicle is what it does. A script and a replay are named for
// their positions.
const key_group key_groups[] = {
    {"east", "%s\t[vehicle_east]\n", true},
    {"north", "%s\t[vehicle_north]\n", true},
    {"altitude", "%s\t[vehicle_alt]\n"},
    {"speed", "%s\t[vehicle_speed]\n"},
    {"docks", "%s\t[vehicle_dock_flags]\n3\t%s\t%s\t%s\t[vehicle_docks_pos]\n"},
    {"traffic", "%s\t%s\t%s\t[vehicle_traffic]\n"},
    {"script and replay",
     "harbour_patrol.txt\t[vehicle_script]\n%s\t[vehicle_script_pos]\n"
     "Harbour Launch lap.rep\t[vehicle_replay]\n%s\t[vehicle_replay_pos]\n"},
    {"engine, sails and switches",
     "%s\t[vehicle_rpm]\n%s\t[vehicle_fuel]\n%s\t[vehicle_reefb]\n%s\t[vehicle_reefs]\n%s\t[vehicle_beta_sb]\n"
     "%s\t[vehicle_beta_ss]\n%s\t[vehicle_other_flags]\n%s\t[vehicle_light_flags]\n"},
    {"autopilot and route",
     "%s\t[vehicle_beta]\n%s\t[vehicle_auto_flags]\n%s\t[vehicle_apheading]\n%s\t%s\t%s\t[vehicle_waypoint]\n"
     "%s\t[vehicle_next_waypoint]\n"},
    {"autopilot speed", "%s\t[vehicle_apspeed]\n"},
    {"envelope and ballast",
     "%s\t[vehicle_envelope_heat]\n%s\t[vehicle_envelope_volume]\n%s\t[vehicle_ballast]\n"},
};

// The group's lines with every value `value`.
std::string group_lines(const key_group& g, const char* value) {
  std::string lines;
  for (const char* c = g.lines; *c; ++c) {
    if (c[0] == '%' && c[1] == 's') {
      lines += value;
      ++c;
    } else {
      lines += *c;
    }
  }
  return lines;
}

// `text` (a situation file) with `lines` at the end of every vehicle's
// block, where they come last and so hold.
std::string with_vehicle_lines(const std::string& text, const std::string& lines) {
  std::istringstream in(text);
  std::string out, line;
  bool in_vehicle = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const bool ends_block = line.empty() || line == "[protected]" || line == "@";
    if (in_vehicle && ends_block) {
      out += lines;
      in_vehicle = false;
    }
    if (line.find("[vehicle_name]") != std::string::npos) in_vehicle = true;
    out += line + "\n";
  }
  return out;
}

// Runs the loaded world on a fixed clock from `*clock_ms`; every finding,
// one line each.
std::string run_and_look(uint32_t* clock_ms, int frames = key_run_frames) {
  std::string found;
  int refreshed = 0;
  std::array<uint8_t, scene_max_vehicles> crashed{};
  for (int k = 0; k < frames; ++k) {
    *clock_ms += key_run_frame_ms;
    pin_tick_count(*clock_ms);
    g_world.status_text[0] = '\0';
    g_scene.update();
    if (std::strstr(g_world.status_text, "Refresh in body calculation")) {
      if (refreshed++ == 0) found += std::string(g_world.status_text) + " at frame " + std::to_string(k) + "\n";
    }
    // What the status line said as a vehicle crashed.
    for (int32_t i = 0; i < g_scene.present_vehicle_count() && i < scene_max_vehicles; ++i) {
      const vehicle* v = g_scene.vehicles[static_cast<size_t>(i)];
      if (v && v->crashed && !crashed[static_cast<size_t>(i)])
        found += std::string(g_world.status_text) + " at frame " + std::to_string(k) + "\n";
      crashed[static_cast<size_t>(i)] = v ? v->crashed : 0;
    }
  }
  if (refreshed > 1) found += "refreshed in " + std::to_string(refreshed) + " frames\n";
  for (int32_t i = 0; i < g_scene.present_vehicle_count(); ++i) {
    const vehicle* v = g_scene.vehicles[static_cast<size_t>(i)];
    if (!v) continue;
    const std::string wrong = controls_out_of_range(*v) + crashed_or_broken(*v);
    if (!wrong.empty()) found += std::string(v->vehicle_name) + ":" + wrong + "\n";
  }
  if (log_count("not a number") > 0) found += "the log says \"not a number\"\n";
  return found;
}

// Every key group at `value` on every vehicle of Harbour Departure, each
// loaded as the program loads a situation and run; what was found, if
// anything, is a failure of the group.
void run_every_key_group_at(float value) {
  const drawn_passes_left_out bodies_only;
  std::string harbour;
  ASSERT_TRUE(fs_read_whole_file("situations/Harbour Departure.txt", harbour));
  // On from the world's frame clock: the first frame steps by one frame too.
  uint32_t clock_ms = static_cast<uint32_t>(g_world.now_ms);
  for (const key_group& g : key_groups) {
    char number[32];
    std::snprintf(number, sizeof number, "%.0f", static_cast<double>(value));
    const std::string line = group_lines(g, number);
    SCOPED_TRACE(std::string(g.what) + " at " + number);
    // In the working folder, beside its situations.
    const std::string text = with_vehicle_lines(harbour, line);
    ASSERT_TRUE(fs_write_file_atomic("extremes.txt", text.data(), text.size()));
    g_app.log_text[0] = '\0';
    ASSERT_TRUE(g_scene.load_situation("extremes.txt"));
    EXPECT_EQ(g_scene.present_vehicle_count(), g.leaves_out ? 0 : 7);
    EXPECT_EQ(log_count("of the situation lies outside the world and is left out"), g.leaves_out ? 7 : 0);
    g_app.log_text[0] = '\0';
    EXPECT_EQ(run_and_look(&clock_ms), "");
  }
}

// Keys of the scene's camera given together, as key_group's lines: the
// on-board camera's place and the chase camera's distance and angles.
const key_group camera_key_groups[] = {
    {"on-board camera", "%s\t%s\t%s\t[camera_pos]\n1\t[camera_upright]\n"},
    {"chase camera", "%s\t[chase_dist]\n%s\t[camera_alfa]\n%s\t[camera_beta]\n"},
};

// `text` (a situation file) with `lines` before its "@".
std::string with_scene_lines(const std::string& text, const std::string& lines) {
  std::string out = text;
  size_t at = out.find("\n@");
  if (at == std::string::npos) return out;
  out.insert(at + 1, lines);
  return out;
}

// What a save of the running world puts down as the user's vehicle's
// latitude and longitude, degrees; false when it holds no user's vehicle.
bool saved_own_place(float* east, float* north) {
  if (!g_scene.save_situation("situations\\# Last Position.txt", nullptr, false)) return false;
  situation saved;
  if (!saved.read("situations\\# Last Position.txt") || saved.own_index < 0) return false;
  *east = saved.vehicle_east[saved.own_index];
  *north = saved.vehicle_north[saved.own_index];
  return true;
}

}  // namespace

// The camera's keys of Harbour Departure at both ends of what the reader
// takes, loaded as the program loads a situation and run for 300 frames of
// 20 ms: the user's launch stays whole where it lay, the camera within its
// reach, and the save of the world puts the launch where it is.
TEST_F(vehicle_ranges_display, the_cameras_keys_at_the_readers_ends_leave_the_users_vehicle_whole_and_in_place) {
  if (!start_world()) GTEST_SKIP() << "no GL device";
  const drawn_passes_left_out bodies_only;
  const scene_camera_kept camera;
  std::string harbour;
  ASSERT_TRUE(fs_read_whole_file("situations/Harbour Departure.txt", harbour));
  // On from the world's frame clock: the first frame steps by one frame too.
  uint32_t clock_ms = static_cast<uint32_t>(g_world.now_ms);
  for (const float value : {reader_top, -reader_top}) {
    for (const key_group& g : camera_key_groups) {
      char number[32];
      std::snprintf(number, sizeof number, "%.0f", static_cast<double>(value));
      SCOPED_TRACE(std::string(g.what) + " at " + number);
      const std::string text = with_scene_lines(harbour, group_lines(g, number));
      ASSERT_TRUE(fs_write_file_atomic("camera_ends.txt", text.data(), text.size()));
      g_app.log_text[0] = '\0';
      ASSERT_TRUE(g_scene.load_situation("camera_ends.txt"));
      vehicle* own = g_scene.own_vehicle;
      ASSERT_NE(own, nullptr);
      const float east = g_situation.vehicle_east[g_situation.own_index];
      const float north = g_situation.vehicle_north[g_situation.own_index];
      EXPECT_EQ(run_and_look(&clock_ms, 300), "");
      const vec3 eye = g_scene.world_position();
      const float reach = vec3_length(eye - own->frame->world_position());
      if (g_scene.parent)
        EXPECT_LE(reach, 3.0f * own->model_size) << "the on-board camera, m from the launch";
      else
        EXPECT_LE(reach, 1000.0f + own->model_size) << "the chase camera, m from the launch";
      float saved_east = 0, saved_north = 0;
      ASSERT_TRUE(saved_own_place(&saved_east, &saved_north));
      EXPECT_NEAR(saved_east, east, 0.001f) << "the saved launch, degrees east";
      EXPECT_NEAR(saved_north, north, 0.001f) << "the saved launch, degrees north";
    }
  }
}

// The two ends, a test each: each runs within a test's time on a slow
// machine.
TEST_F(vehicle_ranges_display, every_vehicle_key_at_the_readers_top_leaves_every_vehicle_whole_and_in_range) {
  if (!start_world()) GTEST_SKIP() << "no GL device";
  run_every_key_group_at(reader_top);
}

TEST_F(vehicle_ranges_display, every_vehicle_key_at_the_readers_bottom_leaves_every_vehicle_whole_and_in_range) {
  if (!start_world()) GTEST_SKIP() << "no GL device";
  run_every_key_group_at(-reader_top);
}

// Every sample situation loads with no notice, its values all in their
// ranges; each vehicle's record taken every 10 frames over 8 simulated
// seconds: held for the vehicle that filled it, it comes back byte for byte.
TEST_F(vehicle_ranges_display, records_the_sample_fleet_fills_in_its_situations_pass_unchanged) {
  if (!start_world()) GTEST_SKIP() << "no GL device";
  const drawn_passes_left_out bodies_only;
  // On from the world's frame clock: the first frame steps by one frame too.
  uint32_t clock_ms = static_cast<uint32_t>(g_world.now_ms);
  for (const char* name : {"Harbour Departure", "Boat Yard", "Harbour Patrol", "Island Flight", "Sailing Race Start",
                           "Sample Bay Fleet"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(g_scene.load_situation((std::string("situations\\") + name + ".txt").c_str()));
    ASSERT_GT(g_scene.present_vehicle_count(), 0);
    std::string notice;
    EXPECT_FALSE(take_notice(nullptr, &notice)) << notice;
    int checked = 0;
    for (int k = 1; k <= 400; ++k) {
      clock_ms += key_run_frame_ms;
      pin_tick_count(clock_ms);
      g_scene.update();
      if (k % 10 != 0) continue;
      for (int32_t i = 0; i < g_scene.present_vehicle_count(); ++i) {
        const vehicle* v = g_scene.vehicles[static_cast<size_t>(i)];
        if (!v) continue;
        vehicle_state_record filled;
        fill_state_record(*v, g_world.now_ms, filled);
        vehicle_state_record held = filled;
        ASSERT_TRUE(hold_state_record(*v, held)) << v->vehicle_name << " at frame " << k;
        uint8_t a[vehicle_state_record_bytes], b[vehicle_state_record_bytes];
        encode_state_record(filled, a);
        encode_state_record(held, b);
        size_t at = 0;
        while (at < sizeof a && a[at] == b[at]) ++at;
        float was = 0, now = 0;
        if (at + 4 <= sizeof a) {
          std::memcpy(&was, a + (at & ~size_t{3}), 4);
          std::memcpy(&now, b + (at & ~size_t{3}), 4);
        }
        ASSERT_EQ(at, sizeof a) << v->vehicle_name << " at frame " << k << ": the float at that byte, " << was
                                << ", was held to " << now;
        ++checked;
      }
    }
    EXPECT_GT(checked, 0);
  }
}
