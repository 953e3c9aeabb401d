/*
 * Opens, closes and lists a router's port mappings through the gateway object, and turns the
 * router's XML description into display texts. Discovery opens the gateway, reads its description
 * with a small tag scanner and stores local_ip, the address new mappings point at. Adding and
 * removing check the ports first and then run discovery themselves if no gateway or address is
 * known, while listing expects a gateway that is already open. Description and mapping texts pass
 * through set_text, so what is kept is bounded and free of control characters.
 */
#include "network/port_forwarding.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

// The search waits this long for gateways to answer.
constexpr int32_t discovery_ms = 2000;
constexpr const char* topmost = "This is a topmost device";

// A gateway's text, bounded, without control characters, with the five
// XML entities read.
void set_text(upnp_text& out, std::string_view in) {
  size_t n = 0;
  auto put = [&](char c) {
    // One place stays free for the closing zero, so a text of 128 takes 127 characters and
    // silently drops the rest.
    if (n + 1 < out.size()) out[n++] = c;
  };
  // Decoding is a single pass, so an ampersand produced here never starts another entity. Numeric
  // references and unknown names are copied as they stand.
  constexpr std::pair<std::string_view, char> entities[] = {
      {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
  for (size_t i = 0; i < in.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(in[i]);
    if (c < 0x20 || c == 0x7f) continue;
    bool entity = false;
    if (c == '&')
      for (const auto& [name, value] : entities)
        if (in.substr(i, name.size()) == name) {
          put(value);
          // Stops on the entity's last character because the loop's own step moves past it: a
          // four-character entity at 10 sets i to 13, and reading resumes at 14.
          i += name.size() - 1;
          entity = true;
          break;
        }
    if (!entity) put(static_cast<char>(c));
  }
  out[n] = 0;
}

void set_text(upnp_text& out, const char* in) { set_text(out, std::string_view(in ? in : "")); }

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r' || s.front() == '\n'))
    s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return s;
}

// The device elements that are plain texts, and the text each fills.
struct device_element {
  std::string_view name;
  // Index into upnp_device_info::texts, taken from that struct's enum.
  int32_t text;
};
constexpr device_element device_elements[] = {
    {"modelDescription", upnp_device_info::description},
    {"friendlyName", upnp_device_info::friendly_name},
    {"manufacturer", upnp_device_info::manufacturer_name},
    {"manufacturerURL", upnp_device_info::manufacturer_url},
    {"modelName", upnp_device_info::model_name},
    {"modelNumber", upnp_device_info::model_number},
    {"modelURL", upnp_device_info::model_url},
    {"presentationURL", upnp_device_info::presentation_url},
    {"serialNumber", upnp_device_info::serial_number},
    {"deviceType", upnp_device_info::device_type},
    {"UDN", upnp_device_info::unique_device_name},
    {"UPC", upnp_device_info::upc},
};

// One tag of the document: its local name (without a namespace prefix).
struct tag {
  // A view into the scanned document, valid only as long as that text lives.
  std::string_view name;
  bool closing = false;
  bool empty = false;  // <name/>
  size_t end = 0;      // just past '>'
};

// The next element tag at or after `from`; comments, declarations and
// processing instructions are skipped. False at the end or on a tag that
// never closes.
bool next_tag(std::string_view doc, size_t from, size_t& start, tag& t) {
  for (;;) {
    start = doc.find('<', from);
    if (start == std::string_view::npos) return false;
    // Comments are tested before the search for '>', since a comment may itself hold that
    // character and ends only at its own three-character mark.
    if (doc.substr(start, 4) == "<!--") {
      const size_t close = doc.find("-->", start + 4);
      if (close == std::string_view::npos) return false;
      from = close + 3;
      continue;
    }
    const size_t close = doc.find('>', start + 1);
    if (close == std::string_view::npos) return false;
    if (doc[start + 1] == '?' || doc[start + 1] == '!') {
      from = close + 1;
      continue;
    }
    std::string_view inside = doc.substr(start + 1, close - start - 1);
    t = tag{};
    t.end = close + 1;
    if (!inside.empty() && inside.front() == '/') {
      t.closing = true;
      inside.remove_prefix(1);
    }
    // The slash goes before the name is cut, otherwise a tag without attributes would keep it in
    // its name.
    if (!inside.empty() && inside.back() == '/') {
      t.empty = true;
      inside.remove_suffix(1);
    }
    // The name is cut at the first blank before the colon is looked for, so a colon inside an
    // attribute is not taken for a prefix: u:device id="a:b" gives u:device, then device.
    const size_t name_end = inside.find_first_of(" \t\r\n");
    t.name = inside.substr(0, name_end);
    const size_t colon = t.name.find(':');
    if (colon != std::string_view::npos) t.name.remove_prefix(colon + 1);
    return true;
  }
}

// The argument many is used as a format and must take exactly one int; none and one are copied as
// plain text. A count of 3 with "Yes: %d children" gives "Yes: 3 children".
void count_text(upnp_text& out, int32_t count, const char* none, const char* one, const char* many) {
  char text[64];
  if (count == 0)
    std::snprintf(text, sizeof text, "%s", none);
  else if (count == 1)
    std::snprintf(text, sizeof text, "%s", one);
  else
    std::snprintf(text, sizeof text, many, count);
  set_text(out, text);
}

// A decimal port 1..65535 and nothing else.
bool port_value(const char* text, int32_t& port) {
  // Five characters at most keep the value within 99999, so atoi cannot overflow. Leading zeros
  // pass: "00080" is port 80.
  if (!text || !text[0] || std::strlen(text) > 5) return false;
  for (const char* c = text; *c; ++c)
    if (*c < '0' || *c > '9') return false;
  // Written before the range test, so after a false result the caller must not use port.
  port = std::atoi(text);
  return port >= 1 && port <= 65535;
}

void say(port_forwarding& p, const char* text) { std::snprintf(p.status, sizeof p.status, "%s", text); }

}  // namespace

