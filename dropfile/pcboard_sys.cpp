#include "dropfile/pcboard_sys.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "dropfile/drop_text.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "state/convert.h"
#include "state/door_state.h"

namespace {

constexpr int kRecordLength = 128;
constexpr int kUserRecordLength = 400;
static_assert(sizeof(DoorState::pcboardRecord) == kRecordLength);
static_assert(sizeof(DoorState::usersRecord) == kUserRecordLength);

// A fixed field of a record: where it starts and how many bytes it holds.
struct Field {
  size_t offset;
  size_t width;
};

// PCBOARD.SYS, record 1.
constexpr Field kDisplay{0, 2};
constexpr Field kPrinter{2, 2};
constexpr Field kPageBell{4, 2};
constexpr Field kAlarm{6, 2};
constexpr Field kSysopFlag{8, 1};
constexpr Field kErrorCorrected{9, 2};
constexpr Field kGraphics{11, 1};
constexpr Field kNodeChat{12, 1};
constexpr Field kPortSpeed{13, 5};
constexpr Field kConnectSpeed{18, 5};
constexpr Field kUserRecord{23, 2};
constexpr Field kFirstName{25, 15};
constexpr Field kPassword{40, 12};
constexpr Field kLogonMinutes{52, 2};
constexpr Field kMinutesUsed{54, 2};
constexpr Field kLogonTime{56, 5};
constexpr Field kFullName{84, 25};
constexpr Field kMinutesLeft{109, 2};
constexpr Field kNode{111, 1};
constexpr Field kComPort{125, 1};

// The board's user file, the caller's record.
constexpr Field kCity{25, 24};
constexpr Field kDataPhone{61, 13};
constexpr Field kHomePhone{74, 13};
constexpr Field kLastCall{87, 6};
constexpr Field kExpert{98, 1};
constexpr Field kProtocol{99, 1};
constexpr Field kLastScan{101, 6};
constexpr Field kSecurity{107, 1};
constexpr Field kTimesOn{108, 2};
constexpr Field kPageLength{110, 1};
constexpr Field kUploads{111, 2};
constexpr Field kDownloads{113, 2};
constexpr Field kComment{123, 30};
constexpr Field kExpiry{185, 6};

constexpr bool AllFit(std::initializer_list<Field> fields, size_t length) {
  for (const Field& f : fields) {
    if (f.offset + f.width > length) return false;
  }
  return true;
}
static_assert(AllFit({kDisplay,        kPrinter,   kPageBell,    kAlarm,        kSysopFlag,
                      kErrorCorrected, kGraphics,  kNodeChat,    kPortSpeed,    kConnectSpeed,
                      kUserRecord,     kFirstName, kPassword,    kLogonMinutes, kMinutesUsed,
                      kLogonTime,      kFullName,  kMinutesLeft, kNode,         kComPort},
                     kRecordLength));
static_assert(AllFit({kCity, kDataPhone, kHomePhone, kLastCall, kExpert, kProtocol, kLastScan,
                      kSecurity, kTimesOn, kPageLength, kUploads, kDownloads, kComment, kExpiry},
                     kUserRecordLength));

constexpr int kRecordLockingLine = 90;
constexpr int kUsersPathLine = 29;

template <size_t N>
std::string Text(const std::array<uint8_t, N>& record, Field f) {
  return std::string(reinterpret_cast<const char*>(record.data()) + f.offset, f.width);
}

template <size_t N>
std::string Stripped(const std::array<uint8_t, N>& record, Field f) {
  return Trim(Text(record, f));
}

// Low byte first, signed.
template <size_t N>
int16_t Int16(const std::array<uint8_t, N>& record, Field f) {
  const unsigned value = record[f.offset] | (static_cast<unsigned>(record[f.offset + 1]) << 8);
  return static_cast<int16_t>(static_cast<uint16_t>(value));
}

template <size_t N>
int16_t Byte(const std::array<uint8_t, N>& record, Field f) {
  return record[f.offset];
}

// "-1" is on; anything else (" 0" as the board writes it) is off.
template <size_t N>
bool On(const std::array<uint8_t, N>& record, Field f) {
  return Text(record, f) == "-1";
}

void PutText(Field f, const std::string& text) {
  for (size_t i = 0; i < f.width; ++i) {
    door.pcboardRecord[f.offset + i] = static_cast<uint8_t>(i < text.size() ? text[i] : ' ');
  }
}

void PutInt16(Field f, int16_t value) {
  const auto bits = static_cast<uint16_t>(value);
  door.pcboardRecord[f.offset] = static_cast<uint8_t>(bits & 0xFF);
  door.pcboardRecord[f.offset + 1] = static_cast<uint8_t>(bits >> 8);
}

void PutToggle(Field f, int flag) { PutText(f, flag == -1 ? "-1" : " 0"); }

template <size_t N>
void Load(std::array<uint8_t, N>& record, const std::string& bytes) {
  for (size_t i = 0; i < N; ++i) record[i] = static_cast<uint8_t>(i < bytes.size() ? bytes[i] : 0);
}

void ReadRecord() {
  const int file = FreeFile();
  FileOpen(file, door.dropFilePath, FileMode::kRandomRead, kRecordLength);
  if (FileLength(file) < kRecordLength) {
    FileClose(file);
    DropFileUnreadable(2, false);
  }
  Load(door.pcboardRecord, FileGetRecord(file, 1));
  const auto& r = door.pcboardRecord;

  door.connectSpeed = UCase(Stripped(r, kConnectSpeed));
  door.lockedSpeed = Stripped(r, kPortSpeed);
  // Nobody is on the line: leave quietly and give the board nothing back.
  if (door.connectSpeed.empty()) {
    FileCloseAll();
    EndProgram();
  }

  door.screenOn = On(r, kDisplay) ? -1 : 0;
  door.printerOn = On(r, kPrinter) ? -1 : 0;
  door.pageBellOn = On(r, kPageBell) ? -1 : 0;
  door.alarmOn = On(r, kAlarm) ? -1 : 0;
  door.sysopFlag = Stripped(r, kSysopFlag);
  door.errorCorrected = On(r, kErrorCorrected) ? 1 : 0;
  const bool graphics = Text(r, kGraphics) == "Y";
  door.graphicsMode = graphics ? "Y" : "N";
  door.graphicsOn = graphics ? -1 : 0;
  door.nodeChatStatus = Text(r, kNodeChat);
  door.userRecordNumber = Int16(r, kUserRecord);
  door.userFirstName = Stripped(r, kFirstName);
  door.userPassword = Stripped(r, kPassword);
  door.callTimeMinutes = Int16(r, kLogonMinutes);
  door.minutesThisCall = Int16(r, kMinutesUsed);
  door.callTime = Text(r, kLogonTime);
  // The time allowed (offset 61) and the conference (65) are not used.
  door.userName = Stripped(r, kFullName);
  door.minutesLeft = Int16(r, kMinutesLeft);
  door.nodeNumber = Byte(r, kNode);
  const char port = static_cast<char>(r[kComPort.offset]);
  door.comPort = static_cast<int16_t>(port >= '0' && port <= '9' ? port - '0' : 0);
  FileClose(file);
}

void ReadBoardConfiguration() {
  const std::string path = Trim(door.dropFilePath);
  door.pcbDatPath = path.substr(0, path.size() - 3) + "DAT";
  const int file = FreeFile();
  FileOpen(file, door.pcbDatPath, FileMode::kInput);
  for (int line = 1; line < kUsersPathLine; ++line) FileLineInput(file);
  door.usersFilePath = FileLineInput(file);
  FileLineInput(file);  // lines 30 and 31 carry nothing the door uses
  FileLineInput(file);
  for (int line = kUsersPathLine + 3; line < kRecordLockingLine; ++line) FileLineInput(file);
  door.recordLocking = FileLineInput(file) == "-1" ? 1 : 0;
  FileClose(file);
}

// YYMMDD as MM-DD-YY.
std::string DateOf(const std::string& yymmdd) {
  return (yymmdd.size() > 2 ? yymmdd.substr(2, 2) : std::string()) + "-" + Right(yymmdd, 2) + "-" +
         Left(yymmdd, 2);
}

void ReadUserRecord() {
  const int file = FreeFile();
  FileOpen(file, door.usersFilePath, FileMode::kRandomRead, kUserRecordLength);
  Load(door.usersRecord, FileGetRecord(file, door.userRecordNumber));
  const auto& u = door.usersRecord;
  door.userCity = Stripped(u, kCity);
  door.dataPhone = Stripped(u, kDataPhone);
  door.homePhone = Stripped(u, kHomePhone);
  door.lastDateCalled = DateOf(Stripped(u, kLastCall));
  door.expertMode = Text(u, kExpert);
  door.defaultProtocol = Text(u, kProtocol);
  door.lastScanDate = Text(u, kLastScan);
  door.securityLevel = Byte(u, kSecurity);
  door.timesOn = Int16(u, kTimesOn);
  door.screenLength = Byte(u, kPageLength);
  door.totalUploads = Int16(u, kUploads);
  door.totalDownloads = Int16(u, kDownloads);
  door.userComment = Text(u, kComment);
  door.expirationDate = Text(u, kExpiry);
  FileClose(file);
}

}  // namespace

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
  PutToggle(kDisplay, door.screenOn);
  PutToggle(kPrinter, door.printerOn);
  PutToggle(kPageBell, door.pageBellOn);
  PutToggle(kAlarm, door.alarmOn);
  PutInt16(kMinutesLeft, door.timeLeftNow);
  PutInt16(kMinutesUsed, door.minutesThisCall);
  PutText(kGraphics, door.graphicsMode);
  PutText(kSysopFlag, door.sysopFlag);
  PutText(kNodeChat, door.nodeChatStatus);
  FilePutRecord(file, 1,
                std::string(reinterpret_cast<const char*>(door.pcboardRecord.data()),
                            door.pcboardRecord.size()));
  FileClose(file);
}
