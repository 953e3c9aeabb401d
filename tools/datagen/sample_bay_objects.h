#pragma once
// The objects of Sample Bay: the models (buoys, pier, quay wall, houses, a
// tree, the road's texture) under common, and the scenery's object files,
// tile object file, locations, titles and navaids.
#include <string>

// Writes them under `run`; false (with a message on stderr) when a file
// cannot be written.
bool write_sample_bay_objects(const std::string& run);
