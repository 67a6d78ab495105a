#pragma once
// Plain routines the whole library leans on: numbers as text with "." whatever the user's locale,
// rounding, small numeric routines, dynamic arrays, the delimited-token routines with which every
// one-line text form is built and read, long values over several Name=Value lines, date arithmetic,
// currency display masks; and (QvUtils_Files.cpp) folders, file lists, colour names, shell folders
// and the diagnostic log.
//
// Texts are Windows-1252 bytes. Token positions count from 1, as every text form of the library
// counts them; array indexes count from 0.
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ZQDateTime.h"
#include "platform/ZQFormat.h"
#include "platform/ZQStrings.h"

namespace zq {

// Start-up: clears DebugLogOn, builds DotFormatSettings, replaces the process-wide FormatSettings by
// the invariant settings with currency symbol "$", currency format 0, negative currency format 0,
// thousands separator "," and decimal separator ".", then sets ShortDateMask and CurrencyMaskWhole.
void InitQvUtils();
// Finalization: the settings return to the user's defaults and the texts are emptied.
void DoneQvUtils();

// ---- unit state ----

// The user's default settings with the decimal separator ".": used by FloatToStrDot, StrToFloatDot
// and StrToFloatDefDot.
extern TFormatSettings DotFormatSettings;
// The process-wide short date format in lower case, its first "mmm" (any case) made "mm".
extern std::string ShortDateMask;
// BuildCurrencyMask(",0", "0", true) with the process-wide settings of start-up: "$,0;($,0);$0".
extern std::string CurrencyMaskWhole;

// ---- numbers as text ----

// General format, 15 significant digits, "." decimal separator, no thousands separators.
std::string FloatToStrDot(double Value);
// Raises EConvertError for a text that is not a number.
double StrToFloatDot(std::string_view Text);
// Default on any failure (empty text, bad text, overflow); never raises.
double StrToFloatDefDot(std::string_view Text, double Default);
// Decimal text of the low byte (Value and 255).
std::string ByteToStr(int Value);
// Zeros in front (also in front of a minus sign) until Width characters; a longer text stays.
std::string IntToStrZeroPad(int Value, int Width);
// Prefix + Value in decimal when Value is not 0, else Prefix + Fallback.
std::string AppendIntOrText(std::string_view Prefix, int Value, std::string_view Fallback);

// ---- rounding and small numeric routines ----

// Nearest at Decimals decimals; exact halves (after Value x 10^Decimals is rounded to a double)
// go toward zero: 2.5 -> 2, -2.5 -> -2, 1.25 -> 1.2.
double RoundToDecimals(double Value, int Decimals);
// As RoundToDecimals, but a positive exact half goes up (2.5 -> 3); a negative one toward zero.
double RoundToDecimalsHalfUp(double Value, int Decimals);
// X - frac + 1 when the fraction is exactly +0.5, else nearest with halves to even.
double RoundHalfUp(double Value);
double MaxZero(double X);
int MaxZeroInt(int X);
double MinZero(double X);
// Smallest element above 0; 0 when none is.
double MinPositiveValue(std::span<const double> Values);
double MinPositiveValue(std::initializer_list<double> Values);
double SumDbl(std::span<const double> Values);
double SumDbl(std::initializer_list<double> Values);
void ClampInt(int& X, int Low, int High);
// Low < Value < High.
bool IsBetween(int Value, int Low, int High);
// Value x (1 + Rate) once per year FirstYear..LastYear; a step that would reach the largest double
// is skipped.
double GrowByRate(int FirstYear, int LastYear, double Value, double Rate);

// ---- arrays ----

// Delimiter, the count, then Delimiter and each element: {5, 7} with ';' gives ";2;5;7".
std::string IntArrayToStr(const std::vector<std::int32_t>& Values, char Delimiter);
// The inverse: the first character is the delimiter ("," for an empty text); a bad or missing
// count or element reads as 0. A negative count raises ERangeError, and so does a count above
// max(1048576, length of Text), which no written text holds and which would only allocate memory.
void StrToIntArray(std::string_view Text, std::vector<std::int32_t>& Values);
std::string DblArrayToStr(const std::vector<double>& Values, char Delimiter);
void StrToDblArray(std::string_view Text, std::vector<double>& Values);

// 0-based index of the first equal element, or -1.
int IndexOfInt(std::span<const std::int32_t> Values, std::int32_t Value);
int IndexOfInt(std::initializer_list<std::int32_t> Values, std::int32_t Value);
int IndexOfDbl(std::span<const double> Values, double Value);
int IndexOfDbl(std::initializer_list<double> Values, double Value);
int IndexOfStr(std::span<const std::string> Values, std::string_view Value);
int IndexOfStr(std::initializer_list<std::string_view> Values, std::string_view Value);
// Element Year - FirstYear; outside the range the first/last element when Clamp, else -1 (also for
// an empty array).
double ValueByYear(std::span<const double> Values, int FirstYear, int Year, bool Clamp);
double ValueByYear(std::initializer_list<double> Values, int FirstYear, int Year, bool Clamp);
// New elements are 0. A negative Count raises ERangeError.
void SetDblArrayLength(std::vector<double>& Values, int Count);
// Only when Count differs from the length; new elements are Fill.
void SetDblArrayLengthFill(std::vector<double>& Values, int Count, double Fill);
void AppendInt(std::vector<std::int32_t>& Values, std::int32_t Value);
void AppendCardinal(std::vector<std::uint32_t>& Values, std::uint32_t Value);
void AppendStrItem(std::vector<std::string>& Values, const std::string& Value);
// Removes the element at the 0-based Index; an Index outside the array is ignored.
void DeleteIntAt(std::vector<std::int32_t>& Values, int Index);
void DeleteCardinalAt(std::vector<std::uint32_t>& Values, int Index);
void DeleteStrAt(std::vector<std::string>& Values, int Index);

// ---- texts ----

// Runs of blanks, tabs, CR and LF become one blank; leading runs go; the right end is trimmed.
std::string CollapseSpaces(std::string_view Text);
// The first element that occurs inside Text (case-sensitive); empty when none. An empty element
// never matches.
std::string FindContainedStr(std::span<const std::string> Values, std::string_view Text);
std::string FindContainedStr(std::initializer_list<std::string_view> Values, std::string_view Text);
// Appends the Size-character pieces of Text to List (the last may be shorter). Size < 1 raises
// ERangeError.
void SplitIntoChunks(std::string_view Text, int Size, TStringList& List);

// A long value over several Name=Value lines: pieces of 253 - length(Name) characters under Name,
// Name1, Name2, ... (the first line then holds at most 254 characters). Setting removes the lines
// Name and Name1..Name40 (and any further NameK lines that follow without a gap) first; an empty
// value leaves no line. A Name of 253 characters or more raises ERangeError.
void SetLongStrValue(TStringList& Props, std::string_view Name, std::string_view Value);
// Name, then Name1..Name40 (missing lines read as empty), then Name41, Name42, ... while present.
std::string GetLongStrValue(const TStringList& Props, std::string_view Name);

// ---- tokens ----
// Delimiter is a text of one or more characters, compared case-sensitively. A text is split by
// repeated ExtractToken while what remains is not empty: an empty text has no token, a delimiter
// at the very end adds no empty token, delimiters in a row give empty tokens.

// The text before the first Delimiter (S keeps the text after it); without one (or with an empty
// Delimiter) all of S, and S becomes empty.
std::string ExtractToken(std::string& S, std::string_view Delimiter);
// The same for a single-byte text variable (every library text is one).
std::string ExtractTokenA(std::string& S, std::string_view Delimiter);
// The same on a view of the text, copying nothing: the token and S are views of what S viewed.
std::string_view ExtractTokenView(std::string_view& S, std::string_view Delimiter);
// The N-th token (from 1); empty when missing or N < 1.
std::string GetNthToken(std::string_view S, std::string_view Delimiter, int N);
// Tokens First..First+Count-1 joined by Delimiter (fewer when S has fewer).
std::string CopyTokens(std::string_view S, std::string_view Delimiter, int First, int Count);
// The text after the last Delimiter (S keeps the text before it); without one all of S, S empty.
std::string ExtractLastToken(std::string& S, std::string_view Delimiter);
// S + Delimiter + Token, the delimiter only when S is not empty.
void AppendToken(std::string& S, std::string_view Delimiter, std::string_view Token);
// As AppendToken, and nothing at all for an empty Token.
void AppendNonEmptyToken(std::string& S, std::string_view Delimiter, std::string_view Token);
// The number of non-empty tokens.
int CountTokens(std::string_view S, std::string_view Delimiter);
// Position (from 1) of the first token equal to Value; -1 when none.
int TokenIndex(std::string_view S, std::string_view Delimiter, std::string_view Value);
// Replaces token N (from 1), padding missing tokens with empty ones; nothing when N < 1.
// "a" with "x" at 3 gives "a,,x"; a delimiter that ended S behind the replaced token is lost.
void SetNthToken(std::string& S, std::string_view Delimiter, std::string_view Value, int N);
// Inserts Value before token N: "a,b,c" with "x" at 2 gives "a,x,b,c". Nothing when N < 1.
void InsertNthToken(std::string& S, std::string_view Delimiter, std::string_view Value, int N);
// Deletes token N (N < 1 deletes the first); empty tokens at the very front are lost
// (",b,c" at 3 gives "b").
void DeleteNthToken(std::string& S, std::string_view Delimiter, int N);

// ---- dates ----

// 28..31 for Month 1..12 (Gregorian leap years).
int MonthDayCount(int Year, int Month);
// Whole years, months and days from the earlier to the later date (order does not matter).
void DateDiffYMD(TDateTime Date1, TDateTime Date2, std::uint16_t& Days, std::uint16_t& Months,
                 std::uint16_t& Years);
// Date (cut to a whole day) moved by the years, months and days from FromDate to ToDate
// (backwards when FromDate is later).
TDateTime AddDateDiff(TDateTime FromDate, TDateTime ToDate, TDateTime Date);
// The same month and day in Year; 29 February in a common year gives 1 March.
TDateTime DateInYear(int Year, TDateTime Date);
// A day that does not exist in the month gives day 28 of it; an invalid month or year raises
// EConvertError.
TDateTime EncodeDateSafe(int Year, int Month, int Day);
// The process-wide short date format in lower case.
std::string GetShortDateMask();

// ---- currency display masks (FormatFloat syntax: positive;negative;zero) ----

// Each "1" of Pattern becomes NumberFormat, each "$" CurrencyText.
std::string ApplyCurrencyPattern(std::string_view Pattern, std::string_view NumberFormat,
                                 std::string_view CurrencyText);
// By the process-wide currency symbol, currency format and negative currency format.
std::string BuildCurrencyMask(std::string_view NumberFormat, std::string_view ZeroFormat, bool WithZero);
// Mask with Decimals decimals ("#" digits when Optional).
std::string GetCurrencyMask(int Decimals, bool Optional);

// ==== folders, file lists, colours, shell folders, diagnostic log (QvUtils_Files.cpp) ====

// A colour of the platform: $00BBGGRR for a fixed colour, $FF000000 + index for a system colour.
using TColor = std::int32_t;
// The colour for no colour.
constexpr TColor kColorNone = 0x1FFFFFFF;

// File attributes as the directory search reports and filters them. On this platform an entry is
// hidden when its name starts with ".", a system entry when it is neither a file nor a folder
// (device, pipe, socket, dangling link), read-only when its owner may not write it; every plain
// file counts as archive.
constexpr int faReadOnly = 0x01;
constexpr int faHidden = 0x02;
constexpr int faSysFile = 0x04;
constexpr int faVolumeID = 0x08;
constexpr int faDirectory = 0x10;
constexpr int faArchive = 0x20;
constexpr int faAnyFile = 0x3F;

// True only while the plan model writes one of its diagnostic dumps.
extern bool DebugLogOn;

// The colour of one of the 42 names "clAqua" .. "clInfoBk" (exact, case-sensitive); kColorNone
// for any other text.
TColor ColorNameToColor(std::string_view Name);
// "%CSIDL_name%rest" -> the shell folder's path followed directly by rest; any text that does not
// start with a known name between "%" signs is returned unchanged.
std::string ExpandFolderMacro(std::string_view Text);
// Path of the shell folder with that CSIDL value (flag bits such as CSIDL_FLAG_CREATE ignored),
// without a trailing delimiter; empty when the folder has no path here.
std::string GetSpecialFolder(int CSIDL);
// Path + "\" when it does not end with a delimiter; an empty Path stays empty.
std::string AddPathDelimiter(std::string_view Path);
// Adds to List (not emptied first) the names of the entries matching Mask (a folder and a name
// mask, e.g. "C:\x\*.*") and Attributes, without "." and "..", and leaves List sorted. Entries
// that are hidden, system or folders match only when Attributes asks for them.
void ListFiles(std::string_view Mask, int Attributes, TStringList& List);
// Deletes the files of a folder (read-only ones too) and, with Recursive, its sub-folders with
// their content; hidden sub-folders stay. A link is removed as a link, never followed. The folder
// itself stays; failures are ignored.
void ClearFolder(std::string_view Path, bool Recursive);
// Path of the diagnostic log: $XDG_CACHE_HOME/KXTest/KXTest.log (~/.cache/KXTest/KXTest.log when
// the variable is unset). The folder is not created: the log is written only where a developer made it.
std::string DebugLogFileName();
// While DebugLogOn: appends "<date time>  <Text>" to the diagnostic log (the folder must exist);
// failures are ignored. Touches nothing while DebugLogOn is false.
void DebugLog(std::string_view Text);

// The fields of a delimited text, empty fields included: "a,,b" gives "a", "", "b"; "" gives one
// empty field.
std::vector<std::string> SplitFields(const std::string& Text, char Delim);

}  // namespace zq
