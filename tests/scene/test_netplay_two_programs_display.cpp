// Two programs, each with the whole scene, in one session over loopback:
// a copy of this test program hosts Harbour Departure, and this one joins
// it 40 s later, as a second program joins from the command line. The two
// run frame by frame in turn on pinned clocks of whole frames, the host
// telling after each of its frames where its tug is, so a run's simulated
// time is known on both sides. The tug's own path differs a little from
// run to run (the sea it sails on is stepped by a worker of its own), and
// the checks allow for that.
//
// The host's tug follows its route under autopilot. The joiner sees it
// under way at its autopilot speed where the host has it (within the
// record interval it runs behind, and the metres the first records take
// to settle), and when the joiner takes it with CHANGE VEHICLE, the
// host's tug goes on from where it was.
//
// In a second, lean session the joiner joins at once: the host's user's
// launch carries the host player's name and route there; when both users
// press CHANGE VEHICLE in the same frame, both take the sloop (the
// joiner's passes over the launch), and the host's choice stands; the
// joiner's tug, taken from the host's stepping, keeps its route, next
// waypoint and autopilot speed and sails on along its route.
//
// A class: two students join at once with sloops of their own, then the
// host loads its lesson again, then one student loads a situation of its
// own; three programs in turn, the second student a copy of this program
// too.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/globals.h"
#include "gui/gui.h"
#include "gui/network_pages.h"
#include "gui/start_screen.h"
#include "network/netplay.h"
#include "platform/win/win.h"
#include "situations/situation_pages.h"
#include "support_world_frame.h"
#include "vehicle/autopilot.h"
#include "vehicle/vehicle.h"

extern char** environ;

