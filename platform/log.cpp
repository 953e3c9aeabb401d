/*
 * Formats each message into a stack buffer, cut to 254 characters, and passes it to the current
 * sink, or to stderr when none is set.
 */
#include "platform/log.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace {
std::atomic<log_sink> current_sink{nullptr};
}

void set_platform_log_sink(log_sink sink) { current_sink.store(sink); }

void platform_log(const char* format, ...) {
  char line[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, 255, format, args);
  va_end(args);
  log_sink sink = current_sink.load();
  if (sink)
    sink(line);
  else
    std::fprintf(stderr, "%s\n", line);
}
