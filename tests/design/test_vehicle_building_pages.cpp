// The pages that build vehicles: Create a new vehicle (its folder's files,
// refused names, the vehicle put into the scene), Add Vehicle Components
// (type filter, add, remove, sliders, save and load) and Panel Design
// (rows, placement, instruments added and deleted, save folder and a new
// panel), driven with events on vehicles the tests write.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/globals.h"
#include "design/design_pages.h"
#include "design/vehicle_designer.h"
#include "design/vehicle_preferences.h"
#include "gui/main_pages.h"
#include "panels/panel.h"
#include "platform/fs/fs.h"
#include "platform/xfile/x_writer.h"
#include "scene/scene_services.h"
#include "scene_graph/frame.h"
#include "scene_graph/hierarchy.h"
#include "scene_graph/support_models.h"
#include "support_designer.h"

namespace {

// Base of the tests below: a page driven with events over a test folder that has a vehicles
// folder, plus helpers that write component models into it. Tests name folders with backslashes,
// as the program does, and the helpers turn them into slashes for the file system.
class building_test : public page_test {
 protected:
  void SetUp() override {
    page_test::SetUp();
    folder.make_folder("vehicles");
  }
  // A component model of one box part and its elements file.
  void component(const std::string& folder, const std::string& name) {
    // The model is one frame named after the component with a box of 2 x 1 x 4 units around its
    // origin.
    x_scene s;
    const uint32_t f = x_add_frame(s, name, x_none, mat4_translation(0, 0, 0));
    x_mesh m;
    add_box(m, {-1, -0.5f, -2}, {1, 0.5f, 2}, 0);
    x_add_mesh(s, m, f);
    // The folder has to stand before the model is written into it.
    folder_of(folder);
    ASSERT_TRUE(x_write_scene_file((folder + "\\" + name + ".x").c_str(), s, x_write_format::text));
    std::string slashed = folder;
    std::replace(slashed.begin(), slashed.end(), '\\', '/');
    // The parameter hides the fixture's member of the same name, hence this->.
    this->folder.write(slashed + "/" + name + ".cfg", "mass\t[element]\n100\t[mass]\n");
    // The picture is plain text because it is only copied, which lets a test compare the copy with
    // this very string.
    this->folder.write(slashed + "/" + name + ".jpg", "not a picture, copied as it is");
  }
  // Takes its argument by value, since the slashes are replaced in place and the caller still
  // needs the path with backslashes.
  void folder_of(std::string relative) const {
    std::replace(relative.begin(), relative.end(), '\\', '/');
    folder.make_folder(relative);
  }
};

// ---------------------------------------------------------------- new vehicle

TEST_F(building_test, the_default_name_is_the_first_free_numbered_folder) {
  EXPECT_EQ(default_new_vehicle_name(), "new_vehicle_00");
  folder.make_folder("vehicles/new_vehicle_00");
  folder.make_folder("vehicles/new_vehicle_01");
  // With 00 and 01 taken the next free number is 02, and the page opened below offers that same
  // name in its edit field.
  EXPECT_EQ(default_new_vehicle_name(), "new_vehicle_02");
  open(new_vehicle_page);
  EXPECT_NE(gui_driver::find(*page, rk_caption, "Create a new vehicle"), nullptr);
  EXPECT_NE(gui_driver::find(*page, rk_edit, "new_vehicle_02"), nullptr);
}

// Rows outside the table give its nearest end: -1 gives the keyword of row 0 and 99 that of row
// 13.
TEST_F(building_test, the_type_rows_give_their_keywords_clamped_to_the_table) {
  const struct {
    int32_t row;
    const char* keyword;
  } cases[] = {{-1, "hang_glider"}, {0, "hang_glider"}, {2, "ultra_light"}, {4, "airplane"},
               {9, "automobile"},   {10, "boat"},       {12, "balloon"},    {13, "quad_rotor"},
               {99, "quad_rotor"}};
  for (const auto& c : cases) EXPECT_STREQ(vehicle_type_keyword(c.row), c.keyword) << c.row;
}

TEST_F(building_test, a_new_vehicle_folder_holds_the_four_files) {
  component("components", "body_hull");
  std::string why;
  // Row 10 of the type list is "boat", which is the keyword expected in vehicle.cfg. The body
  // becomes the vehicle's first component, placed at the origin.
  ASSERT_TRUE(make_new_vehicle_folder("Skiff", 10, "body_hull", &why)) << why;
  EXPECT_EQ(file("vehicles/Skiff/vehicle.cfg"), "// user generated vehicle\n\nboat\t[type]\n");
  EXPECT_EQ(file("vehicles/Skiff/components.cfg"),
            "// vehicle components file\n// component name, x, y, z\n\nbody_hull\t0.00\t0.00\t0.00\n");
  EXPECT_EQ(file("vehicles/Skiff/vehicle.jpg"), "not a picture, copied as it is");
  EXPECT_EQ(file("vehicles/Skiff/readme.txt"),
            "This is a user generated vehicle,\nIt is made of standard components.\n\n"
            "You may edit the components in this vehicle\nchanging their positions, composition and function.\n\n"
            "The only limit is your imagination.\n");
}

TEST_F(building_test, names_that_are_not_one_new_folder_are_refused_and_nothing_is_made) {
  component("components", "body_hull");
  write_cfg("Harbour Launch", "boat\t[type]\n");
  const std::string keep = file("vehicles/Harbour Launch/vehicle.cfg");
  // A null reason means the wording is left open; such a case only has to give some message. The
  // last name is 40 characters long, one more than the longest accepted.
  const struct {
    std::string name;
    const char* why;
  } cases[] = {{"Harbour Launch", "Vehicle [Harbour Launch] already exists"},
               {"a\\b", nullptr},
               {"a/b", nullptr},
               {"..", nullptr},
               {"", nullptr},
               {std::string(40, 'n'), nullptr}};
  for (const auto& c : cases) {
    std::string why;
    EXPECT_FALSE(make_new_vehicle_folder(c.name, 10, "body_hull", &why)) << c.name;
    if (c.why) {
      EXPECT_EQ(why, c.why);
    }
    EXPECT_FALSE(why.empty()) << c.name;
  }
  EXPECT_EQ(file("vehicles/Harbour Launch/vehicle.cfg"), keep) << "the shipped vehicle is untouched";
  // A name with a separator must not be taken as a path: "a\b" and "a/b" would otherwise leave a
  // folder "a" behind.
  EXPECT_FALSE(folder.exists("a"));
  std::string why;
  // The other side of the length limit: 39 characters still make a vehicle.
  EXPECT_TRUE(make_new_vehicle_folder(std::string(39, 'n'), 10, "body_hull", &why)) << why;
}

TEST_F(building_test, a_full_index_or_no_body_leave_no_folder) {
  component("components", "body_hull");
  std::string why;
  const int32_t count = g_world.vehicle_index_count;
  // The index is only made to look full. The true count is put back before the next checks,
  // because the second refusal has to come from the empty body name and not from a full index.
  g_world.vehicle_index_count = vehicle_index_capacity;
  EXPECT_FALSE(make_new_vehicle_folder("Full", 10, "body_hull", &why));
  g_world.vehicle_index_count = count;
  EXPECT_FALSE(folder.exists("vehicles/Full"));
  EXPECT_FALSE(make_new_vehicle_folder("Bodiless", 10, "", &why));
  EXPECT_FALSE(folder.exists("vehicles/Bodiless"));
}

// A body component without a picture still makes a vehicle: it goes
// without its own picture.
TEST_F(building_test, a_body_without_a_picture_makes_a_vehicle_without_one) {
  component("components", "body_bare");
  // component() also writes a picture, so it is taken away again to leave a body with its model
  // and elements file only.
  std::filesystem::remove(folder.path() + "/components/body_bare.jpg");
  std::string why;
  EXPECT_TRUE(make_new_vehicle_folder("Pictureless", 10, "body_bare", &why)) << why;
  EXPECT_EQ(file("vehicles/Pictureless/vehicle.cfg"), "// user generated vehicle\n\nboat\t[type]\n");
  EXPECT_EQ(file("vehicles/Pictureless/components.cfg"),
            "// vehicle components file\n// component name, x, y, z\n\nbody_bare\t0.00\t0.00\t0.00\n");
  EXPECT_TRUE(folder.exists("vehicles/Pictureless/readme.txt"));
  EXPECT_FALSE(folder.exists("vehicles/Pictureless/vehicle.jpg"));
}

// The scene's loader stands in by a vehicle of frames and vehicle.cfg.
bool load_frames_only(vehicle* v, const char* name, int32_t index) {
  // The name is set before load_vehicle_cfg, which takes no argument and so has to find the file
  // through the vehicle itself.
  std::snprintf(v->vehicle_name, sizeof v->vehicle_name, "%s", name);
  v->vehicle_index = index;
  if (!v->load_vehicle_cfg()) return false;
  // Each frame hangs below the one before: mass, body, view. The view frame is the one the camera
  // is expected to chase, and the small model size of 4 lets the test see the lower limit of the
  // chase distance.
  create_frame(nullptr, &v->frame, "mass_frame");
  create_frame(v->frame, &v->model_frame, "body_frame");
  create_frame(v->model_frame, &v->view_frame, "view_frame");
  v->model_size = 4;
  return true;
}

TEST_F(building_test, next_makes_the_vehicle_the_own_one_under_the_camera_and_opens_the_components_page) {
  component("components", "body_hull");
  // The services are shared by the whole program, so they are kept here and put back at the end of
  // the test.
  scene_services saved = g_scene_services;
  g_scene_services.load_vehicle = load_frames_only;
  // The camera's place and heading are set before the page opens, as the new vehicle is expected
  // to take both: x 30, z -40 and heading 1.
  g_scene.reset_transform();
  g_scene.set_position(30, 5, -40);
  g_scene.set_rotation(1.0f, 0, 0);
  g_scene.update_world();
  const int32_t indexed = g_world.vehicle_index_count;
  open(new_vehicle_page);
  gui_window* types = page->child_slot(0, 0);
  types->select_list_item(10);
  gui_driver::find(*page, rk_edit)->set_text("Skiff");
  // Zeroed so that the 37 checked after the click can only have been set by it.
  g_overlay.gui_command = 0;
  click("Next >>");
  EXPECT_FALSE(page->open) << "the page closed";
  // The page has closed itself, so the fixture must not go on using it.
  page = nullptr;
  EXPECT_EQ(g_overlay.gui_command, 37);
  EXPECT_EQ(g_world.vehicle_index_count, indexed + 1);
  ASSERT_EQ(g_scene.vehicle_count, 1);
  vehicle* v = g_scene.vehicles[0];
  EXPECT_EQ(g_scene.own_vehicle, v);
  EXPECT_EQ(g_scene.target, v->view_frame) << "chased";
  EXPECT_FLOAT_EQ(g_scene.chase_distance, 10) << "at least 10 m";
  EXPECT_NEAR(v->frame->world_x(), 30, 1e-3);
  EXPECT_NEAR(v->frame->world_z(), -40, 1e-3);
  EXPECT_NEAR(frame_heading(v->frame), 1.0f, 1e-3) << "heading where the camera looked";
  EXPECT_EQ(file("vehicles/Skiff/vehicle.cfg"), "// user generated vehicle\n\nboat\t[type]\n");
  // The scene's pointers to the vehicle are cleared before it is deleted, so that none is left
  // dangling. The count, the index, the services and the camera's look are then put back too,
  // since they outlive the test.
  g_scene.own_vehicle = nullptr;
  g_scene.target = nullptr;
  delete v;
  g_scene.vehicles[0] = nullptr;
  g_scene.vehicle_count = 0;
  g_world.vehicle_index_count = indexed;
  g_scene_services = saved;
  g_scene.reset_transform();
  g_scene.update_world();
  g_scene.look_pitch = g_scene.look_heading = 0;
  g_scene.pointer.look_pitch = g_scene.pointer.look_heading = 0;
  g_scene.pointer.commit_look();
}

TEST_F(building_test, a_refused_name_keeps_the_page_open_with_a_notice) {
  component("components", "body_hull");
  write_cfg("Launch", "boat\t[type]\n");
  open(new_vehicle_page);
  gui_driver::find(*page, rk_edit)->set_text("Launch");
  // With the command at 0 beforehand, a 0 after the click shows that the refusal led to no other
  // page.
  g_overlay.gui_command = 0;
  click("Next >>");
  EXPECT_TRUE(page->open);
  EXPECT_EQ(g_overlay.gui_command, 0);
  EXPECT_STREQ(g_overlay.message_text, "Vehicle [Launch] already exists");
}

// ---------------------------------------------------------------- components

class components_page_test : public building_test {
 protected:
  // The boat gets a hierarchy over its model frame and becomes the own vehicle, the one the
  // components page works on, before a test opens the page.
  void SetUp() override {
    building_test::SetUp();
    boat = built_vehicle("Launch", "boat [type]\n");
    ASSERT_EQ(create_hierarchy(boat->model_frame, &boat->model), S_OK);
    own(boat.get());
  }
  // The fixture's own teardown runs while the boat still exists; the boat is freed last.
  void TearDown() override {
    building_test::TearDown();
    g_world.components_window_open = 0;
    boat.reset();
  }
  gui_window* types() const { return page->child_slot(0, 0); }
  gui_window* available() const { return page->child_slot(0, 1); }
  gui_window* existing() const { return page->child_slot(0, 2); }
  // The sliders follow the three lists among the page's children, so axis 0, the x axis, is child
  // 3.
  gui_window* slider(int32_t axis) const { return page->child_slot(0, 3 + axis); }
  std::unique_ptr<vehicle> boat;
};

// The type is matched without regard to case, "Wing" finding "wing_main", and a name present in
// both the common folder and the vehicle's own is listed once for each.
TEST_F(components_page_test, a_type_lists_the_names_that_contain_it_from_both_folders) {
  component("components", "wing_main");
  component("components", "body_hull");
  component("vehicles\\Launch\\components", "wing_main");
  component("vehicles\\Launch\\components", "tail_fin");
  std::vector<std::string> wings = component_type_rows("Wing", "Launch");
  EXPECT_EQ(wings, (std::vector<std::string>{"wing_main", "wing_main"})) << "listed twice";
  EXPECT_EQ(component_type_rows("All Types", "Launch").size(), 4u);
  open(vehicle_components_page);
  EXPECT_EQ(list_rows(*available()).size(), 4u) << "All Types listed at once";
  // Row 3 of the type list is the one for wings, so the list must equal the rows asked for
  // directly above.
  press_row(types(), 3);
  EXPECT_EQ(list_rows(*available()), wings);
}

TEST_F(components_page_test, add_and_remove_show_in_the_rows_of_the_next_frame) {
  component("components", "wing_main");
  open(vehicle_components_page);
  frame();
  EXPECT_TRUE(list_rows(*existing()).empty());
  EXPECT_EQ(g_world.components_window_open, 1);
  press_row(available(), 0);
  click("Add Comp");
  ASSERT_EQ(boat->component_count, 1);
  // The list of existing components is filled anew as a frame runs, not by the click, so a frame
  // has to pass before its rows are read.
  frame();
  EXPECT_EQ(list_rows(*existing()), std::vector<std::string>{"wing_main"});
  EXPECT_EQ(existing()->selected_list_index(), 0);
  // selected_component counts from 1 while the list counts from 0, so row 0 goes with component 1.
  EXPECT_EQ(boat->selected_component, 1);

  // A full slider moves the component one unit a frame; released, it rests.
  slider(0)->set_slider_value(255);
  frame();
  EXPECT_NEAR(boat->components[0]->local_x(), 1.0f, 1e-4);
  frame();
  EXPECT_NEAR(boat->components[0]->local_x(), 2.0f, 1e-4);
  EXPECT_NE(gui_driver::find(*page, rk_label, "[x] = 2.00   [y] = 0.00   [z] = 0.00"), nullptr);
  // Stands for the release of the slider: it springs back to 127.5, the middle of 0 to 255, where
  // it moves nothing, so the component is still at 2.0 a frame later.
  page->handler(page, event_child_changed);
  EXPECT_FLOAT_EQ(slider(0)->slider_value(), 127.5f);
  frame();
  EXPECT_NEAR(boat->components[0]->local_x(), 2.0f, 1e-4);

  click("Remove Comp");
  EXPECT_EQ(boat->component_count, 0);
  frame();
  EXPECT_TRUE(list_rows(*existing()).empty());
  page->close();
  page = nullptr;
  EXPECT_EQ(g_world.components_window_open, 0) << "the overlay goes with the page";
}

TEST_F(components_page_test, save_without_components_deletes_the_file_and_load_without_it_changes_nothing) {
  component("components", "wing_main");
  // Written after the boat was built, so the boat itself has no component although the file names
  // one. Saving goes by the vehicle and deletes the file.
  folder.write("vehicles/Launch/components.cfg", "// vehicle components file\n\nwing_main\n");
  open(vehicle_components_page);
  frame();
  click("Save Vehicle");
  EXPECT_FALSE(folder.exists("vehicles/Launch/components.cfg"));
  boat->add_component("wing_main", 0, 0, 0);
  std::string why;
  // The file is gone by now, so the reload fails, gives a reason and leaves the component just
  // added in place.
  EXPECT_FALSE(reload_vehicle_components(&why));
  EXPECT_EQ(boat->component_count, 1) << "the vehicle keeps its components";
  EXPECT_FALSE(why.empty());
  // remove_component takes the selected component, counted from 1, so the selection is set first.
  boat->selected_component = 1;
  boat->remove_component();
}

TEST_F(components_page_test, save_vehicle_tells_the_status_line_what_it_wrote) {
  component("components", "wing_main");
  open(vehicle_components_page);
  frame();
  press_row(available(), 0);
  click("Add Comp");
  ASSERT_EQ(boat->component_count, 1);
  frame();
  // A folder standing where a file goes makes that file fail to write.
  const struct {
    const char* in_the_way;
    const char* status;
  } cases[] = {{nullptr, "Vehicle saved"},
               {"vehicles/Launch/vehicle.jpg", "Vehicle saved, vehicle.jpg could not be written"},
               {"vehicles/Launch/components.cfg", "components.cfg could not be written"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    // What the last round wrote is removed first, as a folder cannot be made where a file of that
    // name stands. Removing a path that does not exist is no error.
    std::filesystem::remove(folder.path() + "/vehicles/Launch/components.cfg");
    std::filesystem::remove(folder.path() + "/vehicles/Launch/vehicle.jpg");
    if (c.in_the_way) folder.make_folder(c.in_the_way);
    g_world.set_status_text("");
    click("Save Vehicle");
    EXPECT_STREQ(g_world.status_text, c.status);
    if (!c.in_the_way) {
      EXPECT_EQ(file("vehicles/Launch/components.cfg"),
                "// vehicle components file\n// component name, x, y, z\n\nwing_main\t0.00\t0.00\t0.00\n");
      EXPECT_TRUE(folder.exists("vehicles/Launch/vehicle.jpg"));
    }
    // Takes the blocking folder away, so after the last round neither a file nor a folder named
    // components.cfg is left and the load below has nothing to read.
    if (c.in_the_way) std::filesystem::remove(folder.path() + "/" + c.in_the_way);
  }
  // Load Vehicle without the file says so and keeps the component.
  g_world.set_status_text("");
  click("Load Vehicle");
  EXPECT_STREQ(g_world.status_text, "components.cfg could not be read, the vehicle is unchanged");
  EXPECT_EQ(boat->component_count, 1);
  boat->selected_component = 1;
  boat->remove_component();
}

// ---------------------------------------------------------------- panel

class panel_page_test : public building_test {
 protected:
  void SetUp() override {
    building_test::SetUp();
    boat = built_vehicle("Launch", "boat [type]\n");
    own(boat.get());
  }
  void TearDown() override {
    // The page put the camera into the cockpit.
    if (g_scene.parent) g_scene.detach();
    // The target may be a frame of the boat, so it is cleared before the boat is freed.
    g_scene.target = nullptr;
    building_test::TearDown();
    boat.reset();
  }
  // The common panel "deck" attached as loading does, with the
  // instruments added.
  void give_panel(const std::vector<std::string>& instruments) {
    // The file lists no instruments; those a test asks for are added to the attached panel
    // afterwards and exist in memory only until it is saved.
    folder.write("panels/deck/panel.cfg", "0\t[xpos]\n0\t[ypos]\n0\t[zpos]\n1\t[scale]\n0\t[instruments]\n\n");
    std::snprintf(boat->panel_name, sizeof boat->panel_name, "deck");
    boat->panel_scale = 1;
    boat->attach_panel(0, 0, 0);
    ASSERT_NE(boat->panel, nullptr);
    for (const std::string& i : instruments) boat->panel->add_instrument(i.c_str());
    ASSERT_EQ(boat->panel->instrument_count, static_cast<int32_t>(instruments.size()));
  }
  gui_window* instruments() const { return page->child_slot(0, 0); }
  gui_window* placement() const { return page->child_slot(0, 1); }
  std::unique_ptr<vehicle> boat;
};

TEST_F(panel_page_test, a_vehicle_without_a_panel_shows_the_help_rows_and_save_creates_one) {
  open(panel_design_page);
  frame();
  EXPECT_EQ(list_rows(*instruments()), (std::vector<std::string>{"No panel found", "", "Vehicle has no panel",
                                                                    "to create a new panel", "press Save Panel."}));
  click("Save Panel");
  EXPECT_STREQ(g_overlay.message_text, "Ok to create panel [new_panel]");
  // The first number says which question is answered: 6 creates a panel, 5 saves one, 2 adds an
  // instrument and 3 deletes one.
  answer(6, true);
  EXPECT_EQ(file("vehicles/Launch/panels/new_panel/panel.cfg"),
            "0\t[xpos]\n0\t[ypos]\n0\t[zpos]\n1\t[scale]\n0\t[instruments]\n\n");
  const std::string cfg = file("vehicles/Launch/vehicle.cfg");
  EXPECT_NE(cfg.find("\nnew_panel\t[panel_name]\n0\t[panel_x]\n0\t[panel_y]\n1\t[panel_z]\n0.1\t[panel_scale]\n"
                     "0\t[panel_alfa]\n0\t[panel_beta]\n0\t[panel_gama]\n\n"),
            std::string::npos)
      << cfg;
  ASSERT_NE(boat->panel, nullptr);
  // The 1 comes from the [panel_z] line just appended, so the panel was attached with the
  // placement that was written.
  EXPECT_FLOAT_EQ(boat->panel->z, 1);
  EXPECT_STREQ(status()->get_text(), "Panel created");
  // A later preferences save keeps the appended keys.
  ASSERT_TRUE(write_vehicle_cfg(*boat, true));
  EXPECT_NE(file("vehicles/Launch/vehicle.cfg").find("new_panel\t[panel_name]"), std::string::npos);
}

TEST_F(panel_page_test, a_panel_that_cannot_be_created_says_which_file_failed) {
  // Kept to show that a failed panel.cfg leaves vehicle.cfg as it was: the panel file is written
  // first and the keys are appended only after it.
  const std::string cfg = file("vehicles/Launch/vehicle.cfg");
  open(panel_design_page);
  frame();
  // A folder where panel.cfg goes: nothing is appended, no panel made.
  folder.make_folder("vehicles/Launch/panels/new_panel/panel.cfg");
  click("Save Panel");
  answer(6, true);
  EXPECT_STREQ(status()->get_text(), "panel.cfg could not be written");
  EXPECT_EQ(file("vehicles/Launch/vehicle.cfg"), cfg);
  EXPECT_EQ(boat->panel, nullptr);
  // With the folder gone panel.cfg can be written, so the second attempt gets as far as
  // vehicle.cfg and fails there.
  std::filesystem::remove(folder.path() + "/vehicles/Launch/panels/new_panel/panel.cfg");
  // Without a vehicle.cfg to append to.
  std::filesystem::remove(folder.path() + "/vehicles/Launch/vehicle.cfg");
  frame();
  click("Save Panel");
  answer(6, true);
  EXPECT_STREQ(status()->get_text(), "vehicle.cfg could not be read");
  EXPECT_EQ(boat->panel, nullptr);
}

TEST_F(panel_page_test, save_panel_tells_where_it_saved_or_that_it_could_not) {
  give_panel({"dgmap"});
  open(panel_design_page);
  frame();
  click("Save Panel");
  answer(5, true);
  EXPECT_STREQ(status()->get_text(), "Panel saved in panels\\deck");
  std::filesystem::remove(folder.path() + "/panels/deck/panel.cfg");
  // A folder in the file's place makes the write fail, while the save still aims at the same panel
  // folder.
  folder.make_folder("panels/deck/panel.cfg");
  frame();
  click("Save Panel");
  answer(5, true);
  EXPECT_STREQ(status()->get_text(), "Panel could not be saved in panels\\deck");
}

TEST_F(panel_page_test, placement_rows_apply_and_a_scale_not_above_zero_is_refused) {
  give_panel({"dggps"});
  open(panel_design_page);
  frame();
  const std::vector<std::string> rows = list_rows(*instruments());
  // The instruments of the panel come first, then an empty row, then the kinds that can be added,
  // here from row 2 on.
  ASSERT_GE(rows.size(), 15u);
  EXPECT_EQ(rows[0], "dggps");
  EXPECT_EQ(rows[1], "");
  EXPECT_EQ(rows[2], "[New] dgmap");
  EXPECT_EQ(rows[14], "[New] dgconn");
  press_row(instruments(), 0);
  EXPECT_EQ(list_rows(*placement()),
            (std::vector<std::string>{"[xpos] = 0.00", "[ypos] = 0.00", "[zpos] = 0.00", "[alfa] = 0.00",
                                      "[beta] = 0.00", "[gama] = 0.00", "[scale] = 1.00"}));
  instrument* in = boat->panel->instruments[0];
  ASSERT_NE(in->frame, nullptr);
  // Pairs each placement row with the member it must change, so that a row setting the wrong field
  // is caught. The bracketed name picks the field; the number in the row is only the value shown.
  const struct {
    const char* row;
    float value;
    float instrument::*field;
  } cases[] = {{"[xpos] = 0.00", 0.5f, &instrument::x},   {"[ypos] = 0.00", -0.25f, &instrument::y},
               {"[zpos] = 0.00", 2, &instrument::z},      {"[alfa] = 0.00", 0.1f, &instrument::alfa},
               {"[beta] = 0.00", 0.2f, &instrument::beta}, {"[gama] = 0.00", 0.3f, &instrument::gama}};
  for (const auto& c : cases) {
    EXPECT_TRUE(apply_instrument_position(0, c.row, c.value)) << c.row;
    EXPECT_FLOAT_EQ(in->*c.field, c.value) << c.row;
  }
  EXPECT_NEAR(in->frame->local_x(), 0.5f, 1e-5);
  EXPECT_NEAR(in->frame->local_z(), 2.0f, 1e-5);
  const float motion = in->motion_scale;
  EXPECT_TRUE(apply_instrument_position(0, "[scale] = 1.00", 2));
  EXPECT_FLOAT_EQ(in->scale, 2);
  EXPECT_FLOAT_EQ(in->motion_scale, 2 * motion) << "the display scale doubles with it";
  // None of these is a usable scale. NaN needs care because every ordered comparison with it is
  // false, so a test for "zero or less" alone would let it through.
  for (float bad : {0.0f, -1.0f, INFINITY, NAN}) EXPECT_FALSE(apply_instrument_position(0, "[scale] = 2.00", bad));
  EXPECT_FLOAT_EQ(in->scale, 2);
  EXPECT_FALSE(apply_instrument_position(1, "[xpos] = 0.00", 1)) << "no such instrument";
  // The rows show the placement as it was when the instrument was chosen.
  press_row(instruments(), 0);
  press_row(placement(), 0);
  EXPECT_STREQ(gui_driver::find(*page, rk_edit)->get_text(), "0.50");
  gui_driver::find(*page, rk_edit)->set_text("abc");
  click("Apply");
  EXPECT_FLOAT_EQ(in->x, 0.5f) << "a text without a number changes nothing";
}

TEST_F(panel_page_test, add_and_delete_ask_and_act_and_save_goes_to_the_panel_folder) {
  give_panel({"dgmap"});
  boat->view_frame->set_position(0.5f, 1.5f, 2.0f);
  // Brings the world positions up to date after the helm was moved, as the new instrument is
  // placed from them.
  boat->frame->update_world();
  open(panel_design_page);
  frame();
  // Row 0 is dgmap, row 1 is empty and the kinds to add begin at row 2, which makes row 3 dggps.
  press_row(instruments(), 3);  // [New] dggps
  click("Add Instrument");
  EXPECT_STREQ(g_overlay.message_text, "Ok to add instrument [dggps]");
  answer(2, true);
  ASSERT_EQ(boat->panel->instrument_count, 2);
  EXPECT_STREQ(boat->panel->instruments[1]->name, "dggps");
  const instrument* added = boat->panel->instruments[1];
  // The panel sits unturned at the vehicle's origin, so the panel's axes
  // are the world's; the helm sits on a frame of its own within the hull.
  const vec3 helm = boat->view_frame->world_position();
  EXPECT_NEAR(added->x, helm.x, 1e-4) << "one unit ahead of the helm";
  EXPECT_NEAR(added->y, helm.y, 1e-4);
  EXPECT_NEAR(added->z, helm.z + 1.0f, 1e-4);
  EXPECT_NEAR(helm.x, 0.5f, 1e-4);
  // A full panel takes no more.
  boat->panel->instrument_count = panel_instrument_capacity;
  EXPECT_FALSE(add_panel_instrument("dggps"));
  boat->panel->instrument_count = 2;
  frame();
  EXPECT_EQ(list_rows(*instruments())[1], "dggps");
  press_row(instruments(), 1);
  click("Delete Instrument");
  EXPECT_STREQ(g_overlay.message_text, "Ok to delete intrument [dggps]");
  answer(3, true);
  EXPECT_EQ(boat->panel->instrument_count, 1);

  // The common panel is written when the vehicle has no copy of its own;
  // the vehicle's own copy when it has one.
  EXPECT_EQ(panel_save_folder("Launch", "deck"), "panels\\deck");
  folder.make_folder("vehicles/Launch/panels/deck");
  EXPECT_EQ(panel_save_folder("Launch", "deck"), "vehicles\\Launch\\panels\\deck");
  EXPECT_EQ(panel_save_folder("Launch", "fresh"), "vehicles\\Launch\\panels\\fresh");
  EXPECT_TRUE(folder.exists("vehicles/Launch/panels/fresh")) << "made when neither exists";
  // A name that would lead out of the panels folder gives an empty path instead of a folder.
  EXPECT_EQ(panel_save_folder("Launch", ".."), "");
  frame();
  // The vehicle has had its own "deck" folder since the check above, so this save goes there and
  // not into the common panel.
  click("Save Panel");
  EXPECT_STREQ(g_overlay.message_text, "Ok to save panel [deck]");
  answer(5, true);
  EXPECT_NE(file("vehicles/Launch/panels/deck/panel.cfg").find("dgmap"), std::string::npos);
}

}  // namespace
