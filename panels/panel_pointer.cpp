// Pointer operations of a panel. Picking pages and instruments with rays and
// turning knobs are not built yet: nothing is hovered, dragged or picked,
// and a release only ends the selection.
#include "panels/panel.h"

void panel::hover(int32_t, int32_t) {}

void panel::drag(int32_t, int32_t, int32_t, float) {}

bool panel::pick(int32_t, int32_t, int32_t) { return false; }

void panel::unpick() {
  selected_instrument = 0;
  selected_type = 0;
  selected_page = 0;
  title[0] = 0;
}
