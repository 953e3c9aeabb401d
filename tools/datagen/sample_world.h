#pragma once
// The smallest content that makes the program's indexes non-empty: one
// scenery (elevation header and matrix) and two vehicle folders.
#include <string>

// Writes them under the run folder; false (with a message on stderr) when a
// file cannot be written.
bool write_sample_world(const std::string& run);
