// The file dialogs on GTK 3. GTK is started on the first dialog and only
// runs while a dialog is up (its own modal loop), so it never competes
// with the program's message queue.
#include "platform/win/file_dialog.h"

#include <gtk/gtk.h>

#include <cstring>
#include <optional>

#include "platform/fs/fs.h"

namespace {

// set tells a hooked cancel from no hook at all: set with an empty answer makes a dialog return
// false, while set being false lets GTK run.
struct dialog_hook {
  bool set = false;
  std::optional<std::string> answer;
};
dialog_hook hook;
file_dialog_request last_request;

// Fails rather than cuts: a path of 8 bytes needs a size of at least 9 for its terminator. Past
// the first check a failure leaves out as an empty string, also for a null or empty path.
bool copy_out(const char* path, char* out, size_t size) {
  if (!out || size == 0) return false;
  out[0] = 0;
  if (!path) return false;
  const size_t n = std::strlen(path);
  if (n == 0 || n >= size) return false;
  std::memcpy(out, path, n + 1);
  return true;
}

// The outcome of the one attempt is kept, so after a refusal each later dialog fails at once
// without trying GTK again.
bool gtk_started() {
  static int state = 0;  // 0 not tried, 1 running, -1 refused
  if (state == 0) state = gtk_init_check(nullptr, nullptr) ? 1 : -1;
  return state == 1;
}

// Lets GTK take the closed dialog off the screen.
void drain_events() {
  while (gtk_events_pending()) gtk_main_iteration();
}

bool run_dialog(const file_dialog_request& request, bool save, char* out, size_t size) {
  last_request = request;
  // A hooked path goes straight to copy_out: it gets no default extension and need not exist, even
  // for the open dialog.
  if (hook.set) return hook.answer && copy_out(hook.answer->c_str(), out, size);
  if (!gtk_started()) return false;
  GtkWidget* dialog = gtk_file_chooser_dialog_new(
      request.title.c_str(), nullptr, save ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN, "_Cancel",
      GTK_RESPONSE_CANCEL, save ? "_Save" : "_Open", GTK_RESPONSE_ACCEPT, nullptr);
  if (!dialog) return false;
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
  gtk_file_chooser_set_local_only(chooser, TRUE);
  if (!request.initial_folder.empty()) {
    std::string folder = fs_native_path(request.initial_folder);
    // A relative folder is joined to the working folder to make it absolute: data/Bay under
    // /srv/app becomes /srv/app/data/Bay.
    if (!folder.empty() && folder[0] != '/') folder = fs_working_folder() + "/" + folder;
    gtk_file_chooser_set_current_folder(chooser, folder.c_str());
  }
  if (save && !request.file_name.empty()) gtk_file_chooser_set_current_name(chooser, request.file_name.c_str());
  GtkFileFilter* chosen = nullptr;
  for (size_t i = 0; i < request.filters.size(); ++i) {
    GtkFileFilter* f = gtk_file_filter_new();
    gtk_file_filter_set_name(f, request.filters[i].name.c_str());
    gtk_file_filter_add_pattern(f, request.filters[i].pattern.c_str());
    // The chooser takes over the new filter's floating reference, so nothing is released here and
    // chosen stays valid as long as the dialog.
    gtk_file_chooser_add_filter(chooser, f);
    if (i == request.selected_filter) chosen = f;
  }
  // With selected_filter past the end of the list, chosen is still null and the choice is left to
  // GTK.
  if (chosen) gtk_file_chooser_set_filter(chooser, chosen);

  bool answered = false;
  if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
    if (char* name = gtk_file_chooser_get_filename(chooser)) {
      std::string path = name;
      g_free(name);
      const size_t slash = path.find_last_of('/');
      // The search starts at the last slash, so a point in a folder name does not count: /a.b/map
      // gets the default extension, /a.b/map.txt stays as it is.
      const bool has_extension = path.find('.', slash == std::string::npos ? 0 : slash) != std::string::npos;
      if (save && !has_extension) path += request.default_extension;
      // The open dialog of GTK also lets a typed name through.
      answered = (save || fs_exists(path)) && copy_out(path.c_str(), out, size);
    }
  }
  gtk_widget_destroy(dialog);
  drain_events();
  return answered;
}

}  // namespace

bool open_file_dialog(const file_dialog_request& request, char* out, size_t size) {
  return run_dialog(request, false, out, size);
}

bool save_file_dialog(const file_dialog_request& request, char* out, size_t size) {
  return run_dialog(request, true, out, size);
}

void set_file_dialog_answer(const char* path) {
  hook.set = true;
  hook.answer = path ? std::optional<std::string>(path) : std::nullopt;
}

void clear_file_dialog_answer() { hook = dialog_hook{}; }

// Refers to the one stored request, which the next dialog overwrites.
const file_dialog_request& last_file_dialog_request() { return last_request; }
