#include "app/win_main.h"

int main() { return win_main(); }
