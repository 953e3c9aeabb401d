// The font cache: the bytes are the metrics file "graphics\<name>.ddx" beside
// a glyph picture made once by the font itself; a font that loads them lays
// text out with them (extent, hit test, batched and immediate drawing) on a
// null device.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "app/d3d_font.h"
#include "app/globals.h"
#include "fuzz/fuzz_support.h"
#include "platform/gfx/gfx_device.h"

namespace {

gfx_device* device = nullptr;
char sample_text[300];

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_quiet_logs();
  fuzz_enter_private_folder("korrin_fuzz_font");
  device = fuzz_null_device(640, 480);
  g_app.device = device;
  std::error_code ec;
  std::filesystem::create_directory("graphics", ec);
  texture_font maker("NULL", 16, 0);
  if (!maker.font_create(1.0f) || !maker.font_save_cache("fuzz")) {
    std::fprintf(stderr, "fuzz: cannot make the glyph picture\n");
    std::abort();
  }
  // Every code the glyph table holds, a line break and a tab among them.
  size_t n = 0;
  for (int c = 32; c < 256; ++c) {
    sample_text[n++] = static_cast<char>(c);
    if (c % 40 == 0) sample_text[n++] = '\n';
  }
  sample_text[n] = 0;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_clear_app_log();
  fuzz_write_file("graphics/fuzz.ddx", data, size);
  auto font = std::make_unique<texture_font>("NULL", 16, 0);
  if (!font->font_load_cache("fuzz")) return 0;
  int32_t width = 0, height = 0;
  font->text_extent(sample_text, &width, &height);
  font->char_index_at(-1, 1, 1, -1, sample_text, text_centred | text_word_wrap, 0, 0, 1, 1, 0.1f, 0.2f);
  font->begin_batch();
  font->batch_text_in_rect(-1, 1, 1, -1, sample_text, text_vertical_centred | text_word_wrap, 0, 0, 1, 1,
                           0xFFFFFFFFu);
  font->batch_text_at(-0.5f, 0.5f, sample_text, 0xFF00FF00u, 2, 2);
  font->flush_batch();
  font->draw_text_in_rect(-1, 1, 1, -1, sample_text, text_top_centred | text_linear_filter, 0, 0, 1, 1, 0xFFFFFFFFu);
  return 0;
}
