// .x writer: one walk over the model feeds a text or a binary emitter; the
// compressed forms pack the emitted body in MSZIP blocks.
#include "platform/xfile/x_writer.h"

#include "platform/fs/fs.h"
#include "platform/log.h"
#include "platform/xfile/x_binary_tokens.h"

#include <charconv>
#include <cstring>
#include <zlib.h>

namespace {

// Writes an x_scene as a .x file. x_write_scene creates a text or binary emitter, scene_body walks
// the scene and calls it for each object and value, and the collected body goes out behind a
// 16-byte header, deflated first for the compressed formats. The walk issues separators and line
// ends for both emitters, but the binary one ignores them and groups numbers into lists. The
// x_add_ and x_mesh_add_face functions at the end build the scenes to write and keep the index
// links between their parts.
class emitter {
 public:
  virtual ~emitter() = default;
  virtual void begin(std::string_view template_name, std::string_view name) = 0;
  virtual void end() = 0;
  virtual void reference(std::string_view name) = 0;
  virtual void integer(uint32_t v) = 0;
  virtual void real(float v) = 0;
  virtual void text(std::string_view s) = 0;
  // Separators and line ends only shape text files.
  virtual void separator(const char* s) = 0;
  virtual void newline() = 0;
};

// Indentation is written late, by the first output on a line, so begin() and end() can change the
// depth after a line break and still have it apply.
class text_emitter final : public emitter {
 public:
  std::string out;

  void begin(std::string_view template_name, std::string_view name) override {
    indent();
    out += template_name;
    if (!name.empty()) {
      out += ' ';
      out += name;
    }
    out += " {\n";
    ++depth_;
    line_start_ = true;
  }
  void end() override {
    // The closing brace gets its own line, without leaving a blank one when the last value already
    // ended its line.
    if (!line_start_) newline();
    --depth_;
    indent();
    out += "}\n";
    line_start_ = true;
  }
  void reference(std::string_view name) override {
    indent();
    out += "{ ";
    out += name;
    out += " }\n";
    line_start_ = true;
  }
  void integer(uint32_t v) override {
    indent();
    char buffer[16];
    auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
    out.append(buffer, r.ptr);
  }
  void real(float v) override {
    indent();
    char buffer[64];
    // Fixed notation gives the shortest digits that read back as the same float, without an
    // exponent. The longest finite float in this form stays under 64 characters.
    auto r = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed);
    out.append(buffer, r.ptr);
    // A point keeps the value a real for readers that tell the two apart.
    if (!std::memchr(buffer, '.', static_cast<size_t>(r.ptr - buffer))) out += ".0";
  }
  void text(std::string_view s) override {
    indent();
    out += '"';
    out += s;
    out += '"';
  }
  void separator(const char* s) override { out += s; }
  void newline() override {
    out += '\n';
    line_start_ = true;
  }

 private:
  void indent() {
    if (line_start_) out.append(static_cast<size_t>(depth_), ' ');
    line_start_ = false;
  }
  int depth_ = 0;
  bool line_start_ = true;
};

// Values of one kind in a row go out as one integer or float list, as
// binary .x files group them.
class binary_emitter final : public emitter {
 public:
  std::vector<uint8_t> out;

  void begin(std::string_view template_name, std::string_view name) override {
    flush();
    put_name(template_name);
    if (!name.empty()) put_name(name);
    put16(x_token_open_brace);
  }
  void end() override {
    flush();
    put16(x_token_close_brace);
  }
  void reference(std::string_view name) override {
    flush();
    put16(x_token_open_brace);
    put_name(name);
    put16(x_token_close_brace);
  }
  void integer(uint32_t v) override {
    // At most one of the two lists holds values at a time. Switching kind flushes the other, so 3,
    // 0, 1, 0.5 goes out as a list of three integers and then a list of one float, in the order
    // given.
    if (!floats_.empty()) flush();
    integers_.push_back(v);
  }
  void real(float v) override {
    if (!integers_.empty()) flush();
    floats_.push_back(v);
  }
  void text(std::string_view s) override {
    flush();
    put16(x_token_string);
    put32(static_cast<uint32_t>(s.size()));
    out.insert(out.end(), s.begin(), s.end());
    // The string's terminator takes 32 bits, while the other tokens take 16.
    put32(x_token_semicolon);
  }
  void separator(const char*) override {}
  void newline() override {}
  // Must run before any other token is written, or pending numbers would land behind it. The order
  // of the two blocks does not matter, as only one list can be filled.
  void flush() {
    if (!integers_.empty()) {
      put16(x_token_integer_list);
      put32(static_cast<uint32_t>(integers_.size()));
      for (uint32_t v : integers_) put32(v);
      integers_.clear();
    }
    if (!floats_.empty()) {
      put16(x_token_float_list);
      put32(static_cast<uint32_t>(floats_.size()));
      for (float f : floats_) {
        uint32_t bits;
        // Copies the float's bit pattern, which put32 then writes low byte first whatever the
        // host's byte order.
        std::memcpy(&bits, &f, 4);
        put32(bits);
      }
      floats_.clear();
    }
  }

