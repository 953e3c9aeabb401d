/*
 * Answers the image calls without doing any work. Calls that return a result give E_NOTIMPL, the
 * pixel and block converters give false, and image_apply_colour_key leaves the image as it is. An
 * `out` image or byte vector is cleared before the failure is returned, so a caller finds no old
 * content in it, while image_info records and the converters' buffers stay unwritten.
 */
#include "platform/image/image.h"

hresult image_read_memory(const void*, size_t, image& out, image_info*) { out.clear(); return E_NOTIMPL; }
hresult image_read_file(const char*, image& out, image_info*) { out.clear(); return E_NOTIMPL; }
hresult image_info_from_memory(const void*, size_t, image_info&) { return E_NOTIMPL; }
hresult image_info_from_file(const char*, image_info&) { return E_NOTIMPL; }
hresult image_write_memory(const image&, image_file_format, std::vector<uint8_t>& out, int) { out.clear(); return E_NOTIMPL; }
hresult image_write_file(const char*, const image&, image_file_format, int) { return E_NOTIMPL; }
bool pixels_to_argb(pixel_format, const uint8_t*, uint32_t, uint32_t*) { return false; }
bool pixels_from_argb(pixel_format, const uint32_t*, uint32_t, uint8_t*) { return false; }
bool dxt_decode_block(pixel_format, const uint8_t*, uint32_t*) { return false; }
bool dxt_encode_block(pixel_format, const uint32_t*, uint8_t*) { return false; }
hresult image_convert(const image&, pixel_format, image& out) { out.clear(); return E_NOTIMPL; }
// This and the next two functions have the same signatures as those in image_resize.cpp, so one
// program cannot link both files.
hresult image_resize(const image&, uint32_t, uint32_t, uint32_t, uint32_t, image& out) { out.clear(); return E_NOTIMPL; }
hresult image_generate_mips(image&, uint32_t, uint32_t) { return E_NOTIMPL; }
void image_apply_colour_key(image&, uint32_t) {}
hresult image_load_memory_ex(const void*, size_t, const image_load_options&, image& out, image_info*) { out.clear(); return E_NOTIMPL; }
hresult image_load_file_ex(const char*, const image_load_options&, image& out, image_info*) { out.clear(); return E_NOTIMPL; }
