// Run-time libraries through dlopen, confined to the data tree.
#include "platform/dynlib/dynlib.h"

#include <dlfcn.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "platform/fs/fs.h"
#include "platform/log.h"

namespace {

// Every part between separators a plain name: no drive, no "..", not
// absolute.
bool stays_in_working_folder(const std::string& name) {
  if (name.empty() || name[0] == '\\' || name[0] == '/') return false;
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find_first_of("\\/", start);
    if (end == std::string::npos) end = name.size();
    if (!is_safe_file_name(std::string_view(name).substr(start, end - start))) return false;
    start = end + 1;
  }
  return true;
}

// The file itself, links followed, lies in the folder that names it, and
// that folder (its own links followed) inside the working folder: a link
// planted in a plug-in's folder cannot lead dlopen to a library elsewhere.
bool stays_in_its_folder(const std::string& full, std::string& real) {
  namespace sf = std::filesystem;
  std::error_code ec;
  const sf::path file = sf::canonical(full, ec);
  if (ec) return false;
  const sf::path folder = sf::canonical(sf::path(full).parent_path(), ec);
  if (ec) return false;
  const sf::path root = sf::canonical(fs_working_folder(), ec);
  if (ec || file.parent_path() != folder) return false;
  const sf::path inside = folder.lexically_relative(root);
  if (inside.empty() || *inside.begin() == "..") return false;
  real = file.string();
  return true;
}

}  // namespace

bool dynlib_path(const char* data_path, char* out, unsigned size) {
  if (!out || size == 0) return false;
  out[0] = 0;
  if (!data_path || !data_path[0] || !stays_in_working_folder(data_path)) return false;
  std::string name = data_path;
  const size_t dot = name.find_last_of('.');
  const size_t slash = name.find_last_of("\\/");
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash) &&
      (name.compare(dot, std::string::npos, ".dll") == 0 || name.compare(dot, std::string::npos, ".DLL") == 0))
    name.replace(dot, std::string::npos, ".so");
  std::string native = fs_native_path(name);
  if (native.empty() || native[0] == '/') return false;
  const std::string folder = fs_working_folder();
  if (folder.empty()) return false;
  const std::string full = folder + (folder.back() == '/' ? "" : "/") + native;
  if (full.size() + 1 > size) return false;
  std::memcpy(out, full.c_str(), full.size() + 1);
  return true;
}

dynlib* dynlib_open(const char* data_path) {
  char path[4096];
  if (!dynlib_path(data_path, path, sizeof path)) return nullptr;
  if (!fs_exists(path)) return nullptr;
  std::string real;
  if (!stays_in_its_folder(path, real)) {
    platform_log("Refused library %s: it lies outside its folder", path);
    return nullptr;
  }
  dlerror();
  void* handle = ::dlopen(real.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    platform_log("Cannot load library %s: %s", path, why ? why : "unknown error");
    return nullptr;
  }
  return static_cast<dynlib*>(handle);
}

void* dynlib_symbol(dynlib* library, const char* name) {
  if (!library || !name) return nullptr;
  dlerror();
  void* address = ::dlsym(library, name);
  // A missing export is an ordinary answer (the caller falls back); only
  // other faults are worth a line.
  if (const char* why = dlerror(); why && !address && !std::strstr(why, "undefined symbol"))
    platform_log("Cannot look up %s: %s", name, why);
  return address;
}

void dynlib_close(dynlib** library) {
  if (!library || !*library) return;
  dlerror();
  if (::dlclose(*library) != 0) {
    const char* why = dlerror();
    platform_log("Cannot unload library: %s", why ? why : "unknown error");
  }
  *library = nullptr;
}
