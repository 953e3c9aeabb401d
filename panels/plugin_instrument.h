#pragma once
// Plug-in instruments: an instrument whose folder name holds "dll" takes its
// picture from a library in its folder (panels/instrument_plugin.h is what
// the library sees). The program makes a 640 x 480 texture, hands the
// library the panel and a drawing context over the texture about every
// 30 ms, shows the texture on the instrument's page and passes the page's
// mouse presses, drags and releases on.
//
// Only "instruments\<name>\instrument64.so" of the instrument's own folder
// loads (or the current vehicle's copy of that folder); the name must be one
// plain folder name that fits `pending_plugin::name`. Anything else loads
// nothing and logs "Failed to load %s". A missing library is no fault: the
// page shows its empty texture and ignores the mouse.
//
// Main thread only.
#include <cstdint>

#include "panels/instrument_plugin.h"
#include "platform/canvas/canvas.h"

class gfx_texture;
struct dynlib;
struct gui_window;
struct panel;

// The type code of instruments whose folder name holds "dll".
constexpr int32_t plugin_instrument_type = 250;
// 640 x 480, the size of the pictures the libraries draw.
constexpr int32_t plugin_picture_width = 640;
constexpr int32_t plugin_picture_height = 480;
constexpr int32_t plugin_redraw_interval_ms = 30;
constexpr int32_t plugin_name_size = 40;

// The instrument the next plug-in page that builds itself loads, and its
// panel; filled by the panel just before it sets the page.
struct pending_plugin_record {
  char name[plugin_name_size] = {};
  struct panel* panel = nullptr;
};
extern pending_plugin_record pending_plugin;

// Fills `pending_plugin`. A name that does not fit loads nothing: the name
// stays empty and "Failed to load %s" names the library it would have been.
void set_pending_plugin(const char* instrument_name, struct panel* p);

// What a library's drawing context works on: the canvas during one update
// call, and the fonts the library selected, kept between redraws (libraries
// select their fonts on every redraw, and making one costs far more than
// drawing with it).
constexpr int32_t plugin_font_capacity = 8;
struct plugin_drawing {
  canvas* target = nullptr;
  struct kept_font {
    font_desc desc{};
    canvas_font font;
  };
  kept_font fonts[plugin_font_capacity];
  int32_t next_font = 0;  // the slot a new font takes, round the ring
};

struct plugin_instrument {
  struct panel* panel = nullptr;
  gfx_texture* texture = nullptr;  // owned; null when it could not be made
  dynlib* module = nullptr;        // owned; null when loading failed
  create_instrument_function create_instrument = nullptr;
  update_instrument_function update_instrument = nullptr;
  delete_instrument_function delete_instrument = nullptr;
  pick_instrument_function pick_instrument = nullptr;
  move_instrument_function move_instrument = nullptr;
  unpick_instrument_function unpick_instrument = nullptr;
  update_instrument_ex_function update_instrument_ex = nullptr;
  // Frame-clock time after which this page redraws, ms. Each page keeps its
  // own, so two plug-ins on one panel both redraw.
  int32_t next_redraw = 0;
  plugin_drawing drawing;

  plugin_instrument() = default;
  // delete_instrument first, then the library goes, then the texture.
  ~plugin_instrument();
  plugin_instrument(const plugin_instrument&) = delete;
  plugin_instrument& operator=(const plugin_instrument&) = delete;

  // Makes the texture, loads the pending library and binds its exports;
  // true only when create_instrument was found and called.
  bool load();
  // Redraws the texture through the library; nothing without a texture, an
  // update export or a drawing context.
  void update();
  void pick(float x, float y);
  void move(float x, float y);
  void unpick();
};

// The page of type 250: the picture over (-0.5, -0.5)-(0.5, 0.5), a marker
// rect over it for the pointer.
void plugin_instrument_page(gui_window* w, int event);

// The drawing context handed to a library, over `drawing.target`; valid
// while the target is.
instrument_dc make_instrument_dc(plugin_drawing& drawing);
