// The "Scenery Design" page as the GUI's root page over a private data
// tree: what Apply and Create New write and refuse, the questions before a
// header or matrix is replaced (answered through the message box hook),
// Keep Matrix Size, the corner drags of the area map, the chosen scenery's
// header in the fields, and the go-to button.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/globals.h"
#include "design/design_pages.h"
#include "design/scenery_design.h"
#include "gui/main_pages.h"
#include "platform/fs/fs.h"
#include "platform/win/win.h"
#include "support_designer.h"
#include "terrain/elevation_files.h"
#include "windows/scenery_maps.h"

namespace {

// Both codes have to equal the tags the page files its own questions under. The select test checks
// answer_select against the tag the page really sets.
constexpr int32_t answer_select = 1;
constexpr int32_t answer_create = 2;

// Drives the page through events on the root window and reads the outcome from the fields, the
// files on disk and the globals. Those globals outlive a test, so SetUp and TearDown both clear
// them: a test that left a scenery name, kept points or a pending drag behind would change what
// the next page shows.
class scenery_design_page_test : public designer_test {
 protected:
  void SetUp() override {
    designer_test::SetUp();
    g_designer = designer_state{};
    g_situation = situation();
    // A count of zero empties the list that indexed() searches, whatever names still stand in its
    // slots.
    g_world.scenery_count = 0;
    g_world.scenery_name[0] = 0;
    g_world.camera_east = g_world.camera_north = 0;
    g_overlay.gui_command = 0;
    folder.make_folder("scenery");
  }
  void TearDown() override {
    // Zero takes back the IDOK or IDCANCEL a test gave, so that the next test's questions are not
    // answered by it.
    set_message_box_answer(0);
    designer_test::TearDown();
    g_designer = designer_state{};
    g_situation = situation();
    g_world.scenery_count = 0;
    g_world.scenery_name[0] = 0;
    g_overlay.gui_command = 0;
  }

