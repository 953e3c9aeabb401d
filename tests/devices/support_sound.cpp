/*
 * Builds WAV files in memory and gives sound tests a temporary folder to put them in. make_wav
 * lays out the chunks from a wav_layout, whose fields can also state sizes that do not match the
 * data; tone_wav fills such a layout with a sine and passes it on. Loading this code also switches
 * the audio libraries to silent output.
 */
#include "support_sound.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "platform/fs/fs.h"

namespace {

// The test program never opens a sound card: OpenAL renders to its null
// output and SDL to its dummy driver.
const bool silent_drivers = [] {
  ::setenv("ALSOFT_DRIVERS", "null", 1);
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  // Runs during static initialisation, so the variables are set before a test can open a device.
  return true;
}();

// Low byte first, as RIFF wants it, whatever the host's byte order.
void put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(std::vector<uint8_t>& out, uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}
void put_id(std::vector<uint8_t>& out, const char* id) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(id[i]));
}

}  // namespace

std::vector<uint8_t> make_wav(const wav_layout& s) {
  (void)silent_drivers;
  // Zero means derive it: 2 channels of 16 bits give 4 bytes a frame, and at 22050 frames 88200
  // bytes a second.
  const uint16_t align = s.block_align ? s.block_align : static_cast<uint16_t>(s.channels * s.bits / 8);
  const uint32_t per_second = s.bytes_per_second ? s.bytes_per_second : s.rate * align;
  std::vector<uint8_t> out;
  put_id(out, "RIFF");
  // A placeholder, filled in at the end when the length is known.
  put32(out, 0);
  put_id(out, "WAVE");
  put_id(out, "fmt ");
  put32(out, s.format_size);
  const size_t format_start = out.size();
  put16(out, s.tag);
  put16(out, s.channels);
  put32(out, s.rate);
  put32(out, per_second);
  put16(out, align);
  put16(out, s.bits);
  out.insert(out.end(), s.extra.begin(), s.extra.end());
  while (out.size() - format_start < s.format_size) out.push_back(0);
  // RIFF chunks start at even offsets; the pad byte is not counted in the chunk's size.
  if (s.format_size & 1) out.push_back(0);
  put_id(out, "data");
  // 0xFFFFFFFF stands for the true size; other values are written as given.
  put32(out, s.announced == 0xFFFFFFFFu ? static_cast<uint32_t>(s.data.size()) : s.announced);
  out.insert(out.end(), s.data.begin(), s.data.end());
  const uint32_t riff = static_cast<uint32_t>(out.size() - 8);
  for (int i = 0; i < 4; ++i) out[4 + i] = static_cast<uint8_t>(riff >> (8 * i));
  return out;
}

std::vector<uint8_t> tone_wav(uint32_t frames, uint32_t rate, uint16_t channels) {
  wav_layout s;
  s.rate = rate;
  s.channels = channels;
  for (uint32_t i = 0; i < frames; ++i) {
    const int16_t v = static_cast<int16_t>(8000.0 * std::sin(2 * 3.14159265 * 440.0 * i / rate));
    for (uint16_t c = 0; c < channels; ++c) {
      s.data.push_back(static_cast<uint8_t>(v & 0xFF));
      s.data.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
    }
  }
  return make_wav(s);
}

sound_folder::sound_folder() {
  previous_ = fs_working_folder();
  char pattern[] = "/tmp/korrin_sound_XXXXXX";
  // mkdtemp fills in the pattern itself. On failure path_ stays empty, and the destructor then
  // removes nothing.
  if (const char* made = ::mkdtemp(pattern)) path_ = made;
  fs_set_working_folder(path_);
}

sound_folder::~sound_folder() {
  fs_set_working_folder(previous_);
  std::error_code ignored;
  if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}

void sound_folder::write(const std::string& relative, const std::vector<uint8_t>& bytes) const {
  const std::string full = path_ + "/" + relative;
  fs_create_directories(full.substr(0, full.rfind('/')));
  fs_write_file_atomic(full, bytes.data(), bytes.size());
}
