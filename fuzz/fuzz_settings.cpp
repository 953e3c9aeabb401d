// The settings file qorn.ini: the bytes are read as the file at start-up
// (every key and the joystick and keyboard blocks, with one joystick
// connected so that its blocks apply), then the settings are written back as
// at the end of a session.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "app/globals.h"
#include "devices/controls.h"
#include "fuzz/fuzz_support.h"
#include "scene/settings_file.h"
#include "tests/devices/support_virtual_joysticks.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_quiet_logs();
  fuzz_enter_private_folder("korrin_fuzz_settings");
  // One virtual joystick "Pad One", opened for the whole run.
  static virtual_joysticks pads;
  pads.attach("Pad One");
  g_controls.init_devices(true);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_clear_app_log();
  fuzz_write_file("qorn.ini", data, size);
  read_settings_file("qorn.ini", settings_reach::window_keys);
  read_settings_file("qorn.ini", settings_reach::all);
  write_settings_file("written.ini");
  return 0;
}
