// The Network menu's pages: the netplay page hosting and joining on
// loopback, with its trackers (listings served on loopback), the NMEA
// output page, and the router page against a fake gateway; and the port
// fields the three share.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "../platform/fake_gateway.h"
#include "../platform/loopback_http_server.h"
#include "app/globals.h"
#include "gui/gui.h"
#include "gui/main_pages.h"
#include "gui/network_pages.h"
#include "network/netplay.h"
#include "network/nmea_output.h"
#include "platform/net/tcp_server.h"
#include "platform/win/win.h"
#include "support_gui.h"
#include "support_free_port.h"
#include "wait_for.h"

namespace {

using rows = std::vector<std::string>;
using server = loopback_http_server;

// These two globals let a test choose what the login name lookup returns. They are globals because
// the hook is a plain function and can reach no fixture member; SetUp puts both back before each
// test.
const char* hooked_name = "skipper";
bool hooked_answer = true;

// Stands in for the login name lookup. It writes the name even when it answers false, so a test
// can tell whether the page heeds the answer or merely the buffer.
bool fake_user_name(char* buffer, int size) {
  std::snprintf(buffer, static_cast<size_t>(size), "%s", hooked_name);
  return hooked_answer;
}

std::string listing_line(const char* time_h, const char* name, const char* address, const char* port) {
  return std::string("0\t1\t2\t") + time_h + "\t05\t" + address + "\tx\t" + name + "\tHarbour\t" + port;
}

// The session is one global shared by all the tests here, so it is cleared both before and after
// each of them. What a test leaves behind, such as a pending tracker read or a chosen tracker,
// would otherwise change what the next page opens with.
void reset_session() {
  g_netplay.close();
  g_netplay.cancel_tracker_read();
  // Cleared by hand as well, because a test may set this flag without ever starting a session.
  g_netplay.connected = false;
  g_netplay.use_tracker = false;
  g_netplay.tracker_url[0] = 0;
  // A fresh value also drops the gateway address that the router tests write into it, so that no
  // later test calls on a gateway that has gone.
  g_netplay.port_forwarding = port_forwarding{};
}

// The base of every test here: it sets the globals the pages read to known values, owns a GUI root
// and opens one page at a time on it. GoogleTest builds a new fixture for each test, so root,
// driver and page start anew while the globals need SetUp and TearDown.
class network_page_test : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_session();
    hooked_name = "skipper";
    hooked_answer = true;
    set_user_name_hook(fake_user_name);
    g_world.status_text[0] = 0;
    g_app.at_start_screen = 0;
    g_app.use_nmea_out = 0;
    // 1234 is the port that the tests later expect to find untouched when a start was refused.
    g_app.nmea_port = 1234;
    g_app.nmea_flags = 1;
    g_overlay.gui_command = 0;
    std::snprintf(g_app.product_name, sizeof g_app.product_name, "%s", "Marivane");
    root.kind = wk_menu_bar;
  }
  // The windows go first, then the GUI's shared context, which also ends a tracker read still
  // running, and the session last. The hook is taken out so that it does not outlast these tests.
  void TearDown() override {
    root.clear();
    g_gui_context.reset();
    reset_session();
    set_user_name_hook(nullptr);
    // The sentence switches live in nmea_output, not in the fixture. Only sentence 0, $GPRMC, is
    // left on, which is the state the first NMEA test expects to find.
    for (int32_t i = 0; i < nmea_output::sentence_count; ++i) nmea_output::set_sentence(i, i == 0);
    g_world.status_text[0] = 0;
    g_app.at_start_screen = 0;
    g_overlay.gui_command = 0;
  }
  // Opens the page and remembers its window in the page member, which the other helpers work on.
  // It must be called again after close_page, since page is not updated by closing. The result is
  // null when the root has no such page.
  gui_window* open(page_handler handler) {
    root.open_page(handler);
    page = root.find_page(handler);
    return page;
  }
  // A missing rect fails the test but does not stop it, and null is returned; click() then does
  // nothing.
  gui_rect* find(int32_t kind, const char* text) {
    gui_rect* r = gui_driver::find(*page, kind, text);
    EXPECT_NE(r, nullptr) << text;
    return r;
  }
  void click(int32_t kind, const char* text) {
    if (gui_rect* r = find(kind, text)) driver.click(root, *page, *r);
  }
  void click_rect(gui_rect* r) { driver.click(root, *page, *r); }
  // The page's n-th rect of a kind, in build order.
  gui_rect* nth(int32_t kind, int n) {
    // The kind is tested first, so n only counts down on rects of that kind. With n = 1 and the
    // kinds edit, button, edit, the first edit takes n to 0, the button leaves it, and the third
    // rect is returned.
    for (int32_t i = 0; i < page->rect_count; ++i)
      if (page->rect_at(i)->kind == kind && n-- == 0) return page->rect_at(i);
    ADD_FAILURE() << "rect " << kind;
    return nullptr;
  }
  // Frames until the page's network work is done.
  void frames_until(bool (*done)()) {
    // Each round of waiting runs a frame, since the page moves its work on from its updates. The
    // wait is bounded by wait_for_seconds, so a read that never ends fails the checks after it and
    // does not hang the run.
    wait_for(done, [&] { root.update(); }, wait_for_seconds, 10);
    // One more frame after the work is done, so that the page has had an update in which to show
    // the result.
    root.update();
  }

  gui_driver driver;
  gui root;
  gui_window* page = nullptr;
};

