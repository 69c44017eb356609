// What a door's console socket could carry, broken or hostile: the stream
// is split into messages, screens are applied and drawn at some terminal
// size, keys and listings decoded. Nothing may crash, and the bytes drawn
// for the terminal hold no control byte but ESC starting a sequence and BEL.
#include "console/console_wire.h"
#include "term/console_view.h"
#include "tests/fuzz/fuzz_target.h"

ZV_FUZZ_TARGET(ConsoleWire) {
  if (size < 2) return 0;
  // The first two bytes pick the terminal's size.
  const TermSize termSize{1 + data[0] % 40, 1 + data[1] % 120};
  const std::string_view stream(reinterpret_cast<const char*>(data) + 2, size - 2);
  wire::Reader reader;
  Screen mirror;
  ConsoleView view;
  view.SetSize(termSize);
  const size_t third = stream.size() / 3;
  for (const std::string_view piece :
       {stream.substr(0, third), stream.substr(third, third), stream.substr(2 * third)}) {
    if (!reader.Feed(piece)) ZV_FUZZ_CHECK(reader.Broken());
    wire::Message m;
    while (reader.Next(m)) {
      ZV_FUZZ_CHECK(m.payload.size() <= wire::kMaxPayload);
      if (m.type == wire::Type::kScreen) {
        const Screen before = mirror;
        if (!wire::ApplyScreen(m.payload, mirror)) ZV_FUZZ_CHECK(mirror == before);
        const std::string drawn = view.Draw(mirror);
        for (size_t i = 0; i < drawn.size(); ++i) {
          const auto b = static_cast<unsigned char>(drawn[i]);
          ZV_FUZZ_CHECK(b >= 0x20 || b == 7 ||
                        (b == 0x1B && i + 1 < drawn.size() && drawn[i + 1] == '['));
          ZV_FUZZ_CHECK(b != 0x7F);
        }
      } else if (m.type == wire::Type::kKeys) {
        std::vector<PcKey> keys;
        ZV_FUZZ_CHECK(wire::DecodeKeys(m.payload, keys) == (m.payload.size() % 3 == 0));
      } else if (m.type == wire::Type::kInfo) {
        wire::Info info;
        if (wire::DecodeInfo(m.payload, info)) {
          wire::Info again;
          ZV_FUZZ_CHECK(wire::DecodeInfo(wire::EncodeInfo(info), again) && again == info);
        }
      }
    }
  }
  return 0;
}
