/*
 * Runs a benchmark program as a child process and collects its figures, and gives that child what
 * it needs to set itself up and measure. On the parent's side run_child forks, reads the child's
 * standard output through a pipe and sorts the lines into figures, which print_core_floor sums up
 * over several runs. On the child's side a run folder is entered first, the read-back surfaces are
 * made once there is a device, and leave_run ends the process. The folder's path and the two
 * surfaces are shared state of this file, so a process has one set of them at a time.
 */
#include "support_runs.h"

#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>

#include "app/globals.h"
#include "platform/fs/fs.h"
#include "platform/gfx/gfx.h"
#include "platform/gfx/gfx_device.h"

double ms_since(wall_clock::time_point t) {
  return std::chrono::duration<double, std::milli>(wall_clock::now() - t).count();
}

// Counts the affinity mask, not the machine: a child held on two cores by run_child gets 2. The
// count of online processors serves only when the mask can't be read.
int cores_available() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN));
  return CPU_COUNT(&set);
}

double status_mb(const char* key) {
  FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return 0;
  char line[256];
  double kb = 0;
  const size_t n = std::strlen(key);
  // The key needs its colon, as only its own length is compared. atof skips the blanks and stops
  // at the unit: "VmHWM: 204800 kB" gives 200 MB. A key that isn't found gives 0.
  while (std::fgets(line, sizeof line, f))
    if (std::strncmp(line, key, n) == 0) kb = std::atof(line + n);
  std::fclose(f);
  return kb / 1024.0;
}

double peak_resident_mb() { return status_mb("VmHWM:"); }

double load_average() {
  double one = 0;
  if (FILE* f = std::fopen("/proc/loadavg", "r")) {
    if (std::fscanf(f, "%lf", &one) != 1) one = 0;
    std::fclose(f);
  }
  return one;
}

// Takes a copy because it sorts. An even count averages the middle two: 10, 20, 40, 50 gives 30.
double median_of(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : 0.5 * (v[v.size() / 2 - 1] + v[v.size() / 2]);
}

double processor_ms() {
  rusage usage{};
  if (getrusage(RUSAGE_SELF, &usage) != 0) return 0;
  auto ms = [](const timeval& t) { return 1000.0 * static_cast<double>(t.tv_sec) + t.tv_usec / 1000.0; };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

double thread_processor_ms() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return 1000.0 * static_cast<double>(t.tv_sec) + 1e-6 * static_cast<double>(t.tv_nsec);
}

// ------------------------------------------------------------------ child

namespace {

// Empty until a run folder is chosen; leave_run deletes nothing while it is.
std::string run_folder;
gfx_surface* corner = nullptr;
gfx_surface* corner_copy = nullptr;

// Whether a plug-in library lies in `folder` itself, or anywhere below it.
template <typename iterator>
bool holds_library(const std::filesystem::path& folder) {
  std::error_code e;
  for (iterator i(folder, e), end; !e && i != end; i.increment(e))
    if (i->is_regular_file(e) && i->path().extension() == ".so") return true;
  return false;
}

// Links `folder`/NAME to every entry NAME of `from` that `keep` takes. The
// program loads a plug-in only from a folder that lies inside its working
// folder, links followed, so the folders that hold a library are copied
// and the folders above them made of links again.
bool link_entries(const std::filesystem::path& from, const std::filesystem::path& folder,
                  const std::function<bool(const std::string&)>& keep) {
  namespace sfs = std::filesystem;
  std::error_code e;
  for (const sfs::directory_entry& entry : sfs::directory_iterator(from, e)) {
    const std::string name = entry.path().filename().string();
    if (!keep(name)) continue;
    const sfs::path to = folder / name;
    // With a library at animals/dolphin/animal.so, "animals" becomes a real folder, "dolphin" is
    // copied whole, and neighbours that hold no library become single links.
    if (entry.is_directory(e) && holds_library<sfs::recursive_directory_iterator>(entry.path())) {
      if (holds_library<sfs::directory_iterator>(entry.path())) {
        sfs::copy(entry.path(), to, sfs::copy_options::recursive, e);
      } else if (!sfs::create_directories(to, e) ||
                 !link_entries(entry.path(), to, [](const std::string&) { return true; })) {
        return false;
      }
    } else {
      sfs::create_symlink(entry.path(), to, e);
    }
    if (e) return false;
  }
  // If `from` can't be opened the loop never runs and the error is still set here, so a missing
  // folder counts as failure.
  return !e;
}

bool make_run_folder(const std::string& data_tree, const std::string& folder, const char* settings) {
  namespace sfs = std::filesystem;
  std::error_code e;
  sfs::remove_all(folder, e);
  // create_directories returns false for a folder that already exists, so leftovers that could not
  // be removed end the attempt here.
  if (!sfs::create_directories(folder, e)) return false;
  // These two are made afresh below. Were the settings file linked, opening it for writing would
  // follow the link and overwrite the data tree's own.
  if (!link_entries(data_tree, folder, [](const std::string& name) { return name != "qorn.ini" && name != "situations"; }))
    return false;
  // The situations but the place the last run of the data tree was left
  // at, which a start straight into the world would load instead of the
  // default one.
  const sfs::path situations = sfs::path(folder) / "situations";
  if (!sfs::create_directories(situations, e) ||
      !link_entries(sfs::path(data_tree) / "situations", situations,
                    [](const std::string& name) { return name.rfind("# Last Position", 0) != 0; }))
    return false;
  FILE* f = std::fopen((sfs::path(folder) / "qorn.ini").string().c_str(), "w");
  if (!f) return false;
  std::fputs(settings, f);
  std::fclose(f);
  return true;
}

}  // namespace

