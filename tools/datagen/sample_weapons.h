#pragma once
// The sample weapons: "weapons\water_cannon" (a fire monitor that turns and
// elevates freely and throws a water jet) and "weapons\signal_rocket" (a
// fixed launcher of a signal flare that bursts after six seconds), and the
// Harbour Tug's stores.cfg carrying one of each.
#include <string>

bool write_sample_weapons(const std::string& run);
