#include "support_private_display.h"

#include <X11/Xlib.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

extern char** environ;

namespace {

void sleep_ms(int ms) {
  timespec t{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
  nanosleep(&t, nullptr);
}

// A window that vanished between the listing and the question about it.
int ignore_x_error(Display*, XErrorEvent*) { return 0; }

bool reap(pid_t pid, int* status, int milliseconds) {
  for (int waited = 0;; waited += 20) {
    const pid_t r = waitpid(pid, status, WNOHANG);
    if (r == pid) return true;
    if (r < 0 && errno != EINTR) return true;
    if (waited >= milliseconds) return false;
    sleep_ms(20);
  }
}

}  // namespace

bool private_display::start() {
  stop();
  int fds[2];
  if (pipe(fds) != 0) return false;
  const std::string fd_text = std::to_string(fds[1]);
  const pid_t pid = fork();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    return false;
  }
  if (pid == 0) {
    close(fds[0]);
    const int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
      dup2(null, 0);
      dup2(null, 1);
      dup2(null, 2);
    }
    // The server writes the display number it found free to the pipe. It
    // never resets: a server resets when its last client leaves (the test's
    // own look at its windows), and a program connecting meanwhile, on a busy
    // machine for seconds, finds no display.
    execlp("Xvfb", "Xvfb", "-displayfd", fd_text.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
           "-noreset", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  server_ = pid;
  std::string number;
  char c = 0;
  for (;;) {
    const ssize_t n = read(fds[0], &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || c == '\n') break;
    number += c;
  }
  close(fds[0]);
  if (number.empty()) {
    stop();
    return false;
  }
  name_ = ":" + number;
  return true;
}

void private_display::stop() {
  if (server_ > 0) {
    kill(server_, SIGTERM);
    int status = 0;
    if (!reap(server_, &status, 10000)) {
      kill(server_, SIGKILL);
      reap(server_, &status, 10000);
    }
  }
  server_ = -1;
  name_.clear();
}

int private_display::shown_windows() const {
  if (name_.empty()) return -1;
  Display* d = XOpenDisplay(name_.c_str());
  if (!d) return -1;
  auto previous = XSetErrorHandler(ignore_x_error);
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  int shown = 0;
  if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) {
    for (unsigned i = 0; i < count; ++i) {
      XWindowAttributes a{};
      if (XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable) ++shown;
    }
    if (children) XFree(children);
  }
  XSync(d, False);
  XSetErrorHandler(previous);
  XCloseDisplay(d);
  return shown;
}

bool program_child::start(const std::string& program, const std::vector<std::string>& arguments,
                          const std::string& folder, const std::string& display,
                          const std::vector<std::string>& environment) {
  kill_and_reap();
  // Everything the child needs is made before the fork: after it the child
  // only changes folder and runs the program.
  // The display and the given entries take the place of the inherited ones.
  std::vector<std::string> env_text{"DISPLAY=" + display};
  env_text.insert(env_text.end(), environment.begin(), environment.end());
  const size_t given = env_text.size();
  auto replaced = [&env_text, given](const char* inherited) {
    if (std::strncmp(inherited, "WAYLAND_DISPLAY=", 16) == 0) return true;
    for (size_t i = 0; i < given; ++i)
      if (std::strncmp(inherited, env_text[i].c_str(), env_text[i].find('=') + 1) == 0) return true;
    return false;
  };
  for (char** e = environ; *e; ++e)
    if (!replaced(*e)) env_text.push_back(*e);
  std::vector<char*> envp;
  for (std::string& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> arg_text{program};
  arg_text.insert(arg_text.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& a : arg_text) argv.push_back(a.data());
  argv.push_back(nullptr);

  const pid_t p = fork();
  if (p < 0) return false;
  if (p == 0) {
    if (chdir(folder.c_str()) != 0) _exit(126);
    execve(program.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  pid = p;
  status = 0;
  return true;
}

bool program_child::wait_for_end(int milliseconds) {
  if (pid <= 0) return true;
  if (!reap(pid, &status, milliseconds)) return false;
  pid = -1;
  return true;
}

void program_child::kill_and_reap() {
  if (pid <= 0) return;
  kill(pid, SIGKILL);
  reap(pid, &status, 10000);
  pid = -1;
}

bool wait_until(int milliseconds, bool (*ready)(const void* context), const void* context) {
  for (int waited = 0;; waited += 50) {
    if (ready(context)) return true;
    if (waited >= milliseconds) return false;
    sleep_ms(50);
  }
}

bool process_ended(pid_t pid) {
  if (pid <= 0) return true;
  if (kill(pid, 0) != 0) return errno == ESRCH;
  // Still there: ended only as a zombie nobody has collected yet.
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  std::getline(stat, text);
  const size_t close_paren = text.rfind(')');
  return close_paren != std::string::npos && close_paren + 2 < text.size() && text[close_paren + 2] == 'Z';
}
