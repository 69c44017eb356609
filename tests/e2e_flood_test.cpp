// A caller who floods the menu with keys it does not wait to see answered:
// a refused key with another refused key behind it is answered without the
// menu drawn again, and the caller's screen ends as every key's answer would
// have left it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ostream>
#include <string>
#include <string_view>

#include "tests/support/door_harness.h"
#include "tests/support/game_support.h"
#include "tests/support/pty_door.h"

namespace {

using namespace std::string_view_literals;

constexpr const char* kMenu = "(B)et (I)nstructions (H)igh Scores (R)edraw Screen (Q)uit Game:";

// Bytes out for each byte of keys, at most. A refused key answered without
// the menu sends its line break (2), the removal of its echo (21) and the
// cursor's and colour's move back to the menu's end (19): 42 bytes for an
// Enter, the worst case (one byte on a serial line); a character and its
// Enter, with a NUL (3 bytes), get 104. The menu drawn again was another 460.
constexpr size_t kOutPerByte = 48;
// What the bet's prompt and a redraw or two may add to the answers.
constexpr size_t kSlack = 8192;

bool AtMenu(const Screen& s) { return s.RowText(22).find(kMenu) != std::string::npos; }

std::string Rows(const Screen& s) {
  std::string rows;
  for (int r = 1; r <= 23; ++r) rows += s.RowText(r) + "\n";
  return rows;
}

struct Flood {
  const char* name;
  PtyDoor::Line line;
  std::string_view keys;  // one round of the flood
  const char* output = "exact";
};

void PrintTo(const Flood& flood, std::ostream* out) { *out << flood.name; }

class EndToEndFlood : public ::testing::TestWithParam<Flood> {};

TEST_P(EndToEndFlood, AKeyFloodAtTheMenuGetsBoundedBytesPerKeyAndTheMenuAfterIt) {
  const Flood& flood = GetParam();
  DoorHarness files;
  CopyDisplayFiles(files);
  files.WriteFile("DOOR.SYS", DoorHarness::JoinLines(DoorHarness::DoorSysLines()));
  PtyDoor::Options options =
      PtyDoor::For(files.Path(""), files.WriteConfig(files.Path("DOOR.SYS")), flood.line);
  options.env.push_back(std::string("ZELKVON_OUTPUT=") + flood.output);
  PtyDoor run(options);
  ASSERT_TRUE(run.WaitUntil([&] { return AtMenu(PaintCallerScreen(run.received())); }, 20))
      << run.received();
  const Screen before = PaintCallerScreen(run.received());
  const size_t outBefore = run.received().size();

  // 256 KiB of keys, written as fast as the line takes them, and whatever
  // the door sends read all the while.
  std::string round;
  while (round.size() < 4096) round += flood.keys;
  const size_t rounds = 64;
  const int fd = run.LineFd();
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  size_t sent = 0;
  for (size_t written = 0; sent < rounds * round.size();) {
    pollfd p{fd, POLLIN | POLLOUT, 0};
    ASSERT_GT(poll(&p, 1, 10000), 0) << "the door neither reads nor sends";
    if (p.revents & POLLIN) run.Drain();
    if (!(p.revents & POLLOUT)) continue;
    const ssize_t n = write(fd, round.data() + written, round.size() - written);
    if (n < 0) {
      ASSERT_TRUE(errno == EAGAIN || errno == EINTR) << errno;
      continue;
    }
    sent += static_cast<size_t>(n);
    written = (written + static_cast<size_t>(n)) % round.size();
  }
  // A bet after the flood: once its prompt shows, every key before it was
  // answered. Had each of those keys the menu drawn again (about 460
  // bytes), the answers would be ten times the bound.
  run.Send("b");
  bool over = false;
  // Looked for in the bytes, not painted each time: the answers run to
  // megabytes. Its word comes whole in diff output too.
  size_t lookFrom = outBefore;
  ASSERT_TRUE(run.WaitUntil(
      [&] {
        over = run.received().size() - outBefore > kOutPerByte * sent + kSlack;
        const bool asked = run.received().find("Wager:", lookFrom) != std::string::npos;
        lookFrom =
            std::max(lookFrom, run.received().size() - std::min<size_t>(run.received().size(), 8));
        return over || asked;
      },
      60))
      << Rows(PaintCallerScreen(run.received()));
  ASSERT_FALSE(over) << run.received().size() - outBefore << " bytes out for " << sent
                     << " bytes of keys";
  // The screen is the menu's, as every one of those redraws left it.
  const Screen after = PaintCallerScreen(run.received());
  ASSERT_NE(after.RowText(20).find("Amount of Wager:"), std::string::npos) << Rows(after);
  for (int row = 1; row <= 23; ++row) {
    if (row != 20) {
      EXPECT_EQ(after.RowText(row), before.RowText(row)) << row;
    }
  }
  run.Send("10");
  ASSERT_TRUE(run.WaitUntil(
      [&] {
        return PaintCallerScreen(run.received()).RowText(18).find("Hands Played: 1") !=
               std::string::npos;
      },
      20));
  ASSERT_TRUE(run.WaitUntil([&] { return AtMenu(PaintCallerScreen(run.received())); }, 20));
  run.Send("qn");
  EXPECT_EQ(run.WaitExit(20), 0);
}

INSTANTIATE_TEST_SUITE_P(Lines, EndToEndFlood,
                         ::testing::Values(
                             // CR NUL is a telnet client's Enter on a socket.
                             Flood{"Telnet", PtyDoor::Line::kSocket, "\r\0"sv},
                             Flood{"Serial", PtyDoor::Line::kCom1Device, "\r"sv},
                             Flood{"SerialCrNul", PtyDoor::Line::kCom1Device, "x\r\0"sv},
                             Flood{"SerialDiff", PtyDoor::Line::kCom1Device, "\r"sv, "diff"}),
                         [](const auto& run) { return std::string(run.param.name); });

}  // namespace
