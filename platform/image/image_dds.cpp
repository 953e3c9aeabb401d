// The DDS container: a 4-byte magic, a 124-byte header, then the surfaces in
// the same order as `image` keeps them (face, level, slice). Every count and
// size in the header is checked against the bytes actually present.
#include "platform/image/image_internal.h"
#include "platform/log.h"

#include <cstring>

namespace {

// Translates DDS files to and from the image layer, with dds_header as the meeting point of both
// directions. Reading runs from plan_from_header through parse_header and format_of to image_plan;
// dds_info stops there, while dds_read goes on to allocate and copy the texels in one block.
// dds_write fills the same struct from an image and sends it back through the same tables, so a
// change to a table alters both directions at once. Texels pass through as raw bytes, without
// conversion.
constexpr uint32_t dds_magic = make_fourcc('D', 'D', 'S', ' ');
constexpr size_t header_bytes = 4 + 124;

// Header flags.
constexpr uint32_t ddsd_caps = 0x1, ddsd_height = 0x2, ddsd_width = 0x4, ddsd_pitch = 0x8;
constexpr uint32_t ddsd_pixelformat = 0x1000, ddsd_mipmapcount = 0x20000, ddsd_linearsize = 0x80000;
constexpr uint32_t ddsd_depth = 0x800000;
// Pixel format flags.
constexpr uint32_t ddpf_alphapixels = 0x1, ddpf_alpha = 0x2, ddpf_fourcc = 0x4, ddpf_rgb = 0x40;
constexpr uint32_t ddpf_luminance = 0x20000, ddpf_bumpdudv = 0x80000;
// Capabilities.
constexpr uint32_t caps_complex = 0x8, caps_texture = 0x1000, caps_mipmap = 0x400000;
constexpr uint32_t caps2_cubemap = 0x200, caps2_all_faces = 0xFC00, caps2_volume = 0x200000;

// Values are held in host byte order and the struct is not an image of the file: header_fields
// decides where each one goes, so members can be reordered freely.
struct dds_header {
  uint32_t flags, height, width, pitch, depth, mip_count;
  uint32_t pf_flags, fourcc, bits, r_mask, g_mask, b_mask, a_mask;
  uint32_t caps, caps2;
};

// Where each field lies in the file, in bytes after the magic; the header's
// own size (124) stands at 0 and the pixel format's (32) at 72. Reading and
// writing both go through this table.
struct header_field {
  // Counted from the end of the magic, so width at offset 12 is byte 16 of the file.
  size_t offset;
  uint32_t dds_header::*member;
};
// The gaps, such as 28 to 71, are bytes the reader ignores and the writer leaves zero. The two
// size fields at 0 and 72 are absent because they are constants, checked and written separately.
constexpr header_field header_fields[] = {
    {4, &dds_header::flags},     {8, &dds_header::height},    {12, &dds_header::width},
    {16, &dds_header::pitch},    {20, &dds_header::depth},    {24, &dds_header::mip_count},
    {76, &dds_header::pf_flags}, {80, &dds_header::fourcc},   {84, &dds_header::bits},
    {88, &dds_header::r_mask},   {92, &dds_header::g_mask},   {96, &dds_header::b_mask},
    {100, &dds_header::a_mask},  {104, &dds_header::caps},    {108, &dds_header::caps2},
};
constexpr size_t pixel_format_offset = 72;

// Formats described by channel masks rather than a four-character code.
struct mask_format {
  // Exactly one flag, since format_of tests it with a single AND and dds_write stores it as the
  // base of pf_flags.
  uint32_t kind;  // ddpf_rgb, ddpf_luminance, ddpf_alpha or ddpf_bumpdudv
  uint32_t bits, r, g, b, a;
  pixel_format format;
};

// Each format appears once and no two rows share kind, bits and masks, so lookups by masks and by
// format both have one answer whatever the row order.
constexpr mask_format mask_formats[] = {
    {ddpf_rgb, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, FMT_A8R8G8B8},
    {ddpf_rgb, 32, 0xFF0000, 0xFF00, 0xFF, 0, FMT_X8R8G8B8},
    {ddpf_rgb, 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000, FMT_A8B8G8R8},
    {ddpf_rgb, 32, 0xFF, 0xFF00, 0xFF0000, 0, FMT_X8B8G8R8},
    {ddpf_rgb, 24, 0xFF0000, 0xFF00, 0xFF, 0, FMT_R8G8B8},
    {ddpf_rgb, 16, 0xF800, 0x7E0, 0x1F, 0, FMT_R5G6B5},
    {ddpf_rgb, 16, 0x7C00, 0x3E0, 0x1F, 0x8000, FMT_A1R5G5B5},
    {ddpf_rgb, 16, 0x7C00, 0x3E0, 0x1F, 0, FMT_X1R5G5B5},
    {ddpf_rgb, 16, 0xF00, 0xF0, 0xF, 0xF000, FMT_A4R4G4B4},
    {ddpf_rgb, 16, 0xF00, 0xF0, 0xF, 0, FMT_X4R4G4B4},
    {ddpf_alpha, 8, 0, 0, 0, 0xFF, FMT_A8},
    {ddpf_luminance, 8, 0xFF, 0, 0, 0, FMT_L8},
    {ddpf_luminance, 16, 0xFF, 0, 0, 0xFF00, FMT_A8L8},
    {ddpf_bumpdudv, 16, 0xFF, 0xFF00, 0, 0, FMT_V8U8},
};

// Formats stored under a four-character code: the DXT family by its letters,
// float formats by their numeric format code.
bool stored_by_fourcc(pixel_format format) {
  // Reader and writer both ask this, and both use the enum value itself as the file's code. A
  // format added here must therefore have an enum value equal to its code on disk.
  return pixel_format_is_dxt(format) || format == FMT_R32F || format == FMT_A32B32G32R32F;
}

dds_header parse_header(const uint8_t* p) {
  dds_header d{};
  // The caller must have checked that header_bytes are present. The last field ends at byte 116,
  // inside the 128.
  for (const header_field& f : header_fields) d.*f.member = read_le32(p + 4 + f.offset);
  return d;
}

pixel_format format_of(const dds_header& d) {
  // A four-character code takes precedence: bit count and masks are then not looked at. The cast
  // accepts any number, so stored_by_fourcc filters out codes that happen to equal some other
  // format's value.
  if (d.pf_flags & ddpf_fourcc) {
    const auto f = static_cast<pixel_format>(d.fourcc);
    return stored_by_fourcc(f) ? f : FMT_UNKNOWN;
  }
  // The alpha mask counts when a flag declares alpha. A 32-bit file with mask 0xFF000000 but just
  // ddpf_rgb set is thus read as X8R8G8B8, not A8R8G8B8.
  const uint32_t a = d.pf_flags & (ddpf_alphapixels | ddpf_alpha) ? d.a_mask : 0;
  for (const mask_format& m : mask_formats) {
    if (!(d.pf_flags & m.kind) || d.bits != m.bits) continue;
    if (d.r_mask == m.r && d.g_mask == m.g && d.b_mask == m.b && a == m.a) return m.format;
  }
  return FMT_UNKNOWN;
}

// Validates the header and plans the image it describes (no allocation).
hresult plan_from_header(const uint8_t* data, size_t size, image& plan, image_info& info) {
  // The size test must stay first: it keeps the reads after it inside the buffer, and the
  // subtraction of header_bytes further down from wrapping.
  if (size < header_bytes || read_le32(data) != dds_magic || read_le32(data + 4) != 124 ||
      read_le32(data + 4 + pixel_format_offset) != 32) {
    platform_log("DDS: not a DDS file or header damaged");
    return D3DXERR_INVALIDDATA;
  }
  const dds_header d = parse_header(data);
  const pixel_format format = format_of(d);
  if (format == FMT_UNKNOWN) {
    platform_log("DDS: pixel format not supported (flags 0x%x, code 0x%x, %u bits)", d.pf_flags, d.fourcc, d.bits);
    return D3DXERR_INVALIDDATA;
  }
  image_resource_type type = image_resource_type::texture;
  uint32_t depth = 1;
  // With both bits set the cube wins. The header's depth is used for volumes alone; for other
  // types it stays 1, whatever the file says.
  if (d.caps2 & caps2_cubemap) {
    // Direct3D 9 cube textures always have all six faces.
    if ((d.caps2 & caps2_all_faces) != caps2_all_faces || d.width != d.height) {
      platform_log("DDS: incomplete cube map");
      return D3DXERR_INVALIDDATA;
    }
    type = image_resource_type::cube_texture;
  } else if (d.caps2 & caps2_volume) {
    type = image_resource_type::volume_texture;
    depth = d.depth;
  }
  // The count is ignored unless its flag is set, and a flagged count of 0 also means one level.
  const uint32_t mips = (d.flags & ddsd_mipmapcount) && d.mip_count > 0 ? d.mip_count : 1;
  if (d.width == 0 || d.height == 0 || depth == 0 || mips > image_full_mip_count(d.width, d.height, depth)) {
    platform_log("DDS: size %ux%ux%u with %u levels is not possible", d.width, d.height, depth, mips);
    return D3DXERR_INVALIDDATA;
  }
  hresult r = image_plan(plan, type, format, d.width, d.height, depth, mips);
  if (failed(r)) {
    platform_log("DDS: size %ux%ux%u is too large", d.width, d.height, depth);
    return D3DXERR_INVALIDDATA;
  }
  const uint64_t needed = static_cast<uint64_t>(plan.face_size) * plan.faces;
  // Trailing bytes are tolerated, missing ones are not. Six faces of 1000 bytes need a file of at
  // least 6128 bytes.
  if (needed > size - header_bytes) {
    platform_log("DDS: header claims %llu bytes of texels, file holds %llu", static_cast<unsigned long long>(needed),
                 static_cast<unsigned long long>(size - header_bytes));
    return D3DXERR_INVALIDDATA;
  }
  // Filled in after the last check, so a refused file leaves the caller's info untouched.
  info.width = d.width;
  info.height = d.height;
  info.depth = depth;
  info.mip_levels = mips;
  info.format = format;
  info.resource_type = type;
  info.file_format = image_file_format::dds;
  return S_OK;
}

}  // namespace

