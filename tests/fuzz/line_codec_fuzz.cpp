// What a caller's socket may carry, through telnet, UTF-8 and the report
// filter: the result never depends on how the reads were cut.
#include <algorithm>
#include <string>
#include <string_view>

#include "term/line_codec.h"
#include "tests/fuzz/fuzz_target.h"

namespace {

struct Result {
  std::string in;
  std::string reply;
};

Result Run(std::string_view bytes, size_t piece) {
  LineCodec codec;
  codec.StartTelnet();
  codec.utf8 = true;
  Result r;
  while (!bytes.empty()) {
    const size_t n = std::min(piece, bytes.size());
    codec.Receive(bytes.substr(0, n), r.in, r.reply);
    bytes.remove_prefix(n);
  }
  return r;
}

}  // namespace

ZV_FUZZ_TARGET(LineCodec) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const Result whole = Run(bytes, bytes.size() + 1);
  const Result single = Run(bytes, 1);
  ZV_FUZZ_CHECK(whole.in == single.in);
  ZV_FUZZ_CHECK(whole.reply == single.reply);
  // Answers are whole three-byte negotiations, never data.
  ZV_FUZZ_CHECK(whole.reply.size() % 3 == 0);
  for (size_t i = 0; i < whole.reply.size(); i += 3) {
    ZV_FUZZ_CHECK(static_cast<unsigned char>(whole.reply[i]) == 255);
    ZV_FUZZ_CHECK(static_cast<unsigned char>(whole.reply[i + 1]) >= 251);
  }
  return 0;
}
