// One frame of the empty world at 1280 x 720 on the GL device with a full
// page of controls open (two lists of 60 rows, eight sliders, twenty check
// boxes, an open drop-down and a text box holding 8 kB of text), beside the
// same frame without the page, in one run. Prints both median frame times,
// the draw calls of each frame and the ratio; the target is at most 1.3 on
// two cores (taskset -c 0,1). Run under xvfb-run where there is no display.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "app/globals.h"
#include "bench_scene_window.h"
#include "bench_support.h"
#include "gui/gui.h"
#include "platform/fs/fs.h"
#include "platform/gfx/gfx.h"

namespace {

constexpr int view_width = 1280, view_height = 720;

gfx_surface* corner = nullptr;
gfx_surface* corner_copy = nullptr;

void finish_frame() {
  gfx_device* d = g_app.device;
  gfx_surface* back = nullptr;
  if (d->get_back_buffer(0, 0, 0, &back) != S_OK) return;
  win_rect one{0, 0, 1, 1};
  d->stretch_rect(back, &one, corner, nullptr, TEXF_NONE);
  d->get_render_target_data(corner, corner_copy);
  back->release();
}

void full_page(gui_window* w, int event) {
  if (event != event_build) return;
  w->set_frame(-1.95f, -1.45f, 1.95f, 1.4f, wk_dialog);
  w->set_caption("Every control");
  for (int k = 0; k < 2; ++k) {
    w->add_child();
    gui_window* list = w->last_child();
    const float x = -1.9f + 0.85f * static_cast<float>(k);
    list->set_frame(x, -1.4f, x + 0.8f, 1.2f, wk_list_box);
    char row[32];
    for (int i = 0; i < 60; ++i) {
      std::snprintf(row, sizeof row, "Row %d of list %d", i + 1, k + 1);
      list->add_list_item(row);
    }
    list->select_list_item(3);
  }
  for (int k = 0; k < 8; ++k) {
    w->add_child();
    const float y = 1.2f - 0.12f * static_cast<float>(k);
    w->last_child()->set_frame(-0.15f, y - 0.08f, 0.6f, y, wk_slider);
    w->last_child()->set_slider_value(static_cast<float>(k * 30));
  }
  for (int k = 0; k < 20; ++k) {
    w->add_rect();
    const float x = k < 10 ? -0.15f : 0.3f;
    const float y = 0.15f - 0.1f * static_cast<float>(k % 10);
    w->last_rect()->set_kind(x, y - 0.08f, x + 0.42f, y, rk_check_box);
    w->last_rect()->set_text("Option");
    w->last_rect()->checked = static_cast<uint8_t>(k % 2);
  }
  w->add_child();
  gui_window* drop = w->last_child();
  drop->set_frame(0.75f, 1.1f, 1.85f, 1.2f, wk_drop_down);
  for (int i = 0; i < 12; ++i) drop->add_combo_item("Choice");
  drop->select_combo_item(2);
  drop->last_child()->open = 1;
  w->add_child();
  gui_window* box = w->last_child();
  box->set_frame(0.75f, -1.4f, 1.9f, 0.4f, wk_text_box);
  std::string text;
  while (text.size() < 8192) text += "The harbour lies calm at dusk; the tug waits by the quay wall.\n";
  text.resize(8192);
  box->set_box_text(text.c_str());
}

void frame() {
  g_scene.update();
  g_scene.render_scene();
  finish_frame();
}

void bm_frame_with_page(benchmark::State& state) {
  g_gui.open_page(full_page);
  for (auto _ : state) frame();
  g_gui.close_page(full_page);
}

void bm_frame_without_page(benchmark::State& state) {
  for (auto _ : state) frame();
}

uint32_t draws_of_one_frame() {
  gfx_device* d = g_app.device;
  d->clear_recording();
  d->set_recording(true);
  frame();
  d->set_recording(false);
  const uint32_t n = d->recorded_draw_count();
  d->clear_recording();
  return n;
}

}  // namespace

int main(int argc, char** argv) {
  if (!bench_initialize(argc, argv)) return 1;
  bench_scene_window window;
  if (!window.open("bench_gui", view_width, view_height)) return 0;
  g_app.device->create_render_target(1, 1, FMT_X8R8G8B8, MULTISAMPLE_NONE, 0, false, &corner);
  g_app.device->create_offscreen_plain_surface(1, 1, FMT_X8R8G8B8, POOL_SYSTEMMEM, &corner_copy);

  // The world loads its sea and land during its first frame, which then
  // draws 27 calls against about 300 after; counted or timed before that,
  // the frame without the page would be a lighter world than the one with.
  draws_of_one_frame();
  const uint32_t without = draws_of_one_frame();
  g_gui.open_page(full_page);
  const uint32_t with = draws_of_one_frame();
  g_gui.close_page(full_page);

  benchmark::RegisterBenchmark("frame_with_full_page", bm_frame_with_page)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("frame_without_page", bm_frame_without_page)->Unit(benchmark::kMillisecond);
  bench_summary summary(bench_clock::wall);
  benchmark::RunSpecifiedBenchmarks(&summary);
  benchmark::Shutdown();
  std::printf("\n%d x %d, median frame time on the wall:\n", view_width, view_height);
  std::printf("draw calls per frame: %u with the page, %u without\n", with, without);
  summary.print_ratio("full page against none", "frame_with_full_page", "frame_without_page",
                      "target <= 1.30 on two cores");

  corner->release();
  corner_copy->release();
  return 0;
}
