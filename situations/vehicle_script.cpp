// The script pilot in least form: a name and a position, no program.
#include "situations/vehicle_script.h"

#include <cstdio>

void vehicle_script::step(vehicle&) {}

void vehicle_script::load(const char* script_name) {
  std::snprintf(name, sizeof name, "%s", script_name ? script_name : "");
  program_counter = 0;
  opcode_count = 0;
}

void vehicle_script::seek(int32_t position) { program_counter = position > 0 ? position : 0; }
