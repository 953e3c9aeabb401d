// The diagnostic log of the application object and the result check.
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstring>

#include "app/d3d_app.h"
#include "app/error_names.h"
#include "platform/fs/fs.h"
#include "platform/win/wsprintf.h"

namespace {

constexpr const char* log_file_name = "Logfile.txt";
std::atomic<d3d_application*> fatal_log_owner{nullptr};

// Plain write(2) calls only: it also serves the signal handler.
void write_all(int fd, const char* p, size_t len) {
  while (len > 0) {
    const ssize_t n = write(fd, p, len);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    p += n;
    len -= static_cast<size_t>(n);
  }
}

extern "C" void write_log_and_die(int sig) {
  d3d_application* app = fatal_log_owner.exchange(nullptr);
  if (app && app->log_to_file) {
    int fd = open(log_file_name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
      write_all(fd, app->log_text, strnlen(app->log_text, log_capacity));
      close(fd);
    }
  }
  signal(sig, SIG_DFL);
  raise(sig);
}

}  // namespace

void d3d_application::log_message(const char* format, ...) {
  char line[256];
  va_list args;
  va_start(args, format);
  // 254 characters at most, so that the newline and the terminator still fit.
  int n = win_vsprintf(line, 255, format, args);
  va_end(args);
  line[n] = '\n';
  line[n + 1] = 0;
  size_t used = strnlen(log_text, log_capacity);
  size_t add = static_cast<size_t>(n) + 1;
  if (used + add >= static_cast<size_t>(log_capacity)) return;
  std::memcpy(log_text + used, line, add + 1);
  // Only the lines the text keeps: the file stays as long as the text.
  if (log_file >= 0) write_all(log_file, line, add);
}

bool d3d_application::check_hr(hresult result, const char* source_file, int line) {
  if (result == 0) return true;
  char text[240];
  win_sprintf(text, sizeof text, "%s %s line %d", result_name(result), source_file, line);
  log_message("%s", text);
  return false;
}

void d3d_application::write_log_file() {
  stop_log_file();
  if (!log_to_file) return;
  // Replaced as a whole so that a crash while writing never leaves half a log.
  fs_write_file_atomic(log_file_name, log_text, strnlen(log_text, log_capacity));
}

void d3d_application::start_log_file() {
  write_log_file();
  if (!log_to_file) return;
  log_file = open(fs_native_path(log_file_name).c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
}

void d3d_application::stop_log_file() {
  if (log_file >= 0) close(log_file);
  log_file = -1;
}

void install_log_on_fatal_signal(d3d_application* app) {
  fatal_log_owner.store(app);
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) std::signal(sig, write_log_and_die);
}
