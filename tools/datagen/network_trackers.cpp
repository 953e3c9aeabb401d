/*
 * Puts each field of the bar-separated list on a line of its own, so "a|b" gives two lines, and
 * writes the result; without text it reports success and touches no file.
 */
#include "tools/datagen/network_trackers.h"

#include "tools/datagen/output_files.h"

#ifndef KORRIN_TRACKERS
#define KORRIN_TRACKERS ""
#endif

std::string network_trackers_text(const std::string& pairs) {
  std::string text;
  size_t start = 0;
  while (start < pairs.size()) {
    size_t end = pairs.find('|', start);
    if (end == std::string::npos) end = pairs.size();
    text += pairs.substr(start, end - start) + "\r\n";
    start = end + 1;
  }
  return text;
}

bool write_network_trackers(const std::string& run) {
  const std::string text = network_trackers_text(KORRIN_TRACKERS);
  if (text.empty()) return true;
  return write_output_file(run + "/network/trackers.txt", text.data(), text.size());
}
