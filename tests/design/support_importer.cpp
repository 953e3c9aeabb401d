/*
 * Answers message boxes through a hook and keeps each one for the tests to inspect. The answer and
 * the list are shared by all tests here, so SetUp resets both before installing the hook.
 */
#include "support_importer.h"

#include <cstring>

#include "app/globals.h"
#include "design/importer.h"
#include "platform/win/win.h"
#include "terrain/texture_map_file.h"

namespace {

int box_answer = IDOK;
std::vector<shown_box> shown;

int record_box(const char* text, const char* caption, uint32_t flags) {
  shown.push_back({text, caption, flags});
  // The low four bits hold the button type, so icon flags do not matter. Only an OK/Cancel box
  // gets the chosen answer.
  return (flags & 0xF) == MB_OKCANCEL ? box_answer : IDOK;
}

}  // namespace

void importer_test::SetUp() {
  reset_setting_owners();
  g_app.log_text[0] = 0;
  g_import = import_settings{};
  shown.clear();
  box_answer = IDOK;
  set_message_box_hook(record_box);
}

void importer_test::TearDown() {
  set_message_box_hook(nullptr);
  g_import = import_settings{};
  reset_setting_owners();
}

void importer_test::answer_boxes(int answer) { box_answer = answer; }

const std::vector<shown_box>& importer_test::boxes() { return shown; }

std::string importer_test::bitmap_bytes(const std::vector<uint8_t>& map, int32_t side) {
  uint8_t grey[256][3];
  for (int c = 0; c < 256; ++c) grey[c][0] = grey[c][1] = grey[c][2] = static_cast<uint8_t>(c);
  const std::vector<uint8_t> headers = bitmap_8bit_headers(side, side, grey);
  std::string bytes(headers.begin(), headers.end());
  // The older layout: rows one after the other at the width, unpadded, each
  // one byte into its slot.
  const auto n = static_cast<size_t>(side);
  // The extra byte makes room for the shift. With side 3 the rows start at 1, 4 and 7 after the
  // headers, and the last ends at byte 9 of 10.
  bytes.resize(headers.size() + n * n + 1, '\0');
  for (size_t r = 0; r < n; ++r) std::memcpy(&bytes[headers.size() + r * n + 1], &map[r * n], n);
  return bytes;
}

int importer_test::log_count(const char* text) {
  int n = 0;
  for (const char* p = std::strstr(g_app.log_text, text); p; p = std::strstr(p + 1, text)) ++n;
  return n;
}
