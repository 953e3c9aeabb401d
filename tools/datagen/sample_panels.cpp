#include "tools/datagen/sample_panels.h"

#include "tools/datagen/output_files.h"

namespace {

// Value, then key, a pair a line. The roll starts at 1 in the scene's
// reader; both panels stand level.
constexpr const char compass_panel[] =
    "compass [panel_name]\n"
    "1 [panel_scale]\n"
    "0 [panel_gama]\n";
constexpr const char boat_panel[] =
    "launch [panel_name]\n"
    "1 [panel_scale]\n"
    "0 [panel_gama]\n";

}  // namespace

bool write_sample_panels(const std::string& run) {
  return write_output_file(run + "/panels/compass.cfg", compass_panel, sizeof compass_panel - 1) &&
         write_output_file(run + "/panels/boat.cfg", boat_panel, sizeof boat_panel - 1);
}
