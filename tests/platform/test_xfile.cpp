/*
 * Tests the reader and the writer of X model files in text, binary and compressed form, both as a
 * raw object tree (x_file) and as a typed model (x_scene). A scene built in code is written in
 * each form and read back, while hand-written text and binary_body token streams check single
 * features and faults. The comparison helpers look at the bytes of vectors and matrices, so values
 * that are merely close do not pass. The fixture sends platform log output to the shared
 * log_lines, which the fault tests clear between loads so that an old message cannot satisfy a
 * check.
 */
#include "platform/log.h"
#include "platform/math/math.h"
#include "platform/xfile/x_writer.h"
#include "platform/xfile/xfile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Kept at file level because capture is a free function with no object to hold the lines. It
// outlives a single test, so SetUp has to empty it.
std::vector<std::string> log_lines;
// Copies the text into a string, so the line stays readable after the logging call has returned.
void capture(const char* line) { log_lines.emplace_back(line); }

class xfile_test : public ::testing::Test {
 protected:
  void SetUp() override {
    log_lines.clear();
    set_platform_log_sink(capture);
  }
  // Takes capture out again, so that tests outside this fixture do not add to log_lines.
  void TearDown() override { set_platform_log_sink(nullptr); }
  // Finds the part anywhere in any line since the last clear. It does not tell which line held it
  // or how many did.
  static bool logged(const std::string& part) {
    for (const std::string& line : log_lines)
      if (line.find(part) != std::string::npos) return true;
    return false;
  }
};

// The size comes from the string, so a binary body with zero bytes goes through whole. The name
// test.x is what the malformed-file test expects at the start of the log line. Leaving out the
// last argument of x_scene_parse selects strict reading.
bool parse(const std::string& text, x_scene& scene) { return x_scene_parse(text.data(), text.size(), "test.x", scene); }

bool parse(const std::vector<uint8_t>& bytes, x_scene& scene) {
  return x_scene_parse(bytes.data(), bytes.size(), "test.x", scene);
}

// The offset goes into the last row, which is also where the reader puts elements 12 to 14 of a
// file's matrix, counted from 0.
mat4 translation(float x, float y, float z) {
  mat4 m = mat4_identity();
  m.m[3][0] = x, m.m[3][1] = y, m.m[3][2] = z;
  return m;
}

// A boat-like model using every part the writer knows: a frame tree, a mesh
// with polygons, split normals, texture coordinates, colours, two textured
// materials, a skinned mesh, animations of each key type, and a grid large
// enough for several compressed blocks.
x_scene sample_scene() {
  x_scene scene;
  scene.has_ticks_per_second = true;
  scene.ticks_per_second = 30;
  // The returned index is what later calls pass as the parent, so a parent has to be added before
  // its children. x_none makes Root a top-level frame.
  uint32_t root = x_add_frame(scene, "Root", x_none, translation(1, 2, 3));
  uint32_t hull = x_add_frame(scene, "Hull", root, mat4_identity());
  uint32_t mast = x_add_frame(scene, "Mast", root, translation(0, 4.5f, -0.25f));

  x_mesh deck;
  deck.name = "deck";
  deck.positions = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}, {0.5f, 1, 0.5f}};
  deck.normals = {{0, 1, 0}, {0, 0, -1}, {0.6f, 0.8f, 0}};
  // The first list names the corners' vertices, the second their normals. Vertices 0 and 1 use
  // normal 0 in this face and normal 1 in the next, so one normal per vertex could not describe
  // the mesh.
  x_mesh_add_face(deck, {0, 1, 2, 3}, {0, 0, 0, 0});
  x_mesh_add_face(deck, {0, 1, 4}, {1, 1, 2});
  deck.texcoords = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0.5f, 0.125f}};
  deck.colors = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 0.5f}, {1, 1, 1, 1}, {0.25f, 0.5f, 0.75f, 1}};
  // Face 0 takes glass and face 1 takes wood. Since the indices do not simply count upwards, a
  // reader that ignored them would give a different result.
  deck.face_materials = {1, 0};
  x_material wood;
  wood.diffuse = {0.8f, 0.6f, 0.4f, 1};
  wood.power = 12.5f;
  wood.specular = {0.1f, 0.2f, 0.3f, 1};
  wood.emissive = {0, 0, 0.05f, 1};
  wood.texture_file = "textures\\wood.jpg";
  x_material glass;
  glass.diffuse = {0.9f, 0.9f, 1, 0.3f};
  // A file stores three numbers each for the specular and emissive colours, so their alpha cannot
  // travel with them. It has to be 1 here, as for wood, because the comparison covers all four
  // components of what the reader fills in.
  glass.specular.a = glass.emissive.a = 1;
  deck.materials = {wood, glass};
  x_add_mesh(scene, deck, hull);

  x_mesh flag;
  flag.name = "flag";
  flag.positions = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}};
  x_mesh_add_face(flag, {0, 1, 3, 2});
  flag.skin_header = {true, 2, 4, 2};
  // Vertex 1 appears under both bones, with weight 1 here and 0.5 below. The round trip must keep
  // the weights as given and not scale them to a sum of 1.
  x_skin_weights pole{"Mast", {0, 1}, {1, 1}, translation(0, -4.5f, 0.25f)};
  x_skin_weights cloth{"Root", {2, 3, 1}, {1, 0.75f, 0.5f}, mat4_identity()};
  flag.skin_weights = {pole, cloth};
  x_add_mesh(scene, flag, mast);

  x_mesh grid;
  grid.name = "grid";
  // Gives 60 * 60 = 3,600 vertices and 59 * 59 = 3,481 quads. The test of compressed blocks relies
  // on this bulk, so a smaller side can bring its total size below what it asks for.
  const uint32_t side = 60;
  for (uint32_t z = 0; z < side; ++z)
    for (uint32_t x = 0; x < side; ++x) {
      // At z = 0 the product z * -0.11f is -0.0f, not 0.0f. As positions are compared by their
      // bytes, the text forms must bring back the sign of zero too.
      grid.positions.push_back({x * 0.37f, (x * z % 7) * 0.01f, z * -0.11f});
      grid.texcoords.push_back({x / 59.0f, z / 59.0f});
    }
  for (uint32_t z = 0; z + 1 < side; ++z)
    for (uint32_t x = 0; x + 1 < side; ++x) {
      // The corners go round the quad: for x = 0 and z = 0 they are 0, 1, 61, 60. Swapping the
      // last two would make the outline cross itself.
      uint32_t a = z * side + x;
      x_mesh_add_face(grid, {a, a + 1, a + side + 1, a + side});
    }
  x_add_mesh(scene, grid, x_none);

  x_animation sway;
  sway.name = "sway";
  // The link to the frame is its name, not its index, so it has to match the name given to
  // x_add_frame above.
  sway.target = "Mast";
  sway.rotation_keys = {{0, quat{0, 0, 0, 1}}, {10, quat{0.1f, 0.2f, 0.3f, 0.9f}}};
  sway.scale_keys = {{0, vec3{1, 1, 1}}, {20, vec3{1, 2, 1}}};
  sway.position_keys = {{5, vec3{0, 4.5f, -0.25f}}};
  sway.has_options = true;
  sway.open = true;
  sway.spline_positions = true;
  // This one has no name and no options, and matrix keys are its only keys. Together with the set
  // "idle", which holds no animation, it checks that empty parts come back empty.
  x_animation bob;
  bob.target = "Hull";
  bob.matrix_keys = {{0, mat4_identity()}, {40, translation(0, -0.5f, 0)}};
  scene.animation_sets = {{"sail", {sway, bob}}, {"idle", {}}};
  return scene;
}

