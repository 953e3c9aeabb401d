// Pointer operations of a panel. Panels have no instruments yet, so nothing
// is hovered, dragged or picked.
#include "panels/panel.h"

void panel::hover(int32_t, int32_t) {}

void panel::drag(int32_t, int32_t, int32_t, float) {}

bool panel::pick(int32_t, int32_t, int32_t) { return false; }

void panel::unpick() {}
