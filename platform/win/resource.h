#pragma once
// Resources compiled into the program (strings, icons, images, texts, shaders
// and effects), looked up by type and numeric id, or by type and name. The
// table is generated at build time from resources/resources.txt.
#include <cstddef>

struct resource_entry {
  const char* type;  // "STRING", "ICON", "BITMAP", "IMAGE", "TEXT", "SHADER", "EFFECT", ...
  int id;
  const char* name;  // empty when the resource has only an id
  const unsigned char* data;
  size_t size;  // in bytes; data[size] is always a zero byte
};

// The generated table, ended by an entry whose type is null.
const resource_entry* embedded_resources();

// The entry of that type and id, or null.
const resource_entry* find_resource(const char* type, int id);
// The entry of that type and name, or null.
const resource_entry* find_resource_by_name(const char* type, const char* name);

// LoadString: copies string resource `id` into `buffer`, at most size - 1
// characters, always terminated. Returns the number of characters copied, 0
// when there is no such string.
int load_string(int id, char* buffer, int size);
