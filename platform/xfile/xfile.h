#pragma once
// .x model files: the reader that stands where the program loads its models
// from DirectX .x files (static meshes, mesh hierarchies, animated frame
// hierarchies, skinned meshes).
//
// Three layers, each usable on its own:
//
// 1. The data tree (`x_file`): the file parsed without any template knowledge.
//    Every data object keeps its template name, its object name, its values
//    flattened in file order (integers, reals, strings) and its children, data
//    references `{ name }` included, in file order. Text ("txt "), binary
//    ("bin ") and compressed ("tzip", "bzip") files give the same tree.
//    Template declarations are skipped; the standard templates are known to
//    the typed layer by name, so files need not declare them.
// 2. The typed model (`x_scene`): frames with their transforms, meshes,
//    materials, skin weights and animation sets, read from the tree by the
//    standard template layouts. Objects of other templates are skipped.
// 3. The vertex form (`x_vertex_mesh`): one vertex array, a triangle index
//    list and a material index per triangle, as the graphics layer wants it.
//
// Faults: every count and index read from a file is checked against the values
// the object holds and against the arrays it fills, before anything is
// allocated for it. A bad file gives one log line (platform_log), starting
// "x file <label>:", and the operation returns false; the outputs are then
// unspecified but valid (cleared or partly filled).
//
// Decisions worth knowing:
// - Separators (',' and ';') carry no meaning for this reader: the typed layer
//   reads values by the template layouts, so text files with sloppy separators
//   load as long as their values are in order.
// - Text strings end at the next double quote; there are no escapes, so a path
//   written "graphics\boat.jpg" keeps its backslash.
// - Text numbers written with '.', 'e' or 'E' are reals, parsed as 32-bit or
//   64-bit floats by the header's float size; the others are integers. Typed
//   float fields take both, integer fields only integers.
// - Binary strings may end with a 16-bit or a 32-bit separator token; both are
//   read.
// - Compressed files: after the 16-byte header a 32-bit size of the whole
//   uncompressed file (header included; the body size alone is accepted too),
//   then blocks of: 16-bit uncompressed size (at most 32 KB), 16-bit size of
//   the rest of the block, "CK", a raw deflate stream. The window carries over
//   from block to block. Block headers are all checked before the output is
//   allocated.
// - Data objects nest at most x_max_depth deep.
// - Mesh faces are polygons of at least three corners; they are cut into
//   triangle fans (0,1,2), (0,2,3), ... as Direct3D's loader does.
// - MeshMaterialList: when it lists fewer face indices than the mesh has
//   faces, the remaining faces take the last index listed (0 when none).
// - MeshTextureCoords and MeshVertexColors: only the first of each is read;
//   vertices without a listed colour are opaque white.
// - Specular and emissive colours get alpha 1 (the file stores none).
// - Animation keys of an unknown type and a second key list of one type are
//   skipped with a log line; the rest of the file still loads.
// - Top-level Animation objects outside any AnimationSet are gathered into
//   one extra set with an empty name, after the file's sets.
// - An Animation that embeds a Frame in place of a reference gets that Frame
//   as a top-level frame and as its target.
// - DeclData and FVFData are skipped.
#include "platform/math/math_types.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

constexpr uint32_t x_none = 0xFFFFFFFFu;
constexpr uint32_t x_max_depth = 512;

// ---------------------------------------------------------------- data tree

enum class x_value_kind : uint8_t { integer, real, string };

struct x_value {
  double number = 0;  // integer or real value
  uint32_t text = 0;  // index into x_file::strings for a string value
  x_value_kind kind = x_value_kind::integer;
};

struct x_object {
  std::string template_name;  // empty for a data reference
  std::string name;           // the object's name, or the name a reference points at
  bool is_reference = false;
  uint32_t parent = x_none;
  std::vector<x_value> values;
  std::vector<uint32_t> children;  // indices into x_file::objects, file order
};

struct x_file_header {
  uint32_t major = 3, minor = 3;
  bool binary = false;
  bool compressed = false;
  uint32_t float_size = 32;  // bits of binary floats and of text reals
};

struct x_file {
  std::string label;  // the path or the caller's name, for log lines
  x_file_header header;
  std::vector<x_object> objects;
  std::vector<uint32_t> roots;  // top-level objects, file order
  std::vector<std::string> strings;

  // The first object (not a reference) with this name and, when given, this
  // template; x_none when there is none.
  uint32_t find_named(std::string_view name, std::string_view template_name = {}) const;
  std::string_view string_of(const x_value& value) const;
};

// Parses a whole file image. The label names the file in log lines.
bool x_file_parse(const void* data, size_t size, const char* label, x_file& out);
// A data-tree path, resolved as platform/fs resolves it.
bool x_file_load(const char* path, x_file& out);

// ---------------------------------------------------------------- typed model

struct x_material {
  color4 diffuse;
  float power = 0;
  color4 specular;           // alpha 1
  color4 emissive;           // alpha 1
  std::string texture_file;  // as written in the file; empty when none
};

struct x_skin_weights {
  std::string bone_name;  // the frame this bone moves with
  std::vector<uint32_t> vertices;
  std::vector<float> weights;  // one per vertex entry
  mat4 offset;                 // mesh space to bone space
};

struct x_skin_header {
  bool present = false;
  uint32_t max_weights_per_vertex = 0;
  uint32_t max_weights_per_face = 0;
  uint32_t bone_count = 0;
};

struct x_mesh {
  std::string name;
  std::vector<vec3> positions;

  // Polygons: face f has the corners face_start[f] .. face_start[f + 1] - 1;
  // corner c uses vertex corner_vertices[c]. face_start has one entry more
  // than there are faces (or none at all for an empty mesh).
  std::vector<uint32_t> face_start;
  std::vector<uint32_t> corner_vertices;