// ------------------------------------------------------------------ netplay

class netplay_page_test : public network_page_test {
 protected:
  gui_rect* edit(int n) { return nth(rk_edit, n); }  // own port, name, remote address, remote port
  gui_window* sessions() { return page->child_slot(0, 0); }
  gui_window* trackers() { return page->child_slot(0, 1); }
  gui_rect* heading() { return nth(rk_heading, 0); }
  // Picks a row without the mouse: the row is selected, the list made the active child, and the
  // page's handler told of the change. The handler learns which of its two lists changed from the
  // active child, so that must be set before the event is sent.
  void choose(gui_window* list, int32_t row) {
    list->select_list_item(row);
    page->set_active_child(list);
    netplay_page(page, event_child_changed);
  }
  // Static, because frames_until() takes a plain function pointer.
  static bool read_done() { return !g_netplay.tracker_read_pending(); }
  // A trackers file of the given (name, path) pairs on the server.
  void write_trackers(const server& web, const std::vector<std::pair<std::string, std::string>>& pairs) {
    std::string text;
    for (const auto& p : pairs) text += p.first + "\r\n" + web.url(p.second) + "\r\n";
    folder.write("network/trackers.txt", text);
  }

  // Each test gets its own folder, so a test that writes no trackers file sees an empty tracker
  // list.
  work_folder folder;
};

TEST_F(netplay_page_test, the_page_shows_this_host_the_default_port_and_the_login_name) {
  ASSERT_NE(open(netplay_page), nullptr);
  EXPECT_NE(gui_driver::find(*page, rk_caption, "Start a netplay session"), nullptr);
  const gui_rect* address = nth(rk_drop_field, 0);
  ASSERT_NE(address, nullptr);
  EXPECT_TRUE(std::string(address->get_text()) == "127.0.0.1" ||
              std::string(address->get_text()).rfind("127.", 0) != 0)
      << address->get_text();
  EXPECT_STREQ(edit(0)->get_text(), "2502");
  EXPECT_STREQ(edit(1)->get_text(), "skipper");
  EXPECT_STREQ(edit(2)->get_text(), "127.0.0.1");
  EXPECT_STREQ(edit(3)->get_text(), "2502");
  EXPECT_NE(gui_driver::find(*page, rk_button, "Host a new session"), nullptr);
  EXPECT_NE(gui_driver::find(*page, rk_button, "Join an existing session"), nullptr);
  EXPECT_EQ(gui_driver::find(*page, rk_button, "Set Router"), nullptr);
  EXPECT_EQ(find(rk_check_box, "Publish IP")->checked, 0);
  EXPECT_TRUE(list_rows(*trackers()).empty()) << "no trackers file";
  EXPECT_STREQ(g_netplay.tracker_url, "");
}

TEST_F(netplay_page_test, the_name_field_takes_the_login_name_only_when_there_is_one) {
  struct name_case {
    const char* name;
    bool answer;
    const char* shown;
  };
  // The second case has a name in the buffer but a false answer, the third a true answer but an
  // empty name. Either alone must bring up "This Player".
  for (const name_case& c : {name_case{"skipper", true, "skipper"}, {"Player", false, "This Player"},
                             {"", true, "This Player"}}) {
    hooked_name = c.name;
    hooked_answer = c.answer;
    // The field is filled when the page is built, so the page is closed and built again for each
    // case.
    root.close_page(netplay_page);
    open(netplay_page);
    EXPECT_STREQ(edit(1)->get_text(), c.shown) << c.name << " " << c.answer;
  }
}

