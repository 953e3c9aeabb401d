#pragma once
// What the benchmarks share: how long each case runs and how often, and the
// summary at the end, where each case's median stands beside the reference
// case measured in the same run.
//
// A single short run of a case says little: the first iterations pay for
// cold caches, lazy driver work (shader compiles, first uploads) and a CPU
// clock still rising, and a burst of other work on the machine can land on
// one case and not the other. So every case first warms up, then runs
// several repetitions of at least a fixed time, the repetitions of all cases
// shuffled together so that such a burst falls on both sides of a ratio, and
// the summary takes the median of the repetitions. The defaults come in front
// of the command line, so any --benchmark_* flag given there wins.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

struct bench_timing {
  int repetitions = 7;
  double min_seconds = 0.5;      // per repetition, after the first estimate of the iteration count
  double warm_up_seconds = 0.5;  // once per case, before its first repetition
};

// Initialises the library with `timing` as the defaults. Returns false (after
// a message) when the command line holds arguments the library does not know.
inline bool bench_initialize(int argc, char** argv, const bench_timing& timing = {}) {
  static std::vector<std::string> defaults;
  defaults = {"--benchmark_repetitions=" + std::to_string(timing.repetitions),
              "--benchmark_min_time=" + std::to_string(timing.min_seconds),
              "--benchmark_min_warmup_time=" + std::to_string(timing.warm_up_seconds),
              "--benchmark_enable_random_interleaving=true"};
  static std::vector<char*> args;
  args.clear();
  args.push_back(argv[0]);
  for (std::string& d : defaults) args.push_back(d.data());
  for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
  int count = static_cast<int>(args.size());
  args.push_back(nullptr);
  benchmark::Initialize(&count, args.data());
  return !benchmark::ReportUnrecognizedArguments(count, args.data());
}

// Which time of a repetition the summary takes. Work on one thread of the
// CPU counts the CPU time of that thread, so that moments the thread waits
// for the processor on a busy machine do not count; work that waits on
// other threads (the GL driver's) counts the time on the wall.
enum class bench_clock { cpu, wall };

// Shows the median and the spread of each case (every repetition when there
// is only one) and keeps the time of every repetition for the summary.
class bench_summary : public benchmark::ConsoleReporter {
 public:
  explicit bench_summary(bench_clock clock) : ConsoleReporter(OO_Tabular), clock_(clock) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    std::vector<Run> shown;
    for (const Run& r : runs) {
      if (r.run_type == Run::RT_Aggregate) {
        if (r.aggregate_name == "median" || r.aggregate_name == "cv") shown.push_back(r);
        continue;
      }
      if (r.repetitions <= 1) shown.push_back(r);
      if (r.error_occurred || r.iterations <= 0) continue;
      double total = clock_ == bench_clock::cpu ? r.cpu_accumulated_time : r.real_accumulated_time;
      seconds_[r.run_name.str()].push_back(total / static_cast<double>(r.iterations));
    }
    if (!shown.empty()) ConsoleReporter::ReportRuns(shown);
  }

  bool has(const std::string& name) const { return seconds_.count(name) != 0; }

  // Median seconds per iteration over the repetitions, 0 when the case did not run.
  double median(const std::string& name) const {
    auto it = seconds_.find(name);
    if (it == seconds_.end() || it->second.empty()) return 0;
    std::vector<double> s = it->second;
    std::sort(s.begin(), s.end());
    size_t n = s.size();
    return n % 2 ? s[n / 2] : 0.5 * (s[n / 2 - 1] + s[n / 2]);
  }

  // Largest distance of a repetition from the median, as a fraction of it.
  double spread(const std::string& name) const {
    double m = median(name);
    auto it = seconds_.find(name);
    if (m <= 0 || it == seconds_.end()) return 0;
    double worst = 0;
    for (double s : it->second) worst = std::max(worst, std::abs(s - m) / m);
    return worst;
  }

  size_t repetitions(const std::string& name) const {
    auto it = seconds_.find(name);
    return it == seconds_.end() ? 0 : it->second.size();
  }

  // One line: the case's median beside the reference's and their ratio, with
  // `target` (may be empty) after it. Returns the ratio, 0 when either is missing.
  double print_ratio(const char* label, const std::string& name, const std::string& reference,
                     const char* target = "") const {
    double m = median(name), r = median(reference);
    if (m <= 0 || r <= 0) return 0;
    std::printf("%-32s %s (+-%.0f %%)  reference %s (+-%.0f %%)  ratio %.2f  [median of %zu]%s%s\n", label,
                duration(m).c_str(), 100 * spread(name), duration(r).c_str(), 100 * spread(reference), m / r,
                repetitions(name), *target ? "  " : "", target);
    return m / r;
  }

  // Every case that ran, each beside `reference`.
  void print_all(const std::string& reference) const {
    std::printf("\nMedians (%s time) beside %s:\n", clock_ == bench_clock::cpu ? "CPU" : "wall", reference.c_str());
    for (const auto& [name, times] : seconds_)
      if (name != reference) print_ratio(name.c_str(), name, reference);
  }

  static std::string duration(double seconds) {
    char text[32];
    if (seconds >= 1e-3)
      std::snprintf(text, sizeof text, "%9.3f ms", seconds * 1e3);
    else if (seconds >= 1e-6)
      std::snprintf(text, sizeof text, "%9.3f us", seconds * 1e6);
    else
      std::snprintf(text, sizeof text, "%9.3f ns", seconds * 1e9);
    return text;
  }

 private:
  bench_clock clock_;
  std::map<std::string, std::vector<double>> seconds_;
};
