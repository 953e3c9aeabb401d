/* Linked into every program of the sanitizer build (tools/sanitize.sh) and
 * nowhere else. The software GL driver keeps blocks for the life of the
 * process and is unloaded when the last GL context goes, before the leak
 * check runs at exit: its blocks are then reported from frames in no
 * module, which no suppression by library name can match. A GL driver
 * being closed is first opened again with RTLD_NODELETE, so it stays loaded
 * to the end: its data still points at those blocks, so they are not
 * leaks, and anything it does leak is reported under its name. Every other
 * library is closed as before. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <link.h>
#include <stddef.h>
#include <string.h>

static int is_gl_driver(const char* path) {
  return strstr(path, "/dri/") != NULL || strstr(path, "libgallium") != NULL;
}

int dlclose(void* handle) {
  static int (*next)(void*) = NULL;
  if (!next) next = (int (*)(void*))dlsym(RTLD_NEXT, "dlclose");
  struct link_map* map = NULL;
  if (dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name && is_gl_driver(map->l_name))
    dlopen(map->l_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
  return next ? next(handle) : 0;
}
