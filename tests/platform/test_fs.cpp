/*
 * Checks the fs layer, which lets names with backslashes and arbitrary letter case work on a
 * case-sensitive POSIX tree. The pattern running through the tests is to lay down files with
 * make_file in their native spelling, act on them through fs_ calls under another spelling, then
 * read back the contents, the listing or the attributes. Listings double as a check that no stray
 * second spelling or helper file appeared. The relative paths, including those given to plain
 * fopen and std::filesystem, depend on the process's working folder, which the fixture switches
 * and restores around each test.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/fs/fs.h"

namespace {

// Every test runs in a fresh folder of its own, made the working folder, as
// the program runs inside its data tree.
class fs_test : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the X characters in place, so the pattern is a writable string and root_
    // is copied from it after the call. A failed ASSERT in here makes googletest skip the test
    // body, while TearDown still runs.
    std::string pattern = ::testing::TempDir() + "korrin_fs_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    previous_ = fs_working_folder();
    ASSERT_TRUE(fs_set_working_folder(root_));
  }
  void TearDown() override {
    // Step out of the folder before deleting it; otherwise the process would be left in a removed
    // directory and later relative paths would fail.
    fs_set_working_folder(previous_);
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }

  // Errors from creating the parent are dropped because a bare name such as "qorn.ini" has an
  // empty parent path; a real failure shows up at fopen. The ASSERT returns from this helper
  // alone, so the calling test carries on. An existing file is truncated.
  static void make_file(const std::string& path, const std::string& contents = "x") {
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    std::fwrite(contents.data(), 1, contents.size(), f);
    std::fclose(f);
  }
  // Uses EXPECT because ASSERT macros need a function returning void. After a failed read the
  // caller goes on to compare whatever text holds.
  static std::string contents_of(const std::string& path) {
    std::string text;
    EXPECT_TRUE(fs_read_whole_file(path, text)) << path;
    return text;
  }
  // Keeps the order of the listing, so comparing the result with a vector checks the sorting as
  // well as the set of names.
  static std::vector<std::string> names(const std::vector<fs_find_data>& found) {
    std::vector<std::string> out;
    for (const fs_find_data& d : found) out.emplace_back(d.name);
    return out;
  }

  std::string root_;
  std::string previous_;
};

TEST_F(fs_test, backslash_paths_resolve_through_case_variants) {
  make_file("scenery/Harbour/objects.txt", "objects");
  EXPECT_EQ(fs_native_path("scenery\\Harbour\\objects.txt"), "scenery/Harbour/objects.txt");
  EXPECT_EQ(fs_native_path("SCENERY\\harbour\\OBJECTS.TXT"), "scenery/Harbour/objects.txt");
  EXPECT_EQ(contents_of("Scenery\\HARBOUR\\Objects.txt"), "objects");
  // An absolute path with forward slashes goes through the same case lookup as a relative one with
  // backslashes.
  EXPECT_EQ(contents_of(root_ + "/SCENERY/harbour/objects.txt"), "objects");
  EXPECT_EQ(fs_fopen("scenery\\harbour\\missing.txt", "r"), nullptr);
  // What cannot be found keeps its spelling below the last folder found.
  EXPECT_EQ(fs_native_path("SCENERY\\Nowhere\\Objects.txt"), "scenery/Nowhere/Objects.txt");
}

TEST_F(fs_test, exact_spelling_preferred_over_case_variant) {
  make_file("data/File.txt", "upper");
  make_file("data/file.txt", "lower");
  EXPECT_EQ(contents_of("data\\file.txt"), "lower");
  EXPECT_EQ(contents_of("data\\File.txt"), "upper");
  // Neither spelling: the first in folded order, the same on every run.
  EXPECT_EQ(fs_native_path("DATA\\FILE.TXT"), "data/File.txt");

  fs_find_data found{};
  // Both files match this name when case is ignored, yet a pattern without wildcards yields just
  // the exact spelling, so the next step already finds nothing.
  fs_find_handle h = fs_find_first("Data\\file.txt", found);
  ASSERT_NE(h, nullptr);
  EXPECT_STREQ(found.name, "file.txt");
  EXPECT_FALSE(fs_find_next(h, found));
  fs_find_close(h);
}

TEST_F(fs_test, writing_reuses_folder_and_file_found_under_another_case) {
  make_file("Vehicles/Boat/vehicle.cfg", "old");
  FILE* f = fs_fopen("vehicles\\boat\\new.cfg", "w");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  EXPECT_TRUE(std::filesystem::exists("Vehicles/Boat/new.cfg"));

  ASSERT_TRUE(fs_write_file_atomic("VEHICLES\\BOAT\\VEHICLE.CFG", "new", 3));
  EXPECT_EQ(contents_of("Vehicles/Boat/vehicle.cfg"), "new");
  // Two names prove that neither write made a sibling: no "vehicles" folder took new.cfg away, and
  // VEHICLE.CFG replaced vehicle.cfg.
  EXPECT_EQ(names(fs_find_all("vehicles\\boat\\*.*")),
            (std::vector<std::string>{"new.cfg", "vehicle.cfg"}));
}

TEST_F(fs_test, wildcard_listing) {
  for (const char* name : {"abc.txt", "ABD.TXT", "readme", "a.b.c", "x.dds"})
    make_file(std::string("music/") + name);
  std::filesystem::create_directory("music/sub");

  struct listing_case {
    const char* pattern;
    std::vector<std::string> expected;
  };
  // The wildcards follow DOS habits. "*.*" also matches names without a dot, "*." matches those
  // alone, and "README.*" accepts a bare "readme". "a?c.*" takes abc.txt but not a.b.c, whose
  // third character is b. Sorting ignores case: in byte order ABD.TXT would come before abc.txt.
  const listing_case cases[] = {
      {"music\\*.*", {"a.b.c", "abc.txt", "ABD.TXT", "readme", "sub", "x.dds"}},
      {"music\\*", {"a.b.c", "abc.txt", "ABD.TXT", "readme", "sub", "x.dds"}},
      {"music\\*.txt", {"abc.txt", "ABD.TXT"}},
      {"MUSIC\\*.TxT", {"abc.txt", "ABD.TXT"}},
      {"music\\a?c.*", {"abc.txt"}},
      {"music\\a?*", {"a.b.c", "abc.txt", "ABD.TXT"}},
      {"music\\*.", {"readme", "sub"}},
      {"music\\README.*", {"readme"}},
      {"music\\*.d?s", {"x.dds"}},
      {"music\\none*", {}},
      {"nowhere\\*.*", {}},
      {"music\\", {}},
  };
  // The last three rows expect an empty list, not an error: no match, a folder that does not
  // exist, and a pattern with nothing after its last backslash.
  for (const listing_case& c : cases)
    EXPECT_EQ(names(fs_find_all(c.pattern)), c.expected) << c.pattern;
}

TEST_F(fs_test, find_handle_walks_entries_with_attributes) {
  make_file("graphics/sea.dds", "12345");
  make_file("graphics/sky.dds");
  std::filesystem::create_directory("graphics/cube.dds");
  ASSERT_TRUE(fs_set_read_only("graphics\\sky.dds", true));

  std::vector<fs_find_data> seen;
  fs_find_data d{};
  fs_find_handle h = fs_find_first("graphics\\*.dds", d);
  ASSERT_NE(h, nullptr);
  // fs_find_first has already filled d with the first entry, so it must be stored before
  // fs_find_next overwrites it.
  do seen.push_back(d);
  while (fs_find_next(h, d));
  fs_find_close(h);

  ASSERT_EQ(names(seen), (std::vector<std::string>{"cube.dds", "sea.dds", "sky.dds"}));
  EXPECT_TRUE(seen[0].is_directory);
  EXPECT_EQ(seen[1].size, 5u);
  EXPECT_FALSE(seen[1].is_directory);
  EXPECT_FALSE(seen[1].is_read_only);
  EXPECT_TRUE(seen[2].is_read_only);

  // No match gives a null handle, and closing null is accepted, so callers may close without
  // checking.
  EXPECT_EQ(fs_find_first("graphics\\*.bmp", d), nullptr);
  fs_find_close(nullptr);
}

TEST_F(fs_test, dot_entries_only_on_request_and_first) {
  make_file("boats/a.cfg");
  EXPECT_EQ(names(fs_find_all("boats\\*")), (std::vector<std::string>{"a.cfg"}));
  std::vector<fs_find_data> with_dots = fs_find_all("boats\\*", fs_find_dots::yes);
  ASSERT_EQ(names(with_dots), (std::vector<std::string>{".", "..", "a.cfg"}));
  EXPECT_TRUE(with_dots[0].is_directory);
  // Asking for dot entries does not force them in: "." and ".." still have to match the pattern.
  EXPECT_EQ(names(fs_find_all("boats\\*.cfg", fs_find_dots::yes)), (std::vector<std::string>{"a.cfg"}));
}

TEST_F(fs_test, attributes) {
  make_file("common/hull.x", "0123456789");
  uint64_t size = 0;
  EXPECT_TRUE(fs_exists("COMMON\\Hull.x"));
  EXPECT_TRUE(fs_is_directory("Common"));
  EXPECT_FALSE(fs_is_directory("common\\hull.x"));
  EXPECT_TRUE(fs_file_size("common\\HULL.X", size));
  EXPECT_EQ(size, 10u);
  EXPECT_FALSE(fs_file_size("common", size));
  EXPECT_FALSE(fs_exists("common\\deck.x"));

  int64_t written = 0;
  EXPECT_TRUE(fs_last_write_time("common\\hull.x", written));
  // The time counts seconds since the Unix epoch, like std::time; a minute of slack absorbs clock
  // differences and slow runs.
  EXPECT_LE(std::llabs(static_cast<long long>(written - std::time(nullptr))), 60);

  EXPECT_FALSE(fs_is_read_only("common\\hull.x"));
  ASSERT_TRUE(fs_set_read_only("common\\hull.x", true));
  EXPECT_TRUE(fs_is_read_only("common\\hull.x"));
  // POSIX unlink looks at the permissions of the folder, not of the file, so refusing a read-only
  // file is a rule fs_delete_file has to keep itself.
  EXPECT_FALSE(fs_delete_file("common\\hull.x"));
  EXPECT_TRUE(fs_exists("common\\hull.x"));
  ASSERT_TRUE(fs_set_read_only("common\\hull.x", false));
  EXPECT_TRUE(fs_delete_file("common\\hull.x"));
  EXPECT_FALSE(fs_exists("common\\hull.x"));
  EXPECT_FALSE(fs_delete_file("common\\hull.x"));
  EXPECT_FALSE(fs_delete_file("common"));
  EXPECT_FALSE(fs_set_read_only("common\\hull.x", false));
}

TEST_F(fs_test, atomic_file_keeps_old_content_until_commit) {
  make_file("qorn.ini", "old settings");
  {
    fs_atomic_file out;
    ASSERT_TRUE(out.open("QORN.INI"));
    std::fprintf(out.file(), "half");
    // The half-written text must not be visible under the real name while the new file is still
    // open.
    EXPECT_EQ(contents_of("qorn.ini"), "old settings");
    out.abandon();
    EXPECT_FALSE(out.is_open());
  }
  {
    fs_atomic_file out;
    ASSERT_TRUE(out.open("qorn.ini"));
    EXPECT_TRUE(out.write("dropped by the destructor"));
  }
  EXPECT_EQ(contents_of("qorn.ini"), "old settings");
  // Neither abandon nor the destructor may leave a helper file beside the original.
  EXPECT_EQ(names(fs_find_all("*")), (std::vector<std::string>{"qorn.ini"}));

  fs_atomic_file out;
  ASSERT_TRUE(out.open("qorn.ini"));
  std::fprintf(out.file(), "[%s]\n%d\n", "settings", 42);
  ASSERT_TRUE(out.commit());
  // A commit ends the write, so a second one has nothing to commit and reports false.
  EXPECT_FALSE(out.commit());
  EXPECT_EQ(contents_of("qorn.ini"), "[settings]\n42\n");
  EXPECT_EQ(names(fs_find_all("*")), (std::vector<std::string>{"qorn.ini"}));
}

TEST_F(fs_test, atomic_file_refusals_leave_nothing_behind) {
  make_file("locked.cfg", "keep");
  ASSERT_TRUE(fs_set_read_only("locked.cfg", true));
  std::filesystem::create_directory("folder");
  fs_atomic_file out;
  // Each refusal says why, for the message the user sees.
  errno = 0;
  EXPECT_FALSE(out.open("locked.cfg"));
  EXPECT_EQ(errno, EACCES);
  EXPECT_FALSE(out.open("folder"));
  EXPECT_EQ(errno, EISDIR);
  EXPECT_FALSE(out.open("missing\\new.cfg"));
  EXPECT_EQ(errno, ENOENT);
  // After the refused opens the object is still closed, and writing to it fails.
  EXPECT_FALSE(out.write("x", 1));
  EXPECT_FALSE(fs_write_file_atomic("locked.cfg", "new", 3));
  EXPECT_EQ(contents_of("locked.cfg"), "keep");
  EXPECT_EQ(names(fs_find_all("*")), (std::vector<std::string>{"folder", "locked.cfg"}));

  // Zero bytes is a valid content and creates an empty file. The size starts at 1 so that reading
  // 0 shows it was really set.
  ASSERT_TRUE(fs_write_file_atomic("fresh.cfg", "", 0));
  uint64_t size = 1;
  EXPECT_TRUE(fs_file_size("fresh.cfg", size));
  EXPECT_EQ(size, 0u);
}

TEST_F(fs_test, a_file_lock_keeps_out_a_second_holder_until_its_holder_ends) {
  {
    fs_file_lock first, second;
    EXPECT_EQ(first.take("run.lock"), fs_file_lock::result::taken);
    // Two objects in one process conflict because flock ties a lock to the open file, not to the
    // process. The other letter case must lead to the same file, or both would succeed.
    EXPECT_TRUE(first.held());
    // Another open of the same file, here or in another process, is kept out.
    EXPECT_EQ(second.take("RUN.LOCK"), fs_file_lock::result::held_elsewhere);
    EXPECT_FALSE(second.held());
    first.release();
    EXPECT_EQ(second.take("run.lock"), fs_file_lock::result::taken);
  }
  fs_file_lock again;
  EXPECT_EQ(again.take("run.lock"), fs_file_lock::result::taken) << "the destructor let go of the lock";
  again.release();

  // A holder that is killed lets go without any clean-up of its own. The
  // child speaks the same lock with plain calls (no allocation after fork).
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Opened without O_CREAT, so this relies on run.lock staying on disk after release.
    const int fd = ::open("run.lock", O_RDWR);
    const char ok = (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0) ? 1 : 0;
    // One byte tells the parent that the lock attempt is over. _exit skips the exit handlers and
    // stdio buffers inherited from the parent.
    if (::write(ready[1], &ok, 1) != 1) ::_exit(1);
    for (;;) ::pause();
  }
  ::close(ready[1]);
  char ok = 0;
  // Blocks until the child has reported, so the check below cannot run too early. With the
  // parent's write end closed, a child that dies silently gives a read of 0 instead of a hang.
  ASSERT_EQ(::read(ready[0], &ok, 1), 1);
  ::close(ready[0]);
  ASSERT_EQ(ok, 1);
  fs_file_lock mine;
  EXPECT_EQ(mine.take("run.lock"), fs_file_lock::result::held_elsewhere);
  ::kill(child, SIGKILL);
  int status = 0;
  // kill returns before the child is necessarily gone; waiting for it ensures its descriptors are
  // closed and the lock dropped before the next take.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_EQ(mine.take("run.lock"), fs_file_lock::result::taken);

  // Where nothing can be made there is no lock to take, and errno says why.
  errno = 0;
  // mine held run.lock until this call; a failed take leaves it holding nothing.
  EXPECT_EQ(mine.take("missing\\run.lock"), fs_file_lock::result::failed);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_FALSE(mine.held());
}

TEST_F(fs_test, unsafe_names_refused) {
  // The last entry carries an explicit length of 3, since a plain literal would end at its
  // embedded zero and pass as "a".
  const std::string_view unsafe[] = {"", ".", "..", "a/b", "a\\b", "c:x", "..\\qorn.ini",
                                     std::string_view("a\0b", 3)};
  for (std::string_view name : unsafe) {
    EXPECT_FALSE(is_safe_file_name(name)) << name;
    std::string out = "unchanged";
    EXPECT_FALSE(join_in_folder("vehicles", name, out)) << name;
    EXPECT_EQ(out, "unchanged");
  }
  EXPECT_TRUE(is_safe_file_name("..boat"));

  struct join_case {
    const char* folder;
    const char* name;
    const char* expected;
  };
  // The separator follows the folder's own style: a slash after "/data/run", a backslash after
  // "vehicles". One already there is not doubled, and an empty folder adds none.
  const join_case joins[] = {
      {"vehicles", "boat", "vehicles\\boat"},
      {"vehicles\\", "boat", "vehicles\\boat"},
      {"/data/run", "boat", "/data/run/boat"},
      {"", "boat", "boat"},
  };
  for (const join_case& c : joins) {
    std::string out;
    EXPECT_TRUE(join_in_folder(c.folder, c.name, out));
    EXPECT_EQ(out, c.expected);
  }

  // "vehicles\boat" needs 13 characters plus the terminator, 14 in all. That does not fit in 8,
  // and the buffer is left as it was rather than filled with a cut-off path.
  char small[8] = "keep";
  EXPECT_FALSE(join_in_folder("vehicles", "boat", small, sizeof small));
  EXPECT_STREQ(small, "keep");
  char big[32];
  EXPECT_TRUE(join_in_folder("vehicles", "boat", big, sizeof big));
  EXPECT_STREQ(big, "vehicles\\boat");
}

TEST_F(fs_test, copy_semantics) {
  make_file("output.txt", "new objects");
  make_file("objects.txt", "old objects");
  // The last argument set to true means fail if the destination exists.
  EXPECT_FALSE(fs_copy_file("output.txt", "objects.txt", true));
  EXPECT_EQ(contents_of("objects.txt"), "old objects");
  EXPECT_TRUE(fs_copy_file("OUTPUT.TXT", "Objects.txt", false));
  EXPECT_EQ(contents_of("objects.txt"), "new objects");
  EXPECT_EQ(names(fs_find_all("*.txt")), (std::vector<std::string>{"objects.txt", "output.txt"}));

  ASSERT_TRUE(fs_set_read_only("objects.txt", true));
  EXPECT_FALSE(fs_copy_file("output.txt", "objects.txt", false));
  EXPECT_TRUE(fs_copy_file("objects.txt", "copy.txt", true));
  // The copy takes over the read-only attribute along with the contents.
  EXPECT_TRUE(fs_is_read_only("copy.txt"));
  EXPECT_FALSE(fs_copy_file("objects.txt", "objects.txt", false));
  EXPECT_EQ(contents_of("objects.txt"), "new objects");
  EXPECT_FALSE(fs_copy_file("missing.txt", "other.txt", false));
  EXPECT_FALSE(fs_exists("other.txt"));
}

TEST_F(fs_test, move_semantics) {
  make_file("scenery/bay/models/rock.x", "rock");
  make_file("scenery/bay/tree.x", "tree");
  make_file("scenery/bay/models/tree.x", "other tree");

  EXPECT_TRUE(fs_move_file("scenery\\bay\\models\\rock.x", "scenery\\BAY\\rock.x"));
  EXPECT_EQ(contents_of("scenery/bay/rock.x"), "rock");
  EXPECT_FALSE(fs_exists("scenery\\bay\\models\\rock.x"));

  // An existing destination is never replaced, in any letter case.
  EXPECT_FALSE(fs_move_file("scenery\\bay\\models\\tree.x", "scenery\\bay\\TREE.X"));
  EXPECT_EQ(contents_of("scenery/bay/tree.x"), "tree");
  EXPECT_EQ(contents_of("scenery/bay/models/tree.x"), "other tree");

  // Under case folding the destination is the source itself, so a change of letter case must be
  // exempt from the rule against existing destinations.
  EXPECT_TRUE(fs_move_file("scenery\\bay\\rock.x", "scenery\\bay\\Rock.X"));
  EXPECT_EQ(names(fs_find_all("scenery\\bay\\r*")), (std::vector<std::string>{"Rock.X"}));

  EXPECT_TRUE(fs_move_file("scenery\\bay\\models", "scenery\\bay\\old_models"));
  EXPECT_TRUE(fs_is_directory("scenery\\bay\\old_models"));
  EXPECT_FALSE(fs_move_file("missing.x", "found.x"));
}

TEST_F(fs_test, folders) {
  EXPECT_TRUE(fs_create_directory("vehicles"));
  EXPECT_FALSE(fs_create_directory("VEHICLES"));
  // fs_create_directory makes a single level, and the parent "a" does not exist;
  // fs_create_directories fills in the missing levels and also succeeds when nothing is missing.
  EXPECT_FALSE(fs_create_directory("a\\b"));
  EXPECT_TRUE(fs_create_directories("Vehicles\\boat\\components"));
  EXPECT_TRUE(std::filesystem::is_directory("vehicles/boat/components"));
  EXPECT_TRUE(fs_create_directories("vehicles\\boat"));

  make_file("vehicles/boat/components/body.cfg");
  EXPECT_FALSE(fs_remove_directory("vehicles\\boat\\components"));
  // Unlike fs_delete_file, fs_remove_tree is not stopped by a read-only file. It also counts an
  // absent folder as success, as the last check shows.
  ASSERT_TRUE(fs_set_read_only("vehicles\\boat\\components\\body.cfg", true));
  EXPECT_TRUE(fs_remove_tree("VEHICLES\\boat"));
  EXPECT_FALSE(fs_exists("vehicles\\boat"));
  EXPECT_TRUE(fs_remove_directory("vehicles"));
  EXPECT_TRUE(fs_remove_tree("vehicles"));
}

TEST_F(fs_test, temp_and_working_folders) {
  std::string temp = fs_temp_folder();
  ASSERT_FALSE(temp.empty());
  EXPECT_EQ(temp.back(), '/');
  EXPECT_TRUE(fs_is_directory(temp));
  // Compared as folders, not as text, because the temporary folder may be reached through a link
  // and then be spelled differently.
  EXPECT_TRUE(std::filesystem::equivalent(fs_working_folder(), root_));
}

}  // namespace
