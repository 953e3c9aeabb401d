// Least form of the navaid builder: without the world navaid data there is
// nothing to build, and it says so.
#include "design/navaid_builder.h"

bool build_navaids(const char*, float, float, float, float) { return false; }
