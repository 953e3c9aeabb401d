#pragma once
// Writing .x files from the typed model, for the data generator (which makes
// every model of the default data tree) and for tests and benchmarks.
//
// A scene is built with the x_scene structures of platform/xfile/xfile.h and
// the helpers below, then written as text ("xof 0303txt 0032"), binary
// ("bin ") or compressed text or binary ("tzip", "bzip": MSZIP blocks of at
// most 32 KB, each a raw deflate stream whose window carries over from the
// block before). Floats are written as 32-bit floats; text floats in their
// shortest form that reads back to the same float, so every form reads back
// to the same model.
//
// What is written: top-level meshes, then the frame tree (each frame's
// transform, its meshes, its child frames), then the animation sets. Meshes
// are written inline wherever a frame holds them; materials inline in their
// mesh's material list. No template declarations are written: readers know
// the standard templates. Names are written as given and must be valid .x
// identifiers; strings must not hold a double quote. Binary strings end with
// a 32-bit separator token, as the format's token table has it; a reader
// that takes 16 bits there stumbles on the two zero bytes left over.
#include "platform/xfile/xfile.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

enum class x_write_format { text, binary, compressed_text, compressed_binary };

std::vector<uint8_t> x_write_scene(const x_scene& scene, x_write_format format);
// Replaces the file atomically (fs_write_file_atomic, so data-tree paths
// work); false (logged) when it cannot be written.
bool x_write_scene_file(const char* path, const x_scene& scene, x_write_format format);

// A new frame under parent (x_none: a top-level frame); returns its index.
uint32_t x_add_frame(x_scene& scene, std::string name, uint32_t parent, const mat4& transform);
// Adds the mesh to the scene, held by frame (x_none: a top-level mesh);
// triangulates it and returns its index.
uint32_t x_add_mesh(x_scene& scene, x_mesh mesh, uint32_t frame);

// Appends a polygon; normals, when given, are its corners' normal indices
// (one per vertex; give them for every face or for none).
void x_mesh_add_face(x_mesh& mesh, const uint32_t* vertices, size_t count, const uint32_t* normals = nullptr);
void x_mesh_add_face(x_mesh& mesh, std::initializer_list<uint32_t> vertices);
void x_mesh_add_face(x_mesh& mesh, std::initializer_list<uint32_t> vertices, std::initializer_list<uint32_t> normals);
