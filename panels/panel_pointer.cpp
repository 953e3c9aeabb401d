// Pointer operations of a panel: the pages on the board get hover, press,
// drag and release through pick rays, and a picked radio or heading
// instrument turns its knob as the pointer drags sideways.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/globals.h"
#include "gui/gui.h"
#include "panels/panel.h"
#include "platform/math/math.h"
#include "scene_graph/frame.h"

namespace {

// Knob and beta angles are kept in radians and turned into degrees just for the title text.
constexpr float degrees_per_radian = 57.29578f;

// A panel hung in the world is seen through the camera; the default panel
// is drawn in its own orthographic view.
void pick_ray(const panel& p, int32_t x, int32_t y, vec3* direction, vec3* origin) {
  // A parent on the panel's frame is what marks it as hung in the world. A panel with no frame at
  // all counts as the orthographic case too.
  const bool perspective = p.frame && p.frame->parent;
  g_world.screen_ray(static_cast<float>(x), static_cast<float>(y), perspective, direction, origin);
  const float length = std::sqrt(direction->x * direction->x + direction->y * direction->y +
                                 direction->z * direction->z);
  // A zero or non-finite length leaves the direction as it came, since dividing by it would put
  // NaN or zeros into the hit tests.
  if (length > 0 && std::isfinite(length)) {
    direction->x /= length;
    direction->y /= length;
    direction->z /= length;
  }
}

// Whole degrees of a compass direction, truncated, 0..359.
int32_t compass_whole_degrees(float radians) {
  // The cast cuts toward zero before the wrap, so -1.0 rad is -57.3, becomes -57 and shows as 303,
  // while -0.01 rad becomes 0 and needs no wrap.
  int32_t d = static_cast<int32_t>(radians * degrees_per_radian);
  if (d < 0) d += 360;
  return d;
}

// How a sideways drag changes the knob: against subtracts the step and with adds it. The heading
// kind subtracts too, but its knob is an offset that is shown added to beta.
enum class knob_turn { none, against, with, heading };

// Types that answer none can still be picked; drag leaves their knob and title alone.
knob_turn knob_of_type(int32_t type) {
  switch (type) {
    case 23:
    case 25:
    case 26: return knob_turn::against;
    case 27:
    case 29: return knob_turn::with;
    case 22:
    case 24: return knob_turn::heading;
    default: return knob_turn::none;
  }
}

// Cuts the text to size - 1 characters and terminates it, so size must be at least 1. The unsigned
// char cast matters because toupper is undefined for negative values other than EOF.
void copy_upper(char* out, size_t size, const char* text) {
  size_t k = 0;
  for (; text[k] && k + 1 < size; ++k) out[k] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[k])));
  out[k] = 0;
}

}  // namespace

// Every page gets the ray, not just the one under the pointer, so each page judges for itself
// whether it is hovered.
void panel::hover(int32_t x, int32_t y) {
  if (page_count <= 0) return;
  vec3 direction, origin;
  pick_ray(*this, x, y, &direction, &origin);
  for (int32_t k = 0; k < page_count && k < panel_page_capacity; ++k)
    if (gui_window* w = pages[static_cast<size_t>(k)]) w->hover_ray(origin, direction);
}

// Starts by dropping the old selection, then offers the press to the pages before the instruments.
// Selections are stored as index + 1, so 0 means nothing is picked.
bool panel::pick(int32_t x, int32_t y, int32_t) {
  unpick();
  vec3 direction, origin;
  pick_ray(*this, x, y, &direction, &origin);
  for (int32_t k = 0; k < page_count && k < panel_page_capacity; ++k) {
    gui_window* w = pages[static_cast<size_t>(k)];
    if (!w || !w->mouse_down_ray(origin, direction)) continue;
    const int32_t owner = page_instrument[static_cast<size_t>(k)];
    // A page without a valid owner can still be picked; its type is then 0, which turns no knob.
    const instrument* i = owner >= 0 && owner < instrument_count ? instruments[static_cast<size_t>(owner)] : nullptr;
    selected_type = i ? i->type : 0;
    // selected_instrument stays 0 here, so a drag that began on a page moves that page and never
    // turns the owner's knob.
    selected_page = k + 1;
    return true;
  }
  // The first instrument of the file that the ray meets wins, not the
  // nearest: the file's order is the designer's priority.
  for (int32_t k = 0; k < instrument_count && k < panel_instrument_capacity; ++k) {
    instrument* i = instruments[static_cast<size_t>(k)];
    if (!i || !i->frame) continue;
    frame_node* hit = nullptr;
    float distance = 0;
    // Either a true result or a node in hit counts as a hit. The distance is not compared.
    if (!i->frame->intersect_ray(direction, origin, &hit, &distance) && !hit) continue;
    selected_instrument = k + 1;
    selected_type = i->type;
    title[0] = 0;
    return true;
  }
  return false;
}

