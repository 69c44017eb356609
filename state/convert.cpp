/*
 * Turns the text of fields into numbers and numbers back into text. The field readers all go
 * through ParseNumber and differ in what they do with a value too large for a double: Val gives 0,
 * FieldValue passes the infinity on, RealField and NumberField raise the overflow. ToInt16 does
 * the narrowing to 16 bits for NumberField and MinutesOfHHMM alike.
 */
#include "state/convert.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/errors.h"
#include "runtime/clock.h"

std::string LTrim(std::string_view text) {
  const size_t first = text.find_first_not_of(' ');
  return first == std::string_view::npos ? std::string() : std::string(text.substr(first));
}

std::string RTrim(std::string_view text) {
  const size_t last = text.find_last_not_of(' ');
  return last == std::string_view::npos ? std::string() : std::string(text.substr(0, last + 1));
}

std::string Trim(std::string_view text) { return LTrim(RTrim(text)); }

std::string UCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

std::string LCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string Left(std::string_view text, size_t n) { return std::string(text.substr(0, n)); }

std::string Right(std::string_view text, size_t n) {
  return std::string(n >= text.size() ? text : text.substr(text.size() - n));
}

namespace {

// The number at the start of a text as the conversion reads it; may be
// infinite when it is too large even for a double.
double ParseNumber(std::string_view text) {
  // Blanks, tabs and line feeds are skipped wherever they stand, as the
  // numeric conversion of the door's boards always did.
  std::string number;
  bool digits = false;
  bool point = false;
  bool exponent = false;
  size_t i = 0;
  auto skip = [&] {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n')) ++i;
  };
  skip();
  // The loop below skips blanks after the sign too, so "- 5" reads as -5.
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) number.push_back(text[i++]);
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c == ' ' || c == '\t' || c == '\n') continue;
    if (std::isdigit(static_cast<unsigned char>(c))) {
      number.push_back(c);
      digits = true;
    } else if (c == '.' && !point && !exponent) {
      number.push_back(c);
      point = true;
    } else if ((c == 'e' || c == 'E' || c == 'd' || c == 'D') && digits && !exponent) {
      // The exponent counts only when a digit follows it or its sign at once: "12E" and "12E+ 3"
      // both give 12. A D is stored as the e that strtod knows, so "1D3" gives 1000.
      std::string tail = "e";
      size_t j = i + 1;
      if (j < text.size() && (text[j] == '-' || text[j] == '+')) tail.push_back(text[j++]);
      if (j >= text.size() || !std::isdigit(static_cast<unsigned char>(text[j]))) break;
      number += tail;
      exponent = true;
      // The loop's own ++i then lands on the exponent's first digit.
      i = j - 1;
    } else {
      break;
    }
  }
  if (!digits) return 0;
  return std::strtod(number.c_str(), nullptr);
}

}  // namespace

double FieldValue(std::string_view text) { return ParseNumber(text); }

double Val(std::string_view text) {
  const double value = ParseNumber(text);
  return std::isfinite(value) ? value : 0;
}

double RealField(std::string_view text) {
  const double value = ParseNumber(text);
  if (!std::isfinite(value)) RaiseError(kOverflow);
  return value;
}

namespace {
constexpr double kAllWhole = 4503599627370496.0;  // 2^52: from here on every double is whole
}  // namespace

double RoundHalfEven(double value) {
  // Written as a negated test so that NaN, like the large values, comes back unchanged.
  if (!(std::fabs(value) < kAllWhole)) return value;
  // Adding and taking away 2^52 leaves the rounding to the processor.
  const double big = std::copysign(kAllWhole, value);
  // Doubles between 2^52 and 2^53 lie one apart and a tie goes to the even one, so 2.5 gives 2 and
  // 3.5 gives 4. A compiler allowed to regroup the sum would cancel `big` and round nothing.
  return std::copysign((value + big) - big, value);  // -0.4 gives -0, as the library's does
}

double RoundHalfAway(double value) {
  if (!(std::fabs(value) < kAllWhole)) return value;
  const double whole = static_cast<double>(static_cast<int64_t>(value));
  // Testing the part cut off, rather than adding 0.5 before the cut, keeps 0.49999999999999994 at
  // 0; that sum would itself round up to 1.
  if (std::fabs(value - whole) >= 0.5) return whole + std::copysign(1.0, value);
  return std::copysign(whole, value);
}

int16_t ToInt16(double value) {
  const double rounded = RoundHalfEven(value);
  // The range is checked after rounding: 32767.4 passes as 32767, while 32767.5 becomes 32768 and
  // overflows. The negated form catches NaN as well.
  if (!(rounded >= -32768.0 && rounded <= 32767.0)) RaiseError(kOverflow);
  return static_cast<int16_t>(rounded);
}

int16_t NumberField(std::string_view text) { return ToInt16(ParseNumber(text)); }

std::string NumPlain(double value) {
  if (value == 0) return "0";
  char text[40];
  // The size test stands first because casting a double beyond int64_t's range is undefined.
  if (std::fabs(value) < 1e16 && value == static_cast<double>(static_cast<int64_t>(value))) {
    std::snprintf(text, sizeof text, "%.0f", value);
    return text;
  }
  std::snprintf(text, sizeof text, "%.16g", value);
  std::string out = text;
  // 1e+20 comes out as 1D+20, and below 0.5 becomes .5 and -0.5 becomes -.5.
  if (const size_t e = out.find('e'); e != std::string::npos) out[e] = 'D';
  if (out.rfind("0.", 0) == 0) out.erase(0, 1);
  if (out.rfind("-0.", 0) == 0) out.erase(1, 1);
  return out;
}

std::string NumText(double value) {
  const std::string plain = NumPlain(value);
  return plain[0] == '-' ? plain : " " + plain;
}

std::string NumberItem(long value) {
  return (value < 0 ? "-" : " ") + std::to_string(value < 0 ? -value : value) + " ";
}

std::string ClockHHMM() { return Left(TimeText(), 5); }

int16_t MinutesOfHHMM(std::string_view text) {
  // `hours` already holds minutes: "07:45" gives 420 here, then 465.
  const int16_t hours = ToInt16(Val(Left(text, 2)) * 60);
  return ToInt16(hours + Val(Right(text, 2)));
}
