// A chat flood against a hosting program: the default scene (Harbour
// Departure, the frames driven as the program drives them: update, then the
// frame render, each waited for at its end) hosts a session, and a peer on
// a thread of its own connects and sends 3,000 reliable chat lines of 132
// bytes ("flood line N") as fast as ENet carries them. Speech is on, as
// the program starts it, unless --speech=0.
//
// Each run is a fresh process in a temporary folder of links to the data
// tree (build/run). It prints the longest time between the ends of two
// frames from the first flood line received until the last (or until ten
// minutes have passed), beside the median frame before the flood; the
// target is a longest gap below 500 ms. Run it under xvfb-run where there
// is no display.
//
// Options: --runs=N (default 3), --speech=0|1 (default 1), --lines=N
// (default 3000).
#include <enet/enet.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/globals.h"
#include "support_runs.h"

namespace {

constexpr int view_width = 640, view_height = 360;
constexpr int warm_up_frames = 20;
constexpr int default_runs = 3;
constexpr int default_lines = 3000;
constexpr double target_gap_ms = 500.0;
// A run that has not received the last line by then ends with what it has.
constexpr double give_up_ms = 600000.0;
constexpr const char* child_switch = "--one-run";
constexpr size_t chat_bytes = 132;

wall_clock::time_point entry_time;

// The hostile peer: connects to the host on loopback, sends every line at
// once and keeps servicing its host (ENet's acknowledgements move the
// reliable window on) until told to stop.
void flood(int port, int lines, std::atomic<bool>* stop) {
  ENetHost* host = enet_host_create(nullptr, 1, 2, 0, 0);
  if (!host) return;
  ENetAddress a{};
  enet_address_set_host(&a, "127.0.0.1");
  a.port = static_cast<enet_uint16>(port);
  ENetPeer* peer = enet_host_connect(host, &a, 2, 0);
  bool connected = false;
  bool sent = false;
  while (peer && !stop->load()) {
    ENetEvent e{};
    while (enet_host_service(host, &e, 5) > 0) {
      if (e.type == ENET_EVENT_TYPE_CONNECT) connected = true;
      if (e.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(e.packet);
    }
    if (!connected || sent) continue;
    for (int i = 0; i < lines; ++i) {
      uint8_t bytes[chat_bytes] = {10, 0, 0, 0};
      std::snprintf(reinterpret_cast<char*>(bytes + 4), chat_bytes - 4, "flood line %d", i + 1);
      enet_peer_send(peer, 0, enet_packet_create(bytes, sizeof bytes, ENET_PACKET_FLAG_RELIABLE));
    }
    enet_host_flush(host);
    sent = true;
  }
  if (peer) enet_peer_reset(peer);
  enet_host_destroy(host);
}

// The number of the last flood line the session received (its chat
// buffer holds the last line); 0 for none.
int shown_line() {
  const char* at = std::strstr(g_netplay.chat.text, "flood line ");
  return at ? std::atoi(at + std::strlen("flood line ")) : 0;
}

int one_run(const std::string& data_tree, bool speech_on, int lines) {
  const std::string settings = speech_on ? "" : "0\t[speech_on]\n";
  enter_run("bench_chat_flood", data_tree, settings.c_str(), view_width, view_height);
  g_scene.situation_follows_start = true;
  if (!g_app.main_window || !g_scene.start_up() || g_app.device->is_null()) {
    std::fprintf(stderr, "bench_chat_flood: no OpenGL 3.3 device\n");
    leave_run(4);
  }
  g_scene.load_situation("situations\\Harbour Departure.txt");
  make_read_back_corner();
  auto frame = [] {
    g_scene.update();
    g_scene.render_scene();
    finish();
  };
  std::vector<double> calm;
  for (int i = 0; i < warm_up_frames; ++i) {
    const wall_clock::time_point t = wall_clock::now();
    frame();
    calm.push_back(ms_since(t));
  }
  if (!g_netplay.start(true, "harbour", "", "0") || g_netplay.local_port() == 0) {
    std::fprintf(stderr, "bench_chat_flood: the session could not be hosted\n");
    leave_run(5);
  }
  std::atomic<bool> stop{false};
  std::thread peer(flood, g_netplay.local_port(), lines, &stop);

  const wall_clock::time_point begun = wall_clock::now();
  wall_clock::time_point last = begun, flood_begun = begun;
  double longest = 0;
  int frames = 0;
  bool flooding = false;
  while (shown_line() < lines && ms_since(begun) < give_up_ms) {
    frame();
    const wall_clock::time_point now = wall_clock::now();
    const double gap = std::chrono::duration<double, std::milli>(now - last).count();
    // The frame that received the first lines counts: it handled them.
    if (!flooding && shown_line() > 0) {
      flooding = true;
      flood_begun = last;
    }
    last = now;
    if (flooding) {
      longest = std::max(longest, gap);
      ++frames;
    }
  }
  const double flood_ms = ms_since(flood_begun);
  const int received = shown_line();
  stop = true;
  peer.join();
  std::printf("longest_gap_ms\t%.1f\n", longest);
  std::printf("lines_received\t%d\n", received);
  std::printf("flood_ms\t%.0f\n", flood_ms);
  std::printf("calm_frame_ms\t%.1f\n", median_of(calm));
  std::printf("flood_frames\t%d\n", frames);
  std::printf("fps\t%.2f\n", frames > 0 ? 1000.0 * frames / flood_ms : 0.0);
  leave_run(0);
}

}  // namespace

int main(int argc, char** argv) {
  entry_time = wall_clock::now();
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  const std::string data_tree = (self.parent_path().parent_path() / "run").string();
  int runs = default_runs, lines = default_lines;
  bool speech_on = true;
  bool child = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], child_switch) == 0) child = true;
    if (std::strncmp(argv[i], "--runs=", 7) == 0) runs = std::max(1, std::atoi(argv[i] + 7));
    if (std::strncmp(argv[i], "--lines=", 8) == 0) lines = std::max(1, std::atoi(argv[i] + 8));
    if (std::strncmp(argv[i], "--speech=", 9) == 0) speech_on = std::atoi(argv[i] + 9) != 0;
  }
  if (child) return one_run(data_tree, speech_on, lines);

  std::printf("bench_chat_flood: %d lines, speech %s, %d cores, machine load %.1f before\n", lines,
              speech_on ? "on" : "off", cores_available(), load_average());
  std::vector<double> gaps;
  for (int i = 0; i < runs; ++i) {
    const figures f = run_child(self.string(),
                                {child_switch, "--lines=" + std::to_string(lines),
                                 std::string("--speech=") + (speech_on ? "1" : "0")},
                                false);
    if (!f.ok) {
      std::printf("bench_chat_flood: run %d gave no figures (no display or no GL device?)\n", i + 1);
      return 1;
    }
    std::printf("run %d: longest gap %.0f ms over %.0f frames and %.1f s while %.0f of %d lines arrived; a calm "
                "frame %.0f ms\n",
                i + 1, f.value.at("longest_gap_ms"), f.value.at("flood_frames"), f.value.at("flood_ms") / 1000.0,
                f.value.at("lines_received"), lines, f.value.at("calm_frame_ms"));
    gaps.push_back(f.value.at("longest_gap_ms"));
  }
  const double g = median_of(gaps);
  std::printf("longest gap while the flood arrives: median %.0f ms of %d runs (target below %.0f ms) %s\n", g, runs,
              target_gap_ms, g < target_gap_ms ? "met" : "MISSED");
  std::printf("machine load %.1f after\n", load_average());
  return 0;
}
