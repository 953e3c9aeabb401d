#pragma once
// The elements file: a vehicle's (or a component's) rigid-body elements as
// text, one block a element. Each line holds a value and a key; both are
// lowered, so keys and words are case-insensitive. A block line names the
// kind ("wing\t[element]"); the value lines after it set that element's
// fields, some vehicle settings, or the flame settings below.
#include <string>

struct rigid_body;

// The flame settings of the elements file: program-wide, carried over from
// block to block, file to file and vehicle to vehicle, so a block gives only
// what differs from the flame before it. Tests set them before reading.
struct flame_settings {
  float diameter = 1;        // m
  float temperature = 2500;  // K
  float offset = 1;
  float smoke = 0;  // above 0: the flame smokes
};
extern flame_settings g_flame_settings;

// The text being written: the main element is the root, and a sub-frame
// block stays open until an element directly under the root follows.
struct element_writer {
  std::string text;
  const rigid_body* root = nullptr;
  bool frame_open = false;
};

// Writes the node, its subtree and its later siblings, depth first. Nodes
// the program made by itself are left out with their subtrees.
void write_element(const rigid_body* node, element_writer& out);