// Compares bits, so 0.0f and -0.0f count as different here although == would call them equal.
void expect_same_matrix(const mat4& a, const mat4& b) { EXPECT_EQ(0, std::memcmp(&a, &b, sizeof a)); }

// A size mismatch returns from this helper before memcmp can read past the shorter vector, but the
// caller carries on. The test for empty comes first because data() of an empty vector may be null,
// which memcmp must not be given. T must be free of padding, whose bytes could differ between
// equal values.
template <typename T>
void expect_same_bytes(const std::vector<T>& a, const std::vector<T>& b, const char* what) {
  ASSERT_EQ(a.size(), b.size()) << what;
  EXPECT_TRUE(a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0) << what;
}

void expect_same_mesh(const x_mesh& a, const x_mesh& b) {
  EXPECT_EQ(a.name, b.name);
  expect_same_bytes(a.positions, b.positions, "positions");
  expect_same_bytes(a.face_start, b.face_start, "face_start");
  expect_same_bytes(a.corner_vertices, b.corner_vertices, "corner_vertices");
  expect_same_bytes(a.normals, b.normals, "normals");
  expect_same_bytes(a.corner_normals, b.corner_normals, "corner_normals");
  expect_same_bytes(a.texcoords, b.texcoords, "texcoords");
  expect_same_bytes(a.colors, b.colors, "colors");
  expect_same_bytes(a.triangles, b.triangles, "triangles");
  expect_same_bytes(a.triangle_faces, b.triangle_faces, "triangle_faces");
  ASSERT_EQ(a.face_count(), b.face_count());
  // Asks face_material() instead of comparing the stored lists, so a mesh without listed indices,
  // such as the grid, is judged by the answer that a caller would get.
  for (size_t f = 0; f < a.face_count(); ++f) EXPECT_EQ(a.face_material(f), b.face_material(f));
  ASSERT_EQ(a.materials.size(), b.materials.size());
  for (size_t i = 0; i < a.materials.size(); ++i) {
    const x_material &m = a.materials[i], &n = b.materials[i];
    EXPECT_EQ(0, std::memcmp(&m.diffuse, &n.diffuse, sizeof m.diffuse));
    EXPECT_EQ(m.power, n.power);
    EXPECT_EQ(0, std::memcmp(&m.specular, &n.specular, sizeof m.specular));
    EXPECT_EQ(0, std::memcmp(&m.emissive, &n.emissive, sizeof m.emissive));
    EXPECT_EQ(m.texture_file, n.texture_file);
  }
  EXPECT_EQ(a.skin_header.present, b.skin_header.present);
  EXPECT_EQ(a.skin_header.bone_count, b.skin_header.bone_count);
  ASSERT_EQ(a.skin_weights.size(), b.skin_weights.size());
  for (size_t i = 0; i < a.skin_weights.size(); ++i) {
    EXPECT_EQ(a.skin_weights[i].bone_name, b.skin_weights[i].bone_name);
    expect_same_bytes(a.skin_weights[i].vertices, b.skin_weights[i].vertices, "skin vertices");
    expect_same_bytes(a.skin_weights[i].weights, b.skin_weights[i].weights, "skin weights");
    expect_same_matrix(a.skin_weights[i].offset, b.skin_weights[i].offset);
  }
}

// Frames must agree index by index, with the same parents and children. Meshes are looked up
// through each scene's own index lists, so the two mesh arrays need not be in the same order. The
// size checks stop the comparison before a loop could index past the shorter list.
void expect_same_scene(const x_scene& a, const x_scene& b) {
  EXPECT_EQ(a.ticks_per_second, b.ticks_per_second);
  ASSERT_EQ(a.frames.size(), b.frames.size());
  for (size_t i = 0; i < a.frames.size(); ++i) {
    EXPECT_EQ(a.frames[i].name, b.frames[i].name);
    EXPECT_EQ(a.frames[i].parent, b.frames[i].parent);
    EXPECT_EQ(a.frames[i].children, b.frames[i].children);
    expect_same_matrix(a.frames[i].transform, b.frames[i].transform);
    ASSERT_EQ(a.frames[i].meshes.size(), b.frames[i].meshes.size());
    for (size_t m = 0; m < a.frames[i].meshes.size(); ++m)
      expect_same_mesh(a.meshes[a.frames[i].meshes[m]], b.meshes[b.frames[i].meshes[m]]);
  }
  ASSERT_EQ(a.root_meshes.size(), b.root_meshes.size());
  for (size_t m = 0; m < a.root_meshes.size(); ++m)
    expect_same_mesh(a.meshes[a.root_meshes[m]], b.meshes[b.root_meshes[m]]);
  ASSERT_EQ(a.animation_sets.size(), b.animation_sets.size());
  for (size_t s = 0; s < a.animation_sets.size(); ++s) {
    EXPECT_EQ(a.animation_sets[s].name, b.animation_sets[s].name);
    ASSERT_EQ(a.animation_sets[s].animations.size(), b.animation_sets[s].animations.size());
    for (size_t i = 0; i < a.animation_sets[s].animations.size(); ++i) {
      const x_animation &p = a.animation_sets[s].animations[i], &q = b.animation_sets[s].animations[i];
      EXPECT_EQ(p.name, q.name);
      EXPECT_EQ(p.target, q.target);
      expect_same_bytes(p.rotation_keys, q.rotation_keys, "rotation keys");
      expect_same_bytes(p.scale_keys, q.scale_keys, "scale keys");
      expect_same_bytes(p.position_keys, q.position_keys, "position keys");
      expect_same_bytes(p.matrix_keys, q.matrix_keys, "matrix keys");
      EXPECT_EQ(p.has_options, q.has_options);
      EXPECT_EQ(p.open, q.open);
      EXPECT_EQ(p.spline_positions, q.spline_positions);
    }
  }
}

// SCOPED_TRACE in the loops prints the enum's number, so a failure tells which of these forms was
// being read.
constexpr x_write_format all_formats[] = {x_write_format::text, x_write_format::binary, x_write_format::compressed_text,
                                          x_write_format::compressed_binary};

// ---------------------------------------------------------------- forms

