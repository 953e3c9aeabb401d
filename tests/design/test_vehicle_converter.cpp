/*
 * Turns folders of older vehicle files into vehicle.cfg, parts.cfg and readme.txt through
 * convert_vehicle_cfg and compares the written text exactly. write_older empties vehicles/Kite
 * before each case, so an output found there comes from that case alone. Success is also read from
 * two shared records: the vehicle index count in g_world, which a conversion raises by one, and
 * the log, which keeps growing unless a test clears it. Further tests reach the converter through
 * index_vehicles, have a bitmap turned into a jpg, and block inputs or outputs to show that a
 * failure leaves no output behind.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/globals.h"
#include "design/importer.h"
#include "platform/fs/fs.h"
#include "platform/image/image.h"
#include "support_importer.h"

namespace {

// Heads each converted vehicle.cfg, blank line included; the cases list only what follows it.
constexpr const char* saved_line = "Automatically saved configuration file for Kite\n\n";

struct older_file {
  const char* name;
  std::string text;
};

// One folder of older files with the exact text of the three outputs; what names the case when a
// comparison fails.
struct conversion_case {
  const char* what;
  std::vector<older_file> files;
  std::string vehicle;  // vehicle.cfg after its first line
  std::string parts;
  std::string readme;
};

class vehicle_converter_test : public importer_test {
 protected:
  // The folder is deleted first, so no output or older file of an earlier case can be picked up.
  // An empty list leaves no Kite folder.
  void write_older(const std::vector<older_file>& files) {
    fs_remove_tree(folder.path() + "/vehicles/Kite");
    for (const older_file& f : files) folder.write(std::string("vehicles/Kite/") + f.name, f.text);
  }
};

TEST_F(vehicle_converter_test, older_entries_give_current_lines) {
  // Twelve values, four for each of three wheels. They go to parts.cfg while the mass entry behind
  // them goes to vehicle.cfg, so reading must resume right after the twelfth.
  const std::string wheel_entries =
      "1 [wheel_x]\n2 [wheel_y]\n3 [wheel_z]\n4 [wheel_r]\n"
      "5 [wheel_x]\n6 [wheel_y]\n7 [wheel_z]\n8 [wheel_r]\n"
      "9 [wheel_x]\n10 [wheel_y]\n11 [wheel_z]\n12 [wheel_r]\n";
  // Boat sizes change from feet to metres: 40 * 0.3048 = 12.19 and 8 * 0.3048 = 2.44. boat_cgy is
  // half the height, 1.22, negative for the boat of 40 and positive for the one of 60. Entries are
  // handled in file order, so a height that comes before its length of 60 still gets -1.22. In the
  // same way has_engine decides whether a later hp becomes max_thrust or motor_hp. Equal panel
  // direction parts give a quarter of pi, 0.79.
  const conversion_case cases[] = {
      {"plane before boat",
       {{"boat.cfg", "40 boat_length\n"}, {"plane.cfg", "1 [glider_type]\n"}},
       "airplane\t[type]\n",
       "",
       ""},
      {"no glider type", {{"plane.cfg", "500 [MASS]\n"}}, "500.00\t[mass]\n", "", ""},
      {"glider types",
       {{"plane.cfg", "0 [glider_type]\n2 [glider_type]\n3 [glider_type]\n"}},
       "trike\t[type]\nparaplane\t[type]\n",
       "",
       ""},
      {"short boat",
       {{"boat.cfg", "40 boat_length\n8 boat_alt\n"}},
       "boat\t[type]\n0.3048\t[scale_factor]\n12.19\t[boat_length]\n2.44\t[boat_alt]\n-1.22\t[boat_cgy]\n",
       "",
       ""},
      {"long boat",
       {{"boat.cfg", "60 boat_lenght\n8 boat_alt\n"}},
       "boat\t[type]\n0.3048\t[scale_factor]\n18.29\t[boat_length]\n2.44\t[boat_alt]\n1.22\t[boat_cgy]\n",
       "",
       ""},
      {"height before length",
       {{"boat.cfg", "8 boat_alt\n60 boat_length\n"}},
       "boat\t[type]\n0.3048\t[scale_factor]\n2.44\t[boat_alt]\n-1.22\t[boat_cgy]\n18.29\t[boat_length]\n",
       "",
       ""},
      {"jet engine",
       {{"plane.cfg", "2 [has_engine]\n500 [hp]\n2 [eng_type]\n"}},
       "1\t[has_engine]\njet\t[engine_type]\n500.00\t[max_thrust]\njet\t\t\t[engine_type]\n",
       "",
       ""},
      {"piston engine",
       {{"plane.cfg", "1 [has_engine]\n500 [hp]\n1 [eng_type]\n"}},
       "1.00\t[has_engine]\n500.00\t[motor_hp]\nprop\t\t[engine_type]\n",
       "",
       ""},
      {"rocket engine",
       {{"plane.cfg", "3 [has_engine]\n900 [hp]\n"}},
       "1\t[has_engine]\nrocket\t[engine_type]\n900.00\t[max_thrust]\n",
       "",
       ""},
      {"skids", {{"plane.cfg", "0.3 [lg_kf]\n0.2 [lg_kf]\n"}}, "1\t[has_skids]\n", "", ""},
      {"three wheels",
       {{"plane.cfg", "3 [n_wheels]\n" + wheel_entries + "100 [mass]\n"}},
       "100.00\t[mass]\n",
       "3\t[n_wheels]\n1\t[wheel_x]\n2\t[wheel_y]\n3\t[wheel_z]\n4\t[wheel_r]\n5\t[wheel_x]\n6\t[wheel_y]\n"
       "7\t[wheel_z]\n8\t[wheel_r]\n9\t[wheel_x]\n10\t[wheel_y]\n11\t[wheel_z]\n12\t[wheel_r]\n",
       ""},
      {"wheels past the end", {{"plane.cfg", "1e9 [n_wheels]\n1 [wheel_x]\n"}}, "", "1e9\t[n_wheels]\n1\t[wheel_x]\n", ""},
      {"sails separate twice",
       {{"boat.cfg", "2.5 sails_separate\n1.5 rudder_x\n"}},
       "boat\t[type]\n0.3048\t[scale_factor]\n",
       "2.50\t[sails_separate]\n2.50\t[sails_separate]\n1.50\t[rudder_x]\n",
       ""},
      {"panel direction",
       {{"boat.cfg", "1 panel_dy\n0 panel_dz\n1 panel_dx\n5 panel_dx\n"}},
       "boat\t[type]\n0.3048\t[scale_factor]\n-0.79\t[panel_alfa]\n0.79\t[panel_beta]\n",
       "",
       ""},
      {"panel of no direction",
       {{"boat.cfg", "0 panel_dx\n0 panel_dy\n0 panel_dz\n"}},
       "boat\t[type]\n0.3048\t[scale_factor]\n",
       "",
       ""},
      {"panel names",
       {{"plane.cfg", "../panels [panel]\nmain [panel_name]\nsub/dash [panel_name]\n"}},
       "main\t[panel_name]\n",
       "",
       ""},
      {"boat panels",
       {{"boat.cfg", "a\\b panel_name\n3 panel_number\n1 has_elevator\n"}},
       "boat\t[type]\n0.3048\t[scale_factor]\npanel_3\t[panel_name]\nsubmarine\t[type]\n",
       "",
       ""},
      {"long words",
       {{"plane.cfg", "1 [" + std::string(130, 'k') + "]\n" + std::string(120, '9') + " [mass]\n100 [mass]\n"}},
       "100.00\t[mass]\n",
       "",
       ""},
      {"readme after a value",
       {{"plane.cfg", "100 [mass]\n@ Readme for the kite\nsecond line\n"}},
       "100.00\t[mass]\n",
       "",
       "Readme for the kite\nsecond line\n"},
      {"readme after a key", {{"plane.cfg", "1 @about this\nline\n"}}, "", "", " this\nline\n"},
      {"struts", {{"heli.cfg", "0.5 [x_st]\n2 [r_blade]\n"}}, "helicopter\t[type]\n2.00\t[rotor_radius]\n", "0.5\t[x_st]\n", ""},
      {"gyro", {{"gyro.cfg", "3 [spn_w]\n"}}, "autogyro\t[type]\n3.00\t[wing_span]\n0.30\t[main_gear_x]\n", "", ""},
      {"car", {{"car.cfg", "-2 [sink_max]\n"}}, "automobile\t[type]\n2.00\t[sink_max]\n", "", ""},
      {"balloon before car", {{"car.cfg", "-2 [sink_max]\n"}, {"balloon.cfg", ""}}, "balloon\t[type]\n", "", ""},
  };
  for (const conversion_case& c : cases) {
    write_older(c.files);
    // Set to zero so that the count of 1 below belongs to this conversion.
    g_world.vehicle_index_count = 0;
    convert_vehicle_cfg(g_world, "Kite");
    EXPECT_EQ(folder.read("vehicles/Kite/vehicle.cfg"), saved_line + c.vehicle) << c.what;
    EXPECT_EQ(folder.read("vehicles/Kite/parts.cfg"), c.parts) << c.what;
    EXPECT_EQ(folder.read("vehicles/Kite/readme.txt"), c.readme) << c.what;
    EXPECT_EQ(g_world.vehicle_index_count, 1) << c.what;
  }
  // The log is not cleared between cases, so both counts run over the whole table. The three
  // dropped names are those with a path separator.
  EXPECT_GE(log_count("dropped the panel name"), 3);
  // Both come from the long words case, a key of 130 letters and a value of 120 digits; the mass
  // entry after them still gets through.
  EXPECT_GE(log_count("skipped an entry with a word of 120 characters or more"), 2);
}

TEST_F(vehicle_converter_test, the_index_reads_the_type_of_the_converted_file) {
  struct type_case {
    const char* file;
    const char* text;
    // Code expected in vehicle_types. A boat with has_elevator gives 12 instead of 11, as the
    // converter writes a second type line, submarine, after the boat one.
    int32_t type;
  };
  // The index's own codes.
  const type_case cases[] = {
      {"plane.cfg", "1 [glider_type]\n", 5}, {"plane.cfg", "10 [mass]\n", 0}, {"gyro.cfg", "", 8},
      {"heli.cfg", "", 9},                   {"boat.cfg", "20 boat_length\n", 11}, {"boat.cfg", "1 has_elevator\n", 12},
      {"balloon.cfg", "", 13},                {"car.cfg", "", 10},
  };
  for (const type_case& c : cases) {
    // Replacing the folder also removes the vehicle.cfg made in the case before; with it in place
    // the scan would not convert again.
    write_older({{c.file, c.text}});
    // Ending the text at its first character empties the log, so the import line counted below is
    // from this scan.
    g_app.log_text[0] = 0;
    g_world.index_vehicles();
    ASSERT_EQ(g_world.vehicle_index_count, 1) << c.file << " " << c.text;
    EXPECT_STREQ(g_world.vehicle_names[0].data(), "Kite");
    EXPECT_EQ(g_world.vehicle_types[0], c.type) << c.file << " " << c.text;
    EXPECT_EQ(log_count("Inporting Vehicle Kite"), 1);
  }
  // The log is kept this time: a second scan finds vehicle.cfg in place and must not add another
  // import line.
  g_world.index_vehicles();
  EXPECT_EQ(g_world.vehicle_index_count, 1);
  EXPECT_EQ(log_count("Inporting Vehicle Kite"), 1) << "converted once";
}

TEST_F(vehicle_converter_test, the_older_picture_becomes_vehicle_jpg) {
  // An empty boat.cfg is enough to start a conversion. It comes before the picture because
  // write_older deletes the folder.
  write_older({{"boat.cfg", ""}});
  image picture;
  // Width and height differ, so a swap of the two would show in the sizes read back.
  ASSERT_EQ(image_create(picture, image_resource_type::texture, FMT_A8R8G8B8, 8, 4, 1, 1), S_OK);
  ASSERT_EQ(image_write_file((folder.path() + "/vehicles/Kite/glider.bmp").c_str(), picture, image_file_format::bmp),
            S_OK);
  convert_vehicle_cfg(g_world, "Kite");
  image_info info;
  ASSERT_EQ(image_info_from_file((folder.path() + "/vehicles/Kite/vehicle.jpg").c_str(), info), S_OK);
  EXPECT_EQ(info.file_format, image_file_format::jpg);
  EXPECT_EQ(info.width, 8u);
  EXPECT_EQ(info.height, 4u);
}

TEST_F(vehicle_converter_test, a_failed_conversion_leaves_no_file) {
  // The older file unreadable (a folder), an output that cannot be made, and
  // no older file at all.
  const char* blocked[] = {"plane.cfg", "parts.cfg", "readme.txt", nullptr};
  for (const char* b : blocked) {
    write_older({});
    // With an output blocked, a readable plane.cfg is needed, or the conversion would fail for
    // lack of input and the case would prove nothing.
    if (b && std::string(b) != "plane.cfg") folder.write("vehicles/Kite/plane.cfg", "100 [mass]\n");
    if (b) {
      // A folder that bears the file's name cannot be opened as a file, neither for reading nor
      // for writing.
      ASSERT_TRUE(fs_create_directories(folder.path() + "/vehicles/Kite/" + b));
    } else {
      // notes.cfg is not a name the converter takes as an older file, even though its entry is
      // valid.
      folder.write("vehicles/Kite/notes.cfg", "100 [mass]\n");
    }
    g_world.vehicle_index_count = 0;
    convert_vehicle_cfg(g_world, "Kite");
    EXPECT_FALSE(folder.exists("vehicles/Kite/vehicle.cfg")) << (b ? b : "none");
    EXPECT_EQ(g_world.vehicle_index_count, 0) << (b ? b : "none");
    // The blocked name itself exists as the folder made above. The other output must be gone, even
    // if it was written before the failure.
    for (const char* out : {"parts.cfg", "readme.txt"})
      EXPECT_TRUE(!folder.exists(std::string("vehicles/Kite/") + out) || (b && std::string(b) == out))
          << (b ? b : "none") << " " << out;
  }
  // The import line belongs to a finished conversion, so four failures leave none.
  EXPECT_EQ(log_count("Inporting Vehicle"), 0);
}

}  // namespace
