#include "app/utilities.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/globals.h"
#include "platform/fs/fs.h"
#include "platform/random.h"
#include "support_folder.h"
#include "tests/platform/loopback_http_server.h"

namespace {

namespace stdfs = std::filesystem;

// A data tree in a fresh temporary folder that is the working folder for the
// duration of one test.
class utilities_test : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.enter("korrin_utilities"));
    std::strcpy(g_world.scenery_name, "coast");
    g_world.current_vehicle_folder[0] = 0;
    g_app.reset();
  }
  void TearDown() override {
    folder_.leave();
    g_world.scenery_name[0] = 0;
    g_world.current_vehicle_folder[0] = 0;
  }

  // Paths relative to the tree, written with '/'.
  void make_file(const std::string& path, const std::string& text = "data") {
    stdfs::path full = stdfs::path(folder_.root) / path;
    stdfs::create_directories(full.parent_path());
    std::ofstream(full, std::ios::binary) << text;
  }
  void clear_tree() {
    for (auto& entry : stdfs::directory_iterator(folder_.root)) stdfs::remove_all(entry.path());
  }
  bool present(const std::string& path) const { return stdfs::exists(stdfs::path(folder_.root) / path); }
  std::string read(const std::string& path) const {
    std::ifstream in(stdfs::path(folder_.root) / path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  private_working_folder folder_;
};

TEST_F(utilities_test, resource_search_order) {
  struct search_case {
    std::vector<std::string> files;
    const char* name;
    bool found;
    const char* result;
  };
  const search_case cases[] = {
      {{"scenery/coast/trees/oak.x", "scenery/coast/oak.x"}, "trees\\oak.x", true,
       "scenery\\coast\\trees\\oak.x"},
      {{"scenery/coast/oak.x", "common/oak.x"}, "trees\\oak.x", true, "scenery\\coast\\oak.x"},
      {{"common/oak.x", "graphics/oak.x"}, "trees\\oak.x", true, "common\\oak.x"},
      {{"graphics/oak.x", "scenery/coast/oak.xx"}, "oak.x", true, "graphics\\oak.x"},
      {{"scenery/coast/oak.xx", "common/oak.xx"}, "oak.x", true, "scenery\\coast\\oak.xx"},
      {{"graphics/oak.xx", "sounds/oak.x"}, "oak.x", true, "graphics\\oak.xx"},
      {{"sounds/oak.x"}, "oak.x", true, "sounds\\oak.x"},
      // The file part comes back as the disk spells it.
      {{"common/Oak.X"}, "OAK.x", true, "common\\Oak.X"},
      {{}, "trees\\oak.x", false, "oak.x"},
      // Names taken from data files never leave the data tree.
      {{"secret.txt", "common/x"}, "a\\..\\secret.txt", false, "..\\secret.txt"},
  };
  for (const search_case& c : cases) {
    clear_tree();
    for (const std::string& f : c.files) make_file(f);
    // Callers often pass one buffer as both the result and the name.
    char buffer[utilities::path_size];
    std::strcpy(buffer, c.name);
    EXPECT_EQ(utilities::find_resource_file(buffer, buffer), c.found) << c.name;
    EXPECT_STREQ(buffer, c.result) << c.name;
  }

  // A result that does not fit the caller's buffer counts as not found.
  clear_tree();
  make_file("graphics/oak.x");
  char small[10];
  EXPECT_FALSE(utilities::find_resource_file(small, "oak.x"));
  EXPECT_STREQ(small, "oak.x");
}

TEST_F(utilities_test, damaged_and_night_variants) {
  make_file("hull_b.x");
  make_file("a_n.b.x");
  char name[64] = "Hull.X";
  EXPECT_TRUE(utilities::find_broken_variant(name));
  EXPECT_STREQ(name, "hull_b.x");
  std::strcpy(name, "Hull.X");
  EXPECT_FALSE(utilities::find_night_variant(name));
  EXPECT_STREQ(name, "hull.x");  // lower-cased even without a variant
  std::strcpy(name, "A.B.X");
  EXPECT_TRUE(utilities::find_night_variant(name));
  EXPECT_STREQ(name, "a_n.b.x");
  std::strcpy(name, "noextension");
  EXPECT_FALSE(utilities::find_broken_variant(name));
}

TEST_F(utilities_test, alternative_extensions) {
  make_file("boat.xx");
  make_file("wood.dds");
  struct alt_case {
    const char* name;
    const char* first;
    const char* second;
    bool found;
    const char* after;
  };
  const alt_case cases[] = {
      {"boat.x", ".xx", nullptr, true, "boat.xx"},
      {"wood.bmp", ".jpg", ".dds", true, "wood.dds"},
      {"boat.xx", ".x", nullptr, true, "boat.xx"},
      {"sail.bmp", ".jpg", ".dds", false, "sail.dds"},  // keeps the last one tried
      {"sail", ".jpg", ".dds", false, "sail"},
  };
  for (const alt_case& c : cases) {
    char name[64];
    std::strcpy(name, c.name);
    EXPECT_EQ(utilities::file_exists_alt(name, c.first, c.second), c.found) << c.name;
    EXPECT_STREQ(name, c.after) << c.name;
  }
}

TEST_F(utilities_test, vehicle_folder_first) {
  make_file("vehicles/sloop/panels/main.txt");
  std::strcpy(g_world.current_vehicle_folder, "vehicles\\sloop");
  const char* cases[][2] = {
      {"panels\\main.txt", "vehicles\\sloop\\panels\\main.txt"},
      {"panels", "vehicles\\sloop\\panels"},
      {"panels\\other.txt", "vehicles\\sloop\\panels\\other.txt"},  // the folder decides
      {"instruments\\dial.txt", "instruments\\dial.txt"},
      {"..\\sloop\\panels\\main.txt", "..\\sloop\\panels\\main.txt"},
  };
  for (auto& c : cases) {
    char name[utilities::vehicle_path_size];
    std::strcpy(name, c[0]);
    utilities::find_in_vehicle_folder(name);
    EXPECT_STREQ(name, c[1]) << c[0];
  }
}

TEST_F(utilities_test, the_generator_repeats_the_home_platforms_sequence) {
  // The home platform's C library sequence from seed 1.
  random_seed(1);
  const int expected_sequence[] = {41, 18467, 6334, 26500};
  for (int value : expected_sequence) EXPECT_EQ(random_next(), value);
}

// The tick count fixed for the life of the guard.
struct pinned_ticks {
  explicit pinned_ticks(uint32_t ms) { pin_tick_count(ms); }
  ~pinned_ticks() { unpin_tick_count(); }
};

TEST_F(utilities_test, random_file_takes_the_tick_count_modulo_the_candidates) {
  for (const char* f : {"music/c.mp3", "music/b.mp3", "music/a.mp3", "music/intro.mp3", "music/xy"})
    make_file(f);
  stdfs::create_directories(stdfs::path(folder_.root) / "empty");
  struct tick_case {
    uint32_t ticks;
    const char* expected;
  };
  // Candidates in search order: a.mp3, b.mp3, c.mp3. Only the low 31 bits
  // of the tick count count.
  const tick_case cases[] = {
      {0, "a.mp3"}, {1, "b.mp3"}, {5, "c.mp3"}, {3000000001u, "c.mp3"}, {0x80000001u, "b.mp3"},
  };
  for (const tick_case& c : cases) {
    pinned_ticks pin(c.ticks);
    // The generator's state plays no part.
    random_seed(1);
    char pattern[64] = "music\\*.*";
    EXPECT_TRUE(utilities::random_file(pattern, "intro.mp3")) << c.ticks;
    EXPECT_STREQ(pattern, c.expected) << c.ticks;
  }
  char pattern[64] = "empty\\*.*";
  EXPECT_FALSE(utilities::random_file(pattern, "intro.mp3"));
  std::strcpy(pattern, "music\\*.*");
  EXPECT_FALSE(utilities::random_file(pattern, ".mp3"));
}

TEST_F(utilities_test, moving_folders_keeps_read_only_files_and_logs_them) {
  make_file("boats/sloop/hull.x", "hull");
  make_file("boats/notes.txt", "mine");
  make_file("boats/kept.txt", "old");
  make_file("vehicles/kept.txt", "new");
  stdfs::permissions(stdfs::path(folder_.root) / "boats/notes.txt", stdfs::perms::owner_write,
                     stdfs::perm_options::remove);

  utilities::move_folder("boats", "vehicles");

  EXPECT_EQ(read("vehicles/sloop/hull.x"), "hull");
  EXPECT_EQ(read("vehicles/notes.txt"), "mine");
  EXPECT_TRUE(fs_is_read_only("vehicles\\notes.txt"));
  EXPECT_NE(std::strstr(g_app.log_text, "Moved read-only file boats\\notes.txt to vehicles\\notes.txt"),
            nullptr)
      << g_app.log_text;
  // A file already at the destination is not replaced; its source stays, and
  // so does the source folder.
  EXPECT_EQ(read("vehicles/kept.txt"), "new");
  EXPECT_EQ(read("boats/kept.txt"), "old");
  EXPECT_FALSE(present("boats/sloop"));

  utilities::delete_file("boats\\kept.txt");
  utilities::move_folder("boats", "vehicles");
  EXPECT_FALSE(present("boats"));

  // Without a source folder nothing is made.
  utilities::move_folder("aircraft", "hangar");
  EXPECT_FALSE(present("hangar"));
}

TEST_F(utilities_test, scrambled_models) {
  // Scrambled by the test's own reading of the scheme, so that a fault in the
  // key stream shows.
  const std::string plain = "xof 0303txt 0032\nFrame hull {\n  FrameTransformMatrix { 1.0; }\n}\n";
  std::string scrambled = plain;
  uint32_t state = 0x6b6f7272u;
  for (char& c : scrambled) {
    state = state * 1664525u + 1013904223u;
    c = static_cast<char>(static_cast<uint8_t>(c) ^ static_cast<uint8_t>(state >> 24));
  }
  ASSERT_NE(scrambled, plain);
  make_file("common/boat.xx", scrambled);

  std::vector<uint8_t> bytes;
  ASSERT_TRUE(utilities::read_unscrambled("common\\boat.xx", bytes));
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), plain);

  std::string path;
  ASSERT_TRUE(utilities::unscramble_to_private_file("common\\boat.xx", path));
  EXPECT_EQ(path.rfind(fs_temp_folder(), 0), 0u);
  EXPECT_EQ(path.find("breltemp"), std::string::npos);
  struct stat st;
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  std::ifstream in(path, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), plain);
  utilities::delete_file(path.c_str());
  EXPECT_FALSE(stdfs::exists(path));

  // The tool side round-trips, and a missing source writes nothing.
  ASSERT_TRUE(utilities::unscramble_file("common\\boat.xx", "plain.x"));
  EXPECT_EQ(read("plain.x"), plain);
  ASSERT_TRUE(utilities::scramble_file("plain.x", "again.xx"));
  EXPECT_EQ(read("again.xx"), scrambled);
  EXPECT_FALSE(utilities::unscramble_file("common\\missing.xx", "out.x"));
  EXPECT_FALSE(present("out.x"));
  EXPECT_FALSE(utilities::unscramble_to_private_file("common\\missing.xx", path));
  EXPECT_TRUE(path.empty());
}

