// Wings, drag bodies, balloons, added masses, motors, rotors and lines are
// stepped like every element, but their forces are not modelled yet: until
// they are, they add nothing to the tree.
#include "dynamics/rigid_body.h"

void rigid_body::lift_force(float) {}

void rigid_body::motor_force(float) {}

void rigid_body::rotor_force(float) {}

void rigid_body::line_force(float) {}
