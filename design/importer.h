#pragma once
// The importer of older content: sceneries in the older layout and vehicles
// described by older per-type files.
struct scene_proxie;

// Asks whether to import the scenery folder and converts it in place; true
// when it was converted. `has_grid`: the folder already holds its elevation
// header and matrix.
bool import_scenery(scene_proxie& world, const char* folder, bool has_grid);

// Converts the older per-type files of a vehicle folder into a vehicle
// definition; the vehicle is indexed on a later start.
void convert_vehicle_cfg(scene_proxie& world, const char* folder);
