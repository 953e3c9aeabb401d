// Panel files: the bytes are a panel definition the scene loads by name (the
// command that switches panels names the file), read into the panel and
// bound to the free camera's gauges.
#include <cstddef>
#include <cstdint>

#include "app/globals.h"
#include "fuzz/fuzz_support.h"
#include "scene/scene.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_quiet_logs();
  fuzz_enter_private_folder("korrin_fuzz_panel");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_clear_app_log();
  fuzz_write_file("panels/bridge.cfg", data, size);
  // The same name is not read twice; each input is a new file.
  g_scene.current_panel_file[0] = 0;
  g_scene.load_panel("panels\\bridge.cfg");
  return 0;
}
