#pragma once
// "common\anchor.x": the small anchor drawn at the outer end of every dock
// and anchor line, about a metre tall, dark iron, its crown at the origin so
// that it stands on the ground where the line ends.
#include <string>

#include "platform/xfile/xfile.h"

x_scene make_anchor_model();
// Writes it under `run`\common; false (with a message on stderr) when the
// file cannot be written.
bool write_anchor_model(const std::string& run);
