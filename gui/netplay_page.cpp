// The multi-player dialog: host a session on a port, join one at a remote
// address and port, or close the running one; publish a hosted session on a
// tracker; and browse the trackers of "network\trackers.txt", whose chosen
// session fills the remote fields.
#include <cstdio>
#include <cstring>

#include "app/globals.h"
#include "gui/gui.h"
#include "gui/main_pages.h"
#include "gui/network_pages.h"
#include "gui/page_parts.h"
#include "network/netplay.h"
#include "network/tracker_listing.h"
#include "platform/win/win.h"

namespace {

constexpr const char* caption_active = "Netplay session is active";
constexpr const char* caption_idle = "Start a netplay session";
constexpr const char* host_text = "Host a new session";
constexpr const char* join_text = "Join an existing session";
constexpr const char* close_text = "Disconnect and close session";
constexpr const char* trackers_file = "network\\trackers.txt";
constexpr int32_t mark_sound = 8;
constexpr int32_t name_size = 256;
constexpr int32_t address_size = 64;

enum rect_slot_index : int32_t {
  slot_my_address = 0,
  slot_own_port,
  slot_name,
  slot_remote_address,
  slot_remote_port,
  slot_host,
  slot_publish,
  slot_join,
  slot_sessions_heading,
  slot_find,
};
enum child_slot_index : int32_t { slot_sessions = 0, slot_trackers };

// Kept between builds, as the page's lists are.
struct page_state {
  tracker_list trackers;
  int32_t selected_tracker = 0;
  tracker_listing found;
  bool seen_connected = false;
  // The sessions heading while a read runs, shown again when it ends.
  char heading[session_row_size] = {};
  char listing[tracker_page_size] = {};
  // The session last started this run (from the page or the command line):
  // the page opens on its port, or its host's address and port, so that
  // the user who left it finds it again; empty before any.
  bool started_host = false;
  char started_address[64] = {};
  char started_port[16] = {};
};
page_state state;

gui_rect* slot(gui_window* w, int32_t index) { return w->rect_slot(0, index); }

const char* text_of(gui_window* w, int32_t index) {
  const gui_rect* r = slot(w, index);
  return r ? r->get_text() : "";
}

void show_session_state(gui_window* w) {
  const bool active = g_netplay.connected;
  w->set_caption(active ? caption_active : caption_idle);
  if (gui_rect* r = slot(w, slot_host)) r->set_text(active ? close_text : host_text);
  if (gui_rect* r = slot(w, slot_join)) r->set_text(active ? close_text : join_text);
}

void set_heading(gui_window* w, const char* text) {
  if (gui_rect* r = slot(w, slot_sessions_heading)) r->set_text(text);
}

// A read under way is given up with the page: its answer would have nowhere
// to go.
void stop_reading(gui_window* w) {
  if (!g_netplay.tracker_read_pending()) return;
  g_netplay.cancel_tracker_read();
  set_heading(w, state.heading);
}

void hide(gui_window* w) {
  stop_reading(w);
  w->open = 0;
}

const tracker_entry* selected_tracker() {
  if (state.selected_tracker < 0 || state.selected_tracker >= state.trackers.count) return nullptr;
  return &state.trackers.entries[static_cast<size_t>(state.selected_tracker)];
}

void use_selected_tracker_url() {
  const tracker_entry* t = selected_tracker();
  std::snprintf(g_netplay.tracker_url, sizeof g_netplay.tracker_url, "%s", t ? t->url : "");
}

void build(gui_window* w) {
  w->clear();
  w->open = 1;
  w->set_frame(-0.65f, -1.04f, 0.65f, 1.24f, wk_dialog);
  add_rect(w, -0.59f, 0.98f, -0.2f, 1.08f, rk_label, "My IP & Port");
  char address[address_size] = "127.0.0.1";
  g_netplay.get_local_ip(address, address_size);
  w->set_rect_slot(0, slot_my_address, add_rect(w, -0.17f, 0.98f, 0.25f, 1.08f, rk_drop_field, address));
  w->set_rect_slot(0, slot_own_port, add_rect(w, 0.29f, 0.98f, 0.59f, 1.08f, rk_edit, "2502"));
  add_rect(w, -0.59f, 0.83f, -0.2f, 0.93f, rk_label, "My Name");
  add_rect(w, -0.59f, 0.48f, -0.2f, 0.58f, rk_label, "Remote IP & Port");
  // The login name stays on this computer until the user hosts or joins.
  char name[name_size] = {};
  const bool named = get_user_name(name, name_size) && name[0];
  w->set_rect_slot(0, slot_name, add_rect(w, -0.17f, 0.83f, 0.25f, 0.93f, rk_edit, named ? name : "This Player"));
  w->set_rect_slot(0, slot_remote_address, add_rect(w, -0.17f, 0.48f, 0.25f, 0.58f, rk_edit, "127.0.0.1"));
  w->set_rect_slot(0, slot_remote_port, add_rect(w, 0.29f, 0.48f, 0.59f, 0.58f, rk_edit, "2502"));
  if (state.started_port[0] && state.started_host) {
    slot(w, slot_own_port)->set_text(state.started_port);
  } else if (state.started_port[0]) {
    slot(w, slot_remote_address)->set_text(state.started_address);
    slot(w, slot_remote_port)->set_text(state.started_port);
  }
  w->set_rect_slot(0, slot_host, add_rect(w, -0.17f, 0.66f, 0.59f, 0.78f, rk_button, host_text));
  gui_rect* publish = add_rect(w, -0.63f, 0.67f, -0.2f, 0.77f, rk_check_box, "Publish IP");
  publish->checked = g_netplay.use_tracker ? 1 : 0;
  w->set_rect_slot(0, slot_publish, publish);
  w->set_rect_slot(0, slot_join, add_rect(w, -0.17f, 0.3f, 0.59f, 0.42f, rk_button, join_text));
  w->set_rect_slot(0, slot_sessions_heading, add_rect(w, -0.59f, 0.17f, 0.59f, 0.25f, rk_heading,
                                                      "Sessions on tracker - Select session to join"));
  w->set_child_slot(0, slot_sessions, add_list(w, -0.59f, -0.34f, 0.59f, 0.17f));
  w->set_rect_slot(0, slot_find, add_rect(w, -0.59f, 0.3f, -0.2f, 0.42f, rk_button, "Find sessions"));
  add_rect(w, -0.59f, -0.48f, 0.59f, -0.4f, rk_heading, "Available trackers - Select to check sessions");
  gui_window* trackers = add_list(w, -0.59f, -0.95f, 0.59f, -0.48f);
  w->set_child_slot(0, slot_trackers, trackers);
  show_session_state(w);

  read_tracker_file(trackers_file, state.trackers);
  for (int32_t i = 0; i < state.trackers.count; ++i)
    trackers->add_list_item(state.trackers.entries[static_cast<size_t>(i)].name);
  if (state.selected_tracker >= state.trackers.count) state.selected_tracker = 0;
  use_selected_tracker_url();
  if (state.trackers.count > 0) {
    trackers->select_list_item(state.selected_tracker);
    // Selected, not pressed: the release of the click that opened the page
    // must not read as a choice of that tracker.
    trackers->pressed = 0;
  }

  w->draw_events = 1;
  w->frame_events = 1;
  state.seen_connected = g_netplay.connected;
}

// A start that fails leaves no half session; the session layer has said why
// in the status line, and the page stays.
void start_session(gui_window* w, bool host) {
  int32_t port = 0;
  const int32_t port_slot = host ? slot_own_port : slot_remote_port;
  if (!read_port_field(slot(w, port_slot), &port)) return;
  start_netplay_session(host, text_of(w, slot_name), text_of(w, slot_remote_address), text_of(w, port_slot));
}

void connection_error(gui_window* w) {
  gui_window* top = w;
  while (top->parent) top = top->parent;
  gui* root = dynamic_cast<gui*>(top);
  (root ? root : &g_gui)->message_box(w, "Connection Error", "Could not connect to tracker", 1, 0, "");
}

// While a read runs the page waits for it: another does not start.
void find_sessions(gui_window* w) {
  if (g_netplay.tracker_read_pending()) return;
  const tracker_entry* t = selected_tracker();
  std::snprintf(state.heading, sizeof state.heading, g_netplay.connected ? "This Session is on %s" : "Sessions on %s",
                t ? t->name : "");
  use_selected_tracker_url();
  if (!g_netplay.start_tracker_read()) {
    set_heading(w, state.heading);
    connection_error(w);
    return;
  }
  char waiting[session_row_size + 16];
  std::snprintf(waiting, sizeof waiting, "%s - Please wait", state.heading);
  set_heading(w, waiting);
}

void show_sessions(gui_window* w, const char* text, int32_t length) {
  parse_tracker_listing(text, static_cast<size_t>(length), state.found);
  gui_window* list = w->child_slot(0, slot_sessions);
  if (!list) return;
  list->clear_list();
  for (int32_t i = 0; i < state.found.count; ++i) list->add_list_item(state.found.rows[static_cast<size_t>(i)].data());
}

void poll_read(gui_window* w) {
  int32_t size = tracker_page_size;
  const tracker_read result = g_netplay.poll_tracker_read(state.listing, &size);
  if (result == tracker_read::idle || result == tracker_read::pending) return;
  set_heading(w, state.heading);
  if (result == tracker_read::ready)
    show_sessions(w, state.listing, size);
  else
    connection_error(w);
}

void click(gui_window* w) {
  const gui_rect* pressed = w->pressed_rect();
  if (const gui_rect* publish = slot(w, slot_publish)) g_netplay.use_tracker = publish->checked != 0;
  if (!pressed) return;
  const bool session_button = pressed == slot(w, slot_host) || pressed == slot(w, slot_join);
  if (session_button && !g_netplay.connected && w->pressed_caption_is(host_text))
    start_session(w, true);
  else if (session_button && !g_netplay.connected && w->pressed_caption_is(join_text))
    start_session(w, false);
  else if (session_button && g_netplay.connected && w->pressed_caption_is(close_text)) {
    g_netplay.close();
    g_world.set_status_text("Session is closed");
  } else if (pressed == slot(w, slot_find)) {
    find_sessions(w);
  }
}

// Once a session starts or ends the page shows it and goes.
void draw(gui_window* w) {
  if (g_netplay.connected == state.seen_connected) return;
  show_session_state(w);
  state.seen_connected = g_netplay.connected;
  hide(w);
}

void reshown(gui_window* w) {
  state.found.count = 0;
  if (gui_window* list = w->child_slot(0, slot_sessions)) list->clear_list();
}

// Only a row chosen counts: a press on a list's scroll arrows chooses
// nothing.
bool row_chosen(const gui_window* list) {
  const gui_rect* pressed = list->pressed_rect();
  return !pressed || pressed->kind == rk_row;
}

void child_changed(gui_window* w) {
  gui_window* active = w->active_child();
  if (!active || !row_chosen(active)) return;
  const int32_t row = active->selected_list_index();
  if (active == w->child_slot(0, slot_sessions)) {
    if (row < 0 || row >= state.found.count) return;
    const tracker_session& s = state.found.sessions[static_cast<size_t>(row)];
    if (!s.joinable) {
      g_world.set_status_text("This session gives no address to join");
      return;
    }
    if (gui_rect* r = slot(w, slot_remote_address)) r->set_text(s.address);
    if (gui_rect* r = slot(w, slot_remote_port)) r->set_text(s.port);
    return;
  }
  if (active != w->child_slot(0, slot_trackers) || g_netplay.tracker_read_pending()) return;
  if (g_netplay.connected) {
    // The hosted session's tracker stays the one it was announced on.
    if (state.selected_tracker < state.trackers.count) active->select_list_item(state.selected_tracker);
  } else {
    if (row < 0 || row >= state.trackers.count) return;
    state.selected_tracker = row;
  }
  find_sessions(w);
}

}  // namespace

