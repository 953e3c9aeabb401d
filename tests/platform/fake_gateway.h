/*
 * Lets port mapping code run against a router that lives inside the test program. One background
 * thread takes connections in turn: it collects a whole request, turns it into a status and a
 * body, sends the reply and closes the connection. A client first fetches the description, finds
 * the control path in it and then posts its actions there. The mapping table is shared between
 * that thread and the test, so both reach it under one mutex, while the request count and the stop
 * flag are atomics.
 */
#pragma once
// A fake Internet gateway on 127.0.0.1 for tests: it serves a root
// description and answers the four SOAP actions of a WAN IP connection
// (GetExternalIPAddress, GetGenericPortMappingEntry, AddPortMapping,
// DeletePortMapping) over a mapping table of its own. The serving thread is
// stopped and joined by the destructor.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "loopback_http_server.h"

class fake_gateway {
 public:
  // All fields stay the text that came in, ports included, so "080" and "80" would be different
  // ports. They go back into replies without XML escaping.
  struct mapping {
    std::string external_port, protocol, internal_port, client, description;
  };

  // The root device's own elements, inserted before its lists.
  explicit fake_gateway(std::string device_elements = default_elements(), std::string external = "203.0.113.7")
      : device_elements_(std::move(device_elements)), external_(std::move(external)) {
    // The port is written before the thread starts and only read afterwards, so it needs no lock.
    // When no socket could be made, no thread runs and the port stays 0.
    listener_ = loopback_http_server::listen_on_loopback(port_);
    if (listener_ >= 0) thread_ = std::thread([this] { serve(); });
  }
  ~fake_gateway() {
    // The flag has to come before the join, as it is what ends the serving loop. The listener is
    // closed last, so the thread never polls a closed descriptor.
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (listener_ >= 0) ::close(listener_);
  }

  static std::string default_elements() {
    return "<deviceType>urn:schemas-upnp-org:device:InternetGatewayDevice:1</deviceType>"
           "<friendlyName>Harbour Router</friendlyName><manufacturer>Quay &amp; Co</manufacturer>"
           "<manufacturerURL>http://quay.example/</manufacturerURL>"
           "<modelDescription>Test gateway</modelDescription><modelName>QR-1</modelName>"
           "<modelNumber>7</modelNumber><modelURL>http://quay.example/qr1</modelURL>"
           "<serialNumber>0042</serialNumber><UDN>uuid:0000-1</UDN>"
           "<presentationURL>http://127.0.0.1/</presentationURL>";
  }

