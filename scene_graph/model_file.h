#pragma once
// What the model classes (static meshes, mesh hierarchies, animated and
// skinned models) share in reading a model file: lower-cased names, the
// folder their textures are looked up in, the file's plain bytes, the box of
// its vertex positions and its materials as the passes use them.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/gfx/gfx_mesh_x.h"
#include "platform/math/math_types.h"

class gfx_texture;

void lower_case(char* text);

// The path up to its last backslash into `folder` (`size` bytes, cut to
// fit), or `no_folder` when the path has none.
void model_folder_of(const char* path, char* folder, size_t size, const char* no_folder);

enum class model_read { missing, unreadable, read };
// The plain bytes of a model file. When `file` does not exist but its
// scrambled ".xx" form does, `file` becomes that name and the bytes are
// unscrambled in memory: no plain copy is ever written where another user
// could read or swap it.
model_read read_model_file(char* file, size_t size, std::vector<uint8_t>& bytes);

// The box of `count` positions (the first 12 bytes of each `stride`-byte
// vertex). A box with a diagonal shorter than 0.01 m is taken again from a
// box of zero size at the origin, so that the origin lies inside it.
void model_box(const uint8_t* vertices, uint32_t count, uint32_t stride, vec3* lo, vec3* hi);

// A file material as the passes use it: ambient = diffuse, the diffuse
// alpha at least 0.01. The texture it names, if any, comes from the
// application's texture cache, looked up in `folder`.
gfx_material prepare_file_material(const gfx_x_material& source, const char* folder, gfx_texture** texture);