// Walks the tags once, tracking depth below the root device. Texts are taken only from its direct
// children, so a modelName inside an embedded device cannot replace the root's. A document without
// an opening device tag leaves the whole record untouched.
void read_device_info(const char* xml, size_t size, upnp_device_info& record) {
  const std::string_view doc(xml ? xml : "", xml ? size : 0);
  size_t start = 0;
  tag t;
  size_t from = 0;
  // The description's first device element is the root device.
  for (;;) {
    if (!next_tag(doc, from, start, t)) return;
    from = t.end;
    if (!t.closing && !t.empty && t.name == "device") break;
  }
  int32_t depth = 0;  // 0: directly inside the root device
  std::string_view child;
  size_t child_text = 0;
  bool child_has_tags = false;
  std::string_view list;  // the direct child holding the current depth-1 content
  int32_t children = 0;
  int32_t services = 0;
  while (next_tag(doc, from, start, t)) {
    from = t.end;
    if (t.closing) {
      if (depth == 0) break;  // the root device's own end
      --depth;
      // The closing tag has just brought the depth back to 0, so start marks the end of the
      // child's text and child_text its beginning. A child that held other tags is a container and
      // gives no text.
      if (depth == 0 && !child_has_tags && t.name == child)
        for (const device_element& e : device_elements)
          if (e.name == child)
            set_text(record.texts[static_cast<size_t>(e.text)],
                     trimmed(doc.substr(child_text, start - child_text)));
      continue;
    }
    if (depth == 0) {
      child = t.name;
      child_text = t.end;
      child_has_tags = false;
      list = t.name;
    } else {
      child_has_tags = true;
      // Depth 1 means directly inside the list. An embedded device's own deviceList and
      // serviceList lie deeper, so their entries are not counted.
      if (depth == 1 && list == "deviceList" && t.name == "device") ++children;
      if (depth == 1 && list == "serviceList" && t.name == "service") ++services;
    }
    // A self-closing tag has no closing tag to lower the depth again, so it must not raise it.
    if (!t.empty) ++depth;
  }
  count_text(record.texts[upnp_device_info::children], children, "No: Zero children", "Yes: One child",
             "Yes: %d children");
  set_text(record.texts[upnp_device_info::has_children], children > 0 ? "Yes" : "No");
  // The description's top device is the root: it has no parent, and no
  // root above it.
  set_text(record.texts[upnp_device_info::is_root_device], "Yes");
  set_text(record.texts[upnp_device_info::parent_device], topmost);
  set_text(record.texts[upnp_device_info::root_device], topmost);
  count_text(record.texts[upnp_device_info::services], services, "No: Zero services", "Yes: One service",
             "Yes: %d services");
}

