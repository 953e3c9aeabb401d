#pragma once
// Helpers of the sound tests: OpenAL and SDL on their silent drivers (set
// before any test runs), WAV images made in memory, and a private working
// folder to hold the files.
#include <cstdint>
#include <string>
#include <vector>

struct wav_layout {
  uint16_t tag = 1;
  uint16_t channels = 1;
  uint32_t rate = 22050;
  uint16_t bits = 16;
  // Overrides of the derived fields, 0 for the consistent value.
  uint16_t block_align = 0;
  uint32_t bytes_per_second = 0;
  // Bytes of the format chunk; extra bytes after the first 16 are zero
  // unless `extra` gives them.
  uint32_t format_size = 16;
  std::vector<uint8_t> extra;
  // The data chunk: its announced size (npos: the data's size) and the bytes
  // the file holds.
  uint32_t announced = 0xFFFFFFFFu;
  std::vector<uint8_t> data;
};

std::vector<uint8_t> make_wav(const wav_layout& layout);
// A mono 16-bit tone of that many sample frames.
std::vector<uint8_t> tone_wav(uint32_t frames, uint32_t rate = 22050, uint16_t channels = 1);

class sound_folder {
 public:
  sound_folder();
  ~sound_folder();
  sound_folder(const sound_folder&) = delete;
  sound_folder& operator=(const sound_folder&) = delete;
  // Writes a file relative to the folder, creating folders ('/' separated).
  void write(const std::string& relative, const std::vector<uint8_t>& bytes) const;
  const std::string& path() const { return path_; }

 private:
  std::string previous_;
  std::string path_;
};
