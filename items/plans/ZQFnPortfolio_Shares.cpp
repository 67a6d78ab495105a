// Fund sub-class share records: the record with its text form, and the account base that builds
// the records from its allocation reference for the basic, managed, library and detailed kinds.
#include <algorithm>
#include <cmath>
#include <vector>

#include "foundation/QvCrypt.h"
#include "foundation/QvUtils.h"
#include "foundation/ZQFnDecl.h"
#include "items/plans/ZQFnPortfolio.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQFormat.h"
#include "portfolio/ZQPTTools_Alloc.h"
#include "portfolio/ZQPTTools_Files.h"
#include "portfolio/ZQPTTools_Refs.h"

namespace zq {

// ---------------------------------------------------------------------------------------------
// TPortSubclsShares

TPortSubclsShares::TPortSubclsShares()
    : Prices(std::make_unique<TDoubleList>()), Amounts(std::make_unique<TDoubleList>()) {}

TPortSubclsShares::~TPortSubclsShares() = default;

// Searches from the end, so the newest of several tranches with equal prices is found. The
// comparison is exact, which works for prices stored from FLastPrice itself; a tranche priced by
// ShOneTranche at 0.8 does not match a last price of 1.
int TPortSubclsShares::LastPriceInd() const {
  for (int i = Prices->Count() - 1; i >= 0; --i)
    if (Prices->Get(i) == FLastPrice) return i;
  return -1;
}

// The index is checked against Amounts too, because FromText reads the two lists with separate
// counts and their lengths may differ.
double TPortSubclsShares::LastPriceAmount() const {
  const int i = LastPriceInd();
  return i >= 0 && i < Amounts->Count() ? Amounts->Get(i) : 0;
}

// Replaces the amount of the matching tranche rather than adding to it; without a match a new
// tranche is opened at the last price.
void TPortSubclsShares::SetLastPriceAmount(double Value) {
  const int i = LastPriceInd();
  if (i >= 0 && i < Amounts->Count()) {
    Prices->Put(i, FLastPrice);
    Amounts->Put(i, Value);
  } else {
    AddTranche(FLastPrice, Value);
  }
}

void TPortSubclsShares::ClearTranches() {
  Prices->Clear();
  Amounts->Clear();
}

void TPortSubclsShares::AddTranche(double Price, double Amount) {
  Prices->Add(Price);
  Amounts->Add(Amount);
}

// The field order is a contract with FromText: seven numbers, the counted prices, the counted
// amounts, four Geo values, three share figures, the flag and the fees. A record without tranches
// has 18 fields. The sub-class keys, CGRate, ROCRate, Number and OptPrem are not written, so a
// caller has to restore them by other means.
std::string TPortSubclsShares::ToText() const {
  std::string s;
  auto put = [&s](double v) { s += FloatToStrDot(v) + ";"; };
  for (double v : {FLastPrice, Share, OldShare, IDRate, NRate, TurnOverA, TurnOverR}) put(v);
  s += std::to_string(Prices->Count()) + ";";
  for (int i = 0; i < Prices->Count(); ++i) put(Prices->Get(i));
  s += std::to_string(Amounts->Count()) + ";";
  for (int i = 0; i < Amounts->Count(); ++i) put(Amounts->Get(i));
  for (double g : Geo) put(g);
  for (double v : {SharesACB, fSharesNumber, PricePerShare}) put(v);
  s += NeedToSetPricePerShare ? "1;" : "0;";
  put(Fees);
  return s;
}

namespace {

// The fields of a text form, read one after the other; a field that is no number, or a text that
// ends early, marks the whole read as failed.
class TShFieldReader {
public:
  explicit TShFieldReader(const std::string& Text) {
    std::string rest = Text;
    while (!rest.empty()) fFields.push_back(ExtractToken(rest, ";"));
  }
  bool Ok() const { return fOk; }
  double Next() {
    if (fPos >= fFields.size()) {
      fOk = false;
      return 0;
    }
    const std::string& f = fFields[fPos++];
    // An empty field reads as 0 and is no failure. Unreadable text is told apart from a real 0 by
    // the lowest double as default. Once fOk is false it stays false, so callers can read on and
    // test it once at the end.
    if (f.empty()) return 0;
    constexpr double kNone = -1.7976931348623157e308;
    const double v = StrToFloatDefDot(f, kNone);
    if (v == kNone || !std::isfinite(v)) {
      fOk = false;
      return 0;
    }
    return v;
  }
  // A count of the values that follow: a whole number no larger than the fields left.
  int Count() {
    // Checking the count against the fields left stops a damaged text from driving a huge loop: a
    // count of 3 with two fields behind it fails before a value is read.
    const double v = Next();
    if (!fOk || v < 0 || v != std::floor(v) || v > double(fFields.size() - fPos)) {
      fOk = false;
      return 0;
    }
    return int(v);
  }

private:
  std::vector<std::string> fFields;
  std::size_t fPos = 0;
  bool fOk = true;
};

}  // namespace

// Reads the whole text into locals and assigns the members only once all of it has proved
// readable, so a bad text never leaves a half-filled record. On failure the stored fields are
// reset to zero rather than kept. Fields beyond the expected ones are ignored.
bool TPortSubclsShares::FromText(const std::string& Text) {
  TShFieldReader r(Text);
  double head[7];
  for (double& v : head) v = r.Next();
  std::vector<double> prices, amounts;
  const int n = r.Count();
  for (int i = 0; i < n && r.Ok(); ++i) prices.push_back(r.Next());
  const int m = r.Count();
  for (int i = 0; i < m && r.Ok(); ++i) amounts.push_back(r.Next());
  std::array<double, 4> geo{};
  for (double& g : geo) g = r.Next();
  // Declarators in one statement are evaluated from left to right, so these reads follow the order
  // ToText writes. As arguments of one call they would have no such guarantee.
  const double acb = r.Next(), number = r.Next(), price = r.Next(), need = r.Next(), fees = r.Next();
  if (!r.Ok()) {
    for (double* f : {&FLastPrice, &Share, &OldShare, &IDRate, &NRate, &TurnOverA, &TurnOverR,
                      &SharesACB, &fSharesNumber, &PricePerShare, &Fees})
      *f = 0;
    ClearTranches();
    Geo = {};
    NeedToSetPricePerShare = false;
    return false;
  }
  FLastPrice = head[0];
  Share = head[1];
  OldShare = head[2];
  IDRate = head[3];
  NRate = head[4];
  TurnOverA = head[5];
  TurnOverR = head[6];
  ClearTranches();
  for (double p : prices) Prices->Add(p);
  for (double a : amounts) Amounts->Add(a);
  Geo = geo;
  SharesACB = acb;
  fSharesNumber = number;
  PricePerShare = price;
  NeedToSetPricePerShare = need != 0;
  Fees = fees;
  return true;
}

// ---------------------------------------------------------------------------------------------
// TPortfolioBaseShares

TPortfolioBaseShares::TPortfolioBaseShares(TItemCreateKey Key, TEntry* Entry, std::int32_t ItemID,
                                           TModelData* md)
    : TPortfolioBase(Key, Entry, ItemID, md),
      TurnoverRateByReallocYear(std::make_unique<TIndDblList>()),
      CGOverTime(std::make_unique<TIndDblList>()) {}

TPortfolioBaseShares::~TPortfolioBaseShares() = default;

TItemClass TPortfolioBaseShares::ClassInfo() { return ItemClassOf(icl::TPortfolioBaseShares); }

TFinItem* TPortfolioBaseShares::GetOwnership() { return Ownership; }

void TPortfolioBaseShares::DecodeSpecProps() {
  TPortfolioBase::DecodeSpecProps();
  CURHOLD = lSpecProps->Values("CURHOLD");
}

void TPortfolioBaseShares::EncodeSpecProps() {
  TPortfolioBase::EncodeSpecProps();
  lSpecProps->SetValue("CURHOLD", CURHOLD);
}

void TPortfolioBaseShares::AfterLoaded() {
  TPortfolioBase::AfterLoaded();
  TurnoverRate = nullptr;
}

// Shares owns the new record; the returned pointer is borrowed and ends with the record when
// ClearShares or ClearZiroShares removes it.
TPortSubclsShares* TPortfolioBaseShares::AddRecord() {
  auto r = std::make_unique<TPortSubclsShares>();
  TPortSubclsShares* raw = r.get();
  Shares.Add(std::move(r));
  return raw;
}

// Found separates a year without a row from a row whose reference is empty, since both return an
// empty string.
std::string TPortfolioBaseShares::OwnershipRefOfYear(std::int32_t Year, bool& Found) {
  const TFinItem* own = GetOwnership();
  const TPay* p = own ? own->PayByYear(Year) : nullptr;
  Found = p != nullptr;
  return p ? p->Props() : std::string();
}

// Removes the records that SetDtlShares and SetLibShares left at share 0 because the new
// allocation no longer holds them. Going backward keeps the indexes still to be visited valid
// after a deletion.
void TPortfolioBaseShares::ClearZiroShares() {
  for (int i = Shares.Count() - 1; i >= 0; --i)
    if (Shares.Get(i)->Share == 0) Shares.Delete(i);
}

// Builds the records afresh from CURHOLD, with no reallocation. The library kind needs two steps
// in this order: SetLibShares creates the records, then InitTurnoverRate gives them cost bases,
// turnover and tranches. A type outside the four cases ends with no records.
void TPortfolioBaseShares::InitShares() {
  TurnoverRateByReallocYear->Clear();
  ClearShares();
  switch (GetAllocRefType(CURHOLD)) {
    case PAT_Basic: SetBasicShares(CURHOLD, false, fValue); break;
    case PAT_SMA: SetSMAShares(CURHOLD, false, fValue); break;
    case PAT_Dtl: SetDtlShares(CURHOLD, false, fValue, -1); break;
    case PAT_AA: {
      if (CURHOLD.empty()) break;
      const std::string preset = GetLibAllocRefStr(CURHOLD);
      SetLibShares(preset, false, fValue);
      const TFinItem* own = GetOwnership();
      InitTurnoverRate(preset, own ? own->SpecProps().Values("TURNA") : std::string(),
                       GetAllocRefLibTurnOverRate(CURHOLD), own ? own->fValue : 0, -1);
      break;
    }
    default: break;
  }
}

namespace {

// The record of the whole account for the basic and managed kinds.
void ShWholeAccountRecord(TPortSubclsShares& r, const std::string& Ref, bool Realloc, double V,
                          double ItemValue, double ACB) {
  double intR = 0, divR = 0, growth = 0, turnover = 0, fees = 0;
  GetAllocRefReturnsAndTurnover(Ref, intR, divR, growth, turnover, fees, CurYear);
  r.Share = 1;
  r.OldShare = 0;
  r.IDRate = (intR + divR) / 100;
  r.NRate = growth / 100;
  r.CGRate = r.ROCRate = 0;
  r.Fees = fees;
  r.TurnOverR = turnover / 100;
  r.SharesACB = ACB;
  // TurnOverA is the unrealized gain and never negative: a value of 50000 with a cost of 40000
  // gives 10000, and the tranche below is priced at 40000 / 50000 = 0.8. A reallocation counts as
  // a fresh purchase, so the cost becomes V and the gain 0.
  r.TurnOverA = std::max(0.0, ItemValue - ACB);
  if (Realloc) {
    r.TurnOverA = 0;
    r.SharesACB = V;
  }
  r.fSharesNumber = 100;
  r.PricePerShare = V / 100;
  r.NeedToSetPricePerShare = true;
  r.FLastPrice = 1;
  r.ClearTranches();
  if (ItemValue > 0)
    r.AddTranche(r.TurnOverA == 0 ? 1 : (ItemValue - r.TurnOverA) / ItemValue, ItemValue);
}

// One tranche holding the record's value, priced by its unrealized gain.
void ShOneTranche(TPortSubclsShares& r, double Value) {
  r.ClearTranches();
  r.FLastPrice = 1;
  // TurnOverA has to be set before this runs. The test on Value also keeps the division away from
  // zero.
  if (Value > 0) r.AddTranche(r.TurnOverA == 0 ? 1 : (Value - r.TurnOverA) / Value, Value);
}

}  // namespace

// Adds a record on each call instead of reusing one, so the list has to be cleared beforehand, as
// InitShares does.
void TPortfolioBaseShares::SetBasicShares(const std::string& Ref, bool Realloc, double CurValue) {
  TPortSubclsShares* r = AddRecord();
  ShWholeAccountRecord(*r, Ref, Realloc, CurValue, fValue, ACBValue);
  r->Geo = {100, 0, 0, 0};
}

void TPortfolioBaseShares::SetSMAShares(const std::string& Ref, bool Realloc, double CurValue) {
  TPortSubclsShares* r = AddRecord();
  ShWholeAccountRecord(*r, Ref, Realloc, CurValue, fValue, ACBValue);
  std::array<double, 4> geo{};
  TPortAllocation::CalcSMAGeoAlloc(GetAllocRefAllocStr(Ref), geo);
  for (std::size_t i = 0; i < 4; ++i) r->Geo[i] = geo[i] * 100;
}

// Matches the allocation against the existing records by sub-class. Shares are first moved to
// OldShare and zeroed, so a sub-class missing from Ref ends at 0 and a growing one can be
// recognized when its cost is worked out. Holdings come from the year's future allocation on a
// reallocation, otherwise from the current one.
void TPortfolioBaseShares::SetDtlShares(const std::string& Ref, bool Realloc, double CurValue,
                                        std::int32_t Year) {
  for (int i = 0; i < Shares.Count(); ++i) {
    TPortSubclsShares* r = Shares.Get(i);
    r->OldShare = r->Share;
    r->Share = 0;
  }
  const TFinItem* own = GetOwnership();
  const std::string holdings =
      !own ? std::string()
           : Realloc ? own->SpecProps().Values("FuturePortAllocationDtl" + std::to_string(Year))
                     : own->SpecProps().Values("CHPortAllocationDtl");
  const bool writeACB = md && !md->DoingAutoWD.Act;
  const std::string acbKey = "CalcACBDtl" + std::to_string(Year);
  std::string rest = GetAllocRefAllocStr(Ref);
  while (!rest.empty()) {
    const std::string item = ExtractToken(rest, "|");
    const std::string id = GetNthToken(item, ":", 1);
    const double p = StrToFloatDefDot(GetNthToken(GetNthToken(item, ":", 2), ",", 1), 0);
    const auto uid = std::uint32_t(StrToInt62(id));
    const TAssetSubClass* sub = id.empty() ? nullptr : FindDtlSubClass(uid);
    // Written as !(p > 0) so that a NaN is skipped along with zero and negative percentages.
    if (!sub || !(p > 0)) continue;
    TPortSubclsShares* r = nullptr;
    for (int i = 0; i < Shares.Count() && !r; ++i)
      if (Shares.Get(i)->SubClassUID == uid) r = Shares.Get(i);
    if (!r) {
      r = AddRecord();
      r->OldShare = 0;
      r->SubClassUID = uid;
    }
    r->ROCRate = 0;
    r->IDRate = (sub->Int + sub->Dvd) / 100;
    // For the fund classes NAV growth goes to NRate and capital gains are kept apart in CGRate;
    // for the others the capital gain is itself the NRate. A nonzero ROC then takes the place of
    // NRate.
    if (DtlFundClasses.Contains(sub->ClassInd)) {
      r->NRate = sub->NAV() / 100;
      r->CGRate = sub->CG / 100;
    } else {
      r->NRate = sub->CG / 100;
      r->CGRate = 0;
    }
    if (sub->ROC != 0) {
      r->ROCRate = sub->ROC / 100;
      r->NRate = 0;
    }
    r->Geo = {};
    // The cast turns a negative Geo into a huge index, so one bound check covers both ends; an
    // unknown region leaves all four at 0.
    if (std::size_t(sub->Geo) < r->Geo.size()) r->Geo[sub->Geo] = 100;
    r->Fees = sub->Fees;
    r->TurnOverR = 0;
    r->Number = 0;
    r->ClearTranches();
    r->Share = p / 100;
    r->OptPrem = sub->OptPrem;
    r->fSharesNumber = 100;
    // The holding is treated as 100 units: 200000 at a share of 0.25 gives a price of 500.
    r->PricePerShare = CurValue * r->Share / 100;
    r->NeedToSetPricePerShare = true;
    double value = fValue * p / 100;
    bool costSet = false;
    // The current holdings of the same sub-class give the cost base, unit count and value.
    std::string h = holdings;
    while (!h.empty()) {
      const std::string row = ExtractToken(h, "|");
      if (std::uint32_t(StrToInt62(GetNthToken(row, ";", 1))) != uid || row.empty()) continue;
      TCHPortAllocation ch;
      ch.SetAsString(row);
      r->SharesACB = ch.ACB;
      r->Number = ch.ShNum;
      // An OptPrem of -1 and a PValue of 0 mean that the row gives none, so the sub-class premium
      // and the value from the percentage stay in force.
      if (ch.OptPrem != -1) r->OptPrem = ch.OptPrem;
      if (ch.PValue != 0) value = ch.PValue;
      costSet = true;
    }
    if (Realloc && r->Share != 0) {
      // A new holding costs what is put in, a larger one adds the bought part to its old cost, and
      // a smaller one keeps it. With CurValue 100000, a share going from 0.2 to 0.3 and an old
      // cost of 15000, the result is 25000. A cost found in the holdings takes precedence.
      double cb = r->SharesACB;
      if (r->OldShare == 0)
        cb = CurValue * r->Share;
      else if (r->Share > r->OldShare)
        cb = CurValue * (r->Share - r->OldShare) + r->SharesACB;
      if (!costSet) r->SharesACB = cb;
      costSet = true;
      if (writeACB)
        lSpecProps->SetValue(acbKey, lSpecProps->Values(acbKey) + IntToStr62(uid, 0) + ":" +
                                         FloatToStrDot(std::round(r->SharesACB)) + "|");
    }
    if (!costSet) r->SharesACB = 0;
    // Not floored at 0, unlike the other kinds: a value of 1000 with a cost of 1200 gives -200 and
    // a tranche price of 1.2.
    r->TurnOverA = value - r->SharesACB;
    ShOneTranche(*r, value);
  }
}

// Reads "index:percent" items separated by "~" from the first part of LibAlloc and reuses records
// by index, with OldShare handled as in SetDtlShares. It builds no tranches, and without Realloc
// it leaves the cost base alone; InitTurnoverRate supplies both.
void TPortfolioBaseShares::SetLibShares(const std::string& LibAlloc, bool Realloc, double CurValue) {
  for (int i = 0; i < Shares.Count(); ++i) {
    TPortSubclsShares* r = Shares.Get(i);
    r->OldShare = r->Share;
    r->Share = 0;
  }
  std::string rest = GetNthToken(LibAlloc, "|", 1);
  while (!rest.empty()) {
    const std::string item = ExtractToken(rest, "~");
    const int ind = StrToIntDef(GetNthToken(item, ":", 1), -1);
    const double p = StrToFloatDefDot(GetNthToken(item, ":", 2), 0);
    const TLibAssetSubClass* sub = ind >= 0 ? FindLibSubClassByInd(ind) : nullptr;
    if (!sub || !(p > 0)) continue;
    TPortSubclsShares* r = nullptr;
    for (int i = 0; i < Shares.Count() && !r; ++i)
      if (Shares.Get(i)->SubClassInd == ind) r = Shares.Get(i);
    if (!r) {
      r = AddRecord();
      r->OldShare = r->Share = r->TurnOverA = r->TurnOverR = 0;
      r->ClearTranches();
      r->SubClassInd = ind;
      r->SubClassHdrInd = sub->SubClassInd;
    }
    r->ROCRate = 0;
    if (LibFundClasses.Contains(sub->ClassInd)) {
      r->NRate = sub->NAV() / 100;
      r->CGRate = sub->CG / 100;
      r->IDRate = (sub->Int + sub->Dvd) / 100;
    } else {
      r->NRate = sub->CG / 100;
      r->CGRate = 0;
      r->IDRate = sub->Int / 100;
    }
    if (sub->ROC != 0) {
      r->ROCRate = sub->ROC / 100;
      r->NRate = 0;
    }
    for (std::size_t g = 0; g < 4; ++g) r->Geo[g] = sub->GeoAr[g];
    r->Share = p / 100;
    r->fSharesNumber = 100;
    r->PricePerShare = CurValue * r->Share / 100;
    r->OptPrem = sub->OptPrem;
    // A reallocation resets the whole cost base, not just the bought part: 100000 at a share of
    // 0.3 gives 30000.
    if (Realloc) r->SharesACB = CurValue * r->Share;
  }
}

namespace {

// The entries "key:value" of one part of a turnover or cost-base text ("~" between entries).
std::vector<std::pair<int, double>> ShKeyedEntries(const std::string& Part) {
  std::vector<std::pair<int, double>> r;
  std::string rest = Part;
  while (!rest.empty()) {
    const std::string item = ExtractToken(rest, "~");
    // Malformed entries are dropped without failing the rest: "3:1200~x~5:800" yields the pairs 3,
    // 1200 and 5, 800.
    if (item.find(':') == std::string::npos) continue;
    const int key = StrToIntDef(GetNthToken(item, ":", 1), -1);
    const double v = StrToFloatDefDot(GetNthToken(item, ":", 2), 0);
    if (key >= 0 && std::isfinite(v)) r.push_back({key, v});
  }
  return r;
}

std::string ShAfterEquals(const std::string& s) {
  const std::size_t at = s.find('=');
  return at == std::string::npos ? std::string() : s.substr(at + 1);
}

}  // namespace

// Expects the records SetLibShares made. A FixedRate other than -1 gives them all that turnover
// and no gain. Otherwise figures are first read per sub-class, and then those after the "="
// override them for whole header groups. Tranches come last because their price depends on the
// final TurnOverA.
void TPortfolioBaseShares::InitTurnoverRate(const std::string& Alloc, const std::string& CostBases,
                                            const std::string& Turnover, double Value,
                                            double FixedRate) {
  if (FixedRate != -1) {
    for (int i = 0; i < Shares.Count(); ++i) {
      Shares.Get(i)->TurnOverA = 0;
      Shares.Get(i)->TurnOverR = FixedRate / 100;
    }
  } else {
    for (int i = 0; i < Shares.Count(); ++i) {
      TPortSubclsShares* r = Shares.Get(i);
      r->SharesACB = GetAllocClassShare(r->SubClassInd, CostBases, false);
      r->TurnOverA = std::max(0.0, Value * r->Share - r->SharesACB);
      r->TurnOverR = GetAllocClassShare(r->SubClassInd, Turnover, false) / 100;
    }
    // A header's cost is split evenly over its records, whatever their shares: 9000 over three
    // gives 3000 each. The gain is worked out again because it was based on the replaced cost.
    for (const auto& [hdr, cb] : ShKeyedEntries(ShAfterEquals(CostBases))) {
      int n = 0;
      for (int i = 0; i < Shares.Count(); ++i) n += Shares.Get(i)->SubClassHdrInd == hdr;
      if (n == 0) continue;
      for (int i = 0; i < Shares.Count(); ++i) {
        TPortSubclsShares* r = Shares.Get(i);
        if (r->SubClassHdrInd != hdr) continue;
        r->SharesACB = cb / n;
        r->TurnOverA = std::max(0.0, Value * r->Share - r->SharesACB);
      }
    }
    // A rate, unlike a cost, applies undivided to each record of the header.
    for (const auto& [hdr, rate] : ShKeyedEntries(ShAfterEquals(Turnover)))
      for (int i = 0; i < Shares.Count(); ++i)
        if (Shares.Get(i)->SubClassHdrInd == hdr) Shares.Get(i)->TurnOverR = rate / 100;
  }
  if (Alloc.empty()) return;
  for (int i = 0; i < Shares.Count(); ++i) {
    TPortSubclsShares* r = Shares.Get(i);
    ShOneTranche(*r, Value * r->Share);
  }
}

// A reference without an id, or with id 0, uses the account's own table, and only for the exact
// year. Others use the shared default table when it is on, where a year without an entry takes the
// value of the last one. Default is returned when neither applies.
double TPortfolioBaseShares::GetCGRateOverTime(std::int32_t Year, const std::string& Ref,
                                               double Default) const {
  const std::string uid = GetNthToken(Ref, "|", 2);
  if (uid.empty() || uid == "0") {
    if (CGOverTime->ValueExists(Year)) return CGOverTime->GetVal(Year);
  } else if (DefCGRateOverTimeOn && DefCGRateOverTime) {
    if (DefCGRateOverTime->ValueExists(Year)) return DefCGRateOverTime->GetVal(Year);
    if (!DefCGRateOverTime->Empty()) return DefCGRateOverTime->Items(DefCGRateOverTime->Count() - 1)->Val;
  }
  return Default;
}

}  // namespace zq
