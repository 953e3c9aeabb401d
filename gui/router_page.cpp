// The "Router Settings" dialog: asks the Internet gateway for its addresses
// and port mappings, forwards a port (UDP and TCP) to this computer so that
// it can host a session, and removes the forwarding again. A router call
// can take seconds: it runs on a thread of the page while the frames go on.
#include <atomic>
#include <cstdio>
#include <thread>

#include "app/globals.h"
#include "gui/gui.h"
#include "gui/main_pages.h"
#include "gui/network_pages.h"
#include "gui/page_parts.h"
#include "network/netplay.h"

namespace {

constexpr const char* help_rows[] = {
    "Port forwarding is essential for you to be able",
    "to host a network session on your computer.",
    "",
    "Most home computers are behind routers, which",
    "can block incoming packets and disable your hosting.",
    "",
    "When you select Set Router on your Connect dialog",
    "you will create port forwarding for this game.",
    "",
    "In this dialog you can see the forwarded ports and",
    "remove them at the end of your game.",
    "",
    "Querying the router or set router for hosting session",
    "can take up to 10 seconds, please wait until complete.",
};
constexpr const char* mapping_description = "Trallis";
constexpr int32_t port_text_size = 8;
constexpr int32_t row_size = 256;

enum rect_slot_index : int32_t { slot_query = 0, slot_forward, slot_port, slot_remove, slot_close };
enum child_slot_index : int32_t { slot_rows = 0 };

enum class router_job { query, forward, remove };

// One router call at a time. The thread alone touches the session's
// port_forwarding record until `done` is set; the page reads it only after
// joining.
struct router_work {
  std::thread thread;
  std::atomic<bool> done{false};
  // A job was started whose answer the page has not shown yet.
  bool unshown = false;
  router_job job = router_job::query;
  char port[port_text_size] = {};

  ~router_work() { join(); }
  void join() {
    if (thread.joinable()) thread.join();
  }
  bool busy() const { return thread.joinable() && !done.load(std::memory_order_acquire); }
};
router_work work;

// Without a gateway nothing can be listed or mapped: discovery comes first,
// whatever was asked.
void run_job(router_job job, const char* port) {
  port_forwarding& p = g_netplay.port_forwarding;
  p.status[0] = 0;
  if (!p.gateway_found) p.discover_gateway();
  if (!p.gateway_found) return;
  if (job == router_job::forward) {
    p.add_mapping(port, "UDP", port, mapping_description);
    p.add_mapping(port, "TCP", port, mapping_description);
  } else if (job == router_job::remove) {
    p.remove_mapping(port, "UDP");
    p.remove_mapping(port, "TCP");
  }
  p.list_mappings();
}

void build(gui_window* w) {
  w->clear();
  w->open = 1;
  w->set_frame(-0.8f, -0.75f, 0.8f, 1.08f, wk_dialog);
  w->set_caption("Router Settings");
  gui_window* rows = add_list(w, -0.75f, -0.25f, 0.75f, 0.95f);
  w->set_child_slot(0, slot_rows, rows);
  for (const char* row : help_rows) rows->add_list_item(row);
  w->set_rect_slot(0, slot_query, add_rect(w, -0.75f, -0.45f, -0.25f, -0.3f, rk_button, "Query Router"));
  w->set_rect_slot(0, slot_forward, add_rect(w, -0.2f, -0.45f, 0.3f, -0.3f, rk_button, "Forward Ports"));
  w->set_rect_slot(0, slot_port, add_rect(w, 0.35f, -0.45f, 0.75f, -0.3f, rk_edit, "2502"));
  w->set_rect_slot(0, slot_remove, add_rect(w, -0.2f, -0.65f, 0.3f, -0.5f, rk_button, "Remove Forwarding"));
  w->set_rect_slot(0, slot_close, add_rect(w, 0.35f, -0.65f, 0.75f, -0.5f, rk_button, "Close"));
  w->frame_events = 1;
}

void start_job(gui_window* w, router_job job, const char* port) {
  work.join();
  work.done.store(false, std::memory_order_relaxed);
  work.job = job;
  std::snprintf(work.port, sizeof work.port, "%s", port);
  work.unshown = true;
  if (gui_window* rows = w->child_slot(0, slot_rows)) {
    rows->clear_list();
    rows->add_list_item("Please wait");
  }
  work.thread = std::thread([job] {
    run_job(job, work.port);
    work.done.store(true, std::memory_order_release);
  });
}

void show_result(gui_window* w) {
  const port_forwarding& p = g_netplay.port_forwarding;
  gui_window* rows = w->child_slot(0, slot_rows);
  if (!rows) return;
  rows->clear_list();
  if (!p.gateway_found) {
    g_world.set_status_text(p.status[0] ? p.status : "No router found");
    return;
  }
  if (!p.mappings_listed) {
    if (p.status[0]) g_world.set_status_text(p.status);
    return;
  }
  char row[row_size];
  rows->add_list_item("Router Found");
  std::snprintf(row, sizeof row, "External IP - %s", p.external_ip);
  rows->add_list_item(row);
  std::snprintf(row, sizeof row, "Internal IP - %s", p.local_ip);
  rows->add_list_item(row);
  rows->add_list_item("");
  rows->add_list_item("Forwarded Ports");
  for (const upnp_port_mapping& m : p.mappings) {
    std::snprintf(row, sizeof row, "%s - %s - %s - %s", m.text(upnp_port_mapping::internal_client),
                  m.text(upnp_port_mapping::internal_port), m.text(upnp_port_mapping::protocol),
                  m.text(upnp_port_mapping::description));
    rows->add_list_item(row);
  }
  // A forwarding the router refused says so beside the listing.
  if (p.status[0]) g_world.set_status_text(p.status);
}

void poll(gui_window* w) {
  if (!work.unshown || work.busy()) return;
  work.join();
  work.unshown = false;
  show_result(w);
}

// While a call runs the buttons that start one do nothing; Close still hides
// the page.
void click(gui_window* w) {
  const gui_rect* pressed = w->pressed_rect();
  if (!pressed) return;
  if (pressed == w->rect_slot(0, slot_close)) {
    w->open = 0;
    return;
  }
  if (work.busy()) return;
  if (pressed == w->rect_slot(0, slot_query)) {
    start_job(w, router_job::query, "");
    return;
  }
  const bool forward = pressed == w->rect_slot(0, slot_forward);
  if (!forward && pressed != w->rect_slot(0, slot_remove)) return;
  gui_rect* field = w->rect_slot(0, slot_port);
  int32_t port = 0;
  if (!read_port_field(field, &port)) return;
  char text[port_text_size];
  std::snprintf(text, sizeof text, "%d", port);
  start_job(w, forward ? router_job::forward : router_job::remove, text);
}

}  // namespace

void join_router_page_work() {
  work.join();
  work.unshown = false;
}

void router_page(gui_window* window, int event) {
  switch (event) {
    case event_build: build(window); break;
    case event_click: click(window); break;
    case event_frame: poll(window); break;
    // The call cannot be cut short; its answer shows when the page does.
    case event_close: work.join(); break;
    default: break;
  }
}
