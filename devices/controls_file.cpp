// The joystick and keyboard blocks, and the controls scheme files made of
// them.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "app/globals.h"
#include "devices/controls.h"
#include "devices/controls_blocks.h"
#include "platform/fs/fs.h"
#include "platform/number_text.h"

namespace {

// The write functions print these same constants that the reader searches for, so changing one
// makes blocks in files already saved go unrecognized.
constexpr const char* key_joysticks_num = "[joysticks_num]";
constexpr const char* key_joystick_actions = "[joystick_actions]";
constexpr const char* key_joystick_axes = "[joystick_axes]";
constexpr const char* key_kbd_actions = "[kbd_actions]";

// Axis sources and button codes name joysticks 0 to 7 (x 256).
constexpr int64_t binding_code_end = joystick_capacity * 256;

// A newline is missing from this set because fetch ends a line there and does not store it.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// The two failures are kept apart because after `other` there is a line to hand back to the line
// loop, while after `end` there is none.
enum class token_result { number, other, end };

// A token is a view into the line buffer with no terminator of its own, so it is copied before
// scanning. With 64 bytes of room the longest accepted token is 63 characters; a longer one counts
// as not a number.
bool token_to_text(std::string_view token, char (&text)[64]) {
  if (token.size() >= sizeof text) return false;
  std::memcpy(text, token.data(), token.size());
  text[token.size()] = 0;
  return true;
}

// The token is consumed even when the answer is `other`, and `value` is then not to be used.
// Callers stop the body at that point.
token_result take_whole(block_line_source& src, int64_t* value) {
  std::string_view token;
  if (!src.next_token(&token)) return token_result::end;
  char text[64];
  if (!token_to_text(token, text) || !scan_whole_number(text, value)) return token_result::other;
  return token_result::number;
}

// The check of `*end` demands that the number fills the whole token, so "1.5x" ends the body
// instead of passing as 1.5.
token_result take_real(block_line_source& src, float* value) {
  std::string_view token;
  if (!src.next_token(&token)) return token_result::end;
  char text[64];
  const char* end = nullptr;
  if (!token_to_text(token, text) || !scan_number(text, value, &end) || *end) return token_result::other;
  return token_result::number;
}

// Ends a body after a token that was not a number: that line goes back to
// the line loop. At the end of the file there is nothing to give back.
void stop_body(block_line_source& src, token_result r) {
  if (r == token_result::other) src.give_back_line();
}

// A joystick's name as one line of the file holds it: a longer name is cut
// on writing just as on reading, so that it still matches itself.
void joystick_name_line(const controls& c, int index, char (&name)[block_line_chars + 1]) {
  // The buffer size caps the name at 255 characters, the same limit fetch applies to a line. An
  // index with no joystick gives an empty name.
  c.joystick_name(index, name, sizeof name);
}

// Reads the joystick names after a [joysticks_num] line; true when they are
// the joysticks connected now, in the same order. At most one line per
// joystick slot is taken.
bool joysticks_match(block_line_source& src, float number, const controls& c) {
  // Compared as a float before truncation, so a count of 2.5 does not match two joysticks even
  // though two name lines are then read.
  bool match = number == static_cast<float>(c.joystick_count);
  int32_t lines = std::clamp(truncate_to_int32(number), 0, joystick_capacity);
  for (int32_t i = 0; i < lines; ++i) {
    if (!src.next_raw_line()) return false;
    char name[block_line_chars + 1];
    joystick_name_line(c, i, name);
    // A mismatch does not leave the loop: the remaining name lines still have to be taken, or the
    // line loop would read them as ordinary lines.
    if (std::strcmp(src.text(), name) != 0) match = false;
  }
  return match;
}

// The limit is 8 x 256 = 2048, so an accepted code also fits the int16_t tables. 0 passes, which
// lets a file unassign a slot.
bool names_a_joystick_input(int64_t code) { return code >= 0 && code < binding_code_end; }

// Each pair holds the source of role k and the button of action k, two unrelated bindings that
// share a slot number. Pairs are stored as they are read, so those before a token that ends the
// body stay applied.
void read_joystick_actions(block_line_source& src, int32_t count, controls* target) {
  src.start_body();
  for (int32_t k = 0; k < count; ++k) {
    int64_t source = 0, button = 0;
    token_result r = take_whole(src, &source);
    if (r == token_result::number) r = take_whole(src, &button);
    if (r != token_result::number) return stop_body(src, r);
    if (!target || k >= joystick_binding_count) continue;
    const auto slot = static_cast<size_t>(k);
    // Each half is checked separately; a rejected value leaves that slot's present binding while
    // the other half may still be stored.
    if (names_a_joystick_input(source)) target->role_source[slot] = static_cast<int16_t>(source);
    if (names_a_joystick_input(button)) target->action_button[slot] = static_cast<int16_t>(button);
  }
  src.finish_body();
}

void read_joystick_axes(block_line_source& src, int32_t count, controls* target) {
  src.start_body();
  for (int32_t j = 0; j < count; ++j) {
    int64_t inputs = 0;
    // The scales are collected locally and stored after all nine tokens of the joystick have been
    // read, so a row cut short changes nothing for that joystick.
    std::array<float, joystick_axis_count> scales{};
    token_result r = take_whole(src, &inputs);
    for (size_t a = 0; a < scales.size() && r == token_result::number; ++a) r = take_real(src, &scales[a]);
    if (r != token_result::number) return stop_body(src, r);
    if (!target || j >= joystick_capacity) continue;
    const auto joystick = static_cast<size_t>(j);
    if (inputs >= 0 && inputs <= 0xFFFF) target->inputs_used[joystick] = static_cast<uint16_t>(inputs);
    for (size_t a = 0; a < scales.size(); ++a) target->axis_scale[a][joystick] = scales[a];
  }
  src.finish_body();
}

void read_keyboard_block(block_line_source& src, int32_t count, controls* target) {
  // Both tables are emptied before the first pair, so commands the file does not list end up
  // without a key, even when the count is 0.
  if (target) {
    target->key_table.fill(0);
    target->command_key.fill(0);
  }
  src.start_body();
  for (int32_t i = 0; i < count; ++i) {
    int64_t command = 0, key = 0;
    token_result r = take_whole(src, &command);
    if (r == token_result::number) r = take_whole(src, &key);
    if (r != token_result::number) return stop_body(src, r);
    // A command or key outside the tables is no binding at all.
    if (!target || command < 0 || command >= command_capacity || key < 0 || key >= key_table_size) continue;
    // The file counts commands from 0 while `key_table` holds numbers from 1: the pair 4 65 sets
    // command_key[4] to 65 and key_table[65] to 5. Key 0 means unbound, so it gets no `key_table`
    // entry.
    target->command_key[static_cast<size_t>(command)] = static_cast<int32_t>(key);
    if (key > 0) target->key_table[static_cast<size_t>(key)] = static_cast<int32_t>(command) + 1;
  }
  src.finish_body();
}

// The name list has to come first, because the reader applies the other two blocks only after a
// matching list. Names follow their header directly, as they are read by raw lines and a blank
// line would count as a name.
void write_joystick_blocks(FILE* f, const controls& c) {
  int n = std::clamp(c.joystick_count, 0, joystick_capacity);
  std::fprintf(f, "%d\t%s\n", n, key_joysticks_num);
  for (int i = 0; i < n; ++i) {
    char name[block_line_chars + 1];
    joystick_name_line(c, i, name);
    std::fprintf(f, "%s\n", name);
  }
  std::fputs("\n", f);
  std::fprintf(f, "%d\t%s\n", joystick_binding_count, key_joystick_actions);
  // All 64 slots are written, zeros included, so that reading the file back also clears slots that
  // were unassigned.
  for (size_t k = 0; k < joystick_binding_count; ++k)
    std::fprintf(f, "%d\t%d\n", static_cast<int>(c.role_source[k]), static_cast<int>(c.action_button[k]));
  std::fputs("\n", f);
  std::fprintf(f, "%d\t%s\n", joystick_capacity, key_joystick_axes);
  for (size_t j = 0; j < joystick_capacity; ++j) {
    std::fprintf(f, "%u", static_cast<unsigned>(c.inputs_used[j]));
    for (size_t a = 0; a < joystick_axis_count; ++a) {
      char scale[32];
      format_number(scale, sizeof scale, c.axis_scale[a][j]);
      std::fprintf(f, "\t%s", scale);
    }
    std::fputs("\n", f);
  }
}

void write_keyboard_block(FILE* f, const controls& c) {
  int n = std::clamp(c.command_count, 0, command_capacity);
  std::fprintf(f, "%d\t%s\n", n, key_kbd_actions);
  // Unbound commands are written too, with key 0. The index j is the command number less one, as
  // the reader expects.
  for (int j = 0; j < n; ++j) std::fprintf(f, "%d\t%d\n", j, static_cast<int>(c.command_key[static_cast<size_t>(j)]));
}

}  // namespace