bool port_forwarding::discover_gateway() {
  // The description is read into a copy, which replaces device_info only once the gateway is open.
  // A property the new description lacks keeps its earlier text.
  upnp_device_info info = device_info;
  // Whatever was found before is forgotten by this search: the flag says
  // whether a gateway is open now, and while it is clear the next query
  // searches again.
  gateway_found = false;
  if (gateway_url[0]) {
    if (!gateway.open(gateway_url)) {
      say(*this, "The router does not answer");
      return false;
    }
  } else {
    const upnp_gateway::search found = gateway.discover(discovery_ms);
    if (found == upnp_gateway::search::failed) {
      say(*this, "The network cannot be searched for a router");
      return false;
    }
    // A search that finds nothing is still a search done.
    if (found == upnp_gateway::search::nothing_found) {
      say(*this, "No router found");
      return true;
    }
  }
  std::string description;
  // An unreadable description does not fail the discovery: the gateway can still map ports, and
  // the former texts stay.
  if (gateway.read_description(description)) read_device_info(description.data(), description.size(), info);
  if (gateway.lan_address()[0]) std::snprintf(local_ip, sizeof local_ip, "%s", gateway.lan_address());
  device_info = info;
  gateway_found = true;
  return true;
}

bool port_forwarding::list_mappings() {
  // Returns before the list is cleared, so the mappings from an earlier call survive a closed
  // gateway.
  if (!gateway.is_open()) {
    say(*this, "No router found");
    return false;
  }
  char external[port_mapping_text_size] = {};
  gateway.external_address(external, sizeof external);
  mappings.clear();
  for (int32_t i = 0; i < port_mapping_capacity; ++i) {
    upnp_mapping_entry entry;
    // Entries are asked for by index from 0, and the first one refused ends the list; the capacity
    // bounds the loop whatever the gateway answers.
    if (!gateway.mapping(i, entry)) break;
    upnp_port_mapping m;
    set_text(m.texts[upnp_port_mapping::external_ip], external);
    set_text(m.texts[upnp_port_mapping::external_port], entry.external_port);
    set_text(m.texts[upnp_port_mapping::internal_port], entry.internal_port);
    set_text(m.texts[upnp_port_mapping::protocol], entry.protocol);
    set_text(m.texts[upnp_port_mapping::internal_client], entry.internal_client);
    set_text(m.texts[upnp_port_mapping::enabled], entry.enabled ? "Yes" : "No");
    set_text(m.texts[upnp_port_mapping::description], entry.description);
    // The copy below takes the full size of external_ip from a upnp_text, so the two sizes must
    // stay equal.
    static_assert(sizeof external_ip == sizeof(upnp_text));
    std::memcpy(external_ip, m.texts[upnp_port_mapping::external_ip].data(), sizeof external_ip);
    mappings.push_back(m);
  }
  // Set for an empty list too: it tells that the gateway was asked, not that it has mappings.
  mappings_listed = true;
  return true;
}

bool port_forwarding::ready_to_map() {
  if (!gateway.is_open() || !local_ip[0]) discover_gateway();
  // The state is tested again instead of discovery's result, because a search that finds no router
  // also returns true.
  if (gateway.is_open() && local_ip[0]) return true;
  if (!status[0]) say(*this, "No router found");
  return false;
}

bool port_forwarding::add_mapping(const char* external_port, const char* protocol, const char* internal_port,
                                  const char* description) {
  int32_t external = 0;
  int32_t internal = 0;
  // Checked before ready_to_map, so a mistyped port is refused without a network search that may
  // take seconds.
  if (!port_value(external_port, external) || !port_value(internal_port, internal)) {
    say(*this, "A port is a number from 1 to 65535");
    return false;
  }
  if (!ready_to_map()) return false;
  if (gateway.add_mapping(external, protocol, internal, local_ip, description)) return true;
  say(*this, "The router refused the forwarding");
  return false;
}

bool port_forwarding::remove_mapping(const char* external_port, const char* protocol) {
  int32_t external = 0;
  if (!port_value(external_port, external)) {
    say(*this, "A port is a number from 1 to 65535");
    return false;
  }
  if (!ready_to_map()) return false;
  return gateway.delete_mapping(external, protocol);
}
