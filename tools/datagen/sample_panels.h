#pragma once
// The panel descriptions of the default data tree: "panels/compass.cfg" (the
// panel without a vehicle) and "panels/boat.cfg" (the boats' launch panel),
// offered by the Panel Selection page.
#include <string>

bool write_sample_panels(const std::string& run);
