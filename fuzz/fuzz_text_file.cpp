// Text files shown by the GUI (help texts, notes, logs): the bytes are the
// file, loaded into an edit field, a multi-line text rect and a scrolling
// text box, with and without skipping the title up to the '@' marker.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz_support.h"
#include "gui/gui.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool entered = false;
  if (!entered) {
    fuzz_enter_private_folder("korrin_fuzz_text_file");
    fuzz_quiet_logs();
    entered = true;
  }
  fuzz_write_file("notes/text.txt", data, size);
  for (bool skip_marker : {false, true}) {
    gui_rect edit;
    edit.set_kind(0, 0, 1, 1, rk_edit);
    edit.load_text_file("notes\\text.txt", skip_marker);
    if (std::strlen(edit.get_text()) >= static_cast<size_t>(edit_text_size)) __builtin_trap();
    gui_rect text;
    text.set_kind(0, 0, 1, 1, rk_text);
    text.load_text_file("notes\\text.txt", skip_marker);
    if (std::strlen(text.get_text()) >= static_cast<size_t>(multi_line_text_size)) __builtin_trap();
    gui_window box;
    box.set_frame(0, 0, 1, 1, wk_text_box);
    box.load_text_file("notes\\text.txt", skip_marker);
  }
  return 0;
}
