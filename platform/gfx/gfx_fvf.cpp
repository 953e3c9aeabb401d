// Flexible vertex formats: byte layout, and decoding of recorded vertices.
#include <cstring>

#include "platform/gfx/gfx_recording.h"
#include "platform/gfx/gfx_resources.h"

// Turns a vertex format code into byte offsets and sizes, and uses them to read recorded vertices
// back as typed values. The fields have a fixed order (position with its blend data, normal, point
// size, diffuse, specular, texture sets), so a running offset places each one: position, normal
// and one two-float set give a normal at 12, texture at 24 and a stride of 32. Only a format that
// decodes to the end gets its valid flag. gfx_recorded_draw::vertex decodes the format again on
// each call, and expanded() calls it once per vertex or index.
fvf_layout fvf_decode(uint32_t fvf) {
  fvf_layout l;
  uint32_t offset = 0;
  switch (fvf & FVF_POSITION_MASK) {
    case FVF_XYZ:
      offset = 12;
      break;
    case FVF_XYZRHW:
      offset = 16;
      l.rhw = true;
      break;
    case FVF_XYZW:
      offset = 16;
      break;
    case FVF_XYZB1:
    case FVF_XYZB2:
    case FVF_XYZB3:
    case FVF_XYZB4:
    case FVF_XYZB5:
      // XYZB1 (6) to XYZB5 (14): one to five betas.
      l.blend_weights = ((fvf & FVF_POSITION_MASK) - FVF_XYZRHW) / 2;
      l.weight_count = l.blend_weights;
      // The last beta then holds four packed byte indices instead of a weight. XYZB2 with this
      // flag has one weight at 12, the indices at 16 and the next field at 20.
      if (fvf & FVF_LASTBETA_UBYTE4) {
        l.weight_count = l.blend_weights - 1;
        l.blend_indices = static_cast<int32_t>(12 + 4 * l.weight_count);
      }
      offset = 12 + 4 * l.blend_weights;
      break;
    default:
      return l;  // no position: nothing the pipeline can draw
  }
  if (fvf & FVF_NORMAL) {
    l.normal = static_cast<int32_t>(offset);
    offset += 12;
  }
  if (fvf & FVF_PSIZE) {
    l.psize = static_cast<int32_t>(offset);
    offset += 4;
  }
  if (fvf & FVF_DIFFUSE) {
    l.diffuse = static_cast<int32_t>(offset);
    offset += 4;
  }
  if (fvf & FVF_SPECULAR) {
    l.specular = static_cast<int32_t>(offset);
    offset += 4;
  }
  l.tex_count = (fvf & FVF_TEXCOUNT_MASK) >> FVF_TEXCOUNT_SHIFT;
  // A fresh layout is returned so that the offsets gathered so far do not leak out of a refused
  // format.
  if (l.tex_count > 8) return fvf_layout{};
  // Two bits per set, from bit 16 up, pick the float count; code 0 means two floats and code 3
  // means one.
  static constexpr uint8_t sizes[4] = {2, 3, 4, 1};
  for (uint32_t i = 0; i < l.tex_count; ++i) {
    l.tex_offset[i] = static_cast<int32_t>(offset);
    l.tex_size[i] = sizes[(fvf >> (16 + 2 * i)) & 3];
    offset += 4u * l.tex_size[i];
  }
  l.stride = offset;
  l.valid = true;
  return l;
}

uint32_t fvf_stride(uint32_t fvf) { return fvf_decode(fvf).stride; }

// Four triangles take 12 vertices as a list but 6 as a strip or fan, where each one after the
// first adds a single vertex.
uint32_t primitive_vertex_count(uint32_t type, uint32_t count) {
  switch (type) {
    case PT_POINTLIST:
      return count;
    case PT_LINELIST:
      return count * 2;
    case PT_LINESTRIP:
      return count + 1;
    case PT_TRIANGLELIST:
      return count * 3;
    case PT_TRIANGLESTRIP:
    case PT_TRIANGLEFAN:
      return count + 2;
    default:
      return 0;
  }
}

namespace {

// memcpy lets the float sit at any byte address, which a pointer cast would not allow.
float read_float(const uint8_t* p) {
  float f;
  std::memcpy(&f, p, 4);
  return f;
}

uint32_t read_u32(const uint8_t* p) {
  uint32_t u;
  std::memcpy(&u, p, 4);
  return u;
}

}  // namespace

gfx_decoded_vertex gfx_recorded_draw::vertex(uint32_t i) const {
  gfx_decoded_vertex v;
  fvf_layout l = fvf_decode(fvf);
  // The end of the vertex is computed in size_t, so a large index cannot wrap round in 32 bits and
  // pass the check.
  if (!l.valid || stride == 0 || i >= vertex_count || (static_cast<size_t>(i) + 1) * stride > vertices.size())
    return v;
  const uint8_t* p = vertices.data() + static_cast<size_t>(i) * stride;
  v.position = vec4{read_float(p), read_float(p + 4), read_float(p + 8), 1};
  if (l.rhw || (fvf & FVF_POSITION_MASK) == FVF_XYZW) v.position.w = read_float(p + 12);
  for (uint32_t k = 0; k < l.weight_count && k < v.blend_weights.size(); ++k)
    v.blend_weights[k] = read_float(p + 12 + 4 * k);
  if (l.blend_indices >= 0) v.blend_indices = read_u32(p + l.blend_indices);
  if (l.normal >= 0) v.normal = vec3{read_float(p + l.normal), read_float(p + l.normal + 4), read_float(p + l.normal + 8)};
  if (l.psize >= 0) v.point_size = read_float(p + l.psize);
  if (l.diffuse >= 0) v.diffuse = read_u32(p + l.diffuse);
  if (l.specular >= 0) v.specular = read_u32(p + l.specular);
  for (uint32_t t = 0; t < l.tex_count; ++t) {
    // Components the set lacks keep these defaults: a two-float set (0.5, 0.25) comes out as (0.5,
    // 0.25, 0, 1).
    float c[4] = {0, 0, 0, 1};
    for (uint32_t k = 0; k < l.tex_size[t]; ++k) c[k] = read_float(p + l.tex_offset[t] + 4 * k);
    v.tex[t] = vec4{c[0], c[1], c[2], c[3]};
  }
  return v;
}

std::vector<gfx_decoded_vertex> gfx_recorded_draw::expanded() const {
  std::vector<gfx_decoded_vertex> out;
  if (index_size == 0) {
    for (uint32_t i = 0; i < vertex_count; ++i) out.push_back(vertex(i));
    return out;
  }
  // The recorded vertices start at min_index, so with min_index 10 the index 12 reads recorded
  // vertex 2. Shared vertices are repeated, once per index.
  for (uint32_t index : indices) {
    // Indices below the first recorded vertex or past the last decode as
    // default vertices, as vertex() does for any index out of range.
    uint32_t i = index >= min_index ? index - min_index : vertex_count;
    out.push_back(vertex(i));
  }
  return out;
}