TEST_F(netplay_page_test, host_starts_a_session_on_the_own_port_and_the_page_goes) {
  open(netplay_page);
  const std::string port = free_udp_port();
  edit(0)->set_text(port.c_str());
  click(rk_button, "Host a new session");
  EXPECT_TRUE(g_netplay.connected);
  EXPECT_TRUE(g_netplay.is_host);
  EXPECT_EQ(std::to_string(g_netplay.local_port()), port);
  EXPECT_STREQ(g_netplay.players[0].name, "skipper");
  EXPECT_STREQ(g_world.status_text, "Session is active you are the host");
  // The click starts the session but does not take the page away; the page sees the change when it
  // next draws, and hides itself then.
  netplay_page(page, event_draw);
  EXPECT_EQ(page->open, 0);

  // Opened during a session, the page offers to end it in place of hosting.
  open(netplay_page);
  click(rk_button, "Disconnect and close session");
  EXPECT_FALSE(g_netplay.connected);
  EXPECT_FALSE(g_netplay.network_up);
  EXPECT_STREQ(g_world.status_text, "Session is closed");
}

TEST_F(netplay_page_test, join_tries_the_remote_address_and_port) {
  open(netplay_page);
  edit(3)->set_text(free_udp_port().c_str());
  click(rk_button, "Join an existing session");
  // Joining only sends out the request. Nobody answers on this port, so the network is up while
  // connected stays false.
  EXPECT_STREQ(g_world.status_text, "Trying to connect...");
  EXPECT_TRUE(g_netplay.network_up);
  EXPECT_FALSE(g_netplay.connected);
  EXPECT_FALSE(g_netplay.is_host);
  // Not yet joined: the page offers Host and Join still.
  EXPECT_NE(gui_driver::find(*page, rk_button, "Host a new session"), nullptr);
}

// A session joined from the command line (or the page) and left: the page
// opens on its host's address and port, so that Join finds it again, where
// it offered 2502 whatever the session's port; a host's page on its port.
TEST_F(netplay_page_test, the_page_opens_on_the_session_last_started) {
  ASSERT_TRUE(start_netplay_session(false, "skipper", "127.0.0.1", "25106"));
  g_netplay.close();
  open(netplay_page);
  EXPECT_STREQ(edit(2)->get_text(), "127.0.0.1");
  EXPECT_STREQ(edit(3)->get_text(), "25106");
  // The joined session's port belongs to the host, so it goes to the remote field and leaves the
  // own port at its default.
  EXPECT_STREQ(edit(0)->get_text(), "2502");
  root.close_page(netplay_page);
  const std::string port = free_udp_port();
  ASSERT_TRUE(start_netplay_session(true, "skipper", "", port.c_str()));
  g_netplay.close();
  open(netplay_page);
  EXPECT_EQ(edit(0)->get_text(), port);
}

TEST_F(netplay_page_test, the_publish_flag_follows_the_box_after_every_click) {
  open(netplay_page);
  gui_rect* box = find(rk_check_box, "Publish IP");
  struct step {
    const char* what;
    gui_rect* rect;
    bool published;
  };
  // Ports no session can take: the buttons start nothing here.
  edit(0)->set_text("0");
  edit(3)->set_text("0");
  // The order matters, since the box toggles: it is on for the first three steps and off from the
  // fourth. Host, Find and Join must then carry over the state of the box without changing it.
  const step steps[] = {
      {"tick", box, true},
      {"host", find(rk_button, "Host a new session"), true},
      {"find", find(rk_button, "Find sessions"), true},
      {"untick", box, false},
      {"join", find(rk_button, "Join an existing session"), false},
  };
  for (const step& s : steps) {
    // The flag is first set to the wrong value, so a step passes only if its own click writes the
    // flag.
    g_netplay.use_tracker = !s.published;
    click_rect(s.rect);
    EXPECT_EQ(g_netplay.use_tracker, s.published) << s.what;
    // Closes a message box the click may have raised, so that the next step's click meets the page
    // alone.
    root.close_page(message_page);
  }
}

