/*
 * Reads and edits the shares kept inside an allocation's Alloc text, and finds allocations by kind
 * and UID. Nothing is cached: a getter parses the text on each call and a setter rebuilds it, so
 * Alloc is the one state that these methods share. The static forms do the same work on a text
 * passed in, and the instance forms mostly hand Alloc to them. Sums by class look up the sub-class
 * behind an entry in the global class lists, so those lists must be loaded first. An entry whose
 * class is not found adds nothing to such a sum.
 */
#include "portfolio/ZQPTTools_Alloc.h"

#include <cmath>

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

// Indexed by TPortAllocType, so the captions must stay in the order of the enumeration.
const std::array<std::string_view, kPortAllocTypeCount> AllocTypeCaptions = {
    "", "Basic", "SMA", "Library", "Detailed", "Banking", "SMA Manager"};

// These pointers are null until CreateAllocationLists runs; the lookups at the end of the unit
// treat a null list as one without a match.
std::unique_ptr<TPortAllocList> BasicAllocList;
std::unique_ptr<TPortAllocList> SMAManagerList;
std::unique_ptr<TPortAllocList> SMAPortfolioList;
std::unique_ptr<TPortAllocList> LibAllocList;
std::unique_ptr<TPortAllocList> DtlAllocList;
std::unique_ptr<TStringList> UserPortfolioList;
std::unique_ptr<TStringList> UserClassList;

