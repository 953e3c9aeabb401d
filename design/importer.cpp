#include "design/importer.h"

// No converter for older content exists yet: such folders are left as they
// are and stay out of the indexes.
bool import_scenery(scene_proxie&, const char*, bool) { return false; }

void convert_vehicle_cfg(scene_proxie&, const char*) {}
