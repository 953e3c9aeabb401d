#pragma once
// The NMEA 0183 and AIS output server for chart programs: one TCP client,
// served twice a second of program time with sentences about the user's
// vessel and AIS reports about every other one.
#include <array>
#include <cstdint>
#include <string>

#include "network/nmea_sentences.h"

// One vehicle as the output sends it.
struct nmea_vessel {
  float east = 0, north = 0;  // degrees
  float sog = 0;              // speed over ground, knots
  float cog = 0;              // course over ground, degrees 0..360
  char name[40] = {};         // the first 19 characters of the vehicle's name
};

constexpr int32_t nmea_vessel_capacity = 64;

// What one tick sends, gathered from the scene (or a test's fixture).
struct nmea_snapshot {
  std::array<nmea_vessel, nmea_vessel_capacity> vessels{};
  int32_t vessel_count = 0;
  int32_t own_number = 0;  // the user's vehicle's index + 1; 0 without one
  nmea_time utc;
  float camera_east = 0;  // degrees
  // The user's vehicle's values; the scene's wind for both winds without one.
  float heading = 0, turn_rate = 0, speed = 0;  // rad, rad/s, m/s
  float wind_direction = 0, wind_speed = 0;     // rad, m/s
  float relative_wind_angle = 0, relative_wind_speed = 0;
  float depth = 0;  // m of water under the user's vehicle (or the camera)
};

namespace nmea_output {
// $GPRMC, $GPZDA, $GPHDT, $GPROT, $GPVHW, $GPMWV, $GPDPT, $GPGLL: bit i of
// the application's nmea_flags is sentence i.
constexpr int32_t sentence_count = 8;
// Unsent text kept for a slow client; more than this and it is dropped.
constexpr size_t backlog_limit = 64 * 1024;
constexpr int32_t tick_interval_ms = 500;

// Takes the sentence flags from the application's nmea_flags, stops a
// running output and listens on the port, which then becomes nmea_port.
// False when it cannot listen; nmea_port is kept then.
bool start(int32_t port);
// Closes the client and listening sockets; harmless when never started.
void stop();
// Every 500 ms of program time while running: gathers the scene and serves.
void tick();
// The scene's vehicles and the user's vessel as a tick sends them.
nmea_snapshot gather();
// Accepts a waiting client, or sends the snapshot's text to the client.
void serve(const nmea_snapshot& snapshot);
// The text sent for the snapshot's vessel i (empty for an unnamed one):
// the selected sentences for the user's vessel, AIS reports for the others.
std::string vessel_text(const nmea_snapshot& snapshot, int32_t i, int32_t* fragment_sequence);
// The output listens.
bool running();
bool has_client();
int32_t stop_count();
// Whether the sentence is sent; only $GPRMC until the output first starts.
// The sender reads them on its next tick.
bool sentence_on(int32_t index);
void set_sentence(int32_t index, bool on);
}  // namespace nmea_output
