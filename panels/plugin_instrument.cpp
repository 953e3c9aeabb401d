// Plug-in instruments: loading a library from its instrument's folder,
// binding its exports, redrawing its texture through a drawing context and
// the page that shows the texture and passes the pointer on.
#include "panels/plugin_instrument.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <new>

#include "app/globals.h"
#include "app/utilities.h"
#include "gui/gui.h"
#include "gui/page_parts.h"
#include "panels/panel.h"
#include "platform/dynlib/dynlib.h"
#include "platform/fs/fs.h"
#include "platform/gfx/gfx.h"

// Libraries read the gauge sources through the panel's address.
static_assert(offsetof(panel, gauge_sources) == 0);
static_assert(sizeof(panel::gauge_sources) == sizeof(instrument_panel::gauge_sources));
static_assert(panel_named_source_count == instrument_slot_rudder_position + 1);

pending_plugin_record pending_plugin;

namespace {

constexpr char library_format[] = "instruments\\%s\\instrument64.dll";

void log_refused(const char* name) {
  char path[160];
  std::snprintf(path, sizeof path, library_format, name ? name : "");
  g_app.log_message("Failed to load %s", path);
}

// Binds one export; null when the library has none.
template <typename function>
void bind(dynlib* module, const char* name, function& slot) {
  slot = reinterpret_cast<function>(dynlib_symbol(module, name));
}

// The library file as dlopen would be handed it exists (so a failure to
// load it is worth a line).
bool library_present(const char* data_path) {
  char path[4096];
  return dynlib_path(data_path, path, sizeof path) && fs_exists(path);
}

plugin_instrument* plugin_of(const gui_window* w) {
  return reinterpret_cast<plugin_instrument*>(static_cast<uintptr_t>(w->page_slot(0)));
}

void build(gui_window* w) {
  w->clear();
  w->open = 1;
  gui_rect* marker = add_rect(w, -0.5f, -0.5f, 0.5f, 0.5f, rk_marker, nullptr);
  w->set_rect_slot(0, 0, marker);
  // Neither its text nor its cross lines show over the picture.
  if (marker) {
    marker->set_text_colour(0, 0, 0, 0);
    marker->set_frame_colour(0, 0, 0, 0);
  }
  if (!plugin_of(w)) {
    auto* p = new (std::nothrow) plugin_instrument;
    if (p) {
      p->load();
      w->set_page_slot(0, static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p)));
    }
  }
  w->draw_events = 1;
  w->frame_events = 1;
}

// The pressed rect is the page's marker: the pointer is on the picture.
bool on_picture(const gui_window* w) {
  const gui_rect* marker = w->rect_slot(0, 0);
  return marker && w->pressed_rect() == marker;
}

}  // namespace

void set_pending_plugin(const char* instrument_name, struct panel* p) {
  pending_plugin.panel = p;
  pending_plugin.name[0] = 0;
  const char* name = instrument_name ? instrument_name : "";
  if (std::strlen(name) >= sizeof pending_plugin.name) {
    log_refused(name);
    return;
  }
  std::snprintf(pending_plugin.name, sizeof pending_plugin.name, "%s", name);
}

plugin_instrument::~plugin_instrument() {
  if (delete_instrument) delete_instrument();
  dynlib_close(&module);
  if (texture) texture->release();
  texture = nullptr;
  create_instrument = nullptr;
  update_instrument = nullptr;
  delete_instrument = nullptr;
  pick_instrument = nullptr;
  move_instrument = nullptr;
  unpick_instrument = nullptr;
  update_instrument_ex = nullptr;
}

bool plugin_instrument::load() {
  panel = pending_plugin.panel;
  if (g_app.device &&
      failed(g_app.device->create_texture(plugin_picture_width, plugin_picture_height, 1, 0, FMT_R5G6B5,
                                          POOL_MANAGED, &texture)))
    texture = nullptr;
  const char* name = pending_plugin.name;
  // A name refused while it was pending was logged then.
  if (!name[0]) return false;
  // One plain folder name: the library is looked for in that folder only.
  if (!is_safe_file_name(name)) {
    log_refused(name);
    return false;
  }
  char path[utilities::vehicle_path_size];
  std::snprintf(path, sizeof path, library_format, name);
  utilities::find_in_vehicle_folder(path);
  module = dynlib_open(path);
  if (!module) {
    if (library_present(path)) g_app.log_message("Failed to load %s", path);
    return false;
  }
  bind(module, "create_instrument", create_instrument);
  bind(module, "update_instrument", update_instrument);
  bind(module, "delete_instrument", delete_instrument);
  bind(module, "pick_instrument", pick_instrument);
  bind(module, "move_instrument", move_instrument);
  bind(module, "unpick_instrument", unpick_instrument);
  bind(module, "update_instrument_ex", update_instrument_ex);
  if (!create_instrument) return false;
  create_instrument(reinterpret_cast<const instrument_panel*>(panel));
  return true;
}

void plugin_instrument::update() {
  if (!texture || (!update_instrument_ex && !update_instrument)) return;
  gfx_surface* surface = nullptr;
  if (failed(texture->get_surface_level(0, &surface)) || !surface) return;
  canvas* dc = nullptr;
  if (succeeded(surface->get_dc(&dc)) && dc) {
    drawing.target = dc;
    instrument_dc handed = make_instrument_dc(drawing);
    if (update_instrument_ex)
      update_instrument_ex(reinterpret_cast<const instrument_panel*>(panel), &handed);
    else
      update_instrument(&handed);
    drawing.target = nullptr;
    surface->release_dc(dc);
  }
  surface->release();
}

void plugin_instrument::pick(float x, float y) {
  if (pick_instrument) pick_instrument(x, y);
}

void plugin_instrument::move(float x, float y) {
  if (move_instrument) move_instrument(x, y);
}

void plugin_instrument::unpick() {
  if (unpick_instrument) unpick_instrument();
}

void plugin_instrument_page(gui_window* w, int event) {
  plugin_instrument* p = plugin_of(w);
  switch (event) {
    case event_build: build(w); break;
    case event_press:
      if (p && on_picture(w)) p->pick(w->rect_slot(0, 0)->offset_x, w->rect_slot(0, 0)->offset_y);
      break;
    case event_click:
      if (p && on_picture(w)) p->unpick();
      break;
    case event_drag:
      if (p && on_picture(w)) p->move(w->rect_slot(0, 0)->offset_x, w->rect_slot(0, 0)->offset_y);
      break;
    case event_draw:
      if (p && p->texture) g_overlay.draw_image(-0.5f, -0.5f, 0.5f, 0.5f, 0xFFFFFFFFu, p->texture);
      break;
    case event_frame:
      if (p && g_world.now_ms > p->next_redraw) {
        p->update();
        p->next_redraw = g_world.now_ms + plugin_redraw_interval_ms;
      }
      break;
    case event_close:
      delete p;
      w->set_page_slot(0, 0);
      break;
    default: break;
  }
}
