/*
 * Shows or empties the top-ten list for the command line, handing back text lines instead of
 * printing. Both entry points first replace the global door state and set its identity, since the
 * score code and the messages read from it. File work goes through Attempt, whose failure text
 * becomes the problem and the return value 1.
 */
#include "commands/scores.h"

#include <cstdio>
#include <ctime>

#include "bulletin/top_ten.h"
#include "commands/attempt.h"
#include "game/zelkvon.h"
#include "platform/error_detail.h"
#include "platform/files.h"
#include "runtime/clock.h"
#include "state/convert.h"
#include "state/door_files.h"
#include "state/door_state.h"

namespace {

std::string ListPath() { return AbsolutePath(ResolvePath(ScoreListName())); }

// When the list was last written, as the bulletin's second line says it.
void LastWritten(std::string& date, std::string& time) {
  const FileStatus list = FileStatusOf(ListPath(), true);
  std::tm local{};
  // On either failure both strings keep what the caller put there, so the caller must fill them
  // first.
  if (list.kind == FileKind::kMissing || !localtime_r(&list.modified.tv_sec, &local)) return;
  char text[32];
  // tm counts months from 0 and years from 1900: tm_mon 0, tm_mday 5, tm_year 124 gives
  // 01-05-2024.
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", local.tm_mon + 1, local.tm_mday,
                local.tm_year + 1900);
  date = text;
  std::snprintf(text, sizeof text, "%02d:%02d", local.tm_hour, local.tm_min);
  time = text;
}

}  // namespace

int PrintScores(std::vector<std::string>& lines, std::string& problem) {
  door = DoorState{};
  SetDoorIdentity();
  TopTenTable table;
  TopTenState state = TopTenState::kAbsent;
  const Attempted read = Attempt([&] { state = ReadTopTen(table); });
  // The state means something only when the read finished, so this test comes before those on the
  // state.
  if (!read.done) {
    problem = read.problem;
    return 1;
  }
  if (state == TopTenState::kAbsent) {
    problem = "no score list " + ListPath() + " yet: the first game's end makes one";
    return 1;
  }
  if (state == TopTenState::kDamaged) {
    problem = "the score list " + ListPath() +
              " is damaged (no eleven lines naming a bulletin): the next game's end or "
              "--reset-scores keeps it aside as " +
              ScoreListName() + ".BAD (or the next free .BADn) and starts a fresh one";
    return 1;
  }
  std::string date = DateText();
  // Five characters, the same HH:MM width LastWritten puts in its place.
  std::string time = Left(TimeText(), 5);
  LastWritten(date, time);
  lines = PlainBulletinLines(table, date, time);
  return 0;
}

int ResetScores(std::vector<std::string>& lines, std::string& problem) {
  door = DoorState{};
  SetDoorIdentity();
  const Attempted reset = Attempt(ResetTopTen);
  if (!reset.done) {
    problem = reset.problem;
    return 1;
  }
  lines.push_back("The score list " + ListPath() + " holds ten NO NAME entries at 0;");
  lines.push_back("the bulletins " + door.bulletinFile + " and " +
                  ColourBulletinName(door.bulletinFile) + " are rewritten from it.");
  // The door state was started afresh above, so a name found here belongs to this reset.
  if (!door.scoresKeptAs.empty())
    lines.push_back("The old list is kept as " + AbsolutePath(door.scoresKeptAs) + ".");
  return 0;
}