TEST_F(utilities_test, progress_markers_and_lines) {
  EXPECT_FALSE(utilities::append_line("scenery\\coast\\done.txt", "never"));  // no folder: nothing written
  EXPECT_FALSE(present("scenery/coast/done.txt"));
  stdfs::create_directories(stdfs::path(folder_.root) / "scenery/coast");
  EXPECT_FALSE(utilities::file_has_line("scenery\\coast\\done.txt", "terrain"));
  EXPECT_TRUE(utilities::append_line("scenery\\coast\\done.txt", "terrain done"));
  utilities::append_line("scenery\\coast\\done.txt", "trees done");
  EXPECT_EQ(read("scenery/coast/done.txt"), "terrain done\ntrees done\n");
  // A last line without its line end keeps it whole.
  make_file("unended.txt", "terrain done");
  EXPECT_TRUE(utilities::append_line("unended.txt", "roads done"));
  EXPECT_EQ(read("unended.txt"), "terrain done\nroads done\n");
  EXPECT_TRUE(utilities::file_has_line("scenery\\coast\\done.txt", "trees"));
  EXPECT_FALSE(utilities::file_has_line("scenery\\coast\\done.txt", "roads"));
  // A line over 255 characters ends the search.
  make_file("long.txt", std::string(300, 'a') + "\nroads done\n");
  EXPECT_FALSE(utilities::file_has_line("long.txt", "roads"));
  make_file("exact.txt", std::string(255, 'a') + "\nroads done\n");
  EXPECT_TRUE(utilities::file_has_line("exact.txt", "roads"));

  EXPECT_EQ(utilities::longest_line("ab\ncdef", 100), 4);
  EXPECT_EQ(utilities::longest_line("ab\ncdef", 5), 2);
  EXPECT_EQ(utilities::longest_line(nullptr, 5), 0);
}

