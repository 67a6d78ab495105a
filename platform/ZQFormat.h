#pragma once
// Number and date formatting of the platform: a settings record (separators, currency, date and
// time formats), one process-wide record that every call without explicit settings uses, and the
// conversions between numbers and text.
//
// Nothing here looks at the C or C++ process locale: every text depends only on the settings record
// passed in (or the process-wide one), so the same call gives the same bytes on every machine.
// Digits come from std::to_chars / std::from_chars, which never consult the locale.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/ZQDateTime.h"
#include "platform/ZQException.h"

namespace zq {

struct TFormatSettings {
  // Currency: the symbol, where it goes (CurrencyFormat 0 "$1", 1 "1$", 2 "$ 1", 3 "1 $"), how a
  // negative amount is shown (NegCurrFormat 0 "($1)" .. 15 "(1 $)") and the number of decimals.
  std::string CurrencyString = "$";
  std::uint8_t CurrencyFormat = 0;
  std::uint8_t NegCurrFormat = 0;
  std::uint8_t CurrencyDecimals = 2;
  char ThousandSeparator = ',';
  char DecimalSeparator = '.';
  char DateSeparator = '/';
  char TimeSeparator = ':';
  char ListSeparator = ',';
  // Date and time formats in the FormatDateTime syntax.
  std::string ShortDateFormat = "M/d/yyyy";
  std::string LongDateFormat = "dddd, MMMM d, yyyy";
  std::string TimeAMString = "AM";
  std::string TimePMString = "PM";
  std::string ShortTimeFormat = "h:mm AMPM";
  std::string LongTimeFormat = "h:mm:ss AMPM";
  std::array<std::string, 12> ShortMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::array<std::string, 12> LongMonthNames = {"January", "February", "March",     "April",
                                                "May",     "June",     "July",      "August",
                                                "September", "October", "November", "December"};
  // Sunday first, as DayOfWeek counts.
  std::array<std::string, 7> ShortDayNames = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  std::array<std::string, 7> LongDayNames = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                             "Thursday", "Friday", "Saturday"};
  int TwoDigitYearCenturyWindow = 50;

  // The user's default settings. This platform does not read them from the process locale (that
  // would make texts differ between machines): they are fixed North American settings, which is
  // also what a default-constructed record holds.
  static TFormatSettings UserDefault();
  // The invariant settings: dates month/day/four-digit year ("MM/dd/yyyy"), 24-hour times, "."
  // decimals, "," thousands, the generic currency sign (byte 0xA4) with format 0 and negative
  // format 0, two currency decimals.
  static TFormatSettings Invariant();
};

// The process-wide settings. They hold TFormatSettings::UserDefault() until the utilities' start-up
// replaces them (see InitQvUtils).
extern TFormatSettings FormatSettings;

// ---- integers ----

std::string IntToStr(std::int64_t value);
// Upper-case hexadecimal of the value's bits, at least `digits` digits (zeros in front). A negative
// 32-bit value gives its 8 two's-complement digits, a negative 64-bit value its 16.
// The value of a hexadecimal digit (either case), or -1.
int HexDigitValue(char c);
std::string IntToHex(std::int32_t value, int digits);
std::string IntToHex(std::uint32_t value, int digits);
std::string IntToHex(std::int64_t value, int digits);
std::string IntToHex(std::uint64_t value, int digits);

// Text to a 32-bit integer: leading blanks, an optional sign, then decimal digits, or hexadecimal
// digits after "$", "0x" or "x" (hexadecimal texts take up to 8 digits, so "$FFFFFFFF" is -1).
// Nothing may follow the digits. Decimal values outside the 32-bit range are errors.
bool TryStrToInt(std::string_view text, int& value);
// Raises EConvertError "'<text>' is not a valid integer value".
int StrToInt(std::string_view text);
// Default for any text that is not a whole 32-bit number (empty, other characters, overflow).
int StrToIntDef(std::string_view text, int defaultValue);
bool TryStrToInt64(std::string_view text, std::int64_t& value);
std::int64_t StrToInt64(std::string_view text);
std::int64_t StrToInt64Def(std::string_view text, std::int64_t defaultValue);

