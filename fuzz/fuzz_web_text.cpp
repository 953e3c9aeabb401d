// Downloaded text: the bytes are the body of a fetched page, reduced to plain
// text into buffers of the sizes the program uses and a small one that cuts
// the page, directly and as the body of a polled reply.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/utilities.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* page = reinterpret_cast<const char*>(data);
  // The paragraph limit comes from the input too, so that every limit is met.
  const int limit = size > 0 ? static_cast<int>(data[0] % 16) - 1 : 5;
  for (int buffer_size : {1, 17, 4096}) {
    std::vector<char> buffer(static_cast<size_t>(buffer_size));
    utilities::web_page_to_text(page, size, buffer.data(), buffer_size, limit);
  }
  // The start screen's news: the body of a polled reply into its 5000 bytes.
  http_response reply;
  reply.body.assign(page, size);
  std::vector<char> news(5000);
  utilities::web_reply_to_text(reply, news.data(), static_cast<int>(news.size()), limit);
  return 0;
}
