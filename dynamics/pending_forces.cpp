// Cables and hooks are stepped like every element, but their forces are not
// modelled yet: until they are, they add nothing to the tree.
#include "dynamics/rigid_body.h"

void rigid_body::line_force(float) {}
