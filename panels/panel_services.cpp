// The panel's radio receivers as the scene asks for them. Tuning is not
// built yet, so no receiver answers.
#include "panels/panel.h"

bool panel::get_nav_station(int32_t*, int32_t) const { return false; }

bool panel::get_nav_distance(float*, int32_t) const { return false; }
