#pragma once
// Plug-in libraries loaded at run time: the animals' behaviour libraries
// and the panels' plug-in instruments.
//
// Design decisions:
// - A library is named the way the data tree names files, relative to the
//   working folder with backslashes ("animals\\gull\\animal.dll"). The
//   extension ".dll" becomes ".so": plug-ins are built for this platform and
//   keep their folder and base name.
// - The path is resolved by platform/fs (letter case included) inside the
//   working folder and handed to dlopen as an absolute path. dlopen searches
//   the system's library paths for a bare name only, so a path holding '/'
//   can never pick up a library from outside the data tree.
// - A plug-in loads only from its own folder: the real path of the file
//   (symbolic links followed) must lie directly in the real path of the
//   folder the data path names, and that folder inside the working folder.
//   A link planted in the folder that leads elsewhere is refused with a
//   line in the log; links among the data tree's own folders are followed.
//   dlopen is handed the real path, so what was checked is what loads.
// - dlopen takes RTLD_NOW, so a library with an unresolved symbol fails to
//   load here instead of in the middle of a frame, and RTLD_LOCAL, so the
//   symbols of one plug-in never stand in for another's (every animal
//   library exports the same three names).
// - dlopen counts loads of one file: two animals of one kind share the
//   library's code and globals, and each unload drops one count. Plug-ins
//   keep their per-animal state in the record they are handed.
// - Failures return null and log dlerror()'s text through platform_log; a
//   missing file is no failure worth a line (most kinds have no library).
// - Main thread only: dlerror's text is per thread but read at once.

// An opened library; null when none.
struct dynlib;

// Opens "<folder>\\<name>.so" for the data-tree path given (".dll" taken as
// ".so"). Null when the file does not exist, the name leaves the working
// folder (absolute, a drive or a ".." part), the file lies outside its
// folder once links are followed, or dlopen fails.
dynlib* dynlib_open(const char* data_path);
// The address of an exported symbol; null when the library has none (logged
// only when dlerror reports a fault other than a missing symbol).
void* dynlib_symbol(dynlib* library, const char* name);
// Unloads the library and nulls the handle; nothing for null.
void dynlib_close(dynlib** library);
// The file path dlopen is handed for a data-tree path: absolute, inside the
// working folder; empty when the name is refused.
bool dynlib_path(const char* data_path, char* out, unsigned size);
