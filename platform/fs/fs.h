#pragma once
// Files and folders of the data tree.
//
// The program's code writes paths the way the data tree is laid out on its
// home platform: relative to the working folder (the run folder that holds
// `scenery`, `vehicles`, `graphics`, ... and qorn.ini), with backslashes, and
// without caring about letter case ("scenery\\%s\\objects.txt",
// "graphics\\*.dds"). Every function here takes such a path.
//
// Design decisions:
// - Resolution. '\\' becomes '/'. A path that exists as written is used as
//   written. Otherwise it is walked component by component: at each level an
//   entry spelt exactly as written wins, else the first entry whose name is
//   equal after ASCII case folding (first in folded-name order, so the choice
//   is the same on every run). There is no backtracking: once a folder is
//   chosen, later components are looked for inside it only. Components that
//   cannot be found are kept as written, so a path to a new file inside an
//   existing folder (spelt in another case) resolves to that folder plus the
//   new name, and writing to a name that exists under another case reuses
//   the existing file instead of creating a second one beside it.
// - Wildcard listing follows FindFirstFile: only the last component may hold
//   '*' (any run) and '?' (one character); matching folds ASCII case; a name
//   without a dot matches as if it ended with one, so "*.*" also lists
//   "readme" and "*." lists only names without an extension (the scenery
//   folders). "." and ".." are returned only when the caller asks for them
//   (find_dots); they then come first, as the system's loops expect. A
//   pattern without wildcards finds the entry of that exact name when there
//   is one, else its case variants. Results come sorted by folded name, a
//   stable stand-in for the order of the home platform's file system.
// - Attributes: "read-only" is a file without the owner's write permission.
//   Clearing it gives the owner write permission back. As on the home
//   platform, deleting a read-only file, replacing one by copy_file or
//   opening one for an atomic rewrite fails; the system clears the attribute
//   first where it means to replace a file.
// - move_file never replaces an existing destination (a case variant counts
//   as existing); across file systems a file is copied, then the source
//   deleted. copy_file copies the source's permissions and replaces the
//   destination atomically (temporary file + rename).
// - Whole files that the program writes go through fs_atomic_file or
//   fs_write_file_atomic: the old file stays intact until the new one is
//   complete and synced. fs_fopen with "w" truncates in place, as fopen does,
//   and is meant for scratch files only; "a" appends in place.
// - Names that come from files or peers go through is_safe_file_name /
//   join_in_folder before they become part of a path.
// - No function throws; failures are reported by the return value.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

// ---- Paths -------------------------------------------------------------

// The path as the file system spells it (see "Resolution" above). Never
// fails: what cannot be found is kept as written.
std::string fs_native_path(std::string_view path);

// fopen on a resolved path. Null on failure, errno set by fopen.
FILE* fs_fopen(std::string_view path, const char* mode);

// The working folder (the run folder holding the data tree); empty on failure.
std::string fs_working_folder();
bool fs_set_working_folder(std::string_view path);

// The user's temporary folder, ending with '/': $TMPDIR when it names a
// folder, else the system's temporary folder.
std::string fs_temp_folder();

// A single file or folder name that may be put into a path: not empty, not
// "." or "..", and no '/', '\\', ':' or NUL.
bool is_safe_file_name(std::string_view name);

// out = folder + separator + name, refused (false, out unchanged) when the
// name is not safe. The separator is '\\' as in the system's data-tree paths,
// or '/' when the folder is written with '/' only; none is added after a
// folder that already ends with one, and an empty folder gives the name
// alone.
bool join_in_folder(std::string_view folder, std::string_view name, std::string& out);
// The same into a caller's buffer of `size` bytes, always terminated; false
// (buffer untouched) when the name is unsafe or the result does not fit.
bool join_in_folder(std::string_view folder, std::string_view name, char* out, size_t size);

// ---- Wildcard listing --------------------------------------------------

// The length of the home platform's name field, terminator included.
constexpr size_t fs_max_name = 260;

struct fs_find_data {
  char name[fs_max_name];  // the entry's name only, no folder, terminated
  uint64_t size;           // bytes; 0 for folders
  bool is_directory;
  bool is_read_only;
};

enum class fs_find_dots { no, yes };

struct fs_find_state;
using fs_find_handle = fs_find_state*;

// Starts a search: on a match fills `data` with the first entry and returns
// a handle for fs_find_next; null when nothing matches or the folder cannot
// be read. The entries are collected at this call.
fs_find_handle fs_find_first(std::string_view pattern, fs_find_data& data,
                             fs_find_dots dots = fs_find_dots::no);
// Fills `data` with the next entry; false when there is none left.
bool fs_find_next(fs_find_handle handle, fs_find_data& data);
// Ends a search. A null handle is ignored.
void fs_find_close(fs_find_handle handle);

