// The caller's line as the door reads and writes it: stray cursor reports,
// the caller's character set, the auto probe, and telnet on a socket.
#include <gtest/gtest.h>

#include <string>

#include "frame/display.h"
#include "frame/input.h"
#include "runtime/port.h"
#include "startup/door_init.h"
#include "state/door_state.h"
#include "tests/support/door_harness.h"
#include "tests/support/game_support.h"
#include "tests/support/scoped_env.h"
#include "tests/support/text.h"

namespace {

using namespace std::string_literals;

// The standard remote caller after start-up (ANSI on), with the settings
// given; one per test or table row.
class Line {
 public:
  explicit Line(const char* charset = nullptr, const char* telnet = nullptr, bool socket = false) {
    ScopedEnv set("ZELKVON_CHARSET", charset);
    ScopedEnv strip("ZELKVON_TELNET", telnet);
    h.port.socket = socket;
    h.PrepareCaller(true);
    started = !h.Run(DoorInit);
    door.ansiOn = -1;
  }
  // DetectAnsi as the game calls it, ANSI off until an answer.
  bool Detect() {
    door.ansiOn = 0;
    return h.Run(DetectAnsi);
  }
  bool Read(int maxLen, int timeLimit) {
    return h.Run([&] { GetInput(maxLen, timeLimit); });
  }
  void Show(const std::string& text) {
    ASSERT_FALSE(h.Run([&] { Display(text, 15, 0, 0, 0, 1, 1, 0, 0, 0); }));
  }
  DoorHarness h;
  bool started = false;
};

TEST(CallerLine, ALateCursorReportIsNeverAKey) {
  struct Case {
    const char* name;
    std::vector<std::string> pieces;  // one per wait of the door
  } cases[] = {
      {"whole", {"\x1b[8;1R", "q"}},
      {"split over three reads", {"\x1b[8;", "1", "R", "q"}},
      {"right before the key", {"\x1b[24;80Rq"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Line line;
    ASSERT_TRUE(line.started);
    door.curRow = 22;
    door.curCol = 1;
    line.h.port.sent.clear();
    for (const std::string& piece : c.pieces) line.h.Caller(piece);
    ASSERT_FALSE(line.Read(1, 120));
    EXPECT_EQ(door.inputText, "q");
    EXPECT_EQ(line.h.port.sent.find('R'), std::string::npos) << "nothing of the report is echoed";
  }
}

TEST(CallerLine, AReportAfterTheQuerysWindowDoesNotRedraw) {
  // The slow link: the answer comes after the 2 seconds.
  Line line;
  ASSERT_TRUE(line.started);
  ASSERT_FALSE(line.Detect());
  EXPECT_EQ(door.ansiOn, 0);
  line.h.Caller("\x1b[1;").Caller("1R").Caller("b");
  ASSERT_FALSE(line.Read(1, 120));
  EXPECT_EQ(door.inputText, "b");
}

TEST(CallerLine, TheQueryItselfStillSeesTheAnswer) {
  Line line;
  ASSERT_TRUE(line.started);
  line.h.port.answerCursorQuery = true;
  line.h.port.sent.clear();
  ASSERT_FALSE(line.Detect());
  EXPECT_EQ(door.ansiOn, -1);
  EXPECT_EQ(line.h.port.sent, "\x1b[6n");  // a CP437 caller gets the query alone
  EXPECT_FALSE(PortInputPending());
}

TEST(CallerLine, Utf8CallersGetGlyphsAsUtf8) {
  Line line("utf8");
  ASSERT_TRUE(line.started);
  line.h.port.sent.clear();
  line.Show("\xDB\xC9\xCD");
  EXPECT_NE(line.h.port.sent.find("\xE2\x96\x88\xE2\x95\x94\xE2\x95\x90"), std::string::npos)
      << line.h.port.sent;
  EXPECT_EQ(line.h.port.sent.find("\x1b[1;1f\x1b[1;37;40m"), 0u) << "escape sequences go unchanged";
  EXPECT_EQ(line.h.screen().At(1, 1).ch, 0xDB) << "the local screen holds CP437 as ever";
}

TEST(CallerLine, Cp437CallersGetTheBytesUnchanged) {
  Line line;
  ASSERT_TRUE(line.started);
  line.h.port.sent.clear();
  line.Show("\xDB\xC9\xCD\xFF");
  EXPECT_EQ(line.h.port.sent, "\x1b[1;1f\x1b[1;37;40m\xDB\xC9\xCD\xFF"s + '\0');
}

TEST(CallerLine, AutoProbesOnceAndWipesTheProbe) {
  struct Case {
    const char* name;
    bool answers;
    bool utf8Terminal;
    bool utf8;
  } cases[] = {
      {"UTF-8 terminal", true, true, true},
      {"CP437 terminal", true, false, false},
      {"terminal that never answers", false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Line line("auto");
    ASSERT_TRUE(line.started);
    line.h.port.answerCursorQuery = c.answers;
    line.h.port.utf8Terminal = c.utf8Terminal;
    line.h.port.sent.clear();
    const double before = line.h.clock.Monotonic();
    ASSERT_FALSE(line.Detect());
    EXPECT_DOUBLE_EQ(line.h.clock.Monotonic() - before, 2.0)
        << "the probe takes the query's own 2 seconds";
    EXPECT_EQ(PortCharset(), c.utf8 ? Charset::kUtf8 : Charset::kCp437);
    EXPECT_EQ(door.ansiOn, c.answers ? -1 : 0);
    const std::string probe = "\x1b[6n\xC3\xA9\x1b[6n";
    EXPECT_EQ(line.h.port.sent, c.answers ? probe + "\x1b[1;1H\x1b[K" : probe);
    EXPECT_FALSE(PortInputPending()) << "no answer is left for the menu";
    // Asked again (Redraw), the door queries as a CP437 door always has.
    line.h.port.sent.clear();
    ASSERT_FALSE(line.Detect());
    EXPECT_EQ(line.h.port.sent, "\x1b[6n");
  }
}

TEST(CallerLine, TelnetOnASocketLine) {
  Line line(nullptr, nullptr, true);
  ASSERT_TRUE(line.started);
  const std::string offer = "\xFF\xFB\x01\xFF\xFB\x03\xFF\xFB\x00\xFF\xFD\x00"s;
  ASSERT_FALSE(line.h.port.writes.empty());
  EXPECT_EQ(line.h.port.writes[0], offer);
  line.h.port.sent.clear();
  // A question split across reads is answered; Enter comes as CR NUL.
  line.h.Caller("\xFF\xFD")
      .Caller(
          "\x18"
          "b")
      .Caller("\r"s + '\0');
  ASSERT_FALSE(line.Read(0, 120));
  EXPECT_EQ(door.inputText, "b");
  EXPECT_NE(line.h.port.sent.find("\xFF\xFC\x18"), std::string::npos);
  line.h.port.sent.clear();
  line.Show("\xFF");
  EXPECT_NE(line.h.port.sent.find("\xFF\xFF"), std::string::npos) << "byte 255 doubled";
}

TEST(CallerLine, NoTelnetWhereTheBoardStrippedItOrOnOtherLines) {
  for (const bool socket : {true, false}) {
    SCOPED_TRACE(socket ? "ZELKVON_TELNET=0 on a socket" : "a pseudo-terminal");
    Line line(nullptr, socket ? "0" : nullptr, socket);
    ASSERT_TRUE(line.started);
    EXPECT_EQ(line.h.port.sent.find('\xFF'), std::string::npos);
    line.h.port.sent.clear();
    line.Show("\xFF");
    EXPECT_EQ(line.h.port.sent.find("\xFF\xFF"), std::string::npos);
  }
}

}  // namespace

namespace {

// A whole call that quits at the first menu; `atMenu` arrives there first.
std::string CallQuittingAtTheMenu(const std::string& atMenu) {
  DoorHarness h;
  CopyDisplayFiles(h);
  h.PrepareCaller(true);
  if (!atMenu.empty()) h.Caller(atMenu);
  h.Caller("q").Caller("n");
  EXPECT_TRUE(h.RunDoor(h.Path("ZELKVON.CFG")));
  EXPECT_FALSE(h.Exists("JAMBIK.ERR"));
  return h.port.sent;
}

}  // namespace

TEST(CallerLine, ASlowLinksAnswerAtTheMenuRedrawsNothing) {
  // The terminal's answer to the start-up query comes after its 2 seconds,
  // while the menu waits: its R is not the Redraw key.
  const std::string plain = CallQuittingAtTheMenu("");
  const std::string slow = CallQuittingAtTheMenu("\x1b[8;1R");
  EXPECT_EQ(Occurrences(slow, "\x1b[6n"), Occurrences(plain, "\x1b[6n"));
  EXPECT_EQ(Occurrences(slow, "uit Game: "), 1u);
  EXPECT_EQ(slow, plain);
}