TEST_F(netplay_page_test, a_change_of_the_session_renames_the_buttons_and_hides_the_page) {
  open(netplay_page);
  netplay_page(page, event_draw);
  EXPECT_EQ(page->open, 1) << "nothing changed";
  // The flag is changed behind the page's back, as when a session begins or ends without a click
  // on this page. The next draw must notice it, rename both buttons and hide the page.
  g_netplay.connected = true;
  netplay_page(page, event_draw);
  EXPECT_EQ(page->open, 0);
  EXPECT_NE(gui_driver::find(*page, rk_caption, "Netplay session is active"), nullptr);
  EXPECT_EQ(nth(rk_button, 0)->get_text(), std::string("Disconnect and close session"));
  EXPECT_EQ(nth(rk_button, 1)->get_text(), std::string("Disconnect and close session"));

  // Disconnecting goes through the second button this time, the one that was Join, to show that
  // both buttons end the session.
  open(netplay_page);
  click_rect(nth(rk_button, 1));
  EXPECT_FALSE(g_netplay.connected);
  EXPECT_STREQ(g_world.status_text, "Session is closed");
  netplay_page(page, event_draw);
  EXPECT_EQ(page->open, 0);
  EXPECT_NE(gui_driver::find(*page, rk_caption, "Start a netplay session"), nullptr);
  EXPECT_NE(gui_driver::find(*page, rk_button, "Host a new session"), nullptr);
  EXPECT_NE(gui_driver::find(*page, rk_button, "Join an existing session"), nullptr);
}

TEST_F(netplay_page_test, a_tracker_lists_its_sessions_and_a_session_fills_the_remote_fields) {
  // Three rows for three outcomes: a usable session, one whose address is no valid IPv4 address
  // because of the 999, and one whose port is 0. Only the first may fill the remote fields.
  const std::string listing = "<html><pre>\n" + listing_line("14", "Skipper", "10.0.0.5", "2600") + "\n" +
                              listing_line("15", "Mate", "999.1.1.1", "2601") + "\n" +
                              listing_line("16", "Bosun", "dock.example", "0") + "\n</pre></html>";
  server web({{"/one", server::reply(200, "<pre>\n")}, {"/two", server::reply(200, listing)}});
  write_trackers(web, {{"First", "/one"}, {"Second", "/two"}});
  open(netplay_page);
  EXPECT_EQ(list_rows(*trackers()), (rows{"First", "Second"}));
  // The first tracker is selected and its address taken on opening, but nothing is fetched until
  // the user picks a tracker or presses Find sessions.
  EXPECT_EQ(trackers()->selected_list_index(), 0);
  EXPECT_EQ(g_netplay.tracker_url, web.url("/one"));
  // The release of the click that opened the page reads no tracker.
  driver.release(root);
  EXPECT_FALSE(g_netplay.tracker_read_pending());
  EXPECT_EQ(web.request_count(), 0);

  choose(trackers(), 1);
  EXPECT_EQ(g_netplay.tracker_url, web.url("/two"));
  // Checked before any frame runs: the heading must say at once that a read is under way, and lose
  // the suffix when it ends.
  EXPECT_STREQ(heading()->get_text(), "Sessions on Second - Please wait");
  frames_until(read_done);
  EXPECT_STREQ(heading()->get_text(), "Sessions on Second");
  EXPECT_EQ(list_rows(*sessions()), (rows{"14:05 GMT - Harbour - Skipper - 10.0.0.5 - 2600",
                                          "15:05 GMT - Harbour - Mate - 999.1.1.1 - 2601",
                                          "16:05 GMT - Harbour - Bosun - dock.example - 0"}));
  EXPECT_NE(web.last_request().find("GET /two "), std::string::npos);

  choose(sessions(), 0);
  EXPECT_STREQ(edit(2)->get_text(), "10.0.0.5");
  EXPECT_STREQ(edit(3)->get_text(), "2600");
  // A bad address or port is listed but fills nothing; a row past the
  // sessions found chooses nothing.
  for (int32_t row : {1, 2}) {
    // The fields still hold the values from row 0, so an unchanged field shows that the row was
    // refused whole. Row 1 has a good port, 2601, and even that must not be taken over.
    choose(sessions(), row);
    EXPECT_STREQ(edit(2)->get_text(), "10.0.0.5") << row;
    EXPECT_STREQ(edit(3)->get_text(), "2600") << row;
  }
  // The stray row is at index 3 while the listing gave sessions 0 to 2, so the list has a row with
  // no session behind it.
  sessions()->add_list_item("stray");
  choose(sessions(), 3);
  EXPECT_STREQ(edit(2)->get_text(), "10.0.0.5");

  // Shown again, the page has forgotten the sessions.
  page->open = 0;
  root.open_page(netplay_page);
  EXPECT_TRUE(list_rows(*sessions()).empty());
  choose(sessions(), 0);
  EXPECT_STREQ(edit(2)->get_text(), "10.0.0.5");
}

