#pragma once
// The script pilot of one vehicle: a program of opcodes that a situation or
// robot script loads and that steps the vehicle's controls. Least form until
// scripts are built: the name and the command position a situation gives are
// kept, so that saving the scene writes them back, but no program is
// compiled, so stepping does nothing.
#include <cstdint>

struct vehicle;

constexpr int vehicle_script_name_size = 40;

struct vehicle_script {
  int32_t program_counter = 0;
  int32_t opcode_count = 0;
  // The script's name under "scripts"; empty when the vehicle runs none.
  char name[vehicle_script_name_size] = {};

  // Runs the current opcode while the counter is below the opcode count.
  void step(vehicle& v);
  // Takes the script of that name (cut to fit); null or empty drops it.
  void load(const char* script_name);
  // Moves to command `position` (0 or more).
  void seek(int32_t position);
  bool runs() const { return name[0] != '\0'; }
};
