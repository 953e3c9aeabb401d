#pragma once
// Gradient noise for the generated pictures: a square form whose lattice
// wraps, so that the pictures it paints tile without a seam, and a solid
// form over all of space, sampled on directions for the globe and the sky.
// Every lattice draws its gradients from the program's random generator:
// seed it first and the same pictures come out on every build.
#include <array>
#include <cstdint>
#include <vector>

// One octave over a tile of cells x cells lattice squares. Coordinates are
// in tiles: (u, v) and (u + 1, v) give the same value.
struct tiling_noise {
  int cells = 0;
  std::vector<float> gradient_x;  // unit gradients, one per lattice point
  std::vector<float> gradient_y;
};

tiling_noise make_tiling_noise(int cells);
// About -0.7 .. 0.7, zero on the lattice points.
float tiling_noise_at(const tiling_noise& noise, float u, float v);

// Octaves from `first_cells` doubling each time, each weighted `gain` times
// the one before; the sum is scaled back to about -1 .. 1.
struct tiling_fractal {
  std::vector<tiling_noise> octaves;
  float gain = 0.5f;
};

tiling_fractal make_tiling_fractal(int first_cells, int octave_count, float gain);
float tiling_fractal_at(const tiling_fractal& fractal, float u, float v);

// Solid gradient noise over a 256-cell period in each axis (far beyond the
// scales the pictures sample).
struct space_noise {
  std::array<uint8_t, 512> permutation{};
};

space_noise make_space_noise();
// About -1 .. 1.
float space_noise_at(const space_noise& noise, float x, float y, float z);
// Octaves doubling in frequency from 1, weighted by `gain`; scaled back to
// about -1 .. 1.
float space_fractal_at(const space_noise& noise, float x, float y, float z, int octave_count, float gain);

// A uniform number 0 .. 1 from the program's generator.
float random_unit();
