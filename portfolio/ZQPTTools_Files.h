#pragma once
// The portfolio library's five files and their built-in defaults.
//
// The library (basic portfolios, managed-account managers, portfolios and classes, library presets,
// library sub-class returns, detailed sub-classes and portfolios) is read from five files of a
// folder shared by the product family: "PortfolioBasic.dat", "PortfolioSMA.dat",
// "PortfolioLibrary.dat", "PortfolioReturns.dat" and "PortfolioDetailed.dat". This system writes
// none of them. Each begins with a header text (ignored) and a version, the day number of the
// file's format; a file older than a fixed date gets the patch of that date after it is read, so an
// old file receives every later patch in date order. A missing file leaves its lists empty, or,
// when the caller asks for them, fills them with the built-in defaults below.
//
// Layout (primitives of ZQFnBufFile: Int 4 bytes, Str an Int length and the bytes):
//   every file          Str header, Int version
//   allocation list     Int count (0 or less: none), count x Str record text of a TPortAllocation
//   PortfolioBasic      [version >= 42971: Int flag (1 = on), Str default capital-gains rates],
//                       allocation list (basic)
//   PortfolioSMA        allocation list (managers), allocation list (SMA portfolios),
//                       Int n, n x Str SMA class text
//   PortfolioLibrary    allocation list (presets)
//   PortfolioReturns    Int n, n x Str "Ind,edited sub-class text", then while bytes are left up
//                       to 7 Ints (NAV columns by library class) and up to 7 Ints (deviation
//                       columns); only the low byte of each counts
//   PortfolioDetailed   Str header names ("Ind:name" joined by "|"), Str header colours,
//                       allocation list (detailed), Int n, n x Str detailed sub-class text
//
// A file that ends inside a record, or whose counts or lengths its bytes do not hold, is damaged:
// what was read before the damage stays in the lists (and gets the patches of the file's version
// when the version was read), and the loader then raises EPortfolioFileError naming the file and
// the record. A failed read changes no file.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "foundation/ZQFnBufFile.h"
#include "foundation/ZQFnDecl_Lists.h"
#include "portfolio/ZQPTTools_Alloc.h"

namespace zq {

// A damaged portfolio file (see above).
class EPortfolioFileError : public Exception {
public:
  EPortfolioFileError(const std::string& msg, std::string fileName)
      : Exception(msg), fFileName(std::move(fileName)) {}
  const std::string& FileName() const { return fFileName; }

private:
  std::string fFileName;
};

// ---------------------------------------------------------------------------------------------
// Globals of the files

// When set, the portfolios that refer to a library allocation take their yearly capital-gains
// realisation rate from DefCGRateOverTime (the year's value, else that of the list's last year).
extern bool DefCGRateOverTimeOn;
// Year -> default capital-gains realisation rate (created by CreateAllocationLists).
extern std::unique_ptr<TIndDblList> DefCGRateOverTime;

// The name of the built-in managed-account manager, whose seven portfolios are built in.
inline constexpr std::string_view DefaultSMAManagerName = "Veltmoor Capital Management";

// The version dates (day numbers) at which the layout or the patches change.
inline constexpr std::int32_t kBasicRatesVersion = 42971;    // 24 August 2017: flag and rate list
inline constexpr std::int32_t kBasicDefaultsPatch = 42356;   // 18 December 2015
inline constexpr std::int32_t kBasicTexts2016Patch = 42733;  // 29 December 2016
inline constexpr std::int32_t kBasicTexts2017Patch = 42978;  // 31 August 2017
inline constexpr std::int32_t kBasicNamesPatch = 44007;      // 25 June 2020
inline constexpr std::int32_t kSMAManagerPatch = 42269;      // 22 September 2015
inline constexpr std::int32_t kSMACurrencyPatch = 43110;     // 10 January 2018
inline constexpr std::int32_t kSMARows2020Patch = 43839;     // 9 January 2020
inline constexpr std::int32_t kSMAEquityPatch = 44293;       // 7 April 2021
inline constexpr std::int32_t kLibPresetsPatch = 42900;      // 14 June 2017
inline constexpr std::int32_t kLibReturnsPatch = 43840;      // 10 January 2020

// ---------------------------------------------------------------------------------------------
// Built-in rows

// The seven built-in SMA portfolios: the name, then the SMA allocation text.
extern const std::array<std::string_view, 7> SMAPortfolioRows;
// The fifteen built-in SMA classes (their text form).
extern const std::array<std::string_view, 15> SMAClassRows;
// The twenty built-in library presets: name and allocation text.
extern const std::array<std::pair<std::string_view, std::string_view>, 20> PresetRows;
// The eighteen built-in detailed sub-classes (their text form, without UID).
extern const std::array<std::string_view, 18> DtlSubClassRows;

// The first row (0..33) of SubClassHdrRows whose class index equals ClassInd; 0 when none.
int FindHeaderRowOfClass(int ClassInd);
// The first row (1..215) of LibReturnsRows whose key equals Ind; 1 when none.
int FindDefaultReturnsRow(int Ind);

// ---------------------------------------------------------------------------------------------
// Loading

// Loads the five files of Folder (empty: the default folder, GetPortfolioFileNames): basic, SMA,
// presets, then the library sub-classes from the built-in rows, their returns file, then the
// detailed file. Every file is loaded even when an earlier one is damaged; the first failure is
// raised afterwards (several are joined into one EPortfolioFileError).
void LoadPortfolioFiles(const std::string& Folder, bool UseDefaults);

// Appends the records of an allocation list to List, each with AllocType := Kind whatever its
// record says.
void ReadAllocationList(TBufReadFile& File, TPortAllocList& List, TPortAllocType Kind);

// The loaders: each empties its lists, then reads the file when it exists, else builds the
// defaults when UseDefaults is set.
void LoadBasicPortfolios(const std::string& FileName, bool UseDefaults);
void LoadSMAPortfolios(const std::string& FileName, bool UseDefaults);
void LoadLibraryPresets(const std::string& FileName, bool UseDefaults);
// Without the file nothing changes (there are no defaults; the period columns keep their values).
void LoadLibraryReturns(const std::string& FileName);
void LoadDetailedPortfolios(const std::string& FileName, bool UseDefaults);

// The readers of an open file behind the loaders: each empties its lists first (the returns reader
// edits the library sub-classes in place).
void ReadBasicPortfolios(TBufReadFile& F);
void ReadSMAPortfolios(TBufReadFile& F);
void ReadLibraryPresets(TBufReadFile& F);
void ReadLibraryReturns(TBufReadFile& F);
// The detailed reader also builds the headers and the "Custom" allocation, as every load does.
void ReadDetailedPortfolios(TBufReadFile& F);

// Rebuilds LibSubClassList from the built-in rows (with their built-in returns) and sorts it.
void BuildLibSubClasses();
// Appends the three built-in basic portfolios (UIDs 10, 11, 12).
void AddDefaultBasicPortfolios();

}  // namespace zq
