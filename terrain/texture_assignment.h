#pragma once
// The texture rule of every cell of a matrix by altitude and slope, shared
// by the terrain's map generator and the scenery designer.
#include <cstdint>

struct texture_rule;

// The first rule whose altitude range holds the cell's mean height (its own
// and its north-eastern neighbour's), whose slope range (held as (slope x
// cell size)^2) holds the cell's squared rise, and whose probability is not
// below the next of 1024 draws taken from platform/random.h. Cells no rule
// takes, and the last row and column, are 0.
void assign_texture_map(const int16_t* heights, int32_t rows, int32_t cols, const texture_rule* rules,
                        int32_t count, uint8_t* map);
