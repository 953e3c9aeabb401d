#pragma once
// Shared pieces of the fuzz targets: a private data tree to work in for the
// readers that only take data-tree paths, and a quiet log.
#include <cstddef>
#include <cstdint>
#include <string>

class gfx_device;

// Makes a new folder only this user can enter (mkdtemp under the temporary
// folder), makes it the working folder and removes it with everything in it
// when the process ends. Aborts when it cannot: a target without its folder
// would read or write the caller's own working folder.
void fuzz_enter_private_folder(const char* prefix);

// Writes the bytes as the file at `path` (a path inside the working folder,
// with '/'), making its folders. Aborts on failure, for the same reason.
void fuzz_write_file(const std::string& path, const uint8_t* data, size_t size);

// Platform log lines are formatted but dropped, and the application's log
// text is emptied, so that a long run neither floods its output nor fills
// the log and stops exercising the formatting.
void fuzz_quiet_logs();
void fuzz_clear_app_log();

// A null device (no window, no GL) for the readers that build device
// objects. Aborts when it cannot be made: no input would reach the reader.
gfx_device* fuzz_null_device(uint32_t width, uint32_t height);
