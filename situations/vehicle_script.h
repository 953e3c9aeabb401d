#pragma once
// The script pilot of one vehicle: a program of opcodes that a situation or
// robot script loads and that steps the vehicle's controls. Least form until
// scripts are built: a program without opcodes, so stepping does nothing.
#include <cstdint>

struct vehicle;

struct vehicle_script {
  int32_t program_counter = 0;
  int32_t opcode_count = 0;

  // Runs the current opcode while the counter is below the opcode count.
  void step(vehicle& v);
};
