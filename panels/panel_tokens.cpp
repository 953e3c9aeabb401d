/*
 * Turns a panel file into tokens, numbers and value-key pairs. read_token does all the reading and
 * the pair readers build on it, so every reader moves the same file position forward. Pairs are
 * formed by position alone: one stray token shifts all the pairs after it.
 */
#include "panels/panel_tokens.h"

#include <cctype>
#include <cmath>
#include <strings.h>

#include "app/globals.h"
#include "platform/fs/fs.h"
#include "platform/number_text.h"

bool read_token(FILE* file, char* out, size_t size) {
  if (!out || size == 0) return false;
  out[0] = 0;
  if (!file) return false;
  int c = std::fgetc(file);
  while (c != EOF && std::isspace(c)) c = std::fgetc(file);
  if (c == EOF) return false;
  size_t n = 0;
  while (c != EOF && !std::isspace(c)) {
    // Characters beyond the buffer are still read but dropped, so the next call starts at a new
    // token and not in the tail of this one.
    if (n + 1 < size) out[n++] = static_cast<char>(c);
    c = std::fgetc(file);
  }
  out[n] = 0;
  return true;
}

float token_number(const char* token) {
  float value = 0;
  if (!token || !scan_number(token, &value) || !std::isfinite(value)) return 0;
  return value;
}

int32_t token_whole_number(const char* token) { return truncate_to_int32(token_number(token)); }

bool read_value_and_key(FILE* file, char* value, size_t value_size, char* key, size_t key_size) {
  if (!read_token(file, value, value_size)) return false;
  // A last value without a key still counts as a pair; its empty key matches no bracketed name.
  if (!read_token(file, key, key_size) && key && key_size) key[0] = 0;
  return true;
}

float read_number_entry(FILE* file) {
  char value[64];
  char key[64];
  if (!read_value_and_key(file, value, sizeof value, key, sizeof key)) return 0;
  return token_number(value);
}

FILE* open_folder_file(const char* folder, const char* file, bool log_missing) {
  char path[300];
  std::snprintf(path, sizeof path, "%s\\%s", folder ? folder : "", file ? file : "");
  FILE* opened = fs_fopen(path, "rb");
  if (!opened && log_missing) g_app.log_message("Failed to load %s", path);
  return opened;
}

bool key_is(const char* key, const char* wanted) { return key && wanted && strcasecmp(key, wanted) == 0; }
