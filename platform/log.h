#pragma once
// Diagnostic lines from the platform layers. The program points the sink at
// its log (the application object's log text); until then, and in tests that
// do not set one, lines go to standard error.
using log_sink = void (*)(const char* line);

void set_platform_log_sink(log_sink sink);
// printf-style formatting; the line is cut at 254 characters.
void platform_log(const char* format, ...) __attribute__((format(printf, 1, 2)));
