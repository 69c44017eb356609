// Drop files of a standard caller in the formats other than DOOR.SYS, as
// boards write them, and the byte helpers to build or change the binary ones.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class ScratchDir;

namespace dropfiles {

// Places `text` at `offset`, cut or blank-padded to `width`.
void PutText(std::string& bytes, size_t offset, size_t width, std::string_view text);
// A 16-bit value, low byte first.
void PutInt16(std::string& bytes, size_t offset, int value);
int Int16At(const std::string& bytes, size_t offset);

// The 128-byte PCBOARD.SYS record of JOHN SMITH on node 3, remote at 2400.
// Bytes the door does not interpret hold a fill that no field uses.
std::string PcboardRecord();
// A user file of three 400-byte records; JOHN SMITH is record 2.
std::string UsersFile();
// 95 lines of PCBOARD.DAT naming the user file on line 29.
std::vector<std::string> PcboardDatLines(const std::string& usersPath);
// Writes PCBOARD.SYS (the record followed by `trailer`), PCBOARD.DAT and
// USERS into the harness's directory, with the given names.
void WritePcboard(const ScratchDir& h, const std::string& record, const std::string& trailer = "",
                  const std::string& sysName = "PCBOARD.SYS",
                  const std::string& datName = "PCBOARD.DAT");

// CALLINFO.BBS, 30 lines, and DORINFOx.DEF, 12 lines, of the same caller.
std::vector<std::string> CallinfoLines();
std::vector<std::string> DorinfoLines();

// Every caller and connection field a reader sets, one "name=value" line
// each, so two states compare as texts and a difference names its field.
std::string ReaderFields();

// Splits a CR LF text into its lines (a last line without CR LF is kept).
std::vector<std::string> SplitLines(const std::string& text);

}  // namespace dropfiles
