#pragma once
// The text of a situation file as both writers build it: lines ended with
// CR LF, then written in one go so that a failed write keeps the old file.
#include <string>
#include <string_view>

class situation_text {
 public:
  // One formatted line; the line end is added. A line whose floating value
  // is not a number or infinite is left out: read back, it would put a
  // vehicle or the world nowhere.
  void line(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void empty_line() { text_ += "\r\n"; }
  void header();
  // "@", then the notes (their line ends made CR LF) or the "Saved in"
  // sentence for the scenery name (empty: global), then an empty line.
  void notes(const char* notes, const char* scenery);
  // Writes the file through an atomic replace; false (logged) on failure.
  bool write(const char* path) const;
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

// A vehicle's lines of its balloon envelope and ballast tanks, which both
// writers write and an older reader passes over: the hot air's heat,
// degrees Celsius; the gas's volume, m3; the tanks' level, 0 full to 1
// blown.
constexpr const char* situation_envelope_heat_format = "%4.2f\t[vehicle_envelope_heat]";
constexpr const char* situation_envelope_volume_format = "%4.2f\t[vehicle_envelope_volume]";
constexpr const char* situation_ballast_format = "%4.3f\t[vehicle_ballast]";

// A vehicle, script, replay or animal name that reads back as written: a
// plain file name without "@", "[", a tab or a line end, and without any
// blank when it is read as one word (animals). Logs and answers false
// otherwise.
bool situation_writable_name(const char* name, const char* what, bool one_word = false);
