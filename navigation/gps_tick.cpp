// The GPS receiver keeps no track yet: nothing to record.
#include "navigation/navigation.h"

void gps_tick() {}
