// Notices from outside the pages, and what a load leaves out.
#include "scene/notices.h"

#include <algorithm>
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
  // Values taken, but held to their ranges.
  std::vector<std::string> held;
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
  left_out.held.clear();
}

void end_left_out() {
  if (!left_out.gathering) return;
  left_out.gathering = false;
  if (left_out.lines.empty() && left_out.held.empty()) return;
  const std::string name = left_out.situation.empty() ? std::string("The situation") : left_out.situation;
  // The notice's lines; the headings are not counted among those left out.
  std::vector<std::string> lines;
  std::vector<bool> heading;
  auto add = [&](const std::string& line, bool is_heading) {
    lines.push_back(line);
    heading.push_back(is_heading);
  };
  if (!left_out.lines.empty()) {
    add(name + " was loaded without:", true);
    for (const std::string& line : left_out.lines) add(line, false);
  }
  if (!left_out.held.empty()) {
    add(left_out.lines.empty() ? name + " was loaded with values held to their ranges:"
                               : "and with values held to their ranges:",
        true);
    for (const std::string& line : left_out.held) add(line, false);
  }
  left_out.lines.clear();
  left_out.held.clear();
  // The box holds a text of overlay_text_size - 1 characters: whole lines,
  // and a last one that counts those only the log has.
  const size_t room = static_cast<size_t>(overlay_text_size) - 1;
  auto joined = [&lines](size_t n) {
    std::string text;
    for (size_t k = 0; k < n; ++k) text += (k ? "\n" : "") + lines[k];
    return text;
  };
  size_t shown = lines.size();
  std::string text = joined(shown);
  while (text.size() > room && shown > 1) {
    --shown;
    const auto more = std::count(heading.begin() + static_cast<std::ptrdiff_t>(shown), heading.end(), false);
    text = joined(shown) + "\nand " + std::to_string(more) + " more in Logfile.txt";
  }
  post_notice("Load Situation", text.c_str());
}

bool gathering_left_out() { return left_out.gathering; }

void note_held(const std::string& what) {
  g_app.log_message("Held: %s", what.c_str());
  if (left_out.gathering) {
    left_out.held.push_back(what);
    return;
  }
  post_notice("Held", ("Held: " + what).c_str());
}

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
