#pragma once
// The Debian decoders (python3-nmea2, python3-ais) read what our output
// sends, so a test does not check our sentences only with our own parser.
#include <string>

// One line a sentence: "TYPE field=value ..." as pynmea2 reads it with its
// checksum checked, or "ERROR ..." for a sentence it refuses.
std::string decode_nmea(const std::string& stream);
// One line an AIS message, fragments reassembled by ais.nmea_queue:
// "id=1 mmsi=... x=... y=... sog=... cog=..." or "id=5 mmsi=... name=...".
std::string decode_ais(const std::string& stream);