// Named, so that the helpers meet no others of the batch this file is
// compiled in.
namespace two_programs {
namespace {

constexpr int32_t frame_ms = 100;
constexpr int32_t frames_per_second = 1000 / frame_ms;
// The host runs alone this long before the join, and both this long after.
constexpr int32_t host_alone_s = 40;
constexpr int32_t joined_s = 60;
// The records reach the joiner once a second (the recorder's interval);
// its copy follows after the fifth of them, so the checks start then.
constexpr int32_t settle_s = 10;
// The autopilot speed Harbour Departure gives the tug, m/s. Steering
// along its route the tug's speed swings about it by up to 0.7 m/s, so
// its mean over the minute is held to it, and "under way" means never
// below half of it.
constexpr float tug_ap_speed = 3.0f;
constexpr float mean_speed_margin = 0.3f;
// Over a few seconds its mean may lie anywhere in that swing.
constexpr float tug_speed_swing = 0.7f;
// How far the joiner's tug may lie from the host's: 25 m, and 10 s of its
// speed.
constexpr float place_margin_m = 25.0f;
constexpr float place_margin_s = 10.0f;
// After the take the joiner's records reach the host within this, s (the
// recorder's interval and a frame or two); the host's tug is watched a
// second beyond the first. What the tug does after that is the joiner's
// driving.
constexpr int32_t records_arrive_s = 3;

constexpr const char* suite_name = "netplay_two_programs_display";
constexpr const char* host_test_name = "DISABLED_the_host_side";
constexpr const char* lean_host_test_name = "DISABLED_the_lean_host_side";
constexpr const char* aboard_host_test_name = "DISABLED_the_host_side_aboard_its_launch";
constexpr const char* student_test_name = "DISABLED_the_second_student_side";
// The class: how long the boats are watched after the two students land
// and after the host's reload, s; how far apart every two boats lie at
// least, m; how many of the first vehicles the programs report.
constexpr int32_t class_afloat_s = 40;
constexpr int32_t class_reloaded_s = 15;
constexpr int32_t class_left_s = 10;
constexpr float class_apart_m = 30.0f;
// The lean session: how long the joiner waits at most for the host's
// states of every vehicle, for its own to be refused, and for the route of
// the vehicle it took, s; how long the taken tug is watched sailing on.
constexpr int32_t states_arrive_s = 5;
constexpr int32_t route_arrives_s = 3;
constexpr int32_t sails_on_s = 10;
// A joiner's sloop: how long both boats are watched after it lands, s;
// how far from the host's launch it lies at least (the place search keeps
// 250 m, 183 m east and west at this latitude), and how near the water
// a boat afloat lies, m.
constexpr int32_t afloat_s = 45;
constexpr float clear_of_m = 150.0f;
constexpr float afloat_m = 3.0f;
// The sample vehicles as Harbour Departure lists them.
constexpr int32_t launch_index = 0, sloop_index = 1;
constexpr int32_t reported_vehicles = 12;
// The host's copy finds its end of the link to the joining test here.
constexpr const char* link_variable = "KORRIN_TEST_HOST_LINK";
// A wait for the other program longer than this means it is stuck, ms.
constexpr int link_wait_ms = 120000;

enum host_state : int32_t { host_ready = 1, host_no_world = 2, host_no_tug = 3, host_no_session = 4 };

// What the host tells after starting and after each order: its tug's place
// in absolute metres (the world's plus the floating origin's, as records
// carry it), its speed, and whether a player drives it.
struct host_report {
  int32_t state = 0;
  int32_t port = 0;
  int32_t vehicle_count = 0;
  int32_t tug = -1;
  double x = 0, z = 0;
  float speed = 0;
  int32_t remote_driven = 0;
  // The host's own vehicle (-1 none), and who drives each of its first
  // vehicles from afar (0: no player).
  int32_t own = -1;
  std::array<int32_t, reported_vehicles> driven{};
  // The tug's route and the waypoint it makes for (1-based).
  int32_t tug_waypoint = 0;
  int32_t tug_waypoint_count = 0;
  std::array<float, 3> tug_east{}, tug_north{};
  // The host's own vehicle and the newest vehicle of its scene (a
  // joiner's): absolute place, m, altitude, whether crashed.
  struct body {
    double x = 0, z = 0;
    float altitude = 0;
    int32_t crashed = 0;
  };
  body own_body, newest_body;
  float water_level = 0;
  // The program is in a session.
  int32_t in_session = 0;
  // The first vehicles of the scene: folder name and body.
  std::array<std::array<char, 24>, reported_vehicles> names{};
  std::array<body, reported_vehicles> bodies{};
};

// What the other program does before its frames of an order.
enum order_action : int32_t {
  act_none = 0,
  // Its user presses CHANGE VEHICLE.
  act_tab = 1,
  // The host loads Harbour Departure again, as its Load page does.
  act_reload = 2,
  // The second student joins the host at the order's port.
  act_join = 3,
  // The second student loads Harbour Patrol from its Load page, and
  // answers its question.
  act_load_patrol = 4,
};

// The joiner's order: the action first; then run this many frames, then
// report; below 0, end.
struct host_order {
  int32_t frames = 0;
  int32_t action = act_none;
  int32_t port = 0;
};

bool send_all(int fd, const void* data, size_t size) {
  const auto* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = send(fd, p, size, MSG_NOSIGNAL);
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool read_all(int fd, void* data, size_t size, int wait_ms) {
  auto* p = static_cast<char*>(data);
  while (size > 0) {
    pollfd w{fd, POLLIN, 0};
    if (poll(&w, 1, wait_ms) <= 0) return false;
    const ssize_t n = recv(fd, p, size, 0);
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

float metres_between(double ax, double az, double bx, double bz) {
  return static_cast<float>(std::hypot(ax - bx, az - bz));
}

// One frame of this program's world on its pinned clock.
void step_world(uint32_t& clock) {
  clock += frame_ms;
  pin_tick_count(clock);
  g_scene.update();
}

// The vehicle that follows a route of its own: the tug.
int32_t find_tug() {
  for (int32_t i = 0; i < g_scene.present_vehicle_count(); ++i) {
    const vehicle* v = g_scene.vehicles[static_cast<size_t>(i)];
    if (v && !v->is_user_vehicle && v->waypoint_count > 0) return i;
  }
  return -1;
}

void absolute_place(const vehicle& v, double* x, double* z) {
  const vec3 p = v.frame->world_position();
  *x = static_cast<double>(p.x) + static_cast<double>(g_world.origin_offset.x);
  *z = static_cast<double>(p.z) + static_cast<double>(g_world.origin_offset.z);
}

// The hosting copy of this program, started with one end of a socket pair.
class host_program {
 public:
  ~host_program() { stop(); }

  bool start(const char* host_test = host_test_name) {
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return false;
    // The child's end survives the exec; everything else of this program
    // closes there.
    const int theirs = dup(ends[1]);
    close(ends[1]);
    link_ = ends[0];
    std::error_code e;
    const std::string self = std::filesystem::read_symlink("/proc/self/exe", e).string();
    const std::string filter = std::string("--gtest_filter=") + suite_name + "." + host_test;
    const std::string variable = std::string(link_variable) + "=" + std::to_string(theirs);
    std::vector<std::string> texts{self, filter, "--gtest_also_run_disabled_tests"};
    std::vector<char*> argv;
    for (std::string& t : texts) argv.push_back(t.data());
    argv.push_back(nullptr);
    std::vector<std::string> environment{variable};
    for (char** v = environ; *v; ++v)
      if (std::strncmp(*v, link_variable, std::strlen(link_variable)) != 0) environment.emplace_back(*v);
    std::vector<char*> envp;
    for (std::string& t : environment) envp.push_back(t.data());
    envp.push_back(nullptr);
    std::fflush(stdout);
    std::fflush(stderr);
    pid_ = fork();
    if (pid_ == 0) {
      // Its own test lines would read as this program's; what goes wrong
      // there shows here as a report that does not come.
      const int quiet = open("/dev/null", O_WRONLY);
      if (quiet >= 0) dup2(quiet, STDOUT_FILENO);
      execve(self.c_str(), argv.data(), envp.data());
      _exit(127);
    }
    close(theirs);
    return pid_ > 0;
  }

  bool report(host_report* r, int wait_ms = link_wait_ms) { return read_all(link_, r, sizeof *r, wait_ms); }

  bool run(int32_t frames, host_report* r, bool tab = false) {
    return order(frames, r, tab ? act_tab : act_none);
  }
  bool order(int32_t frames, host_report* r, int32_t action, int32_t port = 0) {
    const host_order o{frames, action, port};
    return send_all(link_, &o, sizeof o) && report(r);
  }

  // Tells the host to end, and waits for it a while; one that does not end
  // is ended.
  void stop() {
    if (link_ >= 0) {
      const host_order end{-1};
      send_all(link_, &end, sizeof end);
      close(link_);
      link_ = -1;
    }
    if (pid_ <= 0) return;
    for (int i = 0; i < 200; ++i) {
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = -1;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int link_ = -1;
};

struct netplay_two_programs_display : world_window_test {
  netplay_two_programs_display() : world_window_test(suite_name, true) {}
  void TearDown() override {
    g_netplay.close();
    g_netplay.close_drain_ms = netplay_close_drain_ms;
    g_netplay.throttle_unreliable = true;
    unpin_tick_count();
    world_window_test::TearDown();
  }
};

// The joiner's key as the main window passes it to the scene.
void press(int vk) {
  g_scene.handle_window_message(nullptr, WM_KEYDOWN, static_cast<wparam>(vk), 0);
  g_scene.handle_window_message(nullptr, WM_KEYUP, static_cast<wparam>(vk), 0);
}

// The host's first report read, its user in the launch, and this program
// joining as the player named.
void join_lean_host(host_program& host, const char* player, host_report* r) {
  ASSERT_TRUE(host.report(r)) << "the host program did not start";
  ASSERT_EQ(r->state, host_ready) << "the host could not start Harbour Departure and its session";
  ASSERT_EQ(r->own, launch_index);
  g_netplay.close_drain_ms = 50;
  g_netplay.throttle_unreliable = false;
  ASSERT_TRUE(start_netplay_session(false, player, "127.0.0.1", std::to_string(r->port).c_str()));
}

}  // namespace

TEST_F(netplay_two_programs_display, the_joiner_sees_the_hosts_autopilot_tug_where_the_host_has_it_and_takes_it_there) {
  host_program host;
  ASSERT_TRUE(host.start());
  // This program starts as a program given --join does: the world without
  // a situation, then the session's.
  if (!start_world()) GTEST_SKIP() << "no GL device";
  const drawn_passes_left_out passes;
  host_report r;
  ASSERT_TRUE(host.report(&r)) << "the host program did not start";
  ASSERT_EQ(r.state, host_ready) << "the host could not start Harbour Departure and its session";
  const int32_t tug_index = r.tug;

  ASSERT_TRUE(host.run(host_alone_s * frames_per_second, &r));
  g_netplay.close_drain_ms = 50;
  g_netplay.throttle_unreliable = false;
  uint32_t clock = static_cast<uint32_t>(g_world.now_ms);
  ASSERT_TRUE(start_netplay_session(false, "pilot", "127.0.0.1", std::to_string(r.port).c_str()));
  int32_t joined_frames = 0;
  for (; joined_frames < 50 && (!g_netplay.connected || g_scene.present_vehicle_count() < r.vehicle_count);
       ++joined_frames) {
    ASSERT_TRUE(host.run(1, &r));
    step_world(clock);
  }
  ASSERT_TRUE(g_netplay.connected);
  ASSERT_EQ(g_scene.present_vehicle_count(), r.vehicle_count) << "the joiner holds the host's vehicles";
  vehicle& tug = *g_scene.vehicles[static_cast<size_t>(tug_index)];

  // A minute in the session: from the fifth record on, the joiner's tug
  // is under way at the autopilot's speed where the host has it. Noted:
  // at worst, how far beyond 10 s of the host's speed the two tugs lay.
  float farthest = 0, farthest_speed = 0, slowest = 1e9f;
  int32_t farthest_s = 0;
  double joiner_speeds = 0, host_speeds = 0;
  int32_t checked = 0;
  for (int32_t f = joined_frames; f < joined_s * frames_per_second; ++f) {
    ASSERT_TRUE(host.run(1, &r));
    step_world(clock);
    if (f < settle_s * frames_per_second) continue;
    double x = 0, z = 0;
    absolute_place(tug, &x, &z);
    const float apart = metres_between(x, z, r.x, r.z) - place_margin_s * r.speed;
    if (apart > farthest) {
      farthest = apart;
      farthest_speed = r.speed;
      farthest_s = f / frames_per_second;
    }
    slowest = std::min(slowest, tug.speed);
    joiner_speeds += tug.speed;
    host_speeds += r.speed;
    ++checked;
  }
  ASSERT_GT(checked, 0);
  EXPECT_NEAR(host_speeds / checked, tug_ap_speed, mean_speed_margin) << "the host's tug, its mean speed";
  EXPECT_NEAR(joiner_speeds / checked, tug_ap_speed, mean_speed_margin) << "the joiner's tug, its mean speed";
  EXPECT_GE(slowest, 0.5f * tug_ap_speed) << "the joiner's tug, slowest";
  EXPECT_LE(farthest, place_margin_m) << farthest_s << " s after the join the joiner's tug lies "
                                      << farthest + place_margin_s * farthest_speed
                                      << " m from the host's, which makes " << farthest_speed << " m/s";

  // The joiner takes the tug with its keys; the host's tug goes on from
  // where it was, driven by the joiner.
  for (int32_t k = 0; k < r.vehicle_count && g_scene.own_vehicle != &tug; ++k) {
    press(VK_TAB);
    if (g_scene.own_vehicle == &tug) break;
    ASSERT_TRUE(host.run(1, &r));
    step_world(clock);
  }
  ASSERT_EQ(g_scene.own_vehicle, &tug);
  const double taken_x = r.x, taken_z = r.z;
  const float may = place_margin_m + place_margin_s * r.speed;
  float moved = 0;
  int32_t driven_at = -1;
  for (int32_t f = 0; f < records_arrive_s * frames_per_second && (driven_at < 0 || f < driven_at + frames_per_second);
       ++f) {
    ASSERT_TRUE(host.run(1, &r));
    step_world(clock);
    moved = std::max(moved, metres_between(r.x, r.z, taken_x, taken_z));
    if (driven_at < 0 && r.remote_driven != 0) driven_at = f;
  }
  EXPECT_GE(driven_at, 0) << "the joiner's records drive the host's tug";
  EXPECT_LE(moved, may) << "the host's tug went " << moved << " m from where it was when the joiner took it";
  host.stop();
}

// One vehicle for every player: the joiner knows the host's user's launch
// by the host's states, and passes over it; when both users take the
// sloop in the same frame the host's choice stands and the joiner is told;
// the tug the joiner takes from the host's stepping goes on along its
// route at its autopilot speed.
TEST_F(netplay_two_programs_display, both_users_take_the_sloop_the_hosts_choice_stands_and_the_joiners_tug_keeps_its_route) {
  host_program host;
  ASSERT_TRUE(host.start(lean_host_test_name));
  if (!start_world()) GTEST_SKIP() << "no GL device";
  drawn_passes_left_out passes;
  host_report r;
  join_lean_host(host, "pilot", &r);
  if (HasFatalFailure()) return;
  uint32_t clock = static_cast<uint32_t>(g_world.now_ms);
  auto frame = [&](bool host_tab = false) {
    ASSERT_TRUE(host.run(1, &r, host_tab));
    step_world(clock);
  };
  auto vehicle_at = [](int32_t i) { return g_scene.vehicles[static_cast<size_t>(i)]; };
  auto every_vehicle_heard = [&] {
    for (int32_t i = 0; i < g_scene.present_vehicle_count(); ++i)
      if (!vehicle_at(i) || vehicle_at(i)->remote_driven == 0) return false;
    return vehicle_at(launch_index)->driven_by_other_player();
  };
  for (int32_t f = 0; f < states_arrive_s * frames_per_second && !(g_netplay.connected &&
                                                                      g_scene.present_vehicle_count() == r.vehicle_count &&
                                                                      every_vehicle_heard());
       ++f)
    frame();
  ASSERT_EQ(g_scene.present_vehicle_count(), r.vehicle_count) << "the joiner holds the host's vehicles";
  vehicle& launch = *vehicle_at(launch_index);
  vehicle& sloop = *vehicle_at(sloop_index);
  vehicle& tug = *vehicle_at(r.tug);
  EXPECT_TRUE(every_vehicle_heard()) << "the host's states of every vehicle, its user's launch as a player's";
  EXPECT_STREQ(launch.remote_name, "harbour");
  EXPECT_STREQ(tug.remote_name, tug.vehicle_name);
  EXPECT_EQ(launch.waypoint_count, 2) << "the host's route on the host's user's launch";
  EXPECT_EQ(launch.waypoint_east[1], r.tug_east[1]);
  EXPECT_EQ(launch.waypoint_north[1], r.tug_north[1]);

  // Both users press CHANGE VEHICLE in the same frame: the host's goes from
  // its launch to the sloop, the joiner's (driving nothing) passes over the
  // host's launch to the sloop too.
  press(VK_TAB);
  EXPECT_EQ(g_scene.own_vehicle, &sloop) << "the joiner's first press passes over the host's launch";
  frame(true);
  ASSERT_EQ(r.own, sloop_index);
  int32_t f = 0;
  for (; f < states_arrive_s * frames_per_second && g_scene.own_vehicle == &sloop; ++f) {
    frame();
    EXPECT_EQ(r.driven[sloop_index], 0) << "the host's sloop follows no one's records but its user's";
  }
  EXPECT_NE(g_scene.own_vehicle, &sloop) << "the joiner gives the sloop up to the host's user";
  EXPECT_STREQ(g_world.status_text, "Day Sloop is driven by harbour");
  EXPECT_TRUE(sloop.driven_by_other_player());
  EXPECT_STREQ(sloop.remote_name, "harbour");

  // The joiner takes the tug with its keys, never a vehicle the host's
  // user drives.
  for (int32_t k = 0; k < r.vehicle_count && g_scene.own_vehicle != &tug; ++k) {
    press(VK_TAB);
    EXPECT_NE(g_scene.own_vehicle, vehicle_at(r.own)) << "press " << k;
    frame();
  }
  ASSERT_EQ(g_scene.own_vehicle, &tug);
  const int32_t making_for = r.tug_waypoint;
  for (f = 0; f < route_arrives_s * frames_per_second && tug.waypoint_count == 0; ++f) frame();
  ASSERT_EQ(tug.waypoint_count, 3) << "the tug's route from the host";
  for (size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(tug.waypoint_east[k], r.tug_east[k]);
    EXPECT_EQ(tug.waypoint_north[k], r.tug_north[k]);
  }
  EXPECT_GE(tug.waypoint_index, making_for);
  EXPECT_TRUE(tug.auto_pilot_on);
  EXPECT_TRUE(tug.ap_flags & ap_nav);
  EXPECT_NEAR(autopilot_speed(tug), tug_ap_speed, 1e-4f);

  // It sails on along its route: toward the waypoint it makes for, at
  // about its autopilot speed; the host's tug follows the joiner's records.
  const int32_t heading_for = tug.waypoint_index;
  ASSERT_GE(heading_for, 1);
  const float from = metres_from(tug, tug.waypoint_east[static_cast<size_t>(heading_for - 1)],
                                 tug.waypoint_north[static_cast<size_t>(heading_for - 1)]);
  // Taken as it came (it may have lain slow at its berth or swung in a
  // turn), it is under way at its speed for the second half of these
  // seconds.
  double speeds = 0;
  float slowest = 1e9f;
  int32_t under_way = 0;
  for (f = 0; f < sails_on_s * frames_per_second; ++f) {
    frame();
    if (2 * f < sails_on_s * frames_per_second) continue;
    speeds += tug.speed;
    slowest = std::min(slowest, tug.speed);
    ++under_way;
  }
  EXPECT_NE(r.remote_driven, 0) << "the joiner's records drive the host's tug";
  EXPECT_NEAR(speeds / under_way, tug_ap_speed, tug_speed_swing) << "the joiner's tug, its mean speed";
  EXPECT_GE(slowest, 0.5f * tug_ap_speed) << "the joiner's tug, slowest";
  if (tug.waypoint_index == heading_for) {
    const float to = metres_from(tug, tug.waypoint_east[static_cast<size_t>(heading_for - 1)],
                                 tug.waypoint_north[static_cast<size_t>(heading_for - 1)]);
    EXPECT_GE(from - to, 0.5f * tug_ap_speed * static_cast<float>(sails_on_s))
        << "the tug closed on its waypoint from " << from << " m to " << to << " m";
  }
  host.stop();
}

// A student joins with a sloop of its own while the host's camera stands
// aboard its launch, docked at the quay: the sloop lands clear of the
// launch, on the water, in both programs, and both boats float whole. Put
// at the host's camera, the sloop lay 15 m from the launch, the hulls one
// in the other; the launch spun, capsized and sank, and the sloop with it.
TEST_F(netplay_two_programs_display, a_joiners_sloop_lands_clear_of_the_hosts_launch_and_both_float_whole) {
  host_program host;
  ASSERT_TRUE(host.start(aboard_host_test_name));
  // The joining program starts as one given --situation and --join does.
  if (!start_world("situations\\Sailing Race Start.txt")) GTEST_SKIP() << "no GL device";
  drawn_passes_left_out passes;
  ASSERT_NE(g_scene.own_vehicle, nullptr);
  ASSERT_STREQ(g_scene.own_vehicle->vehicle_name, "Day Sloop");
  host_report r;
  join_lean_host(host, "student", &r);
  if (HasFatalFailure()) return;
  uint32_t clock = static_cast<uint32_t>(g_world.now_ms);
  auto frame = [&] {
    ASSERT_TRUE(host.run(1, &r));
    step_world(clock);
  };
  int32_t f = 0;
  for (; f < states_arrive_s * frames_per_second &&
         !(g_netplay.connected && g_scene.present_vehicle_count() == r.vehicle_count + 1 &&
           r.newest_body.x != r.own_body.x);
       ++f)
    frame();
  ASSERT_EQ(g_scene.present_vehicle_count(), r.vehicle_count + 1) << "the host's vehicles and the joiner's sloop";
  vehicle& launch = *g_scene.vehicles[launch_index];
  vehicle& sloop = *g_scene.vehicles[static_cast<size_t>(r.vehicle_count)];
  ASSERT_EQ(g_scene.own_vehicle, &sloop);
  auto apart = [](double ax, double az, double bx, double bz) { return metres_between(ax, az, bx, bz); };
  for (f = 0; f < afloat_s * frames_per_second; ++f) frame();
  double sloop_x = 0, sloop_z = 0, launch_x = 0, launch_z = 0;
  absolute_place(sloop, &sloop_x, &sloop_z);
  absolute_place(launch, &launch_x, &launch_z);
  const float water = g_world.water_level;
  const auto altitude = [](const vehicle& v) { return v.frame->world_y() + g_world.origin_offset.y; };
  EXPECT_GE(apart(sloop_x, sloop_z, launch_x, launch_z), clear_of_m) << "the joiner's sloop and launch";
  EXPECT_GE(apart(r.newest_body.x, r.newest_body.z, r.own_body.x, r.own_body.z), clear_of_m)
      << "the host's sloop and launch";
  EXPECT_LE(apart(sloop_x, sloop_z, r.newest_body.x, r.newest_body.z), place_margin_m)
      << "the sloop on both programs";
  EXPECT_EQ(sloop.crashed, 0) << "the joiner's sloop";
  EXPECT_EQ(launch.crashed, 0) << "the joiner's launch";
  EXPECT_EQ(r.newest_body.crashed, 0) << "the host's sloop";
  EXPECT_EQ(r.own_body.crashed, 0) << "the host's launch";
  EXPECT_NEAR(altitude(sloop), water, afloat_m) << "the joiner's sloop";
  EXPECT_NEAR(altitude(launch), water, afloat_m) << "the joiner's launch";
  EXPECT_NEAR(r.newest_body.altitude, r.water_level, afloat_m) << "the host's sloop";
  EXPECT_NEAR(r.own_body.altitude, r.water_level, afloat_m) << "the host's launch";
  host.stop();
}

void note_scene(host_report& r, const vehicle* tug);

// A class of three programs: the host with its camera aboard its docked
// launch, and two students with Day Sloops of their own who join at the
// same moment. The host places each sloop as it arrives: every two boats
// lie apart, every program holds the same vehicles at the same indexes and
// places, each student drives its own sloop, and every boat floats whole.
// Both sloops lay at one point, pushed each other off at 10 kn, and one
// capsized; the other student drove nothing. The host then loads its
// lesson again: each student keeps its sloop, set down apart. Then the
// second student loads Harbour Patrol from its Load page: it leaves the
// session, and the host and the first student keep one world.
TEST_F(netplay_two_programs_display, a_class_joins_at_once_the_lesson_reloads_and_a_student_leaves_with_its_own) {
  host_program host, student;
  ASSERT_TRUE(host.start(aboard_host_test_name));
  ASSERT_TRUE(student.start(student_test_name));
  if (!start_world("situations\\Sailing Race Start.txt")) GTEST_SKIP() << "no GL device";
  drawn_passes_left_out passes;
  host_report r, s2;
  ASSERT_TRUE(host.report(&r)) << "the host program did not start";
  ASSERT_EQ(r.state, host_ready) << "the host could not start Harbour Departure and its session";
  ASSERT_TRUE(student.report(&s2)) << "the second student's program did not start";
  ASSERT_EQ(s2.state, host_ready) << "the second student could not start Sailing Race Start";
  const int32_t lesson = r.vehicle_count;
  g_netplay.close_drain_ms = 50;
  g_netplay.throttle_unreliable = false;
  uint32_t clock = static_cast<uint32_t>(g_world.now_ms);
  // Both students join in the same frame.
  ASSERT_TRUE(start_netplay_session(false, "student1", "127.0.0.1", std::to_string(r.port).c_str()));
  ASSERT_TRUE(student.order(0, &s2, act_join, r.port));
  auto frame = [&](int32_t student_action = act_none, int32_t host_action = act_none) {
    ASSERT_TRUE(host.order(1, &r, host_action));
    ASSERT_TRUE(student.order(1, &s2, student_action));
    step_world(clock);
  };
  host_report s1;
  auto note_here = [&] { note_scene(s1, nullptr); };
  // Every program holds the lesson's vehicles and both sloops, and each
  // student drives one of them.
  auto class_whole = [&](const host_report& other) {
    return r.vehicle_count == lesson + 2 && s1.vehicle_count == lesson + 2 && other.vehicle_count == lesson + 2 &&
           s1.own >= lesson && other.own >= lesson && s1.own != other.own;
  };
  auto settle = [&](const char* what) {
    int32_t f = 0;
    for (note_here(); f < states_arrive_s * frames_per_second && !class_whole(s2); ++f, note_here()) frame();
    ASSERT_TRUE(class_whole(s2)) << what << ": vehicles " << r.vehicle_count << ", " << s1.vehicle_count << ", "
                                 << s2.vehicle_count << "; the students drive " << s1.own << " and " << s2.own;
  };
  // The programs agree: the same vehicles at the same indexes, within a
  // record interval's travel of one another; every two boats apart, afloat
  // and whole.
  auto one_world = [&](const char* what, const std::vector<const host_report*>& programs) {
    SCOPED_TRACE(what);
    const host_report& h = *programs[0];
    const int32_t n = std::min(h.vehicle_count, reported_vehicles);
    for (const host_report* p : programs) {
      ASSERT_EQ(p->vehicle_count, h.vehicle_count);
      for (int32_t i = 0; i < n; ++i) {
        const auto k = static_cast<size_t>(i);
        EXPECT_STREQ(p->names[k].data(), h.names[k].data()) << "vehicle " << i;
        EXPECT_LE(metres_between(p->bodies[k].x, p->bodies[k].z, h.bodies[k].x, h.bodies[k].z), place_margin_m)
            << h.names[k].data() << " (" << i << ") on two programs";
        EXPECT_EQ(p->bodies[k].crashed, 0) << h.names[k].data() << " (" << i << ")";
      }
    }
    for (int32_t i = 0; i < n; ++i)
      for (int32_t j = i + 1; j < n; ++j) {
        const auto a = static_cast<size_t>(i), b = static_cast<size_t>(j);
        EXPECT_GE(metres_between(h.bodies[a].x, h.bodies[a].z, h.bodies[b].x, h.bodies[b].z), class_apart_m)
            << h.names[a].data() << " (" << i << ") and " << h.names[b].data() << " (" << j << ")";
      }
    for (int32_t i = lesson; i < n; ++i)
      EXPECT_NEAR(h.bodies[static_cast<size_t>(i)].altitude, h.water_level, afloat_m)
          << h.names[static_cast<size_t>(i)].data() << " (" << i << ") afloat";
    EXPECT_NEAR(h.own_body.altitude, h.water_level, afloat_m) << "the host's launch afloat";
  };

  settle("joined at once");
  if (HasFatalFailure()) return;
  for (int32_t f = 0; f < class_afloat_s * frames_per_second; ++f) frame();
  note_here();
  one_world("joined at once", {&r, &s1, &s2});
  EXPECT_STREQ(s1.names[static_cast<size_t>(s1.own)].data(), "Day Sloop");
  EXPECT_STREQ(s2.names[static_cast<size_t>(s2.own)].data(), "Day Sloop");
  EXPECT_NE(r.driven[static_cast<size_t>(s1.own)], r.driven[static_cast<size_t>(s2.own)]) << "each its own driver";

  // The host loads its lesson again.
  frame(act_none, act_reload);
  settle("the lesson reloaded");
  if (HasFatalFailure()) return;
  for (int32_t f = 0; f < class_reloaded_s * frames_per_second; ++f) frame();
  note_here();
  one_world("the lesson reloaded", {&r, &s1, &s2});

  // The second student loads Harbour Patrol: it leaves the session, which
  // keeps one world without it.
  frame(act_load_patrol);
  EXPECT_EQ(s2.in_session, 0) << "the second student left";
  for (int32_t f = 0; f < class_left_s * frames_per_second; ++f) frame();
  note_here();
  ASSERT_GE(s2.own, 0);
  EXPECT_STREQ(s2.names[static_cast<size_t>(s2.own)].data(), "Harbour Launch")
      << "the second student drives its own situation's vehicle";
  EXPECT_EQ(r.vehicle_count, lesson + 2) << "the host keeps the sloop the second student left";
  one_world("a student left", {&r, &s1});
  EXPECT_EQ(s1.in_session, 1);
  EXPECT_GE(s1.own, lesson) << "the first student still drives its sloop";
  student.stop();
  host.stop();
}

// What a program tells of its scene: its tug (when it has one), its own
// vehicle, the newest, and the first vehicles by name and body.
void note_scene(host_report& r, const vehicle* tug) {
  if (tug) {
    absolute_place(*tug, &r.x, &r.z);
    r.speed = tug->speed;
    r.remote_driven = tug->remote_driven;
    r.tug_waypoint = tug->waypoint_index;
    r.tug_waypoint_count = tug->waypoint_count;
    for (size_t k = 0; k < r.tug_east.size(); ++k) {
      r.tug_east[k] = tug->waypoint_east[k];
      r.tug_north[k] = tug->waypoint_north[k];
    }
  }
  auto body_of = [](const vehicle* v, host_report::body* b) {
    *b = {};
    if (!v || !v->frame) return;
    absolute_place(*v, &b->x, &b->z);
    b->altitude = v->frame->world_y() + g_world.origin_offset.y;
    b->crashed = v->crashed;
  };
  const int32_t n = g_scene.present_vehicle_count();
  r.vehicle_count = n;
  r.own = -1;
  r.names = {};
  for (int32_t i = 0; i < n; ++i) {
    const vehicle* v = g_scene.vehicles[static_cast<size_t>(i)];
    if (v == g_scene.own_vehicle) r.own = i;
    if (i >= reported_vehicles) continue;
    const auto k = static_cast<size_t>(i);
    r.driven[k] = v ? v->remote_driven : 0;
    body_of(v, &r.bodies[k]);
    if (v) std::snprintf(r.names[k].data(), r.names[k].size(), "%s", v->vehicle_name);
  }
  body_of(g_scene.own_vehicle, &r.own_body);
  body_of(n > 0 ? g_scene.vehicles[static_cast<size_t>(n - 1)] : nullptr, &r.newest_body);
  r.water_level = g_world.water_level;
  r.in_session = g_netplay.connected ? 1 : 0;
}

// The second student loads Harbour Patrol from its Load page and answers
// the page's question.
void load_patrol_from_the_page() {
  g_gui.open_page(load_situation_page);
  gui_window* page = g_gui.find_page(load_situation_page);
  if (!page) return;
  gui_window* list = page->child_slot(0, 0);
  if (!list) return;
  for (int32_t row = 0; row < list->list_item_count(); ++row) {
    list->select_list_item(row);
    if (std::strcmp(list->selected_item_text(), "Harbour Patrol") == 0) break;
  }
  page->set_active_child(list);
  page->handler(page, event_child_pressed);
  page->set_pressed_rect(page->rect_slot(1, 1));
  page->handler(page, event_click);
  g_overlay.message_answer = 1;
  page->handler(page, event_answered);
}

// The other programs' side of the tests above, in the copies of this
// program they start; left out of every other run. It leaves out the
// passes drawn into render targets (nothing here looks at a picture). The
// host starts Harbour Departure; the lean one gives the host's launch a
// route of its own: the tug's first two waypoints. Aboard, the host's user
// has F1 put the camera aboard the launch. The second student starts
// Sailing Race Start and joins when told.
void side(bool host, bool lean, bool aboard) {
  const char* link_text = std::getenv(link_variable);
  if (!link_text) GTEST_SKIP() << "only the joining test starts the host";
  const int link = std::atoi(link_text);
  host_report r;
  auto tell = [&](int32_t state) {
    r.state = state;
    return send_all(link, &r, sizeof r);
  };
  const char* situation = host ? "situations\\Harbour Departure.txt" : "situations\\Sailing Race Start.txt";
  if (!world_window_test::start_world(situation)) {
    tell(host_no_world);
    return;
  }
  const drawn_passes_left_out passes;
  g_netplay.close_drain_ms = 50;
  g_netplay.throttle_unreliable = false;
  r.tug = find_tug();
  if (host && r.tug < 0) {
    tell(host_no_tug);
    return;
  }
  auto tug = [&]() -> const vehicle* {
    return host && r.tug >= 0 && r.tug < g_scene.present_vehicle_count() ? g_scene.vehicles[static_cast<size_t>(r.tug)]
                                                                          : nullptr;
  };
  if (lean && g_scene.own_vehicle) {
    vehicle& own = *g_scene.own_vehicle;
    own.waypoint_count = 2;
    for (size_t k = 0; k < 2; ++k) {
      own.waypoint_east[k] = tug()->waypoint_east[k];
      own.waypoint_north[k] = tug()->waypoint_north[k];
    }
    g_world.copy_own_waypoints();
  }
  if (aboard) press(VK_F1);
  if (host) {
    if (!g_netplay.start(true, "harbour", "", "0")) {
      tell(host_no_session);
      return;
    }
    r.port = g_netplay.local_port();
  }
  uint32_t clock = static_cast<uint32_t>(g_world.now_ms);
  note_scene(r, tug());
  ASSERT_TRUE(tell(host_ready));
  host_order order;
  while (read_all(link, &order, sizeof order, link_wait_ms) && order.frames >= 0) {
    switch (order.action) {
      case act_tab: press(VK_TAB); break;
      case act_reload:
        start_cruise_from_file(&g_gui, "situations\\Harbour Departure.txt");
        if (aboard) press(VK_F1);
        r.tug = find_tug();
        break;
      case act_join: start_netplay_session(false, "student2", "127.0.0.1", std::to_string(order.port).c_str()); break;
      case act_load_patrol: load_patrol_from_the_page(); break;
      default: break;
    }
    for (int32_t i = 0; i < order.frames; ++i) step_world(clock);
    note_scene(r, tug());
    ASSERT_TRUE(tell(host_ready));
  }
  close(link);
}

void host_side(bool lean, bool aboard = false) { side(true, lean, aboard); }

TEST_F(netplay_two_programs_display, DISABLED_the_host_side) { host_side(false); }
TEST_F(netplay_two_programs_display, DISABLED_the_lean_host_side) { host_side(true); }
TEST_F(netplay_two_programs_display, DISABLED_the_host_side_aboard_its_launch) { host_side(true, true); }
TEST_F(netplay_two_programs_display, DISABLED_the_second_student_side) { side(false, false, false); }

}  // namespace two_programs