 private:
  void put16(uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
  }
  void put32(uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  void put_name(std::string_view name) {
    put16(x_token_name);
    put32(static_cast<uint32_t>(name.size()));
    out.insert(out.end(), name.begin(), name.end());
  }
  std::vector<uint32_t> integers_;
  std::vector<float> floats_;
};

// ---------------------------------------------------------------- the walk

void end_of_entry(emitter& e, size_t i, size_t n) {
  // Closes entry i of an array of n: a comma between entries, a semicolon after the last. With the
  // semicolon reals() puts after each member, a vertex ends in ";," and the last one in ";;".
  e.separator(i + 1 < n ? "," : ";");
  e.newline();
}

void reals(emitter& e, const float* v, size_t n) {
  for (size_t k = 0; k < n; ++k) {
    e.real(v[k]);
    e.separator(";");
  }
}

// Also serves for single integer members, such as a key type or the tick rate.
void count(emitter& e, size_t n) {
  e.integer(static_cast<uint32_t>(n));
  e.separator(";");
  e.newline();
}

void matrix(emitter& e, const mat4& m) {
  for (int k = 0; k < 16; ++k) {
    e.real(m.m[k / 4][k % 4]);
    // The first semicolon after the last value closes the array, the second the matrix around it.
    e.separator(k < 15 ? "," : ";;");
  }
  e.newline();
}

// Serves positions and normals alike: face_start cuts both corner lists, so corner_indices must
// have one entry per corner. A last face with corners 0, 1, 2 comes out as "3;0,1,2;;".
void faces(emitter& e, const x_mesh& mesh, const std::vector<uint32_t>& corner_indices) {
  size_t n = mesh.face_count();
  count(e, n);
  for (size_t f = 0; f < n; ++f) {
    uint32_t first = mesh.face_start[f], end = mesh.face_start[f + 1];
    e.integer(end - first);
    e.separator(";");
    for (uint32_t c = first; c < end; ++c) {
      e.integer(corner_indices[c]);
      e.separator(c + 1 < end ? "," : ";");
    }
    end_of_entry(e, f, n);
  }
}

void material(emitter& e, const x_material& m) {
  e.begin("Material", {});
  // reals() reads consecutive floats from the address of the first component. The separator that
  // follows closes the colour; power is a plain number and gets none.
  reals(e, &m.diffuse.r, 4);
  e.separator(";");
  e.newline();
  reals(e, &m.power, 1);
  e.newline();
  reals(e, &m.specular.r, 3);
  e.separator(";");
  e.newline();
  reals(e, &m.emissive.r, 3);
  e.separator(";");
  e.newline();
  if (!m.texture_file.empty()) {
    e.begin("TextureFilename", {});
    e.text(m.texture_file);
    e.separator(";");
    e.end();
  }
  e.end();
}

// The optional child objects are written only when the mesh has data for them, so an empty vector
// leaves no empty object behind.
void mesh(emitter& e, const x_mesh& m) {
  e.begin("Mesh", m.name);
  count(e, m.positions.size());
  for (size_t v = 0; v < m.positions.size(); ++v) {
    reals(e, &m.positions[v].x, 3);
    end_of_entry(e, v, m.positions.size());
  }
  faces(e, m, m.corner_vertices);

  if (m.has_normals()) {
    e.begin("MeshNormals", {});
    count(e, m.normals.size());
    for (size_t n = 0; n < m.normals.size(); ++n) {
      reals(e, &m.normals[n].x, 3);
      end_of_entry(e, n, m.normals.size());
    }
    faces(e, m, m.corner_normals);
    e.end();
  }
  if (!m.texcoords.empty()) {
    e.begin("MeshTextureCoords", {});
    count(e, m.texcoords.size());
    for (size_t t = 0; t < m.texcoords.size(); ++t) {
      reals(e, &m.texcoords[t].x, 2);
      end_of_entry(e, t, m.texcoords.size());
    }
    e.end();
  }
  if (!m.colors.empty()) {
    e.begin("MeshVertexColors", {});
    count(e, m.colors.size());
    for (size_t c = 0; c < m.colors.size(); ++c) {
      // Each colour entry names its vertex, here simply its own position in the list.
      e.integer(static_cast<uint32_t>(c));
      e.separator(";");
      reals(e, &m.colors[c].r, 4);
      e.separator(";");
      end_of_entry(e, c, m.colors.size());
    }
    e.end();
  }
  if (!m.materials.empty()) {
    e.begin("MeshMaterialList", {});
    // Two counts come first, materials and then faces, followed by one material index per face and
    // the materials themselves.
    count(e, m.materials.size());
    size_t n = m.face_count();
    count(e, n);
    for (size_t f = 0; f < n; ++f) {
      e.integer(m.face_material(f));
      end_of_entry(e, f, n);
    }
    for (const x_material& mat : m.materials) material(e, mat);
    e.end();
  }
  if (m.skin_header.present) {
    e.begin("XSkinMeshHeader", {});
    count(e, m.skin_header.max_weights_per_vertex);
    count(e, m.skin_header.max_weights_per_face);
    count(e, m.skin_header.bone_count);
    e.end();
  }
  for (const x_skin_weights& s : m.skin_weights) {
    e.begin("SkinWeights", {});
    e.text(s.bone_name);
    e.separator(";");
    e.newline();
    size_t n = s.vertices.size();
    count(e, n);
    for (size_t i = 0; i < n; ++i) {
      e.integer(s.vertices[i]);
      end_of_entry(e, i, n);
    }
    for (size_t i = 0; i < n; ++i) {
      // The vertex count covers the weights too, so a short weight list is filled up with zeros: 3
      // vertices with 2 weights write 0.0 as the third.
      e.real(i < s.weights.size() ? s.weights[i] : 0.0f);
      end_of_entry(e, i, n);
    }
    matrix(e, s.offset);
    e.end();
  }
  if (!m.duplication_indices.empty()) {
    e.begin("VertexDuplicationIndices", {});
    count(e, m.duplication_indices.size());
    count(e, m.original_vertex_count);
    for (size_t i = 0; i < m.duplication_indices.size(); ++i) {
      e.integer(m.duplication_indices[i]);
      end_of_entry(e, i, m.duplication_indices.size());
    }
    e.end();
  }
  e.end();
}

// Writes the frame with its meshes and child frames nested inside. The meshes go out in full, so
// one listed by two frames is written twice. The recursion relies on the child links having no
// cycle.
void frame(emitter& e, const x_scene& scene, uint32_t index) {
  const x_frame& f = scene.frames[index];
  e.begin("Frame", f.name);
  e.begin("FrameTransformMatrix", {});
  matrix(e, f.transform);
  e.end();
  for (uint32_t m : f.meshes) mesh(e, scene.meshes[m]);
  for (uint32_t c : f.children) frame(e, scene, c);
  e.end();
}

// Writes one AnimationKey object, or nothing for an empty list. The callback fills v with the
// key's values in file order; values must match what it fills and be at most 16.
template <typename key, typename write_value>
void key_list(emitter& e, uint32_t type, const std::vector<key>& keys, uint32_t values, write_value value) {
  if (keys.empty()) return;
  e.begin("AnimationKey", {});
  count(e, type);
  count(e, keys.size());
  for (size_t i = 0; i < keys.size(); ++i) {
    e.integer(keys[i].time);
    e.separator(";");
    e.integer(values);
    e.separator(";");
    float v[16];
    value(keys[i], v);
    for (uint32_t k = 0; k < values; ++k) {
      e.real(v[k]);
      // A position key at time 0 reads "0;3;1.0,2.0,3.0;;" and then takes the comma or semicolon
      // of end_of_entry.
      e.separator(k + 1 < values ? "," : ";;");
    }
    end_of_entry(e, i, keys.size());
  }
  e.end();
}

void animation(emitter& e, const x_animation& a) {
  e.begin("Animation", a.name);
  if (!a.target.empty()) e.reference(a.target);
  key_list(e, x_key_rotation, a.rotation_keys, 4, [](const x_rotation_key& k, float* v) {
    // w goes first, the order read_key_list expects when it builds the quaternion.
    v[0] = k.rotation.w, v[1] = k.rotation.x, v[2] = k.rotation.y, v[3] = k.rotation.z;
  });
  auto vector_value = [](const x_vector_key& k, float* v) { v[0] = k.value.x, v[1] = k.value.y, v[2] = k.value.z; };
  key_list(e, x_key_scale, a.scale_keys, 3, vector_value);
  key_list(e, x_key_position, a.position_keys, 3, vector_value);
  key_list(e, x_key_matrix, a.matrix_keys, 16,
           [](const x_matrix_key& k, float* v) { std::memcpy(v, &k.matrix.m[0][0], 16 * sizeof(float)); });
  if (a.has_options) {
    e.begin("AnimationOptions", {});
    count(e, a.open ? 1 : 0);
    // The flag is inverted in the file: 0 stands for spline positions, as read_animation reads it.
    count(e, a.spline_positions ? 0 : 1);
    e.end();
  }
  e.end();
}

void scene_body(emitter& e, const x_scene& scene) {
  if (scene.has_ticks_per_second) {
    e.begin("AnimTicksPerSecond", {});
    count(e, scene.ticks_per_second);
    e.end();
  }
  // Meshes and frames go out before the animation sets, so the frames that animations name are
  // already defined when a reader gets to them.
  for (uint32_t m : scene.root_meshes) mesh(e, scene.meshes[m]);
  for (uint32_t f : scene.root_frames) frame(e, scene, f);
  for (const x_animation_set& set : scene.animation_sets) {
    e.begin("AnimationSet", set.name);
    for (const x_animation& a : set.animations) animation(e, a);
    e.end();
  }
}

void append(std::vector<uint8_t>& out, const char* s) { out.insert(out.end(), s, s + std::strlen(s)); }

// MSZIP: blocks of at most 32 KB, each deflated with the block before as its
// dictionary, after the 32-bit size of the whole uncompressed file.
void compress(const std::vector<uint8_t>& body, std::vector<uint8_t>& out) {
  constexpr size_t block = 32768;
  // The 16 is the length of the uncompressed header that x_write_scene puts in front, since the
  // size covers the whole file.
  uint32_t total = static_cast<uint32_t>(body.size() + 16);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(total >> (8 * i)));
  z_stream z{};
  // Negative window bits select raw deflate data, without zlib's header and checksum.
  deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  // Sized by deflateBound for a full block, so a single deflate call with Z_FINISH can complete
  // each one.
  std::vector<uint8_t> packed(deflateBound(&z, block) + 16);
  for (size_t at = 0; at < body.size(); at += block) {
    size_t raw = std::min(block, body.size() - at);
    // Each block is a deflate stream of its own, so the state is reset first and the dictionary
    // set after, as a reset would discard it.
    deflateReset(&z);
    // Only the last block can be short, so the one before is always a full 32768 bytes: a body of
    // 70000 bytes splits into 32768, 32768 and 4464.
    if (at > 0) deflateSetDictionary(&z, body.data() + at - block, block);
    z.next_in = const_cast<Bytef*>(body.data() + at);
    z.avail_in = static_cast<uInt>(raw);
    z.next_out = packed.data();
    z.avail_out = static_cast<uInt>(packed.size());
    deflate(&z, Z_FINISH);
    // The stored size includes the two bytes "CK", which is why the copy below takes size - 2
    // bytes.
    size_t size = packed.size() - z.avail_out + 2;
    for (size_t v : {raw, size}) {
      out.push_back(static_cast<uint8_t>(v));
      out.push_back(static_cast<uint8_t>(v >> 8));
    }
    out.push_back('C');
    out.push_back('K');
    out.insert(out.end(), packed.begin(), packed.begin() + static_cast<ptrdiff_t>(size - 2));
  }
  deflateEnd(&z);
}

}  // namespace

