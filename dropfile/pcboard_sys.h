// PCBOARD.SYS: one 128-byte record, read at start with PCBOARD.DAT and the
// caller's 400-byte record in the board's user file; the record is written
// back with the caller's time and the sysop's toggles.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "dropfile/drop_text.h"
#include "state/door_state.h"

// How a fixed field's bytes become a DoorState value, and go back.
enum class FieldForm : uint8_t {
  kStripped,  // text, blanks stripped at both ends; written at the left, blank-padded
  kBytes,     // text, every byte as it is; written the same way
  kInt16,     // signed, low byte first
  kByte,      // one unsigned byte as a number
  kToggle,    // -1 when the bytes are "-1", else 0; written "-1" or " 0"
  kMarker,    // 1 when the bytes are "-1", else 0
  kRule,      // a rule of the field's own: its `also` reads it
};

using FieldReading = void (*)(std::string_view bytes);

// One field of a record's table.
struct FieldRow {
  size_t offset = 0;
  size_t width = 0;
  FieldForm form = FieldForm::kRule;
  std::string DoorState::*text = nullptr;  // kStripped, kBytes; a rule's written text
  int16_t DoorState::*number = nullptr;    // kInt16, kByte, kToggle, kMarker
  // What else the field sets once its DoorState field holds it (a rule: all it sets).
  FieldReading also = nullptr;
  bool writtenBack = false;                   // else the writer leaves the bytes as they were read
  int16_t DoorState::*writtenFrom = nullptr;  // written from this field in place of `number`

  constexpr FieldRow Also(FieldReading reading) const {
    FieldRow row = *this;
    row.also = reading;
    return row;
  }
  constexpr FieldRow WrittenBack() const {
    FieldRow row = *this;
    row.writtenBack = true;
    return row;
  }
  constexpr FieldRow WrittenFrom(int16_t DoorState::*field) const {
    FieldRow row = WrittenBack();
    row.writtenFrom = field;
    return row;
  }
};

// The record tables, in the order the reader takes them.
std::span<const FieldRow> PcboardSysRows();
std::span<const FieldRow> PcboardUserRows();
// PCBOARD.DAT, read but never written.
std::span<const LineRow> PcboardDatRows();

// The fields of `record` into DoorState by the rows.
void ReadFields(std::span<const FieldRow> rows, std::string_view record);
// The written-back fields into `record` by the rows; every other byte stays.
void WriteFields(std::span<const FieldRow> rows, std::span<uint8_t> record);

void ReadPcboardSys();
void WritePcboardSys();