void enter_run_folder(const char* name, const std::string& data_tree, const char* settings) {
  // The process id keeps runs going on side by side apart. The path is stored before anything is
  // made, so leave_run also clears a half-made folder.
  run_folder = fs_temp_folder() + "korrin_" + name + "_" + std::to_string(getpid());
  if (!make_run_folder(data_tree, run_folder, settings) || !fs_set_working_folder(run_folder)) {
    std::fprintf(stderr, "%s: cannot lay out a run folder for %s\n", name, data_tree.c_str());
    leave_run(2);
  }
}

void enter_run(const char* name, const std::string& data_tree, const char* settings, int width, int height) {
  enter_run_folder(name, data_tree, settings);
  if (!win_init()) {
    std::fprintf(stderr, "%s: no display; run it under xvfb-run\n", name);
    leave_run(3);
  }
  window_class cls;
  cls.proc = def_window_proc;
  std::snprintf(cls.class_name, sizeof cls.class_name, "%s", name);
  register_class(cls);
  g_app.main_window = create_window(0, name, "Marivane", WS_POPUP | WS_VISIBLE, 0, 0, width, height, nullptr);
}

// _Exit flushes no streams and runs no destructors, hence the explicit flush, without which
// figures still buffered for the pipe would be lost. remove_all deletes links without following
// them, so the data tree stays whole.
void leave_run(int code) {
  std::fflush(stdout);
  if (!run_folder.empty()) {
    std::error_code e;
    std::filesystem::remove_all(run_folder, e);
  }
  std::_Exit(code);
}

void make_read_back_corner() {
  gfx_device* d = g_app.device;
  d->create_render_target(1, 1, FMT_X8R8G8B8, MULTISAMPLE_NONE, 0, false, &corner);
  d->create_offscreen_plain_surface(1, 1, FMT_X8R8G8B8, POOL_SYSTEMMEM, &corner_copy);
}

// Needs make_read_back_corner first, as both surfaces are used unchecked. If the source surface
// can't be had it returns without waiting.
void finish(gfx_texture* target) {
  gfx_device* d = g_app.device;
  gfx_surface* s = nullptr;
  if (target) {
    if (target->get_surface_level(0, &s) != S_OK) return;
  } else if (d->get_back_buffer(0, 0, 0, &s) != S_OK) {
    return;
  }
  win_rect one{0, 0, 1, 1};
  d->stretch_rect(s, &one, corner, nullptr, TEXF_NONE);
  d->get_render_target_data(corner, corner_copy);
  s->release();
}

// Clearing the pointers makes a second call, or one before the surfaces exist, harmless.
void release_read_back_corner() {
  if (corner) corner->release();
  if (corner_copy) corner_copy->release();
  corner = corner_copy = nullptr;
}

double bare_frame_ms() {
  gfx_device* d = g_app.device;
  std::vector<double> bare;
  for (int i = 0; i < 30; ++i) {
    const wall_clock::time_point t0 = wall_clock::now();
    g_app.set_default_states(true);
    d->clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, g_app.clear_colour, 1.0f, 0);
    d->present(nullptr, nullptr, nullptr, nullptr);
    finish();
    bare.push_back(ms_since(t0));
  }
  std::sort(bare.begin(), bare.end());
  // Of 30 sorted times this takes the sixteenth, the upper of the middle two, where median_of
  // would average them.
  return bare[bare.size() / 2];
}

