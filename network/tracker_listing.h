#pragma once
// The two texts a tracker comes with: the list of trackers beside the
// program ("network\trackers.txt": a name line, then a URL line, per
// tracker) and the listing a tracker page serves (after its first "<pre>",
// one hosted session per line, fields split at tabs).
#include <array>
#include <cstddef>
#include <cstdint>

constexpr int32_t tracker_capacity = 63;
// A line of the trackers file holds at most 127 characters.
constexpr int32_t tracker_text_size = 128;

struct tracker_entry {
  char name[tracker_text_size] = {};
  char url[tracker_text_size] = {};
};

struct tracker_list {
  std::array<tracker_entry, tracker_capacity> entries{};
  int32_t count = 0;
};

// Pairs of lines, at most 63 of them. A line is taken whole whatever its
// length and cut to 127 characters, its line end (LF or CR LF) dropped; a
// last name without its URL line gives a tracker without an address; blank
// pairs at the end add nothing.
void parse_tracker_file(const char* text, size_t length, tracker_list& out);
// The file through the data tree; a missing file gives no trackers.
void read_tracker_file(const char* path, tracker_list& out);

constexpr int32_t session_capacity = 255;
constexpr int32_t session_row_size = 256;
constexpr int32_t session_address_size = 20;
constexpr int32_t session_port_size = 10;
// A listing line is looked at up to this many characters.
constexpr int32_t listing_line_limit = 254;
constexpr int32_t listing_field_count = 16;

struct tracker_session {
  char address[session_address_size] = {};
  char port[session_port_size] = {};
  // The address is an IPv4 address or a host name that fits, and the port is
  // 1..65535: choosing the row may fill the join fields.
  bool joinable = false;
};

struct tracker_listing {
  std::array<std::array<char, session_row_size>, session_capacity> rows{};
  std::array<tracker_session, session_capacity> sessions{};
  int32_t count = 0;
};

// `text` holds `length` bytes from the network (it ends at the first zero
// byte if one comes earlier). Each session line gives its row "%s:%s GMT -
// %s - %s - %s - %s" of fields 3, 4, 8, 7, 5 and 9, control characters
// dropped, and its address (field 5) and port (field 9); a field the line
// lacks reads as field 0. The list ends at the end of the text, at the first
// line holding "<", or after 255 session lines; empty lines do not count.
void parse_tracker_listing(const char* text, size_t length, tracker_listing& out);
