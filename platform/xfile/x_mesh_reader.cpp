// Mesh data objects of the data tree into x_mesh, by the standard template
// layouts of Mesh and the objects it holds.
#include "platform/xfile/x_values.h"

#include <cstring>

namespace {

// Converts a Mesh object of the data tree into flat arrays. x_mesh_from_object() reads positions
// and faces first, then hands each known child to its reader through the mesh_parts table, and
// finally splits the faces into triangles. The readers depend on that order, as they check their
// counts and indices against the positions and faces already stored. face_start holds one entry
// more than there are faces, so face f owns the corners from face_start[f] up to face_start[f +
// 1]. A failed read makes the whole conversion return false, with the mesh partly filled.
bool read_normals(const x_file& file, const x_object& object, x_mesh& mesh) {
  if (mesh.has_normals()) return true;
  x_value_reader in(file, object);
  uint32_t count = 0;
  if (!in.read_uint(count, "nNormals") || !in.room(count, 3, "nNormals")) return false;
  mesh.normals.resize(count);
  for (vec3& n : mesh.normals)
    if (!in.read_reals(&n.x, 3, "normals")) return false;
  uint32_t faces = 0;
  if (!in.read_uint(faces, "nFaceNormals")) return false;
  if (faces != mesh.face_count())
    return x_fail(file, "normals list %u faces for a mesh of %zu", faces, mesh.face_count());
  // Filled aside and moved into the mesh at the end, so corner_normals is set just when all faces
  // have passed.
  std::vector<uint32_t> corner_normals(mesh.corner_vertices.size());
  for (uint32_t f = 0; f < faces; ++f) {
    uint32_t corners = 0;
    if (!in.read_uint(corners, "faceNormals")) return false;
    // The normal list repeats each face's corner count, and it must agree with the mesh. For a
    // triangle and a quad, face_start is 0, 3, 7: face 1 starts at corner 3 and expects 4 corners,
    // and its corner k = 2 lands in slot 5.
    uint32_t first = mesh.face_start[f], expected = mesh.face_start[f + 1] - first;
    if (corners != expected) {
      return x_fail(file, "normals of face %u have %u corners, the face %u", f, corners, expected);
    }
    for (uint32_t k = 0; k < corners; ++k) {
      uint32_t n = 0;
      if (!in.read_uint(n, "faceNormals")) return false;
      if (n >= count) {
        return x_fail(file, "face %u uses normal %u of %u", f, n, count);
      }
      corner_normals[first + k] = n;
    }
  }
  mesh.corner_normals = std::move(corner_normals);
  return true;
}

// The first non-empty set wins; a later one is skipped without being read. There must be one
// coordinate pair per vertex, in vertex order.
bool read_texcoords(const x_file& file, const x_object& object, x_mesh& mesh) {
  if (!mesh.texcoords.empty()) return true;
  x_value_reader in(file, object);
  uint32_t count = 0;
  if (!in.read_uint(count, "nTextureCoords")) return false;
  if (count != mesh.positions.size())
    return x_fail(file, "%u texture coordinates for %zu vertices", count, mesh.positions.size());
  if (!in.room(count, 2, "nTextureCoords")) return false;
  mesh.texcoords.resize(count);
  for (vec2& t : mesh.texcoords)
    if (!in.read_reals(&t.x, 2, "textureCoords")) return false;
  return true;
}

// Colours come as a vertex index plus four channels, hence 5 values per entry. The list may be
// sparse and in any order: vertices it does not name stay opaque white, and a vertex named twice
// keeps the last colour. As with texture coordinates, the first set that is not empty wins.
bool read_colors(const x_file& file, const x_object& object, x_mesh& mesh) {
  if (!mesh.colors.empty()) return true;
  x_value_reader in(file, object);
  uint32_t count = 0;
  if (!in.read_uint(count, "nVertexColors") || !in.room(count, 5, "nVertexColors")) return false;
  std::vector<color4> colors(mesh.positions.size(), color4{1, 1, 1, 1});
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t vertex = 0;
    if (!in.read_uint(vertex, "index")) return false;
    if (vertex >= colors.size()) {
      return x_fail(file, "vertex colour %u is for vertex %u of %zu", i, vertex, colors.size());
    }
    if (!in.read_reals(&colors[vertex].r, 4, "indexColor")) return false;
  }
  mesh.colors = std::move(colors);
  return true;
}

