#pragma once
// A robot: a frame that moves the scenery object it hangs under by a script
// named after the object's model file ("<name>.txt").
#include "scene_graph/frame.h"

class robot : public frame {
 public:
  robot();
  // Loads the script of the robot's name; false when there is none.
  bool load_script();
};
