#include "app/utilities.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/globals.h"
#include "platform/fs/fs.h"
#include "platform/net/http.h"
#include "platform/private_temp_file.h"
#include "platform/win/win.h"

namespace utilities {
namespace {

constexpr int max_random_candidates = 255;
constexpr size_t max_candidate_length = 63;
constexpr int max_marker_lines = 255;
constexpr size_t max_marker_line = 255;
constexpr int tab_columns = 16;
// The data tree is a few levels deep; a deeper tree is a link loop.
constexpr int max_move_depth = 32;

// Copies text into a buffer of `size` bytes; false (buffer untouched) when
// it does not fit.
bool copy_fitting(char* out, size_t size, const char* text) {
  size_t length = std::strlen(text);
  if (!out || length >= size) return false;
  std::memmove(out, text, length + 1);
  return true;
}

// Copies as much as fits, always terminated.
void copy_cut(char* out, size_t size, const char* text) {
  if (!out || size == 0) return;
  size_t length = std::strlen(text);
  if (length >= size) length = size - 1;
  std::memmove(out, text, length);
  out[length] = 0;
}

bool is_separator(char c) { return c == '\\' || c == '/'; }

const char* last_separator(const char* path) {
  const char* found = nullptr;
  for (const char* p = path; *p; ++p)
    if (is_separator(*p)) found = p;
  return found;
}

// The existence test of the system: a wildcard search that finds an entry
// (file or folder).
bool find_entry(const char* path, fs_find_data& data) {
  fs_find_handle handle = fs_find_first(path, data);
  if (!handle) return false;
  fs_find_close(handle);
  return true;
}

bool exists(const char* path) {
  fs_find_data data;
  return find_entry(path, data);
}

// Replaces the file part of a path (all of it when it has no folder) by the
// name of the entry found on disk; false (path unchanged) when that does not
// fit in `size`.
bool spell_as_on_disk(char* path, size_t size, const char* disk_name) {
  const char* separator = last_separator(path);
  size_t folder_length = separator ? static_cast<size_t>(separator - path) + 1 : 0;
  if (folder_length + std::strlen(disk_name) >= size) return false;
  std::strcpy(path + folder_length, disk_name);
  return true;
}

bool format_path(char* out, size_t size, const char* format, const char* a, const char* b) {
  int n = std::snprintf(out, size, format, a, b);
  return n >= 0 && static_cast<size_t>(n) < size;
}

bool find_variant(char* name, size_t size, const char* marker) {
  if (!name || size == 0) return false;
  for (char* p = name; *p; ++p)
    if (*p >= 'A' && *p <= 'Z') *p = static_cast<char>(*p - 'A' + 'a');
  const char* dot = std::strchr(name, '.');
  if (!dot) return false;
  char variant[variant_size];
  int n = std::snprintf(variant, sizeof variant, "%.*s%s%s", static_cast<int>(dot - name), name,
                        marker, dot);
  if (n < 0 || static_cast<size_t>(n) >= sizeof variant) return false;
  if (!exists(variant)) return false;
  return copy_fitting(name, size, variant);
}

// Names of the entries matching the pattern that may be picked.
int collect_candidates(const char* pattern, const char* excluded,
                       char (&names)[max_random_candidates][max_candidate_length + 1]) {
  int count = 0;
  fs_find_data data;
  fs_find_handle handle = fs_find_first(pattern, data);
  if (!handle) return 0;
  do {
    size_t length = std::strlen(data.name);
    // A longer name would be cut into one that does not exist.
    if (length < 3 || length > max_candidate_length) continue;
    if (excluded && excluded[0] && std::strstr(data.name, excluded)) continue;
    std::memcpy(names[count], data.name, length + 1);
    ++count;
  } while (count < max_random_candidates && fs_find_next(handle, data));
  fs_find_close(handle);
  return count;
}

void move_folder_at_depth(const char* source, const char* destination, int depth) {
  if (depth > max_move_depth) return;
  fs_create_directory(destination);
  std::string pattern;
  if (!join_in_folder(source, "*", pattern)) return;
  for (const fs_find_data& entry : fs_find_all(pattern)) {
    std::string from;
    std::string to;
    if (!join_in_folder(source, entry.name, from) || !join_in_folder(destination, entry.name, to))
      continue;
    if (entry.is_directory) {
      move_folder_at_depth(from.c_str(), to.c_str(), depth + 1);
    } else if (entry.is_read_only) {
      // A rename needs no write permission on the file itself, so the
      // user's read-only marking travels with it instead of being cleared.
      if (fs_move_file(from, to))
        g_app.log_message("Moved read-only file %s to %s", from.c_str(), to.c_str());
      else
        g_app.log_message("Read-only file %s left in place", from.c_str());
    } else {
      fs_move_file(from, to);
    }
  }
  // Removing a folder needs write permission on its parent only, so the
  // folder's own attribute is left alone.
  fs_remove_directory(source);
}

// Tags out, one-letter tags as paragraph breaks, newlines as blanks; in place
// (the output never runs ahead of the input).
void reduce_to_text(char* text, int paragraph_limit) {
  size_t out = 0;
  bool in_tag = false;
  int tag_length = 0;
  int paragraphs = 0;
  for (size_t in = 0; text[in]; ++in) {
    char c = text[in];
    if (c == '<') {
      in_tag = true;
      tag_length = 0;
    } else if (in_tag) {
      if (c != '>') {
        ++tag_length;
        continue;
      }
      in_tag = false;
      if (tag_length == 1) {
        text[out++] = '\n';
        text[out++] = '\n';
        if (paragraphs++ > paragraph_limit) break;
      }
    } else {
      text[out++] = c == '\n' ? ' ' : c;
    }
  }
  text[out] = 0;
}

}  // namespace

bool is_data_name(const char* name) {
  if (!name || !name[0] || is_separator(name[0])) return false;
  // Every folder on the way and the file itself must be a name that could
  // stand alone, as a vehicle or situation name read from a file must be;
  // an empty part (a doubled separator) or "." stays where it is and passes.
  std::string_view rest(name);
  for (;;) {
    const size_t end = rest.find_first_of("\\/");
    const std::string_view part = rest.substr(0, end);
    if (!part.empty() && part != "." && !is_safe_file_name(part)) return false;
    if (end == std::string_view::npos) return true;
    rest.remove_prefix(end + 1);
  }
}

int random_from_ticks() { return static_cast<int>(get_tick_count() & 0x7fffffffu); }

bool find_broken_variant(char* name, size_t size) { return find_variant(name, size, "_b"); }

bool find_night_variant(char* name, size_t size) { return find_variant(name, size, "_n"); }

char* replace_char(char* buffer, char from, char to, int count) {
  if (!buffer) return buffer;
  for (int i = 0; i < count; ++i) {
    unsigned char c = static_cast<unsigned char>(buffer[i]);
    if (c < 1 || c > 127) break;
    if (buffer[i] == from) buffer[i] = to;
  }
  return buffer;
}

bool copy_to_clipboard(const char* text) { return text && set_clipboard_text(text); }

void scramble_bytes(uint8_t* data, size_t size) {
  uint32_t state = 0x6b6f7272u;
  for (size_t i = 0; i < size; ++i) {
    state = state * 1664525u + 1013904223u;
    data[i] ^= static_cast<uint8_t>(state >> 24);
  }
}

bool read_unscrambled(const char* source, std::vector<uint8_t>& plain) {
  if (!source || !fs_read_whole_file(source, plain)) return false;
  scramble_bytes(plain.data(), plain.size());
  return true;
}

bool unscramble_file(const char* source, const char* destination) {
  std::vector<uint8_t> bytes;
  if (!destination || !read_unscrambled(source, bytes)) return false;
  return fs_write_file_atomic(destination, bytes.data(), bytes.size());
}

bool scramble_file(const char* source, const char* destination) {
  // The transformation is its own inverse.
  return unscramble_file(source, destination);
}

bool unscramble_to_private_file(const char* source, std::string& path) {
  path.clear();
  std::vector<uint8_t> bytes;
  if (!read_unscrambled(source, bytes)) return false;
  return write_private_temp_file("korrin_model_", bytes.data(), bytes.size(), path);
}

void delete_file(const char* path) {
  if (!path) return;
  fs_set_read_only(path, false);
  fs_delete_file(path);
}

bool is_directory(const char* path) { return path && fs_is_directory(path); }

bool file_exists_alt(char* name, size_t size, const char* first, const char* second) {
  if (!name) return false;
  if (exists(name)) return true;
  for (const char* alternative : {first, second}) {
    if (!alternative) continue;
    char* dot = std::strrchr(name, '.');
    if (!dot) return false;
    if (static_cast<size_t>(dot - name) + std::strlen(alternative) >= size) continue;
    std::strcpy(dot, alternative);
    if (exists(name)) return true;
  }
  return false;
}

bool match_disk_name(char* name, size_t size) {
  fs_find_data data;
  return name && find_entry(name, data) && spell_as_on_disk(name, size, data.name);
}

bool find_in_folders(char* name, size_t size, const char* first, const char* second) {
  if (!is_data_name(name)) return false;
  for (const char* folder : {first, second}) {
    if (!folder) continue;
    char path[path_size];
    if (!format_path(path, sizeof path, "%s\\%s", folder, name)) continue;
    if (exists(path)) return copy_fitting(name, size, path);
  }
  return false;
}

bool find_resource_file(char* result, size_t size, const char* name) {
  if (!result || size == 0 || !name) return false;
  char own_name[path_size];
  copy_cut(own_name, sizeof own_name, name);
  const char* scenery = g_world.scenery_name;
  // A scenery name that is not a plain folder name is not searched.
  bool use_scenery = !scenery[0] || is_safe_file_name(scenery);
  char path[path_size];
  fs_find_data data;

  const char* rest = own_name;
  if (const char* backslash = std::strchr(own_name, '\\')) {
    if (use_scenery && is_data_name(own_name) &&
        format_path(path, sizeof path, "scenery\\%s\\%s", scenery, own_name) &&
        find_entry(path, data)) {
      copy_cut(result, size, path);
      return true;
    }
    rest = backslash + 1;
  }

  if (is_data_name(rest)) {
    struct attempt {
      const char* format;
      bool scenery;
    };
    static constexpr attempt attempts[] = {
        {"scenery\\%s\\%s", true}, {"common\\%s%s", false},   {"graphics\\%s%s", false},
        {"scenery\\%s\\%sx", true}, {"common\\%s%sx", false}, {"graphics\\%s%sx", false},
        {"sounds\\%s%s", false},
    };
    for (const attempt& a : attempts) {
      if (a.scenery && !use_scenery) continue;
      // The formats without the scenery take an empty first argument.
      bool built = a.scenery ? format_path(path, sizeof path, a.format, scenery, rest)
                             : format_path(path, sizeof path, a.format, "", rest);
      if (!built || !find_entry(path, data)) continue;
      // The folder of the try, then the entry's name as the disk spells it.
      if (!spell_as_on_disk(path, sizeof path, data.name) || !copy_fitting(result, size, path)) continue;
      return true;
    }
  }
  copy_cut(result, size, rest);
  return false;
}

bool file_has_line(const char* path, const char* text) {
  if (!path || !text) return false;
  FILE* file = fs_fopen(path, "r");
  if (!file) return false;
  char line[max_marker_line + 1];
  bool found = false;
  for (int lines = 0; lines < max_marker_lines && !found; ++lines) {
    size_t length = 0;
    int c;
    while ((c = std::fgetc(file)) != EOF && c != '\n') {
      if (length == max_marker_line) break;
      line[length++] = static_cast<char>(c);
    }
    if (length == max_marker_line && c != EOF && c != '\n') break;
    line[length] = 0;
    if (std::strstr(line, text)) found = true;
    if (c == EOF) break;
  }
  std::fclose(file);
  return found;
}

bool random_file(char* pattern, size_t size, const char* excluded) {
  if (!pattern) return false;
  char names[max_random_candidates][max_candidate_length + 1];
  int count = collect_candidates(pattern, excluded, names);
  if (count == 0) return false;
  return copy_fitting(pattern, size, names[random_from_ticks() % count]);
}

bool random_file_rotating(char* pattern, size_t size) {
  if (!pattern) return false;
  static unsigned counter = static_cast<unsigned>(random_from_ticks());
  char names[max_random_candidates][max_candidate_length + 1];
  int count = collect_candidates(pattern, nullptr, names);
  if (count == 0) return false;
  return copy_fitting(pattern, size, names[counter++ % static_cast<unsigned>(count)]);
}

void find_in_vehicle_folder(char* name, size_t size) {
  const char* folder = g_world.current_vehicle_folder;
  if (!folder[0] || !is_data_name(name)) return;
  char path[vehicle_path_size];
  if (!format_path(path, sizeof path, "%s\\%s", folder, name)) return;
  if (std::strchr(name, '.')) {
    char* backslash = std::strrchr(path, '\\');
    if (backslash) *backslash = 0;
  }
  if (!fs_is_directory(path)) return;
  if (!format_path(path, sizeof path, "%s\\%s", folder, name)) return;
  copy_fitting(name, size, path);
}

void move_folder(const char* source, const char* destination) {
  if (!source || !destination) return;
  // Nothing to move makes no destination: a start outside the data tree
  // left an empty vehicles folder behind.
  if (!fs_is_directory(source)) return;
  move_folder_at_depth(source, destination, 0);
}

bool fetch_web_text(const char* url, char* buffer, int size, int paragraph_limit) {
  if (!buffer || size <= 0) return false;
  std::memset(buffer, 0, static_cast<size_t>(size));
  if (!url) return false;
  return web_reply_to_text(http_get(url, web_text_options(size)), buffer, size, paragraph_limit);
}

http_options web_text_options(int size) {
  http_options options;
  options.user_agent = "InetURL/1.0";
  options.max_body = size > 1 ? static_cast<size_t>(size) - 1 : 0;
  options.keep_truncated = true;
  return options;
}

bool web_reply_to_text(const http_response& reply, char* buffer, int size, int paragraph_limit) {
  if (!buffer || size <= 0) return false;
  if (!reply.ok()) {
    std::memset(buffer, 0, static_cast<size_t>(size));
    return false;
  }
  return web_page_to_text(reply.body.data(), reply.body.size(), buffer, size, paragraph_limit);
}

bool web_page_to_text(const char* page, size_t page_size, char* buffer, int size, int paragraph_limit) {
  if (!buffer || size <= 0) return false;
  std::memset(buffer, 0, static_cast<size_t>(size));
  if (!page) return false;
  std::memcpy(buffer, page, std::min(page_size, static_cast<size_t>(size) - 1));
  if (std::strstr(buffer, "<!DOCTYPE")) {
    std::memset(buffer, 0, static_cast<size_t>(size));
    return false;
  }
  reduce_to_text(buffer, paragraph_limit);
  return true;
}

bool append_line(const char* path, const char* text) {
  if (!path || !text) return false;
  std::string whole;
  if (fs_exists(path) && !fs_read_whole_file(path, whole)) return false;
  // A last line without its line end would take the new line in as its
  // own tail.
  if (!whole.empty() && whole.back() != '\n') whole += '\n';
  whole += text;
  whole += '\n';
  // Replaced whole, so that a failed write leaves no part of a line behind.
  return fs_write_file_atomic(path, whole.data(), whole.size());
}

int longest_line(const char* text, int count) {
  if (!text) return 0;
  int longest = 0;
  int current = 0;
  for (int i = 0; i < count; ++i) {
    if (text[i] == 0) return current > longest ? current : longest;
    if (text[i] == '\n') {
      if (current > longest) longest = current;
      current = 0;
    } else {
      ++current;
    }
  }
  return longest;
}

bool read_text_expanding_tabs(const char* path, char* buffer, int size) {
  if (!path || !buffer || size <= 0) return false;
  FILE* file = fs_fopen(path, "r");
  if (!file) return false;
  size_t limit = static_cast<size_t>(size) - 1;
  size_t used = strnlen(buffer, limit);
  buffer[used] = 0;
  // Columns count from the start of the line the existing text ends in.
  int column = 0;
  for (size_t i = used; i > 0 && buffer[i - 1] != '\n'; --i) ++column;
  int c;
  while (used < limit && (c = std::fgetc(file)) != EOF) {
    if (c == '\t') {
      do {
        buffer[used++] = ' ';
        ++column;
      } while (column % tab_columns != 0 && used < limit);
    } else {
      buffer[used++] = static_cast<char>(c);
      column = c == '\n' ? 0 : column + 1;
    }
  }
  buffer[used] = 0;
  std::fclose(file);
  return true;
}

}  // namespace utilities