// Once a session runs (or a join is under way), a start screen gives way
// to the cruise of the situation held.
bool start_netplay_session(bool host, const char* name, const char* address, const char* port) {
  state.started_host = host;
  std::snprintf(state.started_address, sizeof state.started_address, "%s", address ? address : "");
  std::snprintf(state.started_port, sizeof state.started_port, "%s", port ? port : "");
  if (!g_netplay.start(host, name, address, port)) {
    g_netplay.close();
    return false;
  }
  if (!host) {
    g_world.set_status_text("Trying to connect...");
    g_world.play_sound(mark_sound, 0);
  }
  if (g_app.at_start_screen) {
    g_scene.load_situation(nullptr);
    g_world.play_next_music();
    g_overlay.gui_command = 1;
    g_app.at_start_screen = 0;
    if (gui_window* page = g_gui.find_page(netplay_page)) hide(page);
  }
  return true;
}

void reset_netplay_page() {
  g_netplay.cancel_tracker_read();
  state.trackers.count = 0;
  state.selected_tracker = 0;
  state.found.count = 0;
  state.seen_connected = false;
  state.started_host = false;
  state.started_address[0] = 0;
  state.started_port[0] = 0;
}

void netplay_page(gui_window* window, int event) {
  switch (event) {
    case event_build: build(window); break;
    case event_click: click(window); break;
    case event_draw: draw(window); break;
    case event_frame: poll_read(window); break;
    case event_reshown: reshown(window); break;
    case event_close: stop_reading(window); break;
    case event_child_changed: child_changed(window); break;
    default: break;
  }
}
