#pragma once
// Helpers of the sky tests: the date counter of a calendar date, a private
// working folder, and fresh world, application and scene-sky state.
#include <string>

// The world's date counter (24 units a year from the start of 2005, 365-day
// years) for a year, month and day.
float date_counter(int year, int month, int day);

// Puts the world object, the application flags and the scene's sky back to
// their construction values (the sky's light, request, buffers and textures
// and the globe's are released).
void reset_sky_world();

// A fresh temporary folder as the working folder until destruction.
class sky_test_folder {
 public:
  sky_test_folder();
  ~sky_test_folder();
  sky_test_folder(const sky_test_folder&) = delete;
  sky_test_folder& operator=(const sky_test_folder&) = delete;
  void write(const std::string& relative, const std::string& contents) const;

 private:
  std::string previous_;
  std::string path_;
};
