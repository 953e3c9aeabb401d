// The panel as the scene sees it. Panels have no instruments yet: loading
// keeps the set's name, the update has nothing to refresh and no receiver is
// tuned.
#include "panels/panel.h"

namespace {

// What unbound gauges read: zeros, long enough for any value a slot holds
// (the text slot reads an empty name).
const float still_value = 0.0f;
const char still_block[64] = {};

}  // namespace

void panel::load() {}

void panel::unbind_gauges() {
  gauges.speed = gauges.altitude = gauges.vertical_speed = gauges.heading = &still_value;
  gauges.height = gauges.east = gauges.north = gauges.wind_angle = gauges.wind_speed = &still_value;
  gauges.place_name = "";
  gauge_slots.fill(still_block);
}

void panel::update() {}

void panel::set_frame_visible(bool visible) { frame_visible = visible ? 1 : 0; }

bool panel::get_nav_station(int32_t*, int32_t) const { return false; }

bool panel::get_nav_distance(float*, int32_t) const { return false; }
