/*
 * Starts from the real scene table and replaces the entries set here with ones that do nothing; an
 * entry not set here keeps its real behaviour, so a new one that talks to the user or changes the
 * world must be added.
 */
#include "support_quiet_netplay.h"

netplay_scene quiet_netplay_scene() {
  netplay_scene t = real_netplay_scene();
  t.status = [](netplay_session&, const char*) {};
  t.console = t.status;
  t.log = t.status;
  t.sound = [](netplay_session&, int32_t) {};
  t.speak = [](netplay_session&, const char*) {};
  t.forecast_off = [](netplay_session&) {};
  t.apply_position = [](netplay_session&, const position_payload&) {};
  t.apply_weather = [](netplay_session&, const weather_payload&) {};
  t.apply_waypoints = [](netplay_session&, const waypoints_payload&, int32_t) {};
  t.apply_vehicle_list = [](netplay_session&, const vehicle_list_payload&) {};
  // These entries have to answer, and false reports that nothing was added.
  t.apply_vehicle_added = [](netplay_session&, const vehicle_added_payload&) { return false; };
  t.remove_vehicle = [](netplay_session&, int32_t) { return false; };
  t.push_vehicle_state = [](netplay_session&, int32_t, const vehicle_state_record&, int32_t, const char*) {
    return false;
  };
  t.release_vehicles = [](netplay_session&, int32_t) {};
  return t;
}
