/*
 * Builds gauges without instrument files: each instrument gets a frame under the panel's frame and
 * its needles get frames under that, so the animation code can run on them as on loaded ones.
 */
#include "support_gauges.h"

#include <cmath>
#include <cstdio>
#include <new>

#include "scene_graph/frame.h"

void set_range(needle& n, needle_range r) {
  n.min_value = r.min_value;
  n.max_value = r.max_value;
  n.min_angle = r.min_angle;
  n.max_angle = r.max_angle;
  const float span = r.max_value - r.min_value;
  // Angle per unit of value: 0 to 100 over 0 to 1 rad gives 0.01. An empty range takes 1 instead
  // of dividing by zero.
  n.gain = std::fabs(span) > 0 ? (r.max_angle - r.min_angle) / span : 1.0f;
}

instrument* add_code_gauge(panel& p, const char* name, int32_t type, int32_t needles, needle_range range) {
  if (p.instrument_count >= panel_instrument_capacity) return nullptr;
  if (!p.frame && !create_frame(nullptr, &p.frame, "board")) return nullptr;
  auto* i = new (std::nothrow) instrument;
  if (!i) return nullptr;
  std::snprintf(i->name, sizeof i->name, "%s", name);
  instrument_type_from_name(i);
  // Set after the name is parsed, so the caller's type replaces the one the name gave.
  i->type = type;
  i->panel = &p;
  create_frame(p.frame, &i->frame, i->name);
  for (int32_t k = 0; k < needles && k < instrument_needle_capacity; ++k) {
    auto* n = new needle;
    create_frame(i->frame, &n->frame, "needle_frame");
    set_range(*n, range);
    i->needles[static_cast<size_t>(k)] = n;
    i->needle_count = k + 1;
  }
  p.instruments[static_cast<size_t>(p.instrument_count++)] = i;
  return i;
}
