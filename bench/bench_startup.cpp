// Start-up of the program in the default data tree (build/run): the time
// from the program's entry to the end of the first world frame, and the
// resident memory of the empty world after it. Each run is a fresh process
// (a second start-up in one process would find the GL context, the effects
// and the caches made) that runs the program's own entry and ends at the
// first frame that draws the world. It runs in a temporary folder of links
// to the data tree with default settings and without the last run's
// "# Last Position", so every run is the first start of a fresh tree (the
// harbour departure), whatever earlier runs left in build/run. Prints every
// run, the medians and the targets beside them; run under xvfb-run where
// there is no display.
// Options: --runs=N (default 5); --against=PATH, another build of this
// benchmark, whose runs alternate with this one's (a build before the run
// folder starts in its own build/run as that is).
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/globals.h"
#include "app/win_main.h"
#include "platform/fs/fs.h"
#include "platform/gfx/gfx.h"
#include "scene/scene_render.h"
#include "support_runs.h"

namespace {

constexpr double first_frame_target_ms = 2000.0;
constexpr double resident_target_mb = 250.0;
constexpr int default_runs = 5;
constexpr const char* child_switch = "--one-start-up";

using bench_clock = std::chrono::steady_clock;
bench_clock::time_point entry_time;

// Waits until the frame drawn so far is in the back buffer: one pixel of it
// read back (the software rasteriser draws only when asked for the result).
void wait_for_drawn_frame() {
  gfx_device* d = g_app.device;
  gfx_surface* back = nullptr;
  gfx_surface* corner = nullptr;
  gfx_surface* copy = nullptr;
  if (d->get_back_buffer(0, 0, 0, &back) == S_OK &&
      d->create_render_target(1, 1, FMT_A8R8G8B8, MULTISAMPLE_NONE, 0, false, &corner) == S_OK &&
      d->create_offscreen_plain_surface(1, 1, FMT_A8R8G8B8, POOL_SYSTEMMEM, &copy) == S_OK) {
    win_rect one{0, 0, 1, 1};
    d->stretch_rect(back, &one, corner, nullptr, TEXF_NONE);
    d->get_render_target_data(corner, copy);
  }
  for (gfx_surface* s : {back, corner, copy})
    if (s) s->release();
}

// The GUI is the last thing a frame draws before it is presented: at the
// first world frame the figures are taken and the process ends, without
// shut-down, so that nothing is written into the data tree.
void gui_then_figures() {
  real_world_draw_steps().gui();
  if (g_app.at_start_screen) return;
  if (!g_app.device || g_app.device->is_null()) {
    std::fprintf(stderr, "bench_startup: no OpenGL 3.3 device\n");
    leave_run(5);
  }
  wait_for_drawn_frame();
  const double ms = std::chrono::duration<double, std::milli>(bench_clock::now() - entry_time).count();
  std::printf("%.1f %.1f %.1f\n", ms, status_mb("VmRSS:"), processor_ms());
  leave_run(0);
}

// One run of the program's entry in the data tree, ended by its first world
// frame.
int one_start_up(const std::string& data_tree) {
  enter_run_folder("bench_startup", data_tree, "");
  if (!win_init()) {
    std::fprintf(stderr, "bench_startup: no display; run it under xvfb-run\n");
    leave_run(3);
  }
  static world_draw_steps steps = real_world_draw_steps();
  steps.gui = gui_then_figures;
  g_scene.draw_steps = &steps;
  // The way to the first world frame: the start screen is skipped.
  start_options options;
  options.start_screen = false;
  const int code = win_main(options);
  std::fprintf(stderr, "bench_startup: the program ended (code %d) before its first world frame\n", code);
  leave_run(6);
}

// Runs one start-up in a child process; false when it gave no figures.
bool run_child(const std::string& self, double* ms, double* mb, double* cpu) {
  int out[2];
  if (pipe(out) != 0) return false;
  const pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    close(out[1]);
    execl(self.c_str(), self.c_str(), child_switch, static_cast<char*>(nullptr));
    std::_Exit(127);
  }
  close(out[1]);
  std::string text;
  char buffer[256];
  ssize_t n;
  while ((n = read(out[0], buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
  close(out[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
  return std::sscanf(text.c_str(), "%lf %lf %lf", ms, mb, cpu) == 3;
}

}  // namespace

int main(int argc, char** argv) {
  entry_time = bench_clock::now();
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  // The benchmark lives in build/bench, the data tree in build/run.
  const std::string data_tree = (self.parent_path().parent_path() / "run").string();
  if (argc > 1 && std::strcmp(argv[1], child_switch) == 0) return one_start_up(data_tree);

  int runs = default_runs;
  std::string against;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--runs=", 7) == 0) runs = std::max(1, std::atoi(argv[i] + 7));
    if (std::strncmp(argv[i], "--against=", 10) == 0) against = argv[i] + 10;
  }
  struct build_runs {
    std::string program, label;
    std::vector<double> times, memories, processor_times;
  };
  std::vector<build_runs> builds{{self.string(), "this build", {}, {}, {}}};
  if (!against.empty()) builds.push_back({against, "other build", {}, {}, {}});
  std::printf("bench_startup: %d cores, machine load %.1f before\n", cores_available(), load_average());
  for (int i = 0; i < runs; ++i) {
    for (build_runs& b : builds) {
      double ms = 0, mb = 0, cpu = 0;
      if (!run_child(b.program, &ms, &mb, &cpu)) {
        std::printf("bench_startup: a start-up of %s gave no figures (no display or no GL device?)\n",
                    b.program.c_str());
        return 1;
      }
      std::printf("run %d, %s: first world frame %.0f ms (processor %.0f ms), resident memory %.0f MB\n", i + 1,
                  b.label.c_str(), ms, cpu, mb);
      b.times.push_back(ms);
      b.memories.push_back(mb);
      b.processor_times.push_back(cpu);
    }
  }
  const build_runs& mine = builds.front();
  const double t = median_of(mine.times), m = median_of(mine.memories);
  std::printf("first world frame: median %.0f ms of %d runs (target %.0f ms) %s; processor time %.0f ms\n", t, runs,
              first_frame_target_ms, t <= first_frame_target_ms ? "met" : "MISSED", median_of(mine.processor_times));
  std::printf("empty world resident memory: median %.0f MB (target %.0f MB) %s\n", m, resident_target_mb,
              m <= resident_target_mb ? "met" : "MISSED");
  if (builds.size() > 1) {
    const build_runs& other = builds.back();
    std::printf("other build (%s): first world frame median %.0f ms, processor time %.0f ms, resident memory %.0f MB\n",
                other.program.c_str(), median_of(other.times), median_of(other.processor_times),
                median_of(other.memories));
  }
  std::printf("machine load %.1f after\n", load_average());
  return 0;
}