TEST_F(xfile_test, every_form_reads_back_the_written_model) {
  x_scene written = sample_scene();
  for (x_write_format format : all_formats) {
    SCOPED_TRACE(static_cast<int>(format));
    std::vector<uint8_t> bytes = x_write_scene(written, format);
    x_scene read;
    ASSERT_TRUE(parse(bytes, read));
    expect_same_scene(written, read);
  }
  // A sound file has to load in silence. The lines are not cleared in the loop, so a warning from
  // any of the four forms fails here.
  EXPECT_TRUE(log_lines.empty());
}

TEST_F(xfile_test, compressed_forms_span_several_blocks) {
  std::vector<uint8_t> bytes = x_write_scene(sample_scene(), x_write_format::compressed_text);
  // After the header and the size: the first block says how much it holds.
  ASSERT_GT(bytes.size(), 24u);
  // Numbers are stored low byte first. After the 16 header bytes come four bytes of total unpacked
  // size, then the first block's unpacked size at 20, and the block's data starts with CK at 24. A
  // total above 98,304 bytes cannot fit into three blocks of 32,768.
  uint32_t total = bytes[16] | bytes[17] << 8 | bytes[18] << 16 | bytes[19] << 24;
  EXPECT_GT(total, 3u * 32768u);
  EXPECT_EQ(32768, bytes[20] | bytes[21] << 8);
  EXPECT_EQ('C', bytes[24]);
  EXPECT_EQ('K', bytes[25]);
}

TEST_F(xfile_test, file_round_trip_through_disk) {
  std::string path = ::testing::TempDir() + "xfile_round_trip.x";
  x_scene written = sample_scene();
  ASSERT_TRUE(x_write_scene_file(path.c_str(), written, x_write_format::binary));
  x_scene read;
  ASSERT_TRUE(x_scene_load(path.c_str(), read));
  expect_same_scene(written, read);
  // A missing file must return false and leave a message. The contents of read are not looked at
  // after this call.
  EXPECT_FALSE(x_scene_load((path + ".missing").c_str(), read));
  EXPECT_TRUE(logged("cannot open"));
}

// ---------------------------------------------------------------- faults

// Binary bodies built token by token.
struct binary_body {
  // Open to the tests, which also append raw bytes or change the header, as the one with 64-bit
  // floats does.
  std::vector<uint8_t> bytes;
  // Copies exactly 16 bytes and leaves out the closing zero of the C string, which would otherwise
  // shift the tokens after it by one byte. The final 0032 announces 32-bit floats.
  binary_body() {
    const char* header = "xof 0303bin 0032";
    bytes.assign(header, header + 16);
  }
  // Writes the low byte first, whatever order the machine uses. Single tokens are written with
  // this as well: 10 opens an object and 11 closes it. Returning the object lets a test chain the
  // calls in file order.
  binary_body& u16(uint16_t v) {
    bytes.push_back(static_cast<uint8_t>(v));
    bytes.push_back(static_cast<uint8_t>(v >> 8));
    return *this;
  }
  // The low half goes first, so 0x3F800000 is stored as the bytes 00 00 80 3F.
  binary_body& u32(uint32_t v) { return u16(static_cast<uint16_t>(v)).u16(static_cast<uint16_t>(v >> 16)); }
  // Token 1, a 32-bit length, then the characters without a closing zero. "Frame" takes 2 + 4 + 5
  // = 11 bytes.
  binary_body& name(const char* s) {
    u16(1).u32(static_cast<uint32_t>(std::strlen(s)));
    bytes.insert(bytes.end(), s, s + std::strlen(s));
    return *this;
  }
  // Token 6 and a count taken from the list itself, so the two agree. A test that needs a false
  // count writes the token and the number by hand.
  binary_body& ints(std::initializer_list<uint32_t> v) {
    u16(6).u32(static_cast<uint32_t>(v.size()));
    for (uint32_t i : v) u32(i);
    return *this;
  }
};

// The file is a std::string so that it can hold binary bodies with zero bytes. log_part is matched
// as a piece of a line, which leaves the rest of the message free to change.
struct fault_case {
  const char* name;
  std::string file;
  const char* log_part;
};

// The header line is 17 bytes long with its line end. The body is a C string and so ends at its
// first zero byte, which makes this fit for text only.
std::string text_file(const char* body) { return std::string("xof 0303txt 0032\n") + body; }

// Three vertices and one face, with the closing brace left off. Tests append child objects and
// then close the mesh; used as it stands, it is the truncated file.
const char* triangle = "Mesh m { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; ";

