/*
 * Moves fixed-position fields between 128-byte and 400-byte records and the shared `door` state,
 * by tables of offsets. Reading goes in three steps that depend on each other: the drop file's
 * record gives the user's record number, the board's DAT file gives the path of the user file, and
 * only then can the user's record be fetched. The raw drop file record stays in
 * door.pcboardRecord, and WritePcboardSys lays the written-back fields over those bytes, so it
 * needs a completed read before it.
 */
#include "dropfile/pcboard_sys.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/error_detail.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "state/convert.h"
#include "state/door_state.h"

namespace {

constexpr int kRecordLength = 128;
constexpr int kUserRecordLength = 400;
// Load and Bytes take their length from the arrays, while the files are opened with these
// constants; the two must agree or fields would be cut from the wrong places.
static_assert(sizeof(DoorState::pcboardRecord) == kRecordLength);
static_assert(sizeof(DoorState::usersRecord) == kUserRecordLength);

constexpr FieldRow StrippedField(size_t offset, size_t width, std::string DoorState::*field) {
  return {.offset = offset, .width = width, .form = FieldForm::kStripped, .text = field};
}
constexpr FieldRow BytesField(size_t offset, size_t width, std::string DoorState::*field) {
  return {.offset = offset, .width = width, .form = FieldForm::kBytes, .text = field};
}
// Shares its name with the converter that ReadLine calls on text; the arguments tell the two
// apart.
constexpr FieldRow NumberField(size_t offset, size_t width, int16_t DoorState::*field,
                               FieldForm form) {
  return {.offset = offset, .width = width, .form = form, .number = field};
}
constexpr FieldRow Int16Field(size_t offset, int16_t DoorState::*field) {
  return NumberField(offset, 2, field, FieldForm::kInt16);
}
constexpr FieldRow ByteField(size_t offset, int16_t DoorState::*field) {
  return NumberField(offset, 1, field, FieldForm::kByte);
}
constexpr FieldRow ToggleField(size_t offset, int16_t DoorState::*field) {
  return NumberField(offset, 2, field, FieldForm::kToggle);
}
constexpr FieldRow MarkerField(size_t offset, int16_t DoorState::*field) {
  return NumberField(offset, 2, field, FieldForm::kMarker);
}
// A field read by `reading`; when `written` is named, the writer puts that
// text back in it.
constexpr FieldRow RuleField(size_t offset, size_t width, FieldReading reading,
                             std::string DoorState::*written = nullptr) {
  // The form stays kRule, so reading does nothing but call `reading`. Without `written` the row is
  // not marked as written back, and the writer never reaches the null text pointer.
  return {.offset = offset,
          .width = width,
          .text = written,
          .also = reading,
          .writtenBack = written != nullptr};
}

// PCBOARD.SYS, record 1. The two speeds come first: a blank connect speed
// ends the call before anything else is taken.
constexpr size_t kSpeedRows = 2;
// Rows stand in the order they are read, not by offset. ReadRecord takes the first kSpeedRows of
// them on their own, so the two speeds must remain at the top.
constexpr FieldRow kSysRows[] = {
    RuleField(18, 5, [](std::string_view bytes) { door.connectSpeed = UCase(Trim(bytes)); }),
    StrippedField(13, 5, &DoorState::lockedSpeed),
    ToggleField(0, &DoorState::screenOn).WrittenBack(),
    ToggleField(2, &DoorState::printerOn).WrittenBack(),
    ToggleField(4, &DoorState::pageBellOn).WrittenBack(),
    ToggleField(6, &DoorState::alarmOn).WrittenBack(),
    StrippedField(8, 1, &DoorState::sysopFlag).WrittenBack(),  // an empty flag goes back blank
    MarkerField(9, &DoorState::errorCorrected),
    // Seven-bit graphics and anything else but "Y" are read, and go back, as "N".
    RuleField(
        11, 1,
        [](std::string_view bytes) {
          const bool graphics = bytes == "Y";
          door.graphicsMode = graphics ? "Y" : "N";
          door.graphicsOn = graphics ? -1 : 0;
        },
        &DoorState::graphicsMode),
    BytesField(12, 1, &DoorState::nodeChatStatus).WrittenBack(),
    Int16Field(23, &DoorState::userRecordNumber),
    StrippedField(25, 15, &DoorState::userFirstName),
    StrippedField(40, 12, &DoorState::userPassword),
    Int16Field(52, &DoorState::callTimeMinutes),
    Int16Field(54, &DoorState::minutesThisCall).WrittenBack(),
    BytesField(56, 5, &DoorState::callTime),
    // The time allowed (offset 61) and the conference (65) are not used.
    StrippedField(84, 25, &DoorState::userName),
    Int16Field(109, &DoorState::minutesLeft).WrittenFrom(&DoorState::timeLeftNow),
    ByteField(111, &DoorState::nodeNumber),
    // Port 0, or a byte that is no digit, names no port: the caller's line
    // the sysop named is taken for it, else the port stays 0 (and a connect
    // speed of LOCAL makes the call local).
    RuleField(125, 1,
              [](std::string_view bytes) {
                const char port = bytes[0];
                door.portText = std::string(bytes);
                door.comPort = static_cast<int16_t>(port >= '0' && port <= '9' ? port - '0' : 0);
                // The answer is not needed: on true comPort has been set, on false it is still 0.
                if (door.comPort == 0) TakeUnnamedLine();
              }),
};

// The board's user file, the caller's record; only read.
constexpr FieldRow kUserRows[] = {
    StrippedField(25, 24, &DoorState::userCity),
    StrippedField(61, 13, &DoorState::dataPhone),
    StrippedField(74, 13, &DoorState::homePhone),
    // YYMMDD as MM-DD-YY.
    RuleField(87, 6,
              [](std::string_view bytes) {
                const std::string yymmdd = Trim(bytes);
                // "940731" gives "07-31-94". The length test keeps substr from throwing when a
                // blank field has been stripped to nothing.
                door.lastDateCalled = (yymmdd.size() > 2 ? yymmdd.substr(2, 2) : std::string()) +
                                      "-" + Right(yymmdd, 2) + "-" + Left(yymmdd, 2);
              }),
    BytesField(98, 1, &DoorState::expertMode),
    BytesField(99, 1, &DoorState::defaultProtocol),
    BytesField(101, 6, &DoorState::lastScanDate),
    ByteField(107, &DoorState::securityLevel),
    Int16Field(108, &DoorState::timesOn),
    ByteField(110, &DoorState::screenLength),
    Int16Field(111, &DoorState::totalUploads),
    Int16Field(113, &DoorState::totalDownloads),
    BytesField(123, 30, &DoorState::userComment),
    BytesField(185, 6, &DoorState::expirationDate),
};

// Offsets count from 0, and a field may end exactly at the record's end.
constexpr bool AllFit(std::span<const FieldRow> rows, size_t length) {
  for (const FieldRow& row : rows) {
    if (row.offset + row.width > length) return false;
  }
  return true;
}
// ReadFields and WriteFields check no bounds themselves, so a row reaching past its record has to
// be stopped here, when the program is built.
static_assert(AllFit(kSysRows, kRecordLength) && AllFit(kUserRows, kUserRecordLength));

// PCBOARD.DAT: every line up to 90 is read; these two are used.
constexpr LineRow kDatRows[] = {
    TextLine(29, &DoorState::usersFilePath),
    RuleLine(
        90, [](const std::string& line) { door.recordLocking = line == "-1" ? 1 : 0; }, nullptr),
};

template <size_t N>
std::string_view Bytes(const std::array<uint8_t, N>& record) {
  // A view, not a copy: it lasts as long as the record does and shows later changes to it. The
  // explicit length keeps zero bytes inside the record from ending it.
  return std::string_view(reinterpret_cast<const char*>(record.data()), N);
}

template <size_t N>
void Load(std::array<uint8_t, N>& record, const std::string& bytes) {
  // Bytes beyond a short record become 0 and surplus ones are dropped, so nothing from an earlier
  // load stays behind.
  for (size_t i = 0; i < N; ++i) record[i] = static_cast<uint8_t>(i < bytes.size() ? bytes[i] : 0);
}

void ReadRecord() {
  const int file = FreeFile();
  FileOpen(file, door.dropFilePath, FileMode::kRandomRead, kRecordLength);
  if (FileLength(file) < kRecordLength) {
    FileClose(file);
    DropFileUnreadable(2, false);
  }
  // The whole record is kept, not just the fields taken from it, because the writer sends back the
  // bytes it does not change.
  Load(door.pcboardRecord, FileGetRecord(file, 1));
  const std::span<const FieldRow> rows(kSysRows);
  ReadFields(rows.first(kSpeedRows), Bytes(door.pcboardRecord));
  // Nobody is on the line: leave quietly and give the board nothing back.
  if (door.connectSpeed.empty()) {
    FileCloseAll();
    EndProgram();
  }
  // Carries on after the two speed rows, with connectSpeed known not to be empty.
  ReadFields(rows.subspan(kSpeedRows), Bytes(door.pcboardRecord));
  FileClose(file);
}

void ReadBoardConfiguration() {
  const std::string path = Trim(door.dropFilePath);
  // The last three characters are replaced, so PCBOARD.SYS becomes PCBOARD.DAT; the path must end
  // in a three-letter extension, and a trailing blank would shift the cut if it were not trimmed
  // first.
  door.pcbDatPath = path.substr(0, path.size() - 3) + "DAT";
  const ErrorContext context("board file");
  const int file = FreeFile();
  FileOpen(file, door.pcbDatPath, FileMode::kInput);
  ReadLinesAsRead(file, kDatRows);
  FileClose(file);
}

void ReadUserRecord() {
  const ErrorContext context("user file");
  const int file = FreeFile();
  FileOpen(file, door.usersFilePath, FileMode::kRandomRead, kUserRecordLength);
  Load(door.usersRecord, FileGetRecord(file, door.userRecordNumber));
  ReadFields(kUserRows, Bytes(door.usersRecord));
  FileClose(file);
}

}  // namespace

