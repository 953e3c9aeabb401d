#pragma once
// The data tree the program runs in: the working folder holds it, and one
// program at a time uses it.
#include <string>

// The folders the start-up reads from; without any of them the program has
// nothing to show.
constexpr const char* data_tree_folders[] = {"common", "graphics", "scenery", "sounds", "vehicles"};
// The file whose lock marks the data tree as in use. It sits beside
// qorn.ini; its contents are never read.
constexpr const char* instance_lock_file = "qorn.lock";

// The folders of `data_tree_folders` missing from the working folder, in
// that order, separated by ", "; empty when none is missing.
std::string missing_data_tree_folders();
// What the user is told when the working folder `folder` lacks the folders
// `missing`.
std::string data_tree_missing_text(const std::string& folder, const std::string& missing);
// What the user is told when another run of the program holds the data tree
// in `folder`.
std::string already_running_text(const std::string& folder);
