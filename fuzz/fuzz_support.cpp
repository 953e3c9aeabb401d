/*
 * Gives a target its working folder, files, silent log and device. The folder's path is kept in
 * one variable shared with the exit handler, which takes an empty path to mean there is nothing to
 * remove.
 */
#include "fuzz/fuzz_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "app/globals.h"
#include "platform/gfx/gfx_device.h"
#include "platform/log.h"

namespace {

std::string private_folder;

void remove_private_folder() {
  if (private_folder.empty()) return;
  std::error_code ec;
  // Steps out first, so that the folder being deleted is not the working folder.
  std::filesystem::current_path(std::filesystem::temp_directory_path(ec), ec);
  std::filesystem::remove_all(private_folder, ec);
  private_folder.clear();
}

void drop_line(const char*) {}

}  // namespace

void fuzz_enter_private_folder(const char* prefix) {
  std::error_code ec;
  std::string pattern = (std::filesystem::temp_directory_path(ec) / prefix).string() + "_XXXXXX";
  // mkdtemp replaces the six X in place, so pattern then holds the real folder name.
  if (ec || !mkdtemp(pattern.data()) || chdir(pattern.c_str()) != 0) {
    std::fprintf(stderr, "fuzz: cannot make a private working folder\n");
    std::abort();
  }
  private_folder = pattern;
  // Registered after private_folder was constructed, so at exit it runs before that string is
  // destroyed.
  std::atexit(remove_private_folder);
}

void fuzz_write_file(const std::string& path, const uint8_t* data, size_t size) {
  std::error_code ec;
  const std::filesystem::path p(path);
  if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path(), ec);
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  // Closing flushes the buffer, so a write that fails late still shows in the check below.
  out.close();
  if (ec || !out) {
    std::fprintf(stderr, "fuzz: cannot write %s\n", path.c_str());
    std::abort();
  }
}

void fuzz_quiet_logs() { set_platform_log_sink(drop_line); }

void fuzz_clear_app_log() { g_app.log_text[0] = 0; }

gfx_device* fuzz_null_device(uint32_t width, uint32_t height) {
  gfx_device* device = nullptr;
  if (gfx_create_null_device(width, height, &device) != S_OK) {
    std::fprintf(stderr, "fuzz: cannot make a null device\n");
    std::abort();
  }
  return device;
}
