// Whole frames of Harbour Departure at 1280 x 720 on the GL device with the
// External Camera page open (its view of the own vehicle rendered each frame,
// and once more at most every 30 ms) beside the same frames without it; run
// it from build/run. Target: at most 2.0 frames without the page.
#include "bench_page_frames.h"
#include "gui/main_pages.h"

int main(int argc, char** argv) {
  return run_page_frames_bench(argc, argv, {"bench_camera_page", external_camera_page,
                                            "with the External Camera page", "target: at most 2.0"});
}
