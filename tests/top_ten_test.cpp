#include "bulletin/top_ten.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

#include "frame/error_report.h"
#include "platform/errors.h"
#include "platform/linux_services.h"
#include "runtime/host.h"
#include "startup/door_init.h"
#include "state/door_state.h"
#include "tests/support/caller_terminal.h"
#include "tests/support/door_harness.h"
#include "tests/support/text.h"

namespace {

const std::string E = "\x1b";

// The test's wall clock, but waits that take real time: for doors in
// several processes waiting on one lock.
class WallStillRealWait : public Clock {
 public:
  LocalTime Now() override { return wall_.Now(); }
  double Monotonic() override { return real_.Monotonic(); }

 private:
  FakeClock wall_;
  LinuxClock real_;
};

class RealSleeper : public Waiter {
 public:
  void WaitForInput(double seconds) override { Sleep(seconds); }
  void Sleep(double seconds) override {
    const timespec ts{
        static_cast<time_t>(seconds),
        static_cast<long>((seconds - static_cast<double>(static_cast<time_t>(seconds))) * 1e9)};
    nanosleep(&ts, nullptr);
  }
};

std::string Blanks(int n) { return std::string(static_cast<size_t>(n), ' '); }

std::string Lines(const std::vector<std::string>& lines) { return DoorHarness::JoinLines(lines); }

// A score list with these entry lines first and "0,NO NAME" after them.
std::string ListOf(std::vector<std::string> entries, const std::string& bulletin = "ZELKVON.BLT") {
  while (entries.size() < 10) entries.push_back("0,NO NAME");
  entries.insert(entries.begin(), bulletin);
  return Lines(entries);
}

// The same as the door writes it back: " 0 ,NO NAME" fills the rest.
std::string WrittenList(std::vector<std::string> entries) {
  while (entries.size() < 10) entries.push_back(" 0 ,NO NAME");
  entries.insert(entries.begin(), "ZELKVON.BLT");
  return Lines(entries);
}

void Identity(const std::string& caller) {
  door.programStem = "ZELKVON";
  door.doorTitle = "Zelk Vondo";
  door.userName = caller;
}

bool Submit(DoorHarness& h, const std::string& caller, double score) {
  Identity(caller);
  return h.Run([&] { UpdateTopTen(score); });
}

std::vector<std::string> DirectoryNames(const DoorHarness& h) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(h.Path(""))) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

