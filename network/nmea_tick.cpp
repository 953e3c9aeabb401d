// The sentences are not built yet: the output sends nothing.
#include "network/nmea_output.h"

void nmea_output::tick() {}