  // The page made the root page by its GUI command.
  void open_page() {
    // The page is reached the way the program reaches it, by command number, and then given one
    // frame so that its per-frame work is done before a test reads a field. A failed ASSERT leaves
    // only this helper: the calling test goes on.
    g_overlay.gui_command = 12;
    root.run_command();
    ASSERT_EQ(root.handler, scenery_design_page);
    root.handler(&root, event_frame);
  }
  gui_rect* label(const char* text) { return gui_driver::find(root, rk_label, text); }
  // The edit field beside a row's label.
  gui_rect* field(const char* row) {
    // Relies on the page adding each edit field directly after its label. A rect put between the
    // two would make every row helper below read the wrong one.
    const gui_rect* l = label(row);
    return l ? root.rect_at(root.index_of(l) + 1) : nullptr;
  }
  // A missing row gives a text that no expectation holds, so the test fails with a readable
  // message instead of reading through null.
  std::string shown(const char* row) {
    const gui_rect* f = field(row);
    return f ? f->get_text() : "(no field)";
  }
  // Sets the text directly, with no key events. A row that is not found is passed over silently,
  // so a misspelled label leaves the old value in force.
  void type(const char* row, const char* text) {
    if (gui_rect* f = field(row)) f->set_text(text);
  }
  // The order is west, east, south, north, while write_grid takes west, south, east, north.
  void type_area(const char* west, const char* east, const char* south, const char* north) {
    type("Min East (Left)", west);
    type("Max East (Right)", east);
    type("Min North (Bottom)", south);
    type("Max North (Top)", north);
  }
  void click(const char* text) {
    gui_rect* r = gui_driver::find(root, rk_button, text);
    ASSERT_NE(r, nullptr) << text;
    driver.click(root, root, *r);
  }
  // Stands in for the message page: tag, yes and input are filled in before the event, because the
  // handler gets nothing but the event itself. The box is closed first, so that a box open
  // afterwards is one the answer raised, which is what notice() reports. No question has to be
  // open for this to work.
  void answer(int32_t code, const char* text) {
    root.close_page(message_page);
    g_overlay.message_tag = code;
    g_overlay.message_answer = 1;
    std::snprintf(g_overlay.message_input, sizeof g_overlay.message_input, "%s", text);
    root.handler(&root, event_answered);
  }
  // The GUI notice shown last, or empty when none is shown.
  std::string notice() const {
    // The text alone proves nothing, since message_text can still hold an old question after its
    // box has closed. Only an open box counts.
    const gui_window* box = root.find_page(message_page);
    return box && box->open ? g_overlay.message_text : "";
  }
  // The default area is 0.5 degree wide and 0.25 high, so a grid with twice as many columns as
  // rows has equal spacing both ways, as 500 rows by 1000 columns do.
  void write_grid(const std::string& scenery, int32_t rows, int32_t cols, bool with_matrix,
                  float west = 10, float south = 43, float east = 10.5f, float north = 43.25f) const {
    folder.write("scenery/" + scenery + "/grid.hdr",
                 elevation_header_text(west, south, east, north, rows, cols, -64, 1024));
    // Two bytes a point, all 0x07 and none zero, so that a matrix left alone can be told from the
    // zero matrix that Apply writes.
    if (with_matrix)
      folder.write("scenery/" + scenery + "/grid.bin",
                   std::string(2 * static_cast<size_t>(rows) * static_cast<size_t>(cols), '\x07'));
  }
  // The reader's reason for a failure is dropped; callers learn only that the header could not be
  // read.
  static bool header_of(const std::string& scenery, const char* matrix, elevation_header& h) {
    std::string reason;
    return read_elevation_header("scenery\\" + scenery + "\\" + matrix + ".hdr", h, reason);
  }
  // A missing file and an empty one both give 0, so this proves a file's presence only when
  // compared with a size above zero.
  static uint64_t size_of(const std::string& path) {
    uint64_t size = 0;
    return fs_file_size(path, size) ? size : 0;
  }
  // Looks only at entries below scenery_count. Names left in the slots past it do not match.
  static bool indexed(const char* name) {
    for (int32_t i = 0; i < g_world.scenery_count; ++i)
      if (std::strcmp(g_world.scenery_names[static_cast<size_t>(i)].data(), name) == 0) return true;
    return false;
  }
};

// The folder is written before index_scenery runs, and the name is set before the page opens,
// because the map looks its scenery up by name in that index.
TEST_F(scenery_design_page_test, opening_shows_the_loaded_scenery_its_header_and_its_area_map) {
  write_grid("Bay", 500, 1000, true);
  g_world.index_scenery();
  std::snprintf(g_world.scenery_name, sizeof g_world.scenery_name, "%s", "Bay");
  open_page();
  EXPECT_NE(gui_driver::find(root, rk_label, "Edit Scenery - Bay"), nullptr);
  EXPECT_STREQ(g_designer.matrix_name, "grid");
  EXPECT_EQ(shown("Min East (Left)"), "10.000000");
  EXPECT_EQ(shown("Max North (Top)"), "43.250000");
  EXPECT_EQ(shown("Number of points X"), "1000");
  EXPECT_EQ(shown("Number of points Y"), "500");
  // A quarter degree over 500 rows, at 111120 metres a degree: 0.25 * 111120 / 500 = 55.56.
  EXPECT_EQ(shown("Resolution (meter)"), "55.5600");
  EXPECT_EQ(g_designer.kept_points_x, 1000);
  // The map child picked the scenery by name, centred on its area.
  ASSERT_NE(root.find_page(new_scenery_map_page), nullptr);
  // The centre checked below is the middle of the header's bounds: (10 + 10.5) / 2 = 10.25 and (43
  // + 43.25) / 2 = 43.125.
  EXPECT_EQ(g_situation.scenery_index, 1);
  EXPECT_FLOAT_EQ(g_situation.camera_east, 10.25f);
  EXPECT_FLOAT_EQ(g_situation.camera_north, 43.125f);
  EXPECT_FLOAT_EQ(g_situation.map_zoom, 300.0f);
}

// On a screen of any shape the area map keeps clear of the page's labels,
// fields and buttons: drawn over them it would hide them.
TEST_F(scenery_design_page_test, the_area_map_leaves_the_labels_fields_and_buttons_free) {
  // The scales are globals that SetUp does not set, so they are put back at the end. The checks in
  // between are EXPECTs, which do not return early and skip that.
  const float kept_x = g_overlay.base_text_scale_x, kept_y = g_overlay.base_text_scale_y;
  // 1280 x 1024, 1280 x 720 and 1024 x 768 pixels in GUI units.
  const float screens[][2] = {{2.0f, 2.1333f}, {2.0f, 1.5f}, {1.6f, 1.6f}};
  for (const auto& screen : screens) {
    // Set before the page opens, so that opening and its first frame already work with this
    // screen's shape.
    g_overlay.base_text_scale_x = screen[0];
    g_overlay.base_text_scale_y = screen[1];
    open_page();
    const situation& m = g_situation;
    for (int32_t i = 0; i < root.rect_count; ++i) {
      const gui_rect* r = root.rect_at(i);
      // Empty slots and hidden rects cover nothing, and the background may lie under the map.
      if (!r || !r->visible || r->kind == rk_background) continue;
      // Two boxes are apart when one ends before the other begins on either axis. Edges that just
      // touch count as apart.
      const bool apart = r->x2 <= m.child_x1 || r->x1 >= m.child_x2 || r->y2 <= m.child_y1 || r->y1 >= m.child_y2;
      EXPECT_TRUE(apart) << screen[0] << " x " << screen[1] << ": the map covers \"" << r->get_text() << "\"";
    }
  }
  g_overlay.base_text_scale_x = kept_x;
  g_overlay.base_text_scale_y = kept_y;
}

// The bounds and rows are texts, as a user would type them, which lets a case enter "nan".
struct apply_case {
  const char* name;
  const char *west, *east, *south, *north, *typed_rows;
  // Expected: the notice, and what was written (0 points: nothing).
  const char* notice;
  // Zero in points_x marks a refused case, and the test then expects that no file was written.
  int32_t points_x, points_y;
  const char* resolution;
};

TEST_F(scenery_design_page_test, apply_writes_a_header_and_a_zero_matrix_or_refuses_the_area_and_points) {
  // The columns are not typed; they follow from the rows and the shape of the area. In "twice as
  // wide", 1000 rows over 0.25 degree give 1000 * 0.5 / 0.25 = 2000 columns. In "too many
  // columns", 100 * 10 / 0.01 = 100000 is past the limit although the typed row count is allowed.
  const apply_case cases[] = {
      {"square degree", "-0.5", "0.5", "-0.5", "0.5", "4000", "", 4000, 4000, "27.8"},
      {"twice as wide", "10", "10.5", "43", "43.25", "1000", "", 2000, 1000, "27.8"},
      {"thin strip", "10", "10.0625", "43", "43.005", "100", "", 625, 100, "5.6"},
      {"west past east", "10.5", "10", "43", "43.25", "1000",
       "The area needs bounds on the globe with Min East below Max East and Min North below Max North", 0, 0, ""},
      {"south on north", "10", "10.5", "43", "43", "1000",
       "The area needs bounds on the globe with Min East below Max East and Min North below Max North", 0, 0, ""},
      {"off the globe", "10", "10.5", "89.5", "90.5", "1000",
       "The area needs bounds on the globe with Min East below Max East and Min North below Max North", 0, 0, ""},
      {"not a number", "nan", "10.5", "43", "43.25", "1000",
       "The area needs bounds on the globe with Min East below Max East and Min North below Max North", 0, 0, ""},
      {"no rows", "10", "10.5", "43", "43.25", "0", "The number of points Y must lie between 2 and 16384", 0, 0, ""},
      {"too many rows", "10", "10.5", "43", "43.25", "16385", "The number of points Y must lie between 2 and 16384",
       0, 0, ""},
      {"too many columns", "0", "10", "0", "0.01", "100",
       "This area would need 100000 points X: they must lie between 2 and 16384", 0, 0, ""},
  };
  for (const apply_case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from an empty folder. A header or matrix from the case before would bring
    // up the replace questions, and would make the check that a refused case writes nothing fail.
    std::filesystem::remove_all(std::filesystem::path(folder.path()) / "scenery" / "Area");
    folder.make_folder("scenery/Area");
    // Drops the matrix name and kept points of the previous case, which would otherwise carry over
    // into this page.
    g_designer = designer_state{};
    std::snprintf(g_world.scenery_name, sizeof g_world.scenery_name, "%s", "Area");
    open_page();
    type_area(c.west, c.east, c.south, c.north);
    type("Number of points Y", c.typed_rows);
    click("Apply Changes");
    // For an accepted case the expected notice is the empty text, which notice() gives when no box
    // is open.
    EXPECT_EQ(notice(), c.notice);
    elevation_header h;
    if (!c.points_x) {
      EXPECT_FALSE(fs_exists("scenery\\Area\\matrix.hdr"));
      EXPECT_FALSE(fs_exists("scenery\\Area\\matrix.bin"));
      continue;
    }
    ASSERT_TRUE(header_of("Area", "matrix", h));
    EXPECT_EQ(h.cols, c.points_x);
    EXPECT_EQ(h.rows, c.points_y);
    // Two bytes a point: 2000 by 1000 points make 4000000 bytes. One factor is widened to 64 bits
    // before the product is formed.
    EXPECT_EQ(size_of("scenery\\Area\\matrix.bin"), 2u * static_cast<uint64_t>(c.points_x) * c.points_y);
    EXPECT_EQ(shown("Number of points X"), std::to_string(c.points_x));
    EXPECT_EQ(shown("Resolution (meter)"), c.resolution);
    EXPECT_EQ(g_designer.kept_points_x, c.points_x);
    // The test never calls index_scenery itself, so the entry has to come from the page.
    EXPECT_TRUE(indexed("Area"));
  }
}

TEST_F(scenery_design_page_test, the_zero_matrix_holds_only_zeros) {
  folder.make_folder("scenery/Area");
  std::snprintf(g_world.scenery_name, sizeof g_world.scenery_name, "%s", "Area");
  open_page();
  type_area("10", "10.5", "43", "43.25");
  // Three rows over 0.25 degree give 3 * 0.5 / 0.25 = 6 columns, small enough to compare the whole
  // file, 36 bytes, with zeros.
  type("Number of points Y", "3");
  click("Apply Changes");
  std::string bytes;
  ASSERT_TRUE(fs_read_whole_file("scenery\\Area\\matrix.bin", bytes));
  EXPECT_EQ(bytes, std::string(2 * 3 * 6, '\0'));
}

TEST_F(scenery_design_page_test, apply_on_a_scenery_without_a_folder_is_refused) {
  // The name goes into the page's own state and not into g_world, whose loaded name stays empty,
  // and no folder is made for it.
  std::snprintf(g_designer.scenery_name, sizeof g_designer.scenery_name, "%s", "Nowhere");
  open_page();
  click("Apply Changes");
  EXPECT_EQ(notice(), "Scenery [Nowhere] does not exist");
  // The refusal must not create the folder on the way.
  EXPECT_FALSE(fs_exists("scenery\\Nowhere"));
}

struct create_case {
  std::string typed;
  std::string notice;
  const char* folder;  // made, or null
};

TEST_F(scenery_design_page_test, create_new_makes_one_plain_folder_once) {
  const std::string forty(40, 'x');
  // The order matters: the second case repeats the first and is refused only because the first
  // made the folder. The space in the typed name becomes an underscore in both. Forty characters
  // are one past the longest name allowed.
  const create_case cases[] = {
      {"My Harbour", "Scenery [My_Harbour] created", "My_Harbour"},
      {"My Harbour", "Scenery [My_Harbour] already exists", nullptr},
      {"../Outside", "A scenery name is one plain folder name of at most 39 characters: [../Outside]", nullptr},
      {"a\\b", "A scenery name is one plain folder name of at most 39 characters: [a\\b]", nullptr},
      {forty, "A scenery name is one plain folder name of at most 39 characters: [" + forty + "]",
       nullptr},
  };
  open_page();
  // Typed once for the whole table. A square area with 20 rows gets 20 columns, hence the 2 * 20 *
  // 20 = 800 bytes checked below.
  type_area("10", "10.25", "43", "43.25");
  type("Number of points Y", "20");
  for (const create_case& c : cases) {
    SCOPED_TRACE(c.typed);
    click("Create New");
    ASSERT_NE(root.find_page(message_page), nullptr);
    EXPECT_STREQ(g_overlay.message_text, "Please enter scenery name");
    // The suggestion has to be set anew for each question, since answer() left the previously
    // typed name in message_input.
    EXPECT_STREQ(g_overlay.message_input, "New_Scenery");
    answer(answer_create, c.typed.c_str());
    EXPECT_EQ(notice(), c.notice);
    if (!c.folder) continue;
    EXPECT_TRUE(fs_is_directory(std::string("scenery\\") + c.folder));
    EXPECT_EQ(size_of(std::string("scenery\\") + c.folder + "\\matrix.bin"), 2u * 20 * 20);
    EXPECT_TRUE(indexed(c.folder));
    EXPECT_NE(gui_driver::find(root, rk_label, "Edit Scenery - My_Harbour"), nullptr);
  }
  // "../Outside" taken from the scenery folder would land beside it, in the test's own folder, so
  // that is where a stray one is looked for.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(folder.path()) / "Outside"));
  // The refusals after the first case leave the page on the scenery it created.
  EXPECT_STREQ(g_designer.scenery_name, "My_Harbour");
}

TEST_F(scenery_design_page_test, keep_matrix_size_writes_the_kept_size_and_never_the_matrix) {
  write_grid("Kept", 100, 300, true);
  std::snprintf(g_world.scenery_name, sizeof g_world.scenery_name, "%s", "Kept");
  open_page();
  // The bounds typed are narrower than the kept columns need; the point
  // fields are not read.
  type_area("10", "10.25", "43", "43.125");
  // A decoy: read from the field, 7 rows would give 7 * 0.25 / 0.125 = 14 columns instead of the
  // kept 300.
  type("Number of points Y", "7");
  click("Keep Matrix Size");
  set_message_box_answer(IDOK);
  click("Apply Changes");
  EXPECT_EQ(notice(), "");
  elevation_header h;
  ASSERT_TRUE(header_of("Kept", "grid", h));
  EXPECT_EQ(h.rows, 100);
  EXPECT_EQ(h.cols, 300);
  // 300 columns spaced like 100 rows over 1/8 degree: 3/8 degree about the
  // typed middle.
  EXPECT_FLOAT_EQ(h.west, 9.9375f);
  // The typed middle is 10.125, and half of 3/8 degree is 0.1875: 10.125 - 0.1875 = 9.9375 and
  // 10.125 + 0.1875 = 10.3125.
  EXPECT_FLOAT_EQ(h.east, 10.3125f);
  // The field shows the widened bound that was written, not the 10 that was typed.
  EXPECT_EQ(shown("Min East (Left)"), "9.937500");
  std::string bytes;
  ASSERT_TRUE(fs_read_whole_file("scenery\\Kept\\grid.bin", bytes));
  // The 0x07 bytes from write_grid are all still there: OK was given to every question, and the
  // matrix was still not replaced.
  EXPECT_EQ(bytes, std::string(2 * 100 * 300, '\x07'));
}

TEST_F(scenery_design_page_test, keep_matrix_size_makes_a_missing_matrix_at_the_kept_size) {
  write_grid("Kept", 10, 30, false);
  std::snprintf(g_world.scenery_name, sizeof g_world.scenery_name, "%s", "Kept");
  const std::string header = file("scenery/Kept/grid.hdr");
  open_page();
  click("Keep Matrix Size");
  // Cancel holds back only the header. A matrix that does not exist yet replaces nothing, so it is
  // made all the same, at the header's 10 by 30 points: 600 bytes.
  set_message_box_answer(IDCANCEL);
  click("Apply Changes");
  EXPECT_EQ(size_of("scenery\\Kept\\grid.bin"), 2u * 10 * 30);
  EXPECT_EQ(file("scenery/Kept/grid.hdr"), header);
}

TEST_F(scenery_design_page_test, cancel_on_the_header_keeps_it_and_still_writes_a_missing_matrix) {
  write_grid("Bay", 100, 200, false);
  const std::string before = file("scenery/Bay/grid.hdr");
  std::snprintf(g_world.scenery_name, sizeof g_world.scenery_name, "%s", "Bay");
  open_page();
  type("Number of points Y", "50");
  set_message_box_answer(IDCANCEL);
  click("Apply Changes");
  EXPECT_EQ(file("scenery/Bay/grid.hdr"), before);
  // The size comes from the fields and not from the header that was kept: 50 rows over the 0.5 by
  // 0.25 degree area give 100 columns, so 10000 bytes.
  EXPECT_EQ(size_of("scenery\\Bay\\grid.bin"), 2u * 100 * 50);
  // The header written last still gives the kept size.
  EXPECT_EQ(g_designer.kept_points_y, 100);
}

TEST_F(scenery_design_page_test, ok_on_both_questions_rewrites_header_and_matrix) {
  write_grid("Bay", 100, 200, true);
  std::snprintf(g_world.scenery_name, sizeof g_world.scenery_name, "%s", "Bay");
  open_page();
  type("Number of points Y", "50");
  // The hook gives this one answer to both questions, the header's and the matrix's.
  set_message_box_answer(IDOK);
  click("Apply Changes");
  elevation_header h;
  ASSERT_TRUE(header_of("Bay", "grid", h));
  EXPECT_EQ(h.rows, 50);
  EXPECT_EQ(h.cols, 100);
  // Zeros at the new size show that the old 0x07 matrix was replaced and not merely cut to length.
  EXPECT_EQ(file("scenery/Bay/grid.bin"), std::string(2 * 50 * 100, '\0'));
}

// A scenery's header read by the page and applied again with no field
// changed, with the matrix's size kept or not: every value is written back
// as it was read (a float holds 43.1 as 43.099998...), the title and the
// declared limits too, and the fields show the bounds as the file gives them.
TEST_F(scenery_design_page_test, a_header_applied_unchanged_is_written_back_as_it_was_read) {
  const std::string header =
      elevation_header_text("has_depth", 5.0, 43.0, 5.1, 43.1, 512, 512, "-40", "120", "\r\n");
  for (const bool keep : {false, true}) {
    SCOPED_TRACE(keep ? "the matrix's size kept" : "the points read from the fields");
    // Both files are laid down again in each pass, because the OK in the first pass lets Apply
    // replace them.
    folder.write("scenery/Bay/grid.hdr", header);
    folder.write("scenery/Bay/grid.bin", std::string(2 * 512 * 512, '\x07'));
    std::snprintf(g_world.scenery_name, sizeof g_world.scenery_name, "%s", "Bay");
    open_page();
    EXPECT_EQ(shown("Max North (Top)"), "43.100000");
    if (keep) click("Keep Matrix Size");
    set_message_box_answer(IDOK);
    click("Apply Changes");
    EXPECT_EQ(notice(), "");
    // Compared byte for byte, so a changed digit, title, limit or line end fails the test.
    EXPECT_EQ(file("scenery/Bay/grid.hdr"), header);
    EXPECT_EQ(shown("Max North (Top)"), "43.100000");
    EXPECT_EQ(shown("Min East (Left)"), "5.000000");
  }
}

TEST_F(scenery_design_page_test, a_header_that_cannot_be_written_is_shown_and_the_matrix_still_written) {
  write_grid("Bay", 100, 200, false);
  ASSERT_TRUE(fs_set_read_only("scenery\\Bay\\grid.hdr", true));
  const std::string before = file("scenery/Bay/grid.hdr");
  std::snprintf(g_world.scenery_name, sizeof g_world.scenery_name, "%s", "Bay");
  open_page();
  type("Number of points Y", "50");
  // OK allows the replacement, so the header can stay unchanged only because the file is
  // read-only.
  set_message_box_answer(IDOK);
  click("Apply Changes");
  EXPECT_EQ(notice(), "Could not write scenery/Bay/grid.hdr");
  EXPECT_EQ(file("scenery/Bay/grid.hdr"), before);
  // The kept size follows the header on disk, which still has 100 rows, and not the 50 typed.
  EXPECT_EQ(g_designer.kept_points_y, 100);
  EXPECT_EQ(size_of("scenery\\Bay\\grid.bin"), 2u * 100 * 50);
}

TEST_F(scenery_design_page_test, select_existing_lists_the_folders_and_reads_the_chosen_header) {
  write_grid("Bay", 500, 1000, true);
  open_page();
  click("Select Existing");
  EXPECT_STREQ(g_overlay.message_text, "Please select existing scenery");
  EXPECT_STREQ(g_overlay.message_input, "scenery\\*.*");
  // Ties the constant that answer() sends to the tag the page uses. If the two drifted apart, the
  // answers below would reach another branch.
  EXPECT_EQ(g_overlay.message_tag, answer_select);
  answer(answer_select, "Bay");
  EXPECT_STREQ(g_designer.scenery_name, "Bay");
  EXPECT_EQ(shown("Number of points X"), "1000");
  // A folder without a header keeps what the fields showed.
  folder.make_folder("scenery/Empty");
  answer(answer_select, "Empty");
  EXPECT_NE(gui_driver::find(root, rk_label, "Edit Scenery - Empty"), nullptr);
  EXPECT_EQ(shown("Number of points X"), "1000");
  EXPECT_EQ(shown("Min East (Left)"), "10.000000");
}

struct drag_case {
  int32_t corner;
  const char* row_east;
  const char* row_north;
};

TEST_F(scenery_design_page_test, a_dragged_corner_goes_into_its_two_fields_on_the_next_frame) {
  // Odd corners move the west bound and even ones the east; 1 and 2 move the south bound, 3 and 4
  // the north.
  const drag_case cases[] = {{1, "Min East (Left)", "Min North (Bottom)"},
                             {2, "Max East (Right)", "Min North (Bottom)"},
                             {3, "Min East (Left)", "Max North (Top)"},
                             {4, "Max East (Right)", "Max North (Top)"}};
  for (const drag_case& c : cases) {
    SCOPED_TRACE(c.corner);
    g_designer = designer_state{};
    open_page();
    type_area("-1", "1", "-1", "1");
    type("Number of points Y", "1000");
    // Stands in for the map: the corner, its new east and north, and the changed mark. The page
    // takes the drag over on its next frame and clears the mark, so one drag is applied once.
    g_designer.area_drag = {c.corner, 0.25f, -0.5f, 1};
    root.handler(&root, event_frame);
    // A dragged value shows four decimals, where a bound read from a header shows six.
    EXPECT_EQ(shown(c.row_east), "0.2500");
    EXPECT_EQ(shown(c.row_north), "-0.5000");
    EXPECT_EQ(g_designer.area_drag.changed, 0);
    // Works out the height that is left after the drag. Corners 3 and 4 pull north down to -0.5,
    // leaving 0.5 degree, or 55.56 metres a row over 1000 rows. Corners 1 and 2 lift south to
    // -0.5, leaving 1.5 degrees, or 166.68 metres.
    const float north = c.corner >= 3 ? -0.5f : 1.0f, south = c.corner >= 3 ? -1.0f : -0.5f;
    char resolution[32];
    std::snprintf(resolution, sizeof resolution, "%6.4f", (north - south) * 111120.0f / 1000.0f);
    EXPECT_EQ(shown("Resolution (meter)"), resolution);
  }
}

TEST_F(scenery_design_page_test, the_go_to_button_moves_to_the_maps_point_and_returns_to_the_menu_bar) {
  open_page();
  g_situation.cursor_east = 0.01f;
  g_situation.cursor_north = 0.02f;
  gui_rect* go_to = gui_driver::find(root, rk_large_button);
  ASSERT_NE(go_to, nullptr);
  // The scene's position and the world's origin offset are shared with other tests, so both are
  // saved before the button moves them.
  const vec3 before = g_scene.world_position(), origin = g_world.origin_offset;
  driver.click(root, root, *go_to);
  EXPECT_EQ(g_overlay.gui_command, 1);
  float x = 0, z = 0;
  g_scene.terrain.geo_to_world(0.01f, 0.02f, &x, &z);
  EXPECT_NEAR(g_scene.local.m[3][0], x, 0.5f);
  EXPECT_NEAR(g_scene.local.m[3][2], z, 0.5f);
  // Guards against an empty pass: had geo_to_world left x and z at 0, a scene that never moved
  // from there would satisfy the two checks above. 0.02 degree north is over two kilometres.
  EXPECT_GT(std::fabs(z), 100.0f);
  // The offset goes back before the position, since the saved position was taken while that offset
  // was in force.
  g_world.origin_offset = origin;
  g_scene.set_position(before.x, before.y, before.z);
}

}  // namespace
