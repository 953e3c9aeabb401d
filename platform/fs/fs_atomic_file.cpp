// Whole files: reading in one go, and replacing without a half-written state.
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/fs/fs.h"
#include "platform/fs/fs_internal.h"

namespace {

// Room left for the temporary name's dot, suffix and random part within the
// 255-byte name limit.
constexpr size_t temp_name_keep = 200;

// One loop serves both the string and the byte vector, since both can insert a range of chars at
// their end. A file that cannot be opened gives false with contents already emptied; a read error
// gives false with the bytes read before it still in contents.
template <typename container>
bool read_into(std::string_view path, container& contents) {
  contents.clear();
  FILE* in = fs_fopen(path, "rb");
  if (!in) return false;
  char buffer[65536];
  bool ok = true;
  for (;;) {
    size_t got = std::fread(buffer, 1, sizeof buffer, in);
    contents.insert(contents.end(), buffer, buffer + got);
    // A short count means either the end of the file or an error, and only ferror tells which. A
    // file of exactly 65536 bytes fills the buffer once, and a second read of 0 bytes then ends
    // the loop.
    if (got < sizeof buffer) {
      ok = !std::ferror(in);
      break;
    }
  }
  std::fclose(in);
  return ok;
}

// A rename changes the folder, not the file, so the folder needs its own sync for the new name to
// reach the disk. Failures are not reported: the target has already been replaced when this runs.
void sync_folder(const std::string& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

bool fs_read_whole_file(std::string_view path, std::string& contents) { return read_into(path, contents); }

bool fs_read_whole_file(std::string_view path, std::vector<uint8_t>& contents) {
  return read_into(path, contents);
}

bool fs_write_file_atomic(std::string_view path, const void* data, size_t size) {
  fs_atomic_file out;
  if (!out.open(path)) return false;
  if (!out.write(data, size)) {
    out.abandon();
    return false;
  }
  return out.commit();
}

fs_atomic_file::~fs_atomic_file() { abandon(); }

// Taking the stream pointer leaves the other object closed, so its destructor returns early from
// abandon and does not unlink the temporary file that now belongs here.
fs_atomic_file::fs_atomic_file(fs_atomic_file&& other) noexcept
    : stream_(std::exchange(other.stream_, nullptr)),
      target_(std::move(other.target_)),
      temp_(std::move(other.temp_)) {}

fs_atomic_file& fs_atomic_file::operator=(fs_atomic_file&& other) noexcept {
  if (this != &other) {
    // An unfinished file held here has to go first: once temp_ is overwritten, nothing would know
    // the name to unlink.
    abandon();
    stream_ = std::exchange(other.stream_, nullptr);
    target_ = std::move(other.target_);
    temp_ = std::move(other.temp_);
  }
  return *this;
}

bool fs_atomic_file::open(std::string_view path) {
  if (stream_) return false;
  std::string target = fs_native_path(path);
  if (target.empty() || target.back() == '/') return false;

  // Replacing a link would cut it; the file it leads to is replaced instead.
  struct stat st;
  if (::lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    char real[PATH_MAX];
    if (::realpath(target.c_str(), real)) target = real;
  }
  // mkostemp creates its file with mode 0600, so the wanted mode is worked out here and set with
  // fchmod below: an existing target passes on its own bits, a new one gets what the umask leaves.
  unsigned mode = fs_detail::new_file_mode();
  if (::stat(target.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode) || (st.st_mode & S_IWUSR) == 0) {
      errno = S_ISDIR(st.st_mode) ? EISDIR : EACCES;
      return false;
    }
    mode = st.st_mode & 07777;
  }

  // The temporary file goes into the target's own folder because rename works only within one file
  // system. Its name takes at most 1 + 200 + 7 = 208 bytes.
  fs_detail::split_path parts = fs_detail::split_last(target);
  std::string temp = parts.folder == "." ? std::string() : parts.folder;
  if (!temp.empty() && temp.back() != '/') temp += '/';
  temp += '.';
  temp += parts.name.substr(0, temp_name_keep);
  temp += ".XXXXXX";
  int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return false;
  if (::fchmod(fd, mode) != 0) {
    // close and unlink may overwrite errno, so the cause is kept across them for the caller.
    const int cause = errno;
    ::close(fd);
    ::unlink(temp.c_str());
    errno = cause;
    return false;
  }
  FILE* stream = ::fdopen(fd, "wb");
  if (!stream) {
    const int cause = errno;
    ::close(fd);
    ::unlink(temp.c_str());
    errno = cause;
    return false;
  }
  // The members change only once nothing can fail any more, so a failed open leaves the object
  // closed.
  stream_ = stream;
  target_ = std::move(target);
  temp_ = std::move(temp);
  return true;
}

bool fs_atomic_file::write(const void* data, size_t size) {
  if (!stream_) return false;
  if (size == 0) return true;
  return data && std::fwrite(data, 1, size, stream_) == size;
}

bool fs_atomic_file::commit() {
  if (!stream_) return false;
  // The order matters: fflush hands the buffered bytes to the kernel, and only then can fsync push
  // them to the disk. ferror also catches an earlier failed write whose result the caller ignored,
  // such as that of an fprintf.
  bool ok = std::fflush(stream_) == 0 && !std::ferror(stream_) && ::fsync(::fileno(stream_)) == 0;
  // The stream is closed even after a failure, as it would leak otherwise, and an error from
  // closing also prevents the rename.
  if (std::fclose(stream_) != 0) ok = false;
  stream_ = nullptr;
  if (ok) ok = ::rename(temp_.c_str(), target_.c_str()) == 0;
  if (ok) {
    sync_folder(fs_detail::split_last(target_).folder);
  } else {
    const int cause = errno;
    ::unlink(temp_.c_str());
    errno = cause;
  }
  temp_.clear();
  return ok;
}

void fs_atomic_file::abandon() {
  if (!stream_) return;
  std::fclose(stream_);
  stream_ = nullptr;
  ::unlink(temp_.c_str());
  temp_.clear();
}
