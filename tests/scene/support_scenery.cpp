/*
 * Writes a small scenery and a model into a test's private folder and loads them through the
 * terrain's own loader, so that object tests run on known ground. The fixture's folder member is
 * made before SetUp and destroyed after TearDown, so the files outlast the loaded terrain. The
 * coordinate and ground helpers read the global scene and world, and so need a loaded scenery.
 */
#include "support_scenery.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "app/globals.h"
#include "terrain/array.h"
#include "platform/xfile/x_writer.h"

namespace {

// Pads the key to 23 characters so that the equals sign stands in the same column on each line:
// "data_format" has 11 and gets 12 spaces. A key longer than 23 would be cut.
std::string header_line(const char* key, const char* value) {
  std::string l = key;
  l.resize(23, ' ');
  return l + "= " + value + "\n";
}

}  // namespace

void write_bay_scenery(const temp_work_folder& folder, const std::string& name) {
  const std::string header =
      header_line("file_title", "has_depth") + header_line("data_format", "int16") +
      header_line("map_projection", "Lat/Lon") + header_line("left_map_x", "10.000000") +
      header_line("lower_map_y", "50.000000") + header_line("right_map_x", "10.050000") +
      header_line("upper_map_y", "50.050000") + header_line("number_of_rows", "64") +
      header_line("number_of_columns", "64") + header_line("elev_m_unit", "meters") +
      header_line("elev_m_minimum", "-8") + header_line("elev_m_maximum", "30") +
      header_line("elev_m_missing_flag", "-9999");
  std::string bytes;
  for (int i = 0; i < 64; ++i)
    for (int j = 0; j < 64; ++j) {
      // The island covers 10 rows by 16 columns, 160 of the 4096 heights. Its two values are also
      // the header's minimum and maximum, so change them together.
      const int16_t h = i >= 40 && i < 50 && j >= 34 && j < 50 ? 30 : -8;
      // Low byte first: -8 is 0xFFF8 and goes out as F8 FF, 30 as 1E 00. The unsigned cast keeps
      // the shift free of sign bits.
      bytes.push_back(static_cast<char>(static_cast<uint16_t>(h) & 0xFF));
      bytes.push_back(static_cast<char>(static_cast<uint16_t>(h) >> 8));
    }
  folder.write("scenery/" + name + "/bay.hdr", header);
  folder.write("scenery/" + name + "/bay.bin", bytes);
  folder.write("scenery/" + name + "/done.txt", "maps generated sucessfully.\n");
  folder.write("scenery/" + name + "/map.jpg", "");
  folder.write("scenery/" + name + "/topo.jpg", "");
}

void write_test_model(const temp_work_folder& folder, const std::string& relative) {
  x_scene s;
  x_mesh m;
  m.name = "quad";
  m.positions = {{-1, 0, -1}, {1, 0, -1}, {1, 2, 1}, {-1, 2, 1}};
  const uint32_t corners[4] = {0, 1, 2, 3};
  x_mesh_add_face(m, corners, 4);
  // One material index per face: the single face uses entry 0, the material added below.
  m.face_materials.push_back(0);
  x_material mat;
  mat.diffuse = {1, 1, 1, 1};
  m.materials.push_back(mat);
  x_add_mesh(s, std::move(m), x_none);
  const std::string path = folder.path() + "/" + relative;
  // The empty write creates the parent folders; the model writer then fills the same file by its
  // full path.
  folder.write(relative, "");
  ASSERT_TRUE(x_write_scene_file(path.c_str(), s, x_write_format::text)) << path;
}

std::string geo_fields(float x, float z) {
  float lon = 0, lat = 0;
  g_scene.terrain.grid_to_geo(&lon, &lat, x, z);
  char text[64];
  // Longitude comes first, then a tab. Six decimals of a degree keep the point to about 0.11 m.
  std::snprintf(text, sizeof text, "%f\t%f", lon, lat);
  return text;
}

void bay_scenery_test::SetUp() {
  // The reset rebuilds the terrain in place, so it has to come before the load.
  reset_setting_owners();
  write_bay_scenery(folder);
  write_test_model(folder, "common/hut.x");
  ASSERT_TRUE(g_scene.terrain.load("Bay"));
}

void bay_scenery_test::TearDown() {
  g_scene.unload_scenery(true);
  reset_setting_owners();
}

int32_t elements_off_their_ground(const array& plants) {
  int32_t off = 0;
  for (int32_t k = 0; k < plants.count; ++k) {
    // Element positions are relative to the array's world position, so the sum is the point whose
    // ground is looked up.
    const vec3 p = plants.world_position() + plants.positions[static_cast<size_t>(k)];
    float ground = 0;
    g_world.array_element_altitude(p.x, p.z, plants.texture_bits, &ground, plants.height);
    if (std::fabs(p.y - ground) > 0.01f) ++off;
  }
  return off;
}
