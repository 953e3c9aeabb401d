// The sky's per-frame steps. There is no weather or colour map yet: the
// world keeps its construction light and fog, and the clear colour stays the
// sky colour.
#include "ocean_sky/globe.h"
#include "ocean_sky/sky.h"

void sky::update() { update_lighting(); }

void sky::update_lighting() {}

// No cap to rebuild until the globe has one.
void globe::update() {}
