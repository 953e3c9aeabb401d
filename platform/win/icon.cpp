// Icons are kept in the resources as text pictures:
//   <width> <height>
//   <symbol> <AARRGGBB>      one line per palette entry
//   pixels
//   <row of symbols>         height rows of width symbols, top row first
// '#' starts a comment line.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "platform/win/resource.h"
#include "platform/win/win_internal.h"

bool load_icon_pixels(int icon_id, int* width, int* height, std::vector<uint32_t>* argb) {
  const resource_entry* e = find_resource("ICON", icon_id);
  if (!e) return false;
  std::istringstream in(std::string(reinterpret_cast<const char*>(e->data), e->size));
  std::string line;
  int w = 0, h = 0;
  uint32_t palette[256] = {};
  bool in_pixels = false;
  int row = 0;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    if (!in_pixels) {
      if (w == 0) {
        if (std::sscanf(line.c_str(), "%d %d", &w, &h) != 2 || w <= 0 || h <= 0 || w > 256 || h > 256) return false;
        argb->assign(static_cast<size_t>(w) * h, 0);
      } else if (line == "pixels") {
        in_pixels = true;
      } else if (line.size() >= 3) {
        palette[static_cast<uint8_t>(line[0])] = static_cast<uint32_t>(std::strtoul(line.c_str() + 2, nullptr, 16));
      }
      continue;
    }
    if (row >= h) break;
    for (int x = 0; x < w && x < static_cast<int>(line.size()); ++x)
      (*argb)[static_cast<size_t>(row) * w + x] = palette[static_cast<uint8_t>(line[x])];
    ++row;
  }
  if (!in_pixels || w == 0) return false;
  *width = w;
  *height = h;
  return true;
}
