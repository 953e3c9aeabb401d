/*
 * Turns a port field's text into a number, refusing a missing field like bad text.
 */
#include "gui/network_pages.h"

#include "app/globals.h"
#include "gui/gui.h"
#include "network/port_text.h"

bool read_port_field(const gui_rect* field, int32_t* port) {
  if (field && read_port_text(field->get_text(), port)) return true;
  g_world.set_status_text("A port is a number from 1 to 65535");
  return false;
}