// Reads one material index per face, then collects the materials from the child objects. Unlike
// the normals, a later list replaces an earlier one.
bool read_material_list(const x_file& file, const x_object& object, x_mesh& mesh) {
  x_value_reader in(file, object);
  uint32_t material_count = 0, index_count = 0;
  if (!in.read_uint(material_count, "nMaterials") || !in.read_uint(index_count, "nFaceIndexes")) return false;
  uint32_t faces = static_cast<uint32_t>(mesh.face_count());
  if (index_count > faces) return x_fail(file, "material list has %u face indices for %u faces", index_count, faces);
  if (!in.room(index_count, 1, "nFaceIndexes")) return false;
  std::vector<uint32_t> face_materials(faces, 0);
  for (uint32_t f = 0; f < index_count; ++f)
    if (!in.read_uint(face_materials[f], "faceIndexes")) return false;
  // A list shorter than the mesh repeats its last index: with indices 0, 2 and five faces, the
  // faces get 0, 2, 2, 2, 2. With no indices at all, the faces keep material 0.
  for (uint32_t f = index_count; f < faces && index_count > 0; ++f) face_materials[f] = face_materials[index_count - 1];

  std::vector<x_material> materials;
  for (uint32_t child : object.children) {
    const x_object* source = &file.objects[child];
    if (source->is_reference) {
      // The Material may stand anywhere in the file, before or after the mesh, since the tree is
      // complete by now.
      uint32_t target = file.find_named(source->name, "Material");
      if (target == x_none)
        return x_fail(file, "material list refers to unknown material \"%s\"", source->name.c_str());
      source = &file.objects[target];
    } else if (source->template_name != "Material") {
      continue;
    }
    // Checked before the next material is added, so the declared count also limits how many are
    // read. Too few are caught after the loop.
    if (materials.size() >= material_count)
      return x_fail(file, "material list holds more than its %u materials", material_count);
    if (!x_read_material(file, *source, materials.emplace_back())) return false;
  }
  if (materials.size() != material_count)
    return x_fail(file, "material list names %u materials and holds %zu", material_count, materials.size());
  // Index checks wait until the material count is confirmed. They are skipped when the list has
  // neither materials nor indices; a list with indices but no materials fails at the first face.
  for (uint32_t f = 0; f < faces && (material_count > 0 || index_count > 0); ++f) {
    if (face_materials[f] >= material_count) {
      return x_fail(file, "face %u uses material %u of %u", f, face_materials[f], material_count);
    }
  }
  // Without materials the zeros would point at nothing, so the array is left empty.
  if (material_count == 0) face_materials.clear();
  mesh.face_materials = std::move(face_materials);
  mesh.materials = std::move(materials);
  return true;
}

bool read_skin_header(const x_file& file, const x_object& object, x_mesh& mesh) {
  x_value_reader in(file, object);
  x_skin_header& h = mesh.skin_header;
  if (!in.read_uint(h.max_weights_per_vertex, "nMaxSkinWeightsPerVertex") ||
      !in.read_uint(h.max_weights_per_face, "nMaxSkinWeightsPerFace") || !in.read_uint(h.bone_count, "nBones"))
    return false;
  // Set last, so a header that fails halfway is not marked as present.
  h.present = true;
  return true;
}

