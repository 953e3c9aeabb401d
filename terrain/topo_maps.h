#pragma once
// The topographic pictures of a scenery: an 8-bit bitmap of one pixel a
// matrix value, coloured by altitude (16 hues in 14 shades of slope light)
// or by water depth (32 blues), scaled into map.jpg and topo.jpg.
#include <cstdint>
#include <vector>

// Palette entries as red, green, blue.
struct topo_palette {
  uint8_t rgb[256][3];
  topo_palette();
};

// The pixel of matrix value (i, j) of a raw rows x cols matrix; the last
// row and column take the slope of the pair before them.
uint8_t topo_pixel(const int16_t* raw, int32_t rows, int32_t cols, int32_t i, int32_t j, float cell_size,
                   float max_elevation);

// The whole topo.bmp: headers, palette, then the rows bottom-up, each padded
// to a multiple of 4 bytes.
std::vector<uint8_t> topo_bitmap(const int16_t* raw, int32_t rows, int32_t cols, float cell_size,
                                 float max_elevation);