// ---- Lines and bodies -----------------------------------------------------

bool block_line_source::next_line() {
  if (replay_from_ != no_replay) {
    // The mark is cleared before use so that a line is replayed once; the next call then goes on
    // to the file.
    size_t from = replay_from_;
    replay_from_ = no_replay;
    // Source and destination overlap in the one buffer, hence memmove; the extra 1 carries the
    // terminator along.
    std::memmove(text_, text_ + from, std::strlen(text_ + from) + 1);
    pos_ = 0;
    return true;
  }
  return fetch();
}

// Placing the position at the end of the header line makes the first next_token fetch a new line,
// whatever text follows the header word.
void block_line_source::start_body() { pos_ = std::strlen(text_); }

// The view points into `text_` and is good only until the next fetch, so a caller must copy or
// scan it before asking for another token. A token does not continue across a line break.
bool block_line_source::next_token(std::string_view* token) {
  for (;;) {
    while (text_[pos_] && is_blank(text_[pos_])) ++pos_;
    if (text_[pos_]) {
      size_t begin = pos_;
      while (text_[pos_] && !is_blank(text_[pos_])) ++pos_;
      *token = std::string_view(text_ + begin, pos_ - begin);
      return true;
    }
    if (!fetch()) return false;
  }
}

// If a body ends after 65 in the line "12 65 120 [kbd_actions]", the line loop next sees "120
// [kbd_actions]". When only blanks remain nothing is marked, and next_line fetches a new line.
void block_line_source::finish_body() {
  while (text_[pos_] && is_blank(text_[pos_])) ++pos_;
  if (text_[pos_]) replay_from_ = pos_;
}