std::vector<fault_case> fault_cases() {
  std::string t = triangle;
  // The offsets used below are the ones checked in compressed_forms_span_several_blocks: the total
  // at 16, the first block's size at 20 and its data at 24. The last case cuts nine bytes off this
  // sound file.
  std::vector<uint8_t> compressed = x_write_scene(sample_scene(), x_write_format::compressed_binary);
  std::vector<uint8_t> damaged = compressed, resized = compressed, short_block = compressed;
  damaged[24] = 'X';  // the first block's "CK"
  // Flipping the lowest bit changes the total by one and leaves the blocks sound, so the sum is
  // what disagrees.
  resized[16] ^= 1;   // the uncompressed size
  // The first block claims 768 bytes less, and the total agrees: the block's
  // stream then does not fit what it claims.
  uint32_t total = short_block[16] | short_block[17] << 8 | short_block[18] << 16 | short_block[19] << 24;
  // 32768 is 0x8000, and taking 3 from its high byte at offset 21 gives 0x7D00 = 32000. The total
  // drops by the same 3 * 256 = 768, otherwise the case could fail on the sum and would not test
  // the block's own size.
  total -= 768;
  for (int i = 0; i < 4; ++i) short_block[16 + i] = static_cast<uint8_t>(total >> (8 * i));
  short_block[21] -= 3;  // 32768 - 768
  std::string nested = text_file("");
  // The <= opens x_max_depth + 1 frames, one more than the limit. None of them is closed, so the
  // depth check has to act before the reader meets the end of the file and logs a different
  // message.
  for (uint32_t i = 0; i <= x_max_depth; ++i) nested += "Frame {";
  // Copies by range, so zero bytes in a binary body do not end the string.
  auto bytes = [](const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); };
  // Cases built on t add one child object and the brace that closes the mesh. In "binary list past
  // the end", 0x40000000 entries of 4 bytes make 2^32 bytes, which would wrap to 0 in 32-bit
  // arithmetic, so the length check must not be fooled by that. In "binary half token" the single
  // byte 0x0b is the first half of the two-byte token 11.
  return {
      {"empty file", "", "bad header"},
      {"bad header", "xof 0303abc 0032 Frame {}", "unknown format"},
      {"not an x file", "hello, this is no model at all", "bad header"},
      {"float size", "xof 0303txt 0016 Frame {}", "float size"},
      {"truncated text", text_file(triangle), "file ends inside Mesh"},
      {"unbalanced close", text_file("Frame a { } }"), "unbalanced"},
      {"unbalanced open", text_file("Frame a { Frame b { }"), "file ends inside Frame"},
      {"vertices past the data", text_file("Mesh { 4; 0;0;0;, 1;0;0;; }"), "nVertices 4 runs past"},
      {"huge count", text_file("Mesh { 4294967295; 0;0;0;; }"), "runs past"},
      {"negative count", text_file("Mesh { -3; 0;0;0;; }"), "out of range"},
      {"face index out of range", text_file("Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,5;; }"),
       "face 0 uses vertex 5 of 3"},
      {"face of two corners", text_file("Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 2; 2;0,1;, 5;0,1,2,0,1;; }"),
       "face 0 has 2 corners"},
      {"faces past the data", text_file("Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 2; 3;0,1,2;; }"), "runs past"},
      {"material index out of range",
       text_file((t + "MeshMaterialList { 1; 1; 3;; Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; } } }").c_str()),
       "face 0 uses material 3 of 1"},
      {"materials fewer than listed",
       text_file((t + "MeshMaterialList { 2; 1; 0;; Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; } } }").c_str()),
       "names 2 materials and holds 1"},
      {"unknown material reference", text_file((t + "MeshMaterialList { 1; 1; 0;; { Missing } } }").c_str()),
       "unknown material \"Missing\""},
      {"normal index out of range", text_file((t + "MeshNormals { 1; 0;1;0;; 1; 3;0,0,1;; } }").c_str()),
       "face 0 uses normal 1 of 1"},
      {"normals for other faces", text_file((t + "MeshNormals { 1; 0;1;0;; 2; 3;0,0,0;, 3;0,0,0;; } }").c_str()),
       "normals list 2 faces"},
      {"texture coordinates too few", text_file((t + "MeshTextureCoords { 2; 0;0;, 1;1;; } }").c_str()),
       "2 texture coordinates for 3 vertices"},
      {"colour for a missing vertex", text_file((t + "MeshVertexColors { 1; 7;1;1;1;1;;; } }").c_str()),
       "vertex colour 0 is for vertex 7 of 3"},
      {"skin vertex out of range",
       text_file((t + "SkinWeights { \"b\"; 1; 3; 1.0; 1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;; } }").c_str()),
       "weighs vertex 3 of 3"},
      {"skin matrix cut short", text_file((t + "SkinWeights { \"b\"; 1; 0; 1.0; 1,0,0,0;; } }").c_str()),
       "before matrixOffset"},
      {"string where a count belongs", text_file("Mesh { \"three\"; }"), "not an integer"},
      {"real where a count belongs", text_file("Mesh { 3.0; }"), "not an integer"},
      {"short frame transform", text_file("Frame a { FrameTransformMatrix { 1,0,0,0,0,1,0,0,0,0,1,0,0,0,0; } }"),
       "holds 15 values"},
      {"reference to no mesh", text_file("Frame a { { nothing } }"), "which is no mesh"},
      {"key list past the data", text_file("AnimationSet s { Animation { AnimationKey { 2; 3; 0;3;1,2,3;;; } } }"),
       "runs past"},
      {"key of the wrong size", text_file("Animation { AnimationKey { 0; 1; 0;3;1,0,0,0;;; } }"),
       "has 3 values, not 4"},
      {"bad number", text_file("Mesh { 1; 1.2.3;0;0;; 0; }"), "bad number"},
      {"unterminated string", text_file("Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; TextureFilename { \"abc; } }"),
       "unterminated string"},
      {"value outside objects", text_file("12;"), "outside any object"},
      {"stray character", text_file("Frame a { @ }"), "unexpected character"},
      {"empty reference", text_file("Frame a { { } }"), "bad data reference"},
      {"unterminated template", text_file("template Mesh { <3D82AB44-62DA-11CF-AB39-0020AF71E433> DWORD n;"),
       "inside template"},
      {"nested too deep", nested, "nested deeper"},
      {"unknown binary token", bytes(binary_body().name("Frame").u16(10).u16(99).bytes), "unknown token 99"},
      {"binary list past the end", bytes(binary_body().name("Mesh").u16(10).u16(7).u32(0x40000000).u32(0).bytes),
       "runs past the end"},
      {"binary name past the end", bytes(binary_body().u16(1).u32(1000).bytes), "truncated token 1"},
      {"binary count past the data", bytes(binary_body().name("Mesh").u16(10).ints({1000000, 1}).u16(11).bytes),
       "runs past"},
      {"binary half token", bytes(binary_body().name("Frame").u16(10).bytes) + "\x0b", "truncated token"},
      {"compressed block damaged", bytes(damaged), "damaged"},
      {"compressed size wrong", bytes(resized), "the header says"},
      {"compressed block longer than said", bytes(short_block), "block 0 does not inflate to 32000 bytes"},
      {"compressed file cut", bytes(compressed).substr(0, compressed.size() - 9), "truncated"},
  };
}

TEST_F(xfile_test, malformed_files_fail_with_a_log_line) {
  for (const fault_case& c : fault_cases()) {
    SCOPED_TRACE(c.name);
    // Without this, a line left by the case before could satisfy the checks below.
    log_lines.clear();
    x_scene scene;
    EXPECT_FALSE(parse(c.file, scene));
    // An ASSERT because back() in the next checks needs at least one line.
    ASSERT_FALSE(log_lines.empty());
    EXPECT_TRUE(logged(c.log_part)) << log_lines.back();
    // The last line must begin with the name given to the parser, so that a log covering many
    // models tells which one was refused.
    EXPECT_EQ(0u, log_lines.back().find("x file test.x: ")) << log_lines.back();
  }
}

// Every cut and every damaged byte of a file either loads or fails with a
// log line; neither reads outside the buffer (run under a sanitiser to see).
TEST_F(xfile_test, cut_and_damaged_files_never_crash) {
  x_scene small = sample_scene();
  small.root_meshes.clear();  // without the grid the sweep stays quick
  for (x_write_format format : all_formats) {
    SCOPED_TRACE(static_cast<int>(format));
    std::vector<uint8_t> bytes = x_write_scene(small, format);
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
      log_lines.clear();
      x_scene scene;
      // The copy holds exactly the bytes kept, so a read past the cut leaves the allocation and a
      // sanitiser can see it. Passing the full buffer with a smaller size would hide such a read.
      std::vector<uint8_t> prefix(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(cut));
      if (!parse(prefix, scene)) {
        ASSERT_FALSE(log_lines.empty()) << cut;
      }
    }
    // Starts behind the 16-byte header, so the damage falls on the body and the announced format
    // stays as written.
    for (size_t at = 16; at < bytes.size(); ++at) {
      log_lines.clear();
      std::vector<uint8_t> damaged = bytes;
      // XOR with a value other than zero changes the byte whatever it held, so no round tests an
      // undamaged file.
      damaged[at] ^= 0xA5;
      x_scene scene;
      // Damage to a name or a number can still leave a file that loads, so success is accepted.
      // What counts is that a refusal is not silent.
      if (!parse(damaged, scene)) {
        ASSERT_FALSE(log_lines.empty()) << at;
      }
    }
  }
}

