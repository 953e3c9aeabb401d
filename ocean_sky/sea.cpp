// The sea's draw without the water effect (seen from under water), in its
// least form: there is no wave mesh to draw yet.
#include "ocean_sky/sea.h"

void sea::render() {}
