// Definition files of the harbour's lights, in the blinker's format: the
// phases (cumulative end times in seconds, lit or dark), the sectors
// (start bearing in radians, colour), then the model rows.
#include "tools/datagen/sample_bay_lights.h"

#include <string>

#include "tools/datagen/output_files.h"

namespace {

struct light_definition {
  const char* file;
  const char* text;
};

// A 4 s period for the lateral marks (lit 0.5 s); quick flashes (1 s
// cycle, 0.5 s lit) in groups for the cardinals: north continuous, east
// three, south six and a long one, west nine, in their 15 s period; the
// lighthouse a group of two every 10 s, white over the channel, red to the
// west and green to the east of it. The marks carry their buoys: the
// model rows name the float model (its origin at its bottom, the waterline
// 1 m up, so a y scale of 1 is its draught) and put the light on its top.
const light_definition definitions[] = {
    {"blink_wpt.def",
     "2\n0.5 1\n3.0 0\n0\n1\ncommon\\float_can_red\n0 0 0\n0.6 0.6 0.6\n0 2.2 0\n1.5 1.5 1.5\n"},
    {"lateral_red.def",
     "2\n0.5 1\n4.0 0\n1\n0 255 0 0\n1\ncommon\\float_can_red\n0 0 0\n1 1 1\n0 2.7 0\n1.5 1.5 1.5\n"},
    {"lateral_green.def",
     "2\n0.5 1\n4.0 0\n1\n0 0 255 0\n1\ncommon\\float_cone_green\n0 0 0\n1 1 1\n0 3.3 0\n1.5 1.5 1.5\n"},
    {"cardinal_n.def",
     "2\n0.5 1\n1.0 0\n1\n0 255 255 255\n1\ncommon\\float_cardinal_n\n0 0 0\n1 1 1\n0 5.3 0\n1.5 1.5 1.5\n"},
    {"cardinal_e.def",
     "7\n0.5 1\n1.0 0\n1.5 1\n2.0 0\n2.5 1\n3.0 0\n15.0 0\n1\n0 255 255 255\n"
     "1\ncommon\\float_cardinal_e\n0 0 0\n1 1 1\n0 5.3 0\n1.5 1.5 1.5\n"},
    {"cardinal_s.def",
     "14\n0.5 1\n1.0 0\n1.5 1\n2.0 0\n2.5 1\n3.0 0\n3.5 1\n4.0 0\n4.5 1\n5.0 0\n5.5 1\n6.0 0\n8.0 1\n15.0 0\n"
     "1\n0 255 255 255\n1\ncommon\\float_cardinal_s\n0 0 0\n1 1 1\n0 5.3 0\n1.5 1.5 1.5\n"},
    {"cardinal_w.def",
     "19\n0.5 1\n1.0 0\n1.5 1\n2.0 0\n2.5 1\n3.0 0\n3.5 1\n4.0 0\n4.5 1\n5.0 0\n5.5 1\n6.0 0\n6.5 1\n7.0 0\n"
     "7.5 1\n8.0 0\n8.5 1\n9.0 0\n15.0 0\n1\n0 255 255 255\n"
     "1\ncommon\\float_cardinal_w\n0 0 0\n1 1 1\n0 5.3 0\n1.5 1.5 1.5\n"},
    {"lighthouse.def", "4\n0.5 1\n1.5 0\n2.0 1\n10.0 0\n3\n2.8 0 255 0\n3.3 255 255 255\n3.8 255 0 0\n0\n"},
};

}  // namespace

bool write_sample_bay_lights(const std::string& run) {
  for (const light_definition& d : definitions) {
    const std::string text = d.text;
    if (!write_output_file(run + "/common/" + d.file, text.data(), text.size())) return false;
  }
  return true;
}
