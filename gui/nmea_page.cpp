// The "NMEA data output" dialog: this computer's address and the port chart
// programs connect to, Start and Stop of the output, and the eight sentences
// it sends.
#include <cstdio>

#include "app/globals.h"
#include "gui/gui.h"
#include "gui/main_pages.h"
#include "gui/network_pages.h"
#include "gui/page_parts.h"
#include "network/netplay.h"
#include "network/nmea_output.h"

namespace {

constexpr int32_t address_size = 64;
// In the order of the mask bits of [nmea_flags].
constexpr const char* sentence_names[nmea_output::sentence_count] = {"$GPRMC", "$GPZDA", "$GPHDT", "$GPROT",
                                                                      "$GPVHW", "$GPMWV", "$GPDPT", "$GPGLL"};

enum rect_slot_index : int32_t { slot_port = 0, slot_start, slot_stop };
// The sentence boxes, in mask order.
constexpr int32_t slot_first_box = 3;

void show_running(gui_window* w) {
  if (gui_rect* start = w->rect_slot(0, slot_start)) start->checked = nmea_output::running() ? 1 : 0;
}

void build(gui_window* w) {
  w->clear();
  w->open = 1;
  w->set_frame(-0.63f, 0.0f, 0.63f, 1.08f, wk_dialog);
  w->set_caption("NMEA data output");
  add_rect(w, -0.59f, 0.82f, -0.2f, 0.9f, rk_label, "My IP & Port");
  char address[address_size] = "127.0.0.1";
  g_netplay.get_local_ip(address, address_size);
  add_rect(w, -0.17f, 0.82f, 0.25f, 0.9f, rk_drop_field, address);
  char port[16];
  std::snprintf(port, sizeof port, "%d", g_app.nmea_port);
  w->set_rect_slot(0, slot_port, add_rect(w, 0.29f, 0.82f, 0.59f, 0.9f, rk_edit, port));
  gui_rect* start = add_rect(w, -0.59f, 0.05f, -0.05f, 0.17f, rk_button, "Start NMEA");
  start->toggle = 1;
  w->set_rect_slot(0, slot_start, start);
  w->set_rect_slot(0, slot_stop, add_rect(w, 0.05f, 0.05f, 0.59f, 0.17f, rk_button, "Stop NMEA"));
  show_running(w);
  for (int32_t i = 0; i < nmea_output::sentence_count; ++i) {
    const float x1 = i < 4 ? -0.55f : -0.15f;
    const float y1 = 0.6f - 0.12f * static_cast<float>(i % 4);
    gui_rect* box = add_rect(w, x1, y1, x1 + 0.3f, y1 + 0.1f, rk_check_box, sentence_names[i]);
    box->centred = 0;
    box->checked = nmea_output::sentence_on(i) ? 1 : 0;
    w->set_rect_slot(0, slot_first_box + i, box);
  }
}

// The button shows whether the output listens, whatever was asked; a port
// it cannot listen on leaves [nmea_port] and [use_nmea_out] as they were.
void start_output(gui_window* w) {
  int32_t port = 0;
  if (read_port_field(w->rect_slot(0, slot_port), &port)) {
    if (nmea_output::start(port)) {
      g_app.use_nmea_out = 1;
    } else {
      char text[status_text_size];
      std::snprintf(text, sizeof text, "NMEA output cannot listen on port %d", port);
      g_world.set_status_text(text);
    }
  }
  show_running(w);
}

void stop_output(gui_window* w) {
  g_app.use_nmea_out = 0;
  nmea_output::stop();
  show_running(w);
}

bool is_sentence_box(gui_window* w, const gui_rect* r) {
  for (int32_t i = 0; i < nmea_output::sentence_count; ++i)
    if (r == w->rect_slot(0, slot_first_box + i)) return true;
  return false;
}

// Every flag follows its box at once (a running output sends the new choice
// from its next tick) and the mask is stored for the next run.
void take_sentence_boxes(gui_window* w) {
  int32_t mask = 0;
  for (int32_t i = 0; i < nmea_output::sentence_count; ++i) {
    const gui_rect* box = w->rect_slot(0, slot_first_box + i);
    const bool on = box && box->checked;
    nmea_output::set_sentence(i, on);
    if (on) mask |= 1 << i;
  }
  g_app.nmea_flags = mask;
}

void click(gui_window* w) {
  const gui_rect* pressed = w->pressed_rect();
  if (!pressed) return;
  if (pressed == w->rect_slot(0, slot_start))
    start_output(w);
  else if (pressed == w->rect_slot(0, slot_stop))
    stop_output(w);
  else if (is_sentence_box(w, pressed))
    take_sentence_boxes(w);
}

}  // namespace

void nmea_page(gui_window* window, int event) {
  switch (event) {
    case event_build: build(window); break;
    case event_click: click(window); break;
    default: break;
  }
}
