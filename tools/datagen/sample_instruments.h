#pragma once
// The instruments of the sample panels, each a folder under "instruments":
// instrument.cfg, a dial model "dial.x" with its face painted here, and the
// needle models "needle<n>.x". Needle gauges have a round face with a scale;
// digital read-outs a dark display window whose text the program draws.
#include <cstdint>
#include <string>
#include <vector>

struct sample_instrument {
  const char* name;
  // The type code the program gives the folder name.
  int32_t type;
};

// Every instrument folder the generator writes, in writing order.
const std::vector<sample_instrument>& sample_instrument_list();

bool write_sample_instruments(const std::string& run);