// ---- floating point ----

// General format with 15 significant digits: no thousands separators, no trailing zeros, no decimal
// separator for whole numbers; scientific notation ("1.5E20", "1E-6") when more than 15 digits
// would stand before the decimal separator or the magnitude is below 0.00001. Zero is "0"; the
// values that are not numbers give "NAN", "INF" and "-INF".
std::string FloatToStr(double value, const TFormatSettings& settings);
std::string FloatToStr(double value);

// Reads a decimal number: surrounding blanks, an optional sign, digits with at most one decimal
// separator of the settings (at least one digit), an optional exponent ("E" or "e", an optional
// sign, digits). "NAN", "INF" and "-INF" (any case) are read as written by FloatToStr. A value too
// large for a double is an error; a value too small becomes 0. No thousands separators.
bool TryStrToFloat(std::string_view text, double& value, const TFormatSettings& settings);
bool TryStrToFloat(std::string_view text, double& value);
// Raises EConvertError "'<text>' is not a valid floating point value".
double StrToFloat(std::string_view text, const TFormatSettings& settings);
double StrToFloat(std::string_view text);
double StrToFloatDef(std::string_view text, double defaultValue, const TFormatSettings& settings);
double StrToFloatDef(std::string_view text, double defaultValue);

// The shortest text that reads back as exactly the same double, "." always: for records that must
// give a value back to the last bit. Reads such a text; a text that is not one finite number gives 0.
std::string FloatToStrExact(double value);
double StrToFloatExact(std::string_view text);

// Formats a number by a mask of up to three sections separated by ";": positive, negative, zero.
// With one section it serves every value; with two the first serves positive values and zero. An
// empty or missing negative or zero section is replaced by the first section; a negative value
// shown through the first section gets a "-" in front, one shown through the negative section does
// not (the section carries its own sign). A value that rounds to zero at the mask's decimals is
// shown through the zero section when there is one.
// Inside a section: "0" a digit that is always shown, "#" a digit shown when significant, "." the
// decimal separator (the first one; shown only when decimals follow), "," anywhere asks for
// thousands separators, "E+", "E-", "e+", "e-" followed by "0"s scientific notation, text between
// single or double quotes is copied as it stands, any other character is copied. More integer
// digits than placeholders are all written at the first placeholder. The value is first taken to
// 15 significant digits and then rounded at the mask's decimals with halves away from zero.
// An empty mask gives FloatToStr.
std::string FormatFloat(std::string_view format, double value, const TFormatSettings& settings);
std::string FormatFloat(std::string_view format, double value);

// ---- dates and times ----

// Formats a day number. Specifiers (letters in any case): c (short date, then the long time when
// the time is not midnight), d dd ddd dddd ddddd (short date) dddddd (long date), m mm mmm mmmm
// (minutes when right after an hour), yy yyyy, h hh, n nn, s ss, z zzz, t (short time), tt (long
// time), am/pm, a/p, ampm (the settings' AM/PM texts; the hour is then on a 12-hour clock), "/" the
// date separator, ":" the time separator, quoted text copied as it stands.
std::string FormatDateTime(std::string_view format, TDateTime value, const TFormatSettings& settings);
std::string FormatDateTime(std::string_view format, TDateTime value);
std::string DateToStr(TDateTime value, const TFormatSettings& settings);
std::string DateToStr(TDateTime value);
std::string TimeToStr(TDateTime value, const TFormatSettings& settings);
std::string TimeToStr(TDateTime value);
// The short date, then a blank and the long time unless the time is exactly midnight.
std::string DateTimeToStr(TDateTime value, const TFormatSettings& settings);
std::string DateTimeToStr(TDateTime value);

}  // namespace zq