// Every entry matching the pattern, in the order fs_find_first gives them.
std::vector<fs_find_data> fs_find_all(std::string_view pattern,
                                      fs_find_dots dots = fs_find_dots::no);

// The wildcard rule on its own: does `name` match `pattern` (no folder part)?
bool fs_wildcard_match(std::string_view pattern, std::string_view name);

// ---- Attributes --------------------------------------------------------

// Files and folders alike.
bool fs_exists(std::string_view path);
bool fs_is_directory(std::string_view path);
// False when the path does not exist.
bool fs_is_read_only(std::string_view path);
// Sets or clears the read-only attribute; false when the path does not exist.
bool fs_set_read_only(std::string_view path, bool read_only);
// Size in bytes of a file; false for folders and missing paths.
bool fs_file_size(std::string_view path, uint64_t& size);
// Last write time in seconds since 1970-01-01 UTC.
bool fs_last_write_time(std::string_view path, int64_t& seconds);

// ---- Operations --------------------------------------------------------

// Copies a file. With fail_if_exists an existing destination is an error;
// otherwise it is replaced, unless it is read-only.
bool fs_copy_file(std::string_view from, std::string_view to, bool fail_if_exists);
// Moves or renames a file or folder; fails when the destination exists.
bool fs_move_file(std::string_view from, std::string_view to);
// Deletes a file; fails for folders, missing and read-only files.
bool fs_delete_file(std::string_view path);
// Creates one folder; fails when it exists or its parent does not.
bool fs_create_directory(std::string_view path);
// Creates a folder and any missing parents; true when it exists afterwards.
bool fs_create_directories(std::string_view path);
// Removes an empty folder.
bool fs_remove_directory(std::string_view path);
// Removes a folder with everything in it (links are removed, not followed).
// True when nothing is left of it, also when it did not exist.
bool fs_remove_tree(std::string_view path);

// ---- Locks ---------------------------------------------------------------

// An advisory lock on one file, held for as long as the object lives. The
// kernel lets go of it when the process ends in any way, so a crash never
// leaves the file locked. Only processes that ask for the same lock are
// kept out; the file itself stays readable and writable by anyone.
class fs_file_lock {
 public:
  enum class result { taken, held_elsewhere, failed };
  fs_file_lock() = default;
  ~fs_file_lock() { release(); }
  fs_file_lock(const fs_file_lock&) = delete;
  fs_file_lock& operator=(const fs_file_lock&) = delete;

  // Creates the file when it does not exist and takes the lock without
  // waiting. `held_elsewhere`: another open of the file holds it (another
  // process, or another lock object of this one). `failed`: the file could
  // not be made or opened; errno tells why.
  result take(std::string_view path);
  void release();
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// ---- Whole files -------------------------------------------------------

// Reads a whole file; false (contents unspecified) when it cannot be read.
bool fs_read_whole_file(std::string_view path, std::string& contents);
bool fs_read_whole_file(std::string_view path, std::vector<uint8_t>& contents);

// Writes a file in one go through fs_atomic_file.
bool fs_write_file_atomic(std::string_view path, const void* data, size_t size);

// A file written beside its target under a unique temporary name and put in
// its place only on commit. Until then, and when the writer gives up or the
// object goes away uncommitted, the old file is untouched and the temporary
// file is removed.
//
//   fs_atomic_file out;
//   if (!out.open("vehicles\\%s\\components.cfg")) return false;
//   std::fprintf(out.file(), "...");
//   return out.commit();
class fs_atomic_file {
 public:
  fs_atomic_file() = default;
  ~fs_atomic_file();
  fs_atomic_file(fs_atomic_file&& other) noexcept;
  fs_atomic_file& operator=(fs_atomic_file&& other) noexcept;
  fs_atomic_file(const fs_atomic_file&) = delete;
  fs_atomic_file& operator=(const fs_atomic_file&) = delete;

  // Creates the temporary file for `path`. Fails when the folder does not
  // exist, the target is a folder or read-only, or another file is open.
  // On every failure of open and commit errno tells why (EACCES for a
  // read-only target).
  bool open(std::string_view path);
  bool is_open() const { return stream_ != nullptr; }
  // For fprintf and fwrite; null when not open. Not to be closed by the
  // caller.
  FILE* file() const { return stream_; }
  bool write(const void* data, size_t size);
  bool write(std::string_view text) { return write(text.data(), text.size()); }
  // Flushes and syncs the data, then renames it over the target. On any
  // failure (a write error included) the temporary file is removed, the old
  // file stays and the result is false. The object is closed afterwards.
  bool commit();
  // Drops what was written; the old file stays.
  void abandon();
  // The resolved target path.
  const std::string& target() const { return target_; }

 private:
  FILE* stream_ = nullptr;
  std::string target_;
  std::string temp_;
};
