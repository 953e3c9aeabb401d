// The panel's life: construction with every gauge unbound, loading from its
// folder, adding and removing instruments, the per-frame pass and clearing.
#include "panels/panel.h"

#include <cmath>
#include <cstdlib>
#include <new>

#include "app/globals.h"
#include "app/utilities.h"
#include "gui/gui.h"
#include "gui/gui_registry.h"
#include "platform/fs/fs.h"
#include "scene_graph/mesh.h"
#include "scene_graph/visual.h"

namespace {

// What unbound slots point at: never written, so an unbound gauge reads
// zeros, false and an empty text. The horn has an int of its own. A bool
// slot is read as a float by a needle too: its still value is as wide.
alignas(float) const uint8_t still_bool[sizeof(float)] = {};
const char still_text[1] = {0};
const float still_float = 0.0f;
const int32_t still_int = 0;
const int32_t still_horn = 0;

bool is_bool_slot(int32_t s) {
  return (s >= gs_autopilot_on && s <= gs_hook_down) || s == gs_reverse || s == gs_auto_sail_on || s == gs_docked ||
         (s >= gs_cabin_lights && s <= gs_anchor_lights);
}

const void* still_value_of(int32_t slot) {
  if (is_bool_slot(slot)) return still_bool;
  switch (slot) {
    case gs_flaps_step:
    case gs_spoilers_step:
    case gs_waypoint_number: return &still_int;
    case gs_horn_until: return &still_horn;
    case gs_scenery_name:
    case gs_vehicle_name: return still_text;
    default: return &still_float;
  }
}

// Closes every page window (event 7 to its page) and deletes it.
void close_pages(panel& p) {
  for (gui_window*& w : p.pages) {
    if (!w) continue;
    gui_window* window = w;
    w = nullptr;
    // Told once, open or not (a page off the view has its flag cleared);
    // the window's destructor does not repeat it.
    if (window->handler && !send_event(window, event_close)) continue;
    window->open = 0;
    delete window;
  }
  p.page_count = 0;
  p.page_instrument.fill(0);
}

void reset_page_assignments(panel& p) {
  p.adf_receiver = p.ils_receiver = p.nav1_receiver = p.nav2_receiver = -1;
  p.page_count = 0;
  p.digital_count = 0;
}

}  // namespace

panel::panel() { unbind_gauges(); }

panel::~panel() { clear(); }

void panel::unbind_gauges() {
  for (int32_t s = 0; s < panel_gauge_source_count; ++s) gauge_sources[static_cast<size_t>(s)] = still_value_of(s);
}

void panel::clear() {
  unbind_gauges();
  // A selection names instruments and pages by index.
  unpick();
  for (instrument*& i : instruments) {
    delete i;
    i = nullptr;
  }
  close_pages(*this);
  delete_frame(frame);
  page_count = digital_count = instrument_count = 0;
  adf_receiver = ils_receiver = nav1_receiver = nav2_receiver = -1;
}

void panel::load(frame_node* parent) {
  clear();
  if (!create_frame(parent, &frame, name)) return;
  char folder[256];
  std::snprintf(folder, sizeof folder, "panels\\%s", name);
  if (!is_safe_file_name(name)) {
    g_app.log_message("Failed to load %s", folder);
    return;
  }
  utilities::find_in_vehicle_folder(folder);
  if (!read_panel_cfg(this, folder)) return;

  frame->set_position(x, y, z);
  frame->set_rotation(beta, alfa, gama);
  frame->max_view_distance = panel_view_distance;

  mesh* board = nullptr;
  if (create_mesh(frame, &board) == S_OK && board) {
    board->scale_by(scale, scale, scale);
    board->move_own_axes(xpos, ypos, zpos);
    char path[300];
    std::snprintf(path, sizeof path, "%s\\panel.x", folder);
    board->load(path);
  }
  for (int32_t i = 0; i < instrument_count; ++i) load_instrument(instruments[static_cast<size_t>(i)], frame, this);

  // The read-outs and pages are drawn by the visual, a little before the
  // board so that they are not hidden in it.
  visual* drawer = nullptr;
  if (create_visual(frame, &drawer) == S_OK && drawer) {
    drawer->set_position(0, 0, -0.01f * scale);
    drawer->draw_operation = draw_panel_visual;
    drawer->draw_argument = this;
  }
  frame->compute_radius();
  if (drawer) drawer->radius = 25.0f;

  reset_page_assignments(*this);
  for (int32_t i = 0; i < instrument_count; ++i) build_instrument_page(this, i);
  load_effects(folder);
}

int32_t panel::add_instrument(const char* instrument_name) {
  if (instrument_count < 0 || instrument_count >= panel_instrument_capacity) return instrument_count;
  if (!is_instrument_folder_name(instrument_name)) {
    g_app.log_message("Failed to load %s", instrument_name ? instrument_name : "");
    return instrument_count;
  }
  auto* i = new (std::nothrow) instrument;
  if (!i) return instrument_count;
  const int32_t index = instrument_count;
  instruments[static_cast<size_t>(index)] = i;
  std::snprintf(i->name, sizeof i->name, "%s", instrument_name);
  i->scale *= scale;
  instrument_type_from_name(i);
  load_instrument(i, frame, this);
  if (frame) frame->compute_radius();
  build_instrument_page(this, index);
  instrument_count = index + 1;
  return instrument_count;
}

void panel::remove_instrument(int32_t index) {
  if (index < 0 || index >= instrument_count) return;
  // Selections name instruments by index, which shift now.
  unpick();
  delete instruments[static_cast<size_t>(index)];
  for (int32_t k = index; k + 1 < instrument_count; ++k)
    instruments[static_cast<size_t>(k)] = instruments[static_cast<size_t>(k + 1)];
  instruments[static_cast<size_t>(instrument_count - 1)] = nullptr;
  --instrument_count;
  rebuild_pages();
}

void panel::rebuild_pages() {
  unpick();
  close_pages(*this);
  reset_page_assignments(*this);
  for (int32_t i = 0; i < instrument_count; ++i) build_instrument_page(this, i);
}

void panel::update() {
  const int32_t now = g_world.now_ms;
  if (std::abs(static_cast<int64_t>(now) - last_update) < panel_update_interval_ms) return;
  last_update = now;
  g_world.tuned_adf = g_world.tuned_vor = g_world.tuned_ils = -1;
  if (!frame || !frame->visible) return;
  // Only gauges the last view test found in sight are animated.
  for (int32_t k = 0; k < instrument_count; ++k)
    if (instrument* i = instruments[static_cast<size_t>(k)]; i && i->frame && i->frame->visible)
      update_instrument_needles(i);
  for (int32_t i = 0; i < page_count; ++i)
    if (gui_window* w = pages[static_cast<size_t>(i)]) w->update();
}
