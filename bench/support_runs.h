#pragma once
// What the benchmarks that measure the running program share: each figure
// comes from a fresh child process of the benchmark itself (the peak
// resident memory and the time to the first frame would otherwise carry
// over), run in a temporary folder of links to the data tree with a
// settings file of its own, and prints its figures as tab-separated lines
// that the parent reads back.
//
// Not named bench_*.cpp: the benchmarks are found by that pattern.
#include <chrono>
#include <map>
#include <string>
#include <vector>

struct gfx_texture;

using wall_clock = std::chrono::steady_clock;

double ms_since(wall_clock::time_point t);
// The cores this process may run on.
int cores_available();
// A line of /proc/self/status in MB: "VmHWM:" the peak resident set,
// "VmRSS:" the resident set now.
double status_mb(const char* key);
double peak_resident_mb();
// The machine's 1-minute load average.
double load_average();
double median_of(std::vector<double> v);
// Processor time of this process and all its threads (the rasteriser's
// included) so far, ms: on a busy machine it grows far less than the time
// on the wall.
double processor_ms();
// Processor time of the calling thread alone, ms.
double thread_processor_ms();

// ------------------------------------------------------------------ child

// Lays out the run folder (links to every entry of `data_tree` but its
// settings file and the last run's "# Last Position" situation, `settings`
// written as this run's) and enters it; on failure it says why on stderr,
// prefixed with `name`, and leaves with code 2.
void enter_run_folder(const char* name, const std::string& data_tree, const char* settings);
// Enters the run folder as enter_run_folder does, and opens a
// popup window of `width` x `height` named `name`. On failure it says why
// on stderr, prefixed with `name`, and leaves with code 2 (no run folder)
// or 3 (no display).
void enter_run(const char* name, const std::string& data_tree, const char* settings, int width, int height);
// Ends the child at once with `code`, its output flushed and its run folder
// removed; no shut-down, as the settings it saves would be this run's.
[[noreturn]] void leave_run(int code);

// The one-pixel surfaces finish() reads back through; made once the device
// stands.
void make_read_back_corner();
// Waits for the GL work so far: one pixel of `target` (the back buffer when
// null) read back; the software rasteriser draws only when asked for a
// result.
void finish(gfx_texture* target = nullptr);
void release_read_back_corner();
// The reference measured in the same run: the median of 30 bare frames
// (clear and present, waited for), ms.
double bare_frame_ms();

// ------------------------------------------------------------------ parent

// A child's figures: lines of two cells as named values, longer ones as rows.
struct figures {
  std::map<std::string, double> value;
  std::vector<std::vector<std::string>> rows;
  bool ok = false;  // the child ended well and gave an "fps" line
};

std::vector<std::string> split_tabs(const std::string& line);
// Prints the least time a frame of the runs' median processor time a frame
// ("frame_processor_ms", all threads) takes with every one of `cores` busy
// all the time, which no scheduling of the same work beats, beside the
// processor time a frame that `target_fps` allows. Nothing without that
// figure.
void print_core_floor(const std::vector<figures>& runs, int cores, double target_fps);
// Runs `program` with `arguments` (after its own name), held on cores 0 and
// 1 when `two_cores`, and reads its figures.
figures run_child(const std::string& program, const std::vector<std::string>& arguments, bool two_cores);
