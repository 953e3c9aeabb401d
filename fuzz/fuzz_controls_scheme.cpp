// Controls scheme files: the bytes are loaded as a scheme the user picked
// (two joysticks connected, so that matching joystick blocks apply), then
// the tables are saved again and the keyboard texts are made from them.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/globals.h"
#include "devices/controls.h"
#include "fuzz/fuzz_support.h"
#include "tests/devices/support_virtual_joysticks.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_quiet_logs();
  fuzz_enter_private_folder("korrin_fuzz_controls_scheme");
  // Two virtual joysticks, opened for the whole run.
  static virtual_joysticks pads;
  pads.attach("Pad One");
  pads.attach("Pad Two", 3, 12, 0);
  g_controls.init_devices(true);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_clear_app_log();
  g_controls.reset_joystick_tables();
  g_controls.build_command_list();
  fuzz_write_file("scheme.cfg", data, size);
  g_controls.read_file("scheme.cfg");
  g_controls.write_file("written.cfg");
  std::string text;
  g_controls.help_text(text);
  for (int j = 0; j < command_capacity; ++j) g_controls.command_key_text(j, text);
  g_controls.update_axis_roles();
  return 0;
}