TEST_F(netplay_page_test, the_chosen_tracker_is_kept_between_builds) {
  server web({{"/a", server::reply(200, "<pre>\n")}});
  write_trackers(web, {{"A", "/a"}, {"B", "/b"}, {"C", "/c"}});
  open(netplay_page);
  // The server has no /c, and need not: what counts is the choice, which must survive whether or
  // not the read succeeds. Any message box from it is closed before the page is rebuilt.
  choose(trackers(), 2);
  frames_until(read_done);
  root.close_page(message_page);
  root.close_page(netplay_page);
  open(netplay_page);
  EXPECT_EQ(trackers()->selected_list_index(), 2);
  EXPECT_EQ(g_netplay.tracker_url, web.url("/c"));
  // A trackers file that lost that tracker falls back to the first.
  write_trackers(web, {{"A", "/a"}});
  root.close_page(netplay_page);
  open(netplay_page);
  EXPECT_EQ(trackers()->selected_list_index(), 0);
  EXPECT_EQ(g_netplay.tracker_url, web.url("/a"));
}

TEST_F(netplay_page_test, a_tracker_that_cannot_be_reached_raises_the_connection_error_box) {
  // The first tracker's address has a port where nothing listens. The second has a name as the
  // file's last line and so no address at all.
  folder.write("network/trackers.txt", "Gone\nhttp://127.0.0.1:" + std::to_string(loopback_closed_port()) + "/list\nEmpty\n");
  open(netplay_page);
  // A row put in by hand, to show that a failed read does not empty the list.
  sessions()->add_list_item("kept");
  click(rk_button, "Find sessions");
  frames_until(read_done);
  const gui_window* box = root.find_page(message_page);
  ASSERT_NE(box, nullptr);
  EXPECT_STREQ(g_overlay.message_caption, "Marivane - Connection Error");
  EXPECT_STREQ(g_overlay.message_text, "Could not connect to tracker");
  EXPECT_EQ(g_overlay.message_kind, 1);
  EXPECT_EQ(list_rows(*sessions()), (rows{"kept"})) << "the previous list stays";
  EXPECT_STREQ(heading()->get_text(), "Sessions on Gone");

  // A tracker without an address fails at once.
  root.close_page(message_page);
  choose(trackers(), 1);
  EXPECT_FALSE(g_netplay.tracker_read_pending());
  EXPECT_NE(root.find_page(message_page), nullptr);
  EXPECT_STREQ(heading()->get_text(), "Sessions on Empty");
}

TEST_F(netplay_page_test, a_stalled_tracker_keeps_the_frames_running_and_goes_with_the_page) {
  server web({{"/stall", "", 0, true}, {"/other", server::reply(200, "<pre>\n")}});
  write_trackers(web, {{"Slow", "/stall"}, {"Other", "/other"}});
  open(netplay_page);
  choose(trackers(), 0);
  ASSERT_TRUE(g_netplay.tracker_read_pending());
  // Waits until the server has the request, so that the count of 1 further down cannot be met by a
  // request still on its way.
  ASSERT_TRUE(wait_for([&] { return web.request_count() > 0; }));
  // Were the read to block, these updates would not come back while the server stalls. Twenty
  // frames also show that the pending state is not given up early.
  for (int i = 0; i < 20; ++i) root.update();
  EXPECT_TRUE(g_netplay.tracker_read_pending());
  EXPECT_STREQ(heading()->get_text(), "Sessions on Slow - Please wait");
  // Meanwhile Find sessions and the tracker list do nothing.
  click(rk_button, "Find sessions");
  choose(trackers(), 1);
  // The address must stay that of the tracker being read, although the other row was chosen in the
  // list.
  EXPECT_EQ(g_netplay.tracker_url, web.url("/stall"));
  EXPECT_EQ(web.request_count(), 1);

  // The close box ends the read with the page.
  gui_rect* close_box = gui_driver::find(*page, rk_close_box);
  ASSERT_NE(close_box, nullptr);
  click_rect(close_box);
  EXPECT_EQ(page->open, 0);
  EXPECT_FALSE(g_netplay.tracker_read_pending());
  // The heading must also drop its "Please wait", or the page would show a wait that nothing will
  // end when it is opened again.
  EXPECT_STREQ(heading()->get_text(), "Sessions on Slow");

  // And so does the GUI's reset.
  root.open_page(netplay_page);
  click(rk_button, "Find sessions");
  ASSERT_TRUE(g_netplay.tracker_read_pending());
  g_gui_context.reset();
  EXPECT_FALSE(g_netplay.tracker_read_pending());
}

