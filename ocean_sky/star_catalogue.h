#pragma once
// The star catalogue "graphics\star_map.txt": whitespace-separated numbers,
// first the number of stars (read and not used), then for each star its
// size, its angle around the celestial pole and its angle above the
// celestial equator (degrees). The stars read the first 2048 records.
#include <array>
#include <cstdint>
#include <string_view>

constexpr int star_capacity = 2048;

struct star_record {
  float size = 0;
  float around = 0;  // degrees
  float above = 0;   // degrees
};

// Reads the records of a catalogue's text in file order, at most
// star_capacity; returns how many were stored. Reading ends at the first
// token that is not a number; a record cut short by the end is dropped, and
// one holding a value that is not finite is skipped.
int32_t read_star_catalogue(std::string_view text, std::array<star_record, star_capacity>* out);
