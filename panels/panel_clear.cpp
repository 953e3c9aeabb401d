// Emptying a panel. Panels have no instruments or pages yet, so there is
// nothing to remove.
#include "panels/panel.h"

void panel::clear() {}
