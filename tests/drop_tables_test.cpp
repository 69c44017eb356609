// Every row of every drop-file table, read and written back: a value in
// each row's own form lands in the row's field and comes back as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dropfile/callinfo_bbs.h"
#include "dropfile/door32_sys.h"
#include "dropfile/door_sys.h"
#include "dropfile/dorinfo_def.h"
#include "dropfile/pcboard_sys.h"
#include "state/door_state.h"
#include "tests/support/door_harness.h"
#include "tests/support/drop_files.h"
#include "tests/support/scoped_env.h"

namespace {

using Lines = std::vector<std::string>;

struct TextCase {
  const char* file;
  const TextFormat& (*format)();
  Lines (*lines)();
  void (*read)();
  void (*write)();
};

const TextCase kTextCases[] = {
    {"DOOR.SYS", DoorSysFormat, DoorHarness::DoorSysLines, ReadDoorSys, WriteDoorSys},
    {"CALLINFO.BBS", CallinfoFormat, dropfiles::CallinfoLines, ReadCallinfo, WriteCallinfo},
    {"DORINFO1.DEF", DorinfoFormat, dropfiles::DorinfoLines, ReadDorinfo, WriteDorinfo},
    {"DOOR32.SYS", Door32SysFormat,
     [] {
       return Lines{"2",    "5",  "115200", "Example BBS", "17", "Jane Roe",
                    "Jroe", "30", "45",     "1",           "3"};
     },
     ReadDoor32Sys, WriteDoor32Sys},
};

// Texts in the row's form that a writer gives back exactly as read: blanks
// around a text only where the format keeps them.
Lines Samples(const LineRow& row, bool stripped) {
  switch (row.form) {
    case LineForm::kText: return {stripped ? "Row text" : " Row text "};
    case LineForm::kNumber: return {"1234", "-1234"};
    case LineForm::kSignNumber: return {" 1234", "-1234"};
    case LineForm::kReal: return {"12.25", "-.5"};
    case LineForm::kSignReal: return {" 12.25", "-.5"};
    case LineForm::kToggle:
    case LineForm::kMarker: return {"Y", "N"};
    case LineForm::kRule: break;  // each rule has its own cases beside its format
  }
  return {};
}

void ExpectHeld(const LineRow& row, const std::string& sample) {
  switch (row.form) {
    case LineForm::kText: EXPECT_EQ(door.*row.text, sample); break;
    case LineForm::kNumber:
    case LineForm::kSignNumber: EXPECT_EQ(door.*row.number, std::stoi(sample)); break;
    case LineForm::kReal:
    case LineForm::kSignReal: EXPECT_DOUBLE_EQ(door.*row.real, std::stod(sample)); break;
    case LineForm::kToggle: EXPECT_EQ(door.*row.number, sample == "Y" ? -1 : 0); break;
    case LineForm::kMarker: EXPECT_EQ(door.*row.number, sample == "Y" ? 1 : 0); break;
    case LineForm::kRule: break;
  }
}

// Reads the file the harness holds and writes it back as the door would
// before any time passed; the lines written.
Lines ReadAndWriteBack(DoorHarness& h, const TextCase& c) {
  door = DoorState{};
  door.dropFilePath = c.file;
  if (h.RunTrapped(c.read)) {
    ADD_FAILURE() << "the reader ended: " << h.ScreenDump();
    return {};
  }
  door.timeLeftNow = door.minutesLeft;
  EXPECT_FALSE(h.Run(c.write));
  return dropfiles::SplitLines(h.ReadFile(c.file));
}

}  // namespace

TEST(DropFileTables, EveryLineRoundTripsInItsForm) {
  // DOOR32.SYS hands down a line; a named port takes any type and handle.
  ScopedEnv com1("ZELKVON_COM1", "stdio");
  for (const TextCase& c : kTextCases) {
    const TextFormat& format = c.format();
    for (const LineRow& row : format.rows) {
      for (const std::string& sample : Samples(row, format.readWholeStripped)) {
        SCOPED_TRACE(std::string(c.file) + " line " + std::to_string(row.line) + " \"" + sample +
                     "\"");
        DoorHarness h;
        Lines lines = c.lines();
        lines[static_cast<size_t>(row.line - 1)] = sample;
        h.WriteFile(c.file, DoorHarness::JoinLines(lines));
        const Lines written = ReadAndWriteBack(h, c);
        ExpectHeld(row, sample);
        ASSERT_EQ(written.size(), lines.size());
        EXPECT_EQ(written[static_cast<size_t>(row.line - 1)], sample);
        // What the writer wrote reads back into the same file.
        EXPECT_EQ(ReadAndWriteBack(h, c), written);
      }
    }
  }
}

