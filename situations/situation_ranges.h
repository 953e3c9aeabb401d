#pragma once
// The ranges a situation's values come into on their way to the world, and
// the words that tell the user of a value held.
//
// The reader holds every value whose range does not follow the vehicle
// that takes it: the weather and the sea (the ranges of the weather pages,
// as a peer's weather is held), precipitation and sea colour, and per
// vehicle its altitude, engine lever, reefs, dock lines, route, next
// waypoint and traffic. The record then holds what the world will take, so
// the pages and the map show it, and each value held is noted in the record
// for the load's notice. What follows the vehicle (its speed, fuel, sails,
// script and replay positions) is held as it is applied, and told there;
// so is the current, which a peer's weather carries as its two parts and
// holds along its direction.
#include <string>

#include "network/netplay_messages.h"
#include "situations/situation.h"

// How a held value is shown in its note.
enum class shown_unit : uint8_t {
  plain,    // "%.2f"
  whole,    // "%.0f"
  metres,   // "%.2f m"
  knots,    // m/s shown as "%.1f kt"
  hours,    // "%.2f h"
  seconds,  // "%.0f s"
};

// The value as its note shows it.
std::string shown_value(float value, shown_unit unit);
// "what read: held to held", as "wind speed 500.3 kt: held to 49.6 kt";
// empty when the two show alike.
std::string held_text(const std::string& what, float read, float held, shown_unit unit);
// The same for a place or a point, each value shown by `unit`.
std::string held_text(const std::string& what, const vec3& read, const vec3& held, shown_unit unit);

// The record's weather and sea as a peer's weather message carries them
// (values not given pass too; their holding means nothing).
weather_payload situation_weather(const situation& s);
// The mean water level in the range of the actual one; the tide's
// amplitude as far as the advanced page's slider reaches.
float held_mean_water_level(float level);
float held_tide_amplitude(float amplitude);

// Holds the values of the record the reader holds (above), each value
// changed noted with add_held_note. A value not given stays not given.
void hold_situation_values(situation& s);
