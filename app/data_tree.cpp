/*
 * Checks the working directory for the data folders and builds the messages for a refused start;
 * both messages take the program's name from g_app, so they need that global constructed first.
 */
#include "app/data_tree.h"

#include "app/globals.h"
#include "platform/fs/fs.h"

std::string missing_data_tree_folders() {
  std::string missing;
  for (const char* folder : data_tree_folders) {
    if (fs_is_directory(folder)) continue;
    // The separator goes in before each name except the first: with sounds and vehicles absent the
    // result is "sounds, vehicles".
    if (!missing.empty()) missing += ", ";
    missing += folder;
  }
  return missing;
}

std::string data_tree_missing_text(const std::string& folder, const std::string& missing) {
  return std::string(g_app.product_name) + " cannot start: its data was looked for in\n" + folder +
         "\nand is not there. Missing: " + missing +
         ".\nStart the program in the folder that holds its data; nothing was created here.";
}

std::string already_running_text(const std::string& folder) {
  return std::string(g_app.product_name) + " is already running in\n" + folder +
         "\nTwo runs on one data folder would overwrite each other's settings and log. Use the running one, or "
         "close it first.";
}
