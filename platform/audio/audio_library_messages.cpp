// What the sound libraries beneath this layer would print on standard error.
//
// ALSA's library prints its errors there itself, a dozen lines each time a
// library looks for a sound card that is not there ("cannot find card '0'",
// "Unknown PCM default"): OpenAL Soft, SDL's audio and espeak-ng's output
// all look. The lines go to the program's log instead, where they say why
// there is no sound. OpenAL Soft's own error lines are turned off unless
// the user asks for them (ALSOFT_LOGLEVEL); this layer logs what it opens.
#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/audio/audio.h"
#include "platform/log.h"

namespace {

using alsa_error_handler = void (*)(const char* file, int line, const char* function, int err, const char* format,
                                    ...);
using alsa_set_error_handler = int (*)(alsa_error_handler handler);

// The thread the program's log belongs to: the one that routed the lines.
std::thread::id log_thread;
int alsa_lines = 0;
constexpr int alsa_lines_kept = 12;

extern "C" void alsa_line_to_log(const char*, int, const char*, int err, const char* format, ...) {
  // Another thread (espeak-ng's) may not write into the log; its lines are
  // dropped.
  if (std::this_thread::get_id() != log_thread) return;
  char text[200];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format ? format : "", args);
  va_end(args);
  // Each look for a missing card says the same dozen lines; the first of
  // them name the cause.
  if (++alsa_lines > alsa_lines_kept) {
    if (alsa_lines == alsa_lines_kept + 1) platform_log("ALSA: further lines left out");
    return;
  }
  if (err != 0)
    platform_log("ALSA: %s: %s", text, std::strerror(err < 0 ? -err : err));
  else
    platform_log("ALSA: %s", text);
}

}  // namespace

void audio_route_library_messages_to_log() {
  static std::once_flag once;
  std::call_once(once, [] {
    log_thread = std::this_thread::get_id();
    // Read once, at OpenAL Soft's first call; a value the user set wins.
    ::setenv("ALSOFT_LOGLEVEL", "0", 0);
    // The library OpenAL Soft, SDL and espeak-ng load is this one; it stays
    // loaded for the life of the process, as its users do.
    void* alsa = ::dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
    if (!alsa) return;
    auto set_handler = reinterpret_cast<alsa_set_error_handler>(::dlsym(alsa, "snd_lib_error_set_handler"));
    if (set_handler) set_handler(alsa_line_to_log);
  });
}

int audio_library_lines_logged() { return alsa_lines; }
