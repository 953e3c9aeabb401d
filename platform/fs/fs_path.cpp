// Path resolution, name safety and the working and temporary folders.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/fs/fs.h"
#include "platform/fs/fs_internal.h"

namespace fs_detail {

std::string forward_slashes(std::string_view path) {
  std::string out(path);
  for (char& c : out)
    if (c == '\\') c = '/';
  return out;
}

bool equal_folded(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (fold(a[i]) != fold(b[i])) return false;
  return true;
}

bool folded_less(std::string_view a, std::string_view b) {
  size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    // Bytes are compared as unsigned, so those of 0x80 and above sort after ASCII whether or not
    // plain char is signed.
    unsigned char fa = static_cast<unsigned char>(fold(a[i]));
    unsigned char fb = static_cast<unsigned char>(fold(b[i]));
    if (fa != fb) return fa < fb;
  }
  // Of two names where one begins the other, the shorter comes first. Names equal after folding
  // fall through to their bytes: "Readme" comes before "readme" because 'R' is 82 and 'r' is 114.
  // Two different names therefore never tie.
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

// "scenery/a/x.txt" gives "scenery/a" and "x.txt". A path ending with '/' gives an empty name,
// which the wildcard listing answers with an empty result.
split_path split_last(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {".", path};
  if (slash == 0) return {"/", path.substr(1)};
  return {path.substr(0, slash), path.substr(slash + 1)};
}

unsigned new_file_mode() {
  // The umask can only be read race-free from /proc; 022 is the usual value
  // where that is unavailable.
  static const unsigned mask = [] {
    unsigned value = 022;
    FILE* status = std::fopen("/proc/self/status", "r");
    if (!status) return value;
    char line[256];
    while (std::fgets(line, sizeof line, status)) {
      unsigned parsed = 0;
      if (std::sscanf(line, "Umask: %o", &parsed) == 1) {
        value = parsed & 0777u;
        break;
      }
    }
    std::fclose(status);
    return value;
  }();
  // A umask of 022 gives 0644 and one of 077 gives 0600. The mask is read once, at the first call,
  // so a later change of the umask is not noticed.
  return 0666u & ~mask;
}

}  // namespace fs_detail

namespace {

// lstat makes a link that leads nowhere count as present, so the resolver keeps its name instead
// of looking for a case variant.
bool entry_exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// The entry of `folder` whose name equals `name` after case folding; the
// first in folded order when there are several. Empty when there is none.
std::string find_case_variant(const std::string& folder, std::string_view name) {
  std::error_code ec;
  // An empty folder stands for the start of a relative path, so the working folder is searched.
  std::filesystem::directory_iterator it(folder.empty() ? std::string(".") : folder, ec);
  std::string best;
  if (ec) return best;
  for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    std::string entry = it->path().filename().string();
    if (fs_detail::equal_folded(entry, name) && (best.empty() || fs_detail::folded_less(entry, best)))
      best = std::move(entry);
  }
  return best;
}

// No slash goes before the first component, which keeps a relative path relative, and none is
// doubled after the root's "/".
void append_component(std::string& out, std::string_view component) {
  if (!out.empty() && out.back() != '/') out += '/';
  out += component;
}

}  // namespace

// Take "Graphics\\Sky.dds" where the disk holds "graphics/sky.dds". "Graphics" is not there as
// written, so its variant "graphics" is taken; "graphics/Sky.dds" is not there either, and the
// search inside "graphics" finds "sky.dds". Had that search found nothing, the result would be
// "graphics/Sky.dds", ready for a new file.
std::string fs_native_path(std::string_view path) {
  std::string written = fs_detail::forward_slashes(path);
  // A path spelt exactly costs one lstat and no folder scan. An empty path comes back empty, which
  // is why callers test the result before using it.
  if (written.empty() || entry_exists(written)) return written;

  std::string out;
  size_t pos = 0;
  if (written[0] == '/') {
    out = "/";
    pos = 1;
  }
  // Once a component is missing, nothing below it can exist: the rest is
  // kept as written.
  bool found_so_far = true;
  while (pos < written.size()) {
    size_t end = written.find('/', pos);
    if (end == std::string::npos) end = written.size();
    std::string_view component(written.data() + pos, end - pos);
    pos = end + 1;
    // Doubled slashes leave empty components, which are dropped: "a//b" is walked as "a" and "b".
    if (component.empty()) continue;
    if (!found_so_far || component == "." || component == "..") {
      append_component(out, component);
      continue;
    }
    // The folder is remembered before the component is added, because the variant is searched in
    // it and the path is then rebuilt from it.
    std::string folder = out;
    append_component(out, component);
    if (entry_exists(out)) continue;
    std::string variant = find_case_variant(folder, component);
    if (variant.empty()) {
      found_so_far = false;
      continue;
    }
    out = folder;
    append_component(out, variant);
  }
  // The walk loses a slash at the end, so it is put back. fs_atomic_file::open relies on it to
  // refuse a target written as a folder.
  if (written.back() == '/' && !out.empty() && out.back() != '/') out += '/';
  return out;
}

FILE* fs_fopen(std::string_view path, const char* mode) {
  if (!mode) return nullptr;
  std::string native = fs_native_path(path);
  if (native.empty()) return nullptr;
  return std::fopen(native.c_str(), mode);
}

std::string fs_working_folder() {
  std::error_code ec;
  std::filesystem::path current = std::filesystem::current_path(ec);
  if (ec) return {};
  return current.string();
}

bool fs_set_working_folder(std::string_view path) {
  std::string native = fs_native_path(path);
  return !native.empty() && ::chdir(native.c_str()) == 0;
}

std::string fs_temp_folder() {
  std::error_code ec;
  std::string folder = std::filesystem::temp_directory_path(ec).string();
  // After this line the folder is never empty, which the call of back() below needs.
  if (ec || folder.empty()) folder = "/tmp";
  if (folder.back() != '/') folder += '/';
  return folder;
}

bool is_safe_file_name(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  // A backslash counts as a separator because fs_native_path turns it into '/', and a NUL would
  // end the path early once it is passed on as a C string.
  for (char c : name)
    if (c == '/' || c == '\\' || c == ':' || c == '\0') return false;
  return true;
}

namespace {

// The joined path, or empty when the name is refused.
std::string joined(std::string_view folder, std::string_view name) {
  if (!is_safe_file_name(name)) return {};
  std::string out(folder);
  if (!out.empty() && out.back() != '/' && out.back() != '\\') {
    // "scenery/a" gets '/', while "scenery", which has no separator at all, and a folder that
    // mixes both kinds get a backslash.
    bool slashes_only = folder.find('/') != std::string_view::npos &&
                        folder.find('\\') == std::string_view::npos;
    out += slashes_only ? '/' : '\\';
  }
  out += name;
  return out;
}

}  // namespace

bool join_in_folder(std::string_view folder, std::string_view name, std::string& out) {
  std::string result = joined(folder, name);
  // An accepted name has at least one character, so an empty result can only mean a refusal.
  if (result.empty()) return false;
  // The result is built apart and moved in last, so folder or name may be a view into out itself.
  out = std::move(result);
  return true;
}

bool join_in_folder(std::string_view folder, std::string_view name, char* out, size_t size) {
  if (!out) return false;
  std::string result = joined(folder, name);
  // The terminator needs a byte of its own: a result of 8 characters needs a size of at least 9. A
  // size of 0 is refused by the same test.
  if (result.empty() || result.size() >= size) return false;
  std::memcpy(out, result.data(), result.size());
  out[result.size()] = '\0';
  return true;
}
