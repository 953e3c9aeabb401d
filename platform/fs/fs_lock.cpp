// The advisory lock on a file (flock): per open of the file, let go of by the
// kernel when the process ends.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>

#include "platform/fs/fs.h"

fs_file_lock::result fs_file_lock::take(std::string_view path) {
  release();
  const std::string native = fs_native_path(path);
  if (native.empty()) {
    errno = ENOENT;
    return result::failed;
  }
  // Read-only where the folder or the file may not be written: the lock
  // needs only an open file.
  int fd = ::open(native.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return result::failed;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int cause = errno;
    ::close(fd);
    errno = cause;
    return cause == EWOULDBLOCK ? result::held_elsewhere : result::failed;
  }
  fd_ = fd;
  return result::taken;
}

void fs_file_lock::release() {
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
}