// Read on past bad parts: the short transform, the broken mesh and a broken
// animation cost only themselves, each with its log line, and the bounds
// checks still hold.
TEST_F(xfile_test, reading_on_past_a_bad_transform_and_a_bad_mesh) {
  std::string t = triangle;
  std::string file = text_file(("Frame a { FrameTransformMatrix { 1,0,0,0,0,1,0,0,0,0,1,0,0,2,0,1;; }"
                                "  FrameTransformMatrix { 1,0,0,0,0,1,0,0,0,0,1,0;; } }"
                                "Mesh Broken { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,5;; }"
                                "Frame b { { Broken } Frame c { " +
                                t + "} } }")
                                   .c_str());
  // Frame a gets a full matrix with 2 as element 13, which lands in m[3][1], and then one of 12
  // values. Frame b refers to the broken mesh, and frame c inside it holds a sound one. The frames
  // are therefore numbered a = 0, b = 1, c = 2.
  x_scene scene;
  // The default is strict: the short matrix alone is enough to refuse the file. The same bytes
  // load below once read_on is passed.
  EXPECT_FALSE(x_scene_parse(file.data(), file.size(), "test.x", scene));
  EXPECT_TRUE(logged("holds 12 values"));
  log_lines.clear();
  ASSERT_TRUE(x_scene_parse(file.data(), file.size(), "test.x", scene, x_bad_parts::read_on));
  EXPECT_TRUE(logged("transform of frame \"a\" holds 12 values; ignored"));
  EXPECT_TRUE(logged("face 0 uses vertex 5 of 3"));
  ASSERT_EQ(3u, scene.frames.size());
  EXPECT_EQ(2.0f, scene.frames[0].transform.m[3][1]);  // the good transform before the bad one stays
  // The top-level mesh and the frame's reference to it are one unreadable mesh.
  ASSERT_EQ(1u, scene.root_meshes.size());
  const x_mesh& broken = scene.meshes[scene.root_meshes[0]];
  EXPECT_TRUE(broken.unreadable);
  EXPECT_EQ("Broken", broken.name);
  // The three positions in the file were sound, yet they are gone too. An unreadable mesh keeps
  // its name and its place in the lists, so indices stay valid, but none of the half-read
  // geometry.
  EXPECT_TRUE(broken.positions.empty() && broken.face_start.empty() && broken.triangles.empty());
  EXPECT_EQ((std::vector<uint32_t>{scene.root_meshes[0]}), scene.frames[1].meshes);
  ASSERT_EQ(1u, scene.frames[2].meshes.size());
  const x_mesh& good = scene.meshes[scene.frames[2].meshes[0]];
  EXPECT_FALSE(good.unreadable);
  EXPECT_EQ(1u, good.triangle_count());
  // A broken animation costs only itself: the set read before it stays.
  std::string animated = text_file(("AnimationSet Good { Animation { AnimationKey { 2; 1; 0;3;1,2,3;;; } { c } } }"
                                     "AnimationSet Bad { Animation { AnimationKey { 0; 1; 0;3;1,0,0,0;;; } } }"
                                     "Frame c { " + t + "} }")
                                        .c_str());
  // The set "Bad" has a rotation key (type 0) with three values where four are needed. With
  // read_on the whole set is dropped, not just the key.
  EXPECT_FALSE(x_scene_parse(animated.data(), animated.size(), "test.x", scene));
  log_lines.clear();
  ASSERT_TRUE(x_scene_parse(animated.data(), animated.size(), "test.x", scene, x_bad_parts::read_on));
  EXPECT_TRUE(logged("AnimationSet \"Bad\" ignored"));
  ASSERT_EQ(1u, scene.animation_sets.size());
  EXPECT_EQ("Good", scene.animation_sets[0].name);
  // The scene object is the one that held three frames after the load before. A single frame here
  // shows that a load replaces the old contents and does not add to them.
  ASSERT_EQ(1u, scene.frames.size());
  EXPECT_EQ(1u, scene.meshes[scene.frames[0].meshes[0]].triangle_count());
  // Faults of the file as a whole still refuse it.
  for (const char* bad : {"Frame a { { nothing } }", "Frame a { @ }"}) {
    std::string whole = text_file(bad);
    EXPECT_FALSE(x_scene_parse(whole.data(), whole.size(), "test.x", scene, x_bad_parts::read_on)) << bad;
  }
}

// A data reference adds an entry to the object list while its object is
// open; the values that follow it still belong to that object. The text form
// is the 36 bytes that once wrote into the list's old storage.
TEST_F(xfile_test, values_after_a_reference_stay_with_their_object) {
  const std::string text = "xof 0303txt 0032\nA { B { } {B} 1; }\n";
  // The header line takes 17 bytes and the body 19, so an edit to the text has to keep this
  // length.
  ASSERT_EQ(36u, text.size());
  binary_body binary;
  // The same content as the text, token by token: A { B { } { B } 1 }, where 10 opens and 11
  // closes.
  binary.name("A").u16(10).name("B").u16(10).u16(11).u16(10).name("B").u16(11).ints({1}).u16(11);
  for (const std::string& file : {text, std::string(binary.bytes.begin(), binary.bytes.end())}) {
    x_file tree;
    ASSERT_TRUE(x_file_parse(file.data(), file.size(), "reference.x", tree));
    // A, the inner B and the reference, which gets an entry of its own. The 1 has to end up in A
    // although B and the reference were opened after it.
    ASSERT_EQ(3u, tree.objects.size());
    const x_object& a = tree.objects[0];
    EXPECT_EQ("A", a.template_name);
    ASSERT_EQ(1u, a.values.size());
    EXPECT_EQ(1.0, a.values[0].number);
    ASSERT_EQ(2u, a.children.size());
    EXPECT_TRUE(tree.objects[a.children[1]].is_reference);
    EXPECT_EQ("B", tree.objects[a.children[1]].name);
    EXPECT_TRUE(tree.objects[a.children[0]].values.empty());
  }
}

// ---------------------------------------------------------------- content