// ------------------------------------------------------------------ NMEA

class nmea_page_test : public network_page_test {
 protected:
  gui_rect* start() { return find(rk_button, "Start NMEA"); }
};

TEST_F(nmea_page_test, the_page_shows_the_port_and_only_gprmc_before_a_first_start) {
  // Both settings are set to mislead: 0xFF has all eight sentence bits on, and use_nmea_out says
  // the output is in use. The page must go by the state of nmea_output itself, which has only
  // $GPRMC on and is not listening.
  g_app.nmea_flags = 0xFF;
  g_app.use_nmea_out = 1;
  ASSERT_NE(open(nmea_page), nullptr);
  EXPECT_NE(gui_driver::find(*page, rk_caption, "NMEA data output"), nullptr);
  EXPECT_STREQ(nth(rk_edit, 0)->get_text(), "1234");
  EXPECT_EQ(start()->checked, 0) << "the output does not listen";
  const char* names[] = {"$GPRMC", "$GPZDA", "$GPHDT", "$GPROT", "$GPVHW", "$GPMWV", "$GPDPT", "$GPGLL"};
  for (int i = 0; i < 8; ++i) {
    const gui_rect* box = find(rk_check_box, names[i]);
    EXPECT_EQ(box->checked, i == 0 ? 1 : 0) << names[i];
    EXPECT_EQ(box->centred, 0) << names[i];
  }
}

TEST_F(nmea_page_test, each_box_sets_its_sentence_and_the_mask_at_once) {
  open(nmea_page);
  struct box_case {
    const char* box;
    int32_t mask;
  };
  // Each click toggles one bit, and the mask carries over from row to row, so the order counts.
  // From 1, $GPZDA (bit 1) gives 3, $GPGLL (bit 7) 131, $GPRMC off 130, $GPDPT (bit 6) 194, $GPZDA
  // off 192 and $GPVHW (bit 4) 208.
  const box_case cases[] = {{"$GPZDA", 3},  {"$GPGLL", 131}, {"$GPRMC", 130},
                            {"$GPDPT", 194}, {"$GPZDA", 192}, {"$GPVHW", 208}};
  for (const box_case& c : cases) {
    click(rk_check_box, c.box);
    EXPECT_EQ(g_app.nmea_flags, c.mask) << c.box;
    // The mask and the output's own switches are kept separately, so every bit of one is compared
    // with the other after each click.
    for (int32_t i = 0; i < nmea_output::sentence_count; ++i)
      EXPECT_EQ(nmea_output::sentence_on(i), ((c.mask >> i) & 1) != 0) << c.box << " bit " << i;
  }
  // Built again, the boxes show the flags the output holds.
  root.close_page(nmea_page);
  open(nmea_page);
  EXPECT_EQ(find(rk_check_box, "$GPVHW")->checked, 1);
  EXPECT_EQ(find(rk_check_box, "$GPRMC")->checked, 0);
}

