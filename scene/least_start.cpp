// Reading and applying a situation file is not built yet: nothing is read,
// so no caller may start a cruise from it.
#include "scene/scene.h"

bool scene::load_situation(const char*) { return false; }