std::vector<uint8_t> x_write_scene(const x_scene& scene, x_write_format format) {
  bool binary = format == x_write_format::binary || format == x_write_format::compressed_binary;
  bool compressed = format == x_write_format::compressed_text || format == x_write_format::compressed_binary;
  std::vector<uint8_t> body;
  if (binary) {
    binary_emitter e;
    scene_body(e, scene);
    // No final flush is needed: end() flushes, and every number the walk emits lies inside an
    // object.
    body = std::move(e.out);
  } else {
    text_emitter e;
    // Ends the header line, which the text body would otherwise continue.
    e.out = "\n";
    scene_body(e, scene);
    body.assign(e.out.begin(), e.out.end());
  }
  std::vector<uint8_t> out;
  append(out, "xof 0303");
  // Each format tag is four characters, padded with a space where needed, which keeps the header
  // at 16 bytes.
  append(out, compressed ? (binary ? "bzip" : "tzip") : (binary ? "bin " : "txt "));
  append(out, "0032");
  if (compressed) {
    compress(body, out);
  } else {
    out.insert(out.end(), body.begin(), body.end());
  }
  return out;
}

bool x_write_scene_file(const char* path, const x_scene& scene, x_write_format format) {
  std::vector<uint8_t> bytes = x_write_scene(scene, format);
  if (fs_write_file_atomic(path, bytes.data(), bytes.size())) return true;
  platform_log("x file %s: cannot write", path);
  return false;
}