TEST(web_text, reduces_pages_to_plain_text) {
  using server = loopback_http_server;
  const std::string page_a = "Line one\nstill one<p>Fish &amp; chips<br>now<b>bold</b> end";
  const std::string page_b = "intro<p>one<p>two<p>three<p>four";
  server web({{"/a", server::reply(200, page_a)},
              {"/b", server::reply(200, page_b)},
              {"/doc", server::reply(200, "<html>\n<!DOCTYPE html><p>x")},
              {"/long", server::reply(200, std::string(5000, 'z'))}});
  ASSERT_NE(web.port(), 0);

  struct page_case {
    const char* path;
    int limit;
    const char* text;
  };
  const page_case cases[] = {
      // A one-letter tag is a paragraph break; entities stay as sent.
      {"/a", 5, "Line one still one\n\nFish &amp; chipsnow\n\nbold end"},
      {"/b", 1, "intro\n\none\n\ntwo\n\n"},
      {"/b", 0, "intro\n\none\n\n"},
      {"/b", 9, "intro\n\none\n\ntwo\n\nthree\n\nfour"},
  };
  for (const page_case& c : cases) {
    char buffer[512];
    EXPECT_TRUE(utilities::fetch_web_text(web.url(c.path).c_str(), buffer, sizeof buffer, c.limit))
        << c.path;
    EXPECT_STREQ(buffer, c.text) << c.path << " limit " << c.limit;
  }
  EXPECT_NE(web.last_request().find("User-Agent: InetURL/1.0\r\n"), std::string::npos);

  // Refusals leave an empty buffer.
  struct refusal {
    std::string url;
  };
  const refusal refusals[] = {
      {web.url("/doc")},                                             // a full HTML document
      {web.url("/missing")},                                         // 404
      {"ftp://127.0.0.1:" + std::to_string(web.port()) + "/a"},      // not http(s)
      {"file:///etc/hostname"},
  };
  for (const refusal& r : refusals) {
    char buffer[256];
    std::memset(buffer, 'q', sizeof buffer);
    EXPECT_FALSE(utilities::fetch_web_text(r.url.c_str(), buffer, sizeof buffer, 5)) << r.url;
    EXPECT_EQ(std::string(buffer, sizeof buffer), std::string(sizeof buffer, '\0')) << r.url;
  }

  // A page larger than the buffer: only what fits is read, still terminated.
  int before = web.request_count();
  char small[64];
  EXPECT_TRUE(utilities::fetch_web_text(web.url("/long").c_str(), small, sizeof small, 5));
  EXPECT_EQ(std::string(small), std::string(63, 'z'));
  EXPECT_EQ(web.request_count(), before + 1);
}

// A page already in memory goes through the same reduction; one longer than
// the buffer is cut before it is reduced, so a tag cut open drops the rest.
TEST(web_text, a_page_in_memory_is_cut_to_the_buffer_then_reduced) {
  struct page_case {
    std::string page;
    int size;
    bool ok;
    const char* text;
  };
  const page_case cases[] = {
      {"one<p>two", 64, true, "one\n\ntwo"},
      {"one<p>two", 5, true, "one"},
      {std::string("a\0b", 3), 8, true, "a"},
      {"x<!DOCTYPE html>", 64, false, ""},
      {"x<!DOCTYPE html>", 5, true, "x"},
  };
  for (const page_case& c : cases) {
    std::vector<char> buffer(static_cast<size_t>(c.size), 'q');
    EXPECT_EQ(utilities::web_page_to_text(c.page.data(), c.page.size(), buffer.data(), c.size, 5), c.ok) << c.page;
    EXPECT_STREQ(buffer.data(), c.text) << c.page << " in " << c.size;
  }
}

}  // namespace
