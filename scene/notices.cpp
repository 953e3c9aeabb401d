// Notices from outside the pages, and what a load leaves out.
#include "scene/notices.h"

#include <vector>

#include "app/globals.h"
#include "platform/fs/fs.h"

namespace {

// Characters a waiting notice keeps: the box shows fewer; notices posted
// while no GUI shows them (a program without a window) add no more.
constexpr size_t waiting_text_limit = 1024;

struct waiting_notice {
  bool waiting = false;
  std::string caption, text;
  // Only things a scenery's load left out, told alone.
  bool left_out_alone = false;
};
waiting_notice waiting;

struct left_out_lines {
  bool gathering = false;
  // The situation's path as this system spells it.
  std::string situation;
  std::vector<std::string> lines;
};
left_out_lines left_out;

}  // namespace

void post_notice(const char* caption, const char* text) {
  if (waiting.waiting) {
    waiting.text += "\n";
    waiting.text += text ? text : "";
  } else {
    waiting = {true, caption ? caption : "", text ? text : "", false};
  }
  waiting.left_out_alone = false;
  if (waiting.text.size() > waiting_text_limit) waiting.text.resize(waiting_text_limit);
}

bool take_notice(std::string* caption, std::string* text) {
  if (!waiting.waiting) return false;
  if (caption) *caption = waiting.caption;
  if (text) *text = waiting.text;
  waiting = {};
  return true;
}

void begin_left_out(const char* situation_path) {
  // The situation's load tries its scenery again and tells what is still
  // left out: what the last scenery's load told alone, not yet shown, goes.
  if (waiting.waiting && waiting.left_out_alone) waiting = {};
  left_out.gathering = true;
  left_out.situation = situation_path ? fs_native_path(situation_path) : std::string();
  left_out.lines.clear();
}

void end_left_out() {
  if (!left_out.gathering) return;
  left_out.gathering = false;
  if (left_out.lines.empty()) return;
  std::string text = (left_out.situation.empty() ? std::string("The situation") : left_out.situation) +
                     " was loaded without:";
  for (const std::string& line : left_out.lines) text += "\n" + line;
  left_out.lines.clear();
  post_notice("Load Situation", text.c_str());
}

bool gathering_left_out() { return left_out.gathering; }

void note_left_out(const std::string& what) {
  g_app.log_message("Left out: %s", what.c_str());
  if (left_out.gathering) {
    left_out.lines.push_back(what);
    return;
  }
  const bool alone = !waiting.waiting || waiting.left_out_alone;
  post_notice("Left Out", ("Left out: " + what).c_str());
  waiting.left_out_alone = alone;
}