  // MeshNormals: the normals and, per corner, the index of its normal. Empty
  // when the file has none.
  std::vector<vec3> normals;
  std::vector<uint32_t> corner_normals;

  std::vector<vec2> texcoords;           // per vertex; empty when none
  std::vector<color4> colors;            // per vertex; empty when none
  std::vector<uint32_t> face_materials;  // per face; empty without a material list
  std::vector<x_material> materials;

  x_skin_header skin_header;
  std::vector<x_skin_weights> skin_weights;

  // VertexDuplicationIndices: per vertex, the original vertex it copies.
  std::vector<uint32_t> duplication_indices;
  uint32_t original_vertex_count = 0;

  // Set only when a file read with x_bad_parts::read_on holds a Mesh that
  // could not be read: the mesh then has its name and nothing else.
  bool unreadable = false;

  // The fan triangulation of the polygons, made by x_mesh_triangulate:
  // 3 vertex indices, 3 corner indices and the polygon of each triangle.
  std::vector<uint32_t> triangles;
  std::vector<uint32_t> triangle_corners;
  std::vector<uint32_t> triangle_faces;

  size_t face_count() const { return face_start.empty() ? 0 : face_start.size() - 1; }
  size_t triangle_count() const { return triangles.size() / 3; }
  bool has_normals() const { return !corner_normals.empty(); }
  vec3 corner_normal(size_t corner) const { return normals[corner_normals[corner]]; }
  uint32_t face_material(size_t face) const { return face_materials.empty() ? 0 : face_materials[face]; }
};

// Fills the triangle lists from the polygons.
void x_mesh_triangulate(x_mesh& mesh);

struct x_frame {
  std::string name;
  mat4 transform;  // row-major as stored; identity when the frame has none
  uint32_t parent = x_none;
  std::vector<uint32_t> children;  // indices into x_scene::frames
  std::vector<uint32_t> meshes;    // indices into x_scene::meshes
};

struct x_rotation_key {
  uint32_t time = 0;
  quat rotation;  // the file stores w, x, y, z
};

struct x_vector_key {
  uint32_t time = 0;
  vec3 value;
};

struct x_matrix_key {
  uint32_t time = 0;
  mat4 matrix;
};

enum x_key_type : uint32_t {
  x_key_rotation = 0,
  x_key_scale = 1,
  x_key_position = 2,
  x_key_matrix = 4,
};

struct x_animation {
  std::string name;
  std::string target;  // the frame the animation drives; empty when none
  std::vector<x_rotation_key> rotation_keys;
  std::vector<x_vector_key> scale_keys;
  std::vector<x_vector_key> position_keys;
  std::vector<x_matrix_key> matrix_keys;
  bool has_options = false;
  bool open = false;              // AnimationOptions openclosed 1: played once
  bool spline_positions = false;  // AnimationOptions positionquality 0
};

struct x_animation_set {
  std::string name;
  std::vector<x_animation> animations;
};

struct x_scene {
  std::vector<x_frame> frames;
  std::vector<uint32_t> root_frames;  // top-level frames, file order
  std::vector<x_mesh> meshes;
  std::vector<uint32_t> root_meshes;  // meshes outside any frame, file order
  std::vector<x_animation_set> animation_sets;
  uint32_t ticks_per_second = 4800;  // AnimTicksPerSecond, 4800 when absent
  bool has_ticks_per_second = false;

  // Exact name match; x_none when there is none.
  uint32_t find_frame(std::string_view name) const;
  uint32_t find_mesh(std::string_view name) const;
};

// What the typed reader does with a frame transform of other than 16 values,
// with a Mesh it cannot read and with an animation it cannot read. Either way the fault gets its log line.
enum class x_bad_parts {
  refuse_file,  // the read fails
  // The transform is ignored (the frame keeps what it had, identity at
  // first); the mesh stays in the scene, where the file holds it, as an
  // empty mesh with its name and `unreadable` set; a top-level animation
  // object that cannot be read is dropped whole; the rest is read.
  read_on,
};

bool x_scene_from_file(const x_file& file, x_scene& out, x_bad_parts bad_parts = x_bad_parts::refuse_file);
bool x_scene_parse(const void* data, size_t size, const char* label, x_scene& out,
                   x_bad_parts bad_parts = x_bad_parts::refuse_file);
bool x_scene_load(const char* path, x_scene& out);
// Reads one Mesh data object of a parsed file (a hierarchy loader walking the
// tree itself uses this).
bool x_mesh_from_object(const x_file& file, uint32_t object, x_mesh& out);

// ---------------------------------------------------------------- vertex form

struct x_vertex {
  vec3 position;
  vec3 normal;
  vec2 texcoord;
  uint32_t color = 0xFFFFFFFFu;  // A8R8G8B8
};

struct x_vertex_mesh {
  std::vector<x_vertex> vertices;
  std::vector<uint32_t> indices;        // 3 per triangle
  std::vector<uint32_t> attributes;     // material index per triangle
  std::vector<uint32_t> source_vertex;  // the file's vertex each vertex copies
  bool has_normals = false;
  bool has_texcoords = false;
  bool has_colors = false;
};

// The first vertices are the file's vertices in file order (unused ones
// included, with a zero normal); a corner whose normal differs from the one
// its vertex already took gets a copy of the vertex, appended after them
// (texture coordinates and colours are per vertex in .x files, so they never
// split a vertex). Normals are compared bit for bit. Expects a mesh as the
// reader makes it (indices valid, triangulated).
void x_make_vertex_mesh(const x_mesh& mesh, x_vertex_mesh& out);
uint32_t x_color_to_argb(color4 c);