TEST_F(xfile_test, materials_and_texture_names) {
  // The raw string holds one backslash in the texture path, and so does the expected value below,
  // where it is written as an escape. The reader must therefore take a backslash as a plain
  // character.
  std::string file = text_file(R"(
    template Material {
      <3D82AB4D-62DA-11CF-AB39-0020AF71E433>
      ColorRGBA faceColor; FLOAT power; ColorRGB specularColor; ColorRGB emissiveColor; [...]
    }
    // A material shared by name, as exporters write them.
    Material Shiny {
      0.5; 0.25; 1.0; 0.75;;
      40.0;
      1.0; 1.0; 1.0;;
      0.0; 0.1; 0.0;;
      TextureFilename { "graphics\hull 2.png"; }
    }
    Mesh quad {
      4; 0;0;0;, 1;0;0;, 1;1;0;, 0;1;0;;
      3; 3;0,1,2;, 3;0,2,3;, 4;0,1,2,3;;
      MeshMaterialList {
        2; 2; 1, 0;;
        { Shiny }
        Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; }
      }
    })");
  x_scene scene;
  ASSERT_TRUE(parse(file, scene));
  ASSERT_EQ(1u, scene.root_meshes.size());
  const x_mesh& mesh = scene.meshes[scene.root_meshes[0]];
  ASSERT_EQ(2u, mesh.materials.size());
  const x_material& shiny = mesh.materials[0];
  EXPECT_EQ(0.25f, shiny.diffuse.g);
  EXPECT_EQ(0.75f, shiny.diffuse.a);
  EXPECT_EQ(40.0f, shiny.power);
  EXPECT_EQ(1.0f, shiny.specular.b);
  EXPECT_EQ(0.1f, shiny.emissive.g);
  EXPECT_EQ("graphics\\hull 2.png", shiny.texture_file);
  EXPECT_EQ("", mesh.materials[1].texture_file);
  // Faces beyond the listed indices take the last one.
  EXPECT_EQ((std::vector<uint32_t>{1, 0, 0}), mesh.face_materials);
  x_vertex_mesh vertices;
  x_make_vertex_mesh(mesh, vertices);
  // Attributes go by triangle, not by face. Faces of 3, 3 and 4 corners give 1 + 1 + 2 triangles,
  // so the quad's material 0 appears twice at the end.
  EXPECT_EQ((std::vector<uint32_t>{1, 0, 0, 0}), vertices.attributes);
}

TEST_F(xfile_test, frames_transforms_and_meshes_by_name) {
  std::string file = text_file(R"(
    Header { 1; 0; 1; }
    # An object of a template the reader does not know is skipped whole.
    Wheelhouse w { 1; 2; "three"; Frame inside { } }
    Mesh shared { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; }
    Frame Boat {
      FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 10,20,30,1;; }
      Frame Rudder {
        FrameTransformMatrix { 0,0,-1,0, 0,1,0,0, 1,0,0,0, 0,0,-5,1;; }
        Mesh { 3; 0;0;0;, 0;1;0;, 0;0;1;; 1; 3;0,1,2;; }
      }
      Frame Sail <12345678-1234-1234-1234-123456789ABC> { { shared } }
    }
    Frame Buoy { })");
  x_scene scene;
  ASSERT_TRUE(parse(file, scene));
  // Boat, Rudder, Sail and Buoy. The frame named "inside" does not count, because it is skipped
  // together with the unknown Wheelhouse around it.
  ASSERT_EQ(4u, scene.frames.size());
  EXPECT_EQ(2u, scene.root_frames.size());
  uint32_t boat = scene.find_frame("Boat"), rudder = scene.find_frame("Rudder"), sail = scene.find_frame("Sail");
  ASSERT_NE(x_none, rudder);
  EXPECT_EQ(boat, scene.frames[rudder].parent);
  EXPECT_EQ(30.0f, scene.frames[boat].transform.m[3][2]);
  // The first row in the file is 0,0,-1,0. A matrix read with rows and columns swapped would show
  // 1 here.
  EXPECT_EQ(-1.0f, scene.frames[rudder].transform.m[0][2]);
  // Buoy has no transform in the file, so the 1 on the diagonal tells the identity matrix from one
  // left at zero.
  EXPECT_EQ(1.0f, scene.frames[scene.find_frame("Buoy")].transform.m[2][2]);
  ASSERT_EQ(1u, scene.frames[rudder].meshes.size());
  EXPECT_EQ("", scene.meshes[scene.frames[rudder].meshes[0]].name);
  // The frame's reference and the top-level object are one mesh.
  ASSERT_EQ(1u, scene.frames[sail].meshes.size());
  EXPECT_EQ(scene.find_mesh("shared"), scene.frames[sail].meshes[0]);
  EXPECT_EQ(scene.root_meshes, std::vector<uint32_t>{scene.find_mesh("shared")});
  EXPECT_EQ(x_none, scene.find_frame("inside"));
  EXPECT_TRUE(log_lines.empty());

  // The data tree keeps what the typed model skips.
  x_file tree;
  ASSERT_TRUE(x_file_parse(file.data(), file.size(), "tree.x", tree));
  uint32_t w = tree.find_named("w", "Wheelhouse");
  ASSERT_NE(x_none, w);
  ASSERT_EQ(3u, tree.objects[w].values.size());
  EXPECT_EQ("three", tree.string_of(tree.objects[w].values[2]));
  const x_object& sail_object = tree.objects[tree.find_named("Sail")];
  ASSERT_EQ(1u, sail_object.children.size());
  // The tree keeps the reference as an object of its own, while the scene above has already turned
  // it into a mesh index.
  EXPECT_TRUE(tree.objects[sail_object.children[0]].is_reference);
}

