#pragma once
#include <cstdint>

// The NMEA 0183 and AIS output server for chart programs.
namespace nmea_output {
// Takes the sentence flags from bits 0 to 7 of the application's nmea_flags,
// stops a running output and listens on the port.
void start(int32_t port);
// Closes the client and listening sockets; harmless when never started.
void stop();
// Every 500 ms while running: the vehicles' sentences to the client.
void tick();
bool running();
int32_t port();
int32_t stop_count();
}  // namespace nmea_output
