// Reading and writing image files: choosing DDS or the stb codecs, whole-file
// reads, and atomic replacement of the files written.
#include "platform/fs/fs.h"
#include "platform/image/image_internal.h"
#include "platform/log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace {

// No texture file of this program comes near this; larger files are refused
// before reading rather than exhausting memory.
constexpr uint64_t max_file_bytes = uint64_t{1} << 30;

}  // namespace

hresult read_whole_file(const char* path, std::vector<uint8_t>& out) {
  out.clear();
  if (!path || !*path) return D3DERR_INVALIDCALL;
  const int fd = ::open(fs_native_path(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return D3DERR_NOTFOUND;
  struct stat st {};
  hresult r = S_OK;
  // A directory can be opened read-only, so the type is checked as well as the size. A file of
  // exactly 2^30 bytes still passes.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<uint64_t>(st.st_size) > max_file_bytes) {
    r = D3DXERR_INVALIDDATA;
  } else {
    // The exception is turned into a result code here so that control still reaches the close
    // below.
    try {
      out.resize(static_cast<size_t>(st.st_size));
    } catch (...) {
      r = E_OUTOFMEMORY;
    }
    size_t done = 0;
    // One read may deliver less than was asked for, so it repeats from where the last one stopped;
    // a call interrupted by a signal is simply retried.
    while (succeeded(r) && done < out.size()) {
      const ssize_t n = ::read(fd, out.data() + done, out.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;  // the file shrank while reading: keep what is there
      done += static_cast<size_t>(n);
    }
    // done never exceeds the current size, so this can shrink the buffer but not grow it. An empty
    // file gives S_OK with an empty vector.
    out.resize(done);
  }
  ::close(fd);
  if (failed(r)) out.clear();
  return r;
}

// DDS is recognised by its magic and everything else goes to codec_read, which has to refuse what
// it does not know. The file name plays no part.
hresult image_read_memory(const void* data, size_t size, image& out, image_info* info) {
  out.clear();
  if (!data) return D3DERR_INVALIDCALL;
  const auto* bytes = static_cast<const uint8_t*>(data);
  if (dds_is(bytes, size)) return dds_read(bytes, size, out, info);
  return codec_read(bytes, size, out, info);
}

// Must choose between the readers by the same test as image_read_memory, so that both describe the
// same data alike.
hresult image_info_from_memory(const void* data, size_t size, image_info& info) {
  if (!data) return D3DERR_INVALIDCALL;
  const auto* bytes = static_cast<const uint8_t*>(data);
  if (dds_is(bytes, size)) return dds_info(bytes, size, info);
  return codec_info(bytes, size, info);
}

// The whole encoded file stays in memory until decoding ends, so the peak is the file plus the
// decoded image.
hresult image_read_file(const char* path, image& out, image_info* info) {
  out.clear();
  std::vector<uint8_t> bytes;
  hresult r = read_whole_file(path, bytes);
  if (failed(r)) return r;
  return image_read_memory(bytes.data(), bytes.size(), out, info);
}

// Reads the complete file even though just its description is wanted.
hresult image_info_from_file(const char* path, image_info& info) {
  std::vector<uint8_t> bytes;
  hresult r = read_whole_file(path, bytes);
  if (failed(r)) return r;
  return image_info_from_memory(bytes.data(), bytes.size(), info);
}

// jpeg_quality has no effect on DDS output.
hresult image_write_memory(const image& img, image_file_format file_format, std::vector<uint8_t>& out,
                           int jpeg_quality) {
  if (file_format == image_file_format::dds) return dds_write(img, out);
  return codec_write(img, file_format, jpeg_quality, out);
}

hresult image_write_file(const char* path, const image& img, image_file_format file_format, int jpeg_quality) {
  if (!path || !*path) return D3DERR_INVALIDCALL;
  std::vector<uint8_t> bytes;
  // Encoding finishes in memory before the path is touched, so an image that cannot be encoded
  // leaves an existing file as it was.
  hresult r = image_write_memory(img, file_format, bytes, jpeg_quality);
  if (failed(r)) return r;
  if (fs_write_file_atomic(path, bytes.data(), bytes.size())) return S_OK;
  platform_log("image: cannot write %s", path);
  return E_FAIL;
}
