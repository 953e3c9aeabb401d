/*
 * Turns a RIFF WAVE image, from memory or from a file, into whole frames of PCM bytes with their
 * format. Loading reads the file into memory and hands it to the same parser as the in-memory
 * entry point, so one set of rules holds for both. The parser walks the chunk list from offset 12
 * twice, first for the format and then for the data, so the two may come in either order. The
 * output is cleared up front and again on failure, so a refused sound leaves nothing half filled.
 */
#include "platform/audio/wav.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "platform/fs/fs.h"

namespace {

// The largest padded sound (60 s of 200 kHz 16-bit stereo) and its headers
// fit well below this; bytes of a longer file are never looked at.
constexpr size_t max_file_read = 64u << 20;
constexpr uint32_t min_rate = 100;
constexpr uint32_t max_rate = 200000;
constexpr uint16_t pcm_tag = 1;

// Built byte by byte: the fields are little-endian and may sit at odd addresses, whatever the
// host.
uint16_t u16_at(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t u32_at(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

struct chunk {
  size_t body = 0;    // offset of the chunk's first data byte
  uint32_t size = 0;  // as announced
};

// Looks for a chunk id among the chunks from `start` to `end`; the found
// chunk's announced size may run past `end`.
bool find_chunk(const uint8_t* bytes, size_t start, size_t end, const char* id, chunk* found) {
  size_t at = start;
  while (at + 8 <= end) {
    const uint32_t size = u32_at(bytes + at + 4);
    if (std::memcmp(bytes + at, id, 4) == 0) {
      found->body = at + 8;
      found->size = size;
      return true;
    }
    // A chunk at 12 with size 17 puts the next one at 12 + 8 + 17 + 1 = 38. The `next <= at` test
    // stops a sum that wrapped where size_t has 32 bits.
    const size_t next = at + 8 + static_cast<size_t>(size) + (size & 1u);
    if (next <= at || next > end) return false;
    at = next;
  }
  return false;
}

bool format_usable(const wav_format& f) {
  if (f.tag != pcm_tag) return false;
  if (f.channels != 1 && f.channels != 2) return false;
  if (f.bits != 8 && f.bits != 16) return false;
  if (f.block_align != f.channels * (f.bits / 8)) return false;
  if (f.rate < min_rate || f.rate > max_rate) return false;
  // The product cannot overflow, as the checks above cap it at 200000 x 4.
  return f.bytes_per_second == f.rate * f.block_align;
}

bool parse(const uint8_t* bytes, size_t size, wav_data* out) {
  if (!bytes || size < 12) return false;
  if (std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVE", 4) != 0) return false;
  size_t end = size;
  // Summed in 64 bits, since 8 plus a size near 4 GiB would wrap in 32.
  const uint64_t riff_end = 8ull + u32_at(bytes + 4);
  if (riff_end < end) end = static_cast<size_t>(riff_end);

  chunk fmt;
  if (!find_chunk(bytes, 12, end, "fmt ", &fmt)) return false;
  if (fmt.size < 16 || fmt.body + fmt.size > size) return false;
  const uint8_t* f = bytes + fmt.body;
  wav_format format;
  format.tag = u16_at(f);
  format.channels = u16_at(f + 2);
  format.rate = u32_at(f + 4);
  format.bytes_per_second = u32_at(f + 8);
  format.block_align = u16_at(f + 12);
  format.bits = u16_at(f + 14);
  if (format.tag != pcm_tag) {
    // Other formats carry an extra-size field and that many bytes.
    if (fmt.size < 18) return false;
    if (18u + u16_at(f + 16) > fmt.size) return false;
  }
  if (!format_usable(format)) return false;

  chunk data;
  if (!find_chunk(bytes, 12, end, "data", &data)) return false;
  if (data.size == 0) return false;
  // The bound is tested before the allocation, so a tiny file cannot demand gigabytes by its
  // announcement.
  const uint64_t bound = static_cast<uint64_t>(format.bytes_per_second) * wav_max_seconds;
  if (data.size > bound) return false;
  const size_t present = data.body < size ? size - data.body : 0;
  const size_t read = data.size < present ? data.size : present;
  size_t padded = data.size;
  // Five announced bytes of 16-bit stereo (4 per frame) become 8.
  if (padded % format.block_align) padded += format.block_align - padded % format.block_align;

  try {
    out->samples.assign(padded, wav_silence(format));
  } catch (const std::bad_alloc&) {
    return false;
  }
  if (read) std::memcpy(out->samples.data(), bytes + data.body, read);
  out->format = format;
  out->announced = data.size;
  out->read = static_cast<uint32_t>(read);
  return true;
}

}  // namespace

uint8_t wav_silence(const wav_format& format) { return format.bits == 8 ? 128 : 0; }

bool wav_parse(const uint8_t* bytes, size_t size, wav_data* out) {
  if (!out) return false;
  *out = wav_data{};
  if (parse(bytes, size, out)) return true;
  *out = wav_data{};
  return false;
}

bool wav_load_file(const char* path, wav_data* out) {
  if (!out) return false;
  *out = wav_data{};
  if (!path) return false;
  FILE* file = fs_fopen(path, "rb");
  if (!file) return false;
  std::vector<uint8_t> bytes;
  bool ok = true;
  try {
    uint8_t block[65536];
    size_t n;
    while (bytes.size() < max_file_read && (n = std::fread(block, 1, sizeof block, file)) > 0)
      bytes.insert(bytes.end(), block, block + n);
  } catch (const std::bad_alloc&) {
    ok = false;
  }
  // A read error ends the loop just as the end of the file does; ferror tells them apart.
  if (std::ferror(file)) ok = false;
  std::fclose(file);
  return ok && wav_parse(bytes.data(), bytes.size(), out);
}