TEST(DropFileTables, EveryWrittenFileReadsBackIntoItself) {
  ScopedEnv com1("ZELKVON_COM1", "stdio");
  for (const TextCase& c : kTextCases) {
    SCOPED_TRACE(c.file);
    DoorHarness h;
    h.WriteFile(c.file, DoorHarness::JoinLines(c.lines()));
    const Lines written = ReadAndWriteBack(h, c);
    EXPECT_EQ(written.size(), c.format().rows.size());
    EXPECT_EQ(ReadAndWriteBack(h, c), written);
  }
}

namespace {

// Bytes in the field's own form that the writer puts back as they were.
std::vector<std::string> FieldSamples(const FieldRow& row) {
  const std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  switch (row.form) {
    case FieldForm::kStripped:
      // A blank after the text where the field has room, as boards pad it.
      return {row.width == 1 ? "A" : letters.substr(0, row.width - 1) + " "};
    case FieldForm::kBytes: return {letters.substr(0, row.width)};
    case FieldForm::kInt16: return {std::string("\xD2\x04", 2), std::string("\xFE\xFF", 2)};
    case FieldForm::kByte: return {"\xC8"};
    case FieldForm::kToggle:
    case FieldForm::kMarker: return {"-1", " 0"};
    case FieldForm::kRule: break;  // each rule has its own cases beside the format
  }
  return {};
}

void ExpectField(const FieldRow& row, const std::string& bytes) {
  switch (row.form) {
    case FieldForm::kStripped: EXPECT_EQ(door.*row.text, bytes.substr(0, bytes.find(' '))); break;
    case FieldForm::kBytes: EXPECT_EQ(door.*row.text, bytes); break;
    case FieldForm::kInt16: EXPECT_EQ(door.*row.number, bytes[0] == '\xD2' ? 1234 : -2); break;
    case FieldForm::kByte: EXPECT_EQ(door.*row.number, 200); break;
    case FieldForm::kToggle: EXPECT_EQ(door.*row.number, bytes == "-1" ? -1 : 0); break;
    case FieldForm::kMarker: EXPECT_EQ(door.*row.number, bytes == "-1" ? 1 : 0); break;
    case FieldForm::kRule: break;
  }
}

}  // namespace

TEST(DropFileTables, EveryPcboardFieldRoundTripsInItsForm) {
  for (const FieldRow& row : PcboardSysRows()) {
    // The record number must name a record the user file holds.
    if (row.number == &DoorState::userRecordNumber) continue;
    for (const std::string& sample : FieldSamples(row)) {
      SCOPED_TRACE("PCBOARD.SYS offset " + std::to_string(row.offset) + " " +
                   testing::PrintToString(sample));
      DoorHarness h;
      std::string record = dropfiles::PcboardRecord();
      record.replace(row.offset, row.width, sample);
      dropfiles::WritePcboard(h, record, "trailer");
      door.dropFilePath = "PCBOARD.SYS";
      ASSERT_FALSE(h.RunTrapped(ReadPcboardSys)) << h.ScreenDump();
      ExpectField(row, sample);
      door.timeLeftNow = door.minutesLeft;
      ASSERT_FALSE(h.Run(WritePcboardSys));
      EXPECT_EQ(h.ReadFile("PCBOARD.SYS"), record + "trailer");
    }
  }
  for (const FieldRow& row : PcboardUserRows()) {
    for (const std::string& sample : FieldSamples(row)) {
      SCOPED_TRACE("users offset " + std::to_string(row.offset) + " " +
                   testing::PrintToString(sample));
      DoorHarness h;
      dropfiles::WritePcboard(h, dropfiles::PcboardRecord());
      std::string users = h.ReadFile("USERS");
      users.replace(400 + row.offset, row.width, sample);  // JOHN SMITH is record 2
      h.WriteFile("USERS", users);
      door.dropFilePath = "PCBOARD.SYS";
      ASSERT_FALSE(h.RunTrapped(ReadPcboardSys)) << h.ScreenDump();
      ExpectField(row, sample);
    }
  }
}