// One object describes one bone, so each call adds an entry and the entries keep the order of the
// children.
bool read_skin_weights(const x_file& file, const x_object& object, x_mesh& mesh) {
  x_value_reader in(file, object);
  x_skin_weights skin;
  uint32_t count = 0;
  if (!in.read_string(skin.bone_name, "transformNodeName") || !in.read_uint(count, "nWeights") ||
      !in.room(count, 2, "nWeights"))
    return false;
  // The file stores all vertex indices first and all weights after them, not in pairs; entry i of
  // both arrays belongs together.
  skin.vertices.resize(count);
  skin.weights.resize(count);
  for (uint32_t& v : skin.vertices) {
    if (!in.read_uint(v, "vertexIndices")) return false;
    if (v >= mesh.positions.size())
      return x_fail(file, "bone \"%s\" weighs vertex %u of %zu", skin.bone_name.c_str(), v, mesh.positions.size());
  }
  if (!in.read_reals(skin.weights.data(), count, "weights") || !in.read_matrix(skin.offset, "matrixOffset"))
    return false;
  mesh.skin_weights.push_back(std::move(skin));
  return true;
}

// Needs exactly one index per vertex, each naming an existing vertex. The mesh is changed after
// the last check, so a failure here leaves these two fields alone.
bool read_duplication(const x_file& file, const x_object& object, x_mesh& mesh) {
  x_value_reader in(file, object);
  uint32_t count = 0, original = 0;
  if (!in.read_uint(count, "nIndices") || !in.read_uint(original, "nOriginalVertices")) return false;
  uint32_t vertices = static_cast<uint32_t>(mesh.positions.size());
  if (count != vertices) return x_fail(file, "%u duplication indices for %u vertices", count, vertices);
  if (original > vertices) return x_fail(file, "%u original vertices of %u", original, vertices);
  if (!in.room(count, 1, "nIndices")) return false;
  std::vector<uint32_t> indices(count);
  for (uint32_t& i : indices) {
    if (!in.read_uint(i, "indices")) return false;
    if (i >= vertices) return x_fail(file, "a vertex duplicates vertex %u of %u", i, vertices);
  }
  mesh.duplication_indices = std::move(indices);
  mesh.original_vertex_count = original;
  return true;
}

using part_reader = bool (*)(const x_file&, const x_object&, x_mesh&);

// Pairs a template name with the function that reads it. A new kind of child needs a reader with
// this signature and a row in the table.
struct mesh_part {
  const char* template_name;
  part_reader read;
};

// The objects a Mesh may hold that the model keeps; others are skipped.
constexpr mesh_part mesh_parts[] = {
    {"MeshNormals", read_normals},
    {"MeshTextureCoords", read_texcoords},
    {"MeshMaterialList", read_material_list},
    {"MeshVertexColors", read_colors},
    {"XSkinMeshHeader", read_skin_header},
    {"SkinWeights", read_skin_weights},
    {"VertexDuplicationIndices", read_duplication},
};

}  // namespace

// Also used for materials reached through a reference. It resets out before reading, so a material
// without a texture ends with the default texture_file.
bool x_read_material(const x_file& file, const x_object& object, x_material& out) {
  x_value_reader in(file, object);
  out = x_material{};
  if (!in.read_reals(&out.diffuse.r, 4, "faceColor") || !in.read_real(out.power, "power") ||
      !in.read_reals(&out.specular.r, 3, "specularColor") || !in.read_reals(&out.emissive.r, 3, "emissiveColor"))
    return false;
  // The file gives three channels for these two colours, so their alpha is filled in here; the
  // diffuse colour brings its own.
  out.specular.a = 1;
  out.emissive.a = 1;
  for (uint32_t child : object.children) {
    const x_object& texture = file.objects[child];
    // The first TextureFilename held directly decides the result: later ones are not looked at,
    // and one that cannot be read fails the material.
    if (texture.is_reference || texture.template_name != "TextureFilename") continue;
    x_value_reader text(file, texture);
    return text.read_string(out.texture_file, "filename");
  }
  return true;
}

