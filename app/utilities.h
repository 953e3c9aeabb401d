#pragma once
// File-name searches across the data folders, name variants, small file
// operations, the clipboard, a web page as plain text, and the scrambled
// model form.
//
// Stateless: the operations read only the current scenery name and the
// current vehicle folder of the world object (g_world). Paths are data-tree
// paths relative to the working folder, written with backslashes. The
// searches rewrite the caller's name buffer in place; every operation that
// writes into a buffer takes its size and never writes past it, and a path
// that would not fit counts as not found. The array overloads at the end
// take the size from the array.
//
// Names handed to the searches often come from data files (texture names
// inside models, instrument and panel files), so a name that is absolute or
// holds a ".." component is never searched: it is reported as not found.
//
// Scrambled models: a file stored with one more trailing "x" after its full
// name (boat.xx for boat.x) holds the plain file with every byte XORed with
// a key stream: a 32-bit state starting at 0x6b6f7272 steps as
// state = state * 1664525 + 1013904223 before each byte, and the key byte is
// the state's top 8 bits. The same transformation scrambles and unscrambles.
// The plain form is handed to the model readers in memory
// (read_unscrambled) or through a private temporary file that only this
// user can read (unscramble_to_private_file), never through a fixed name in
// the shared temporary folder, which another user could plant or swap.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/net/http.h"

