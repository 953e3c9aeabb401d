#pragma once
// Normals of the generated meshes. Every mesh the generator writes has a
// normal for each face corner: the animated-model loader takes a file's
// normals as they are, so a mesh without them is lit by ambient light alone.
#include "platform/xfile/xfile.h"

// One normal per vertex, the corners' face normals summed with the corner
// angles as weights, as the static-mesh loader makes them for a file without
// normals: corners that share a vertex are smooth across their edge, a face
// with vertices of its own stays flat. Replaces any normals the mesh had.
void add_smooth_normals(x_mesh& m);

// Smooth normals for every mesh of the scene that has none.
void add_missing_normals(x_scene& s);
