/*
 * Builds WAV images in memory from a wav_layout and checks which of them wav_parse accepts, how
 * many samples come out and what fills the part the data does not cover. The later tests write
 * such images into a sound folder and load them through g_sound, so the same shortfalls and
 * refusals are seen as a device buffer or as a line in the application's log. Those tests need an
 * initialised device, which their fixture opens and releases around each one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "app/globals.h"
#include "platform/audio/audio.h"
#include "platform/audio/wav.h"
#include "support_sound.h"

namespace {

std::vector<uint8_t> bytes_of(size_t n, uint8_t v) { return std::vector<uint8_t>(n, v); }

// Each case announces a data size and supplies that many bytes or fewer. The real bytes are 0x55,
// which differs from both silences, so the border between data and padding can be told exactly.
TEST(wav_reader, short_data_is_padded_with_the_silence_of_its_sample_size) {
  struct pad_case {
    const char* what;
    uint16_t bits;
    uint32_t announced;
    size_t present;
    uint8_t silence;
  };
  const pad_case cases[] = {
      {"8-bit, empty data", 8, 100, 0, 128},
      {"16-bit, empty data", 16, 100, 0, 0},
      {"8-bit, short data", 8, 100, 30, 128},
      {"16-bit, short data", 16, 100, 30, 0},
      {"16-bit ending inside a frame", 16, 7, 7, 0},
  };
  for (const pad_case& c : cases) {
    wav_layout layout;
    layout.bits = c.bits;
    layout.announced = c.announced;
    layout.data = bytes_of(c.present, 0x55);
    const std::vector<uint8_t> file = make_wav(layout);
    wav_data out;
    ASSERT_TRUE(wav_parse(file.data(), file.size(), &out)) << c.what;
    // Rounds the announced size up to a whole sample: for 16 bits, 7 bytes give 7 + 7 % 2 = 8,
    // while 100 stays 100; for 8 bits the remainder is zero. The `read` field still reports the 7
    // bytes present.
    const size_t whole = c.announced + (c.announced % (c.bits / 8));
    ASSERT_EQ(out.samples.size(), whole) << c.what;
    EXPECT_EQ(out.read, c.present) << c.what;
    EXPECT_TRUE(std::all_of(out.samples.begin(), out.samples.begin() + static_cast<long>(c.present),
                            [](uint8_t b) { return b == 0x55; }))
        << c.what;
    // 8-bit samples are unsigned with their midpoint at 128, and 16-bit samples are signed around
    // 0, so the padding byte depends on the format. Zeros in an 8-bit sound would be full negative
    // deflection rather than silence.
    EXPECT_TRUE(std::all_of(out.samples.begin() + static_cast<long>(c.present), out.samples.end(),
                            [&](uint8_t b) { return b == c.silence; }))
        << c.what;
  }
}

TEST(wav_reader, refuses_headers_that_do_not_match_the_file) {
  struct refusal {
    const char* what;
    wav_layout layout;
  };
  std::vector<refusal> cases;
  // Every case begins from a fresh layout with 64 data bytes, the same start that is accepted at
  // the end of the test, so a refusal comes from the change made by the lambda.
  auto add = [&](const char* what, auto change) {
    wav_layout s;
    s.data = bytes_of(64, 0);
    change(s);
    cases.push_back({what, s});
  };
  add("format chunk of 14 bytes", [](wav_layout& s) { s.format_size = 14; });
  add("extra size past its chunk", [](wav_layout& s) {
    s.tag = 2;
    s.format_size = 20;
    s.extra = {40, 0};  // 40 extra bytes announced, 2 present
  });
  add("compressed format", [](wav_layout& s) {
    s.tag = 2;
    s.format_size = 18;
  });
  add("three channels", [](wav_layout& s) { s.channels = 3; });
  add("24-bit samples", [](wav_layout& s) { s.bits = 24; });
  add("block align not the frame size", [](wav_layout& s) { s.block_align = 3; });
  add("byte rate not rate x frame", [](wav_layout& s) { s.bytes_per_second = 1000; });
  add("rate of 50 Hz", [](wav_layout& s) { s.rate = 50; });
  // Unlike the padding cases, which announce 100 bytes and supply none, this one sets no announced
  // size, so there is no length to pad to.
  add("empty data chunk", [](wav_layout& s) { s.data.clear(); });
  add("data announced past 60 s", [](wav_layout& s) { s.announced = 22050u * 2u * 61u; });
  // The size is 16 short of 2^32, so adding an offset of 16 or more in 32 bits would wrap to a
  // small number and pass for a size that fits.
  add("data announced as 4 GB", [](wav_layout& s) { s.announced = 0xFFFFFFF0u; });
  for (const refusal& c : cases) {
    const std::vector<uint8_t> file = make_wav(c.layout);
    wav_data out;
    EXPECT_FALSE(wav_parse(file.data(), file.size(), &out)) << c.what;
    EXPECT_TRUE(out.samples.empty()) << c.what;
  }
  // Padding up to the bound is still accepted.
  wav_layout s;
  s.data = bytes_of(64, 0);
  // 22050 samples of 2 bytes for 60 seconds make 2646000 bytes, exactly the limit; the refused
  // case above announces one second more.
  s.announced = 22050u * 2u * 60u;
  const std::vector<uint8_t> file = make_wav(s);
  wav_data out;
  EXPECT_TRUE(wav_parse(file.data(), file.size(), &out));
}

TEST(wav_reader, finds_the_data_past_other_chunks_and_refuses_other_forms) {
  wav_layout s;
  s.data = bytes_of(8, 9);
  std::vector<uint8_t> file = make_wav(s);
  // An odd-sized chunk with its pad byte between the format and the data.
  const std::vector<uint8_t> list = {'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0};
  // The data chunk's header starts at byte 36: 12 bytes of RIFF header, 8 of the format chunk's
  // header and 16 of its body.
  const size_t data_at = 12 + 8 + 16;
  file.insert(file.begin() + static_cast<long>(data_at), list.begin(), list.end());
  // Byte 4 is the low byte of the little-endian RIFF size. The file is small enough that adding
  // the 12 inserted bytes carries nothing into the next byte.
  file[4] = static_cast<uint8_t>(file[4] + list.size());
  wav_data out;
  ASSERT_TRUE(wav_parse(file.data(), file.size(), &out));
  EXPECT_EQ(out.samples, bytes_of(8, 9));

  std::vector<uint8_t> avi = make_wav(s);
  // The form type begins at byte 8, so "WAVE" becomes "AAVE" while the chunks behind it stay
  // valid.
  avi[8] = 'A';
  EXPECT_FALSE(wav_parse(avi.data(), avi.size(), &out));
  const std::vector<uint8_t> tiny = {'R', 'I', 'F', 'F'};
  EXPECT_FALSE(wav_parse(tiny.data(), tiny.size(), &out));
  EXPECT_FALSE(wav_parse(nullptr, 0, &out));
}

class load_wave_test : public ::testing::Test {
 protected:
  void SetUp() override {
    g_app.reset();
    g_sound = sound_manager{};
    // If this fails, GoogleTest skips the test body but still runs TearDown.
    ASSERT_TRUE(g_sound.init_device());
  }
  void TearDown() override { g_sound.release_device(); }
  sound_folder folder;
};

TEST_F(load_wave_test, empty_data_becomes_a_buffer_of_the_announced_size) {
  wav_layout eight;
  eight.bits = 8;
  eight.announced = 200;
  folder.write("sounds/eight.wav", make_wav(eight));
  wav_layout sixteen;
  sixteen.announced = 200;
  folder.write("sounds/sixteen.wav", make_wav(sixteen));
  // The files are written with forward slashes and loaded with backslashes, so the load also
  // depends on the separator being translated.
  for (const char* path : {"sounds\\eight.wav", "sounds\\sixteen.wav"}) {
    sound_buffer* b = nullptr;
    ASSERT_TRUE(g_sound.load_wave(path, &b)) << path;
    audio_sound_report r;
    ASSERT_TRUE(audio_sound_read_back(b->sound, &r));
    EXPECT_EQ(r.buffer_bytes, 200) << path;
    EXPECT_EQ(r.buffer_frequency, 22050) << path;
    g_sound.release_buffer(&b);
    EXPECT_EQ(b, nullptr);
  }
}

TEST_F(load_wave_test, malformed_files_are_refused_with_the_log_line) {
  wav_layout short_format;
  short_format.format_size = 12;
  short_format.data = bytes_of(10, 0);
  folder.write("sounds/short_format.wav", make_wav(short_format));
  wav_layout huge;
  huge.announced = 0x7FFFFFFF;
  huge.data = bytes_of(10, 0);
  folder.write("sounds/huge.wav", make_wav(huge));
  folder.write("sounds/text.wav", {'h', 'e', 'l', 'l', 'o'});
  for (const char* path : {"sounds\\short_format.wav", "sounds\\huge.wav", "sounds\\text.wav", "sounds\\none.wav"}) {
    // Starts as a non-null pointer that is no sound buffer, so the null check below proves that a
    // failed load overwrites it. It must not be dereferenced or released.
    sound_buffer* b = reinterpret_cast<sound_buffer*>(&folder);
    EXPECT_FALSE(g_sound.load_wave(path, &b)) << path;
    EXPECT_EQ(b, nullptr) << path;
    const std::string line = std::string("Failed to load ") + path;
    EXPECT_NE(std::string(g_app.log_text).find(line), std::string::npos) << path;
  }
}

}  // namespace
