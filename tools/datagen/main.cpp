// Fills the default data tree that the program runs in, from code and the
// small text files under data/. Usage: korrin_datagen <data folder> <run folder>
#include <cstdio>
#include <string>

#include "platform/fs/fs.h"
#include "tools/datagen/anchor_model.h"
#include "tools/datagen/bay_bell.h"
#include "tools/datagen/animated_models.h"
#include "tools/datagen/crew_figures.h"
#include "tools/datagen/fleet_situation.h"
#include "tools/datagen/global_textures.h"
#include "tools/datagen/help_manual.h"
#include "tools/datagen/network_trackers.h"
#include "tools/datagen/robot_ferry.h"
#include "tools/datagen/sample_animals.h"
#include "tools/datagen/sample_bay_objects.h"
#include "tools/datagen/sample_fleet.h"
#include "tools/datagen/sample_fleet_parts.h"
#include "tools/datagen/sample_situations.h"
#include "tools/datagen/sample_bay_lights.h"
#include "tools/datagen/sample_models.h"
#include "tools/datagen/sample_panels.h"
#include "tools/datagen/sample_sounds.h"
#include "tools/datagen/sample_weapons.h"
#include "tools/datagen/start_sounds.h"
#include "tools/datagen/sample_world.h"
#include "tools/datagen/gull_rock.h"
#include "tools/datagen/sky_maps.h"
#include "tools/datagen/water_surface_textures.h"
#include "tools/datagen/wake_textures.h"
#include "tools/datagen/effect_textures.h"
#include "tools/datagen/sky_textures.h"
#include "tools/datagen/earth_textures.h"
#include "tools/datagen/sample_components.h"

namespace {

// Creates under the run folder each folder that folders.txt names, one relative path a line. The
// first failure ends it with a message, and folders made before that stay. An empty list creates
// nothing and counts as success.
bool make_folders(const std::string& data, const std::string& run) {
  std::string list;
  if (!fs_read_whole_file(data + "/folders.txt", list)) {
    std::fprintf(stderr, "cannot read %s/folders.txt\n", data.c_str());
    return false;
  }
  size_t start = 0;
  // The test is "less than" because start can pass the end: for "a", line feed, "b" (size 3) the
  // first line ends at 1 and start becomes 2; the last has no line feed, so end is 3, start
  // becomes 4 and the loop stops.
  while (start < list.size()) {
    size_t end = list.find('\n', start);
    if (end == std::string::npos) end = list.size();
    std::string name = list.substr(start, end - start);
    // Moves on before the checks below, since their continue would otherwise read the same line
    // for ever.
    start = end + 1;
    // A list with CR LF line ends leaves a carriage return on the name. It is removed before the
    // empty test, so that a blank line of such a file is skipped too.
    if (!name.empty() && name.back() == '\r') name.pop_back();
    // A line is a remark only when # is its very first character; leading spaces count as part of
    // the folder name. The empty test comes first and guards name[0].
    if (name.empty() || name[0] == '#') continue;
    if (!fs_create_directories(run + "/" + name)) {
      std::fprintf(stderr, "cannot create %s/%s\n", run.c_str(), name.c_str());
      return false;
    }
  }
  return true;
}

}  // namespace

// Returns 2 for a wrong number of arguments, 1 when a step fails and 0 when all are done.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <data folder> <run folder>\n", argv[0]);
    return 2;
  }
  std::string data = argv[1], run = argv[2];
  // The run folder and the listed folders are made before the first writer runs. The data path is
  // used here only; the writers below get just the run folder.
  if (!fs_create_directories(run) || !make_folders(data, run)) return 1;
  // From here each writer returns false on failure, which ends the run at once: later writers are
  // not called, and files already written stay in the run folder.
  if (!write_sample_world(run)) return 1;
  if (!write_sample_fleet(run)) return 1;
  if (!write_sample_fleet_parts(run)) return 1;
  if (!write_sample_weapons(run)) return 1;
  if (!write_sample_models(run)) return 1;
  if (!write_anchor_model(run)) return 1;
  if (!write_sample_bay_objects(run)) return 1;
  if (!write_sample_bay_lights(run)) return 1;
  if (!write_gull_rock(run)) return 1;
  if (!write_animated_models(run)) return 1;
  if (!write_robot_ferry(run)) return 1;
  if (!write_sample_animals(run)) return 1;
  if (!write_crew_and_effect_files(run)) return 1;
  if (!write_global_textures(run)) return 1;
  if (!write_sample_sounds(run)) return 1;
  if (!write_start_sounds(run)) return 1;
  if (!write_bay_bell(run)) return 1;
  if (!write_sky_maps(run)) return 1;
  if (!write_water_surface_textures(run)) return 1;
  if (!write_wake_textures(run)) return 1;
  if (!write_effect_textures(run)) return 1;
  if (!write_sky_textures(run)) return 1;
  if (!write_earth_textures(run)) return 1;
  if (!write_help_manual(run)) return 1;
  if (!write_network_trackers(run)) return 1;
  if (!write_sample_panels(run)) return 1;
  if (!write_sample_components(run)) return 1;
  if (!write_sample_situations(run)) return 1;
  if (!write_fleet_situation(run)) return 1;
  return 0;
}
