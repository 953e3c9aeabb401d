#pragma once
// The importer of older content: sceneries in the older layout (8-bit height
// and depth bitmaps with a small settings file, models and pictures in
// sub-folders, older object lists) and vehicles described by older per-kind
// files. Everything runs on the main thread while the indexes are built.
#include <cstdint>
#include <string>

struct scene_proxie;

// The settings of the latest scenery import; the object conversions read
// the grid steps and edges from it.
struct import_settings {
  char scenery_name[40] = {};
  bool from_cfg = false;     // read from scenery.cfg (else scenery.ini)
  float cell_size = 0;       // m per cell of the 1024 x 1024 source grid
  int32_t divisor = 1;       // source cells per pixel of the object map
  float height_step = 0;     // m per grey level
  float latitude_step = 0;   // degrees per source cell
  float longitude_step = 0;  // degrees per source cell at the middle latitude
  float west_edge = 0;       // degrees east
  float north_value = 0;     // the northern edge lies at minus this latitude
  // Object lines this import has written so far, and whether a conversion
  // stopped at the most one import writes.
  int32_t objects_written = 0;
  bool objects_cut = false;
};
extern import_settings g_import;

// Side of the older bitmaps in pixels.
constexpr int32_t older_grid_size = 1024;

// Asks whether to import the scenery folder and converts it in place; true
// when it was converted and indexed. `has_grid`: the folder already holds
// an elevation header and matrix; such a folder is never converted (its
// current files would be replaced by those of a stray older settings file).
bool import_scenery(scene_proxie& world, const char* folder, bool has_grid);

// Reads the older settings of the scenery named in g_import; false, with
// the reason, when none can be read or they make no grid.
bool read_import_settings(std::string& reason);

// The pixels of an uncompressed 8-bit bitmap of exactly side x side pixels
// into `pixels` (side x side bytes, first stored row first), each row taken
// one byte into its row slot as the older files place them. False, with the
// reason, when the file is missing, larger than such a bitmap or is not one.
bool read_bitmap_rows(const std::string& path, int32_t side, uint8_t* pixels, std::string& reason);

// The scenery file's path "scenery\<scenery>\<name>"; empty when the name
// is no plain file name.
std::string import_file(const char* name);

// Converts the older file of a vehicle folder ("plane.cfg", "gyro.cfg",
// "heli.cfg", "boat.cfg", "balloon.cfg" or "car.cfg") into vehicle.cfg,
// parts.cfg and readme.txt, its picture into vehicle.jpg, and indexes the
// vehicle. The three files are put in place only after the whole
// conversion succeeded.
void convert_vehicle_cfg(scene_proxie& world, const char* folder);
