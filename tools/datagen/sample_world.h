#pragma once
// The sample content of the program's indexes: one scenery, Sample Bay
// (elevation header and matrix, texture rules and their pictures, the
// texture map and the topographic maps), and two vehicle folders.
#include <string>

// Writes them under the run folder; false (with a message on stderr) when a
// file cannot be written.
bool write_sample_world(const std::string& run);
