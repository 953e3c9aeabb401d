// The frame clock and the time of day of the world object.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "app/globals.h"
#include "platform/number_text.h"

namespace {

constexpr int32_t tick_mask = 0x7FFFFFFF;
// The raw step is clamped before smoothing, so that a stall (loading, a
// dragged window) moves the simulation by at most 100 ms a frame.
constexpr int32_t min_step_ms = 1;
constexpr int32_t max_step_ms = 100;
constexpr float ms_per_hour = 3600000.0f;
constexpr float day_of_date = 24.0f / 365.0f;  // the date runs 24 units a year

}  // namespace

void scene_proxie::update_frame_timer() { advance_frame_timer(get_tick_count()); }

void scene_proxie::advance_frame_timer(uint32_t tick_ms) {
  now_ms = static_cast<int32_t>(tick_ms & tick_mask);
  if (now_ms < last_ms) {
    g_app.log_message("Timer has looped, restart the program to avoid errors.");
    post_quit_message(0);
  }
  int32_t d = now_ms - last_ms;
  last_ms = now_ms;

  frame_ms = 0.9f * frame_ms + 0.1f * static_cast<float>(d);
  frame_rate = truncate_to_int32(1000.0f / frame_ms);

  d = std::clamp(d, min_step_ms, max_step_ms);
  real_frame_time = 0.9f * real_frame_time + 0.1f * static_cast<float>(d) / 1000.0f;
  frame_time = sim_rate * real_frame_time;

  // Equal sub-steps of at most sub_step_ms, but no more than the frame rate
  // plus one, so that a slow machine does not fall further behind. The
  // smoothing's float noise must not add a whole sub-step: a step a
  // thousandth of a millisecond over the length still counts as one.
  const float step_ms = static_cast<float>(g_app.sub_step_ms > 0 ? g_app.sub_step_ms : 10);
  const float wanted = std::ceil(1000.0f * frame_time / step_ms - 1e-3f);
  const int64_t cap = static_cast<int64_t>(frame_rate) + 1;
  int64_t steps = std::min(static_cast<int64_t>(std::max(wanted, 1.0f)), cap);
  sub_steps = static_cast<int32_t>(std::max<int64_t>(steps, 1));
  sub_step = frame_time / static_cast<float>(sub_steps);

  // The time of day moves in steps of about a second, at the simulation
  // rate.
  if (!day_clock_started) {
    day_clock_started = 1;
    day_clock_ms = now_ms;
  }
  const int32_t elapsed = now_ms - day_clock_ms;
  if (elapsed > 1000) {
    time_of_day += sim_rate * static_cast<float>(elapsed) / ms_per_hour;
    day_clock_ms = now_ms;
  }
  wrap_time_of_day();
  update_reflection_map();
}

float scene_proxie::whole_frame_time() const {
  return frame_time * static_cast<float>(std::max(1, control_steps));
}

int32_t scene_proxie::camera_time_zone(int32_t kept) const {
  constexpr float degrees_per_zone = 15.0f;
  if (!std::isfinite(camera_east)) return kept;
  return static_cast<int32_t>(std::round(camera_east / degrees_per_zone)) + daylight_saving;
}

void scene_proxie::wrap_time_of_day() {
  if (time_of_day >= 24.0f) {
    time_of_day -= 24.0f;
    time_offset += day_of_date;
  } else if (time_of_day < 0.0f) {
    time_of_day += 24.0f;
    time_offset -= day_of_date;
  }
}
