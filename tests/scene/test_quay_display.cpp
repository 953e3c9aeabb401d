// Boats backed into the north quay of Sample Bay in Boat Yard, then put
// full ahead: each is stopped by the quay's wall, afloat, and drives off it.
// The boat the vehicle designer makes of the sample hull, engine and rudder
// is among them, as is the fleet's launch and its tug.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>

#include "app/globals.h"
#include "design/vehicle_designer.h"
#include "dynamics/rigid_body.h"
#include "platform/fs/fs.h"
#include "scene_graph/frame.h"
#include "support_world_frame.h"
#include "tools/datagen/sample_bay_shape.h"
#include "vehicle/vehicle.h"

namespace {

namespace stdfs = std::filesystem;

// ms: the clock's frame step, a program drawing 10 frames a second.
constexpr uint32_t frame_step_ms = 100;
constexpr int frames_per_second = 1000 / static_cast<int>(frame_step_ms);
constexpr int32_t engine_command = 17;
constexpr int32_t throttle_down_command = 35;
constexpr int32_t throttle_up_command = 36;
// A boat's lever: a step is 5 %, neutral in the middle.
constexpr int lever_steps = 20;
constexpr float knots_per_mps = 1.943844f;
constexpr float south = 3.1415927f;
// Metres north of the tile's centre of the quay's face toward the basin.
constexpr double quay_face_north = sample_bay::quay_north - sample_bay::quay_face;
constexpr const char* designed_boat = "Yard Boat";
// s: the wave clock the runs start from. On these waves the tug's stern
// once went onto the quay: its bumper took the side of the fender it met
// for the quay's face.
constexpr float first_wave_clock_s = 0.25f;
// The Boat row of the new-vehicle page's type list.
constexpr int32_t boat_type_row = 10;

struct quay_display : world_window_test {
  quay_display() : world_window_test("quay_display", true) {}
  void SetUp() override {
    world_window_test::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // A vehicles folder of the test's own, the fleet linked into it, where
    // the designer writes its boat as the user's run does.
    std::error_code e;
    stdfs::remove("vehicles", e);
    ASSERT_FALSE(e) << e.message();
    ASSERT_TRUE(stdfs::create_directory("vehicles", e)) << e.message();
    const stdfs::path fleet = stdfs::path(world_data_tree()) / "vehicles";
    for (const stdfs::directory_entry& entry : stdfs::directory_iterator(fleet, e)) {
      stdfs::create_symlink(entry.path(), stdfs::path("vehicles") / entry.path().filename(), e);
      ASSERT_FALSE(e) << entry.path();
    }
  }
};

// The designer's boat as "Create a new vehicle" (a boat on the hull) and
// "Save Vehicle" after "Add Comp" of the rudder and the engine leave it.
void make_designed_boat() {
  std::string why;
  ASSERT_TRUE(make_new_vehicle_folder(designed_boat, boat_type_row, "body_hull", &why)) << why;
  const std::string components =
      "// vehicle components file\n// component name, x, y, z\n\n"
      "body_hull\t0.00\t0.00\t0.00\nhydro_rudder\t0.00\t0.00\t0.00\nengine_prop\t0.00\t0.00\t0.00\n";
  const std::string path = std::string("vehicles/") + designed_boat + "/components.cfg";
  ASSERT_TRUE(fs_write_file_atomic(path, components.data(), components.size()));
  ASSERT_TRUE(g_world.read_vehicle_type(designed_boat));
}

// Metres north of the tile's centre where the vehicle lies.
double north_of(const vehicle& v) {
  float lon = 0, lat = 0;
  g_world.world_to_geo(&lon, &lat, v.frame->world_x(), v.frame->world_z());
  return (lat - sample_bay::centre_lat) * sample_bay::metres_per_degree;
}

// The vehicle of that folder added to the scene as the user's, `off` metres
// south of the quay's face in the quay's middle, bow to the basin.
vehicle* put_off_the_quay(const char* name, double off) {
  if (!g_scene.add_vehicle(name)) return nullptr;
  vehicle* v = g_scene.vehicles[static_cast<size_t>(g_scene.present_vehicle_count() - 1)];
  const double north = quay_face_north - off;
  const float lat = static_cast<float>(sample_bay::centre_lat + north / sample_bay::metres_per_degree);
  float x = 0, z = 0;
  g_world.geo_to_world(static_cast<float>(sample_bay::centre_lon), lat, &x, &z);
  v->frame->set_position(x, 0, z);
  v->frame->update_world();
  v->place(south, 0, 0, false);
  v->auto_pilot_on = 0;
  v->clear_controls();
  g_scene.own_vehicle = v;
  v->set_user_vehicle(true);
  g_scene.target = v->view_frame;
  return v;
}

void press(vehicle& v, int32_t command, int times) {
  for (int i = 0; i < times; ++i) v.on_key(command);
}

struct backed_boat {
  const char* name;
  // Metres from the quay's face to the boat's middle at the start: its
  // stern a few metres off.
  double off;
};

}  // namespace

// Each boat goes full astern from a few metres off the quay until it has
// lain against the wall a second or two, then full ahead. It stays afloat
// against the wall (its hull no higher than it floats, its engine in the
// water) and gets well off the quay ahead. The designer's boat and the tug,
// which had no bumpers, climbed the wall on their hull points: the boat's
// engine came out of the water and it made no way ahead at all. The clock
// is fixed from the situation's load on: the runs are the same every time.
TEST_F(quay_display, a_boat_backed_into_the_quay_drives_off_it_full_ahead) {
  const backed_boat boats[] = {{designed_boat, 7}, {"Harbour Launch", 8}, {"Harbour Tug", 13}};
  make_designed_boat();
  if (HasFatalFailure()) return;
  if (!start_world("situations\\Boat Yard.txt", frame_step_ms)) GTEST_SKIP() << "no GL device";
  const drawn_passes_left_out bodies_only;
  use_fixed_frame_clock(frame_step_ms, first_wave_clock_s);
  for (const backed_boat& b : boats) {
    SCOPED_TRACE(b.name);
    vehicle* v = put_off_the_quay(b.name, b.off);
    ASSERT_NE(v, nullptr);
    press(*v, engine_command, 1);
    press(*v, throttle_down_command, lever_steps);
    ASSERT_EQ(v->throttle, 0.0f) << "full astern";
    // Each reaches the wall in 3 to 5 s.
    double nearest = north_of(*v);
    float highest = -1e9f;
    for (int f = 0; f < 6 * frames_per_second; ++f) {
      g_scene.update();
      nearest = std::max(nearest, north_of(*v));
      highest = std::max(highest, v->frame->world_y() + g_world.origin_offset.y - g_world.water_level);
    }
    EXPECT_GT(quay_face_north - nearest, 0.0) << "its middle got behind the quay's face";
    EXPECT_LT(highest, 0.5f) << "its hull rose out of the water onto the quay";
    const rigid_body* engine = v->motors[0];
    ASSERT_NE(engine, nullptr);
    EXPECT_TRUE(engine->in_water) << "its engine out of the water";

    press(*v, throttle_up_command, lever_steps);
    ASSERT_EQ(v->throttle, 1.0f) << "full ahead";
    const double against = north_of(*v);
    for (int f = 0; f < 10 * frames_per_second; ++f) g_scene.update();
    EXPECT_GT(against - north_of(*v), 15.0) << "full ahead it makes " << v->speed * knots_per_mps << " kt";
    EXPECT_FALSE(v->crashed) << g_world.status_text;

    g_scene.own_vehicle = nullptr;
    g_scene.target = nullptr;
    g_scene.remove_vehicle(v->vehicle_index);
  }
}
