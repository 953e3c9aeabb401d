#pragma once
// Small routines shared by design mode's tools and pages: what kind of
// object a frame is to the tools, the world motion of a drag, the position
// readout and the captions of the tool sliders.
#include <cstddef>
#include <cstdint>

#include "platform/math/math_types.h"

class frame;

// The kinds the editing tools and the slider captions tell apart.
enum class design_kind {
  none,
  smoke,
  light,
  path_array,   // a row of lights
  light_array,  // light sprites scattered, not a row
  plain_array,
  light_decal,
  plain_decal,
  track,
  road,
  other_visual,  // patch, runway
  animated,      // skinned mesh or animated hierarchy
  hierarchy,
  mesh,
  floater,
  other,
};
design_kind design_kind_of(const frame* f);

// Pixels of pointer motion to world metres for objects `distance` m from
// the camera: one pixel moves them by one pixel's width there. `move` is in
// world axes (its y unused by the ground moves); `rise` the plain vertical
// motion (m, dragging down positive). False when the view has no size.
struct drag_motion {
  vec3 move;
  float rise = 0;
};
bool drag_to_world(float distance, float dx, float dy, drag_motion* out);

// "%8.6fE   %8.6fN   %4.2fM": the object's east and north (degrees,
// negative west and south) and its height above sea level.
void object_position_text(const frame* f, char* text, size_t size);

// The three slider captions for tool group 1 move, 2 rotate or 3 scale and
// the current design object (each text `size` bytes with its terminator);
// any other group leaves them as they are.
void tool_slider_captions(int32_t group, char* const captions[3], size_t size);

struct gfx_texture;
// The picture of an object's file into `*picture`, chosen by the lower-cased
// name: a model (".x") rendered at `fit` or a beacon definition's model
// (".def") filling the picture, a weapon (".wpn", its folder name) built for the purpose and
// rendered, a sound (".wav") played once with no picture, anything else
// loaded as a texture. The picture held before is released and any preview
// sound stopped first; a file that cannot be loaded leaves it empty.
void show_object_preview(gfx_texture** picture, const char* path, float fit);

struct gui_rect;
// A design page showing `current_design_object`: its file name in the
// heading, "%d objects selected - %s" in the status line and its preview.
// False, nothing changed, without a current object.
bool show_current_design_object(gui_rect* heading, gui_rect* picture, float fit);
// A design page closing: unless the program is pausing or a tab closes it
// to open a sister page, design mode ends with every hidden or ignored
// object restored and nothing selected. The page's picture and any preview
// sound are let go, and the tab switch is over, either way.
void close_design_page(bool& switching_tab, gui_rect* picture);
struct gui_window;
// A sister tab pressed: the page closes to open the page of the command,
// with `switching_tab` set so that design mode goes on.
void switch_design_tab(gui_window* page, bool& switching_tab, int32_t command);
// A design page shown again, brought back by a sister page's tab: the tab
// switch that hid it is over, so its close box ends design mode again. The
// tool state becomes `tool_state` and the status line says design mode is on.
void show_design_page_again(bool& switching_tab, int32_t tool_state);
// The tool state of a page whose only tool is picking: the pick bit with
// the box ticked, else design mode on without it.
int32_t pick_tool_state(const gui_rect* pick);
