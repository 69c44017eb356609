// The display files that come with the door, shown by the door itself: on
// the local screen and on the caller's terminal they paint the table and
// leave the places the game writes to blank, within 79 columns and 23 rows,
// and never stop for a page pause.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bulletin/show_file.h"
#include "startup/door_init.h"
#include "state/door_state.h"
#include "tests/support/door_harness.h"
#include "tests/support/game_support.h"

namespace {

struct Area {
  const char* name;
  int top, left, bottom, right;
};
// Where the game writes its own texts on the table.
constexpr Area kFreeAreas[] = {
    {"caption", 2, 32, 2, 39}, {"statistics", 15, 55, 19, 77}, {"outcome", 18, 38, 18, 44},
    {"wager", 20, 1, 21, 33},  {"menu", 22, 1, 22, 65},        {"row 23", 23, 1, 23, 80},
};
constexpr Area kCardFace = {"card face", 4, 30, 10, 41};

// Every cell of the area blank, in `background`.
void ExpectBlank(const Screen& screen, const Area& area, int background) {
  SCOPED_TRACE(area.name);
  for (int r = area.top; r <= area.bottom; ++r) {
    for (int c = area.left; c <= area.right; ++c) {
      const Cell& cell = screen.At(r, c);
      ASSERT_EQ(cell.ch, ' ') << "row " << r << " col " << c;
      ASSERT_EQ(cell.attr >> 4 & 7, background) << "row " << r << " col " << c;
    }
  }
}

struct Case {
  const char* file;
  bool ansi;  // for a caller with graphics
  bool table;
};
constexpr Case kFiles[] = {
    {"ZELKVON.ANS", true, true},
    {"ZELKVON.ASC", false, true},
    {"INST.ANS", true, false},
    {"INST.ASC", false, false},
};

}  // namespace

TEST(DisplayFiles, PaintTheirScreenOnBothSidesWithoutAPause) {
  for (const Case& c : kFiles) {
    SCOPED_TRACE(c.file);
    DoorHarness h;
    CopyDisplayFiles(h);
    std::vector<std::string> lines = DoorHarness::DoorSysLines();
    lines[19] = c.ansi ? "GR" : "NG";
    h.PrepareDoorSys(lines);
    size_t start = 0;
    ASSERT_FALSE(h.Run([&] {
      DoorInit();
      door.ansiOn = door.graphicsOn;
      start = h.port.sent.size();
      std::string name = c.file;
      ShowFile(name);
    }));
    const std::string sent = h.port.sent.substr(start);
    EXPECT_EQ(h.waiter.waits, 0) << "the file stopped for a key";
    EXPECT_EQ(sent.find("to Continue"), std::string::npos);
    EXPECT_EQ(sent.find("File not found!"), std::string::npos);
    if (!c.ansi) {
      EXPECT_EQ(sent.find('\x1b'), std::string::npos);
      // The door would colour the text between two such characters.
      EXPECT_EQ(sent.find_first_of("@^|~`{}"), std::string::npos);
    }

    const Screen caller = PaintCallerScreen(h.port.sent);
    for (const Screen* screen : {&h.screen(), &caller}) {
      SCOPED_TRACE(screen == &caller ? "caller's screen" : "local screen");
      ExpectBlank(*screen, {"column 80", 1, 80, 23, 80}, 0);
      if (screen == &caller) ExpectBlank(*screen, {"rows 24-25", 24, 1, 25, 80}, 0);
      if (c.table) {
        for (const Area& area : kFreeAreas) ExpectBlank(*screen, area, 0);
        // A white card for ANSI; a framed empty one in plain text.
        ExpectBlank(*screen, kCardFace, c.ansi ? 7 : 0);
        EXPECT_NE(screen->At(3, 29).ch, ' ');
        EXPECT_NE(screen->At(7, 42).ch, ' ');
        EXPECT_NE(screen->At(11, 42).ch, ' ');
      } else {
        // PressEnter follows on row 23, after a line break.
        ExpectBlank(*screen, {"rows 21-23", 21, 1, 23, 80}, 0);
        EXPECT_NE(screen->RowText(1).size() + screen->RowText(2).size(), 0u);
      }
    }
  }
}
