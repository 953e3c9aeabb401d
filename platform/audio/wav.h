#pragma once
// Reading RIFF WAVE files into PCM samples, in place of the multimedia file
// functions the system reads its sounds with.
//
// Design decisions of this reader:
// - Only PCM (format tag 1) with 1 or 2 channels and 8 or 16 bits per sample
//   is accepted, with a block alignment of channels x bytes per sample, a
//   byte rate of rate x block alignment and a rate of 100 to 200000 Hz (the
//   frequency range of the sound buffers).
// - The format chunk holds at least 16 bytes and lies within the file; for a
//   tag other than PCM the extra-size field and the bytes it announces must
//   lie within that chunk too (such files are still refused as unsupported).
// - A data chunk that announces more bytes than the file holds is padded with
//   silence (128 for 8-bit samples, else 0), but only up to `max_seconds` of
//   sound; an announcement beyond that is refused. An empty data chunk is
//   refused (a buffer needs at least one sample frame). Data that ends inside
//   a sample frame is completed with silence.
// - Chunks are word-aligned as RIFF lays them out (a pad byte after an odd
//   size); the RIFF size itself is not trusted beyond the file's end.
#include <cstddef>
#include <cstdint>
#include <vector>

struct wav_format {
  uint16_t tag = 0;
  uint16_t channels = 0;
  uint32_t rate = 0;  // sample frames per second
  uint32_t bytes_per_second = 0;
  uint16_t block_align = 0;  // bytes per sample frame
  uint16_t bits = 0;
};

struct wav_data {
  wav_format format;
  // Size announced by the data chunk, bytes; `samples` holds that many bytes
  // (rounded up to whole frames), the part the file did not hold filled with
  // silence.
  uint32_t announced = 0;
  uint32_t read = 0;  // bytes the file actually held
  std::vector<uint8_t> samples;
};

// Longest sound a short data chunk may be padded to, seconds.
constexpr uint32_t wav_max_seconds = 60;

// Parses a whole file image. False, with `out` emptied, for anything the
// rules above refuse.
bool wav_parse(const uint8_t* bytes, size_t size, wav_data* out);
// Reads and parses a file of the data tree (a path as the program writes it).
bool wav_load_file(const char* path, wav_data* out);
// Silence byte of the format: 128 for 8-bit samples, else 0.
uint8_t wav_silence(const wav_format& format);
