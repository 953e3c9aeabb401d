// Attributes, copying, moving, deleting and folders.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/fs/fs.h"
#include "platform/fs/fs_internal.h"

namespace {

// Gives back the resolved spelling along with the result of stat, so that a caller such as
// fs_set_read_only acts on the very path that was examined. stat follows links, so a link that
// leads nowhere counts as missing here, while fs_move_file and fs_delete_file use lstat and can
// still handle it.
bool stat_resolved(std::string_view path, std::string& native, struct stat& st) {
  native = fs_native_path(path);
  return !native.empty() && ::stat(native.c_str(), &st) == 0;
}

bool is_read_only_mode(mode_t mode) { return (mode & S_IWUSR) == 0; }

}  // namespace

bool fs_exists(std::string_view path) {
  std::string native;
  struct stat st;
  return stat_resolved(path, native, st);
}

bool fs_is_directory(std::string_view path) {
  std::string native;
  struct stat st;
  return stat_resolved(path, native, st) && S_ISDIR(st.st_mode);
}

bool fs_is_read_only(std::string_view path) {
  std::string native;
  struct stat st;
  return stat_resolved(path, native, st) && is_read_only_mode(st.st_mode);
}

bool fs_set_read_only(std::string_view path, bool read_only) {
  std::string native;
  struct stat st;
  if (!stat_resolved(path, native, st)) return false;
  mode_t mode = st.st_mode & 07777;
  // Setting the attribute takes the write bits from owner, group and others, but clearing it
  // returns only the owner's. A file with mode 0664 becomes 0444 and then 0644, so the group's
  // write permission does not come back.
  mode = read_only ? (mode & ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH)) : (mode | S_IWUSR);
  return ::chmod(native.c_str(), mode) == 0;
}

bool fs_file_size(std::string_view path, uint64_t& size) {
  std::string native;
  struct stat st;
  if (!stat_resolved(path, native, st) || !S_ISREG(st.st_mode)) return false;
  size = static_cast<uint64_t>(st.st_size);
  return true;
}

bool fs_last_write_time(std::string_view path, int64_t& seconds) {
  std::string native;
  struct stat st;
  if (!stat_resolved(path, native, st)) return false;
  seconds = static_cast<int64_t>(st.st_mtim.tv_sec);
  return true;
}

// Streams the source into an fs_atomic_file, so the destination changes only at the rename in
// commit and a failed copy leaves it as it was. The refusal of a read-only destination comes from
// fs_atomic_file::open.
bool fs_copy_file(std::string_view from, std::string_view to, bool fail_if_exists) {
  std::string source;
  struct stat source_st;
  if (!stat_resolved(from, source, source_st) || !S_ISREG(source_st.st_mode)) return false;
  std::string target = fs_native_path(to);
  struct stat target_st;
  if (::stat(target.c_str(), &target_st) == 0) {
    if (fail_if_exists) return false;
    // Copying a file onto itself would leave nothing to copy from.
    if (target_st.st_dev == source_st.st_dev && target_st.st_ino == source_st.st_ino) return false;
  }

  FILE* in = std::fopen(source.c_str(), "rb");
  if (!in) return false;
  fs_atomic_file out;
  bool ok = out.open(target);
  // The copy carries the source's permissions, the read-only attribute
  // included; the open descriptor can still write.
  if (ok) ok = ::fchmod(::fileno(out.file()), source_st.st_mode & 07777) == 0;
  char buffer[65536];
  while (ok) {
    size_t got = std::fread(buffer, 1, sizeof buffer, in);
    // The block is written before its size is tested, otherwise the last, partly filled one would
    // be lost.
    if (got > 0) ok = out.write(buffer, got);
    if (got < sizeof buffer) {
      if (std::ferror(in)) ok = false;
      break;
    }
  }
  std::fclose(in);
  if (!ok) {
    out.abandon();
    return false;
  }
  return out.commit();
}