// The magic alone decides, so a truncated DDS file still goes to this reader and is refused there
// instead of being offered to the stb codecs.
bool dds_is(const uint8_t* data, size_t size) { return size >= 4 && read_le32(data) == dds_magic; }

hresult dds_info(const uint8_t* data, size_t size, image_info& info) {
  image plan;
  return plan_from_header(data, size, plan, info);
}

hresult dds_read(const uint8_t* data, size_t size, image& out, image_info* info) {
  out.clear();
  image_info found;
  image plan;
  hresult r = plan_from_header(data, size, plan, found);
  if (failed(r)) return r;
  // Asked before image_create, so an oversized picture is refused without allocating for it.
  if (!image_size_allowed("DDS", plan.width, plan.height, plan.depth)) return D3DXERR_INVALIDDATA;
  r = image_create(out, plan.type, plan.format, plan.width, plan.height, plan.depth, plan.mip_levels);
  if (failed(r)) return r;
  // The length comes from the destination. It stays within the input because image_create lays the
  // image out as image_plan did, and that total was checked against the file.
  std::memcpy(out.bytes.data(), data + header_bytes, out.bytes.size());
  if (info) *info = found;
  return S_OK;
}

hresult dds_write(const image& img, std::vector<uint8_t>& out) {
  out.clear();
  if (img.empty() || !pixel_format_is_supported(img.format)) return D3DERR_INVALIDCALL;
  const bool dxt = pixel_format_is_dxt(img.format);
  const bool volume = img.type == image_resource_type::volume_texture;
  const bool cube = img.type == image_resource_type::cube_texture;
  const bool mipped = img.mip_levels > 1;
  dds_header d{};
  d.flags = ddsd_caps | ddsd_height | ddsd_width | ddsd_pixelformat | (dxt ? ddsd_linearsize : ddsd_pitch);
  if (mipped) d.flags |= ddsd_mipmapcount;
  if (volume) d.flags |= ddsd_depth;
  d.height = img.height;
  d.width = img.width;
  // Block-compressed formats give the byte size of the top level's slice, the others the bytes of
  // one row; the flag chosen above must agree. plan_from_header does not use this value.
  d.pitch = dxt ? img.levels[0].slice_pitch : img.levels[0].row_pitch;
  d.depth = volume ? img.depth : 0;
  d.mip_count = img.mip_levels;
  if (stored_by_fourcc(img.format)) {
    d.pf_flags = ddpf_fourcc;
    d.fourcc = img.format;
  } else {
    const mask_format* m = nullptr;
    for (const mask_format& candidate : mask_formats)
      if (candidate.format == img.format) m = &candidate;
    // Reached by a supported format that has neither a code nor a row in mask_formats; out is
    // already empty.
    if (!m) return D3DERR_INVALIDCALL;
    d.pf_flags = m->kind;
    // Without this flag format_of would drop the mask, and A4R4G4B4 would read back as X4R4G4B4.
    // A8 needs no addition because ddpf_alpha already makes the mask count.
    if (m->a && m->kind != ddpf_alpha) d.pf_flags |= ddpf_alphapixels;
    d.bits = m->bits;
    d.r_mask = m->r;
    d.g_mask = m->g;
    d.b_mask = m->b;
    d.a_mask = m->a;
  }
  d.caps = caps_texture;
  if (mipped) d.caps |= caps_complex | caps_mipmap;
  if (cube || volume) d.caps |= caps_complex;
  d.caps2 = cube ? caps2_cubemap | caps2_all_faces : volume ? caps2_volume : 0;

  // Zeroed first, so the bytes no table entry covers are written as zero.
  uint8_t header[header_bytes] = {};
  write_le32(header, dds_magic);
  write_le32(header + 4, 124);
  write_le32(header + 4 + pixel_format_offset, 32);
  for (const header_field& f : header_fields) write_le32(header + 4 + f.offset, d.*f.member);
  try {
    // Reserving the full size lets the header and texels be appended without a second allocation.
    out.reserve(header_bytes + img.bytes.size());
    out.assign(header, header + header_bytes);
    out.insert(out.end(), img.bytes.begin(), img.bytes.end());
  } catch (...) {
    out.clear();
    return E_OUTOFMEMORY;
  }
  return S_OK;
}
