// Compressed .x bodies ("tzip", "bzip"): MSZIP blocks inflated with zlib.
#include "platform/log.h"
#include "platform/xfile/x_internal.h"

#include <zlib.h>

namespace {

constexpr size_t block_header = 4;
constexpr size_t max_block = 32768;  // MSZIP's window and block size
constexpr size_t file_header = 16;

uint16_t read_u16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

struct inflater {
  z_stream z{};
  bool ready = false;
  inflater() { ready = inflateInit2(&z, -MAX_WBITS) == Z_OK; }
  ~inflater() {
    if (ready) inflateEnd(&z);
  }
};

}  // namespace

bool x_decompress(const uint8_t* body, size_t size, const char* label, std::vector<uint8_t>& out) {
  out.clear();
  if (size < 4) {
    platform_log("x file %s: compressed file without a size", label);
    return false;
  }
  uint32_t declared = static_cast<uint32_t>(body[0]) | (static_cast<uint32_t>(body[1]) << 8) |
                      (static_cast<uint32_t>(body[2]) << 16) | (static_cast<uint32_t>(body[3]) << 24);
  // Walk the block headers first: a damaged or truncated block list fails
  // before anything is inflated.
  size_t total = 0;
  size_t blocks = 0;
  for (size_t at = 4; at < size; ++blocks) {
    if (size - at < block_header + 2) {
      platform_log("x file %s: compressed block %zu truncated", label, blocks);
      return false;
    }
    size_t raw = read_u16(body + at);
    size_t packed = read_u16(body + at + 2);
    if (raw == 0 || raw > max_block) {
      platform_log("x file %s: compressed block %zu holds %zu bytes (at most %zu)", label, blocks, raw, max_block);
      return false;
    }
    if (packed > size - at - block_header) {
      platform_log("x file %s: compressed block %zu truncated", label, blocks);
      return false;
    }
    if (packed < 3 || body[at + 4] != 'C' || body[at + 5] != 'K') {
      platform_log("x file %s: compressed block %zu is damaged", label, blocks);
      return false;
    }
    total += raw;
    at += block_header + packed;
  }
  if (total + file_header != declared && total != declared) {
    platform_log("x file %s: compressed blocks hold %zu bytes, the header says %u", label, total, declared);
    return false;
  }
  inflater inf;
  if (!inf.ready) {
    platform_log("x file %s: cannot start decompression", label);
    return false;
  }
  // A block of a few bytes may claim 32 KB; the output grows only as blocks
  // really inflate, so a file that lies about its sizes fails before it has
  // cost more than its real content.
  out.reserve(total < size * 8 ? total : size * 8);
  size_t produced = 0;
  for (size_t at = 4, block = 0; at < size; ++block) {
    size_t raw = read_u16(body + at);
    size_t packed = read_u16(body + at + 2);
    out.resize(produced + raw);
    z_stream& z = inf.z;
    bool ok = inflateReset(&z) == Z_OK;
    if (ok && produced > 0) {
      size_t window = produced < max_block ? produced : max_block;
      ok = inflateSetDictionary(&z, out.data() + produced - window, static_cast<uInt>(window)) == Z_OK;
    }
    z.next_in = const_cast<Bytef*>(body + at + block_header + 2);
    z.avail_in = static_cast<uInt>(packed - 2);
    z.next_out = out.data() + produced;
    z.avail_out = static_cast<uInt>(raw);
    if (ok) ok = inflate(&z, Z_FINISH) == Z_STREAM_END && z.avail_out == 0;
    if (!ok) {
      platform_log("x file %s: compressed block %zu does not inflate to %zu bytes", label, block, raw);
      out.clear();
      return false;
    }
    produced += raw;
    at += block_header + packed;
  }
  return true;
}
