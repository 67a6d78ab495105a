#pragma once
// What the presentation product shares with the rest of the family: presentation tags with their
// one-line text form, the two constant tables of report tags, the file names of the presentation
// logos and tag list, the presentation properties text and the plan titles.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/ZQFnDecl.h"

namespace zq {

// The text of a picture for the presentation report settings: the picture's stored bytes taken as
// Windows-1252 text, turned into UTF-8 and encoded in Base64 (standard alphabet, "=" padding) with
// CR LF after every 76th output character, also when it is the last one.
std::string ImageToBase64(std::string_view PictureBytes);


enum TTagType : std::int32_t { TT_Name = 0, TT_GraphTbl = 1, TT_Map = 2, TT_Rpt = 3, TT_Grph = 4, TT_SolName = 5 };

enum TTagMapType : std::int32_t {
  TMT_None = 0,
  TMT_KXFMTree = 1,
  TMT_KXEstMap = 2,
  TMT_KXCorpMap = 3,
  TMT_KXTrustMap = 4,
  TMT_RJCorpMap = 5,
  TMT_RJAllCorpMap = 6,
  TMT_GQTrustMap = 7,
  TMT_GQAllTrustMap = 8,
  TMT_KXTotalMap = 9,
};

// A presentation tag.
class TTag {
public:
  std::string Name;
  TTagType TagType = TT_Name;
  TTagMapType MapType = TMT_None;
  TProduct Product = TProduct(0);
  std::string Parties;
  std::int32_t YearFrom = 0;
  std::int32_t YearFromPlus = 0;
  std::int32_t YearTo = 0;
  std::int32_t YearToPlus = 0;
  std::string AccountsIV;
  std::string AccountsCS;
  bool ActDlr = false;
  bool AddTtlLine = false;
  std::int32_t Order = 0;
  bool IsPhoto = false;
  bool YearsInColumns = false;
  bool ValuesAsPersents = false;

  // The text form: Name, TagType, Product, Parties, YearFrom, YearFromPlus, YearTo, YearToPlus,
  // AccountsIV, AccountsCS, MapType, ActDlr, AddTtlLine, Order, IsPhoto, YearsInColumns,
  // ValuesAsPersents joined by 0x01; numbers and flags as decimal integers.
  std::string GetAsString() const;
  // Reads the text form from the front; a missing or bad number gives 0, except ActDlr and
  // AddTtlLine, which default to true; missing texts are empty.
  void SetAsString(const std::string& Value);
  std::string AsString() const { return GetAsString(); }

  // A new tag with the same text form, named as this one without its last character + " Copy~".
  std::unique_ptr<TTag> Clone() const;
  // TagType TT_GraphTbl, Product, ActDlr true, YearTo 1; other fields unchanged.
  void SetDefaults(TProduct aProduct);
  // True when AccountsIV or AccountsCS is one of ExcelTagIDs.
  bool AllowExcel() const;
};

// A list of tags that owns them.
class TTagsList {
public:
  int Count() const { return static_cast<int>(FItems.size()); }
  TTag* Get(int i) const;  // EListError out of range
  void Put(int i, std::unique_ptr<TTag> tag);
  int Add(std::unique_ptr<TTag> tag);
  void Delete(int i);
  // Frees every tag, last first.
  void Clear();