TEST_F(nmea_page_test, a_start_that_cannot_listen_says_so_unchecked_and_keeps_the_settings) {
  tcp_server taken;
  taken.listen(4321);  // in use, by us or by another program
  open(nmea_page);
  nth(rk_edit, 0)->set_text("4321");
  click_rect(start());
  EXPECT_EQ(start()->checked, 0);
  EXPECT_STREQ(g_world.status_text, "NMEA output cannot listen on port 4321");
  // The port is stored only once the output listens on it, so the setting is still the 1234 from
  // SetUp and not the 4321 that was typed.
  EXPECT_EQ(g_app.nmea_port, 1234);
  EXPECT_EQ(g_app.use_nmea_out, 0);
  EXPECT_FALSE(nmea_output::running());

  // The setting is turned on by hand with no output running. Stop must still clear it and call the
  // output's stop exactly once.
  g_app.use_nmea_out = 1;
  const int32_t stops = nmea_output::stop_count();
  click(rk_button, "Stop NMEA");
  EXPECT_EQ(g_app.use_nmea_out, 0);
  EXPECT_EQ(start()->checked, 0);
  EXPECT_EQ(nmea_output::stop_count(), stops + 1);
}

// ------------------------------------------------------------------ router

class router_page_test : public network_page_test {
 protected:
  gui_window* info() { return page->child_slot(0, 0); }
  // The router's calls run on the page's thread: frames until the list no
  // longer waits.
  void frames_until_answered() {
    wait_for(
        [&] {
          const rows shown = list_rows(*info());
          // An empty list counts as answered, because that is what a router that does not answer
          // leaves. Waiting for a row to appear would run into the time limit in that case.
          return shown.empty() || shown.front() != "Please wait";
        },
        [&] { root.update(); }, wait_for_seconds, 10);
  }
};

TEST_F(router_page_test, the_page_explains_itself_in_fourteen_rows) {
  ASSERT_NE(open(router_page), nullptr);
  EXPECT_NE(gui_driver::find(*page, rk_caption, "Router Settings"), nullptr);
  const rows expected = {"Port forwarding is essential for you to be able",
                         "to host a network session on your computer.",
                         "",
                         "Most home computers are behind routers, which",
                         "can block incoming packets and disable your hosting.",
                         "",
                         "When you select Set Router on your Connect dialog",
                         "you will create port forwarding for this game.",
                         "",
                         "In this dialog you can see the forwarded ports and",
                         "remove them at the end of your game.",
                         "",
                         "Querying the router or set router for hosting session",
                         "can take up to 10 seconds, please wait until complete."};
  EXPECT_EQ(list_rows(*info()), expected);
  EXPECT_STREQ(nth(rk_edit, 0)->get_text(), "2502");
}

TEST_F(router_page_test, query_forward_and_remove_show_the_gateways_listing) {
  fake_gateway gateway;
  // The address of the gateway is given beforehand, so the page talks to the fake one on loopback.
  std::snprintf(g_netplay.port_forwarding.gateway_url, sizeof g_netplay.port_forwarding.gateway_url, "%s",
                gateway.root_url().c_str());
  open(router_page);
  click(rk_button, "Forward Ports");
  EXPECT_EQ(list_rows(*info()), (rows{"Please wait"}));
  frames_until_answered();
  // One click forwards the port for both UDP and TCP, so a single port makes two rows.
  const rows forwarded = {"Router Found",
                          "External IP - 203.0.113.7",
                          "Internal IP - 127.0.0.1",
                          "",
                          "Forwarded Ports",
                          "127.0.0.1 - 2502 - UDP - Trallis",
                          "127.0.0.1 - 2502 - TCP - Trallis"};
  EXPECT_EQ(list_rows(*info()), forwarded);
  click(rk_button, "Remove Forwarding");
  frames_until_answered();
  EXPECT_EQ(list_rows(*info()), (rows{"Router Found", "External IP - 203.0.113.7", "Internal IP - 127.0.0.1", "",
                                      "Forwarded Ports"}))
      << "the external address stays as the last mapping reported it";
  EXPECT_TRUE(gateway.mappings().empty());
}

TEST_F(router_page_test, a_router_that_does_not_answer_lists_nothing_and_says_so) {
  // A loopback address on which no router is expected, so the call fails without leaving this
  // machine.
  std::snprintf(g_netplay.port_forwarding.gateway_url, sizeof g_netplay.port_forwarding.gateway_url,
                "http://127.0.0.1:9/root.xml");
  for (const char* button : {"Query Router", "Forward Ports", "Remove Forwarding"}) {
    SCOPED_TRACE(button);
    root.close_page(router_page);
    open(router_page);
    // Cleared for each button, or the message left by the one before would pass the check below.
    g_world.status_text[0] = 0;
    click(rk_button, button);
    frames_until_answered();
    EXPECT_TRUE(list_rows(*info()).empty());
    EXPECT_FALSE(g_netplay.port_forwarding.gateway_found);
    EXPECT_STREQ(g_world.status_text, "The router does not answer");
  }
}

