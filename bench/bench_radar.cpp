// Whole frames of Harbour Departure at 1280 x 720 on the GL device with the
// marine radar page open (its echo picture drawn from above once a second,
// a sweep step every 50 ms, the plan display on the page) beside the same
// frames without it; run it from build/run, pinned with taskset -c 0,1.
// Target: at most 1.3 frames without the page.
#include "bench_page_frames.h"
#include "navigation/naval_radar.h"

int main(int argc, char** argv) {
  return run_page_frames_bench(argc, argv, {"bench_radar", radar_window_proc, "with the marine radar page",
                                            "target: at most 1.3"});
}
