#pragma once
// The panels of the default data tree: the panel folders "panels/launch",
// "trainer", "rotorcraft", "compass", "sloop", "tug", "sub", "balloon" and
// "car" (panel.cfg and a dark bevelled board "panel.x") with their
// instruments, and the descriptions the Panel Selection page offers and the
// scene loads by vehicle type: "panels/compass.cfg" (the panel without a
// vehicle), "boat.cfg", "plane.cfg", "helicopter.cfg", "sail.cfg",
// "boat_azipod.cfg", "sub.cfg", "balloon.cfg" and "car.cfg".
#include <string>
#include <vector>

// The panel folders written, in writing order.
const std::vector<std::string>& sample_panel_names();

bool write_sample_panels(const std::string& run);
