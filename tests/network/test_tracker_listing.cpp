// The texts a tracker comes with: port and address checks, the trackers
// file, and the listing a tracker page serves.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "network/port_text.h"
#include "network/tracker_listing.h"

namespace {

// Checks the code that turns tracker texts into data, mostly from strings in memory.
// read_port_text() and is_session_address() accept or refuse single values. parse_tracker_file()
// pairs lines into names and addresses, and parse_tracker_listing() splits the tab-separated lines
// after <pre> into display rows plus the address and port to join. A session whose address or port
// is not acceptable is still listed but marked as not joinable. Both parsers take a length and
// fill a record of fixed capacity, so the tests press on cuts, limits and odd endings.
TEST(port_text, only_digits_from_1_to_65535_are_a_port) {
  struct port_case {
    const char* text;
    bool ok;
    int32_t port;
  };
  // Length counts as well as value: 00080 has five digits and reads as 80, while 000080 is refused
  // for its sixth. Five digits reach 99999 at most, so the number cannot overflow. Signs and
  // spaces are refused, not skipped.
  const port_case cases[] = {
      {"", false, 0},       {"abc", false, 0},     {"0", false, 0},    {"70000", false, 0}, {"2502", true, 2502},
      {"65535", true, 65535}, {"65536", false, 0}, {"1", true, 1},     {"00080", true, 80}, {"000080", false, 0},
      {" 2502", false, 0},  {"2502 ", false, 0},   {"+25", false, 0},  {"-1", false, 0},    {"25a", false, 0},
      {"99999999999", false, 0},
  };
  for (const port_case& c : cases) {
    // -7 can come from no valid text, so it shows whether a refused one wrote to the output.
    int32_t port = -7;
    EXPECT_EQ(read_port_text(c.text, &port), c.ok) << '"' << c.text << '"';
    EXPECT_EQ(port, c.ok ? c.port : -7) << '"' << c.text << "\" leaves the port alone when refused";
  }
  EXPECT_FALSE(read_port_text(nullptr, nullptr));
}

TEST(port_text, a_session_address_is_a_dotted_ipv4_address_or_a_host_name) {
  struct address_case {
    const char* text;
    bool ok;
  };
  const address_case cases[] = {
      {"10.0.0.5", true},        {"255.255.255.255", true}, {"256.1.1.1", false},   {"1.2.3", false},
      {"1.2.3.4.5", false},      {"1..2.3", false},         {"harbour.example", true}, {"host-1", true},
      {"-host", false},          {"host-", false},          {"a b", false},         {"", false},
      {"x;rm", false},           {"host.", false},          {"10.0.0.5:80", false}, {"127.0.0.1", true},
      {"1234.1.1.1", false},     {"dock7", true},
  };
  for (const address_case& c : cases) EXPECT_EQ(is_session_address(c.text), c.ok) << '"' << c.text << '"';
  EXPECT_FALSE(is_session_address(nullptr));
}

tracker_list parse_file(const std::string& text) {
  tracker_list list;
  parse_tracker_file(text.data(), text.size(), list);
  return list;
}

// Reads no further than count; what the entries beyond it hold is not part of the result.
std::vector<std::string> names(const tracker_list& list) {
  std::vector<std::string> out;
  for (int32_t i = 0; i < list.count; ++i) out.emplace_back(list.entries[static_cast<size_t>(i)].name);
  return out;
}

std::vector<std::string> urls(const tracker_list& list) {
  std::vector<std::string> out;
  for (int32_t i = 0; i < list.count; ++i) out.emplace_back(list.entries[static_cast<size_t>(i)].url);
  return out;
}

TEST(tracker_file, lines_pair_up_as_name_and_url_with_either_line_end) {
  // A carriage return left on the line would end up at the end of the name and the address.
  for (const char* end : {"\n", "\r\n"}) {
    SCOPED_TRACE(end[0] == '\r' ? "CR LF" : "LF");
    const std::string e = end;
    const tracker_list list = parse_file("North Sea" + e + "http://north.test/list" + e + "Baltic" + e +
                                         "https://baltic.test/" + e);
    EXPECT_EQ(names(list), (std::vector<std::string>{"North Sea", "Baltic"}));
    EXPECT_EQ(urls(list), (std::vector<std::string>{"http://north.test/list", "https://baltic.test/"}));
  }
}

TEST(tracker_file, a_long_line_is_cut_and_shifts_no_later_pair) {
  const std::string long_name(300, 'n');
  // The name is cut to 127 characters and the other 173 are thrown away up to the line end. Taken
  // as the next line, they would become the address and shift the pairs after it.
  const tracker_list list = parse_file(long_name + "\r\nhttp://one.test/\r\nTwo\r\nhttp://two.test/\r\n");
  ASSERT_EQ(list.count, 2);
  EXPECT_EQ(std::string(list.entries[0].name), std::string(127, 'n'));
  EXPECT_STREQ(list.entries[0].url, "http://one.test/");
  EXPECT_STREQ(list.entries[1].name, "Two");
  EXPECT_STREQ(list.entries[1].url, "http://two.test/");
}

TEST(tracker_file, at_most_63_pairs_are_read) {
  std::string text;
  // 70 pairs against room for 63: the first 63 are kept in file order, so the last one is T62 at
  // index 62.
  for (int i = 0; i < 70; ++i) text += "T" + std::to_string(i) + "\nhttp://t" + std::to_string(i) + ".test/\n";
  const tracker_list list = parse_file(text);
  ASSERT_EQ(list.count, tracker_capacity);
  EXPECT_STREQ(list.entries[62].name, "T62");
  EXPECT_STREQ(list.entries[62].url, "http://t62.test/");
}

TEST(tracker_file, an_odd_last_line_is_a_tracker_without_address_and_blank_ends_add_nothing) {
  const tracker_list odd = parse_file("One\nhttp://one.test/\nLonely");
  EXPECT_EQ(names(odd), (std::vector<std::string>{"One", "Lonely"}));
  EXPECT_EQ(urls(odd), (std::vector<std::string>{"http://one.test/", ""}));
  // The empty third line would be a name, but an empty name with no address after it makes no
  // tracker.
  EXPECT_EQ(parse_file("One\nhttp://one.test/\n\n").count, 1);
  EXPECT_EQ(parse_file("").count, 0);
}

TEST(tracker_file, a_missing_file_gives_no_trackers) {
  tracker_list list;
  // A count left from an earlier read has to be reset, or old entries would still seem valid when
  // the file cannot be opened.
  list.count = 5;
  read_tracker_file("network\\no_such_trackers.txt", list);
  EXPECT_EQ(list.count, 0);
}

// A listing line from its ten fields 0 to 9.
std::string line(const std::vector<std::string>& fields) {
  std::string out;
  for (size_t i = 0; i < fields.size(); ++i) out += (i ? "\t" : "") + fields[i];
  return out;
}

// The row is built from fields 3 and 4 for the time, 8, 7, 5 for the address and 9 for the port.
// Fields 0, 1, 2 and 6 do not show in it.
const std::vector<std::string> skipper = {"0", "1", "2", "14", "05", "10.0.0.5", "x", "Skipper", "Harbour", "2502"};

tracker_listing parse_listing(const std::string& text) {
  auto listing = std::make_unique<tracker_listing>();
  parse_tracker_listing(text.data(), text.size(), *listing);
  return *listing;
}

std::string row(const tracker_listing& l, int32_t i) { return l.rows[static_cast<size_t>(i)].data(); }

TEST(tracker_listing_text, a_session_line_gives_its_row_address_and_port) {
  const tracker_listing l = parse_listing("<html><pre>\n" + line(skipper) + "\n</pre></html>");
  ASSERT_EQ(l.count, 1);
  EXPECT_EQ(row(l, 0), "14:05 GMT - Harbour - Skipper - 10.0.0.5 - 2502");
  EXPECT_STREQ(l.sessions[0].address, "10.0.0.5");
  EXPECT_STREQ(l.sessions[0].port, "2502");
  EXPECT_TRUE(l.sessions[0].joinable);
}

TEST(tracker_listing_text, what_ends_or_empties_the_list) {
  struct listing_case {
    const char* name;
    std::string text;
    int32_t count;
  };
  const std::string s = line(skipper);
  // The line with < ends the list and is not counted itself, nor is the good line after it. A last
  // line without a line end does count. The zero byte is added through std::string(1, '\0')
  // because a plain literal would stop there.
  const listing_case cases[] = {
      {"no <pre>", s + "\n" + s + "\n", 0},
      {"text before <pre> ignored", s + "\n<pre>\n" + s + "\n", 1},
      {"a line holding <", "<pre>\n" + s + "\n" + s + "<b>\n" + s + "\n", 1},
      {"empty and CR-only lines do not count", "<pre>\n\n\r\n" + s + "\r\n\n" + s, 2},
      {"a zero byte ends the text", "<pre>\n" + s + "\n" + std::string(1, '\0') + s + "\n", 1},
  };
  for (const listing_case& c : cases) EXPECT_EQ(parse_listing(c.text).count, c.count) << c.name;
}

TEST(tracker_listing_text, at_most_255_sessions_of_300_lines_are_kept) {
  std::string text = "<pre>\n";
  for (int i = 0; i < 300; ++i) {
    std::vector<std::string> f = skipper;
    // A different name in each line shows which ones were kept: row 254 has to be P254, the first
    // 255 in order.
    f[7] = "P" + std::to_string(i);
    text += line(f) + "\n";
  }
  const tracker_listing l = parse_listing(text);
  ASSERT_EQ(l.count, session_capacity);
  EXPECT_EQ(row(l, 254), "14:05 GMT - Harbour - P254 - 10.0.0.5 - 2502");
}

TEST(tracker_listing_text, missing_fields_read_as_field_0) {
  // This line has fields 0 to 2 alone, so hour, minute, place, name, address and port all fall
  // back to the first.
  const tracker_listing l = parse_listing("<pre>\nalone\tone\ttwo\n");
  ASSERT_EQ(l.count, 1);
  EXPECT_EQ(row(l, 0), "alone:alone GMT - alone - alone - alone - alone");
  EXPECT_STREQ(l.sessions[0].address, "alone");
  EXPECT_STREQ(l.sessions[0].port, "alone");
  EXPECT_FALSE(l.sessions[0].joinable) << "a port that is no number fills nothing";
}

TEST(tracker_listing_text, long_fields_are_cut_to_the_row_and_never_overrun_it) {
  std::vector<std::string> f = skipper;
  // Field 3 becomes 400 times d. Fields 0 to 2 with their tabs take 6 characters, so at most 248
  // of the d's lie within the 254 looked at.
  for (size_t i : {3u, 4u, 7u, 8u}) f[i] = std::string(400, static_cast<char>('a' + i));
  const tracker_listing l = parse_listing("<pre>\n" + line(f) + "\n");
  ASSERT_EQ(l.count, 1);
  EXPECT_EQ(std::strlen(l.rows[0].data()), static_cast<size_t>(session_row_size - 1));
  // The line is looked at up to 254 characters: fields 4 and on are cut
  // away, and read as field 0.
  EXPECT_EQ(row(l, 0).substr(0, 8), std::string(8, 'a' + 3));
  // The port falls back to field 0, which is the text 0 and no valid port.
  EXPECT_FALSE(l.sessions[0].joinable);
}

TEST(tracker_listing_text, control_characters_are_dropped_from_rows_and_fields) {
  std::vector<std::string> f = skipper;
  f[7] = "Sk\x1bip\x07per\x7f";
  // The literal is split because \x takes as many hex digits as follow: unsplit, the 0 after \x01
  // would become part of the escape.
  f[5] = "10.0.\x01" "0.5";
  // A carriage return inside a line is dropped like other control characters and does not end the
  // line, so the port reads 2502.
  f[9] = "25\r02";
  const tracker_listing l = parse_listing("<pre>\n" + line(f) + "\n");
  ASSERT_EQ(l.count, 1);
  EXPECT_EQ(row(l, 0), "14:05 GMT - Harbour - Skipper - 10.0.0.5 - 2502");
  EXPECT_STREQ(l.sessions[0].address, "10.0.0.5");
  EXPECT_STREQ(l.sessions[0].port, "2502");
}

TEST(tracker_listing_text, bad_addresses_and_ports_are_listed_but_not_joinable) {
  struct session_case {
    const char* address;
    const char* port;
    bool joinable;
  };
  // 2502abcdefgh must not pass on its leading digits. The 29-character host name is well formed
  // but still not joinable, so length matters for the address too.
  const session_case cases[] = {
      {"10.0.0.5", "2502", true},       {"harbour.example", "80", true}, {"10.0.0.5", "0", false},
      {"10.0.0.5", "70000", false},     {"10.0.0.5", "", false},         {"999.0.0.1", "2502", false},
      {"host;reboot", "2502", false},   {"a-very-long-host-name.example", "2502", false},
      {"10.0.0.5", "2502abcdefgh", false},
  };
  for (const session_case& c : cases) {
    std::vector<std::string> f = skipper;
    f[5] = c.address;
    f[9] = c.port;
    const tracker_listing l = parse_listing("<pre>\n" + line(f) + "\n");
    // The session keeps its row whatever the verdict; joinable is what tells a usable one apart.
    ASSERT_EQ(l.count, 1) << c.address;
    EXPECT_EQ(l.sessions[0].joinable, c.joinable) << c.address << " " << c.port;
  }
}

}  // namespace
