// The key decoder fed whatever a terminal (or line noise) sends.
#include "term/keys.h"
#include "tests/fuzz/fuzz_target.h"

ZV_FUZZ_TARGET(Keys) {
  KeyDecoder decoder;
  std::vector<PcKey> keys;
  // Fed in two pieces, as bytes arrive from a terminal.
  const size_t half = size / 2;
  decoder.Feed(std::string_view(reinterpret_cast<const char*>(data), half), keys);
  decoder.Feed(std::string_view(reinterpret_cast<const char*>(data) + half, size - half), keys);
  decoder.Flush(keys);
  ZV_FUZZ_CHECK(!decoder.Pending());
  for (const PcKey& key : keys) {
    const std::string code = key.Code();
    ZV_FUZZ_CHECK(code.size() == (key.Extended() ? 2u : 1u));
  }
  return 0;
}
