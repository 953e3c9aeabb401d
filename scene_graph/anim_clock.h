#pragma once
// The animation clock of the animated models, in the model's own time units
// (key frames or ticks).
#include <algorithm>

// One frame's advance by `step`. A model with a trigger distance runs
// forward while `triggered`, stopping 0.1 short of `length`, and back to 0
// otherwise; one without loops over `length`, and stands while the designer
// is open.
inline float advance_anim_time(float time, float step, float length, bool has_trigger, bool triggered,
                               bool designing) {
  if (has_trigger) return triggered ? std::min(time + step, length - 0.1f) : std::max(time - step, 0.0f);
  if (designing) return time;
  time += step;
  if (time < 0) time += length;
  if (time > length) time -= length;
  return time;
}
