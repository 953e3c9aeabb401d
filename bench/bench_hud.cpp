// Whole frames of Harbour Departure at 1280 x 720 on the GL device with the
// head-up display open (its picture painted at most every 30 ms and drawn
// through its shader each frame) beside the same frames without it; run it
// from build/run. Target: at most 1.15 frames without the display.
#include "bench_page_frames.h"
#include "windows/cockpit_pages.h"

int main(int argc, char** argv) {
  return run_page_frames_bench(argc, argv, {"bench_hud", hud_page, "with the head-up display", "target: at most 1.15"});
}
