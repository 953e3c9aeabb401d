/*
 * Looks up compiled-in resources by walking the table to its null-type end entry, so the first
 * match wins; load_string copies its text from such an entry.
 */
#include "platform/win/resource.h"

#include <cstring>

const resource_entry* find_resource(const char* type, int id) {
  for (const resource_entry* e = embedded_resources(); e->type; ++e)
    if (e->id == id && std::strcmp(e->type, type) == 0) return e;
  return nullptr;
}

const resource_entry* find_resource_by_name(const char* type, const char* name) {
  for (const resource_entry* e = embedded_resources(); e->type; ++e)
    if (std::strcmp(e->type, type) == 0 && std::strcmp(e->name, name) == 0) return e;
  return nullptr;
}

int load_string(int id, char* buffer, int size) {
  if (!buffer || size <= 0) return 0;
  buffer[0] = 0;
  const resource_entry* e = find_resource("STRING", id);
  if (!e) return 0;
  size_t n = e->size;
  // One byte stays free for the terminator: with size 8, a 10-byte string is cut to 7.
  if (n > static_cast<size_t>(size - 1)) n = static_cast<size_t>(size - 1);
  std::memcpy(buffer, e->data, n);
  buffer[n] = 0;
  return static_cast<int>(n);
}