// Resets the mesh, then fills it from the object at this index, which must be a Mesh.
bool x_mesh_from_object(const x_file& file, uint32_t index, x_mesh& mesh) {
  mesh = x_mesh{};
  if (index >= file.objects.size() || file.objects[index].template_name != "Mesh") {
    return x_fail(file, "object %u is not a Mesh", index);
  }
  const x_object& object = file.objects[index];
  mesh.name = object.name;
  x_value_reader in(file, object);
  uint32_t vertices = 0;
  if (!in.read_uint(vertices, "nVertices") || !in.room(vertices, 3, "nVertices")) return false;
  mesh.positions.resize(vertices);
  for (vec3& p : mesh.positions)
    if (!in.read_reals(&p.x, 3, "vertices")) return false;
  uint32_t faces = 0;
  // Each face takes at least its corner count and three corners.
  if (!in.read_uint(faces, "nFaces") || !in.room(faces, 4, "nFaces")) return false;
  mesh.face_start.reserve(faces + 1);
  mesh.corner_vertices.reserve(static_cast<size_t>(faces) * 3);
  // The leading 0 and the push after each face give the extra entry that lets face_start[f + 1]
  // work for the last face.
  mesh.face_start.push_back(0);
  for (uint32_t f = 0; f < faces; ++f) {
    uint32_t corners = 0;
    if (!in.read_uint(corners, "faces")) return false;
    // Fewer than three corners would give no triangle, and triangulation counts on at least three
    // when it reserves space.
    if (corners < 3) {
      return x_fail(file, "face %u has %u corners", f, corners);
    }
    if (!in.room(corners, 1, "faces")) return false;
    for (uint32_t k = 0; k < corners; ++k) {
      uint32_t v = 0;
      if (!in.read_uint(v, "faces")) return false;
      if (v >= vertices) {
        return x_fail(file, "face %u uses vertex %u of %u", f, v, vertices);
      }
      mesh.corner_vertices.push_back(v);
    }
    mesh.face_start.push_back(static_cast<uint32_t>(mesh.corner_vertices.size()));
  }
  // Removes the lone leading 0, so a mesh without faces has an empty face_start.
  if (faces == 0) mesh.face_start.clear();
  // Children are read in file order, after positions and faces are complete. A child whose
  // template is not in the table falls through the inner loop and is ignored.
  for (uint32_t child : object.children) {
    const x_object& part = file.objects[child];
    if (part.is_reference) continue;
    for (const mesh_part& p : mesh_parts) {
      if (part.template_name == p.template_name) {
        if (!p.read(file, part, mesh)) return false;
        break;
      }
    }
  }
  x_mesh_triangulate(mesh);
  return true;
}

// Splits each face into a fan around its first corner; the three arrays are cleared first, so it
// can run again on the same mesh. triangles holds vertex indices, triangle_corners the matching
// corner indices, which also lead to per-corner data such as normals, and triangle_faces one
// source face per triangle.
void x_mesh_triangulate(x_mesh& mesh) {
  mesh.triangles.clear();
  mesh.triangle_corners.clear();
  mesh.triangle_faces.clear();
  size_t faces = mesh.face_count();
  // A face with n corners gives n - 2 triangles, so a triangle and a quad give 7 - 4 = 3. The
  // comparison keeps the unsigned subtraction from wrapping.
  size_t count = mesh.corner_vertices.size() >= 2 * faces ? mesh.corner_vertices.size() - 2 * faces : 0;
  mesh.triangles.reserve(count * 3);
  mesh.triangle_corners.reserve(count * 3);
  mesh.triangle_faces.reserve(count);
  for (size_t f = 0; f < faces; ++f) {
    uint32_t first = mesh.face_start[f], end = mesh.face_start[f + 1];
    // For a quad with corners 3 to 6, c runs over 4 and 5 and gives 3, 4, 5 and 3, 5, 6. The
    // corner order, and with it the winding, is kept.
    for (uint32_t c = first + 1; c + 1 < end; ++c) {
      for (uint32_t corner : {first, c, c + 1}) {
        mesh.triangle_corners.push_back(corner);
        mesh.triangles.push_back(mesh.corner_vertices[corner]);
      }
      mesh.triangle_faces.push_back(static_cast<uint32_t>(f));
    }
  }
}
