#include "tools/datagen/sample_vehicle_files.h"

#include <cstdio>
#include <iterator>

#include "platform/math/math_types.h"
#include "platform/number_text.h"
#include "tools/datagen/output_files.h"

namespace {

// Metres on the 6 m launch: x to starboard, y up from the waterline, z
// forward. The helm stands to starboard of the console aft of amidships.
constexpr vec3 launch_views[] = {
    launch_helm_eye,     // at the helm
    {0.0f, 1.2f, 2.6f},   // on the foredeck, looking ahead
    {0.0f, 1.3f, -2.7f},  // on the stern, over the wake
    {0.0f, 2.6f, 0.4f},   // on the console roof, all round
};

std::string number(float x) {
  char text[32];
  format_number(text, sizeof text, x);
  return text;
}

}  // namespace

bool write_launch_views(const std::string& folder) {
  // The count, then one view a line, as the views page saves them.
  std::string text = std::to_string(std::size(launch_views)) + "\n";
  for (const vec3& p : launch_views) text += number(p.x) + " " + number(p.y) + " " + number(p.z) + "\n";
  return write_output_file(folder + "/views.cfg", text.data(), text.size());
}

bool write_launch_profile(const std::string& folder) {
  std::string text = "Throttle, Efficiency\r\n";
  char row[32];
  for (int i = -10; i <= 10; ++i) {
    const float throttle = static_cast<float>(i) / 10.0f;
    std::snprintf(row, sizeof row, "%4.2f, %4.2f\r\n", static_cast<double>(throttle),
                  static_cast<double>(0.8f + 0.2f * throttle));
    text += row;
  }
  return write_output_file(folder + "/profile.csv", text.data(), text.size());
}
