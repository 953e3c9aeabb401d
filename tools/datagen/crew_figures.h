#pragma once
// The people and effect files of the sample fleet: the pilot figure
// "pilots\skipper\pilot.x" (the skinned figure of "common\figure.x" with
// the pilot's eight poses as animation sets), the crew figure
// "pilots\crew_hand.x" (an animated hierarchy whose one track holds the
// steer, throttle, main-sheet and reef ranges and an idle loop), the crew
// files of the motor boat and the yacht, the ship's smokes file and the
// yacht's sail effects.
#include <string>

#include "platform/xfile/xfile.h"

x_scene make_pilot_figure();
x_scene make_crew_figure();

// Writes them under `run`; false (with a message on stderr) when a file
// cannot be written.
bool write_crew_and_effect_files(const std::string& run);
