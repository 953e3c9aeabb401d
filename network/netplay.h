#pragma once
#include <array>
#include <cstdint>

// The multi-player session with its player table.
struct netplay_player {
  uint8_t header[8] = {};
  char name[24] = {};
};

struct netplay_session {
  bool running = false;
  int32_t player_count = 0;
  int32_t own_player = 0;
  std::array<netplay_player, 24> players{};

  // Once per scene update: connects, disconnects and received messages.
  void poll();
};
