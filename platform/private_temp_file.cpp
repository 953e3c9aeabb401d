/*
 * Writes a byte block to a fresh file made by mkstemp and hands its path back to the caller, who
 * then owns the file; failures after creation unlink it again.
 */
#include "platform/private_temp_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <new>
#include <vector>

#include "platform/fs/fs.h"

bool write_private_temp_file(const char* prefix, const void* data, size_t size, std::string& path) {
  path.clear();
  if (!prefix || !is_safe_file_name(prefix) || (size > 0 && !data)) return false;
  std::vector<char> name;
  try {
    std::string folder = fs_temp_folder();
    if (folder.empty()) return false;
    name.assign(folder.begin(), folder.end());
    for (const char* p = prefix; *p; ++p) name.push_back(*p);
    // mkstemp overwrites these six characters in place, hence the writable, terminated vector
    // instead of a string constant.
    for (const char* p = "XXXXXX"; *p; ++p) name.push_back(*p);
    name.push_back('\0');
  } catch (const std::bad_alloc&) {
    return false;
  }
  // mkstemp creates the file with mode 0600 and O_EXCL.
  int fd = ::mkstemp(name.data());
  if (fd < 0) return false;
  const char* bytes = static_cast<const char*>(data);
  size_t left = size;
  bool ok = true;
  while (left > 0) {
    ssize_t n = ::write(fd, bytes, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      break;
    }
    // write may take fewer bytes than asked, so the loop goes on from where it stopped.
    bytes += n;
    left -= static_cast<size_t>(n);
  }
  // Closing can report a late write error, which counts as failure.
  if (::close(fd) != 0) ok = false;
  if (!ok) {
    ::unlink(name.data());
    return false;
  }
  try {
    path.assign(name.data());
  } catch (const std::bad_alloc&) {
    ::unlink(name.data());
    return false;
  }
  return true;
}

bool remove_private_temp_file(const std::string& path) {
  return !path.empty() && ::unlink(path.c_str()) == 0;
}
