#pragma once
// "txt.bmp": the texture rule of every grid cell as an uncompressed 8-bit
// bottom-up bitmap of cols x rows pixels. Each bitmap row is stride bytes
// (cols rounded up to a multiple of 4); grid cell (i, j) lies one byte in
// from the start of bitmap row i, so the last row may run one byte past the
// declared image size. The palette only serves people looking at the file.
#include <cstdint>
#include <string>
#include <vector>

constexpr uint32_t bitmap_pixel_offset = 1078;  // 14 + 40 + 256 x 4

// Bytes of one stored bitmap row of cols pixels: a multiple of 4.
inline size_t bitmap_row_bytes(int32_t cols) { return (static_cast<size_t>(cols) + 3) & ~size_t{3}; }

// Headers and the grey-and-colour palette of an 8-bit bitmap of the grid's
// size (the first 1078 bytes); `palette` holds 256 entries of red, green
// and blue.
std::vector<uint8_t> bitmap_8bit_headers(int32_t cols, int32_t rows, const uint8_t (*palette)[3]);

// The whole txt.bmp of a map of rows x cols bytes.
std::vector<uint8_t> texture_map_bitmap(const uint8_t* map, int32_t rows, int32_t cols);

// Reads the pixels of an uncompressed 8-bit bottom-up bitmap of cols x rows
// into a map of rows x cols bytes (zero-filled first), each row starting
// `row_offset` bytes into its row slot (1 in txt.bmp, 0 in ordinary
// bitmaps). False, with the reason, when the bytes are not such a bitmap or
// are cut short; a last row cut short by its offset reads its last cells
// as 0.
bool read_8bit_bitmap(const uint8_t* bytes, size_t size, int32_t rows, int32_t cols, size_t row_offset, uint8_t* map,
                      std::string& reason);
// The same with the rows `stride` bytes apart in the file (at least cols),
// for bitmaps whose rows are not padded to a multiple of 4.
bool read_8bit_bitmap_rows(const uint8_t* bytes, size_t size, int32_t rows, int32_t cols, size_t stride,
                           size_t row_offset, uint8_t* map, std::string& reason);

// Reads txt.bmp bytes into a map of rows x cols bytes (zero-filled first).
// False, with the reason, when the bytes are not an uncompressed 8-bit
// bitmap of cols x rows or are cut short; a last row one byte short reads
// that cell as 0.
bool read_texture_map_bitmap(const uint8_t* bytes, size_t size, int32_t rows, int32_t cols, uint8_t* map,
                             std::string& reason);
