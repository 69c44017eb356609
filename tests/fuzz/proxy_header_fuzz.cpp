// A PROXY protocol header (either version) as a broken or hostile balancer
// could send it: no crash, no header longer than its version allows, and a
// header taken is one on its own, whatever followed it.
#include "server/proxy_header.h"
#include "tests/fuzz/fuzz_target.h"

ZV_FUZZ_TARGET(ProxyHeader) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  ProxyHeader header;
  size_t used = 0;
  const HandshakeState state = ParseProxyHeader(bytes, header, used);
  if (state == HandshakeState::kMore) {
    ZV_FUZZ_CHECK(size < kProxyV2Limit);
    return 0;
  }
  if (state == HandshakeState::kBad) return 0;
  ZV_FUZZ_CHECK(used > 0 && used <= size && used <= kProxyV2Limit);
  if (bytes[0] == 'P') ZV_FUZZ_CHECK(used <= kProxyV1Limit);
  ProxyHeader again;
  size_t usedAgain = 0;
  ZV_FUZZ_CHECK(ParseProxyHeader(bytes.substr(0, used), again, usedAgain) == HandshakeState::kDone);
  ZV_FUZZ_CHECK(usedAgain == used && again.local == header.local);
  if (!header.local)
    ZV_FUZZ_CHECK(again.source.address == header.source.address &&
                  again.source.port == header.source.port);
  return 0;
}