// Links the frame both ways, as read_frame does. parent must be x_none or the index of a frame
// already added, so parents come before their children.
uint32_t x_add_frame(x_scene& scene, std::string name, uint32_t parent, const mat4& transform) {
  uint32_t index = static_cast<uint32_t>(scene.frames.size());
  x_frame& f = scene.frames.emplace_back();
  f.name = std::move(name);
  f.transform = transform;
  f.parent = parent;
  if (parent == x_none)
    scene.root_frames.push_back(index);
  else
    scene.frames[parent].children.push_back(index);
  return index;
}

// Triangulates its own copy of the mesh before storing it, so all faces must have been added by
// then. frame is x_none for a root mesh, otherwise an existing frame index.
uint32_t x_add_mesh(x_scene& scene, x_mesh mesh, uint32_t frame) {
  uint32_t index = static_cast<uint32_t>(scene.meshes.size());
  x_mesh_triangulate(mesh);
  scene.meshes.push_back(std::move(mesh));
  if (frame == x_none)
    scene.root_meshes.push_back(index);
  else
    scene.frames[frame].meshes.push_back(index);
  return index;
}

// face_start holds one entry more than there are faces, so face f spans face_start[f] to
// face_start[f + 1]; a triangle followed by a quad gives 0, 3, 7. Give normals for every face or
// for none, because corner_normals is cut by the same offsets.
void x_mesh_add_face(x_mesh& mesh, const uint32_t* vertices, size_t count, const uint32_t* normals) {
  if (mesh.face_start.empty()) mesh.face_start.push_back(0);
  mesh.corner_vertices.insert(mesh.corner_vertices.end(), vertices, vertices + count);
  if (normals) mesh.corner_normals.insert(mesh.corner_normals.end(), normals, normals + count);
  mesh.face_start.push_back(static_cast<uint32_t>(mesh.corner_vertices.size()));
}

void x_mesh_add_face(x_mesh& mesh, std::initializer_list<uint32_t> vertices) {
  x_mesh_add_face(mesh, vertices.begin(), vertices.size());
}

// The normals are passed on only when there is one per vertex, since a single count covers both
// arrays; otherwise the face is added without them.
void x_mesh_add_face(x_mesh& mesh, std::initializer_list<uint32_t> vertices, std::initializer_list<uint32_t> normals) {
  x_mesh_add_face(mesh, vertices.begin(), vertices.size(),
                  normals.size() == vertices.size() ? normals.begin() : nullptr);
}
