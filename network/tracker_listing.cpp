/*
 * Turns a tracker file and a tracker page into fixed-capacity lists, walking each text line by
 * line with a position that next_line advances. In a page, each session line is split at tabs,
 * stripped of control characters and stored twice under one index: as a row to show and as an
 * address and port to join. Both parsers reset count first and leave older entries beyond it in
 * place, so readers must stop at count.
 */
#include "network/tracker_listing.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "network/port_text.h"
#include "platform/fs/fs.h"

namespace {

// One line of [pos, end) without its line end; pos moves past the line.
std::string_view next_line(std::string_view text, size_t& pos) {
  const size_t start = pos;
  size_t stop = text.find('\n', start);
  if (stop == std::string_view::npos) stop = text.size();
  // Without a final line end this lands one past the text's size, so callers compare pos with the
  // size before each call; substr throws for a start beyond the end.
  pos = stop + 1;
  std::string_view line = text.substr(start, stop - start);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

// An empty text may have no characters at all behind it (a missing line).
void copy_cut(char* out, size_t size, std::string_view text) {
  const size_t n = text.size() < size - 1 ? text.size() : size - 1;
  if (n > 0) std::memcpy(out, text.data(), n);
  out[n] = 0;
}

// A field as shown: its printable characters only.
void clean_field(std::string_view field, char (&out)[listing_line_limit + 1]) {
  // No bound is checked here: the line was cut to listing_line_limit beforehand, so any field of
  // it fits with its closing zero.
  size_t n = 0;
  for (char c : field) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 32 || u == 127) continue;
    out[n++] = c;
  }
  out[n] = 0;
}

void read_session_line(std::string_view line, std::array<char, session_row_size>& row, tracker_session& session) {
  if (line.size() > static_cast<size_t>(listing_line_limit)) line = line.substr(0, listing_line_limit);
  std::string_view raw[listing_field_count];
  int32_t found = 0;
  size_t start = 0;
  // Stops one field short, so the last slot is free for whatever remains of the line, further tabs
  // included.
  while (found < listing_field_count - 1) {
    const size_t tab = line.find('\t', start);
    if (tab == std::string_view::npos) break;
    raw[found++] = line.substr(start, tab - start);
    start = tab + 1;
  }
  raw[found++] = line.substr(start);
  for (int32_t i = found; i < listing_field_count; ++i) raw[i] = raw[0];

  char f[listing_field_count][listing_line_limit + 1];
  for (int32_t i : {3, 4, 5, 7, 8, 9}) clean_field(raw[i], f[i]);
  // Long fields are cut at the row's end.
  if (std::snprintf(row.data(), row.size(), "%s:%s GMT - %s - %s - %s - %s", f[3], f[4], f[8], f[7], f[5], f[9]) < 0)
    row[0] = 0;

  // Reset first, so the early return below leaves empty texts and joinable false instead of an
  // earlier listing's session.
  session = tracker_session{};
  const size_t address_length = std::strlen(f[5]), port_length = std::strlen(f[9]);
  // Cut, a host name would name another host: one that does not fit is not
  // joinable rather than shortened.
  if (address_length >= sizeof session.address || port_length >= sizeof session.port) return;
  std::memcpy(session.address, f[5], address_length + 1);
  std::memcpy(session.port, f[9], port_length + 1);
  session.joinable = is_session_address(session.address) && read_port_text(session.port, nullptr);
}

}  // namespace

void parse_tracker_file(const char* text, size_t length, tracker_list& out) {
  out.count = 0;
  const std::string_view all(text ? text : "", text ? length : 0);
  size_t pos = 0;
  while (pos < all.size() && out.count < tracker_capacity) {
    const std::string_view name = next_line(all, pos);
    const std::string_view url = pos < all.size() ? next_line(all, pos) : std::string_view{};
    if (name.empty() && url.empty() && pos >= all.size()) break;
    tracker_entry& e = out.entries[static_cast<size_t>(out.count++)];
    copy_cut(e.name, sizeof e.name, name);
    copy_cut(e.url, sizeof e.url, url);
  }
}

void read_tracker_file(const char* path, tracker_list& out) {
  std::string text;
  if (!fs_read_whole_file(path, text)) {
    out.count = 0;
    return;
  }
  parse_tracker_file(text.data(), text.size(), out);
}

void parse_tracker_listing(const char* text, size_t length, tracker_listing& out) {
  out.count = 0;
  if (!text) return;
  // Bounded by length, as bytes from the network need not end in a zero.
  const std::string_view all(text, strnlen(text, length));
  const size_t pre = all.find("<pre>");
  if (pre == std::string_view::npos) return;
  size_t pos = pre + 5;
  while (pos < all.size() && out.count < session_capacity) {
    const std::string_view line = next_line(all, pos);
    // Markup such as the closing pre tag ends the list.
    if (line.find('<') != std::string_view::npos) break;
    // Also passes over the empty rest of the line that holds the opening tag.
    if (line.empty()) continue;
    const auto k = static_cast<size_t>(out.count++);
    read_session_line(line, out.rows[k], out.sessions[k]);
  }
}