TEST_F(xfile_test, animation_keys_of_each_type) {
  std::string file = text_file(R"(
    AnimTicksPerSecond { 4800; }
    Frame Arm { }
    AnimationSet Wave {
      Animation A {
        { Arm }
        AnimationKey { 0; 2; 0;4;1.0,0.0,0.0,0.0;;, 960;4;0.7071,0.0,0.7071,0.0;;; }
        AnimationKey { 1; 1; 0;3;2.0,2.0,2.0;;; }
        AnimationKey { 2; 2; 0;3;1.0,2.0,3.0;;, 480;3;4.0,5.0,6.0;;; }
        AnimationKey { 4; 1; 100;16;1,0,0,0, 0,1,0,0, 0,0,1,0, 7,8,9,1;;; }
        AnimationKey { 3; 1; 0;3;1,2,3;;; }
        AnimationOptions { 0; 1; }
      }
    }
    Animation Loose { { Arm } AnimationKey { 2; 1; 5;3;0,0,0;;; } })");
  x_scene scene;
  // Key types as the checks below show them: 0 is rotation, 1 scale, 2 position and 4 matrix. A
  // key is a time, a count of values and then the values, so "480;3;4.0,5.0,6.0" is the position
  // (4, 5, 6) at time 480. Type 3 is passed over with a log line and does not fail the load.
  ASSERT_TRUE(parse(file, scene));
  EXPECT_EQ(4800u, scene.ticks_per_second);
  ASSERT_EQ(2u, scene.animation_sets.size());
  ASSERT_EQ(1u, scene.animation_sets[0].animations.size());
  const x_animation& a = scene.animation_sets[0].animations[0];
  EXPECT_EQ("Wave", scene.animation_sets[0].name);
  EXPECT_EQ("Arm", a.target);
  ASSERT_EQ(2u, a.rotation_keys.size());
  EXPECT_EQ(960u, a.rotation_keys[1].time);
  EXPECT_EQ(0.7071f, a.rotation_keys[1].rotation.w);  // stored w, x, y, z in the file
  EXPECT_EQ(0.7071f, a.rotation_keys[1].rotation.y);
  // The file has 0.7071, 0, 0.7071, 0. Taken as x, y, z, w this would give x = 0.7071 and y = 0,
  // so these checks pin the order.
  EXPECT_EQ(0.0f, a.rotation_keys[1].rotation.x);
  EXPECT_EQ(1.0f, a.rotation_keys[0].rotation.w);
  ASSERT_EQ(1u, a.scale_keys.size());
  EXPECT_EQ(2.0f, a.scale_keys[0].value.y);
  ASSERT_EQ(2u, a.position_keys.size());
  EXPECT_EQ(480u, a.position_keys[1].time);
  EXPECT_EQ(6.0f, a.position_keys[1].value.z);
  ASSERT_EQ(1u, a.matrix_keys.size());
  EXPECT_EQ(100u, a.matrix_keys[0].time);
  EXPECT_EQ(8.0f, a.matrix_keys[0].matrix.m[3][1]);
  EXPECT_TRUE(a.has_options);
  // The options are 0 and 1: the first number gives open = false, the second gives
  // spline_positions = false.
  EXPECT_FALSE(a.open);
  EXPECT_FALSE(a.spline_positions);
  EXPECT_TRUE(logged("key type 3 skipped"));
  // The animation outside any set lands in a set of its own.
  EXPECT_EQ("", scene.animation_sets[1].name);
  ASSERT_EQ(1u, scene.animation_sets[1].animations.size());
  EXPECT_EQ(5u, scene.animation_sets[1].animations[0].position_keys[0].time);
}

TEST_F(xfile_test, skin_weights_and_header) {
  std::string file = text_file(R"(
    Frame Spine { Frame Head { } }
    Mesh body {
      3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;;
      XSkinMeshHeader { 2; 3; 2; }
      SkinWeights { "Spine"; 3; 0, 1, 2; 1.0, 0.6, 0.5; 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,-1,0,1;; }
      SkinWeights { "Head"; 2; 1, 2; 0.4, 0.5; 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,-2,0,1;; }
    })");
  x_scene scene;
  ASSERT_TRUE(parse(file, scene));
  const x_mesh& body = scene.meshes[scene.find_mesh("body")];
  EXPECT_TRUE(body.skin_header.present);
  // The header's 2; 3; 2 are the weights per vertex, the weights per face and the bones, in this
  // order.
  EXPECT_EQ(2u, body.skin_header.max_weights_per_vertex);
  EXPECT_EQ(3u, body.skin_header.max_weights_per_face);
  EXPECT_EQ(2u, body.skin_header.bone_count);
  ASSERT_EQ(2u, body.skin_weights.size());
  const x_skin_weights& head = body.skin_weights[1];
  EXPECT_EQ("Head", head.bone_name);
  // The two lists run side by side: Head pulls vertex 1 by 0.4 and vertex 2 by 0.5. With Spine's
  // 0.6 and 0.5 the weights of both vertices add up to 1.
  EXPECT_EQ((std::vector<uint32_t>{1, 2}), head.vertices);
  EXPECT_EQ((std::vector<float>{0.4f, 0.5f}), head.weights);
  EXPECT_EQ(-2.0f, head.offset.m[3][1]);
  // A bone is tied to its frame by name alone, so the name has to be found among the frames.
  EXPECT_NE(x_none, scene.find_frame(head.bone_name));
}

// ---------------------------------------------------------------- vertex form

TEST_F(xfile_test, vertex_form_splits_corners_with_other_normals) {
  // A roof of two quads sharing the ridge (vertices 1 and 2) with a normal of
  // their own each, and a pentagon fan with one normal.
  std::string file = text_file(R"(
    Mesh roof {
      11; 0;0;0;, 0;1;1;, 1;1;1;, 1;0;0;, 0;0;2;, 1;0;2;,
          5;0;0;, 6;0;0;, 6;1;0;, 5;2;0;, 4;1;0;;
      3; 4;0,1,2,3;, 4;2,1,4,5;, 5;6,7,8,9,10;;
      MeshNormals { 3; 0;0.7;-0.7;, 0;0.7;0.7;, 0;0;-1;; 3; 4;0,0,0,0;, 4;1,1,1,1;, 5;2,2,2,2,2;; }
      MeshTextureCoords { 11; 0;0;, 0;1;, 1;1;, 1;0;, 0;0;, 1;0;, 0;0;, 0;0;, 0;0;, 0;0;, 0;0;; }
      MeshMaterialList {
        2; 3; 0, 1, 1;;
        Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; }
        Material { 1;0;0;1;; 0; 0;0;0;; 0;0;0;; }
      }
    })");
  x_scene scene;
  ASSERT_TRUE(parse(file, scene));
  const x_mesh& mesh = scene.meshes[0];
  // Two quads give two triangles each and the pentagon three. The last nine indices show the fan:
  // all three triangles start at the face's first corner, vertex 6.
  EXPECT_EQ(7u, mesh.triangle_count());
  EXPECT_EQ((std::vector<uint32_t>{6, 7, 8, 6, 8, 9, 6, 9, 10}),
            std::vector<uint32_t>(mesh.triangles.end() - 9, mesh.triangles.end()));
  x_vertex_mesh out;
  // The 11 vertices of the file keep their numbers, and copies go behind them in the order in
  // which corners need them. The first quad claims vertices 1 and 2 with normal 0. The second
  // starts with corners 2 and 1 and normal 1, so the copy of 2 becomes 11 and the copy of 1
  // becomes 12.
  x_make_vertex_mesh(mesh, out);
  ASSERT_EQ(13u, out.vertices.size());  // the ridge's two vertices doubled
  EXPECT_EQ((std::vector<uint32_t>{2, 1}),
            std::vector<uint32_t>(out.source_vertex.begin() + 11, out.source_vertex.end()));
  EXPECT_EQ(0.7f, out.vertices[1].normal.y);
  EXPECT_EQ(-0.7f, out.vertices[1].normal.z);
  EXPECT_EQ(0.7f, out.vertices[12].normal.z);
  // Apart from the normal, the copy takes over the data of vertex 1, whose position z and second
  // texture coordinate are both 1.
  EXPECT_EQ(1.0f, out.vertices[12].position.z);
  EXPECT_EQ(1.0f, out.vertices[12].texcoord.y);
  // The second quad: (2,1,4), (2,4,5) with 2 and 1 replaced by their copies.
  EXPECT_EQ((std::vector<uint32_t>{11, 12, 4, 11, 4, 5}),
            std::vector<uint32_t>(out.indices.begin() + 6, out.indices.begin() + 12));
  // Materials 0, 1, 1 spread over faces of 2, 2 and 3 triangles.
  EXPECT_EQ((std::vector<uint32_t>{0, 0, 1, 1, 1, 1, 1}), out.attributes);
  EXPECT_TRUE(out.has_normals);
  EXPECT_TRUE(out.has_texcoords);
  EXPECT_FALSE(out.has_colors);
}