std::span<const FieldRow> PcboardSysRows() { return kSysRows; }
std::span<const FieldRow> PcboardUserRows() { return kUserRows; }
std::span<const LineRow> PcboardDatRows() { return kDatRows; }

void ReadFields(std::span<const FieldRow> rows, std::string_view record) {
  for (const FieldRow& row : rows) {
    const std::string_view bytes = record.substr(row.offset, row.width);
    // The cast keeps a byte of 128 or more from turning negative where char is signed, which would
    // spoil the 16-bit value put together below.
    const auto byte = [&](size_t i) { return static_cast<uint8_t>(bytes[i]); };
    switch (row.form) {
      case FieldForm::kStripped: door.*row.text = Trim(bytes); break;
      case FieldForm::kBytes: door.*row.text = std::string(bytes); break;
      case FieldForm::kInt16:
        // The bytes 2C 01 give 300, and FF FF give -1.
        door.*row.number =
            static_cast<int16_t>(static_cast<uint16_t>(byte(0) | (unsigned{byte(1)} << 8)));
        break;
      case FieldForm::kByte: door.*row.number = byte(0); break;
      case FieldForm::kToggle: door.*row.number = bytes == "-1" ? -1 : 0; break;
      case FieldForm::kMarker: door.*row.number = bytes == "-1" ? 1 : 0; break;
      case FieldForm::kRule: break;
    }
    // The rule gets the field's bytes as they stand in the record, blanks included, even when the
    // stored text was stripped.
    if (row.also) row.also(bytes);
  }
}

