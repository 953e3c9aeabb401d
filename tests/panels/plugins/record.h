/* What the test plug-ins share: each call is one line appended to
   "plugin_calls.txt" in the working folder, led by the name of the folder the
   library was loaded from, so the record outlives the library and tells two
   copies of one plug-in apart. A line "unload" is written when the library
   leaves the process. */
#ifndef KORRIN_TEST_PLUGIN_RECORD_H
#define KORRIN_TEST_PLUGIN_RECORD_H
#ifndef _GNU_SOURCE
#define _GNU_SOURCE
#endif
#include <dlfcn.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "panels/instrument_plugin.h"

#define EXPORT __attribute__((visibility("default")))

static void record(const char* format, ...) {
  char folder[256] = "?";
  Dl_info info;
  if (dladdr((const void*)&record, &info) && info.dli_fname) {
    const char* end = strrchr(info.dli_fname, '/');
    const char* start = end;
    while (start && start > info.dli_fname && start[-1] != '/') --start;
    if (start && end > start && (size_t)(end - start) < sizeof folder) {
      memcpy(folder, start, (size_t)(end - start));
      folder[end - start] = 0;
    }
  }
  FILE* f = fopen("plugin_calls.txt", "a");
  if (!f) return;
  fprintf(f, "%s: ", folder);
  va_list args;
  va_start(args, format);
  vfprintf(f, format, args);
  va_end(args);
  fputc('\n', f);
  fclose(f);
}

__attribute__((destructor)) static void record_unload(void) { record("unload"); }

__attribute__((unused)) static float heading_of(const instrument_panel* panel) {
  float v = -1.0f;
  if (panel && panel->gauge_sources[instrument_slot_heading]) memcpy(&v, panel->gauge_sources[instrument_slot_heading], sizeof v);
  return v;
}

#endif
