#pragma once
// The sample situations of Sample Bay, written through the situation
// writer: "Harbour Departure" (the program's first scene), "Sailing Race
// Start", "Island Flight" and "Harbour Patrol" with the scripts it runs.
#include <string>

bool write_sample_situations(const std::string& run);
