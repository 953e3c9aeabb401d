// The panel's radio receivers as the scene asks for them: tuning the ADF,
// the ILS and the two NAV receivers to beacons of the scenery's navaid
// table, what they are tuned to and how far it is, and setting the heading
// instruments back. Receivers: 1 ADF, 2 NAV 1 (the ILS receiver stands in),
// 3 NAV 2.
#include <algorithm>
#include <cmath>

#include "app/globals.h"
#include "panels/panel.h"

namespace {

int32_t navaid_table_count() { return std::max(0, std::min(g_world.navaid_count, navaid_capacity)); }

// The instrument in a receiver slot, null when the slot is empty.
instrument* in_slot(const panel& p, int32_t slot) {
  if (slot < 0 || slot >= p.instrument_count || slot >= panel_instrument_capacity) return nullptr;
  return p.instruments[static_cast<size_t>(slot)];
}

// A beacon left from another scenery's table counts as untuned.
bool tuned(const instrument* i) { return i && i->beacon >= 0 && i->beacon < navaid_table_count(); }

// NAV 1, else the ILS receiver, when tuned.
const instrument* nav1_or_ils(const panel& p) {
  if (const instrument* i = in_slot(p, p.nav1_receiver); tuned(i)) return i;
  if (const instrument* i = in_slot(p, p.ils_receiver); tuned(i)) return i;
  return nullptr;
}

const instrument* tuned_receiver(const panel& p, int32_t receiver) {
  switch (receiver) {
    case 1: return tuned(in_slot(p, p.adf_receiver)) ? in_slot(p, p.adf_receiver) : nullptr;
    case 2: return nav1_or_ils(p);
    case 3: return tuned(in_slot(p, p.nav2_receiver)) ? in_slot(p, p.nav2_receiver) : nullptr;
    default: return nullptr;
  }
}

}  // namespace

bool panel::tune_nav_station(int32_t index, int32_t receiver) {
  if (index < 0 || index >= navaid_table_count()) return false;
  instrument* target = nullptr;
  switch (g_world.navaids[static_cast<size_t>(index)].kind) {
    case 1:
      if (receiver == 1) target = in_slot(*this, adf_receiver);
      break;
    case 3:
      if (receiver == 2) target = in_slot(*this, ils_receiver);
      break;
    case 2:
      if (receiver == 2) target = in_slot(*this, nav1_receiver);
      if (!target && receiver == 3) target = in_slot(*this, nav2_receiver);
      break;
    default: break;
  }
  if (!target) return false;
  target->beacon = index;
  return true;
}

bool panel::get_nav_station(int32_t* index, int32_t receiver) const {
  const instrument* i = tuned_receiver(*this, receiver);
  if (!i) return false;
  if (index) *index = i->beacon;
  return true;
}

bool panel::get_nav_distance(float* metres, int32_t receiver) const {
  const instrument* i = tuned_receiver(*this, receiver);
  // The ADF answers only while it hears its beacon.
  if (!i || (receiver == 1 && !i->receiving)) return false;
  if (metres) *metres = i->beacon_distance;
  return true;
}

void panel::clear_nav_tuning() {
  for (int32_t k = 0; k < instrument_count && k < panel_instrument_capacity; ++k)
    if (instrument* i = instruments[static_cast<size_t>(k)]) {
      i->knob = 0;
      i->beacon = -1;
    }
}

void panel::align_heading_instruments() {
  const float heading = source_float(gs_heading);
  for (int32_t k = 0; k < instrument_count && k < panel_instrument_capacity; ++k) {
    instrument* i = instruments[static_cast<size_t>(k)];
    if (!i) continue;
    if (i->type == 22) i->knob = 0;
    if (i->type == 23 && std::isfinite(heading)) i->knob = heading;
  }
}