  // Index of the first tag named exactly Name; -1 when none.
  int IndexOfTagByName(const std::string& Name) const;
  // The largest Order (at least 0) plus 1.
  int GetNewOrder() const;
  // Sorts by Order, ascending.
  void SortTags();
  // Tags of type TT_Name that are not photos, and tags of type TT_SolName.
  int GetNameTagsCount() const;

private:
  std::vector<std::unique_ptr<TTag>> FItems;
};

// One row of the report tag tables.
class TRptTagSetting {
public:
  TRptTagSetting(const std::string& aID, const std::string& aName, bool aIsHeader, TProduct aProduct,
                 bool aShowParties, bool aShowDlr, bool aShowYears, bool aListChildren,
                 bool aListJoint, bool aYearsRange, bool aShowPersent);
  std::string ID;
  std::string Name;
  bool IsHeader;
  TProduct Product;
  bool ShowParties;
  bool ShowDlr;
  bool ShowYears;
  bool ListChildren;
  bool ListJoint;
  bool YearsRange;
  bool ShowPersent;
};

// A table of report tag rows; owns them.
class TRptTagList {
public:
  int Count() const { return static_cast<int>(FItems.size()); }
  TRptTagSetting* Get(int i) const;  // EListError out of range
  void Put(int i, std::unique_ptr<TRptTagSetting> row);
  int Add(std::unique_ptr<TRptTagSetting> row);
  void Clear();

private:
  std::vector<std::unique_ptr<TRptTagSetting>> FItems;
};

// Unit state, valid between InitYJTools and DoneYJTools.
TTagsList& TagsList();
const TRptTagList& RptTagGroups();      // 11 rows
const TRptTagList& RptTagSettings();    // 198 rows
constexpr int LOGO_COUNT = 8;
// "LogoVert", "Logo1", "Logo2", "LogoHeader", "LogoFooter", "LogoTop", "LogoTopRJ", "LogoTopGQ".
extern const std::array<const char*, LOGO_COUNT> LogoNames;
// Presentation folder + logo name + ".bmp", for LogoTop, LogoTopRJ, LogoTopGQ, Logo1, Logo2,
// LogoVert, LogoHeader, LogoFooter (in that order).
const std::array<std::string, LOGO_COUNT>& LogoFileNames();
const std::string& TmpLogoFileName();  // presentation folder + "TmpTQ.bmp"
extern const std::array<const char*, 15> ExcelTagIDs;
std::int32_t TagsDate();  // 42467, 7 April 2016
const std::string& TagTextTotal();          // "Total"
const std::string& TagTextMainAccount();    // "Main Banking / Investment Account"
const std::string& TagTextAllSubseries();   // "All Subseries"

void InitPresentationTags();
void FreePresentationTags();

// The unit's start-up and finalisation (InitPresentationTags and FreePresentationTags).
void InitYJTools();
void DoneYJTools();

// The local application-data folder + "\Quorvel Systems Corp\Solvanta\".
std::string GetPresentationDataDir();
// GetPresentationDataDir + "TagsList.dat".
std::string GetTagsListFileName();

// The presentation product's registry key for its report properties.
inline constexpr const char* PRESENTATION_RPT_KEY = "SOFTWARE\\Quorvel Systems Corp.\\SolvantaUtility\\1.0\\RPT";
// The built-in presentation properties: 31 fields joined by 0x01.
std::string DefaultPresentationProps();
// "PROPS" of the presentation key; else "PROPS" of the Kestova key + "\Rpt"; else the default.
std::string GetPresentationProps();
// The plan title of Product: kind 0 the plan title ("PLANTTL"), 1 the retirement-assessment title
// ("PLANTTLRA"), any other kind the retirement-and-estate title ("PLANTTLREA"), with their
// replacements; empty when the product's "\Rpt" key does not open.
std::string GetPlanTitle(TProduct Product, int Kind);

// Turns a picture file into the text of the report settings: its bytes taken as Windows-1252 text,
// as UTF-8, in Base64 with CR LF after every 76th character.
std::string PictureFileToBase64(const std::string& FileName);
// The presentation report settings text of the collection run: the presentation properties, then
// for each of LogoNames "#2" + the Base64 of presentation folder + name + ".bmp" ("#2" alone when the
// file does not exist), then "#3" + each of five plan titles (Kestova plan, retirement-assessment
// and retirement-and-estate titles, Renholt plan title, Gavrell plan title). LogoToBase64 turns an
// existing picture file into its text; PictureFileToBase64 when not given.
std::string BuildPresentationReportSettings(
    const std::function<std::string(const std::string&)>& LogoToBase64 = {});

}  // namespace zq