// ------------------------------------------------------------------ parent

std::vector<std::string> split_tabs(const std::string& line) {
  std::vector<std::string> out;
  size_t at = 0;
  // Empty cells are kept: two tabs in a row give an empty string between them, and an empty line
  // gives one empty cell.
  while (true) {
    const size_t tab = line.find('\t', at);
    out.push_back(line.substr(at, tab == std::string::npos ? std::string::npos : tab - at));
    if (tab == std::string::npos) break;
    at = tab + 1;
  }
  return out;
}

// Any failure, from the pipe to a non-zero exit code, returns figures with `ok` false and nothing
// in them.
figures run_child(const std::string& program, const std::vector<std::string>& arguments, bool two_cores) {
  figures f;
  // Built before the fork: the child only calls what is safe there.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  int out[2];
  if (pipe(out) != 0) return f;
  const pid_t child = fork();
  if (child < 0) return f;
  if (child == 0) {
    if (two_cores) {
      cpu_set_t set;
      CPU_ZERO(&set);
      CPU_SET(0, &set);
      CPU_SET(1, &set);
      sched_setaffinity(0, sizeof set, &set);
    }
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    close(out[1]);
    execv(program.c_str(), argv.data());
    // Reached only if execv fails; the parent sees the non-zero code and discards the run.
    std::_Exit(127);
  }
  // The parent must drop its own writing end, or the read below would never see the end of the
  // output. Reading comes before waitpid because a child blocked on a full pipe could not exit.
  close(out[1]);
  std::string text;
  char buffer[4096];
  ssize_t n;
  while ((n = read(out[0], buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
  close(out[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return f;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::vector<std::string> cells = split_tabs(text.substr(at, end - at));
    at = end + 1;
    // "fps", a tab and "42.5" becomes a named value, a repeated name keeping its last one. Lines
    // without a tab, such as plain messages, are dropped.
    if (cells.size() == 2)
      f.value[cells[0]] = std::atof(cells[1].c_str());
    else if (cells.size() > 2)
      f.rows.push_back(cells);
  }
  f.ok = f.value.count("fps") != 0;
  return f;
}

void print_core_floor(const std::vector<figures>& runs, int cores, double target_fps) {
  std::vector<double> processor;
  for (const figures& f : runs)
    if (f.value.count("frame_processor_ms")) processor.push_back(f.value.at("frame_processor_ms"));
  if (processor.empty() || cores < 1 || target_fps <= 0) return;
  const double per_frame = median_of(processor);
  // 120 ms over 4 cores gives 30 ms, or 33.3 fps; a target of 25 fps would allow 160 ms.
  const double least = per_frame / cores;
  std::printf("  processor %.0f ms a frame (all threads): with all %d cores busy all the time a frame takes at least "
              "%.1f ms, at most %.1f fps; %.1f fps allows at most %.0f ms of processor a frame\n",
              per_frame, cores, least, least > 0 ? 1000.0 / least : 0.0, target_fps, 1000.0 * cores / target_fps);
  std::vector<double> main_thread, frame;
  for (const figures& f : runs)
    if (f.value.count("main_thread_ms") && f.value.count("frame_ms")) {
      main_thread.push_back(f.value.at("main_thread_ms"));
      frame.push_back(f.value.at("frame_ms"));
    }
  if (main_thread.empty()) return;
  // The software rasteriser runs the vertex stage and bins the triangles on
  // the thread that draws; its own threads rasterise a scene once it is
  // queued. Set beside the frame, the time the two would take one after the
  // other shows how much of them overlaps.
  const double main_ms = median_of(main_thread);
  // A main thread of 20 ms out of 120 ms on 4 cores gives 20 + 100 / 4 = 45 ms. The two medians
  // may come from different sets of runs, so the difference is held at zero or above.
  const double serial = main_ms + std::max(0.0, per_frame - main_ms) / cores;
  std::printf("  main thread %.1f ms of processor a frame (the vertex stage and binning, and the program's own work), "
              "%.1f ms waiting for the rasteriser; with the rest's work shared over %d cores after it, not beside it, "
              "a frame would take %.1f ms (%.1f fps)\n",
              main_ms, std::max(0.0, median_of(frame) - main_ms), cores, serial, serial > 0 ? 1000.0 / serial : 0.0);
}