TEST_F(router_page_test, a_query_after_one_that_found_no_router_searches_again) {
  std::snprintf(g_netplay.port_forwarding.gateway_url, sizeof g_netplay.port_forwarding.gateway_url,
                "http://127.0.0.1:9/root.xml");
  open(router_page);
  click(rk_button, "Query Router");
  frames_until_answered();
  EXPECT_TRUE(list_rows(*info()).empty());
  // The router is switched on.
  fake_gateway gateway;
  std::snprintf(g_netplay.port_forwarding.gateway_url, sizeof g_netplay.port_forwarding.gateway_url, "%s",
                gateway.root_url().c_str());
  // The page stays open between the two queries, so the failure of the first must not be
  // remembered in place of asking again.
  click(rk_button, "Query Router");
  frames_until_answered();
  const rows shown = list_rows(*info());
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.front(), "Router Found");
}

TEST_F(router_page_test, close_hides_the_page) {
  open(router_page);
  click(rk_button, "Close");
  EXPECT_EQ(page->open, 0);
}

// ------------------------------------------------------------------ ports

TEST_F(network_page_test, a_port_is_1_to_65535_in_digits_on_every_page_or_nothing_starts) {
  struct port_case {
    const char* text;
    bool ok;
  };
  // The good port is one free here, so that the session started on it
  // meets no other program's.
  const std::string good = free_udp_port();
  // Each refused text fails in its own way: no digits at all, letters, below the range, and above
  // it, as 70000 is more than 65535. The good port's text points into the string above, which must
  // outlive this table.
  const port_case ports[] = {{"", false}, {"abc", false}, {"0", false}, {"70000", false}, {good.c_str(), true}};
  constexpr const char* refused = "A port is a number from 1 to 65535";
  struct page_case {
    const char* what;
    page_handler handler;
    int edit;  // the port field among the page's edit fields
    const char* button;
    // Null marks the router pages, where a good port shows in the list and not in the status. The
    // empty text of the NMEA row is not null: there a good start leaves the status empty.
    const char* started;  // the status after a start with a good port
  };
  const page_case pages[] = {
      {"host", netplay_page, 0, "Host a new session", "Session is active you are the host"},
      {"join", netplay_page, 3, "Join an existing session", "Trying to connect..."},
      {"nmea", nmea_page, 0, "Start NMEA", ""},
      {"forward", router_page, 0, "Forward Ports", nullptr},
      {"remove", router_page, 0, "Remove Forwarding", nullptr},
  };
  // Every page is tried with every text, 25 rounds in all, each on a newly built page so that no
  // field or list carries over.
  for (const page_case& p : pages)
    for (const port_case& c : ports) {
      SCOPED_TRACE(std::string(p.what) + " \"" + c.text + "\"");
      root.close_page(p.handler);
      open(p.handler);
      nth(rk_edit, p.edit)->set_text(c.text);
      g_world.status_text[0] = 0;
      click(rk_button, p.button);
      if (p.started) {
        EXPECT_STREQ(g_world.status_text, c.ok ? p.started : refused);
        // Ends a session that a good port started, so that the next round opens the page with Host
        // and Join on offer again.
        g_netplay.close();
        // Only a port the output listens on becomes its setting.
        const bool listening = p.handler == nmea_page && c.ok;
        EXPECT_EQ(g_app.nmea_port, listening ? std::atoi(good.c_str()) : 1234);
        nmea_output::stop();
        g_app.nmea_port = 1234;
        g_app.use_nmea_out = 0;
      } else {
        EXPECT_STREQ(g_world.status_text, c.ok ? "" : refused);
        const rows shown = list_rows(*page->child_slot(0, 0));
        // The first row tells whether a call was begun: "Please wait" for a good port, the page's
        // explanation for a refused one. The answer itself is not waited for, and the reset below
        // clears the context before the next round.
        EXPECT_EQ(!shown.empty() && shown.front() == "Please wait", c.ok) << "a call was started";
        g_gui_context.reset();
      }
      EXPECT_EQ(g_app.nmea_port, 1234);
    }
}

}  // namespace
