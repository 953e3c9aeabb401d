// The robot's least form: no script interpreter exists yet, so a robot
// stands still and loads nothing.
#include "effects/robot.h"

robot::robot() { type = frame_type_plain; }

bool robot::load_script() { return false; }
