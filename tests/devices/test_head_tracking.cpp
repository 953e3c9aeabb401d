/*
 * These tests run the head tracking code against a fake client library whose exports record their
 * names and return chosen results. head_tracker_set_client installs it; loading checks its
 * signature, starting calls the exports in a fixed order, and reading turns the raw pose into view
 * angles. The record and the chosen results sit in one global that the fixture resets for each
 * test. The fixture also removes the client afterwards, because the test without a client relies
 * on none being installed.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "devices/controls.h"
#include "platform/input/head_tracker.h"

namespace {

// A stand-in client that records its calls and answers as told.
struct fake_state {
  // Names of the calls in order of arrival, so that a test can compare the whole sequence at once.
  std::vector<std::string> calls;
  int register_result = 0;
  int get_data_result = 0;
  int stop_cursor_result = 0;
  bool wrong_signature = false;
  bool without_query_version = false;
  float pitch = 0, yaw = 0;
};
// Global because the exports are plain function pointers and receive no context argument.
fake_state fake;

int fake_get_signature(head_tracker_signature* s) {
  fake.calls.emplace_back("signature");
  *s = {};
  // The default signature left by the line above is the one that loading accepts; changing this
  // one text is enough to have it refused.
  if (fake.wrong_signature) std::strcpy(s->library_text, "someone else");
  return 0;
}
int fake_register_window(win_window*) {
  fake.calls.emplace_back("register");
  return fake.register_result;
}
int fake_unregister() {
  fake.calls.emplace_back("unregister");
  return 0;
}
int fake_register_profile(uint16_t) {
  fake.calls.emplace_back("profile");
  // Not zero, yet the full start test still succeeds: the result of the profile call must not stop
  // the start.
  return 7;
}
// The high byte is the major version and the low byte the minor one in hexadecimal digits, so
// 0x0502 must be shown as "5.02".
int fake_query_version(uint16_t* v) {
  fake.calls.emplace_back("version");
  *v = 0x0502;
  return 0;
}
int fake_request_data(uint16_t mask) {
  fake.calls.emplace_back("request " + std::to_string(mask));
  return 0;
}
int fake_get_data(head_tracker_data* d) {
  fake.calls.emplace_back("data");
  // Returns before touching the data, so a caller that ignored the result would use whatever its
  // buffer held.
  if (fake.get_data_result != 0) return fake.get_data_result;
  // Pitch is read as a float at byte 12 and yaw at byte 16 of the raw block.
  std::memcpy(d->bytes + 12, &fake.pitch, 4);
  std::memcpy(d->bytes + 16, &fake.yaw, 4);
  return 0;
}
int fake_stop_cursor() {
  fake.calls.emplace_back("stop cursor");
  return fake.stop_cursor_result;
}
int fake_start_transmission() {
  fake.calls.emplace_back("start");
  return 0;
}
int fake_stop_transmission() {
  fake.calls.emplace_back("stop");
  return 0;
}
// Serves the exports that the sequence must leave alone; a call would add "never" to the record
// and break the comparison.
int fake_never_called() {
  fake.calls.emplace_back("never");
  return 0;
}

// The table is built anew on each lookup, so without_query_version still takes effect when a test
// sets it after the client is installed. Unknown names give null.
head_tracker_export find(const char* name) {
  struct entry {
    const char* name;
    head_tracker_export e;
  };
  const entry entries[] = {
      {"NP_GetSignature", reinterpret_cast<head_tracker_export>(fake_get_signature)},
      {"NP_RegisterWindowHandle", reinterpret_cast<head_tracker_export>(fake_register_window)},
      {"NP_UnregisterWindowHandle", reinterpret_cast<head_tracker_export>(fake_unregister)},
      {"NP_RegisterProgramProfileID", reinterpret_cast<head_tracker_export>(fake_register_profile)},
      {"NP_QueryVersion",
       fake.without_query_version ? nullptr : reinterpret_cast<head_tracker_export>(fake_query_version)},
      {"NP_RequestData", reinterpret_cast<head_tracker_export>(fake_request_data)},
      {"NP_GetData", reinterpret_cast<head_tracker_export>(fake_get_data)},
      {"NP_StartCursor", reinterpret_cast<head_tracker_export>(fake_never_called)},
      {"NP_StopCursor", reinterpret_cast<head_tracker_export>(fake_stop_cursor)},
      {"NP_ReCenter", reinterpret_cast<head_tracker_export>(fake_never_called)},
      {"NP_StartDataTransmission", reinterpret_cast<head_tracker_export>(fake_start_transmission)},
      {"NP_StopDataTransmission", reinterpret_cast<head_tracker_export>(fake_stop_transmission)},
  };
  for (const entry& e : entries)
    if (std::strcmp(e.name, name) == 0) return e.e;
  return nullptr;
}

const head_tracker_client client{"fake folder", find};

class head_tracking_test : public ::testing::Test {
 protected:
  void SetUp() override {
    fake = fake_state{};
    head_tracker_set_client(&client);
  }
  void TearDown() override { head_tracker_set_client(nullptr); }

  controls c;
};

TEST(head_tracking, without_a_client_nothing_is_found_or_read) {
  EXPECT_EQ(load_npclient(), 1);
  controls c;
  start_head_tracking(c);
  EXPECT_FALSE(c.head_tracker_present);
  EXPECT_STREQ(c.head_tracker_version.data(), "");
  float heading = 0.5f, pitch = 0.25f;
  // Head look is on here, yet without a tracker the angles passed in must come back untouched.
  // Note the order of the arguments: pitch before heading.
  c.update(&pitch, &heading, true);
  EXPECT_EQ(heading, 0.5f);
  EXPECT_EQ(pitch, 0.25f);
}

TEST_F(head_tracking_test, a_full_start_runs_the_sequence_and_sets_the_version) {
  EXPECT_EQ(load_npclient(), 0);
  // Loading alone already calls into the client, so the record is emptied to leave only the calls
  // made by the start.
  fake.calls.clear();
  start_head_tracking(c);
  EXPECT_TRUE(c.head_tracker_present);
  EXPECT_STREQ(c.head_tracker_version.data(), "NaturalPoint TrackIR version 5.02");
  const std::vector<std::string> expected{"signature", "register", "version", "profile", "request 6", "stop cursor",
                                          "start"};
  EXPECT_EQ(fake.calls, expected);
  fake.calls.clear();
  stop_head_tracking(c);
  EXPECT_EQ(fake.calls, (std::vector<std::string>{"stop", "unregister"}));
  // Stopping does not clear the flag: it tells that a tracker was found, not that it is sending.
  EXPECT_TRUE(c.head_tracker_present);
}

TEST_F(head_tracking_test, the_pose_replaces_the_view_angles) {
  start_head_tracking(c);
  // The raw values are scaled by about 0.00019: 16383 gives 3.11 and 1000 gives 0.19. Pitch also
  // changes sign. Both angles start at 1.0 to show that the pose replaces them and is not added.
  fake.yaw = 16383.0f;
  fake.pitch = 1000.0f;
  float heading = 1.0f, pitch = 1.0f;
  read_head_tracking(c, &heading, &pitch);
  EXPECT_NEAR(heading, 3.11f, 0.005f);
  EXPECT_NEAR(pitch, -0.19f, 1e-5f);

  // A failed read keeps the angles.
  fake.get_data_result = 3;
  heading = 0.3f;
  pitch = 0.2f;
  read_head_tracking(c, &heading, &pitch);
  EXPECT_EQ(heading, 0.3f);
  EXPECT_EQ(pitch, 0.2f);

  // Through the joystick step only with the user's switch and head look on.
  fake.get_data_result = 0;
  fake.yaw = 1000.0f;
  // Each of the two conditions is switched off in turn, with a new yaw waiting; only the last
  // call, with both on, may take it over as 0.19.
  c.update(&pitch, &heading, false);
  EXPECT_EQ(heading, 0.3f);
  c.head_tracking_on = false;
  c.update(&pitch, &heading, true);
  EXPECT_EQ(heading, 0.3f);
  c.head_tracking_on = true;
  c.update(&pitch, &heading, true);
  EXPECT_NEAR(heading, 0.19f, 1e-5f);
}

TEST_F(head_tracking_test, a_failed_step_leaves_the_tracker_unread_and_unstopped) {
  struct failed_start_case {
    const char* what;
    void (*prepare)();
    int load_result;
  };
  // The first two cases fail after loading, so load_npclient still reports 0 for them. A wrong
  // signature already fails the load, with result 4.
  const failed_start_case cases[] = {
      {"window registration refused", [] { fake.register_result = 2; }, 0},
      {"cursor stop refused", [] { fake.stop_cursor_result = 1; }, 0},
      {"signature differs", [] { fake.wrong_signature = true; }, 4},
  };
  for (const failed_start_case& k : cases) {
    fake = fake_state{};
    k.prepare();
    // A fresh object for each case, so that no flag from the case before can decide the outcome.
    controls tracked;
    start_head_tracking(tracked);
    EXPECT_FALSE(tracked.head_tracker_present) << k.what;
    // Drops the calls of the failed start. The record must then stay empty through an update, a
    // direct read and a stop.
    fake.calls.clear();
    float heading = 0.5f, pitch = 0.5f;
    tracked.update(&pitch, &heading, true);
    read_head_tracking(tracked, &heading, &pitch);
    stop_head_tracking(tracked);
    EXPECT_TRUE(fake.calls.empty()) << k.what;
    EXPECT_EQ(heading, 0.5f) << k.what;
    fake.calls.clear();
    EXPECT_EQ(load_npclient(), k.load_result) << k.what;
  }
}

TEST_F(head_tracking_test, a_missing_version_export_leaves_the_version_empty) {
  // The version is only shown to the user, so a client lacking this export is still started and
  // used.
  fake.without_query_version = true;
  start_head_tracking(c);
  EXPECT_TRUE(c.head_tracker_present);
  EXPECT_STREQ(c.head_tracker_version.data(), "");
}

}  // namespace
