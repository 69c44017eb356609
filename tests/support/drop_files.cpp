/*
 * Builds one standard caller's data as raw records and text lines, and turns door state back into
 * text for comparison. The binary builders start from a filled string of full length and write
 * fields at fixed offsets. Values agree across the files: the PCBOARD.SYS record names user record
 * 2, PCBOARD.DAT names the USERS path, and WritePcboard puts all three in one directory.
 */
#include "tests/support/drop_files.h"

#include <sstream>

#include "state/door_state.h"
#include "tests/support/door_harness.h"

namespace dropfiles {

// Overwrites in place and never grows `bytes`, which must hold at least offset + width bytes. With
// width 15, "JOHN" becomes four letters and eleven blanks, so none of the fill is left in the
// field.
void PutText(std::string& bytes, size_t offset, size_t width, std::string_view text) {
  for (size_t i = 0; i < width; ++i) bytes[offset + i] = i < text.size() ? text[i] : ' ';
}

void PutInt16(std::string& bytes, size_t offset, int value) {
  // Masking keeps the low 16 bits of a negative value too: -1 is stored as FF FF, and 835 (hex
  // 343) as 43 03.
  const auto bits = static_cast<unsigned>(value) & 0xFFFFu;
  bytes[offset] = static_cast<char>(bits & 0xFF);
  bytes[offset + 1] = static_cast<char>(bits >> 8);
}

int Int16At(const std::string& bytes, size_t offset) {
  // Each byte passes through unsigned char, since a plain char may be signed and a byte such as FF
  // would then set the high bits as well.
  const unsigned bits = static_cast<unsigned char>(bytes[offset]) |
                        static_cast<unsigned>(static_cast<unsigned char>(bytes[offset + 1])) << 8;
  // The step through int16_t restores the sign: FF FF reads as -1, not 65535.
  return static_cast<int16_t>(static_cast<uint16_t>(bits));
}

std::string PcboardRecord() {
  std::string r(128, '\xA5');
  PutText(r, 0, 2, "-1");  // display on
  PutText(r, 2, 2, " 0");  // printer off
  PutText(r, 4, 2, "-1");  // page bell on
  PutText(r, 6, 2, " 0");  // alarm off
  PutText(r, 8, 1, " ");   // no sysop request
  PutText(r, 9, 2, "-1");  // error-correcting
  PutText(r, 11, 1, "Y");  // graphics
  PutText(r, 12, 1, "A");  // node chat status
  PutText(r, 13, 5, "19200");
  PutText(r, 18, 5, "2400");
  PutInt16(r, 23, 2);  // user record
  PutText(r, 25, 15, "JOHN");
  PutText(r, 40, 12, "SECRET");
  // 835 minutes after midnight, the same moment as the text 13:55 at offset 56. The minutes agree
  // as well: 65 allowed less 5 used gives the 60 left at offset 109.
  PutInt16(r, 52, 13 * 60 + 55);
  PutInt16(r, 54, 5);  // minutes used
  PutText(r, 56, 5, "13:55");
  PutInt16(r, 61, 65);  // time allowed
  r[65] = '\x07';       // conference
  PutText(r, 84, 25, "JOHN SMITH");
  PutInt16(r, 109, 60);     // minutes left
  r[111] = '\x03';          // node
  PutText(r, 125, 1, "1");  // COM1
  return r;
}

namespace {
std::string UserRecord(const std::string& city, int security) {
  std::string u(400, '\x01');
  PutText(u, 25, 24, city);
  PutText(u, 61, 13, "555-5678");
  PutText(u, 74, 13, "555-1234");
  PutText(u, 87, 6, "941221");
  PutText(u, 98, 1, "N");
  PutText(u, 99, 1, "Z");
  PutText(u, 101, 6, "941220");
  u[107] = static_cast<char>(security);
  PutInt16(u, 108, 42);
  u[110] = 24;
  PutInt16(u, 111, 5);
  PutInt16(u, 113, 9);
  PutText(u, 123, 30, "A good caller");
  PutText(u, 185, 6, "991231");
  return u;
}
}  // namespace

std::string UsersFile() {
  // Records count from 1, so number 2 starts at byte 400. Its neighbours differ in city and
  // security level, which exposes a reader that picks the wrong one.
  return UserRecord("SYSOP TOWN", 255) + UserRecord("SPRINGFIELD", 110) +
         UserRecord("SHELBYVILLE", 20);
}

std::vector<std::string> PcboardDatLines(const std::string& usersPath) {
  std::vector<std::string> lines;
  for (int n = 1; n <= 95; ++n) lines.push_back("dat line " + std::to_string(n));
  lines[28] = usersPath;
  lines[89] = "0";  // no record locking
  return lines;
}

void WritePcboard(const ScratchDir& h, const std::string& record, const std::string& trailer,
                  const std::string& sysName, const std::string& datName) {
  h.WriteFile(sysName, record + trailer);
  h.WriteFile(datName, ScratchDir::JoinLines(PcboardDatLines(h.Path("USERS"))));
  h.WriteFile("USERS", UsersFile());
}

std::vector<std::string> CallinfoLines() {
  return {"JOHN SMITH", "0",     "SPRINGFIELD", "110",     "60",       "COLOR",
          "SECRET",     "17",    "5",           "13:56",   "13:55",    " conf 1 ",
          " 2",         " 1024", " 120.5",      "line 16", "555-1234", "12/21/94",
          "N",          "Z",     "12/20/94",    " 42",     "24",       "line 24",
          "5",          "9",     "line 27",     "REMOTE",  "COM1",     "line 30"};
}

std::vector<std::string> DorinfoLines() {
  return {" Test Board ", "SAM", "SYSOP", "COM1", "2400 BAUD,N,8,1", " 0", "JOHN", "SMITH",
          "SPRINGFIELD",  "1",   "110",   "60"};
}

std::string ReaderFields() {
  std::ostringstream out;
  // Seventeen significant digits tell any two different doubles apart; the default six could print
  // them alike.
  out.precision(17);
// The label and the value come from the same token, so they cannot disagree.
#define FIELD(name) out << #name "=" << door.name << "\n"
  FIELD(connectSpeed);
  FIELD(lockedSpeed);
  FIELD(bbsName);
  FIELD(alarmOn);
  FIELD(userCity);
  FIELD(comPort);
  FIELD(screenOn);
  FIELD(totalDownloads);
  FIELD(errorCorrected);
  FIELD(expertMode);
  FIELD(expirationDate);
  FIELD(homePhone);
  FIELD(lastDateCalled);
  FIELD(lastScanDate);
  FIELD(securityLevel);
  FIELD(localMode);
  FIELD(callTime);
  FIELD(callTimeMinutes);
  FIELD(graphicsOn);
  FIELD(userName);
  FIELD(recordLocking);
  FIELD(nodeNumber);
  FIELD(userPassword);
  FIELD(pageBellOn);
  FIELD(screenLength);
  FIELD(printerOn);
  FIELD(sysopFirstName);
  FIELD(sysopLastName);
  FIELD(timesOn);
  FIELD(minutesThisCall);
  FIELD(totalUploads);
  FIELD(userComment);
  FIELD(userRecordNumber);
  FIELD(dataPhone);
  FIELD(nodeChatStatus);
  FIELD(pcbDatPath);
  FIELD(usersFilePath);
  FIELD(userFirstName);
  FIELD(sysopFlag);
  FIELD(dailyDownloadMaxK);
  FIELD(defaultProtocol);
  FIELD(filesToday);
  FIELD(dailyDownloadK);
  FIELD(callinfoLine12);
  FIELD(callinfoLine16);
  FIELD(callinfoLine18);
  FIELD(callinfoLine24);
  FIELD(callinfoLine27);
  FIELD(callinfoLine30);
  FIELD(portText);
  FIELD(graphicsMode);
  FIELD(minutesLeft);
  FIELD(recordLockingText);
  FIELD(dorinfoBaudText);
  FIELD(userLastName);
  FIELD(pcboardRead);
  FIELD(callinfoRead);
  FIELD(dorinfoRead);
  FIELD(doorSysRead);
  FIELD(baudText);
  FIELD(parity);
  FIELD(secondsLeftText);
  FIELD(conferenceText);
  FIELD(exitConference);
  FIELD(birthDate);
  FIELD(mainDirectory);
  FIELD(genDirectory);
  FIELD(bbsSysopName);
  FIELD(aliasName);
  FIELD(eventTime);
  FIELD(ansiNgText);
  FIELD(defaultColor);
  FIELD(timeCredits);
  FIELD(lastCallTime);
  FIELD(maxDailyFiles);
  FIELD(doorsOpened);
  FIELD(messagesLeft);
  FIELD(totalKUploaded);
  FIELD(totalKDownloaded);
#undef FIELD
  out << "pcboardRecord=" << std::string(door.pcboardRecord.begin(), door.pcboardRecord.end())
      << "\nusersRecord=" << std::string(door.usersRecord.begin(), door.usersRecord.end()) << "\n";
  return out.str();
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  // An empty text gives no lines, and a closing CR LF adds no empty one because start then equals
  // the size; an empty line in the middle is kept.
  while (start < text.size()) {
    const size_t end = text.find("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

}  // namespace dropfiles
