// The built door started by each drop-file format, in local mode with the
// sysop watching on a terminal, ended by SIGTERM: the file it gives back.
#include <gtest/gtest.h>
#include <signal.h>
#include <time.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/support/drop_files.h"
#include "tests/support/pty_door.h"
#include "tests/support/scratch_dir.h"

namespace {

using Lines = std::vector<std::string>;
// Lines (from 1) whose written value depends on when the run ended.
using Alternatives = std::map<int, std::set<std::string>>;

int MinuteOfDay() {
  const time_t now = time(nullptr);
  tm parts{};
  localtime_r(&now, &parts);
  return parts.tm_hour * 60 + parts.tm_min;
}

std::string HHMM(int minute) {
  char text[8];
  std::snprintf(text, sizeof text, "%02d:%02d", minute / 60 % 24, minute % 60);
  return text;
}

// Starts the door on the drop file in `h`'s directory, waits until the
// sysop's terminal shows it running, and ends it as a hang-up would.
void RunAndHangUp(ScratchDir& h, const std::string& dropFile) {
  PtyDoor::Options options =
      PtyDoor::For(h.Path(""), h.WriteConfig(h.Path(dropFile)), PtyDoor::Line::kNone);
  options.sysopTerminal = true;
  PtyDoor run(options);
  ASSERT_TRUE(run.WaitForSysop("Zelk Vondo")) << run.sysopReceived();
  run.Kill(SIGTERM);
  ASSERT_EQ(run.WaitExit(10), 0);
  EXPECT_FALSE(h.Exists("JAMBIK.ERR")) << h.ReadFile("JAMBIK.ERR");
}

void ExpectLines(const std::string& written, const Lines& expected, const Alternatives& vary) {
  ASSERT_EQ(written.substr(written.size() - 2), "\r\n");
  const Lines back = dropfiles::SplitLines(written);
  ASSERT_EQ(back.size(), expected.size());
  for (size_t i = 0; i < back.size(); ++i) {
    SCOPED_TRACE("line " + std::to_string(i + 1));
    if (auto it = vary.find(static_cast<int>(i + 1)); it != vary.end()) {
      EXPECT_TRUE(it->second.count(back[i])) << back[i];
    } else {
      EXPECT_EQ(back[i], expected[i]);
    }
  }
}

// A minute boundary may pass while the door runs.
std::set<std::string> MinutesLeft(int n) { return {std::to_string(n), std::to_string(n - 1)}; }

}  // namespace

TEST(EndToEndDropFiles, PcboardSys) {
  ScratchDir h;
  const int start = MinuteOfDay();
  std::string record = dropfiles::PcboardRecord();
  dropfiles::PutText(record, 18, 5, "LOCAL");
  dropfiles::PutInt16(record, 52, start);  // logged on just now
  dropfiles::PutText(record, 56, 5, HHMM(start));
  const std::string trailer = "what the board keeps after the record";
  dropfiles::WritePcboard(h, record, trailer, "pcboard.sys", "pcboard.dat");
  RunAndHangUp(h, "pcboard.sys");

  const std::string back = h.ReadFile("pcboard.sys");
  ASSERT_EQ(back.size(), record.size() + trailer.size());
  const int left = dropfiles::Int16At(back, 109);
  const int used = dropfiles::Int16At(back, 54);
  EXPECT_TRUE(left == 60 || left == 59) << left;
  EXPECT_TRUE(used == 0 || used == 1) << used;
  std::string expected = record + trailer;
  expected.replace(109, 2, back, 109, 2);
  expected.replace(54, 2, back, 54, 2);
  EXPECT_EQ(back, expected);
}

TEST(EndToEndDropFiles, DoorSys) {
  ScratchDir h;
  Lines lines = ScratchDir::DoorSysLines();
  lines[0] = "COM0:";
  h.WriteFile("door.sys", ScratchDir::JoinLines(lines));
  RunAndHangUp(h, "door.sys");
  lines[16] = "12-21-94";  // the date in its normal form
  ExpectLines(h.ReadFile("door.sys"), lines, {{19, MinutesLeft(60)}});
}

TEST(EndToEndDropFiles, CallinfoBbs) {
  ScratchDir h;
  const int start = MinuteOfDay();
  Lines lines = dropfiles::CallinfoLines();
  lines[10] = HHMM(start);
  lines[27] = "LOCAL";
  h.WriteFile("CALLINFO.BBS", ScratchDir::JoinLines(lines));
  RunAndHangUp(h, "CALLINFO.BBS");
  const int end = MinuteOfDay();
  // A local call has no port speed to code: it goes back as the fastest.
  lines[1] = "3";
  ExpectLines(h.ReadFile("CALLINFO.BBS"), lines,
              {{5, MinutesLeft(60)}, {9, {"0", "1"}}, {10, {HHMM(start), HHMM(end)}}});
}

TEST(EndToEndDropFiles, DorinfoDef) {
  ScratchDir h;
  Lines lines = dropfiles::DorinfoLines();
  lines[3] = "COM0";
  h.WriteFile("dorinfo1.def", ScratchDir::JoinLines(lines));
  RunAndHangUp(h, "dorinfo1.def");
  lines[0] = "Test Board";  // the board's name goes back trimmed
  ExpectLines(h.ReadFile("dorinfo1.def"), lines, {{12, MinutesLeft(60)}});
}