void WriteFields(std::span<const FieldRow> rows, std::span<uint8_t> record) {
  for (const FieldRow& row : rows) {
    if (!row.writtenBack) continue;
    const std::span<uint8_t> field = record.subspan(row.offset, row.width);
    const auto putText = [&](const std::string& text) {
      for (size_t i = 0; i < field.size(); ++i) {
        // Longer text is cut at the field's width and shorter text is filled with blanks, so the
        // neighbouring fields are not touched.
        field[i] = static_cast<uint8_t>(i < text.size() ? text[i] : ' ');
      }
    };
    switch (row.form) {
      case FieldForm::kToggle: putText(door.*row.number == -1 ? "-1" : " 0"); break;
      case FieldForm::kInt16: {
        // For the minutes-left field this takes timeLeftNow, while minutesLeft keeps the value
        // read at the start. Going through unsigned makes the shift below well defined for
        // negative values.
        const auto bits =
            static_cast<uint16_t>(door.*(row.writtenFrom ? row.writtenFrom : row.number));
        field[0] = static_cast<uint8_t>(bits & 0xFF);
        field[1] = static_cast<uint8_t>(bits >> 8);
        break;
      }
      // Takes the text forms and rules. A kByte or kMarker row has no text pointer, so it would
      // need a case of its own before it could be marked as written back.
      default: putText(door.*row.text); break;
    }
  }
}

void ReadPcboardSys() {
  door.pcboardRead = 1;
  ReadRecord();
  ReadBoardConfiguration();
  ReadUserRecord();
}

void WritePcboardSys() {
  const int file = FreeFile();
  // Record 1 is rewritten over the old file's bytes, so whatever the board
  // keeps past the record goes back untouched.
  FileOpen(file, door.dropFilePath, FileMode::kRandomWrite, kRecordLength);
  // Changes the kept record in place, so a later call starts from what this one wrote.
  WriteFields(kSysRows, door.pcboardRecord);
  FilePutRecord(file, 1, std::string(Bytes(door.pcboardRecord)));
  FileClose(file);
}