// Needs an earlier pick. The page part uses the pointer position, the knob part just the sideways
// delta.
void panel::drag(int32_t x, int32_t y, int32_t, float delta) {
  if (page_count > 0 && selected_page > 0 && selected_page <= page_count) {
    vec3 direction, origin;
    pick_ray(*this, x, y, &direction, &origin);
    if (gui_window* w = pages[static_cast<size_t>(selected_page - 1)]) w->mouse_move_ray(origin, direction);
  }
  if (selected_instrument <= 0 || selected_instrument > instrument_count) return;
  instrument* i = instruments[static_cast<size_t>(selected_instrument - 1)];
  if (!i) return;
  title[0] = 0;
  // Radians for this frame: a delta of 10 with a frame time of 0.02 s gives about 0.63 rad, or 36
  // degrees.
  const float step = 3.14159274f * delta * g_world.real_frame_time;
  // A NaN step would stay in the knob, as each later step is added to the stored value.
  if (!std::isfinite(step)) return;
  switch (knob_of_type(selected_type)) {
    case knob_turn::none: return;
    case knob_turn::against:
      i->knob = wrap_angle(i->knob - step);
      std::snprintf(title, sizeof title, "%s %03d~", selected_type == 23 ? "Heading" : "OBS",
                    compass_whole_degrees(i->knob));
      return;
    case knob_turn::with:
      i->knob = wrap_angle(i->knob + step);
      std::snprintf(title, sizeof title, "OBS %03d~", compass_whole_degrees(i->knob));
      return;
    case knob_turn::heading:
      i->knob = wrap_angle(i->knob - step);
      // The title shows the sum while the knob keeps only the offset, so a change in beta shifts
      // the shown heading without touching the knob.
      std::snprintf(title, sizeof title, "Heading %03d~", compass_whole_degrees(beta + i->knob));
      return;
  }
}

// Releases every page, whichever one took the press, so none is left held down when the selection
// goes.
void panel::unpick() {
  selected_instrument = 0;
  selected_type = 0;
  selected_page = 0;
  title[0] = 0;
  for (int32_t k = 0; k < page_count && k < panel_page_capacity; ++k)
    if (gui_window* w = pages[static_cast<size_t>(k)]) w->mouse_up();
}

// Prefers the title of a knob being turned, then the owner of the picked page, then the picked
// instrument. It returns true even when nothing is selected, and out is then left unwritten.
bool panel::selected_instrument_name(char* out, size_t size) const {
  if (!out || size == 0) return true;
  if (title[0]) {
    std::snprintf(out, size, "%.*s", static_cast<int>(sizeof title), title);
  } else if (selected_page > 0 && selected_page <= page_count) {
    const int32_t owner = page_instrument[static_cast<size_t>(selected_page - 1)];
    if (owner >= 0 && owner < instrument_count && instruments[static_cast<size_t>(owner)])
      copy_upper(out, size, instruments[static_cast<size_t>(owner)]->name);
  } else if (selected_instrument > 0 && selected_instrument <= instrument_count) {
    const int32_t index = selected_instrument - 1;
    if (const instrument* i = instruments[static_cast<size_t>(index)]) {
      char upper[instrument_name_size];
      copy_upper(upper, sizeof upper, i->name);
      // The suffix goes by the receiver's slot, not by the instrument's type, because two
      // instruments of one type can share a name.
      const char* suffix = index == nav1_receiver ? " - N1" : index == nav2_receiver ? " - N2" : "";
      std::snprintf(out, size, "%s%s", upper, suffix);
    }
  }
  return true;
}
