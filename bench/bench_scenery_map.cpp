// Whole frames of Harbour Departure (Sample Bay) at 1280 x 720 on the GL
// device with the scenery selection map open over full lists in view
// (1024 titles, locations and runways, 8192 beacons, 24 vehicles of 64
// waypoints), beside the same frames without it; run it from build/run on
// two cores (taskset -c 0,1). Target: at most 1.3 frames without the map.
//
// The full lists belong to a scratch scenery "Bench Map" written beside
// Sample Bay for the run (its picture a copy of Sample Bay's) and entered
// in the index narrower than Sample Bay, so the map chooses it; the folder
// is removed at the end.
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "bench_page_frames.h"
#include "situations/situation.h"
#include "windows/scenery_maps.h"

namespace {

constexpr const char* folder = "scenery/Bench Map";
constexpr float centre_east = 5.05f, centre_north = 43.05f;
// Everything lies within this many degrees of the centre: inside the view
// at the map's zoom of 6000 (about 0.03 degrees each way).
constexpr float spread = 0.02f;
constexpr float runway_length = 900.0f;  // m

float spot(int i, int n) { return spread * (2.0f * static_cast<float>(i % n) / static_cast<float>(n) - 1.0f); }

void write_lists() {
  std::filesystem::create_directories(folder);
  std::error_code ignored;
  const std::filesystem::path dir(folder);
  std::filesystem::copy_file("scenery/Sample Bay/map.jpg", dir / "map.jpg",
                             std::filesystem::copy_options::overwrite_existing, ignored);
  std::ofstream titles(dir / "titles.txt"), locations(dir / "locations.txt");
  std::ofstream runways(dir / "runways.txt"), beacons(dir / "beacons.txt");
  char line[128];
  for (int i = 0; i < 1024; ++i) {
    const float e = centre_east + spot(i, 32), n = centre_north + spot(i / 32, 32);
    std::snprintf(line, sizeof line, "%8.6f   %8.6f   Title %d\n", e, n, i);
    titles << line;
    std::snprintf(line, sizeof line, "%8.6f   %8.6f   %5.3f\n", e, n, 0.001f * static_cast<float>(i));
    locations << line;
    std::snprintf(line, sizeof line, "%8.6f\t%8.6f\t%8.6f\t%8.6f\n", e, n, 0.01f * static_cast<float>(i), runway_length);
    runways << line;
  }
  for (int i = 0; i < 8192; ++i) {
    std::snprintf(line, sizeof line, "%f\t%f\t%d\t%08x\n", centre_east + spot(i, 128), centre_north + spot(i / 128, 64),
                  i % 4, 0xFF00FF00u);
    beacons << line;
  }
}

void fill_situation() {
  situation& s = g_situation;
  s.vehicle_count = situation_max_vehicles;
  for (int v = 0; v < situation_max_vehicles; ++v) {
    const auto k = static_cast<size_t>(v);
    s.vehicle_east[k] = centre_east + spot(v, 24);
    s.vehicle_north[k] = centre_north;
    std::snprintf(s.vehicle_name[k].data(), situation_name_size, "Vehicle %d", v + 1);
    s.waypoint_count[k] = situation_max_waypoints;
    s.vehicle_next_waypoint[k] = 1;
    for (int j = 0; j < situation_max_waypoints; ++j)
      s.vehicle_waypoint[k][static_cast<size_t>(j)] = {centre_east + spot(j, 64), centre_north + spot(v, 24), 0};
  }
  s.camera_east = centre_east;
  s.camera_north = centre_north;
  s.map_zoom = 6000;
  s.scenery_index = 0;
  // No own vehicle picked: every vehicle's route is drawn.
  s.own_index = -1;
}

void prepare() {
  write_lists();
  const int32_t n = g_world.scenery_count;
  if (n >= scenery_index_capacity) return;
  const auto k = static_cast<size_t>(n);
  std::snprintf(g_world.scenery_names[k].data(), index_name_size, "%s", "Bench Map");
  g_world.left_map_x[k] = centre_east - 2 * spread;
  g_world.right_map_x[k] = centre_east + 2 * spread;
  g_world.lower_map_y[k] = centre_north - 2 * spread;
  g_world.upper_map_y[k] = centre_north + 2 * spread;
  g_world.scenery_order[k] = n;
  g_world.scenery_count = n + 1;
  fill_situation();
}

void clean_up() {
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}

// The situation pages' way of hosting the map: a dialog holding it as its
// child over the record's frame, re-centred once opened.
void map_host(gui_window* w, int event) {
  if (event != event_build) return;
  w->clear();
  w->open = 1;
  w->set_frame(-1.3f, -1.3f, 1.3f, 1.3f, wk_dialog);
  w->open_page(scenery_map_page);
  if (gui_window* map = w->find_page(scenery_map_page)) map->handler(map, event_reshown);
}

}  // namespace

int main(int argc, char** argv) {
  return run_page_frames_bench(argc, argv, {"bench_scenery_map", map_host, "with the scenery selection map",
                                            "target: at most 1.3", prepare, clean_up});
}
