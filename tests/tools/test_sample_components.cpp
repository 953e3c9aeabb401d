// The generated vehicle components: every type the components page filters
// by finds one, two of them are bodies for the new-vehicle page, and each
// has a model with normals, an elements file and a picture.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/fs/fs.h"
#include "platform/image/image.h"
#include "platform/xfile/xfile.h"
#include "tools/datagen/sample_components.h"

namespace {

TEST(sample_components, every_type_row_finds_a_component_and_two_are_bodies) {
  const std::vector<std::string> names = sample_component_names();
  for (const char* type : {"body", "wheel", "wing", "tail", "boom", "mass", "hydro", "rotor", "engine", "balloon"}) {
    int found = 0;
    // A name counts for each type whose word it contains, so one component may serve several rows.
    for (const std::string& n : names) found += n.find(type) != std::string::npos;
    EXPECT_GE(found, 1) << type;
  }
  int bodies = 0;
  for (const std::string& n : names) bodies += n.find("body") != std::string::npos;
  EXPECT_GE(bodies, 2);
}

TEST(sample_components, each_is_a_model_with_normals_an_elements_file_and_a_picture) {
  // mkdtemp writes the folder's final name over the six X characters, so the pattern has to be a
  // writable array and not a pointer to a literal.
  char pattern[] = "/tmp/korrin_sample_components_XXXXXX";
  const char* made = ::mkdtemp(pattern);
  ASSERT_NE(made, nullptr);
  const std::string run = made;
  ASSERT_TRUE(write_sample_components(run));
  for (const std::string& name : sample_component_names()) {
    const std::string base = run + "/components/" + name;
    x_scene s;
    // The model is read back through the program's own loader, so a file that was written but
    // cannot be parsed fails here.
    ASSERT_TRUE(x_scene_load((base + ".x").c_str(), s)) << name;
    ASSERT_FALSE(s.meshes.empty()) << name;
    for (const x_mesh& m : s.meshes) {
      EXPECT_FALSE(m.positions.empty()) << name;
      // Normals belong to face corners and not to vertices, so two faces that share a vertex can
      // each have their own.
      EXPECT_EQ(m.corner_normals.size(), m.corner_vertices.size()) << name << ": a normal at every corner";
    }
    std::string elements;
    ASSERT_TRUE(fs_read_whole_file(base + ".cfg", elements)) << name;
    EXPECT_NE(elements.find("[element]"), std::string::npos) << name;
    image picture;
    // The picture is decoded and not merely looked for on disk.
    EXPECT_EQ(image_read_file((base + ".jpg").c_str(), picture), S_OK) << name;
    EXPECT_FALSE(picture.empty()) << name;
  }
  fs_remove_tree(run);
}

}  // namespace
