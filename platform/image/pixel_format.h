/*
 * Gives each format a fixed 32-bit value: a small number for the plain ones, and four packed
 * characters for the DXT ones.
 */
#pragma once
// Texture and surface formats with Direct3D 9's numeric codes, which DDS files
// and the system's tables store.
#include <cstdint>

// The first character lands in the lowest byte, so 'D', 'X', 'T', '1' gives 0x31545844. Each char
// passes through uint8_t because a negative one would otherwise sign-extend and set the bits of
// its neighbours.
constexpr uint32_t make_fourcc(char a, char b, char c, char d) {
  return static_cast<uint32_t>(static_cast<uint8_t>(a)) | (static_cast<uint32_t>(static_cast<uint8_t>(b)) << 8) |
         (static_cast<uint32_t>(static_cast<uint8_t>(c)) << 16) | (static_cast<uint32_t>(static_cast<uint8_t>(d)) << 24);
}

enum pixel_format : uint32_t {
  FMT_UNKNOWN = 0,
  FMT_R8G8B8 = 20,
  FMT_A8R8G8B8 = 21,
  FMT_X8R8G8B8 = 22,
  FMT_R5G6B5 = 23,
  FMT_X1R5G5B5 = 24,
  FMT_A1R5G5B5 = 25,
  FMT_A4R4G4B4 = 26,
  FMT_A8 = 28,
  FMT_X4R4G4B4 = 30,
  FMT_A8B8G8R8 = 32,
  FMT_X8B8G8R8 = 33,
  FMT_L8 = 50,
  FMT_A8L8 = 51,
  FMT_V8U8 = 60,
  FMT_D16 = 80,
  FMT_D24S8 = 75,
  FMT_D24X8 = 77,
  FMT_D24X4S4 = 79,
  FMT_INDEX16 = 101,
  FMT_INDEX32 = 102,
  FMT_R32F = 114,
  FMT_A32B32G32R32F = 116,
  FMT_DXT1 = make_fourcc('D', 'X', 'T', '1'),
  FMT_DXT2 = make_fourcc('D', 'X', 'T', '2'),
  FMT_DXT3 = make_fourcc('D', 'X', 'T', '3'),
  FMT_DXT4 = make_fourcc('D', 'X', 'T', '4'),
  FMT_DXT5 = make_fourcc('D', 'X', 'T', '5'),
};
