#pragma once
// Symbols the GPS map and the scenery chart draw alike, at a point already
// in window units of the page.
#include <array>
#include <cstdint>

struct navaid;

// A runway from its stored end (lon, lat, heading rad, length m) drawn at
// (x, y), that end's window point, with `units_per_deg_lat` window units a
// degree of latitude: a disc round its middle and a bar along it.
void draw_runway_symbol(float x, float y, const std::array<float, 4>& runway, float units_per_deg_lat, uint32_t disc,
                        uint32_t bar);
// A navaid at (x, y) in white: ADF two rings, VOR a ring with spokes, ILS a
// narrow wedge toward the reciprocal of its course; each with its name.
void draw_navaid_symbol(float x, float y, const navaid& n);
