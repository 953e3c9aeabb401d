#pragma once
#include <cstdint>

// The NMEA 0183 and AIS output server for chart programs.
namespace nmea_output {
// $GPRMC, $GPZDA, $GPHDT, $GPROT, $GPVHW, $GPMWV, $GPDPT, $GPGLL: bit i of
// the application's nmea_flags is sentence i.
constexpr int32_t sentence_count = 8;

// Takes the sentence flags from the application's nmea_flags, stops a
// running output and listens on the port, which then becomes nmea_port.
// False when it cannot listen; nmea_port is kept then.
bool start(int32_t port);
// Closes the client and listening sockets; harmless when never started.
void stop();
// Every 500 ms while running: the vehicles' sentences to the client.
void tick();
// The output listens.
bool running();
int32_t stop_count();
// Whether the sentence is sent; only $GPRMC until the output first starts.
// The sender reads them on its next tick.
bool sentence_on(int32_t index);
void set_sentence(int32_t index, bool on);
}  // namespace nmea_output