TEST_F(xfile_test, vertex_form_colours_and_meshes_without_normals) {
  std::string file = text_file(R"(
    Mesh { 4; 0;0;0;, 1;0;0;, 0;1;0;, 9;9;9;; 1; 3;0,1,2;;
      MeshVertexColors { 2; 0;1.0;0.5;0.0;1.0;;, 2;0.0;0.0;1.0;0.5;;; } })");
  x_scene scene;
  ASSERT_TRUE(parse(file, scene));
  x_vertex_mesh out;
  x_make_vertex_mesh(scene.meshes[0], out);
  ASSERT_EQ(4u, out.vertices.size());  // the unused vertex stays
  EXPECT_FALSE(out.has_normals);
  EXPECT_TRUE(out.has_colors);
  // Packed as alpha, red, green, blue from the top byte down. Green 0.5 * 255 = 127.5 rounds up to
  // 0x80, and so does the alpha of vertex 2.
  EXPECT_EQ(0xFFFF8000u, out.vertices[0].color);
  EXPECT_EQ(0xFFFFFFFFu, out.vertices[1].color);  // not listed: white
  EXPECT_EQ(0x800000FFu, out.vertices[2].color);
  // The mesh has no material list, and its one triangle still gets an attribute, 0.
  EXPECT_EQ((std::vector<uint32_t>{0}), out.attributes);
}

TEST_F(xfile_test, binary_strings_end_with_either_separator_width) {
  for (bool wide : {false, true}) {
    binary_body b;
    // One list of eleven floats covers the whole material: four for the face colour, one for the
    // power and three each for the specular and emissive colours.
    b.name("Material").u16(10).u16(7).u32(11);
    for (int i = 0; i < 11; ++i) b.u32(0x3F800000);  // 1.0f
    b.name("TextureFilename").u16(10).u16(2).u32(5);
    b.bytes.insert(b.bytes.end(), {'a', '.', 'p', 'n', 'g'});
    // Token 20 ends the string. In the wide form two zero bytes follow it, in the narrow form the
    // closing token 11 comes at once, so the bytes after the 20 tell the two apart. A wrong guess
    // would put the reader out of step with the two closing tokens.
    if (wide)
      b.u32(20);
    else
      b.u16(20);
    b.u16(11).u16(11);
    x_file tree;
    ASSERT_TRUE(x_file_parse(b.bytes.data(), b.bytes.size(), "strings.x", tree)) << wide;
    ASSERT_EQ(2u, tree.objects.size());
    EXPECT_EQ("a.png", tree.string_of(tree.objects[1].values[0]));
    EXPECT_EQ(11u, tree.objects[0].values.size());
  }
}

// The writer's binary stream token by token, by the sizes of the format's
// token table: names and strings carry a 32-bit length, a string ends with a
// 32-bit separator token, lists carry a 32-bit count of 4-byte entries, and
// the braces balance and close at the end of the file.
TEST_F(xfile_test, binary_writer_follows_the_token_layout) {
  std::vector<uint8_t> b = x_write_scene(sample_scene(), x_write_format::binary);
  // Both helpers read low byte first and check no bounds, so an ASSERT on the size has to come
  // before each use.
  auto u16 = [&](size_t at) { return static_cast<uint32_t>(b[at] | b[at + 1] << 8); };
  auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
  size_t at = 16, strings = 0, lists = 0;
  int depth = 0;
  while (at < b.size()) {
    ASSERT_LE(at + 2, b.size());
    uint32_t token = u16(at);
    at += 2;
    switch (token) {
      case 1:
      case 2:
        ASSERT_LE(at + 4, b.size());
        // The position still points at the length here, so the step is 4 bytes for the length plus
        // the characters themselves.
        at += 4 + u32(at);
        if (token == 2) {
          ASSERT_LE(at + 4, b.size());
          // Reading 32 bits also checks that two zero bytes follow the token. The next token
          // starts after these four bytes.
          EXPECT_EQ(20u, u32(at)) << "string separator at " << at;
          at += 4;
          ++strings;
        }
        break;
      case 6:
      case 7:
        ASSERT_LE(at + 4, b.size());
        // The writer must leave an empty list out and not write a count of 0.
        EXPECT_GT(u32(at), 0u);
        at += 4 + 4 * static_cast<size_t>(u32(at));
        ++lists;
        break;
      case 10:
        ++depth;
        break;
      case 11:
        // Catches a closing token without an open object before depth can fall below zero and be
        // evened out by a later opening.
        ASSERT_GT(depth, 0) << "at " << at;
        --depth;
        break;
      // A token without a case here has no known length, so the walk cannot go on. If the writer
      // starts to use another token, its size has to be added above.
      default:
        FAIL() << "token " << token << " at " << at - 2;
    }
  }
  // A length that overshoots the end also stops the loop, but leaves the position beyond the size,
  // which this check finds.
  EXPECT_EQ(b.size(), at);
  EXPECT_EQ(0, depth);
  EXPECT_GT(strings, 0u);
  EXPECT_GT(lists, 0u);
}

TEST_F(xfile_test, binary_files_with_64_bit_floats) {
  binary_body b;
  // Turns the header's 0032 into 0064.
  b.bytes[14] = '6', b.bytes[15] = '4';
  // The 16 counts floats and not 4-byte words: at 8 bytes each the list holds 128 bytes.
  b.name("Frame").name("f").u16(10).name("FrameTransformMatrix").u16(10).u16(7).u32(16);
  for (int k = 0; k < 16; ++k) {
    // Elements 0, 5, 10 and 15 are the diagonal and get 1. In the last row, 12 gives 1.5, 13 gives
    // 2.5 and 14 gives 3.5, all exact in 32 bits, so the checks below can ask for equality.
    double v = k % 5 == 0 ? 1.0 : k >= 12 ? k - 10.5 : 0.0;
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    // The low word goes first, which together with u32 stores all eight bytes lowest first.
    b.u32(static_cast<uint32_t>(bits)).u32(static_cast<uint32_t>(bits >> 32));
  }
  b.u16(11).u16(11);
  x_scene scene;
  ASSERT_TRUE(parse(b.bytes, scene));
  ASSERT_EQ(1u, scene.frames.size());
  const mat4& m = scene.frames[0].transform;
  EXPECT_EQ(1.5f, m.m[3][0]);
  EXPECT_EQ(2.5f, m.m[3][1]);
  EXPECT_EQ(1.0f, m.m[2][2]);
  EXPECT_EQ(0.0f, m.m[0][1]);
}

}  // namespace
