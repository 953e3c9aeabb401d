/*
 * Parses the command line and hands the options to win_main, whose result becomes the exit code; a
 * failed parse exits with 2.
 */
#include "app/win_main.h"

int main(int argc, char** argv) {
  start_options options;
  if (!parse_command_line(argc, argv, &options)) return 2;
  return win_main(options);
}
