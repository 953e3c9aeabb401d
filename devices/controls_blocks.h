#pragma once
// The joystick and keyboard blocks of `controls`, read and written in the
// same syntax by the scheme files and at the end of the settings file.
//
// A block starts with a header line: a count, a tab and a bracketed word
// ("[joysticks_num]", "[joystick_actions]", "[joystick_axes]",
// "[kbd_actions]"), found anywhere in the line. The numbers of a body are
// blank-separated tokens from the lines after the header, so line breaks
// inside a body do not matter; after the body, reading by lines resumes
// with the rest of the body's last line. A body that meets a token that is
// not one of its numbers ends there, and that line is read as an ordinary
// line.
//
// Values that do not fit the tables are read and dropped: action pairs
// beyond 64, axis lines beyond 8, command indices outside 0..255, key
// indices outside 0..1023, button codes or axis sources naming a joystick
// above 7; a negative count reads no body. At most 8 joystick name lines
// follow a [joysticks_num] header, whatever its count.
#include <cstddef>
#include <cstdio>
#include <string_view>

struct controls;

// Only this many characters of a line count; the rest of a longer line is
// dropped and the next line is read as usual.
constexpr size_t block_line_chars = 255;
// The line loop takes at most this many lines, not counting the lines of a
// block's body.
constexpr int block_file_max_lines = 1024;

// The lines of a file for the line loop, and the blank-separated numbers of
// a block body, which may run across line breaks.
class block_line_source {
 public:
  explicit block_line_source(FILE* file) : file_(file) {}

  // The next line for the line loop: the rest of a line a body gave back,
  // or the next line of the file. False at the end of the file.
  bool next_line();
  const char* text() const { return text_; }
  // One more line of the file, outside the line loop's count.
  bool next_raw_line() { return fetch(); }

  // A body starts on the line after its header.
  void start_body();
  // The next token of a body; false at the end of the file.
  bool next_token(std::string_view* token);
  // The body met something that is not one of its numbers: the line loop
  // reads the whole line that holds it.
  void give_back_line() { replay_from_ = 0; }
  // The body is complete: the line loop reads what is left of its last
  // line, when anything is.
  void finish_body();

 private:
  static constexpr size_t no_replay = static_cast<size_t>(-1);
  bool fetch();

  FILE* file_;
  char text_[block_line_chars + 1] = {};
  size_t pos_ = 0;
  size_t replay_from_ = no_replay;
};

// Reads the blocks whose headers appear in the lines of one file.
class controls_block_reader {
 public:
  // `target` receives the bindings; null only reads past the bodies.
  // `joysticks` are the joysticks the file's joystick list is compared with.
  controls_block_reader(controls* target, const controls& joysticks) : target_(target), joysticks_(joysticks) {}

  // Looks for block headers in the line just read, whose leading number is
  // `number`, and reads their bodies. The joystick blocks apply only after
  // a joystick list that matches the connected joysticks.
  void take_line(block_line_source& src, float number);

 private:
  controls* target_;
  const controls& joysticks_;
  // Set until a matching joystick list has been read.
  bool joysticks_differ_ = true;
};

// The joystick blocks (only with a joystick connected), an empty line and
// the keyboard block.
void write_controls_blocks(FILE* f, const controls& c);
