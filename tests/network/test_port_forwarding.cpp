// Router port forwarding against a fake gateway on loopback: the device's
// texts, mappings added, listed and removed, refused ports and addresses,
// and a gateway's hostile texts and descriptions too long to read.
#include <gtest/gtest.h>

#include <string>

#include "network/port_forwarding.h"
#include "../platform/fake_gateway.h"

namespace {

// Runs port_forwarding, which manages port mappings on a UPnP router, against HTTP servers on
// loopback. This helper writes a fake gateway's description address into gateway_url, which
// discover_gateway() then fetches. Discovery fills device_info, local_ip and gateway_found, and
// the object keeps them for later calls: add_mapping() needs the local address, and
// list_mappings() fills mappings and external_ip from the gateway. The fake has to stay alive
// while the object makes calls. Other tests hand XML straight to read_device_info(), or serve
// descriptions too large to accept.
port_forwarding at(const fake_gateway& gateway) {
  port_forwarding p;
  std::snprintf(p.gateway_url, sizeof p.gateway_url, "%s", gateway.root_url().c_str());
  return p;
}

TEST(port_forwarding, discovery_reads_the_root_devices_texts_and_this_computers_address) {
  fake_gateway gateway;
  port_forwarding p = at(gateway);
  ASSERT_TRUE(p.discover_gateway());
  EXPECT_TRUE(p.gateway_found);
  EXPECT_STREQ(p.local_ip, "127.0.0.1");
  struct expected_text {
    int32_t index;
    const char* text;
  };
  // Some texts are copied from the description and others are composed: the child and service
  // entries put a count into words, and the parent and root entries share one sentence for a
  // topmost device.
  const expected_text table[] = {
      {upnp_device_info::children, "Yes: One child"},
      {upnp_device_info::description, "Test gateway"},
      {upnp_device_info::friendly_name, "Harbour Router"},
      {upnp_device_info::has_children, "Yes"},
      {upnp_device_info::is_root_device, "Yes"},
      {upnp_device_info::manufacturer_name, "Quay & Co"},
      {upnp_device_info::manufacturer_url, "http://quay.example/"},
      {upnp_device_info::model_name, "QR-1"},
      {upnp_device_info::model_number, "7"},
      {upnp_device_info::model_url, "http://quay.example/qr1"},
      {upnp_device_info::parent_device, "This is a topmost device"},
      {upnp_device_info::presentation_url, "http://127.0.0.1/"},
      {upnp_device_info::root_device, "This is a topmost device"},
      {upnp_device_info::serial_number, "0042"},
      {upnp_device_info::services, "Yes: One service"},
      {upnp_device_info::device_type, "urn:schemas-upnp-org:device:InternetGatewayDevice:1"},
      {upnp_device_info::unique_device_name, "uuid:0000-1"},
      {upnp_device_info::upc, ""},  // not given: stays as it was
  };
  for (const expected_text& e : table) EXPECT_STREQ(p.device_info.text(e.index), e.text) << e.index;
}

TEST(port_forwarding, two_forwardings_are_listed_with_the_external_address_and_removed_again) {
  fake_gateway gateway;
  // Another computer's mapping is there beforehand. It takes place 0 in the listing and has to
  // survive the removals below.
  gateway.add({"80", "TCP", "8080", "192.168.1.20", "Web"});
  port_forwarding p = at(gateway);
  // Forwarding before any query discovers first, so the mapping never goes
  // to an empty internal client.
  ASSERT_TRUE(p.add_mapping("2502", "UDP", "2502", "Trallis"));
  // The same port under the other protocol is a mapping of its own, so this neither fails nor
  // replaces the UDP one.
  ASSERT_TRUE(p.add_mapping("2502", "TCP", "2502", "Trallis"));
  ASSERT_TRUE(p.list_mappings());
  EXPECT_TRUE(p.mappings_listed);
  EXPECT_STREQ(p.external_ip, "203.0.113.7");
  ASSERT_EQ(p.mappings.size(), 3u);
  // Starts at 1 to skip the Web mapping; the two new ones follow in the order they were added, UDP
  // then TCP.
  for (size_t i = 1; i < 3; ++i) {
    const upnp_port_mapping& m = p.mappings[i];
    EXPECT_STREQ(m.text(upnp_port_mapping::external_ip), "203.0.113.7");
    EXPECT_STREQ(m.text(upnp_port_mapping::external_port), "2502");
    EXPECT_STREQ(m.text(upnp_port_mapping::internal_port), "2502");
    EXPECT_STREQ(m.text(upnp_port_mapping::protocol), i == 1 ? "UDP" : "TCP");
    EXPECT_STREQ(m.text(upnp_port_mapping::internal_client), "127.0.0.1");
    EXPECT_STREQ(m.text(upnp_port_mapping::enabled), "Yes");
    EXPECT_STREQ(m.text(upnp_port_mapping::description), "Trallis");
  }
  // A failed removal has to leave the gateway's list as it was, which the fresh listing of 3
  // confirms.
  EXPECT_FALSE(p.remove_mapping("2503", "UDP")) << "no such mapping";
  ASSERT_TRUE(p.list_mappings());
  EXPECT_EQ(p.mappings.size(), 3u);
  EXPECT_TRUE(p.remove_mapping("2502", "UDP"));
  EXPECT_TRUE(p.remove_mapping("2502", "TCP"));
  ASSERT_TRUE(p.list_mappings());
  // Each listing replaces the one before: 1 entry is left here, not 3 old ones plus 1.
  ASSERT_EQ(p.mappings.size(), 1u);
  EXPECT_STREQ(p.mappings[0].text(upnp_port_mapping::description), "Web");
}

TEST(port_forwarding, bad_ports_and_a_gateway_without_an_address_map_nothing) {
  fake_gateway gateway;
  port_forwarding p = at(gateway);
  // 0 and 65536 lie just outside the valid range 1 to 65535; the others are empty, hold a letter
  // or a sign, or are too large. Both port arguments of add_mapping() are tried, since either one
  // reaches the router.
  for (const char* port : {"0", "65536", "", "25a", "-1", "999999"}) {
    EXPECT_FALSE(p.add_mapping(port, "UDP", "2502", "Trallis")) << port;
    EXPECT_FALSE(p.add_mapping("2502", "UDP", port, "Trallis")) << port;
    EXPECT_FALSE(p.remove_mapping(port, "UDP")) << port;
  }
  // The refusals happen on this side: not one SOAP request went out for the bad ports.
  EXPECT_EQ(gateway.soap_count(), 0);
  // A gateway that does not answer gives no address: nothing is asked of it.
  port_forwarding nowhere;
  std::string missing = gateway.root_url();
  // 8 is the length of root.xml. Host and port stay those of the running fake; just the path
  // changes.
  missing.replace(missing.find("root.xml"), 8, "missing.xml");
  std::snprintf(nowhere.gateway_url, sizeof nowhere.gateway_url, "%s", missing.c_str());
  // add_mapping() tries discovery by itself, and when that finds nothing it gives up without a
  // mapping.
  EXPECT_FALSE(nowhere.add_mapping("2502", "UDP", "2502", "Trallis"));
  EXPECT_FALSE(nowhere.gateway_found);
  EXPECT_FALSE(nowhere.list_mappings());
  EXPECT_FALSE(nowhere.mappings_listed);
  // The failure leaves some text in status for the user to read.
  EXPECT_NE(nowhere.status[0], 0);
}

TEST(port_forwarding, the_listing_stops_at_256_mappings) {
  fake_gateway gateway;
  // External ports 1000 to 1299 make 300 distinct mappings, 44 more than the list takes. Reaching
  // the limit still counts as a successful listing.
  for (int i = 0; i < 300; ++i) gateway.add({std::to_string(1000 + i), "UDP", "1", "10.0.0.2", "x"});
  port_forwarding p = at(gateway);
  ASSERT_TRUE(p.discover_gateway());
  ASSERT_TRUE(p.list_mappings());
  EXPECT_EQ(p.mappings.size(), 256u);
}

TEST(port_forwarding, a_gateways_texts_are_bounded_and_lose_control_characters) {
  struct text_case {
    const char* name;
    std::string xml;
    int32_t index;
    std::string expected;
  };
  // Longer than a text field, so the expected value is the field's size less one for the
  // terminating zero.
  const std::string long_name(500, 'n');
  // Dropping the escape character leaves its "[2J" behind as harmless plain text. A name whose
  // closing tag is absent is not taken, and a tag's namespace prefix is ignored. Services count in
  // any form: self-closed, empty or with content. Without a device even the composed texts stay
  // empty, whereas a device without lists gives "No: Zero children".
  const text_case cases[] = {
      {"control characters", "<root><device><friendlyName>Ha\x01rb\x1b[2Jour\x7f</friendlyName></device></root>",
       upnp_device_info::friendly_name, "Harb[2Jour"},
      {"too long", "<root><device><friendlyName>" + long_name + "</friendlyName></device></root>",
       upnp_device_info::friendly_name, std::string(port_mapping_text_size - 1, 'n')},
      {"a child's name is not the root's",
       "<root><device><deviceList><device><friendlyName>Child</friendlyName></device></deviceList></device></root>",
       upnp_device_info::friendly_name, "Kept"},
      {"no lists", "<root><device><UPC>123</UPC></device></root>", upnp_device_info::children, "No: Zero children"},
      {"three services",
       "<root><device><serviceList><service/><service></service><service><x/></service></serviceList></device></root>",
       upnp_device_info::services, "Yes: 3 services"},
      {"namespaced", "<a:root><a:device><a:modelName>M</a:modelName></a:device></a:root>",
       upnp_device_info::model_name, "M"},
      {"cut off", "<root><device><friendlyName>Cut", upnp_device_info::friendly_name, "Kept"},
      {"no device", "<root></root>", upnp_device_info::children, ""},
  };
  for (const text_case& c : cases) {
    upnp_device_info record;
    // The preset tells a text left alone from one overwritten with nothing.
    std::snprintf(record.texts[upnp_device_info::friendly_name].data(), port_mapping_text_size, "Kept");
    read_device_info(c.xml.data(), c.xml.size(), record);
    EXPECT_EQ(std::string(record.text(c.index)), c.expected) << c.name;
  }
}

TEST(port_forwarding, a_later_device_without_a_text_keeps_the_earlier_ones) {
  fake_gateway first;
  port_forwarding p = at(first);
  ASSERT_TRUE(p.discover_gateway());
  // This gateway is built with just a device type and a model name, so the other texts are absent
  // from its description.
  fake_gateway second("<deviceType>urn:schemas-upnp-org:device:InternetGatewayDevice:1</deviceType>"
                      "<modelName>QR-2</modelName>");
  std::snprintf(p.gateway_url, sizeof p.gateway_url, "%s", second.root_url().c_str());
  ASSERT_TRUE(p.discover_gateway());
  EXPECT_STREQ(p.device_info.text(upnp_device_info::model_name), "QR-2");
  // Discovery writes over the texts it finds and does not clear the record first.
  EXPECT_STREQ(p.device_info.text(upnp_device_info::friendly_name), "Harbour Router");
}

TEST(port_forwarding, a_root_description_over_64_kb_is_refused_without_reading_it_whole) {
  // A device that says its description is 64 MB long and sends it.
  constexpr size_t size = size_t{64} << 20;
  // The header announces 67108864 bytes, far over the limit, and the server then streams that
  // many. Counting the streamed bytes shows whether the client stopped early or read on and
  // refused afterwards.
  const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: " + std::to_string(size) +
                           "\r\nConnection: close\r\n\r\n";
  loopback_http_server device({{"/root.xml", head, 0, false, size}});
  port_forwarding p;
  std::snprintf(p.gateway_url, sizeof p.gateway_url, "%s", device.url("/root.xml").c_str());
  EXPECT_FALSE(p.discover_gateway());
  EXPECT_FALSE(p.gateway_found);
  // What the client read and what the kernel's buffers held when it gave up.
  EXPECT_LT(device.streamed_bytes(), size_t{8} << 20);
}

TEST(port_forwarding, a_gateway_description_just_under_64_kb_is_read_and_one_over_is_refused) {
  // An element the reader has no use for adds size without changing any text.
  const std::string elements = fake_gateway::default_elements() + "<padding>";
  // The description without padding is under 3 kB.
  fake_gateway fits(elements + std::string(60000, 'p') + "</padding>");
  port_forwarding p = at(fits);
  ASSERT_TRUE(p.discover_gateway());
  EXPECT_STREQ(p.device_info.text(upnp_device_info::friendly_name), "Harbour Router");
  EXPECT_STREQ(p.local_ip, "127.0.0.1");
  EXPECT_TRUE(p.list_mappings());

  fake_gateway over(elements + std::string(70000, 'p') + "</padding>");
  port_forwarding q = at(over);
  EXPECT_FALSE(q.discover_gateway());
  EXPECT_FALSE(q.gateway_found);
  EXPECT_FALSE(q.list_mappings());
  // With no gateway opened, the listing fails before it sends a request.
  EXPECT_EQ(over.soap_count(), 0);
}

// Each discovery says whether it left a gateway open: after one that found
// none, the Router page's next query searches again.
TEST(port_forwarding, a_discovery_that_opens_no_gateway_leaves_none_found) {
  fake_gateway gateway;
  std::string missing = gateway.root_url();
  missing.replace(missing.find("root.xml"), 8, "missing.xml");
  struct step {
    std::string url;
    bool found;
  };
  // Success and failure alternate on one object, so a gateway found earlier must not outlive a
  // failed search, nor a failure block the next success.
  const step steps[] = {{missing, false}, {gateway.root_url(), true}, {missing, false}, {gateway.root_url(), true}};
  port_forwarding p;
  for (const step& s : steps) {
    std::snprintf(p.gateway_url, sizeof p.gateway_url, "%s", s.url.c_str());
    EXPECT_EQ(p.discover_gateway(), s.found) << s.url;
    EXPECT_EQ(p.gateway_found, s.found) << s.url;
    // The listing follows the latest discovery: after a failed one it does not fall back on the
    // gateway opened before.
    EXPECT_EQ(p.list_mappings(), s.found) << s.url;
  }
}

}  // namespace
