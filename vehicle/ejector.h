#pragma once
// The pilot after ejecting, under the rescue parachute: a frame of its own
// that the camera can chase. Least form until the ejection is built: a
// frame of the ejector's type code without a body.
#include "scene_graph/frame.h"

class ejector : public frame {
 public:
  ejector() { type = frame_type_ejector; }
};
