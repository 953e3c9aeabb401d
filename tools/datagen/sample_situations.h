#pragma once
// The sample situations of Sample Bay, written through the situation
// writer: "Harbour Departure" (the program's first scene), "Sailing Race
// Start" and "Island Flight".
#include <string>

bool write_sample_situations(const std::string& run);
