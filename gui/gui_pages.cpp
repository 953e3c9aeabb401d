// Pages: making a handler the page of a window, opening, toggling and
// closing child pages of a root, and the per-frame update of the tree.
#include "gui/gui.h"
#include "gui/gui_registry.h"

namespace {

bool is_dialog(const gui_window* w) { return w && (w->kind == wk_dialog || w->kind == wk_dialog_fixed); }

// A fixed dialog isn't a page root, although is_dialog accepts it, so it can be raised but opens
// no child pages.
bool is_page_root(const gui_window* w) { return w->kind == wk_dialog || w->kind == wk_panel || w->kind == wk_menu_bar; }

// Swaps with the last child instead of shifting, so A B C D with index 1 becomes A D C B. An empty
// list gives last = -1 and returns.
void bring_to_front(gui_window* root, int32_t index) {
  const int32_t last = root->child_count - 1;
  if (index < 0 || index >= last) return;
  std::swap(root->children[static_cast<size_t>(index)], root->children[static_cast<size_t>(last)]);
}

}  // namespace

void message_page(gui_window* window, int event);

void gui_window::set_page(page_handler page) {
  // The handler told of the close may destroy this window, so the id is copied first and checked
  // before any member is touched.
  const uint64_t self = id;
  close();
  if (!window_alive(self)) return;
  g_gui_context.drop_keyboard_holds();
  handler = page;
  send_event(this, event_build);
}

void gui_window::open_page(page_handler page, int32_t mode, float x1, float y1, float x2, float y2) {
  if (!page) return;
  if (!is_page_root(this)) {
    g_gui_context.drop_keyboard_holds();
    return;
  }
  const uint64_t self = id;
  bool create = false;
  // From a panel, each page but message_page gets a new child; the search for an existing one is
  // skipped.
  if (kind == wk_panel && page != message_page) {
    close_front_dialogs();
    create = true;
  }
  gui_window* w = nullptr;
  if (!create) {
    for (int32_t i = 0; i < child_count; ++i) {
      gui_window* c = child_at(i);
      if (!c || c->handler != page) continue;
      // The swap moves only the owning pointers in the list, so c still points at the same window.
      if (is_dialog(c)) bring_to_front(this, i);
      w = c;
      break;
    }
  }
  const bool reused = w != nullptr;
  if (!reused) {
    add_child();
    w = last_child();
    w->handler = page;
  }
  // The four coordinates count only in mode 2. A mode outside 1 to 3 leaves the placement of a
  // reused child as it was.
  switch (mode) {
    case 1:
      w->maximised = 1;
      w->resizing = 0;
      break;
    case 2:
      w->frame_rect[0] = x1;
      w->frame_rect[1] = y1;
      w->frame_rect[2] = x2;
      w->frame_rect[3] = y2;
      w->resizing = 1;
      w->maximised = 0;
      break;
    case 3: w->maximised = w->resizing = 0; break;
    default: break;
  }
  if (reused) {
    w->open = 1;
    w->idle_time = 0;
    // A reused child is built again only when the mode set its placement; otherwise it is just
    // told that it is shown again.
    send_event(w, mode >= 1 && mode <= 3 ? event_build : event_reshown);
    return;
  }
  send_event(w, event_build);
  if (window_alive(self)) g_gui_context.drop_keyboard_holds();
}

void gui_window::close_page(page_handler page) {
  if (!page) return;
  const uint64_t self = id;
  // Handlers may change the list while told of their close: the count is
  // read again on every step.
  for (int32_t i = 0; window_alive(self) && i < child_count;) {
    gui_window* c = child_at(i);
    if (!c || c->handler != page) {
      ++i;
      continue;
    }
    // The child leaves the list before its handler runs, and the last child fills its slot. As i
    // stays put, that child is tested next: closing P in A P B P gives A P B, then A B.
    std::unique_ptr<gui_window> taken = std::move(children[static_cast<size_t>(i)]);
    if (i != child_count - 1) children[static_cast<size_t>(i)] = std::move(children.back());
    children.pop_back();
    child_count = static_cast<int32_t>(children.size());
    taken->handler(taken.get(), event_close);
    taken->open = 0;
    taken->clear();
    taken.reset();
  }
  if (window_alive(self)) g_gui_context.drop_keyboard_holds();
}

// Closing here only clears the open flag; the child stays in the list and can be shown again
// without a build. Returns whether the page is open afterwards.
bool gui_window::toggle_page(page_handler page) {
  if (!page) return false;
  for (int32_t i = 0; i < child_count; ++i) {
    gui_window* c = child_at(i);
    if (!c || c->handler != page) continue;
    const bool was_open = c->open != 0;
    c->open = was_open ? 0 : 1;
    c->idle_time = 0;
    if (was_open) {
      send_event(c, event_close);
      return false;
    }
    if (is_dialog(c)) bring_to_front(this, i);
    send_event(c, event_reshown);
    return true;
  }
  // A root that takes no pages opens nothing, and says so.
  open_page(page);
  return find_page(page) != nullptr;
}

gui_window* gui_window::find_page(page_handler page) const {
  for (int32_t i = 0; page && i < child_count; ++i)
    if (gui_window* c = child_at(i); c && c->handler == page) return c;
  return nullptr;
}

bool gui_window::page_open(page_handler page) const {
  const gui_window* w = find_page(page);
  return w && w->open;
}

// Children update before their parent's own event_frame. A closed child is skipped with its whole
// subtree.
void gui_window::update() {
  const uint64_t self = id;
  for (int32_t i = 0; i < child_count && window_alive(self); ++i) {
    gui_window* c = child_at(i);
    if (c && c->open) c->update();
  }
  if (window_alive(self) && handler && frame_events) send_event(this, event_frame);
}