namespace utilities {

// Working buffer sizes: name variants, the vehicle-folder path, and every
// other path and line built here.
constexpr size_t variant_size = 120;
constexpr size_t vehicle_path_size = 128;
constexpr size_t path_size = 256;

// The tick count in milliseconds, masked to its low 31 bits.
int random_from_ticks();

// A relative name that stays below the folder it is looked up in: not
// absolute, and its folders and file (parts between either separator) each
// a name that is_safe_file_name accepts, so no drive and no ".." part;
// empty and "." parts are let through.
bool is_data_name(const char* name);

// Lower-case the name in place; when its "_b" (damaged) or "_n" (night)
// variant exists, the name becomes the variant and the result is true.
bool find_broken_variant(char* name, size_t size);
bool find_night_variant(char* name, size_t size);

// Replaces `from` by `to` among the first `count` characters, stopping at
// the end of the text or at the first character outside 1..127.
char* replace_char(char* buffer, char from, char to, int count);

bool copy_to_clipboard(const char* text);

// Writes the plain form of a scrambled file to `destination` (replaced as a
// whole). Nothing is written when the source cannot be read.
bool unscramble_file(const char* source, const char* destination);
// The plain form of a scrambled file, in memory.
bool read_unscrambled(const char* source, std::vector<uint8_t>& plain);
// The plain form in a new private temporary file; `path` receives its full
// path. The caller deletes it (delete_file) once it has been loaded.
bool unscramble_to_private_file(const char* source, std::string& path);
// The tool side: writes the scrambled form of a plain file.
bool scramble_file(const char* source, const char* destination);
// XORs the bytes with the key stream (see above), in place.
void scramble_bytes(uint8_t* data, size_t size);

// Clears the file's read-only attribute and deletes it.
void delete_file(const char* path);
bool is_directory(const char* path);

// True when the name exists; otherwise its extension (from the last dot) is
// replaced by each given alternative (".xx", ".dds", ... or null) in turn and
// tested again. The name keeps the last extension tried.
bool file_exists_alt(char* name, size_t size, const char* first, const char* second);
// When the name exists, its file part takes the letter case found on disk.
bool match_disk_name(char* name, size_t size);
// Looks for "<folder>\<name>" in each given folder (null to skip); on
// success the name becomes that path.
bool find_in_folders(char* name, size_t size, const char* first, const char* second);

// Resolves a data file: the name as given under the current scenery's
// folder, then without its first folder part under the scenery's folder,
// "common" and "graphics", then their scrambled forms (one more "x"), then
// "sounds". On success `result` is the path found (file part spelt as on
// disk); otherwise it is the name searched for. `result` and `name` may be
// the same buffer.
bool find_resource_file(char* result, size_t size, const char* name);

// True when one of the first 255 lines of the text file contains the text.
// A line longer than 255 characters ends the search.
bool file_has_line(const char* path, const char* text);

// Picks a file matching a wildcard pattern ("music\*.*") whose name has at
// least 3 characters and does not contain `excluded` (null or empty: none).
// The choice is the tick count (random_from_ticks) modulo the number of
// candidates; the pattern buffer receives the chosen name without its folder.
bool random_file(char* pattern, size_t size, const char* excluded);
// The same, the choice made by a counter that starts at random_from_ticks()
// and goes up by one at each call.
bool random_file_rotating(char* pattern, size_t size);

// Prefixes the name with the current vehicle folder when the folder that
// would hold it exists there.
void find_in_vehicle_folder(char* name, size_t size);

// Moves a folder's contents into another folder, recursively, then removes
// the source when it is empty. Files already present at the destination
// are not replaced and stay behind. Read-only files are moved with their
// attribute kept, and each is logged.
void move_folder(const char* source, const char* destination);

// Fetches a web page (http or https only) and reduces it to plain text in
// the buffer: tags dropped, a one-letter tag such as <p> becomes two
// newlines, a newline of the page becomes a blank; the text ends with the
// first such break that has more than `paragraph_limit` breaks before it
// (entities such as &amp; are kept as they are). At most size - 1
// bytes of the page are read. False (buffer emptied) on any failure, for a
// reply other than 2xx, and for a full HTML document ("<!DOCTYPE").
// Blocks the calling thread for the request (15 s at most).
bool fetch_web_text(const char* url, char* buffer, int size, int paragraph_limit);
// The reduction fetch_web_text applies to the page it received: at most
// size - 1 bytes of `page` are copied into the buffer and reduced there.
// False (buffer emptied) for a full HTML document.
bool web_page_to_text(const char* page, size_t page_size, char* buffer, int size, int paragraph_limit);
// The request fetch_web_text makes for a buffer of `size` bytes, and its
// reply turned into text the same way; a caller that polls a request of its
// own (the start screen's news) uses these two.
http_options web_text_options(int size);
bool web_reply_to_text(const http_response& reply, char* buffer, int size, int paragraph_limit);

// Appends the text and a newline to the file, creating it when missing,
// on a line of its own; true only when the whole line reached the file
// (otherwise the file stays as it was).
bool append_line(const char* path, const char* text);
// Length of the longest line within the first `count` characters; a line
// still open when `count` runs out is not counted.
int longest_line(const char* text, int count);
// Appends a text file to the text in the buffer, tabs expanded to the next
// multiple of 16 columns; stops when the buffer is full.
bool read_text_expanding_tabs(const char* path, char* buffer, int size);

// Array overloads.
template <size_t N>
bool find_broken_variant(char (&name)[N]) { return find_broken_variant(name, N); }
template <size_t N>
bool find_night_variant(char (&name)[N]) { return find_night_variant(name, N); }
template <size_t N>
bool file_exists_alt(char (&name)[N], const char* first, const char* second) {
  return file_exists_alt(name, N, first, second);
}
template <size_t N>
bool match_disk_name(char (&name)[N]) { return match_disk_name(name, N); }
template <size_t N>
bool find_in_folders(char (&name)[N], const char* first, const char* second) {
  return find_in_folders(name, N, first, second);
}
template <size_t N>
bool find_resource_file(char (&result)[N], const char* name) {
  return find_resource_file(result, N, name);
}
template <size_t N>
bool random_file(char (&pattern)[N], const char* excluded) { return random_file(pattern, N, excluded); }
template <size_t N>
bool random_file_rotating(char (&pattern)[N]) { return random_file_rotating(pattern, N); }
template <size_t N>
void find_in_vehicle_folder(char (&name)[N]) { find_in_vehicle_folder(name, N); }

}  // namespace utilities