TEST(TopTenMerge, RulesOfTheList) {
  struct Case {
    const char* name;
    std::optional<std::string> before;  // no list at all when empty
    std::string caller;
    double score;
    std::string after;
  };
  const std::vector<std::string> ten = {"1000,P1", "900,P2", "800,P3", "700,P4", "600,P5",
                                        "500,P6",  "400,P7", "300,P8", "200,P9", "100,P10"};
  const std::string three = ListOf({"500,ANN", "400,BOB", "300,CAL"});
  const Case cases[] = {
      {"first play on a new system", std::nullopt, "JOHN SMITH", 120,
       WrittenList({" 120 ,JOHN SMITH"})},
      {"a new caller pushes entry 10 out", ListOf(ten), "NEW", 450,
       WrittenList({" 1000 ,P1", " 900 ,P2", " 800 ,P3", " 700 ,P4", " 600 ,P5", " 500 ,P6",
                    " 450 ,NEW", " 400 ,P7", " 300 ,P8", " 200 ,P9"})},
      {"a better score moves the caller's one entry up", three, "CAL", 450,
       WrittenList({" 500 ,ANN", " 450 ,CAL", " 400 ,BOB"})},
      {"a worse score keeps the old entry", three, "CAL", 200,
       WrittenList({" 500 ,ANN", " 400 ,BOB", " 300 ,CAL"})},
      {"an equal score keeps the old entry", three, "ANN", 500,
       WrittenList({" 500 ,ANN", " 400 ,BOB", " 300 ,CAL"})},
      {"a tie goes below the one who reached it first", three, "DAN", 400,
       WrittenList({" 500 ,ANN", " 400 ,BOB", " 400 ,DAN", " 300 ,CAL"})},
      {"names match byte for byte", three, "ann", 600,
       WrittenList({" 600 ,ann", " 500 ,ANN", " 400 ,BOB", " 300 ,CAL"})},
      {"a score of 0 on a fresh list changes nothing", std::nullopt, "JOHN SMITH", 0,
       WrittenList({})},
      {"a negative score on a fresh list changes nothing", std::nullopt, "JOHN SMITH", -5,
       WrittenList({})},
      {"a 9-byte list is replaced before the merge", std::string("ZELKVON\r\n"), "JOHN SMITH", 120,
       WrittenList({" 120 ,JOHN SMITH"})},
      {"a line without a comma reads as score 0 and no name", ListOf({"500,ANN", "777", "300,CAL"}),
       "BOB", 100, WrittenList({" 500 ,ANN", " 100 ,BOB", " 0 ,", " 300 ,CAL"})},
      {"blanks in the score are ignored, the name is kept whole",
       ListOf({" 2 50 ,SMITH, JOHN", ".5,  X  ", "1D3,EXP"}), "ZED", 0,
       WrittenList({" 250 ,SMITH, JOHN", " .5 ,  X  ", " 1000 ,EXP"})},
      {"a line end in the caller's name cannot split the list", std::nullopt, "A\rB\nC\x1a", 50,
       WrittenList({" 50 ,A B C "})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DoorHarness h;
    if (c.before) h.WriteFile("ZELKVON.BUL", *c.before);
    ASSERT_FALSE(Submit(h, c.caller, c.score));
    EXPECT_EQ(h.ReadFile("ZELKVON.BUL"), c.after);
    EXPECT_EQ(door.bulletinFile, "ZELKVON.BLT");
    // All three files are rewritten on every call.
    EXPECT_TRUE(h.Exists("ZELKVON.BLT"));
    EXPECT_TRUE(h.Exists("ZELKVONG.BLT"));
  }
}

// The list the bulletin fixtures are made from, on 22 December 2026 at 14:00.
class BulletinTest : public ::testing::Test {
 protected:
  void SetUp() override { h.clock.Set(2026, 12, 22, 14, 0, 0); }

  // BIG SPENDER needs more than four characters; ROUNDER's 99.5 rounds up.
  void SmallList(const std::string& bulletin = "ZELKVON.BLT") {
    h.WriteFile("ZELKVON.BUL", ListOf({"12345,BIG SPENDER", "99.5,ROUNDER", "-7,OWES"}, bulletin));
    ASSERT_FALSE(Submit(h, "JOHN SMITH", 120));
  }

  // "Zelk Vondo Top Ten Scores" has 25 characters, the date line 35: 27 and
  // 22 blanks. Entry text starts in column 11 (column 10 for entry 10) and
  // the score field in column 60.
  static std::string PlainFixture() {
    std::string text = Blanks(27) + "Zelk Vondo Top Ten Scores\r\n" + Blanks(22) +
                       "Last updated on 12-22-2026 at 14:00\r\n" + std::string(79, '=') + "\r\n" +
                       Blanks(10) + " 1. BIG SPENDER" + Blanks(34) + "%12345\r\n" + Blanks(10) +
                       " 2. JOHN SMITH" + Blanks(35) + " 120\r\n" + Blanks(10) + " 3. ROUNDER" +
                       Blanks(38) + " 100\r\n" + Blanks(10) + " 4. OWES" + Blanks(41) + "  -7\r\n";
    for (int i = 5; i <= 9; ++i) {
      text += Blanks(10) + " " + std::to_string(i) + ". NO NAME" + Blanks(38) + "   0\r\n";
    }
    return text + Blanks(9) + " 10. NO NAME" + Blanks(38) + "   0\r\n" + std::string(79, '=') +
           "\r\n";
  }

  // The moves after the entry text are 60 - (length + 11), or + 10 for entry 10.
  static std::string ColourFixture() {
    const std::string red = E + "[1;31;40m";
    const std::string cyan = E + "[1;36;40m";
    const std::string rule = E + "[1;33;40m" + std::string(79, '\xcd') + "\r\n";
    std::string text = E + "[1;37;40m" + E + "[27CZelk Vondo Top Ten Scores\r\n" + E + "[1;32;40m" +
                       E + "[22CLast updated on 12-22-2026 at 14:00\r\n" + rule + red + E +
                       "[11C 1. BIG SPENDER" + red + E + "[34C%12345\r\n" + cyan + E +
                       "[11C 2. JOHN SMITH" + cyan + E + "[35C 120\r\n" + cyan + E +
                       "[11C 3. ROUNDER" + cyan + E + "[38C 100\r\n" + cyan + E + "[11C 4. OWES" +
                       cyan + E + "[41C  -7\r\n";
    for (int i = 5; i <= 9; ++i) {
      text += cyan + E + "[11C " + std::to_string(i) + ". NO NAME" + cyan + E + "[38C   0\r\n";
    }
    return text + cyan + E + "[10C 10. NO NAME" + cyan + E + "[38C   0\r\n" + rule;
  }

  DoorHarness h;
};

TEST_F(BulletinTest, SmallListByteForByte) {
  SmallList();
  EXPECT_EQ(h.ReadFile("ZELKVON.BLT"), PlainFixture());
  EXPECT_EQ(h.ReadFile("ZELKVONG.BLT"), ColourFixture());
}

TEST_F(BulletinTest, ColourBulletinLinesUpOnAnAnsiTerminal) {
  SmallList();
  // Painted on an 80-column terminal, the full stops stand in column 14 and
  // the scores in columns 61-64, as in the plain bulletin one column left.
  CallerTerminal caller;
  caller.Feed(h.ReadFile("ZELKVONG.BLT"));
  const Screen terminal = caller.AsScreen();
  for (int row = 4; row <= 13; ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(terminal.At(row, 14).ch, '.');
    EXPECT_EQ(terminal.At(row, 60).ch, ' ');
    EXPECT_NE(terminal.At(row, 64).ch, ' ');
  }
  EXPECT_EQ(terminal.At(4, 61).ch, '%');
  EXPECT_EQ(terminal.RowText(1), Blanks(27) + "Zelk Vondo Top Ten Scores");
  EXPECT_EQ(terminal.At(4, 15).attr, 0x0C);  // entry 1 in bright red
  EXPECT_EQ(terminal.At(5, 15).attr, 0x0B);  // the others in bright cyan
  EXPECT_EQ(terminal.At(3, 1).ch, 0xCD);
}

TEST_F(BulletinTest, EntryTenWithATwoLetterName) {
  std::vector<std::string> entries;
  for (int i = 1; i <= 9; ++i)
    entries.push_back(std::to_string(1000 - i) + ",P" + std::to_string(i));
  entries.push_back("5,AB");
  h.WriteFile("ZELKVON.BUL", ListOf(entries));
  ASSERT_FALSE(Submit(h, "AB", 3));  // worse than AB's 5: nothing moves
  // " 10. AB" is 7 characters: columns 10-16, blanks to 59, the score in 60-63.
  const std::string plain = h.ReadFile("ZELKVON.BLT");
  EXPECT_NE(plain.find("\r\n" + Blanks(9) + " 10. AB" + Blanks(43) + "   5\r\n"),
            std::string::npos);
  const std::string cyan = E + "[1;36;40m";
  EXPECT_NE(h.ReadFile("ZELKVONG.BLT")
                .find("\r\n" + cyan + E + "[10C 10. AB" + cyan + E + "[43C   5\r\n"),
            std::string::npos);
}

TEST_F(BulletinTest, RenamedBulletinKeepsItsNameInTheList) {
  SmallList("BULLETIN.BLT");
  EXPECT_EQ(door.bulletinFile, "BULLETIN.BLT");
  EXPECT_EQ(h.ReadFile("BULLETIN.BLT"), PlainFixture());
  EXPECT_EQ(h.ReadFile("BULLETIG.BLT"), ColourFixture());
  EXPECT_FALSE(h.Exists("ZELKVON.BLT"));
  EXPECT_FALSE(h.Exists("ZELKVONG.BLT"));
  EXPECT_EQ(h.ReadFile("ZELKVON.BUL").substr(0, 14), "BULLETIN.BLT\r\n");
}

TEST(TopTenBulletins, ColourBulletinName) {
  struct Case {
    const char* plain;
    const char* colour;
  };
  const Case cases[] = {
      {"ZELKVON.BLT", "ZELKVONG.BLT"},
      {"BULLETIN.BLT", "BULLETIG.BLT"},  // dot at 9: the first seven characters
      {"A.B.C", "AG.B.C"},               // the first dot counts
      {"TOP", "TOPG"},                   // no dot, shorter than 8
      {"TOPSCORES", "TOPSCORG"},         // no dot, 8 or more
      {"sub/TOP.BLT", "sub/TOPG.BLT"},   // a directory is kept as it is
      {"door.d/BULLETIN.BLT", "door.d/BULLETIG.BLT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.plain);
    DoorHarness h;
    mkdir(h.Path("sub").c_str(), 0777);
    mkdir(h.Path("door.d").c_str(), 0777);
    h.WriteFile("ZELKVON.BUL", ListOf({}, c.plain));
    ASSERT_FALSE(Submit(h, "JOHN SMITH", 120));
    EXPECT_TRUE(h.Exists(c.plain));
    EXPECT_TRUE(h.Exists(c.colour));
  }
}

TEST(TopTenBulletins, OverlongTitleAndNameKeepTheLayoutSound) {
  DoorHarness h;
  const std::string name(50, 'N');
  Identity(name);
  door.doorTitle = std::string(70, 'T');  // the heading is wider than the screen
  double score = 10;
  ASSERT_FALSE(h.Run([&] { UpdateTopTen(score); }));
  const std::string plain = h.ReadFile("ZELKVON.BLT");
  EXPECT_EQ(plain.substr(0, 70), std::string(70, 'T'));
  // " 1. " and 50 letters run past column 59: the score goes below, in column 60.
  EXPECT_NE(plain.find(Blanks(10) + " 1. " + name + "\r\n" + Blanks(59) + "  10\r\n"),
            std::string::npos);
  const std::string colour = h.ReadFile("ZELKVONG.BLT");
  EXPECT_EQ(colour.substr(0, 10 + 70), E + "[1;37;40m" + std::string(70, 'T'));
  const std::string red = E + "[1;31;40m";
  EXPECT_NE(colour.find(red + E + "[11C 1. " + name + "\r\n" + red + E + "[60C  10\r\n"),
            std::string::npos);
}

TEST(TopTenErrors, AFailedRewriteLeavesTheOldFilesWhole) {
  DoorHarness h;
  const std::string list = ListOf({"500,ANN"});
  h.WriteFile("ZELKVON.BUL", list);
  h.WriteFile("ZELKVON.BLT", "old plain");
  // A file-size limit the new list (over 100 bytes) cannot fit in, but the
  // error log's line can.
  const pid_t child = fork();
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{100, 100};
    setrlimit(RLIMIT_FSIZE, &limit);
    ErrorTrap(OnError);
    _exit(Submit(h, "JOHN SMITH", 900) ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(h.ReadFile("ZELKVON.BUL"), list);
  EXPECT_EQ(h.ReadFile("ZELKVON.BLT"), "old plain");
  EXPECT_NE(h.ReadFile("JAMBIK.ERR").find("ERROR #  57 "), std::string::npos);
  // Nothing half-written is left beside the old files.
  EXPECT_EQ(DirectoryNames(h), (std::vector<std::string>{"JAMBIK.ERR", "ZELKVON.BLT", "ZELKVON.BUL",
                                                         "ZELKVON.LCK", "ZELKVON.LOG"}));

  // The lock went with the failed call: the next one gets it at once.
  ErrorTrap(OnError);
  ASSERT_FALSE(Submit(h, "JOHN SMITH", 900));
  EXPECT_EQ(h.ReadFile("ZELKVON.BUL"), WrittenList({" 900 ,JOHN SMITH", " 500 ,ANN"}));
}

// A list that cannot be read would stop every later caller's score from
// going in: it is kept aside for the sysop, logged once, and a fresh list
// starts with this caller's score.
TEST(TopTenDamaged, KeptAsideLoggedOnceAndBegunAfreshWithTheCallersScore) {
  struct Case {
    const char* name;
    std::string list;  // empty: `plant` puts something else there
    void (*plant)(DoorHarness&);
  };
  const Case cases[] = {
      {"shorter than 10 bytes", "ZELKVON\r\n", nullptr},
      {"ends early", "ZELKVON.BLT\r\n500,ANN\r\n", nullptr},
      {"an empty line 1", ListOf({"500,ANN"}, ""), nullptr},
      {"line 1 in a missing directory", ListOf({"500,ANN"}, "NODIR/X.BLT"), nullptr},
      {"line 1 a directory", ListOf({"500,ANN"}, "ADIR"),
       [](DoorHarness& h) { mkdir(h.Path("ADIR").c_str(), 0755); }},
      // The bulletin written over the list, or over its lock, would wipe the scores.
      {"line 1 the list itself", ListOf({"500,ANN"}, "ZELKVON.BUL"), nullptr},
      {"line 1 the list in other letters", ListOf({"500,ANN"}, "./zelkvon.bul"), nullptr},
      {"line 1 the lock", ListOf({"500,ANN"}, "ZELKVON.LCK"), nullptr},
      {"a directory at the list's name", "",
       [](DoorHarness& h) { mkdir(h.Path("ZELKVON.BUL").c_str(), 0755); }},
      {"a FIFO at the list's name", "",
       [](DoorHarness& h) { mkfifo(h.Path("ZELKVON.BUL").c_str(), 0666); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DoorHarness h;
    ErrorTrap(OnError);
    if (c.plant) c.plant(h);
    if (!c.list.empty()) h.WriteFile("ZELKVON.BUL", c.list);
    ASSERT_FALSE(Submit(h, "JOHN SMITH", 900)) << h.ReadFile("JAMBIK.ERR");
    EXPECT_EQ(h.ReadFile("ZELKVON.BUL"), WrittenList({" 900 ,JOHN SMITH"}));
    EXPECT_NE(h.ReadFile("ZELKVON.BLT").find(" 1. JOHN SMITH"), std::string::npos);
    EXPECT_TRUE(h.Exists("ZELKVON.BUL.BAD"));
    if (!c.list.empty()) {
      EXPECT_EQ(h.ReadFile("ZELKVON.BUL.BAD"), c.list);
    }
    const std::string log = h.ReadFile("JAMBIK.ERR");
    EXPECT_NE(log.find("kept as"), std::string::npos) << log;

    // Repaired: the next caller goes in and nothing more is logged.
    ASSERT_FALSE(Submit(h, "ANN", 700));
    EXPECT_EQ(h.ReadFile("ZELKVON.BUL"), WrittenList({" 900 ,JOHN SMITH", " 700 ,ANN"}));
    EXPECT_EQ(h.ReadFile("JAMBIK.ERR"), log);
    EXPECT_FALSE(h.Exists("ZELKVON.BUL.BAD2"));
  }
}

// The sysop's reset empties the list: a good one keeps the bulletin its line
// 1 names, a damaged one is kept aside as a call would keep it.
TEST(TopTenDamaged, TheSysopsResetKeepsADamagedListAsideAndAGoodOnesBulletin) {
  struct Case {
    const char* name;
    std::string list;
    const char* bulletin;  // the list's line 1 after the reset
    bool keptAside;
  };
  const Case cases[] = {
      {"a good list naming its own bulletin", ListOf({"500,ANN"}, "TOPTEN.BLT"), "TOPTEN.BLT",
       false},
      {"a list that ends early", "ZELKVON.BLT\r\n500,ANN\r\n", "ZELKVON.BLT", true},
      {"under ten bytes", "ZELKVON\r\n", "ZELKVON.BLT", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DoorHarness h;
    ErrorTrap(OnError);
    Identity("");
    h.WriteFile("ZELKVON.BUL", c.list);
    ASSERT_FALSE(h.Run(ResetTopTen)) << h.ReadFile("JAMBIK.ERR");
    const std::vector<std::string> list = CrLfLines(h.ReadFile("ZELKVON.BUL"));
    ASSERT_EQ(list.size(), 11u);
    EXPECT_EQ(list[0], c.bulletin);
    for (size_t i = 1; i < list.size(); ++i) EXPECT_EQ(list[i], " 0 ,NO NAME");
    EXPECT_EQ(Occurrences(h.ReadFile(c.bulletin), "NO NAME"), 10u);
    EXPECT_EQ(h.Exists("ZELKVON.BUL.BAD"), c.keptAside);
    if (c.keptAside) {
      EXPECT_EQ(h.ReadFile("ZELKVON.BUL.BAD"), c.list);
    }
  }
}

// A second damaged list never takes the place of the first one kept.
TEST(TopTenDamaged, EachDamagedListIsKeptUnderANameOfItsOwn) {
  DoorHarness h;
  ErrorTrap(OnError);
  h.WriteFile("ZELKVON.BUL", "FIRST\r\n");
  ASSERT_FALSE(Submit(h, "A", 10));
  h.WriteFile("ZELKVON.BUL", "SECOND\r\n");
  ASSERT_FALSE(Submit(h, "B", 20));
  EXPECT_EQ(h.ReadFile("ZELKVON.BUL.BAD"), "FIRST\r\n");
  EXPECT_EQ(h.ReadFile("ZELKVON.BUL.BAD2"), "SECOND\r\n");
  EXPECT_EQ(Occurrences(h.ReadFile("JAMBIK.ERR"), "kept as"), 2u);
}

// A caller's name can carry escape sequences (a window title, the
// clipboard, a device control string, a screen clear): neither bulletin may
// pass them on to the next caller who views it.
TEST(TopTenBulletins, ControlBytesInANameReachNoBulletin) {
  const std::string names[] = {
      "EVIL\x1b]0;owned\x07",      // OSC 0, the window title
      "EVIL\x1b]52;c;aGk=\x1b\\",  // OSC 52, the clipboard
      "EVIL\x1bP1$qm\x1b\\",       // DCS
      "EVIL\x1b[2J\x9b"
      "2J\x7f\x01",  // a clear, the C1 CSI, DEL and a control byte
  };
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    DoorHarness h;
    ASSERT_FALSE(Submit(h, name, 500));
    const std::string plain = h.ReadFile("ZELKVON.BLT");
    const std::string colour = h.ReadFile("ZELKVONG.BLT");
    EXPECT_EQ(plain.find('\x1b'), std::string::npos) << plain;
    EXPECT_EQ(plain.find('\x07'), std::string::npos);
    // The colour bulletin's own sequences are all the door's: a colour and
    // a cursor move, nothing else.
    std::string rest = colour;
    for (const std::string own :
         {"\x1b[1;37;40m", "\x1b[1;32;40m", "\x1b[1;33;40m", "\x1b[1;31;40m", "\x1b[1;36;40m"}) {
      for (size_t at; (at = rest.find(own)) != std::string::npos;) rest.erase(at, own.size());
    }
    for (size_t at; (at = rest.find("\x1b[")) != std::string::npos;) {
      const size_t end = rest.find('C', at);
      ASSERT_NE(end, std::string::npos) << rest;
      EXPECT_EQ(rest.substr(at + 2, end - at - 2).find_first_not_of("0123456789"),
                std::string::npos)
          << rest;
      rest.erase(at, end - at + 1);
    }
    EXPECT_EQ(rest.find('\x1b'), std::string::npos) << rest;
    for (const char c : rest) {
      const auto byte = static_cast<unsigned char>(c);
      EXPECT_TRUE(byte >= 32 || c == '\r' || c == '\n') << int{byte};
      EXPECT_NE(byte, 127);
    }
    // Stored with blanks in their place, so the entry stays the caller's.
    EXPECT_NE(h.ReadFile("ZELKVON.BUL").find(" 500 ,EVIL "), std::string::npos);
  }
}

// Another door holds the list's lock: the wait for it is bounded, and a
// hang-up during it ends the door through its carrier-lost path at once.
TEST(TopTenLock, TheWaitForAnotherDoorIsBounded) {
  struct Case {
    const char* name;
    bool hangUp;
  };
  for (const Case& c : {Case{"held for good", false}, Case{"the line hangs up", true}}) {
    SCOPED_TRACE(c.name);
    DoorHarness h;
    h.PrepareCaller(true);
    ASSERT_FALSE(h.Run(DoorInit));
    door.idleTimeoutSeconds = 3000;
    const int held = open(h.Path("ZELKVON.LCK").c_str(), O_RDWR | O_CREAT, 0660);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    ASSERT_EQ(fcntl(held, F_OFD_SETLK, &lock), 0);
    if (c.hangUp) h.port.carrier = false;
    const double start = h.clock.Monotonic();
    ErrorTrap(OnError);
    EXPECT_TRUE(Submit(h, "JOHN SMITH", 900));
    const double waited = h.clock.Monotonic() - start;
    close(held);
    EXPECT_FALSE(h.Exists("ZELKVON.BUL"));
    if (c.hangUp) {
      EXPECT_LT(waited, 1);
      EXPECT_NE(h.ScreenDump().find("Carrier lost"), std::string::npos) << h.ScreenDump();
      EXPECT_FALSE(h.Exists("JAMBIK.ERR"));
      EXPECT_EQ(CrLfLines(h.ReadFile("DOOR.SYS")).size(), 52u) << "the drop file went back";
    } else {
      // 30 seconds for the lock, then the error report's 2-second pause.
      EXPECT_GE(waited, 30);
      EXPECT_LE(waited, 32);
      EXPECT_NE(h.ReadFile("JAMBIK.ERR").find("ERROR #  70 "), std::string::npos);
    }
  }
}

// Every node's door shares the one list. Callers who finish at the same
// moment on different nodes must all be counted.
TEST(TopTenNodes, CallersFinishingAtOnceAreAllCounted) {
  DoorHarness h;
  Identity("");
  constexpr int kNodes = 16;
  constexpr int kCallsEach = 6;
  auto scoreOf = [](int node, int call) {
    return static_cast<double>((node * kCallsEach + call) * 37 % 101 + 1);  // all distinct
  };
  auto nameOf = [](int node, int call) {
    return "NODE " + std::to_string(node) + " CALLER " + std::to_string(call);
  };

  int gate[2];
  ASSERT_EQ(pipe(gate), 0);
  std::vector<pid_t> nodes;
  for (int node = 0; node < kNodes; ++node) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(gate[1]);
      // The nodes wait for each other's lock in real time.
      static WallStillRealWait realClock;
      static RealSleeper sleeper;
      InstallHost({&realClock, &h.port, &h.console, &h.shell, &sleeper});
      char go;
      // Every node starts when the gate closes.
      if (read(gate[0], &go, 1) != 0) _exit(3);
      int status = 0;
      try {
        for (int call = 0; call < kCallsEach; ++call) {
          door.userName = nameOf(node, call);
          double score = scoreOf(node, call);
          UpdateTopTen(score);
        }
      } catch (const RunTimeError&) {
        status = 1;
      } catch (const ProgramEnded&) {
        status = 1;
      }
      _exit(status);
    }
    nodes.push_back(pid);
  }
  close(gate[0]);
  close(gate[1]);
  for (const pid_t pid : nodes) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }

  std::vector<std::pair<double, std::string>> all;
  for (int node = 0; node < kNodes; ++node) {
    for (int call = 0; call < kCallsEach; ++call)
      all.emplace_back(scoreOf(node, call), nameOf(node, call));
  }
  std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<std::string> best;
  for (int i = 0; i < 10; ++i)
    best.push_back(" " + std::to_string(static_cast<int>(all[i].first)) + " ," + all[i].second);
  EXPECT_EQ(h.ReadFile("ZELKVON.BUL"), WrittenList(best));

  // The bulletins belong to that list: writing them again from it gives
  // the same bytes (the clock did not move).
  const std::string plain = h.ReadFile("ZELKVON.BLT");
  const std::string colour = h.ReadFile("ZELKVONG.BLT");
  ASSERT_FALSE(Submit(h, "NOBODY", 0));
  EXPECT_EQ(h.ReadFile("ZELKVON.BLT"), plain);
  EXPECT_EQ(h.ReadFile("ZELKVONG.BLT"), colour);
  EXPECT_NE(plain.find(" 1. " + all[0].second), std::string::npos);
  EXPECT_EQ(DirectoryNames(h), (std::vector<std::string>{"ZELKVON.BLT", "ZELKVON.BUL",
                                                         "ZELKVON.LCK", "ZELKVONG.BLT"}));
}

namespace {

// The offer at the end of a call, after the caller's score went in.
void PrepareView(DoorHarness& h) {
  h.PrepareCaller(true);
  ASSERT_FALSE(h.Run(DoorInit));
  door.ansiOn = -1;
  ASSERT_FALSE(Submit(h, "JOHN SMITH", 120));
  h.port.sent.clear();
}

}  // namespace

class ViewTopTenTest : public ::testing::Test {
 protected:
  void SetUp() override { PrepareView(h); }
  bool View() { return h.Run(ViewTopTen); }
  DoorHarness h;
};

TEST_F(ViewTopTenTest, OnlyNDeclines) {
  struct Case {
    const char* answer;
    bool shown;
  };
  const Case cases[] = {{"n", false}, {"N", false}, {"\r", true}, {"y", true}, {"x", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    h.port.sent.clear();
    std::string heading;
    h.Caller(c.answer);
    if (c.shown) h.Then([&] { heading = h.screen().RowText(1); }).Caller("\r");
    ASSERT_FALSE(View());
    EXPECT_TRUE(h.waiter.script.empty());
    EXPECT_NE(h.port.sent.find(Blanks(16) + "Would you like to see the Top Ten List? [Y/n] > "),
              std::string::npos);
    EXPECT_EQ(h.port.sent.find("Top Ten Scores") != std::string::npos, c.shown);
    EXPECT_EQ(heading, c.shown ? Blanks(27) + "Zelk Vondo Top Ten Scores" : "");
  }
}

TEST_F(ViewTopTenTest, PlainBulletinInItsColours) {
  std::vector<std::string> rows;
  std::vector<int> colours;
  h.Caller("\r").Then([&] {
    for (int row = 1; row <= 15; ++row) {
      const std::string text = h.screen().RowText(row);
      rows.push_back(text);
      const size_t first = text.find_first_not_of(' ');
      colours.push_back(
          first == std::string::npos ? -1 : h.screen().At(row, static_cast<int>(first) + 1).attr);
    }
  });
  h.Caller("\r");
  ASSERT_FALSE(View());
  ASSERT_EQ(rows.size(), 15u);
  EXPECT_EQ(rows[1], Blanks(22) + "Last updated on 12-22-2026 at 14:00");
  EXPECT_EQ(rows[3], Blanks(10) + " 1. JOHN SMITH" + Blanks(35) + " 120");
  EXPECT_EQ(rows[14], "");  // 14 lines and no more
  EXPECT_EQ(colours,
            (std::vector<int>{15, 10, 14, 12, 11, 11, 11, 11, 11, 11, 11, 11, 11, 14, -1}));
}

// Two nodes share the door directory: this caller waits at the offer while
// another node's caller quits with a better score. The view shows the
// bulletin as it is on disk when the caller answers, the other caller in it.
TEST_F(ViewTopTenTest, TheViewShowsTheBulletinAsItIsWhenTheCallerAnswers) {
  std::vector<std::string> rows;
  h.Then([&] {
     const pid_t node = fork();
     ASSERT_GE(node, 0);
     if (node == 0) {
       int status = 0;
       try {
         door.userName = "OTHER NODE";
         double score = 500;
         UpdateTopTen(score);
       } catch (...) {
         status = 1;
       }
       _exit(status);
     }
     int status = -1;
     ASSERT_EQ(waitpid(node, &status, 0), node);
     ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
   }).Caller("y");
  h.Then([&] {
     for (int row = 1; row <= 14; ++row) rows.push_back(h.screen().RowText(row));
   }).Caller("\r");
  ASSERT_FALSE(View());
  ASSERT_EQ(rows.size(), 14u);
  EXPECT_EQ(rows[3], Blanks(10) + " 1. OTHER NODE" + Blanks(35) + " 500");
  EXPECT_EQ(rows[4], Blanks(10) + " 2. JOHN SMITH" + Blanks(35) + " 120");
  CallerTerminal caller;
  caller.Feed(h.port.sent);
  EXPECT_EQ(caller.RowText(4), rows[3]);
}

// The view reads the bulletin at its own name only, and only so much: a
// link put there (to 14 lines "not for callers"), a FIFO (whose open must
// not wait for a writer that never comes) or a directory is no bulletin to
// show, and of a bulletin whose text runs far past the read bound (1 MiB)
// only the bounded part reaches the caller, not the end of its 14th line.
TEST(ViewTopTenSafety, TheViewReadsOnlyARegularBulletinAndABoundedPart) {
  struct Case {
    const char* name;
    void (*plant)(DoorHarness&);
    bool shown;  // the bulletin's first lines reach the caller
  };
  const Case cases[] = {
      {"a link",
       [](DoorHarness& h) {
         std::string secret;
         for (int line = 0; line < 14; ++line) secret += "not for callers\r\n";
         h.WriteFile("SECRET.TXT", secret);
         std::filesystem::remove(h.Path("ZELKVON.BLT"));
         std::filesystem::create_symlink(h.Path("SECRET.TXT"), h.Path("ZELKVON.BLT"));
       },
       false},
      {"a FIFO with no writer",
       [](DoorHarness& h) {
         std::filesystem::remove(h.Path("ZELKVON.BLT"));
         ASSERT_EQ(mkfifo(h.Path("ZELKVON.BLT").c_str(), 0666), 0);
       },
       false},
      {"a directory",
       [](DoorHarness& h) {
         std::filesystem::remove(h.Path("ZELKVON.BLT"));
         std::filesystem::create_directory(h.Path("ZELKVON.BLT"));
       },
       false},
      // Its first 13 lines, then a 14th that runs 4 MiB before it ends.
      {"far past the read bound",
       [](DoorHarness& h) {
         const std::string text = h.ReadFile("ZELKVON.BLT");
         size_t end = 0;
         for (int line = 0; line < 13; ++line) end = text.find("\r\n", end) + 2;
         h.WriteFile("ZELKVON.BLT",
                     text.substr(0, end) + std::string(4 << 20, '.') + "not for callers\r\n");
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DoorHarness h;
    ASSERT_NO_FATAL_FAILURE(PrepareView(h));
    ASSERT_NO_FATAL_FAILURE(c.plant(h));
    h.Caller("y").Caller("\r");
    const bool ended = h.Run(ViewTopTen);
    EXPECT_EQ(h.port.sent.find("not for callers"), std::string::npos);
    EXPECT_EQ(h.port.sent.find(" 1. JOHN SMITH") != std::string::npos, c.shown);
    if (c.shown) {
      EXPECT_FALSE(ended);
    }
  }
}

TEST_F(ViewTopTenTest, DamagedListIsKeptAsideAndSaidToBeMissing) {
  h.WriteFile("ZELKVON.BUL", "ZELKVON\r\n");
  std::string message;
  h.Caller("y").Then([&] { message = h.screen().RowText(14); }).Caller("\r");
  ASSERT_FALSE(View());
  EXPECT_FALSE(h.Exists("ZELKVON.BUL"));
  EXPECT_EQ(h.ReadFile("ZELKVON.BUL.BAD"), "ZELKVON\r\n");
  // The prompt on row 11, its line end, two more, then centred at column 21.
  EXPECT_EQ(message, Blanks(20) + "Sorry, couldn't find the Top Ten List!");
  EXPECT_NE(h.port.sent.find("Sorry, couldn't find the Top Ten List!\a\r\n"), std::string::npos);
  EXPECT_EQ(h.port.sent.find("Top Ten Scores"), std::string::npos);
}

TEST_F(ViewTopTenTest, WithoutAListTheLastBulletinOfThisRunIsShown) {
  h.WriteFile("ZELKVON.BUL", ListOf({}, "BULLETIN.BLT"));
  ASSERT_FALSE(Submit(h, "JOHN SMITH", 120));
  std::filesystem::remove(h.Path("ZELKVON.BUL"));
  h.Caller("\r").Caller("\r");
  ASSERT_FALSE(View());
  EXPECT_NE(h.port.sent.find(" 1. JOHN SMITH"), std::string::npos);
}
