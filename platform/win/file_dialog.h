#pragma once
// The desktop's modal open and save file dialogs (the GTK file chooser),
// started on the first dialog. A test hook answers in place of the user, as
// the message boxes' fixed answer does.
#include <cstddef>
#include <string>
#include <vector>

#include "platform/win/win.h"

struct file_dialog_filter {
  std::string name;     // "Object Files"
  std::string pattern;  // "abs_*.txt"
};

struct file_dialog_request {
  hwnd owner = nullptr;
  std::string title;
  // Folder the dialog opens in (a data-tree path such as "scenery\\Bay").
  std::string initial_folder;
  // The name field: the save dialog's default name; the open dialog shows
  // it as the name pattern it starts with.
  std::string file_name;
  std::vector<file_dialog_filter> filters;
  size_t selected_filter = 0;
  // Added to a saved name that has no extension, with its point (".txt").
  std::string default_extension;
};

// The chosen file's full path (native separators) into `out` of `size`
// bytes, always terminated; false when the user cancels, the path does not
// fit or no dialog can be shown. The open dialog accepts existing files
// only.
bool open_file_dialog(const file_dialog_request& request, char* out, size_t size);
bool save_file_dialog(const file_dialog_request& request, char* out, size_t size);

// Test hook: every dialog answers `path` without showing itself (null: as
// if cancelled) until clear_file_dialog_answer. The last request asked is
// kept for the test to read.
void set_file_dialog_answer(const char* path);
void clear_file_dialog_answer();
const file_dialog_request& last_file_dialog_request();
