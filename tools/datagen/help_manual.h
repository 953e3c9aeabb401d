#pragma once
// The manual of the default data tree: "help/index.htm", opened by Help >
// Manual and the Manual tabs.
#include <string>

std::string help_manual_html();
bool write_help_manual(const std::string& run);