// Works on the entry itself through lstat, so a link is moved and not what it points to. It tries
// a rename that refuses to replace, then a plain rename where the file system lacks that, then
// copy and delete across file systems.
bool fs_move_file(std::string_view from, std::string_view to) {
  std::string source = fs_native_path(from);
  struct stat source_st;
  if (source.empty() || ::lstat(source.c_str(), &source_st) != 0) return false;
  std::string target = fs_native_path(to);
  if (target.empty()) return false;
  struct stat target_st;
  if (::lstat(target.c_str(), &target_st) == 0) {
    // The destination found is the source itself under another case: a
    // rename that only changes the letter case of the name.
    bool same_entry = target_st.st_dev == source_st.st_dev && target_st.st_ino == source_st.st_ino;
    if (!same_entry) return false;
    // When "Readme.txt" is moved to "README.TXT", the resolver answers "Readme.txt" for both. The
    // folder keeps its resolved spelling, but the last component is taken back from what the
    // caller wrote, or the new letter case would be lost.
    fs_detail::split_path target_parts = fs_detail::split_last(target);
    fs_detail::split_path written_parts = fs_detail::split_last(fs_detail::forward_slashes(to));
    target = target_parts.folder == "." ? written_parts.name
                                        : target_parts.folder + "/" + written_parts.name;
    // The name is already spelt as asked. Without this return the rename below would fail, because
    // it would find the source itself in the way.
    if (target == source) return true;
  }

  // The kernel checks for an existing destination in the same step as the rename, so a file that
  // appeared after the lstat above is not overwritten.
  if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
    return true;
  if (errno == EINVAL || errno == ENOSYS) {
    // A file system without no-replace renames; the destination was free a
    // moment ago.
    if (::rename(source.c_str(), target.c_str()) == 0) return true;
  }
  // errno comes from whichever rename ran last. Only a regular file is copied across file systems;
  // for a folder or a link the move fails and the source stays where it is.
  if (errno != EXDEV || !S_ISREG(source_st.st_mode)) return false;
  if (!fs_copy_file(source, target, true)) return false;
  // If the source cannot be deleted, the fresh copy is removed again, so that a failed move does
  // not leave the file in two places.
  if (::unlink(source.c_str()) == 0) return true;
  ::unlink(target.c_str());
  return false;
}

bool fs_delete_file(std::string_view path) {
  std::string native = fs_native_path(path);
  struct stat st;
  if (native.empty() || ::lstat(native.c_str(), &st) != 0) return false;
  if (S_ISDIR(st.st_mode)) return false;
  // unlink looks at the permissions of the folder, not of the file, so the system would delete a
  // read-only file without complaint. The refusal has to be made here.
  if (S_ISREG(st.st_mode) && is_read_only_mode(st.st_mode)) return false;
  return ::unlink(native.c_str()) == 0;
}

bool fs_create_directory(std::string_view path) {
  std::string native = fs_native_path(path);
  return !native.empty() && ::mkdir(native.c_str(), 0777) == 0;
}

bool fs_create_directories(std::string_view path) {
  std::string native = fs_native_path(path);
  if (native.empty()) return false;
  std::error_code ec;
  // The error code is not looked at, because the stat below decides: a folder that was there
  // before, or that another process made meanwhile, counts as success.
  std::filesystem::create_directories(native, ec);
  struct stat st;
  return ::stat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool fs_remove_directory(std::string_view path) {
  std::string native = fs_native_path(path);
  return !native.empty() && ::rmdir(native.c_str()) == 0;
}

bool fs_remove_tree(std::string_view path) {
  std::string native = fs_native_path(path);
  if (native.empty()) return false;
  std::error_code ec;
  std::filesystem::remove_all(native, ec);
  struct stat st;
  // remove_all reports no error for a path that does not exist, which makes that case true. lstat
  // is used so that a link leading nowhere still counts as something left.
  return !ec && ::lstat(native.c_str(), &st) != 0;
}
