// Wildcard listing of a folder, one pattern at a time.
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/fs/fs.h"
#include "platform/fs/fs_internal.h"

// Lists the entries of one folder whose names match a pattern. collect resolves the folder,
// gathers the matches with their size and attributes, and sorts them; fs_find_all returns that
// list as it is, while fs_find_first moves it into this heap state. fs_find_next then copies out
// the entry at next and advances it, so files created or deleted during the caller's loop do not
// disturb the search. The state lives until fs_find_close deletes it.
struct fs_find_state {
  std::vector<fs_find_data> entries;
  size_t next = 0;
};

namespace {

// '*' any run, '?' exactly one character, everything else compared folded.
// Greedy with a single back-up point: linear in practice, no recursion.
bool match_folded(std::string_view pattern, std::string_view name) {
  size_t p = 0, n = 0;
  // star is the place of the last '*' seen in the pattern, and resume is the place in the name
  // where the text after that '*' is currently being tried.
  size_t star = std::string_view::npos, resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = n;
    } else if (p < pattern.size() &&
               (pattern[p] == '?' || fs_detail::fold(pattern[p]) == fs_detail::fold(name[n]))) {
      ++p;
      ++n;
    } else if (star != std::string_view::npos) {
      // On a mismatch the last '*' takes one more character and the rest of the pattern is tried
      // again. For "*.dds" and "a.b.dds" the '.' first matches at 1, 'd' fails against 'b', and
      // resume moves to 2 and then 3, where ".dds" fits.
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool has_wildcards(std::string_view pattern) {
  return pattern.find_first_of("*?") != std::string_view::npos;
}

bool fill_entry(const std::string& path, std::string_view name, fs_find_data& data) {
  // A name needs room for its terminator, so 259 bytes is the longest that fits. A longer one is
  // left out rather than cut, because a cut name would not lead back to the file.
  if (name.size() >= fs_max_name) return false;
  struct stat st;
  // A link that leads nowhere is still listed, as what it is.
  if (::stat(path.c_str(), &st) != 0 && ::lstat(path.c_str(), &st) != 0) return false;
  std::memcpy(data.name, name.data(), name.size());
  data.name[name.size()] = '\0';
  data.is_directory = S_ISDIR(st.st_mode);
  data.size = S_ISREG(st.st_mode) ? static_cast<uint64_t>(st.st_size) : 0;
  data.is_read_only = (st.st_mode & S_IWUSR) == 0;
  return true;
}

std::string child_path(const std::string& folder, std::string_view name) {
  // A bare name is already relative to the working folder, so no "./" is put before it.
  if (folder == ".") return std::string(name);
  std::string path = folder;
  if (path.back() != '/') path += '/';
  path += name;
  return path;
}

std::vector<fs_find_data> collect(std::string_view pattern_path, fs_find_dots dots) {
  std::vector<fs_find_data> found;
  fs_detail::split_path parts = fs_detail::split_last(fs_detail::forward_slashes(pattern_path));
  if (parts.name.empty()) return found;
  const std::string& pattern = parts.name;
  std::string folder = parts.folder;
  // Only the folder is resolved here. The last component stays as written, because the resolver
  // would take it for a name and not for a pattern.
  if (folder != "." && folder != "/") folder = fs_native_path(folder);

  struct stat st;
  if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return found;

  fs_find_data data{};
  if (!has_wildcards(pattern)) {
    // The exact name wins over its case variants, as the resolver does.
    if (pattern != "." && pattern != ".." && fill_entry(child_path(folder, pattern), pattern, data)) {
      found.push_back(data);
      return found;
    }
  }

  if (dots == fs_find_dots::yes) {
    for (std::string_view dot : {std::string_view("."), std::string_view("..")})
      if (fs_wildcard_match(pattern, dot) && fill_entry(child_path(folder, dot), dot, data))
        found.push_back(data);
  }
  // The dot entries found so far stay in front, because the sort below starts at this index.
  const size_t first_listed = found.size();

  std::error_code ec;
  std::filesystem::directory_iterator it(folder, ec);
  if (ec) return found;
  for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    std::string name = it->path().filename().string();
    if (fs_wildcard_match(pattern, name) && fill_entry(child_path(folder, name), name, data))
      found.push_back(data);
  }
  std::sort(found.begin() + static_cast<std::ptrdiff_t>(first_listed), found.end(),
            [](const fs_find_data& a, const fs_find_data& b) {
              return fs_detail::folded_less(a.name, b.name);
            });
  return found;
}

}  // namespace

// The second try is what lets "readme" match "*.*": it fails as written, but "readme." passes.
// "objects.txt" already holds a dot, so it gets no second try and "*." does not list it.
bool fs_wildcard_match(std::string_view pattern, std::string_view name) {
  if (match_folded(pattern, name)) return true;
  // A name without an extension matches as if it ended with a dot.
  if (!name.empty() && name.find('.') == std::string_view::npos) {
    std::string dotted(name);
    dotted += '.';
    return match_folded(pattern, dotted);
  }
  return false;
}

fs_find_handle fs_find_first(std::string_view pattern, fs_find_data& data, fs_find_dots dots) {
  std::vector<fs_find_data> entries = collect(pattern, dots);
  if (entries.empty()) return nullptr;
  // next starts at 1 because entry 0 is handed out by this very call.
  auto* state = new fs_find_state{std::move(entries), 1};
  data = state->entries[0];
  return state;
}

bool fs_find_next(fs_find_handle handle, fs_find_data& data) {
  // A null handle counts as a finished search. At the end next stops moving, so further calls keep
  // returning false and leave data alone.
  if (!handle || handle->next >= handle->entries.size()) return false;
  data = handle->entries[handle->next++];
  return true;
}

void fs_find_close(fs_find_handle handle) { delete handle; }

std::vector<fs_find_data> fs_find_all(std::string_view pattern, fs_find_dots dots) {
  return collect(pattern, dots);
}
