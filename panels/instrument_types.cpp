// The instrument type table: a folder name's kind is the code of the first
// substring in this list that the name contains. The order settles names
// that contain several entries ("dgrpm1" before "dgrpm", "ballast" before
// "ball", "speed" before "rpm").
#include <cstring>

#include "panels/panel.h"

namespace {

struct type_entry {
  const char* text;
  int32_t type;
};

constexpr type_entry type_table[] = {
    // Pages and the plug-in picture.
    {"dll", 250}, {"dgmap", 201}, {"dggps", 202}, {"dgradar", 203}, {"dghud", 204}, {"dgap", 205},
    {"dgnav", 206}, {"dgecho", 207}, {"dgdock", 208}, {"dgweapon", 209}, {"dglights", 210},
    {"dgsonar", 211}, {"dgatti", 212}, {"dgcamera", 213}, {"dgconn", 214},
    // Digital read-outs.
    {"dgcomp", 101}, {"dgspeed", 102}, {"dgrpm1", 103}, {"dgrpm2", 104}, {"dgrpm", 105}, {"dgfuel", 106},
    {"dgdepth", 107}, {"dgclock", 108}, {"dgstrip", 109}, {"dgsink", 110}, {"dghoriz", 111}, {"dgwind", 112},
    {"dgballast", 113}, {"dgflow", 114}, {"dgalt", 115}, {"dgazipod1", 116}, {"dgazipod2", 117},
    {"dgthrust1", 118}, {"dgthrust2", 119}, {"dgautoalt", 120}, {"autobeta", 121}, {"autovert", 122},
    {"dgrudder", 123}, {"dgturn", 124},
    // Needle gauges, switches and lamps.
    {"sailb", 70}, {"sails", 71}, {"wind", 72}, {"winchb", 73}, {"winchs", 74}, {"speed", 8},
    {"rpm_dual", 4}, {"rpm_rel", 5}, {"rpm1_rel", 6}, {"rpm2_rel", 7}, {"rpm1", 2}, {"rpm2", 3}, {"rpm", 1},
    {"fuel", 9}, {"alt", 10}, {"vsi", 11}, {"hcomp", 12}, {"comp", 13}, {"clock", 14}, {"horiz", 15},
    {"ballast", 54}, {"ball", 18}, {"turn", 16}, {"accel", 17}, {"rudder", 19}, {"hand", 63}, {"rotor", 20},
    {"torq", 21}, {"gyro", 22}, {"adf", 23}, {"rmi", 24}, {"ils", 26}, {"nsd", 27}, {"vor", 25}, {"adi", 28},
    {"hsi", 29}, {"flaps", 30}, {"car_brakes", 37}, {"brakes", 31}, {"trim", 32}, {"car_gear", 36},
    {"gear", 33}, {"yoke", 34}, {"string", 35}, {"pthrot", 40}, {"throt1", 42}, {"throt2", 43},
    {"throt", 41}, {"azipod1", 44}, {"azipod2", 45}, {"ppitch", 46}, {"pitch", 47}, {"pmixt", 48},
    {"mixt", 49}, {"manpr", 50}, {"depth", 51}, {"flow", 52}, {"dive", 53}, {"temp", 56}, {"volume", 55},
    {"thrust1", 60}, {"thrust2", 61}, {"horn", 64}, {"engine", 80}, {"autop", 81}, {"autos", 82},
    {"cab_lights", 90}, {"nav_lights", 91}, {"anc_lights", 92}, {"map_button", 93}, {"gps_button", 94},
    {"radar_button", 95}, {"lights", 83}, {"stall", 84}, {"park", 85}, {"reverse", 86}, {"anchor", 87},
    {"dock", 88}, {"animation", 89}, {"sink", 11},
};

}  // namespace

int32_t instrument_type_of_name(const char* name) {
  if (!name) return 0;
  for (const type_entry& e : type_table)
    if (std::strstr(name, e.text)) return e.type;
  return 0;
}

void instrument_type_from_name(instrument* i) {
  if (!i) return;
  i->type = instrument_type_of_name(i->name);
  i->is_switch = std::strstr(i->name, "switch") || std::strstr(i->name, "rotary");
}
