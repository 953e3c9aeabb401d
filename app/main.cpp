#include "app/win_main.h"

int main(int argc, char** argv) {
  float start_hour = -1.0f;
  if (!parse_command_line(argc, argv, &start_hour)) return 2;
  return win_main(start_hour);
}
