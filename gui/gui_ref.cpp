// The registry behind the weak handles: ids of live windows and rects.
#include <unordered_map>

#include "gui/gui.h"
#include "gui/gui_registry.h"

namespace {

// Function-local so that the global root, constructed before the program
// starts, finds the registry built whatever the order of the globals.
struct registry {
  uint64_t next_id = 1;
  std::unordered_map<uint64_t, gui_window*> windows;
  std::unordered_map<uint64_t, gui_rect*> rects;
};

registry& the_registry() {
  static registry r;
  return r;
}

}  // namespace

uint64_t register_window(gui_window* window) {
  registry& r = the_registry();
  const uint64_t id = r.next_id++;
  r.windows[id] = window;
  return id;
}

void unregister_window(uint64_t id) { the_registry().windows.erase(id); }

uint64_t register_rect(gui_rect* rect) {
  registry& r = the_registry();
  const uint64_t id = r.next_id++;
  r.rects[id] = rect;
  return id;
}

void unregister_rect(uint64_t id) { the_registry().rects.erase(id); }

bool window_alive(uint64_t id) { return id != 0 && the_registry().windows.count(id) != 0; }

window_ref make_window_ref(const gui_window* window) { return window_ref{window ? window->id : 0}; }

rect_ref make_rect_ref(const gui_rect* rect) { return rect_ref{rect ? rect->id : 0}; }

gui_window* resolve(window_ref ref) {
  if (ref.id == 0) return nullptr;
  const registry& r = the_registry();
  auto it = r.windows.find(ref.id);
  return it == r.windows.end() ? nullptr : it->second;
}

gui_rect* resolve(rect_ref ref) {
  if (ref.id == 0) return nullptr;
  const registry& r = the_registry();
  auto it = r.rects.find(ref.id);
  return it == r.rects.end() ? nullptr : it->second;
}
