// Instruments that are whole GUI pages: each gets a window without parent,
// owned by the panel and drawn on the board. The same pass assigns the radio
// receivers and counts the digital read-outs.
#include <new>

#include "app/globals.h"
#include "gui/gui.h"
#include "gui/main_pages.h"
#include "navigation/navigation.h"
#include "panels/panel.h"
#include "panels/plugin_instrument.h"
#include "windows/cockpit_pages.h"
#include "windows/conning.h"
#include "windows/sim_pages.h"

namespace {

struct page_entry {
  int32_t type;
  // The page on a surface-vehicle panel and on any other.
  panel_page_handler surface;
  panel_page_handler other;
};

constexpr page_entry page_table[] = {
    {201, map_window_proc, map_window_proc},
    {202, gps_window_proc, gps_window_proc},
    {203, radar_window_proc, aviation_radar_page},
    {204, hud_page, hud_page},
    {205, marine_autopilot_page, aviation_autopilot_page},
    {206, navigation_settings_page, navigation_settings_page},
    {207, echo_window_proc, echo_window_proc},
    {208, dock_anchor_page, dock_anchor_page},
    {209, weapons_page, weapons_page},
    {210, lights_page, lights_page},
    {211, sonar_window_proc, sonar_window_proc},
    {212, attitude_page, attitude_page},
    {213, external_camera_page, external_camera_page},
    {214, conning_window_proc, conning_window_proc},
    {plugin_instrument_type, plugin_instrument_page, plugin_instrument_page},
};

bool is_free(int32_t slot) { return slot < 0; }

void assign_receivers(panel& p, int32_t index, int32_t t) {
  switch (t) {
    case 23:  // ADF
    case 24:  // RMI
      if (is_free(p.adf_receiver)) p.adf_receiver = index;
      break;
    case 28:  // ADI
      if (is_free(p.ils_receiver)) p.ils_receiver = index;
      break;
    case 26:  // ILS
    case 27:  // NSD
    case 29:  // HSI
      if (is_free(p.ils_receiver)) p.ils_receiver = index;
      if (is_free(p.nav1_receiver))
        p.nav1_receiver = index;
      else if (is_free(p.nav2_receiver))
        p.nav2_receiver = index;
      break;
    case 25:  // VOR
      if (is_free(p.nav1_receiver) && is_free(p.ils_receiver))
        p.nav1_receiver = index;
      else if (is_free(p.nav2_receiver))
        p.nav2_receiver = index;
      break;
    default: break;
  }
}

}  // namespace

panel_page_handler instrument_page_handler(int32_t type, bool surface_panel) {
  for (const page_entry& e : page_table)
    if (e.type == type) return surface_panel ? e.surface : e.other;
  return nullptr;
}

void build_instrument_page(struct panel* p, int32_t index) {
  if (!p || index < 0 || index >= panel_instrument_capacity) return;
  const instrument* i = p->instruments[static_cast<size_t>(index)];
  if (!i) return;
  const int32_t t = i->type;
  assign_receivers(*p, index, t);
  if (t > 100 && t < 200) ++p->digital_count;
  const panel_page_handler page = instrument_page_handler(t, g_world.panel_for_surface_vehicle != 0);
  if (!page || p->page_count < 0 || p->page_count >= panel_page_capacity) return;
  auto* w = new (std::nothrow) gui_window;
  if (!w) return;
  const auto slot = static_cast<size_t>(p->page_count);
  p->pages[slot] = w;
  p->page_instrument[slot] = index;
  ++p->page_count;
  // A plug-in page loads the library named here as it builds itself.
  if (t == plugin_instrument_type) set_pending_plugin(i->name, p);
  // The page builds itself at once (event 0), already in its slot.
  w->set_page(page);
  // The plug-in picture keeps its frame.
  if (t != plugin_instrument_type) w->hide_frame_rects();
}