namespace {

using ptt::DtlRec;
using ptt::DtlRecs;
using ptt::LibEntries;
using ptt::LibEntry;
using ptt::LibField;
using ptt::SMAEntries;

// The closing "~" belongs to the entry, so entries can be joined by plain appending and a rebuilt
// field ends in "~".
std::string LibEntryText(int ind, double share) { return IntToStr(ind) + ":" + Fmt(share) + "~"; }

// Null for a kind without a list, and also for a listed kind before the lists are created.
// FindPortAllocation relies on this null.
TPortAllocList* ListOfKind(TPortAllocType kind) {
  switch (kind) {
    case PAT_Basic: return BasicAllocList.get();
    case PAT_SMA: return SMAPortfolioList.get();
    case PAT_AA: return LibAllocList.get();
    case PAT_Dtl: return DtlAllocList.get();
    case PAT_SMAMG: return SMAManagerList.get();
    default: return nullptr;
  }
}

// The money rewrite shared by ClSetLibSubClsValue and ClAddLibSubClsValue.
std::string RewriteLibByValue(const std::string& sAlloc, int SubClsInd, double SubClsValue,
                              double& PortfolioValue, bool add) {
  // With "5:60~7:40" on 1000, setting sub-class 5 to 900 gives V0 = 600 and a new total of 1000 +
  // 900 - 600 = 1300. Entry 5 becomes 900 / 1300 = 69.23 percent and entry 7 keeps its 400, now
  // 30.77 percent. Adding 900 instead gives a total of 1900, with entry 5 at 1500 / 1900.
  const double P0 = PortfolioValue;
  const double V0 = std::nearbyint(P0 * TPortAllocation::ClGetLibSubClsShare(sAlloc, SubClsInd) / 100);
  PortfolioValue = add ? MaxZero(P0 + SubClsValue) : MaxZero(P0 + SubClsValue - V0);
  const double edited = add ? SubClsValue + V0 : SubClsValue;
  std::string entries;
  // With a total of 0 no share can be computed, so the entries are dropped and only the fees field
  // is left.
  if (PortfolioValue != 0) {
    bool found = false;
    for (const LibEntry& e : LibEntries(LibField(sAlloc, 1))) {
      double f = 0;
      if (e.Ind() == SubClsInd) {
        f = edited / PortfolioValue;
        found = true;
      } else if (e.Share() != 0) {
        // The entry keeps its money: its share of the old total is divided by the new one.
        f = P0 * e.Share() / 100 / PortfolioValue;
      }
      if (f != 0) entries += LibEntryText(e.Ind(), f * 100);
    }
    if (!found && edited / PortfolioValue > 0) entries += LibEntryText(SubClsInd, edited / PortfolioValue * 100);
  }
  // Only the entries and the fees are written back; the turnover fields of the text are lost.
  return entries + "|" + LibField(sAlloc, 2);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Construction and identity

TPortAllocation::TPortAllocation() : UID(std::uint32_t(MakeUniqueID(FloatToStr(Now())))) {}

// BaseAlloc, Third, UserFile and the run deviation are not written, so they do not survive a round
// trip through the text.
std::string TPortAllocation::GetAsString() const {
  return IntToStr62(UID) + ";" + Name + ";" + Alloc + ";" + IntToStr62(ParentMUID) + ";" +
         (JustMF ? "1" : "0") + ";" + (Active ? "1" : "0") + ";" + IntToStr(int(AllocType)) + ";" +
         (Custom ? "1" : "0");
}

void TPortAllocation::SetAsString(const std::string& Value) {
  const auto f = Split(Value, ";");
  UID = ptt::Uid62(Field(f, 1));
  Name = Field(f, 2);
  Alloc = Field(f, 3);
  ParentMUID = ptt::Uid62(Field(f, 4));
  JustMF = StrToIntDef(Field(f, 5), 0) != 0;
  // A missing field means active, unlike the other flags, which read as false.
  Active = StrToIntDef(Field(f, 6), 1) != 0;
  AllocType = TPortAllocType(ptt::Ordinal(Field(f, 7), 256, PAT_Basic));
  Custom = StrToIntDef(Field(f, 8), 0) != 0;
  // The share setters change Alloc alone, so BaseAlloc keeps the text as it was read.
  BaseAlloc = Alloc;
}

// The copy carries the same UID, replacing the one its constructor made, so a lookup by UID cannot
// tell the two apart. UserFile is not copied either.
std::unique_ptr<TPortAllocation> TPortAllocation::Clone() const {
  auto c = std::make_unique<TPortAllocation>();
  c->UID = UID;
  c->Name = Name;
  c->Alloc = Alloc;
  c->ParentMUID = ParentMUID;
  c->BaseAlloc = BaseAlloc;
  c->JustMF = JustMF;
  c->Active = Active;
  c->AllocType = AllocType;
  return c;
}

std::string TPortAllocation::GetFullName() const {
  // A kind beyond the caption table gets an empty caption instead of an index outside the array.
  std::string s = AllocType < kPortAllocTypeCount ? std::string(AllocTypeCaptions[AllocType]) : "";
  s += ": ";
  if (AllocType == PAT_SMA) {
    // The manager is also searched among the user's copies. A portfolio P of manager M reads "SMA:
    // M, P", and without a manager "SMA: P".
    if (const TPortAllocation* m = FindPortAllocation(PAT_SMAMG, ParentMUID, true)) s += m->Name + ", ";
  }
  return s + Name;
}

// ---------------------------------------------------------------------------------------------
// Basic

std::string TPortAllocation::GetBasicStr(double IntR, double DivR, double FDivR, double CGR, double StD,
                                         double Fees, double TR) {
  // The order of the figures is fixed by the getters below, which read them by position.
  return Fmt(IntR) + "," + Fmt(DivR) + "," + Fmt(FDivR) + "," + Fmt(CGR) + "," + Fmt(StD) + "," +
         Fmt(Fees) + "," + Fmt(TR);
}

double TPortAllocation::GetBasicInterestReturn() const { return Num(GetNthToken(Alloc, ",", 1)); }
double TPortAllocation::GetBasicCGReturn() const { return Num(GetNthToken(Alloc, ",", 4)); }
double TPortAllocation::GetBasicTurnOverRate() const { return Num(GetNthToken(Alloc, ",", 7)); }

// ---------------------------------------------------------------------------------------------
// SMA

std::string TPortAllocation::GetSMAStr(double IntR, double DivR, double FDivR, double CGR) const {
  // Remembers whether a class part existed, so that a text without "|" does not gain one.
  const bool hasClasses = Alloc.find('|') != std::string::npos;
  auto [head, classes] = ptt::SplitFirst(Alloc, "|");
  // Only the part before "|" is edited, because the class entries are joined by "," too and would
  // upset the positions.
  SetNthToken(head, ",", Fmt(IntR), 4);
  SetNthToken(head, ",", Fmt(DivR), 5);
  SetNthToken(head, ",", Fmt(FDivR), 6);
  SetNthToken(head, ",", Fmt(CGR), 7);
  return hasClasses ? head + "|" + classes : head;
}

double TPortAllocation::GetSMAClsShare(std::span<const std::uint32_t> ClsInds) const {
  double sum = 0;
  if (!SMAClassList) return 0;
  for (const auto& [uid, share] : SMAEntries(Alloc)) {
    // Zero and negative shares are skipped before the class lookup. A class named twice counts
    // twice.
    if (share <= 0) continue;
    const TPAClass* c = FindSubClassByUID(uid, *SMAClassList);
    if (c && CardinalInArray(ClsInds, c->UID)) sum += share;
  }
  return sum;
}

double TPortAllocation::GetSMAClsShare(std::initializer_list<std::uint32_t> ClsInds) const {
  // The span only borrows the list's elements, which live until the call ends.
  return GetSMAClsShare(std::span<const std::uint32_t>(ClsInds.begin(), ClsInds.size()));
}

double TPortAllocation::GetSMAClsShareByType(TSMAAddType SMAType) const {
  double sum = 0;
  if (!SMAClassList) return 0;
  for (const auto& [uid, share] : SMAEntries(Alloc)) {
    if (share <= 0) continue;
    // The cast gives null both when the lookup finds nothing and when the class is of another
    // type, so one test covers both.
    const auto* c = dynamic_cast<const TPASMAClass*>(FindSubClassByUID(uid, *SMAClassList));
    if (c && c->AddType == SMAType) sum += share;
  }
  return sum;
}

// ---------------------------------------------------------------------------------------------
// Detailed

double TPortAllocation::GetDtlShare(const TPAClass* cls) const { return GetClDtlShare(Alloc, cls); }

double TPortAllocation::GetClDtlShare(const std::string& sAlloc, const TPAClass* cls) {
  return cls ? GetClDtlShare(sAlloc, cls->UID) : 0;
}

double TPortAllocation::GetClDtlShare(const std::string& sAlloc, std::uint32_t clsUID) {
  double share = 0;
  // The loop runs on after a match, so the last record of a UID wins; the library form returns the
  // first.
  for (const DtlRec& r : DtlRecs(sAlloc))
    if (r.Uid() == clsUID) share = r.Share();
  return share;
}

void TPortAllocation::SetDtlShare(const TPAClass* cls, double shareval) {
  Alloc = SetClDtlShare(Alloc, cls, shareval);
}

// Setting A to 50 in "A:60,x|B:40" gives "A:50,x|B:40|"; setting the absent C to 10 gives
// "A:60,x|B:40|C:10". A share of 0 is written as 0, not removed; DeleteDtlShare removes. The other
// shares are not rescaled.
std::string TPortAllocation::SetClDtlShare(const std::string& sAlloc, const TPAClass* cls, double shareval) {
  if (!cls) return sAlloc;
  std::string result;
  bool found = false;
  // The record is taken by value because its rest is edited in place.
  for (DtlRec r : DtlRecs(sAlloc)) {
    if (r.Uid() == cls->UID) {
      // Replaces the first field after the UID, which is the share; the fields behind it stay.
      SetNthToken(r.rest, ",", Fmt(shareval), 1);
      found = true;
    }
    result += r.uidText + ":" + r.rest + "|";
  }
  if (!found) result += IntToStr62(cls->UID) + ":" + Fmt(shareval);
  return result;
}

void TPortAllocation::DeleteDtlShare(const TPAClass* cls) {
  if (!cls) return;
  std::string result;
  for (const DtlRec& r : DtlRecs(Alloc))
    if (r.Uid() != cls->UID) result += r.uidText + ":" + r.rest + "|";
  Alloc = result;
}

double TPortAllocation::GetDtlClsShare(const TByteSet& ClsInds) const {
  double sum = 0;
  for (const DtlRec& r : DtlRecs(Alloc)) {
    const double share = r.Share();
    if (share <= 0) continue;
    const TAssetSubClass* sub = FindDtlSubClass(r.Uid());
    // ClassInd picks the asset class here; GetDtlHrdSubClsShare runs the same sum over the header
    // index in SubClassInd.
    if (sub && ClsInds.Contains(sub->ClassInd)) sum += share;
  }
  return sum;
}

double TPortAllocation::GetDtlHrdSubClsShare(const TByteSet& HdrSubClsInds) const {
  double sum = 0;
  for (const DtlRec& r : DtlRecs(Alloc)) {
    const double share = r.Share();
    if (share <= 0) continue;
    const TAssetSubClass* sub = FindDtlSubClass(r.Uid());
    if (sub && HdrSubClsInds.Contains(sub->SubClassInd)) sum += share;
  }
  return sum;
}

void TPortAllocation::ListDtlHoldings(TStringList& lst) const {
  lst.Clear();
  for (const DtlRec& r : DtlRecs(Alloc)) {
    const double share = r.Share();
    if (share <= 0) continue;
    // The format pads to two digits, so 5.5 is listed as "05.50". The object still belongs to its
    // class list and must not be freed through lst.
    if (TAssetSubClass* sub = FindDtlSubClass(r.Uid())) lst.AddObject(FormatFloat("00.00", share), sub);
  }
}

// ---------------------------------------------------------------------------------------------
// Library

double TPortAllocation::GetLibSubClsShare(int SubClsInd) const { return ClGetLibSubClsShare(Alloc, SubClsInd); }

double TPortAllocation::ClGetLibSubClsShare(const std::string& sAlloc, int SubClsInd) {
  for (const LibEntry& e : LibEntries(LibField(sAlloc, 1)))
    if (e.Ind() == SubClsInd) return e.Share();
  return 0;
}

// The other shares stay as they are, so the total can leave 100: setting 8 to 25 in
// "3:60~8:40|1.5" gives "3:60~8:25~|1.5", a total of 85.
void TPortAllocation::SetLibSubClsShare(int SubClsInd, double Share) {
  std::string entries;
  bool found = false;
  for (const LibEntry& e : LibEntries(LibField(Alloc, 1))) {
    if (e.Ind() == SubClsInd) {
      found = true;
      if (Share > 0) entries += LibEntryText(SubClsInd, Share);
    } else {
      // Untouched entries are copied as text, so their numbers are not reformatted.
      entries += e.text + "~";
    }
  }
  if (!found && Share > 0) entries += LibEntryText(SubClsInd, Share);
  Alloc = entries + "|" + LibField(Alloc, 2);
}

void TPortAllocation::SetLibSubClsValue(int SubClsInd, double SubClsValue, double& PortfolioValue) {
  Alloc = ClSetLibSubClsValue(Alloc, SubClsInd, SubClsValue, PortfolioValue);
}

std::string TPortAllocation::ClSetLibSubClsValue(const std::string& sAlloc, int SubClsInd, double SubClsValue,
                                                 double& PortfolioValue) {
  return RewriteLibByValue(sAlloc, SubClsInd, SubClsValue, PortfolioValue, false);
}

std::string TPortAllocation::ClAddLibSubClsValue(const std::string& sAlloc, int SubClsInd, double SubClsValue,
                                                 double& PortfolioValue) {
  return RewriteLibByValue(sAlloc, SubClsInd, SubClsValue, PortfolioValue, true);
}

double TPortAllocation::GetLibClsShare(const TByteSet& ClsInds) const {
  double sum = 0;
  for (const LibEntry& e : LibEntries(LibField(Alloc, 1))) {
    const TLibAssetSubClass* sub = FindLibSubClassByInd(e.Ind());
    // Unlike the detailed sums, this one does not filter by sign.
    if (sub && ClsInds.Contains(sub->ClassInd)) sum += e.Share();
  }
  return sum;
}

double TPortAllocation::GetLibHrdSubClsShare(const TByteSet& HdrSubClsInds) const {
  double sum = 0;
  for (const LibEntry& e : LibEntries(LibField(Alloc, 1))) {
    const TLibAssetSubClass* sub = FindLibSubClassByInd(e.Ind());
    if (sub && HdrSubClsInds.Contains(sub->SubClassInd)) sum += e.Share();
  }
  return sum;
}

// A class holding 30 and 10 (T = 40) that is set to 20 gets 20 * 30 / 40 = 15 and 5. Setting it to
// 0 drops its entries.
void TPortAllocation::SetLibClsShare(int ClsInd, double Share) {
  const double T = GetLibClsShare(TByteSet{ClsInd});
  const std::string field1 = LibField(Alloc, 1);
  const std::string field2 = LibField(Alloc, 2);
  if (T != 0) {
    std::string entries;
    for (const LibEntry& e : LibEntries(field1)) {
      const TLibAssetSubClass* sub = FindLibSubClassByInd(e.Ind());
      if (!sub || sub->ClassInd != ClsInd) {
        entries += e.text + "~";
      } else {
        const double v = Share * e.Share() / T;
        if (v > 0) entries += LibEntryText(e.Ind(), v);
      }
    }
    Alloc = entries + "|" + field2;
  } else if (Share > 0) {
    // The class holds nothing to scale, so the whole share goes to its first library sub-class.
    Alloc = field1 + "~" + LibEntryText(FirstLibSubClassIndOfClass(ClsInd), Share) + "|" + field2;
  } else {
    Alloc = field1 + "|" + field2;
  }
}

void TPortAllocation::ReplaceLibClsShare(int ClsIndFrom, int ClsIndTo) {
  std::string entries;
  for (const LibEntry& e : LibEntries(LibField(Alloc, 1))) {
    // The comparison is with the entry's own Ind, a sub-class index, not with the class of the
    // sub-class. An entry already at ClsIndTo is not merged with the renamed one.
    if (e.Ind() == ClsIndFrom)
      entries += IntToStr(ClsIndTo) + ":" + e.shareText + "~";
    else
      entries += e.text + "~";
  }
  Alloc = entries + "|" + LibField(Alloc, 2);
}

double TPortAllocation::GetLibTtlShare() const {
  double sum = 0;
  for (const LibEntry& e : LibEntries(LibField(Alloc, 1)))
    if (FindLibSubClassByInd(e.Ind())) sum += e.Share();
  return sum;
}

std::string TPortAllocation::GetLibTurnOverRate() const {
  const std::string f3 = LibField(Alloc, 3);
  // Field 3 without a "~" is not taken for the turnover text; field 4 is returned in its place.
  return (f3.empty() || f3.find('~') != std::string::npos) ? f3 : LibField(Alloc, 4);
}

// ---------------------------------------------------------------------------------------------
// Lookups

TPortAllocation* FindPortAllocation(TPortAllocType kind, std::uint32_t UID, bool UseUser) {
  // The kind's own list is searched first, so a user copy with the same UID is found only when
  // that list has no match.
  if (const TPortAllocList* list = ListOfKind(kind)) {
    for (int i = 0; i < list->Count(); ++i)
      if (list->Get(i)->UID == UID) return list->Get(i);
  }
  return UseUser ? FindUserPortfolio(kind, UID) : nullptr;
}

TPortAllocation* FindUserPortfolio(std::uint8_t kind, std::uint32_t UID) {
  if (!UserPortfolioList) return nullptr;
  for (int i = 0; i < UserPortfolioList->Count(); ++i) {
    auto* a = dynamic_cast<TPortAllocation*>(UserPortfolioList->Objects(i));
    // A line whose object is missing or of another type is passed over.
    if (a && a->AllocType == kind && a->UID == UID) return a;
  }
  return nullptr;
}

bool UserPortfolioExists(std::uint8_t kind, std::uint32_t UID) { return FindUserPortfolio(kind, UID) != nullptr; }

}  // namespace zq
