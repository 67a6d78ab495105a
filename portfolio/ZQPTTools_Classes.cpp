/*
 * Converts allocation classes and current-holdings rows between objects and delimited texts, and
 * reads or edits the shares that allocation texts hold for them. Allocation records name a class
 * by base-62 UID; header totals and holdings rows resolve it through FindDtlSubClass, so
 * DtlSubClassList must be filled before those texts are read. A detailed sub-class refers to its
 * header by position in SubClassHdrList, so reordering that list changes which sub-classes a
 * header totals. A library sub-class takes its built-in row and returns first and its edited text
 * last, because empty edited fields keep the values already there.
 */
#include "portfolio/ZQPTTools_Classes.h"

#include <algorithm>

#include "foundation/QvCrypt.h"
#include "platform/ZQClock.h"
#include "platform/ZQException.h"
#include "platform/ZQFormat.h"
#include "portfolio/ZQPTTools_Text.h"

namespace zq {

using ptt::Field;
using ptt::Fmt;
using ptt::Num;
using ptt::Split;

// ---------------------------------------------------------------------------------------------
// Tables

const std::array<std::string_view, 8> DtlClassNames = {"ST Fixed", "M/LT Fixed", "Equities", "Other",
                                                       "Funds",    "CCSs",       "ETFs",     "GICs/MB"};

const std::array<std::uint32_t, 10> SMAEquityClassUIDs = {1, 7, 8, 9, 10, 11, 12, 13, 14, 15};

// Rows are grouped by class, not sorted by Ind: Ind 31 stands at position 17, between 16 and 17.
// Find a row by its first field, as HeaderName does, not by its position.
const std::array<std::string_view, 34> SubClassHdrRows = {
    "0,7,GICs,14745696,0",
    "1,7,Mortgage-Backed,16720256,0",
    "2,0,Under 1 Year,16728210,0",
    "3,0,1 to 5 Years,16728257,0",
    "4,1,5 to 10 Years,16744000,0",
    "5,1,Over 10 Years,15448660,0",
    "6,2,Preferred Shares,40704,1",
    "7,2,Common Shares,8233012,1",
    "8,3,Commodity,3145941,1",
    "9,3,Other,10830079,1",
    "10,4,Money Market,16728210,0",
    "11,4,Fixed Income,15448660,0",
    "12,4,Balanced,11184640,1",
    "13,4,Target Date,4231935,1",
    "14,4,Equity,8233012,1",
    "15,4,Commodity,3145941,1",
    "16,4,Specialty Funds,4701944,1",
    "31,4,Alternative Strategies,7623444,1",
    "17,5,Money Market,16728210,0",
    "18,5,Fixed Income,15448660,0",
    "19,5,Balanced,11184640,1",
    "20,5,Target Date,4231935,1",
    "21,5,Equity,8233012,1",
    "22,5,Commodity,3145941,1",
    "23,5,Specialty Funds,4701944,1",
    "32,5,Alternative Strategies,7623444,1",
    "24,6,Money Market,16728210,0",
    "25,6,Fixed Income,15448660,0",
    "26,6,Balanced,11184640,1",
    "27,6,Target Date,4231935,1",
    "28,6,Equity,8233012,1",
    "29,6,Commodity,3145941,1",
    "30,6,Specialty Funds,4701944,1",
    "33,6,Alternative Strategies,7623444,1",
};

// The position of a row is its sector number, so the empty rows must stay: removing the one at
// position 4 would turn sector 5, Basic Materials, into sector 4.
const std::array<std::string_view, 23> SectorRows = {
    "0,0,No Sector,16113325",
    "0,0,GICs/MB,14745696",
    "0,0,ST Fixed,16728210",
    "0,0,M/LT Fixed,16734731",
    "0,0,,",
    "1,1,Basic Materials,192",
    "1,1,Consumer Cyclical,2960895",
    "1,1,Financial Services,9408511",
    "1,1,Real Estate,12698111",
    "1,0,,",
    "1,0,,",
    "2,1,Communication Services,6652458",
    "2,1,Energy,9814078",
    "2,1,Industrials,12901524",
    "2,1,Technology,15397849",
    "2,0,,",
    "2,0,,",
    "3,1,Consumer Defensive,11184640",
    "3,1,Healthcare,15396864",
    "3,1,Utilities,16580491",
    "3,0,,",
    "3,0,,",
    "0,0,Miscellaneous,5460819",
};

// Changing an entry moves no figures. It only makes GetNAV and SetNAV of that class work on
// another column, so set the entries before calling SetNAV.
std::array<std::uint8_t, 7> LibNAVPeriod{};
std::array<std::uint8_t, 7> LibStDPeriod{};

// The lists start null. The UID and Ind lookups below treat a null list as holding nothing, while
// GetSubClassName raises an error.
std::unique_ptr<TStringList> SMAClassList;
std::unique_ptr<TStringList> LibSubClassList;
std::unique_ptr<TAssetSubClassHdrList> SubClassHdrList;
std::unique_ptr<TStringList> DtlSubClassList;

bool CardinalInArray(std::span<const std::uint32_t> Values, std::uint32_t Value) {
  return std::find(Values.begin(), Values.end(), Value) != Values.end();
}

bool CardinalInArray(std::initializer_list<std::uint32_t> Values, std::uint32_t Value) {
  return CardinalInArray(std::span<const std::uint32_t>(Values.begin(), Values.size()), Value);
}

namespace {

TGeo ReadGeo(std::string_view text) { return TGeo(ptt::Ordinal(text, kGeoCount, 0)); }

template <typename T>
T* ObjectAs(const TStringList& list, int i) {
  // Gives null both for a line without an object and for an object of another type, so callers
  // test the result before using it. A library sub-class also passes as a TAssetSubClass.
  return dynamic_cast<T*>(list.Objects(i));
}

// One record of a detailed allocation text: "UID:share,more fields".
struct DtlRecord {
  std::string uidText;
  std::string rest;
  // The share is the first comma field after the colon: in "A:12.5,x" rest is "12.5,x" and the
  // share 12.5.
  double Share() const { return Num(GetNthToken(rest, ",", 1)); }
};

std::vector<DtlRecord> DtlRecords(const std::string& sAlloc) {
  std::vector<DtlRecord> records;
  for (const std::string& rec : Split(sAlloc, "|")) {
    auto [uid, rest] = ptt::SplitFirst(rec, ":");
    records.push_back({uid, rest});
  }
  return records;
}

// Sum of the shares of a detailed text whose sub-class passes the test.
template <typename Pred>
double SumDtlShares(const std::string& sAlloc, Pred pred) {
  double sum = 0;
  for (const DtlRecord& r : DtlRecords(sAlloc)) {
    const TAssetSubClass* sub = FindDtlSubClass(ptt::Uid62(r.uidText));
    // A record whose UID is not in DtlSubClassList adds nothing, so the sum can be below the total
    // of the shares written in the text.
    if (sub && pred(*sub)) sum += r.Share();
  }
  return sum;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TPAClass

TPAClass::TPAClass() : UID(std::uint32_t(MakeUniqueID(FloatToStr(Now())))) {}

void TPAClass::SetAsString(const std::string&) {}

std::string TPAClass::GetAsString() const { return std::string(); }

// ---------------------------------------------------------------------------------------------
// TPASMAClass

void TPASMAClass::SetAsString(const std::string& Value) {
  // ExtractToken cuts each token off the front, so this works on a copy, and the order of the
  // calls below is the field order of the text.
  std::string s = Value;
  Order = ExtractToken(s, ",");
  UID = ptt::Uid62(ExtractToken(s, ","));
  Name = ExtractToken(s, ",");
  const std::string color = ExtractToken(s, ",");
  Color = color.rfind("cl", 0) == 0 ? ColorNameToColor(color) : StrToIntDef(color, 0);
  Geo = ReadGeo(ExtractToken(s, ","));
  // Nothing left after Geo means a text of five fields. The default depends on UID, which
  // therefore has to be read first.
  if (s.empty())
    AddType = CardinalInArray(SMAEquityClassUIDs, UID) ? SMA_Equity : SMA_FixedIncome;
  else
    AddType = TSMAAddType(ptt::Ordinal(ExtractToken(s, ","), kSMAAddTypeCount, 0));
}

// The fields are not escaped, so Order and Name must hold no comma. A colour that was read by name
// is written back as a number, and AddType is written out even when it came from the default.
std::string TPASMAClass::GetAsString() const {
  return Order + "," + IntToStr62(UID) + "," + Name + "," + IntToStr(Color) + "," + IntToStr(int(Geo)) +
         "," + IntToStr(int(AddType));
}

double TPASMAClass::GetShare(const std::string& s) const {
  auto parts = ptt::SplitFirst(s, "|");
  for (const std::string& entry : Split(parts.second, ",")) {
    auto [uid, share] = ptt::SplitFirst(entry, ":");
    // UIDs are compared as numbers, and the first match ends the search. The part before the "|"
    // is not searched.
    if (ptt::Uid62(uid) == UID) return Num(share);
  }
  return 0;
}

// Rebuilds the text entry by entry: the head and the other classes' entries are copied unchanged,
// and each entry ends in a comma. An existing entry keeps its place and the spelling of its UID; a
// new one goes to the end.
void TPASMAClass::SetShare(double shareval, std::string& s) const {
  auto [head, classes] = ptt::SplitFirst(s, "|");
  std::string result = head + "|";
  bool found = false;
  for (const std::string& entry : Split(classes, ",")) {
    auto [uid, share] = ptt::SplitFirst(entry, ":");
    if (ptt::Uid62(uid) == UID) {
      result += uid + ":" + Fmt(shareval) + ",";
      found = true;
    } else {
      result += entry + ",";
    }
  }
  if (!found) result += IntToStr62(UID) + ":" + Fmt(shareval) + ",";
  s = result;
}

// Deleting the class with UID B from "h|A:40,B:60" leaves "h|A:40,". The remaining shares are not
// rescaled.
void TPASMAClass::DeleteShare(std::string& sAlloc) const {
  auto [head, classes] = ptt::SplitFirst(sAlloc, "|");
  std::string result = head + "|";
  for (const std::string& entry : Split(classes, ",")) {
    if (ptt::Uid62(ptt::SplitFirst(entry, ":").first) != UID) result += entry + ",";
  }
  sAlloc = result;
}

// ---------------------------------------------------------------------------------------------
// Headers

double TAssetSubClassHdr::GetShare(const std::string& sAlloc) const {
  // Sub-classes are matched on the header's position, not on its Ind. The position is found once,
  // before the records are scanned; without a header list it is -1.
  const int pos = SubClassHdrList ? SubClassHdrList->IndexOf(this) : -1;
  return SumDtlShares(sAlloc, [&](const TAssetSubClass& sub) {
    return sub.ClassInd == ClassInd && sub.SubClassInd == pos;
  });
}

// Repeats the matching rule of GetShare with a currency test added, so a change to how sub-classes
// are matched belongs in both.
double TAssetSubClassHdr::GetUS(const std::string& sAlloc) const {
  const int pos = SubClassHdrList ? SubClassHdrList->IndexOf(this) : -1;
  return SumDtlShares(sAlloc, [&](const TAssetSubClass& sub) {
    return sub.ClassInd == ClassInd && sub.SubClassInd == pos && sub.Currency == CRN_US;
  });
}

std::string TAssetSubClassHdr::GetFullName() const {
  const std::string cls =
      (ClassInd >= 0 && ClassInd < int(DtlClassNames.size())) ? std::string(DtlClassNames[ClassInd]) : "";
  return cls + ">" + Name;
}

// ---------------------------------------------------------------------------------------------
// TAssetSubClass

TAssetSubClass::TAssetSubClass() = default;

// Field counts from 1, and the numbers must stay in step with the order in which GetAsString
// writes. SubClassInd is taken without a range check; GetSubClassName and GetSubClassHdr deal with
// a bad one in different ways.
void TAssetSubClass::SetAsString(const std::string& Value) {
  const auto f = Split(Value, ";");
  Order = Field(f, 1);
  UID = ptt::Uid62(Field(f, 2));
  ClassInd = std::uint8_t(ptt::Ordinal(Field(f, 3), 256, 0));
  SubClassInd = StrToIntDef(Field(f, 4), 0);
  Geo = ReadGeo(Field(f, 5));
  fGeoName = Field(f, 6);
  Currency = TCurrency(ptt::Ordinal(Field(f, 7), kCurrencyCount, 0));
  Color = StrToIntDef(Field(f, 8), 0xFFFFFF);
  Int = Num(Field(f, 9));
  Dvd = Num(Field(f, 10));
  DvdGR = Num(Field(f, 11));
  CG = Num(Field(f, 12));
  SetStD(Num(Field(f, 13)));
  SetNAV(Num(Field(f, 14)));
  CompanyName = Field(f, 15);
  Fees = Num(Field(f, 16));
  TClass = StrToIntDef(Field(f, 17), 0) != 0;
  OptPrem = Num(Field(f, 18));
  SectorsLst.SetAsString(Field(f, 19));
  FundCode = Field(f, 20);
  // The four regions take fields 21 to 24, which is why ROC follows at 25. Another region count
  // would shift every later field.
  for (int r = 0; r < kGeoCount; ++r) GeoAr[std::size_t(r)] = Num(Field(f, 21 + r));
  ROC = Num(Field(f, 25));
  BKSCode = Field(f, 26);
  DividendsAsDlr = StrToIntDef(Field(f, 27), 0) != 0;
}

// Writes the raw fGeoName rather than GeoName(), so a name that only follows from Geo is not
// stored as an explicit one. The text fields are not escaped and must hold no ";".
std::string TAssetSubClass::GetAsString() const {
  std::string s = Order + ";" + IntToStr62(UID) + ";" + IntToStr(ClassInd) + ";" + IntToStr(SubClassInd) + ";" +
      IntToStr(int(Geo)) + ";" + fGeoName + ";" + IntToStr(int(Currency)) + ";" + IntToStr(Color) + ";" +
      Fmt(Int) + ";" + Fmt(Dvd) + ";" + Fmt(DvdGR) + ";" + Fmt(CG) + ";" + Fmt(GetStD()) + ";" +
      Fmt(GetNAV()) + ";" + CompanyName + ";" + Fmt(Fees) + ";" + (TClass ? "1" : "0") + ";" +
      Fmt(OptPrem) + ";" + SectorsLst.GetAsString() + ";" + FundCode;
  // The separator comes before each value because the text so far ends with FundCode and no ";".
  for (double g : GeoAr) s += ";" + Fmt(g);
  s += ";" + Fmt(ROC) + ";" + BKSCode + ";" + (DividendsAsDlr ? "1" : "0");
  return s;
}

std::string TAssetSubClass::GetSubClassName() const {
  if (!SubClassHdrList) throw EListError("List index out of bounds (" + std::to_string(SubClassInd) + ")");
  return SubClassHdrList->Get(SubClassInd)->Name;
}

TAssetSubClassHdr* TAssetSubClass::GetSubClassHdr() const {
  // The empty list must be ruled out before the clamp, whose upper bound would otherwise be -1,
  // below its lower bound, which std::clamp does not allow.
  if (!SubClassHdrList || SubClassHdrList->Count() == 0) return nullptr;
  // With 34 headers, position 40 gives the last header and -1 the first. GetSubClassName raises an
  // error for such positions instead.
  const int i = std::clamp(SubClassInd, 0, SubClassHdrList->Count() - 1);
  return SubClassHdrList->Get(i);
}

std::string TAssetSubClass::GeoName() const {
  if (!fGeoName.empty()) return fGeoName;
  return int(Geo) < kGeoCount ? std::string(GeoNames[Geo]) : std::string();
}

std::string TAssetSubClass::GetGraphName() const { return CompanyName.empty() ? GeoName() : CompanyName; }

std::string TAssetSubClass::GetFullName() const {
  const std::string cls = ClassInd < DtlClassNames.size() ? std::string(DtlClassNames[ClassInd]) : "";
  // Classes 0, 1 and 7 are ST Fixed, M/LT Fixed and GICs/MB, which are told apart by region; the
  // others go by company name. SubClassName raises when SubClassInd has no header, and so does
  // this method.
  const bool byRegion = ClassInd == 0 || ClassInd == 1 || ClassInd == 7;
  return cls + ">" + SubClassName() + ">" + (byRegion ? GeoName() : CompanyName);
}

bool TAssetSubClass::HasImportedGeo() const {
  double sum = 0;
  for (double g : GeoAr) sum += g;
  return sum > 0;
}

std::string TAssetSubClass::GetSectorForTable() const {
  if (SectorsLst.Count() != 1) return std::string();
  // The sector number is a position in SectorRows: 6 gives "Consumer Cyclical". An unused row such
  // as 4 passes the range test and gives the empty name.
  const int sector = SectorsLst.Items(0)->Ind;
  if (sector < 0 || sector >= int(SectorRows.size())) return std::string();
  return GetNthToken(SectorRows[std::size_t(sector)], ",", 3);
}

// ---------------------------------------------------------------------------------------------
// TLibAssetSubClass

namespace {

// The column of a library class index: 0 three years, 1 five years, anything else ten years. A
// class index beyond the table takes the column of an unread entry (three years).
int LibPeriod(const std::array<std::uint8_t, 7>& periods, std::uint8_t classInd) {
  return classInd < periods.size() ? periods[classInd] : 0;
}

// Returns a reference so that the setters can assign to the chosen column. The getters repeat the
// same choice by value and must stay in step with it.
double& PeriodField(int period, double& f3, double& f5, double& f10) {
  return period == 0 ? f3 : period == 1 ? f5 : f10;
}

}  // namespace

// Reads only the descriptive part of the sub-class. UID stays as the constructor made it, and the
// return figures come from SetReturnsFromString.
void TLibAssetSubClass::SetAsString(const std::string& Value) {
  const auto f = Split(Value, ",");
  auto integer = [&](int n) { return StrToIntDef(Field(f, n), 0); };
  ClassInd = std::uint8_t(ptt::Ordinal(Field(f, 1), 256, 0));
  SubClassInd = integer(2);
  Order = Field(f, 3);
  Ind = integer(4);
  FundNo = integer(5);
  CompanyName = Field(f, 6);
  // Regions fill fields 7 to 10 and the class mix 11 to 15, so the field numbers from 16 on depend
  // on both counts.
  for (int r = 0; r < kGeoCount; ++r) GeoAr[std::size_t(r)] = integer(7 + r);
  for (int k = 0; k < kAlClsCount; ++k) Cls[std::size_t(k)] = integer(11 + k);
  IncType = TAclIncType(ptt::Ordinal(TrimLeft(Field(f, 16)), kAclIncTypeCount, 0));
  ForeignDividend = integer(17) != 0;
  mmLnk = Field(f, 18);
}

std::string TLibAssetSubClass::GetAsString() const { return std::string(); }

// Replaces the base's single stored figure: for a library sub-class NAV() comes from one of three
// columns, and the base's own field is not consulted.
double TLibAssetSubClass::GetNAV() const {
  const int p = LibPeriod(LibNAVPeriod, ClassInd);
  return p == 0 ? NAV3 : p == 1 ? NAV5 : NAv10;
}

double TLibAssetSubClass::GetStD() const {
  const int p = LibPeriod(LibStDPeriod, ClassInd);
  return p == 0 ? StD3 : p == 1 ? StD5 : StD10;
}

// Writes one column and leaves the other two alone: with LibNAVPeriod[2] at 1, a sub-class of
// class 2 changes only NAV5.
void TLibAssetSubClass::SetNAV(double value) {
  PeriodField(LibPeriod(LibNAVPeriod, ClassInd), NAV3, NAV5, NAv10) = value;
}

void TLibAssetSubClass::SetStD(double value) {
  PeriodField(LibPeriod(LibStDPeriod, ClassInd), StD3, StD5, StD10) = value;
}

void TLibAssetSubClass::SetReturnsFromString(const std::string& Value) {
  const auto f = Split(Value, ",");
  Int = Num(Field(f, 2));
  Dvd = Num(Field(f, 3));
  DvdGR = Num(Field(f, 4));
  CG = Num(Field(f, 5));
  // The three columns are set directly, not through SetNAV and SetStD, so the result does not
  // depend on the period tables.
  NAV3 = Num(Field(f, 6));
  NAV5 = Num(Field(f, 7));
  NAv10 = Num(Field(f, 8));
  StD3 = Num(Field(f, 9));
  StD5 = Num(Field(f, 10));
  StD10 = Num(Field(f, 11));
  OptPrem = Num(Field(f, 12));
  Fees = Num(Field(f, 13));
}

// Compares each value with the built-in rows this sub-class came from and writes only what
// differs: with a default Int of 4, a current 4 gives an empty field and 4.5 is written out.
// SetEdiredAsString reverses this on an object that already holds its defaults.
std::string TLibAssetSubClass::GetEdiredAsString() const {
  // A sub-class that was not built from the built-in rows has no defaults but the empty name and 0.
  auto builtIn = [](int row) { return row >= 1 && row <= kLibSubClassRowCount; };
  const auto row = Split(builtIn(DefaultStrValueInd) ? LibSubClassRows(DefaultStrValueInd) : "", ",");
  const auto ret = Split(builtIn(DefaultReturnsInd) ? LibReturnsRows(DefaultReturnsInd) : "", ",");
  auto num = [&](double v, const std::vector<std::string>& defRow, int n, bool integer) {
    // The default is parsed the same way the loading method parsed it, integers for the regions
    // and decimals for the returns. That makes the exact comparison reliable for a value nobody
    // changed.
    const double def = integer ? double(StrToIntDef(Field(defRow, n), 0)) : Num(Field(defRow, n));
    return (!SaveAllPropToFile && v == def) ? std::string() : Fmt(v);
  };
  // Slots count from 0 while the reader's fields count from 1, so out[1] is field 2. Slots 5 and 6
  // are never filled but keep the later fields in place.
  std::vector<std::string> out(20);
  out[0] = (!SaveAllPropToFile && CompanyName == Field(row, 6)) ? std::string() : CompanyName;
  out[1] = num(Int, ret, 2, false);
  out[2] = num(Dvd, ret, 3, false);
  out[3] = num(DvdGR, ret, 4, false);
  out[4] = num(CG, ret, 5, false);
  out[7] = num(OptPrem, ret, 12, false);
  out[8] = num(Fees, ret, 13, false);
  out[9] = TClass ? "1" : "";
  for (int r = 0; r < kGeoCount; ++r) out[std::size_t(10 + r)] = num(GeoAr[std::size_t(r)], row, 7 + r, true);
  out[14] = num(NAV3, ret, 6, false);
  out[15] = num(NAV5, ret, 7, false);
  out[16] = num(NAv10, ret, 8, false);
  out[17] = num(StD3, ret, 9, false);
  out[18] = num(StD5, ret, 10, false);
  out[19] = num(StD10, ret, 11, false);
  std::string s = out[0];
  for (std::size_t i = 1; i < out.size(); ++i) s += "," + out[i];
  return s;
}

// An empty field means "keep the current value", so the built-in row and returns must be loaded
// before this runs. Zero has to be written as "0" to replace a default that is not zero.
void TLibAssetSubClass::SetEdiredAsString(const std::string& Value) {
  const auto f = Split(Value, ",");
  auto set = [&](int n, double& target) {
    if (!Field(f, n).empty()) target = Num(Field(f, n));
  };
  if (!Field(f, 1).empty()) CompanyName = Field(f, 1);
  set(2, Int);
  set(3, Dvd);
  set(4, DvdGR);
  set(5, CG);
  set(8, OptPrem);
  set(9, Fees);
  if (!Field(f, 10).empty()) TClass = Num(Field(f, 10)) != 0;
  for (int r = 0; r < kGeoCount; ++r) set(11 + r, GeoAr[std::size_t(r)]);
  set(15, NAV3);
  set(16, NAV5);
  set(17, NAv10);
  set(18, StD3);
  set(19, StD5);
  set(20, StD10);
}

// Looks in the built-in rows by Ind, whereas SubClassName uses the position in SubClassHdrList.
// For 31 it finds the row at position 17, "Alternative Strategies". An unreadable Ind becomes -1,
// which cannot match after the range test.
std::string TLibAssetSubClass::HeaderName() const {
  if (SubClassInd < 0 || SubClassInd > 33) return std::string();
  for (std::string_view row : SubClassHdrRows)
    if (StrToIntDef(GetNthToken(row, ",", 1), -1) == SubClassInd) return GetNthToken(row, ",", 3);
  return std::string();
}

double TLibAssetSubClass::CalcNAVOnAssetSubClassCreate(double InitialNAV) const {
  // Takes the other return parts out of a total: 7 with Int 2, Dvd 1 and CG 0.5 leaves 3.5. The
  // result can fall below 0, and DvdGR is not subtracted.
  return InitialNAV >= 0 ? InitialNAV - Int - Dvd - CG : InitialNAV;
}

double TLibAssetSubClass::GetReturn(TAssetClassReturnType kind) const { return kind == ACRTN_TR ? 100 : 0.1; }

// ---------------------------------------------------------------------------------------------
// TCHPortAllocation

std::string TCHPortAllocation::GetAsString() const {
  return (SubClass ? IntToStr62(SubClass->UID) : std::string()) + ";" + Fmt(PValue) + ";" + Fmt(ACB) + ";" +
         Fmt(ShNum) + ";" + Fmt(Price) + ";" + Fmt(TurnOverR) + ";" + Fmt(OptPrem);
}

void TCHPortAllocation::SetAsString(const std::string& Value) {
  const auto f = Split(Value, ";");
  // DtlSubClassList must be filled before rows are read. A UID that is not found leaves SubClass
  // null, and GetAsString then writes an empty UID field.
  SubClass = Field(f, 1).empty() ? nullptr : FindDtlSubClass(ptt::Uid62(Field(f, 1)));
  PValue = Num(Field(f, 2));
  ACB = Num(Field(f, 3));
  ShNum = Num(Field(f, 4));
  Price = Num(Field(f, 5));
  TurnOverR = Num(Field(f, 6));
  // The default of -1 keeps a missing figure distinct from a real 0.
  OptPrem = StrToFloatDefDot(Field(f, 7), -1);
}

void TCHPortAllocation::FindShNumAndPriceForSubClassUID(const std::string& DtlStr, std::uint32_t scUID,
                                                        double& Num, double& Price) {
  Num = 0;
  Price = 0;
  const std::string uid = IntToStr62(scUID);
  for (const std::string& row : Split(DtlStr, "|")) {
    const auto f = Split(row, ";");
    // Compares texts, not numbers, so the UID in the row must be spelled exactly as IntToStr62
    // writes it.
    if (Field(f, 1) == uid) {
      // The parameter Num hides the parsing function of the same name, hence the ptt:: prefix.
      Num = ptt::Num(Field(f, 4));
      Price = ptt::Num(Field(f, 5));
      return;
    }
  }
}

void TCHPortAllocation::FindShareForSubClassUID(const std::string& DtlStr, std::uint32_t scUID,
                                                double& Share) {
  const std::string uid = IntToStr62(scUID);
  double sum = 0, value = 0;
  bool found = false;
  // Runs through every row even after a match, because the divisor is the sum over all of them.
  // Rows of 50, 30 and 20 give the second one 0.3, a fraction and not a percentage.
  for (const std::string& row : Split(DtlStr, "|")) {
    const auto f = Split(row, ";");
    const double v = Num(Field(f, 2));
    sum += v;
    if (Field(f, 1) == uid) {
      value = v;
      found = true;
    }
  }
  Share = (found && sum != 0) ? value / sum : 0;
}

// ---------------------------------------------------------------------------------------------
// Orders and lookups

std::string NextSubClassOrder(const TStringList& list, const TAssetSubClass& sub) {
  int n = 0;
  for (int i = 0; i < list.Count(); ++i) {
    const auto* c = ObjectAs<TAssetSubClass>(list, i);
    if (!c || c->ClassInd != sub.ClassInd || c->SubClassInd != sub.SubClassInd) continue;
    // Skips the three header digits: "0040005" gives "0005", so 5. Orders of three characters or
    // fewer, and unreadable numbers, count as 0.
    const std::string digits = c->Order.size() > 3 ? c->Order.substr(3, 7) : std::string();
    n = std::max(n, StrToIntDef(digits, 0));
  }
  // With "0040002" and "0040005" in the list, a new sub-class under header 4 gets "0040006". Gaps
  // are not reused, and sub itself counts if it is already in the list.
  return IntToStrZeroPad(sub.SubClassInd, 3) + IntToStrZeroPad(n + 1, 4);
}

// Searches through the common base, so one function serves both kinds of list, and the caller
// casts the result. The Deleted flag is not looked at here or in the other lookups, so a class
// marked deleted is still found.
TPAClass* FindSubClassByUID(std::string_view uid, const TStringList& list) {
  const std::uint32_t u = ptt::Uid62(uid);
  for (int i = 0; i < list.Count(); ++i) {
    auto* c = ObjectAs<TPAClass>(list, i);
    if (c && c->UID == u) return c;
  }
  return nullptr;
}

bool SubClassUIDExists(std::uint32_t UID, std::uint8_t kind) {
  // Kind 2 is PAT_SMA; every other value, PAT_NONE included, searches the detailed list.
  const TStringList* list = kind == 2 ? SMAClassList.get() : DtlSubClassList.get();
  if (!list) return false;
  for (int i = 0; i < list->Count(); ++i) {
    const auto* c = ObjectAs<TPAClass>(*list, i);
    if (c && c->UID == UID) return true;
  }
  return false;
}

TLibAssetSubClass* FindLibSubClassByInd(int Ind) {
  if (!LibSubClassList) return nullptr;
  for (int i = 0; i < LibSubClassList->Count(); ++i) {
    auto* c = ObjectAs<TLibAssetSubClass>(*LibSubClassList, i);
    if (c && c->Ind == Ind) return c;
  }
  return nullptr;
}

// Returns the Ind of the sub-class, not its position, so the result can be passed to
// FindLibSubClassByInd. Which one comes first is decided by the order of the list.
int FirstLibSubClassIndOfClass(int ClsInd) {
  if (!LibSubClassList) return 0;
  for (int i = 0; i < LibSubClassList->Count(); ++i) {
    const auto* c = ObjectAs<TLibAssetSubClass>(*LibSubClassList, i);
    if (c && c->ClassInd == ClsInd) return c->Ind;
  }
  return 0;
}

// SumDtlShares calls this once per record, so the cost of a header total grows with the number of
// records times the length of the list.
TAssetSubClass* FindDtlSubClass(std::uint32_t UID) {
  if (!DtlSubClassList) return nullptr;
  for (int i = 0; i < DtlSubClassList->Count(); ++i) {
    auto* c = ObjectAs<TAssetSubClass>(*DtlSubClassList, i);
    if (c && c->UID == UID) return c;
  }
  return nullptr;
}

}  // namespace zq
