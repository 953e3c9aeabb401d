/*
 * Checks how a vehicle's elements.cfg is parsed into a tree of rigid bodies and written back. Most
 * tests put text on disk through read_tree, look at the resulting tree, then call write_elements
 * and either compare the file's text or read it into a second vehicle. Trees are compared by
 * expect_same_elements, which works on list positions and a table of fields because pointers
 * differ between vehicles. The flame settings are global and outlive a read, so the fixture resets
 * them before each test. Second copies go into folders of their own, since a later read_tree on
 * the same folder overwrites its file.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "app/globals.h"
#include "dynamics/rigid_body.h"
#include "effects/flame.h"
#include "platform/fs/fs.h"
#include "support_vehicle.h"
#include "vehicle/elements_file.h"

namespace {

// Every kind with every key the writer puts down for it, in the writer's
// order and form, with values that survive six significant digits. Words
// are written "value key" and turned into the file's tab form.
const char* const every_key_source = R"(body [element]
850 [mass]
1100 [i_xx]
1200 [i_yy]
1300 [i_zz]
0.11 [dx]
0.12 [dy]
0.13 [dz]

point [element]
1.1 [x]
-0.4 [y]
2.2 [z]
21000 [kt]
2100 [kd]
0.9 [kf]
0.02 [kw]
1100 [wkt]
1050 [wkd]
0.8 [wkf]
0.15 [wkw]
5100 [max_thrust]
5200 [max_float]
1.5 [max_land]
0.05 [radius]
nosew [control]

wheel [element]
-1.2 [x]
-0.6 [y]
-2.5 [z]
22000 [kt]
2200 [kd]
0.7 [kf]
0.03 [kw]
1200 [wkt]
1150 [wkd]
0.6 [wkf]
0.25 [wkw]
5300 [max_thrust]
5400 [max_float]
1.25 [max_land]
0.35 [radius]
brake [control]

bumper [element]
0 [x]
0.5 [y]
4 [z]
0.1 [alfa]
0.2 [beta]
0.3 [gama]
1 [full_bumper]
4000 [max_thrust]
0.7 [max_land]

wing [element]
2 [x]
1 [y]
0.5 [z]
0.05 [alfa]
-0.04 [beta]
0.06 [gama]
1 [positive_cl]
1 [is_hydro]
12 [wing_sur]
5.2 [wing_cla]
0.06 [wing_cd0]
0.07 [wing_cdi]
0.02 [wing_al0]
0.3 [wing_alm]
0.5 [prop_wash]
aileronl [control]

drag [element]
0 [x]
-0.2 [y]
0.1 [z]
2.5 [wing_sur]
0.4 [wing_cd0]
hull [control]

motor [element]
jetab [motor_type]
0 [x]
0.3 [y]
-3 [z]
0.02 [alfa]
0.03 [beta]
-0.05 [gama]
1800 [fuel_time]
7000 [rpm_max]
800 [rpm_min]
150 [motor_hp]
1.8 [prop_diam]
9000 [max_thrust]
2 [num_props]
0.8 [prop_wash]
vector [control]

trotor [element]
0.2 [x]
1.5 [y]
-6 [z]
0.12 [alfa]
0.13 [beta]
1.5 [gama]
3 [num_blades]
0.15 [c_blade]
0.9 [r_blade]
4.5 [wing_cla]
0.04 [wing_al0]
rudder [control]

frame [element]
0 [x]
1 [y]
-4 [z]
0.2 [alfa]
flap [control]

wing [element]
-1 [x]
0 [y]
0 [z]
3 [wing_sur]
5.5 [wing_cla]
0.05 [wing_cd0]
0.05 [wing_cdi]
0.01 [wing_al0]
0.25 [wing_alm]
flap [control]

mass [element]
0 [x]
0 [y]
0.5 [z]
75 [mass]

end [element]

cable [element]
0 [x]
-0.5 [y]
-4.5 [z]

hook [element]
0 [x]
-0.8 [y]
0.3 [z]

mrotor [element]
0 [x]
2.5 [y]
0 [z]
0.07 [alfa]
4 [num_blades]
900 [i_yy]
0.3 [c_blade]
5.5 [r_blade]
5.7 [wing_cla]
0.06 [wing_al0]
0.011 [wing_cd0]
0.021 [wing_cdi]
1 [rotor_powered]
1 [rotor_ccw]
2400 [fuel_time]
300 [motor_hp]
4000 [max_altitude]
mrotor [control]

balloon [element]
0 [x]
12 [y]
0 [z]
400 [wing_sur]
0.3 [wing_cd0]
80 [temp_gas]
2500 [volume]
1.5 [input_rate]
0.2 [output_rate]
1 [is_hot_air]
3600 [fuel_left]
ballast [control]

mass [element]
0.5 [x]
0 [y]
-1 [z]
90 [mass]

)";

// The fixture in the file's form: a tab between value and key.
std::string tabbed(const char* source) {
  std::string s = source;
  // Each pass handles one line: i stands at its start and end at its newline, and setting i to end
  // lets the loop's increment step onto the next line. Only the first space of a line becomes a
  // tab, so "850 [mass]" turns into 850, tab, [mass].
  for (size_t i = 0; i < s.size(); ++i) {
    const size_t end = s.find('\n', i);
    const size_t space = s.find(' ', i);
    // On an empty line the next space belongs to a later line and lies past end, so nothing is
    // replaced. On a last line without newline end is npos, which is larger than any position
    // found.
    if (space != std::string::npos && space < end) s[space] = '\t';
    if (end == std::string::npos) break;
    i = end;
  }
  return s;
}

// One row of the comparison table: a label for failure messages and a getter. The getters are
// lambdas without captures, so they convert to plain function pointers.
struct field {
  const char* name;
  float (*get)(const rigid_body&);
};
// The expression's own text becomes the label. The cast brings enums, flags and numbers to float,
// so one tolerance check can serve them all.
#define FIELD(expr) \
  { #expr, [](const rigid_body& e) { return static_cast<float>(e.expr); } }
// What is missing here goes unnoticed by expect_same_elements: an element's name and rho_gas, for
// example, are not in the table, and tests that care about them check them directly. A new key in
// the file format needs its field added here to be covered by the round trips.
const field fields[] = {
    FIELD(kind),        FIELD(control),     FIELD(mass),        FIELD(i_xx),       FIELD(i_yy),
    FIELD(i_zz),        FIELD(offset.x),    FIELD(offset.y),    FIELD(offset.z),   FIELD(local.m[3][0]),
    FIELD(local.m[3][1]), FIELD(local.m[3][2]), FIELD(pitch),   FIELD(yaw),        FIELD(roll),
    FIELD(kt),          FIELD(kd),          FIELD(kf),          FIELD(kw),         FIELD(wkt),
    FIELD(wkd),         FIELD(wkf),         FIELD(wkw),         FIELD(max_thrust), FIELD(max_float),
    FIELD(max_land),    FIELD(radius),      FIELD(on_object),   FIELD(positive_cl), FIELD(is_hydro),
    FIELD(wing_sur),    FIELD(wing_cla),    FIELD(wing_cd0),    FIELD(wing_cdi),   FIELD(wing_al0),
    FIELD(wing_alm),    FIELD(prop_wash),   FIELD(motor_type),  FIELD(num_props),  FIELD(fuel_time),
    FIELD(rpm_max),     FIELD(rpm_min),     FIELD(motor_hp),    FIELD(prop_diam),  FIELD(max_altitude),
    FIELD(rotor_powered), FIELD(rotor_ccw), FIELD(num_blades),  FIELD(r_blade),    FIELD(c_blade),
    FIELD(is_hot_air),  FIELD(input_rate),  FIELD(output_rate), FIELD(volume),     FIELD(temp_gas),
};
#undef FIELD

// Turns a pointer into a position that can be compared between two vehicles. Null and elements
// outside the list, such as the default cables, both give -1.
int index_in_list(const vehicle& v, const rigid_body* e) {
  for (int i = 0; i < v.element_count; ++i)
    if (v.element_list[static_cast<size_t>(i)] == e) return i;
  return -1;
}

// Both trees equal in shape (each element's parent by list position) and in
// every field, to six significant digits.
void expect_same_elements(const vehicle& a, const vehicle& b) {
  // The lists must be equally long before b is indexed by a's count. A failure here returns from
  // this helper only; the calling test goes on.
  ASSERT_EQ(a.element_count, b.element_count);
  for (int i = 0; i < a.element_count; ++i) {
    const rigid_body& x = *a.element_list[static_cast<size_t>(i)];
    const rigid_body& y = *b.element_list[static_cast<size_t>(i)];
    // Parents outside the list compare equal as -1 on both sides, so this checks the nesting among
    // the listed elements.
    EXPECT_EQ(index_in_list(a, x.parent), index_in_list(b, y.parent)) << "element " << i;
    for (const field& f : fields) {
      const float p = f.get(x), q = f.get(y);
      // The tolerance is relative above 1 and absolute below it: a kt of 21000 may differ by 0.21,
      // while a kw of 0.02 may differ by 0.00001.
      EXPECT_NEAR(p, q, 1e-5f * std::max(1.0f, std::fabs(p))) << "element " << i << " " << f.name;
    }
  }
}

// The tree as the writer puts it down.
std::string tree_text(const vehicle& v) {
  // Calls the writer directly and keeps its text in memory, without touching the disk. The root
  // has to be set before the walk starts, and here it is the same element the walk starts from.
  element_writer w;
  w.root = v.main_element;
  write_element(v.main_element, w);
  return w.text;
}

struct elements_file_test : vehicle_test {
  void SetUp() override {
    vehicle_test::SetUp();
    // A read leaves its flame settings behind for the next one, so without this reset a test's
    // flames would depend on which test ran before it.
    g_flame_settings = flame_settings{};
  }
  // A vehicle "Tree" with frames whose elements file is `text`, read.
  std::unique_ptr<vehicle> read_tree(const std::string& text, bool expect = true, const char* folder = "Tree") {
    write(std::string("vehicles/") + folder + "/elements.cfg", text);
    auto v = make(folder);
    give_frames(*v);
    // A wrong result is reported without stopping, so the caller gets the vehicle in either case
    // and must check for itself before using elements that may not have been made.
    EXPECT_EQ(v->read_elements(), expect);
    return v;
  }
  rigid_body* element(vehicle& v, int i) { return v.element_list[static_cast<size_t>(i)]; }
};

}  // namespace

TEST_F(elements_file_test, every_kind_and_key_reads_writes_and_reads_back_the_same) {
  const std::string fixture = tabbed(every_key_source);
  auto a = read_tree(fixture);
  // The fixture has seventeen blocks, but the end block only closes the sub-frame and makes no
  // element. Counting from the body at 0, the frame is 8, the wing and mass inside it are 9 and
  // 10, the cable is 11 and the hook 12.
  ASSERT_EQ(a->element_count, 16);
  EXPECT_EQ(a->tow_cable, element(*a, 11)) << "the file's own cable, no default one";
  EXPECT_EQ(a->hook_cable, element(*a, 12));
  a->write_elements();
  const std::string written = contents("vehicles/Tree/elements.cfg");
  // An exact text match, so it also pins the order of keys, the number format and the blank lines.
  // This is why the fixture must follow the writer's form to the letter.
  EXPECT_EQ(written, fixture);

  auto b = read_tree(written, true, "Copy");
  expect_same_elements(*a, *b);
  EXPECT_EQ(element(*b, 10)->parent, element(*b, 8)) << "the mass stays inside the sub-frame";
  EXPECT_EQ(element(*b, 11)->parent, b->main_element) << "the end line closed it";
}

// The mass block serves as the probe: its parent shows whether the frame was still open when the
// block was read. In the third sample it comes before the frame, so it belongs to the body
// although the frame is never closed.
TEST_F(elements_file_test, a_subframe_without_end_line_holds_what_follows) {
  struct sample {
    const char* name;
    const char* text;
    bool mass_in_frame;
  };
  const sample samples[] = {
      {"no end line", "body\t[element]\nframe\t[element]\nwing\t[element]\nwing\t[element]\nmass\t[element]\n", true},
      {"end line", "body\t[element]\nframe\t[element]\nwing\t[element]\nwing\t[element]\nend\t[element]\nmass\t[element]\n",
       false},
      {"end of the file inside the frame", "body\t[element]\nmass\t[element]\nframe\t[element]\nwing\t[element]\n", false},
  };
  for (const sample& s : samples) {
    SCOPED_TRACE(s.name);
    // With lines of its own the tree gets no default ones, which a written
    // file would list.
    std::string text = s.text;
    // The insertion point is just after the body line, at index 15, so both lines hang on the body
    // and come before any frame is opened.
    text.insert(text.find('\n') + 1, "cable\t[element]\nhook\t[element]\n");
    auto v = read_tree(text);
    rigid_body* f = nullptr;
    rigid_body* m = nullptr;
    for (int i = 0; i < v->element_count; ++i) {
      if (element(*v, i)->kind == element_frame) f = element(*v, i);
      if (element(*v, i)->kind == element_mass) m = element(*v, i);
    }
    // Both are dereferenced or compared below, so the test stops here if either was not found.
    ASSERT_TRUE(f && m);
    EXPECT_EQ(m->parent, s.mass_in_frame ? f : v->main_element);
    // Written and read back, the shape stays.
    v->write_elements();
    const std::string written = contents("vehicles/Tree/elements.cfg");
    auto w = read_tree(written, true, "Again");
    expect_same_elements(*v, *w);
  }
}

// Two blocks give a count of two even though the vehicle ends up with four elements, because the
// default cables are attached to the body without being listed. Code that walks element_list
// therefore does not meet them.
TEST_F(elements_file_test, a_body_of_850_kg_and_a_wheel_get_the_default_cables_outside_the_list) {
  auto v = read_tree("body\t[element]\n850\t[mass]\n\nwheel\t[element]\n-1\t[y]\n");
  EXPECT_EQ(v->element_count, 2);
  ASSERT_NE(v->main_element, nullptr);
  EXPECT_FLOAT_EQ(v->main_element->mass, 850);
  // The vehicle's own mass is a total set after the blocks are read. It equals the body's 850, so
  // the wheel adds nothing to it.
  EXPECT_FLOAT_EQ(v->mass, 850) << "classified";
  EXPECT_EQ(element(*v, 1)->kind, element_wheel);
  EXPECT_EQ(element(*v, 1)->parent, v->main_element);
  ASSERT_NE(v->tow_cable, nullptr);
  ASSERT_NE(v->hook_cable, nullptr);
  EXPECT_STREQ(v->tow_cable->name, "tow_cable");
  EXPECT_STREQ(v->hook_cable->name, "hook_cable");
  EXPECT_EQ(v->tow_cable->parent, v->main_element);
  EXPECT_EQ(index_in_list(*v, v->tow_cable), -1);
  EXPECT_EQ(index_in_list(*v, v->hook_cable), -1);
}

// Matching is by substring and ignores case, and the whole word in lower case becomes the
// element's name. "pointwing" holds two kinds and comes out as a point, so point is tried before
// wing. "endplate" contains "end" and so makes nothing, as does "rudder", which names no kind.
TEST_F(elements_file_test, block_words_are_found_by_the_first_kind_they_contain) {
  struct sample {
    const char* word;
    int32_t kind;  // element_end: nothing made
    const char* name;
  };
  const sample samples[] = {
      {"Wing", element_wing, "wing"},         {"leftwing", element_wing, "leftwing"},
      {"pointwing", element_point, "pointwing"}, {"frontwheel", element_wheel, "frontwheel"},
      {"rudder", element_end, ""},            {"endplate", element_end, ""},
  };
  for (const sample& s : samples) {
    SCOPED_TRACE(s.word);
    auto v = read_tree(std::string("body\t[element]\n") + s.word + "\t[element]\n");
    // With no second element made there is nothing at index 1 to look at, so the count alone is
    // checked.
    if (s.kind == element_end) {
      EXPECT_EQ(v->element_count, 1);
      continue;
    }
    ASSERT_EQ(v->element_count, 2);
    EXPECT_EQ(element(*v, 1)->kind, s.kind);
    EXPECT_STREQ(element(*v, 1)->name, s.name);
  }
}

// Here a later match replaces an earlier one: "enginerudder" ends as rudder and "waterjet" as
// water jet rather than plain jet. A word without a match, such as "diesel", leaves the motor's
// default, and each key leaves the other field alone.
TEST_F(elements_file_test, control_and_motor_words_take_the_last_match_of_their_search_order) {
  struct sample {
    const char* text;
    int32_t control, motor;
  };
  const sample samples[] = {
      {"flap\t[control]", control_flap, engine_prop},
      {"vector\t[control]", control_vector, engine_prop},
      {"enginerudder\t[control]", control_rudder, engine_prop},
      {"propvp\t[motor_type]", control_engine, engine_variable_pitch},
      {"JetAB\t[motor_type]", control_engine, engine_jet_afterburner},
      {"waterjet\t[motor_type]", control_engine, engine_water_jet},
      {"diesel\t[motor_type]", control_engine, engine_prop},
  };
  for (const sample& s : samples) {
    SCOPED_TRACE(s.text);
    auto v = read_tree(std::string("body\t[element]\nmotor\t[element]\n") + s.text + "\n");
    EXPECT_EQ(element(*v, 1)->control, s.control);
    EXPECT_EQ(element(*v, 1)->motor_type, s.motor);
  }
}

// An alfa of 0.1 is stored as a pitch of -0.1 and must be reversed again on writing, or each save
// would flip the angle. The gama of 0.005 is held in memory but dropped from the file, so it comes
// back as 0.
TEST_F(elements_file_test, angles_are_kept_with_the_pitch_reversed_and_small_ones_are_not_written) {
  auto v = read_tree("body\t[element]\nwing\t[element]\n0.1\t[alfa]\nwing\t[element]\n0.005\t[gama]\n");
  EXPECT_FLOAT_EQ(element(*v, 1)->pitch, -0.1f);
  EXPECT_FLOAT_EQ(element(*v, 2)->roll, 0.005f);
  v->write_elements();
  const std::string written = contents("vehicles/Tree/elements.cfg");
  EXPECT_NE(written.find("0.1\t[alfa]\n"), std::string::npos);
  EXPECT_EQ(written.find("[gama]"), std::string::npos);
  auto w = read_tree(written, true, "Again");
  EXPECT_FLOAT_EQ(element(*w, 1)->pitch, -0.1f);
  EXPECT_FLOAT_EQ(element(*w, 2)->roll, 0);
}

// In a vehicle's own file no element exists yet when these lines are met, and even panel_x, which
// belongs to the vehicle, is ignored.
TEST_F(elements_file_test, value_lines_before_the_first_block_count_only_in_a_component_file) {
  auto v = read_tree("7\t[panel_x]\n1\t[flame_active]\nbody\t[element]\n");
  EXPECT_FLOAT_EQ(v->panel_x, 0);
  EXPECT_EQ(v->flame_count, 0);

  // A component's file is read into the tree there is: its first lines set
  // the element last in the list.
  write("vehicles/Tree/components/mast.cfg", "9\t[y]\n3\t[panel_x]\nwing\t[element]\n");
  auto c = read_tree("body\t[element]\nmass\t[element]\n");
  // The list holds the body and the mass at this point, so the y of 9 goes to the mass at index 1.
  // The wing block then adds the third element.
  EXPECT_TRUE(c->read_elements("vehicles\\Tree\\components\\mast.cfg"));
  EXPECT_FLOAT_EQ(element(*c, 1)->local.m[3][1], 9);
  EXPECT_FLOAT_EQ(c->panel_x, 3);
  EXPECT_EQ(c->element_count, 3);
}

// A repeated body block, in whatever letter case, makes no new element but points the following
// value lines back at the main one. The 400 therefore replaces the body's 100 instead of landing
// on the wing.
TEST_F(elements_file_test, value_lines_after_a_second_body_block_set_the_main_element) {
  auto v = read_tree("body\t[element]\n100\t[mass]\nwing\t[element]\n7\t[wing_sur]\nBody\t[element]\n400\t[mass]\n");
  EXPECT_EQ(v->element_count, 2) << "the main element is not listed twice";
  EXPECT_FLOAT_EQ(v->main_element->mass, 400);
  EXPECT_FLOAT_EQ(element(*v, 1)->mass, 100) << "the wing keeps its node default";
  EXPECT_FLOAT_EQ(element(*v, 1)->wing_sur, 7);
}

// Values the writer has no line for return to their defaults on the next read: the point's
// wing_sur goes from 7 to 10 and the balloon's rho_gas from 0.5 to 0.1786. The alfa of 0.3 is far
// from small, but it is lost because points are written without angles.
TEST_F(elements_file_test, a_read_write_cycle_loses_what_the_writer_does_not_list) {
  auto v = read_tree(
      "body\t[element]\n"
      "3\t[panel_x]\n"
      "2\t[flame_diam]\n"
      "PointFront\t[element]\n0.3\t[alfa]\n7\t[wing_sur]\n"
      "balloon\t[element]\n0.5\t[rho_gas]\n1000\t[fuel_time]\n");
  EXPECT_STREQ(element(*v, 1)->name, "pointfront");
  EXPECT_FLOAT_EQ(element(*v, 1)->pitch, -0.3f);
  EXPECT_FLOAT_EQ(element(*v, 2)->rho_gas, 0.5f);
  v->write_elements();
  const std::string written = contents("vehicles/Tree/elements.cfg");
  for (const char* lost : {"pointfront", "[panel_x]", "[flame_diam]", "[alfa]", "[rho_gas]"})
    EXPECT_EQ(written.find(lost), std::string::npos) << lost;
  // The value was read under the key fuel_time and is written under fuel_left, so for a balloon
  // both keys reach the same field.
  EXPECT_NE(written.find("1000\t[fuel_left]"), std::string::npos) << "written for the balloon";
  auto w = read_tree(written, true, "Again");
  EXPECT_STREQ(element(*w, 1)->name, "point");
  EXPECT_FLOAT_EQ(element(*w, 1)->pitch, 0);
  EXPECT_FLOAT_EQ(element(*w, 1)->wing_sur, 10);
  EXPECT_FLOAT_EQ(element(*w, 2)->rho_gas, 0.1786f);
  EXPECT_FLOAT_EQ(w->panel_x, 0);
}

TEST_F(elements_file_test, generated_nodes_are_left_out_with_their_subtree_but_not_their_later_siblings) {
  auto v = read_tree("body\t[element]\nwing\t[element]\n3\t[wing_sur]\n");
  // The boat set's crew mass as the last child, and a generated node with a
  // child of its own between two elements.
  rigid_body* crew = v->main_element->add_point(0, 0.5f, -1, element_mass, "crew_mass");
  // The mark alone keeps the node out of the file; it remains in the tree and its kind is one the
  // writer otherwise puts down.
  crew->not_saved = true;
  v->write_elements();
  EXPECT_EQ(contents("vehicles/Tree/elements.cfg"), tree_text(*v));
  EXPECT_EQ(tree_text(*v).find("mass\t[element]"), std::string::npos);

  rigid_body* line = v->main_element->add_point(0, 0, 5, element_cable, "dock_line");
  line->not_saved = true;
  line->add_element(element_drag, "under_line");
  rigid_body* after = v->main_element->add_point(0, 0, -2, element_mass, "added");
  after->mass = 42;
  v->write_elements();
  const std::string written = contents("vehicles/Tree/elements.cfg");
  // The search includes the position because the default tow cable is itself written as a cable
  // block; only the one at z = 5 must be absent.
  EXPECT_EQ(written.find("cable\t[element]\n0\t[x]\n0\t[y]\n5\t[z]"), std::string::npos);
  EXPECT_EQ(written.find("drag\t[element]"), std::string::npos);
  // This mass was added after the marked line, so finding it shows that skipping a node ends
  // neither its parent's list of children nor the file.
  EXPECT_NE(written.find("mass\t[element]\n0\t[x]\n0\t[y]\n-2\t[z]\n42\t[mass]\n"), std::string::npos);
}

// Only the first motor gives flame values; the other 24 switch a flame on and set nothing but x.
// Together they ask for 25 flames, one more than is made.
TEST_F(elements_file_test, flame_settings_carry_over_blocks_and_the_25th_flame_is_not_made) {
  std::string text = "body\t[element]\nmotor\t[element]\n2\t[x]\n2\t[flame_diam]\n1449\t[flame_temp]\n1\t[flame_smoke]\n"
                     "0.5\t[flame_offset]\n1\t[flame_active]\n";
  for (int i = 1; i < 25; ++i) text += "motor\t[element]\n-2\t[x]\n1\t[flame_active]\n";
  auto v = read_tree(text);
  EXPECT_EQ(v->flame_count, 24);
  EXPECT_EQ(v->effects_frame->child_count, 24) << "owned by the smoke frame";
  for (int i : {0, 1, 23}) {
    SCOPED_TRACE(i);
    const flame* f = v->flames[static_cast<size_t>(i)];
    ASSERT_NE(f, nullptr);
    EXPECT_FLOAT_EQ(f->diameter, 2);
    EXPECT_TRUE(f->smokes);
    // 2898 / 1449 is 2, and half of that is the expected 1.
    EXPECT_NEAR(f->peak_wavelength, 1.0f, 1e-6) << "half of 2898 / 1449 micrometres";
    EXPECT_FLOAT_EQ(f->cone_offset, 0.5f);
    EXPECT_FLOAT_EQ(f->local.m[3][0], i == 0 ? 2.0f : -2.0f) << "at its element";
    EXPECT_EQ(f->parent, v->effects_frame);
  }
  EXPECT_FLOAT_EQ(g_flame_settings.diameter, 2) << "kept for the next file";
  // The next file starts from where this one left the settings.
  auto w = read_tree("body\t[element]\nmotor\t[element]\n1\t[flame_active]\n", true, "Next");
  // This file gives no diameter at all, so the 2 checked below can only come from the settings
  // left by the previous read.
  ASSERT_EQ(w->flame_count, 1);
  EXPECT_FLOAT_EQ(w->flames[0]->diameter, 2);
}

// A carriage return kept at the end of a line would spoil the bracketed key. The text comparison
// adds to the field comparison what the writer derives from the tree.
TEST_F(elements_file_test, crlf_and_lf_files_read_the_same) {
  const std::string lf = tabbed(every_key_source);
  std::string crlf;
  for (char c : lf) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  auto a = read_tree(lf);
  auto b = read_tree(crlf, true, "Crlf");
  expect_same_elements(*a, *b);
  EXPECT_EQ(tree_text(*a), tree_text(*b));
}

TEST_F(elements_file_test, a_file_that_cannot_be_replaced_is_kept_and_the_failure_logged) {
  auto v = read_tree("body\t[element]\n500\t[mass]\n");
  const std::string before = contents("vehicles/Tree/elements.cfg");
  ASSERT_TRUE(fs_set_read_only("vehicles\\Tree\\elements.cfg", true));
  // With a changed mass a rewritten file would differ from the text kept in before, so the
  // comparison below can tell the two apart.
  v->main_element->mass = 900;
  v->write_elements();
  EXPECT_EQ(contents("vehicles/Tree/elements.cfg"), before);
  EXPECT_TRUE(log_has("Failed to save vehicles\\Tree\\elements.cfg"));
  EXPECT_EQ(log_lines(), 1);
  // The flag stays on the file after the failed save and has to be cleared by hand.
  fs_set_read_only("vehicles\\Tree\\elements.cfg", false);
}

TEST_F(elements_file_test, a_missing_or_bodiless_file_gives_false) {
  auto v = make("Nothing");
  EXPECT_FALSE(v->read_elements());
  EXPECT_EQ(v->main_element, nullptr);
  EXPECT_EQ(log_lines(), 0) << "a missing file is no failure";
  // Without a body there is nothing to attach the wing to, so the block makes no element and its
  // mass line has no effect.
  auto w = read_tree("wing\t[element]\n5\t[mass]\n", false);
  EXPECT_EQ(w->element_count, 0);
}

// Each bad line is passed over with one log line; the rest of the file reads
// as if the line were not there.
TEST_F(elements_file_test, malformed_lines_are_skipped_with_one_log_line) {
  // Each bad line is put right behind the wing's 4, while the wing is still the current element.
  // If a wing_sur line were accepted, that 4 would change and the written text would differ.
  const std::string good = "body\t[element]\n600\t[mass]\nwing\t[element]\n4\t[wing_sur]\n";
  const std::string tail = "drag\t[element]\n2\t[wing_sur]\n";
  struct sample {
    const char* name;
    std::string line;
    const char* logged;
  };
  // The long line has 13 characters before its filler, and 287 more make 300. The two refused
  // names differ in cause: one is too long, the other climbs out of its folder.
  const sample samples[] = {
      {"300-character line", "3\t[wing_sur] " + std::string(287, 'x') + "\n", "Line too long"},
      {"130-character word", std::string(130, '7') + "\t[wing_sur]\n", "Word too long"},
      {"40-character pilot name", std::string(40, 'p') + "\t[pilot_name]\n", "Name refused"},
      {"pilot name outside its folder", "../x\t[pilot_name]\n", "Name refused"},
      {"number out of range", "1e999\t[wing_sur]\n", "Number out of range"},
  };
  auto plain = read_tree(good + tail);
  for (const sample& s : samples) {
    SCOPED_TRACE(s.name);
    // Emptied for each sample, so that the count of one below belongs to this sample's read alone.
    g_app.log_text[0] = 0;
    auto v = read_tree(good + s.line + tail, true, "Bad");
    EXPECT_EQ(log_lines(), 1);
    EXPECT_TRUE(log_has(s.logged));
    EXPECT_EQ(tree_text(*v), tree_text(*plain));
    // The pilot's name belongs to the vehicle and does not show in the tree's text, so a refused
    // name needs its own check.
    EXPECT_STREQ(v->pilot_name, "");
  }
}

// The body and 255 points fill the limit of 256, so the mass block is the first too many. A wing
// block follows it, yet only one line is logged, because reading stops at the first excess block.
TEST_F(elements_file_test, the_257th_block_ends_the_file_but_the_closing_steps_run) {
  std::string text = "body\t[element]\n300\t[mass]\n";
  for (int i = 1; i < 256; ++i) text += "point\t[element]\n";
  text += "mass\t[element]\n50\t[mass]\nwing\t[element]\n";
  auto v = read_tree(text);
  EXPECT_EQ(v->element_count, 256);
  EXPECT_EQ(log_lines(), 1);
  EXPECT_TRUE(log_has("Too many elements"));
  EXPECT_NE(v->tow_cable, nullptr) << "default cables made";
  // Had the 50 after the refused block been applied to the body, the total would not be 300.
  EXPECT_FLOAT_EQ(v->mass, 300) << "classified; the 257th block made nothing";
}