  std::string root_url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/root.xml"; }
  // Returns a copy, so the test can look through it while the thread goes on changing the table.
  std::vector<mapping> mappings() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return mappings_;
  }
  // Appends without looking for an equal port and protocol, unlike the AddPortMapping action.
  void add(mapping m) {
    std::lock_guard<std::mutex> lock(mutex_);
    mappings_.push_back(std::move(m));
  }
  // Counts each POST to the control path, also those answered with a fault.
  int soap_count() const { return soap_.load(); }

 private:
  std::string description() const {
    // The WAN IP connection sits two device levels below the root, so a client has to descend
    // through the nested lists to find /ipc. The control paths of the other two services get a
    // 404.
    return "<?xml version=\"1.0\"?>\r\n<root xmlns=\"urn:schemas-upnp-org:device-1-0\">"
           "<specVersion><major>1</major><minor>0</minor></specVersion><device>" +
           device_elements_ +
           "<serviceList><service><serviceType>urn:schemas-upnp-org:service:Layer3Forwarding:1</serviceType>"
           "<serviceId>urn:upnp-org:serviceId:L3Forwarding1</serviceId><controlURL>/l3f</controlURL>"
           "<eventSubURL>/l3fe</eventSubURL><SCPDURL>/l3f.xml</SCPDURL></service></serviceList>"
           "<deviceList><device><deviceType>urn:schemas-upnp-org:device:WANDevice:1</deviceType>"
           "<friendlyName>WAN side</friendlyName><serviceList><service>"
           "<serviceType>urn:schemas-upnp-org:service:WANCommonInterfaceConfig:1</serviceType>"
           "<serviceId>urn:upnp-org:serviceId:WANCommonIFC1</serviceId><controlURL>/cif</controlURL>"
           "<eventSubURL>/cife</eventSubURL><SCPDURL>/cif.xml</SCPDURL></service></serviceList>"
           "<deviceList><device><deviceType>urn:schemas-upnp-org:device:WANConnectionDevice:1</deviceType>"
           "<friendlyName>WAN connection</friendlyName><serviceList><service>"
           "<serviceType>urn:schemas-upnp-org:service:WANIPConnection:1</serviceType>"
           "<serviceId>urn:upnp-org:serviceId:WANIPConn1</serviceId><controlURL>/ipc</controlURL>"
           "<eventSubURL>/ipce</eventSubURL><SCPDURL>/ipc.xml</SCPDURL></service></serviceList>"
           "</device></deviceList></device></deviceList></device></root>";
  }

  // Finds the text between a plain opening tag and its closing tag. For NewProtocol the text
  // starts 11 + 2 characters after the opening bracket. A missing element and an empty one both
  // give "", a tag with attributes is not matched, and entities are not decoded.
  static std::string value(const std::string& body, const std::string& name) {
    const size_t start = body.find("<" + name + ">");
    if (start == std::string::npos) return "";
    const size_t from = start + name.size() + 2;
    const size_t end = body.find("</" + name + ">", from);
    return end == std::string::npos ? "" : body.substr(from, end - from);
  }

  static std::string envelope(const std::string& inside) {
    return "<?xml version=\"1.0\"?>\r\n<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
           "s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"><s:Body>" +
           inside + "</s:Body></s:Envelope>";
  }
  static std::string response(const std::string& action, const std::string& fields) {
    return envelope("<u:" + action + "Response xmlns:u=\"urn:schemas-upnp-org:service:WANIPConnection:1\">" +
                    fields + "</u:" + action + "Response>");
  }
  static std::string fault(int code) {
    return envelope("<s:Fault><faultcode>s:Client</faultcode><faultstring>UPnPError</faultstring><detail>"
                    "<UPnPError xmlns=\"urn:schemas-upnp-org:control-1-0\"><errorCode>" +
                    std::to_string(code) + "</errorCode><errorDescription>x</errorDescription></UPnPError>"
                    "</detail></s:Fault>");
  }

  // The reply to one request: status and body.
  std::pair<int, std::string> handle(const std::string& head, const std::string& body) {
    // rfind from position 0 tests only the start of the head, and the space after the path keeps
    // longer paths from matching.
    if (head.rfind("GET /root.xml ", 0) == 0) return {200, description()};
    if (head.rfind("POST /ipc ", 0) != 0) return {404, "missing"};
    ++soap_;
    // Held until the reply is built, so the test sees the table either before or after an action.
    std::lock_guard<std::mutex> lock(mutex_);
    // The action is recognised by its name in the body; the SOAPAction header is not consulted.
    if (body.find("GetExternalIPAddress") != std::string::npos)
      return {200, response("GetExternalIPAddress", "<NewExternalIPAddress>" + external_ + "</NewExternalIPAddress>")};
    if (body.find("GetGenericPortMappingEntry") != std::string::npos) {
      // A missing index reads as 0, and a negative one turns into a huge number that the next
      // check refuses. With two mappings, 0 and 1 are answered and 2 gets fault 713, which tells a
      // client walking the table that it has reached the end.
      const size_t index = static_cast<size_t>(std::atoi(value(body, "NewPortMappingIndex").c_str()));
      if (index >= mappings_.size()) return {500, fault(713)};
      const mapping& m = mappings_[index];
      return {200, response("GetGenericPortMappingEntry",
                            "<NewRemoteHost></NewRemoteHost><NewExternalPort>" + m.external_port +
                                "</NewExternalPort><NewProtocol>" + m.protocol + "</NewProtocol><NewInternalPort>" +
                                m.internal_port + "</NewInternalPort><NewInternalClient>" + m.client +
                                "</NewInternalClient><NewEnabled>1</NewEnabled><NewPortMappingDescription>" +
                                m.description + "</NewPortMappingDescription><NewLeaseDuration>0</NewLeaseDuration>")};
    }
    if (body.find("AddPortMapping") != std::string::npos) {
      mapping m{value(body, "NewExternalPort"), value(body, "NewProtocol"), value(body, "NewInternalPort"),
                value(body, "NewInternalClient"), value(body, "NewPortMappingDescription")};
      // Port and protocol together are the key: 7000 UDP and 7000 TCP are two entries. A repeated
      // key is overwritten in place, even for another client address, and keeps its index.
      for (mapping& old : mappings_)
        if (old.external_port == m.external_port && old.protocol == m.protocol) {
          old = m;
          return {200, response("AddPortMapping", "")};
        }
      mappings_.push_back(m);
      return {200, response("AddPortMapping", "")};
    }
    if (body.find("DeletePortMapping") != std::string::npos) {
      const std::string port = value(body, "NewExternalPort");
      const std::string protocol = value(body, "NewProtocol");
      for (size_t i = 0; i < mappings_.size(); ++i)
        if (mappings_[i].external_port == port && mappings_[i].protocol == protocol) {
          // Later entries move down by one, so after deleting index 0 the former index 1 is found
          // at 0.
          mappings_.erase(mappings_.begin() + static_cast<long>(i));
          return {200, response("DeletePortMapping", "")};
        }
      return {500, fault(714)};
    }
    return {500, fault(401)};
  }

  void serve() {
    while (!stop_) {
      pollfd waiting{listener_, POLLIN, 0};
      // The short timeout brings the loop back to the stop flag when nobody connects.
      if (::poll(&waiting, 1, 20) <= 0) continue;
      const int client = ::accept(listener_, nullptr, nullptr);
      if (client < 0) continue;
      answer(client);
      ::close(client);
    }
  }

  // Reads the head and then the body its Content-Length announces.
  void answer(int client) {
    std::string request;
    char chunk[2048];
    size_t head_end = std::string::npos;
    size_t wanted = 0;
    for (;;) {
      if (stop_) return;
      if (head_end == std::string::npos) {
        head_end = request.find("\r\n\r\n");
        if (head_end != std::string::npos) {
          const size_t at = request.find("Content-Length:");
          // 15 is the length of "Content-Length:". A match beyond the head belongs to the body and
          // is ignored, and without the header the length is 0. With the head ending at 200 and a
          // length of 300, 504 bytes are wanted.
          const size_t length = at == std::string::npos || at > head_end ? 0 : std::strtoul(request.c_str() + at + 15, nullptr, 10);
          wanted = head_end + 4 + length;
        }
      }
      if (head_end != std::string::npos && request.size() >= wanted) break;
      // An oversized request is dropped without a reply.
      if (request.size() > 65536) return;
      pollfd waiting{client, POLLIN, 0};
      const int ready = ::poll(&waiting, 1, 20);
      if (ready == 0) continue;
      if (ready < 0) return;
      const ssize_t n = ::recv(client, chunk, sizeof chunk, 0);
      // The client closed or failed before its request was complete, so there is nothing to
      // answer.
      if (n <= 0) return;
      request.append(chunk, static_cast<size_t>(n));
    }
    const auto [status, body] = handle(request.substr(0, head_end), request.substr(head_end + 4));
    const std::string reply = "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Type: text/xml\r\nContent-Length: " +
                              std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    size_t sent = 0;
    while (sent < reply.size()) {
      // A send may take only part of the reply, hence the loop. MSG_NOSIGNAL turns a client that
      // has already gone into an error return instead of a SIGPIPE that would end the test
      // program.
      const ssize_t n = ::send(client, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return;
      sent += static_cast<size_t>(n);
    }
  }

  std::string device_elements_;
  std::string external_;
  std::vector<mapping> mappings_;
  // Mutable so that the const mappings() can lock it.
  mutable std::mutex mutex_;
  std::atomic<int> soap_{0};
  std::atomic<bool> stop_{false};
  int listener_ = -1;
  int port_ = 0;
  std::thread thread_;
};
