#pragma once
// A headless driver for GUI trees: fixed-cell fonts, an injected clock and
// modifier keys, and presses, drags, releases and keys sent at the centre of
// a rect found by kind or text.
#include <string>
#include <vector>

#include "app/d3d_font.h"
#include "app/globals.h"
#include "gui/gui.h"

// Every glyph is a cell of 8 x 16 pixels; a text is as wide as its longest
// line and as high as its lines.
struct cell_fonts : font_metrics {
  bool text_extent(int32_t font_kind, const char* text, int32_t* width, int32_t* height) const override;
  int32_t char_index_at(int32_t font_kind, const char* text, float px, float py) const override;
};

// Events a recording page received, in order.
struct event_log {
  std::vector<int> events;
  int count(int event) const;
  void clear() { events.clear(); }
};

class gui_driver {
 public:
  // Resets the GUI context and the overlay's GUI fields, injects the fake
  // fonts, clock and modifiers, and sets a viewport of 1280 x 720 pixels
  // (2 units across and 1.5 up each way).
  gui_driver();
  ~gui_driver();

  static uint32_t clock;
  static bool shift, control;

  // Transforms of the tree, as the frame would compute them.
  void refresh(gui_window& root);
  // Root units (clip coordinates) of a point in a window's own units.
  static void to_root(const gui_window& w, float x, float y, float& rx, float& ry);

  // First rect of the kind (and with the text, when given) in the tree, depth
  // first, with the window that owns it.
  static gui_rect* find(gui_window& root, int32_t kind, const char* text = nullptr, gui_window** owner = nullptr);

  bool press(gui_window& root, gui_window& w, const gui_rect& r);
  bool press_at(gui_window& root, gui_window& w, float x, float y);
  void move_to(gui_window& root, gui_window& w, float x, float y);
  void release(gui_window& root);
  void click(gui_window& root, gui_window& w, const gui_rect& r);
  void advance(uint32_t ms) { clock += ms; }

 private:
  cell_fonts fonts_;
};

// Gives back the glyph textures of both overlay font sets (made by
// create_fonts on the test's device) before the device goes. Inline: the
// display helpers that other test programs compile in use it too.
inline void release_overlay_font_textures() {
  for (auto* set : {&g_overlay.font_set_a, &g_overlay.font_set_b})
    for (texture_font* f : *set)
      if (f && f->texture) {
        f->texture->release();
        f->texture = nullptr;
      }
}

// The row texts of a list box, in order.
std::vector<std::string> list_rows(const gui_window& list);

// Writes bytes to a file in the test's temporary folder; returns its path.
std::string write_fixture(const char* name, const std::string& bytes);

// A fresh empty folder that is the working folder while the object lives
// (the data tree's relative paths then resolve inside it); removed with all
// it holds afterwards.
class work_folder {
 public:
  work_folder();
  ~work_folder();
  work_folder(const work_folder&) = delete;
  work_folder& operator=(const work_folder&) = delete;
  // Writes a file at a path relative to the folder, making its folders.
  void write(const std::string& relative, const std::string& bytes) const;
  void make_folder(const std::string& relative) const;
  bool exists(const std::string& relative) const;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::string before_;
};