bool block_line_source::fetch() {
  pos_ = 0;
  size_t n = 0;
  bool any = false;
  int c;
  while ((c = std::getc(file_)) != EOF) {
    // Set for a bare newline as well, so an empty line is told apart from the end of the file, and
    // a last line without a newline still counts.
    any = true;
    if (c == '\n') break;
    // Characters past the limit are still consumed up to the newline, which keeps the next fetch
    // at the start of a line.
    if (n < block_line_chars) text_[n++] = static_cast<char>(c);
  }
  // Scheme files are opened in binary mode, so the carriage return of a CRLF ending arrives here
  // and would otherwise spoil the comparison of joystick names.
  if (n > 0 && text_[n - 1] == '\r') --n;
  text_[n] = 0;
  return any;
}

// ---- Blocks ---------------------------------------------------------------

void controls_block_reader::take_line(block_line_source& src, float number) {
  // The bodies replace the line text; look for every header first.
  const bool names = std::strstr(src.text(), key_joysticks_num) != nullptr;
  const bool actions = std::strstr(src.text(), key_joystick_actions) != nullptr;
  const bool axes = std::strstr(src.text(), key_joystick_axes) != nullptr;
  const bool keyboard = std::strstr(src.text(), key_kbd_actions) != nullptr;
  const int32_t count = truncate_to_int32(number);
  if (names) joysticks_differ_ = !joysticks_match(src, number, joysticks_);
  // When the joysticks differ the body is not consumed; its lines pass through the line loop as
  // ordinary ones and count towards that loop's limit.
  if (actions && !joysticks_differ_) read_joystick_actions(src, count, target_);
  if (axes && !joysticks_differ_) read_joystick_axes(src, count, target_);
  // Key bindings do not depend on the connected joysticks, so this block applies whatever the
  // joystick list said.
  if (keyboard) read_keyboard_block(src, count, target_);
}

void write_controls_blocks(FILE* f, const controls& c) {
  if (c.joystick_count > 0) write_joystick_blocks(f, c);
  std::fputs("\n", f);
  write_keyboard_block(f, c);
}

// ---- Scheme files ---------------------------------------------------------

bool scheme_file_name(const char* typed, std::string& path) {
  // Cleared first, so a refused name leaves an empty path behind.
  path.clear();
  if (!typed || !typed[0]) {
    path = "defaults.cfg";
    return true;
  }
  // One plain name in the working folder, beside the settings file.
  if (std::strpbrk(typed, "/\\") || std::strstr(typed, "..")) return false;
  // The extension is added without looking for one: "race.cfg" becomes "race.cfg.cfg".
  path = typed;
  path += ".cfg";
  return true;
}

bool controls::write_file(const char* path) const {
  fs_atomic_file out;
  bool written = path && out.open(path);
  if (written) {
    write_controls_blocks(out.file(), *this);
    // The result of the commit decides success, since the new contents replace the old file only
    // at that step.
    written = out.commit();
  }
  // A null path, a failed open and a failed commit all arrive here; for a null path the message
  // ends without a name.
  if (!written) {
    char text[status_text_size];
    std::snprintf(text, sizeof text, "Failed to save %s", path ? fs_native_path(path).c_str() : "");
    // Passed through "%s" because the path inside the text may itself contain percent signs.
    g_app.log_message("%s", text);
    g_world.set_status_text(text);
  }
  return written;
}

bool controls::read_file(const char* path) {
  FILE* f = path ? fs_fopen(path, "rb") : nullptr;
  if (!f) return false;
  block_line_source src(f);
  // The same object is both the target and the source of the connected joysticks, which works
  // because the blocks change bindings and not the device list.
  controls_block_reader blocks(this, *this);
  // A line that does not start with a number keeps the previous line's.
  float number = 0.0f;
  for (int taken = 0; taken < block_file_max_lines && src.next_line(); ++taken) {
    scan_number(src.text(), &number);
    blocks.take_line(src, number);
  }
  std::fclose(f);
  return true;
}
