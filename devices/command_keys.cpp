// The default key of every keyboard command. Key index = virtual-key code,
// + 256 with Shift, + 512 with Ctrl. Commands 93 to 104, 109 to 113 and 115
// start without a key.
#include <iterator>

#include "devices/controls.h"
#include "platform/win/win.h"

namespace {

struct default_key {
  int32_t command;
  int32_t key;
};

constexpr int32_t shift = 256;
constexpr int32_t ctrl = 512;
constexpr int32_t numpad(int n) { return VK_NUMPAD0 + n; }
constexpr int32_t f_key(int n) { return VK_F1 + n - 1; }

constexpr default_key default_keys[] = {
    // Look angles of the mouse object.
    {1, numpad(5)}, {2, numpad(2)}, {3, numpad(8)}, {4, numpad(4)}, {5, numpad(6)},
    // Camera motion.
    {6, VK_HOME}, {7, VK_END}, {8, numpad(9)}, {9, numpad(7)}, {10, numpad(3)}, {11, numpad(1)},
    {12, VK_DECIMAL}, {13, numpad(0)},
    // Vehicle controls.
    {14, 'B'}, {15, shift + 'B'}, {16, shift + 'C'}, {17, 'E'}, {18, shift + 'E'}, {19, 'F'},
    {20, shift + 'F'}, {21, shift + 'G'}, {22, shift + 'H'}, {23, shift + 'L'}, {24, shift + 'S'},
    {25, ctrl + 'S'}, {26, VK_BACK}, {27, VK_RETURN}, {28, VK_INSERT}, {29, VK_DELETE}, {30, shift + VK_TAB},
    {31, '1'}, {32, '2'}, {33, '3'}, {34, '4'}, {35, '5'}, {36, '6'}, {37, '7'}, {38, '8'}, {39, '9'},
    {40, '0'}, {41, VK_UP}, {42, shift + VK_UP}, {43, VK_DOWN}, {44, shift + VK_DOWN}, {45, VK_LEFT},
    {46, shift + VK_LEFT}, {47, VK_RIGHT}, {48, shift + VK_RIGHT}, {49, VK_SPACE}, {50, shift + VK_SPACE},
    // Instruments and modes.
    {51, VK_PRIOR}, {52, VK_NEXT}, {53, VK_TAB}, {54, ctrl + VK_TAB}, {55, 'A'}, {56, 'G'}, {57, 'H'},
    {58, 'M'}, {59, shift + 'N'}, {60, 'N'}, {61, 'O'}, {62, 'P'}, {63, 'R'}, {64, 'S'}, {65, 'V'},
    {66, 'W'}, {67, shift + 'W'}, {68, f_key(1)}, {69, f_key(2)}, {70, f_key(4)}, {71, shift + f_key(4)},
    {72, f_key(5)}, {73, f_key(7)}, {74, f_key(8)}, {75, 'L'}, {76, 'D'}, {77, shift + 'V'}, {78, 'T'},
    {79, ctrl + 'W'}, {80, f_key(3)}, {81, ctrl + 'H'}, {82, shift + 'P'}, {83, ctrl + 'P'},
    {84, shift + VK_RETURN}, {85, ctrl + f_key(3)}, {86, ctrl + f_key(4)}, {87, shift + 'J'},
    {88, ctrl + 'J'}, {89, 'Q'}, {90, 'Z'}, {91, 'X'}, {92, 'Y'},
    // Additional vehicle controls.
    {105, shift + VK_INSERT}, {106, shift + VK_DELETE}, {107, ctrl + VK_INSERT}, {108, ctrl + VK_DELETE},
    {114, shift + 'A'}, {116, shift + 'D'}, {117, ctrl + 'D'}, {118, ctrl + 'A'}, {119, ctrl + 'F'},
    {120, 'C'},
};
// 92 keys of commands 1 to 92, ten of the later ones.
static_assert(std::size(default_keys) == 102);

}  // namespace

void controls::build_command_list() {
  key_table.fill(0);
  section_start = {1, 6, 14, 51, 93, 120};
  command_count = default_command_count;
  for (const default_key& k : default_keys) key_table[static_cast<size_t>(k.key)] = k.command;
  rebuild_command_keys();
}

void controls::rebuild_command_keys() {
  command_key.fill(0);
  for (int32_t i = 0; i < key_table_size; ++i) {
    const int32_t n = key_table[static_cast<size_t>(i)];
    // A command number beyond the table (a hand-edited file) binds nothing.
    if (n > 0 && n <= command_capacity) command_key[static_cast<size_t>(n - 1)] = i;
  }
}
