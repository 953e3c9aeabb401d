/*
 * Turns a snapshot of the scene into sentence text and feeds it to one TCP client without waiting
 * for a slow reader. The server, the sentence switches and the unsent text share one state: start
 * fills the switches and opens the port, and each serve either takes a client or sends to the one
 * it has. Bytes the socket refuses are carried into the next serve, so the stream stays in order.
 */
#include "network/nmea_output.h"

#include <array>

#include "app/globals.h"
#include "network/ais_messages.h"
#include "platform/net/tcp_server.h"

namespace {

// The order is the bit order of nmea_flags: with flags 5, bits 0 and 2 are set and start selects
// rmc and hdt.
enum sentence : int32_t { rmc, zda, hdt, rot, vhw, mwv, dpt, gll };

struct output_state {
  tcp_server server;
  // The braces set just the first element, rmc; the rest start false.
  std::array<bool, nmea_output::sentence_count> sentences{true};
  int32_t stops = 0;
  int32_t fragment_sequence = 0;
  // What the client's socket did not take yet; it goes first next time.
  std::string backlog;
};
output_state state;

bool on(int32_t s) { return state.sentences[static_cast<size_t>(s)]; }

}  // namespace

namespace nmea_output {

bool start(int32_t port) {
  for (int32_t i = 0; i < sentence_count; ++i) state.sentences[static_cast<size_t>(i)] = ((g_app.nmea_flags >> i) & 1) != 0;
  stop();
  if (!state.server.listen(port)) {
    g_app.log_message("NMEA output cannot listen on port %d", port);
    return false;
  }
  g_app.nmea_port = port;
  return true;
}

void stop() {
  state.server.close();
  state.backlog.clear();
  // Counts every call, also the one start makes before it listens, so a restart raises it too.
  ++state.stops;
}

bool running() { return state.server.listening(); }
bool has_client() { return state.server.has_client(); }
int32_t stop_count() { return state.stops; }

bool sentence_on(int32_t index) { return index >= 0 && index < sentence_count && on(index); }

void set_sentence(int32_t index, bool value) {
  if (index >= 0 && index < sentence_count) state.sentences[static_cast<size_t>(index)] = value;
}

std::string vessel_text(const nmea_snapshot& s, int32_t i, int32_t* fragment_sequence) {
  if (i < 0 || i >= s.vessel_count || i >= nmea_vessel_capacity) return {};
  const nmea_vessel& v = s.vessels[static_cast<size_t>(i)];
  if (v.name[0] == 0) return {};
  std::string text;
  // own_number is an index plus 1, so its 0 matches no vessel and all of them go out as AIS
  // reports.
  if (i + 1 == s.own_number) {
    if (on(rmc)) text += format_rmc(s.utc, v.north, v.east, v.sog, v.cog);
    if (on(gll)) text += format_gll(s.utc, v.north, v.east);
    if (on(zda)) text += format_zda(s.utc, s.camera_east);
    if (on(hdt)) text += format_hdt(s.heading, 'T') + format_hdt(s.heading, 'A');
    if (on(rot)) text += format_rot(s.turn_rate);
    if (on(vhw)) text += format_vhw(s.heading, s.speed);
    if (on(mwv))
      text += format_mwv(s.wind_direction, s.wind_speed, 'T') +
              format_mwv(s.relative_wind_angle, s.relative_wind_speed, 'R');
    if (on(dpt)) text += format_dpt(s.depth);
    return text;
  }
  // The identity follows the array index: a vehicle that moves to another index is reported under
  // another number.
  const int32_t mmsi = ais_mmsi_base + i;
  text += build_ais_position_report(mmsi, v.sog, v.north, v.east, v.cog, fragment_sequence);
  text += build_ais_static_report(mmsi, v.name, fragment_sequence);
  return text;
}

void serve(const nmea_snapshot& snapshot) {
  if (!state.server.listening()) return;
  // A chart program that has gone is noticed before anything is sent to it,
  // and the next one is taken at this same tick.
  if (state.server.drop_lost_client()) g_app.log_message("NMEA client lost");
  if (!state.server.has_client()) {
    // A client is served from the tick after the one that accepts it.
    switch (state.server.accept_client()) {
      case tcp_server::accepted::client:
        state.backlog.clear();
        g_world.set_status_text("NMEA Client Connected !");
        break;
      case tcp_server::accepted::failed:
        g_app.log_message("NMEA output could not accept a client; still listening");
        break;
      case tcp_server::accepted::none:
        break;
    }
    return;
  }
  std::string text = std::move(state.backlog);
  // A moved-from string has no promised content. Clearing it also keeps old text from the next
  // client when a return below leaves early.
  state.backlog.clear();
  for (int32_t i = 0; i < snapshot.vessel_count; ++i) text += vessel_text(snapshot, i, &state.fragment_sequence);
  const long sent = state.server.send_some(text.data(), text.size());
  if (sent < 0) {
    g_app.log_message("NMEA client lost");
    return;
  }
  // With 300 bytes of text and 100 taken, the last 200 wait and lead the next tick, completing a
  // sentence cut midway. Exactly 65536 waiting bytes are still kept; one more drops the client.
  const size_t rest = text.size() - static_cast<size_t>(sent);
  if (rest > backlog_limit) {
    state.server.drop_client();
    g_app.log_message("NMEA client dropped: it has not read %zu bytes", rest);
    return;
  }
  state.backlog.assign(text, static_cast<size_t>(sent), rest);
}

}  // namespace nmea_output
