// The disability savings plan: income thresholds, contributions by date, the grant, the bond and
// the family income.
#include <algorithm>
#include <array>
#include <iterator>
#include <vector>
#include <optional>

#include "foundation/ZQfnTaxConsts.h"
#include "items/more/ZQFnMoreUtils.h"
#include "items/more/ZQFnRDSP.h"
#include "items/core/ZQFnBalance.h"
#include "items/plans/ZQFnRRIF.h"
#include "model/ZQFnModelData.h"
#include "model/ZQFnModels.h"
#include "platform/ZQDateTime.h"

namespace zq {

namespace {

// The thresholds fixed by year before they follow the government series.
constexpr struct {
  std::int32_t Year;
  TRDSPThresholds T;
} kFixedThresholds[] = {
    {2008, {75770, 21287, 37885}}, {2009, {81453, 23710, 40726}}, {2010, {81942, 23885, 40970}},
    {2011, {83089, 24183, 41544}}, {2012, {85415, 24863, 42707}}, {2013, {87124, 25356, 43561}},
    {2014, {87907, 25584, 43953}}, {2015, {89402, 26019, 44701}},
};
// The base amounts of 2024, indexed by the government series.
constexpr TRDSPThresholds kBase2024{106717, 34863, 53359};
constexpr std::int32_t kBaseYear = 2024;

// Unused grant room of a year by tier: matched at 300 %, 200 % and 100 %.
using TRoom = std::array<double, 3>;

// The unused room by year, as an ordered map of the years would hold it: the years held in place
// from the first one set, each present or not, walked in order of the years present.
class TRoomYears {
public:
  struct TSlot {
    bool Has = false;
    TRoom second{};
  };
  class iterator {
  public:
    iterator(TRoomYears* R, std::size_t I) : fR(R), fI(I) {}
    TSlot* operator->() const { return &fR->fSlots[fI]; }
    iterator& operator++() {
      fI = fR->NextFrom(fI + 1);
      return *this;
    }
    bool operator==(const iterator& o) const { return fI == o.fI; }
    bool operator!=(const iterator& o) const { return fI != o.fI; }

  private:
    friend class TRoomYears;
    TRoomYears* fR;
    std::size_t fI;
  };

  TRoom& operator[](std::int32_t Year) {
    if (fSlots.empty()) fBase = Year;
    if (Year < fBase) {
      fSlots.insert(fSlots.begin(), std::size_t(fBase - Year), TSlot{});
      fBase = Year;
    }
    const std::size_t i = std::size_t(Year - fBase);
    if (i >= fSlots.size()) fSlots.resize(i + 1);
    fSlots[i].Has = true;
    return fSlots[i].second;
  }
  // The first year present from Year on; the first year present after Year.
  iterator lower_bound(std::int32_t Year) { return {this, NextFrom(IndexOf(Year))}; }
  iterator upper_bound(std::int32_t Year) { return Year < fBase ? lower_bound(Year) : lower_bound(Year + 1); }
  iterator find(std::int32_t Year) {
    if (Year < fBase || std::size_t(Year - fBase) >= fSlots.size() || !fSlots[std::size_t(Year - fBase)].Has) return end();
    return {this, std::size_t(Year - fBase)};
  }
  void erase(const iterator& It) { fSlots[It.fI].Has = false; }
  iterator end() { return {this, fSlots.size()}; }

private:
  std::size_t IndexOf(std::int32_t Year) const {
    if (fSlots.empty() || Year <= fBase) return 0;
    return std::min(fSlots.size(), std::size_t(std::int64_t(Year) - fBase));
  }
  std::size_t NextFrom(std::size_t I) const {
    while (I < fSlots.size() && !fSlots[I].Has) ++I;
    return I;
  }
  std::int32_t fBase = 0;
  std::vector<TSlot> fSlots;
};

// The sums below walk the keyed lists' records in key order instead of looking up every year
// between the bounds: a year without a record adds nothing (the value of a missing year is 0, and
// a sum that starts at 0 is never -0), so every sum is the one the years' lookups make.

using TRdRec = TIndDblList::value_type;

// The first record of a keyed list whose key is From or more.
auto RdFirstFrom(const TIndDblList& L, std::int32_t From) {
  return std::lower_bound(L.begin(), L.end(), From, [](const TRdRec& r, std::int32_t k) { return r.Ind < k; });
}

// The values of the years From..To.
double RdSumOfYears(const TIndDblList& L, std::int32_t From, std::int32_t To) {
  double s = 0;
  if (From > To) return s;
  for (auto r = RdFirstFrom(L, From); r != L.end() && r->Ind <= To; ++r) s += r->Val;
  return s;
}

// The years From..To of two lists, each year's two values added together before the year is:
// the sum of A.GetVal(y) + B.GetVal(y) for y from From to To.
double RdSumOfYears(const TIndDblList& A, const TIndDblList& B, std::int32_t From, std::int32_t To) {
  double s = 0;
  if (From > To) return s;
  auto a = RdFirstFrom(A, From);
  auto b = RdFirstFrom(B, From);
  for (;;) {
    const bool hasA = a != A.end() && a->Ind <= To;
    const bool hasB = b != B.end() && b->Ind <= To;
    if (!hasA && !hasB) break;
    const std::int32_t y = !hasB || (hasA && a->Ind < b->Ind) ? a->Ind : b->Ind;
    const double va = hasA && a->Ind == y ? (a++)->Val : 0.0;
    const double vb = hasB && b->Ind == y ? (b++)->Val : 0.0;
    s += va + vb;
  }
  return s;
}

}  // namespace

TRDSPThresholds TRDSP::Thresholds(TModelData* md, std::int32_t Year) {
  if (Year <= 2015) {
    for (const auto& f : kFixedThresholds)
      if (f.Year == std::max(Year, 2008)) return f.T;
  }
  if (!md) return kBase2024;
  if (Year < kBaseYear) {
    // The years between the fixed amounts and the base year: the base deflated by the series.
    double k = 1;
    for (std::int32_t y = Year + 1; y <= kBaseYear; ++y) {
      const double f = 1 + md->GovInflRate().GetItemV(y - 1);
      if (f > 0) k *= f;
    }
    return {kBase2024.Grant / k, kBase2024.BondLow / k, kBase2024.BondHigh / k};
  }
  auto indexed = [&](double base) {
    TTaxValue v;
    v.fDefValue = base;
    v.fInflated = true;
    v.fGovInflated = true;
    return md->InflateTaxValue(v, Year);
  };
  return {indexed(kBase2024.Grant), indexed(kBase2024.BondLow), indexed(kBase2024.BondHigh)};
}

TRDSPThresholds TRDSP::ThresholdsOf(std::int32_t Year) {
  const std::int64_t i = std::int64_t(Year) - fThresholdMemo.Base;
  if (!fThresholdMemo.Held || i < 0 || i >= std::int64_t(fThresholdMemo.Years.size())) return Thresholds(md, Year);
  std::optional<TRDSPThresholds>& t = fThresholdMemo.Years[std::size_t(i)];
  if (!t) t = Thresholds(md, Year);
  return *t;
}

// ---- contributions ----

double TRDSP::ContribValue(std::int32_t Year) const {
  const TPay* p = ContribPnl ? ContribPnl->PayByYear(Year) : nullptr;
  if (!p) return 0;
  return Year == CurYear ? p->ValTd() : p->NomVal();
}

bool TRDSP::TakesContributionIn(std::int32_t Year) const {
  return !Beneficiary || (Year >= CurYear && Beneficiary->AgeInYear(Year) < 60);
}

double TRDSP::PastContribValue() {
  const TPay* p = ContribPnl ? ContribPnl->PayByYear(CurYear) : nullptr;
  return PastContribValue(p, p ? p->ValTd() : 0);
}

// The same sum with the current year's pay and its value to date already read.
double TRDSP::PastContribValue(const TPay* Current, double CurrentToDate) const {
  double s = RdSumOfYears(PastContrib, DisabilityStartYear, CurYear - 1);
  if (Current && CurrentToDate == 0) s += Current->NomVal();
  return s;
}

double TRDSP::GetContribToDate(std::int32_t Year) {
  // The current year's pay is valued once (its value to date goes through the contribution
  // frequency's handler, which reads the plan's settings); both sums below take that value.
  const TPay* current = ContribPnl ? ContribPnl->PayByYear(CurYear) : nullptr;
  const double currentToDate = current ? current->ValTd() : 0;
  double s = PastContribValue(current, currentToDate);
  // The contributions' pays are walked in their order, each year's first pay counted (the pay a
  // year's lookup finds), while the years keep ascending; a list out of order is looked up year
  // by year.
  const TPaysList* pays = ContribPnl ? ContribPnl->Pays() : nullptr;
  bool ordered = true;
  if (pays)
    for (int i = 1; i < pays->Count() && ordered; ++i) ordered = pays->Get(i - 1)->Year() <= pays->Get(i)->Year();
  if (!ordered) {
    for (std::int32_t y = CurYear; y <= Year; ++y) s += y == CurYear ? currentToDate : ContribValue(y);
    return s;
  }
  if (pays)
    for (int i = 0; i < pays->Count(); ++i) {
      const TPay* p = pays->Get(i);
      const std::int32_t y = p->Year();
      if (y < CurYear) continue;
      if (y > Year) break;
      if (i > 0 && pays->Get(i - 1)->Year() == y) continue;
      // The first pay of the current year is the one its lookup found.
      s += y == CurYear ? currentToDate : p->NomVal();
    }
  return s;
}

double TRDSP::GetLast10YearsGrandAndBond(std::int32_t Year) const {
  return RdSumOfYears(GrantReceiv, BondReceiv, Year - 10, Year);
}

void TRDSP::HoldReceivedSums(std::vector<std::pair<std::int32_t, double>>& Out) const {
  // The walk of RdSumOfYears from the disability's first year, its sum kept after each year.
  Out.clear();
  double s = 0;
  auto a = RdFirstFrom(GrantReceiv, DisabilityStartYear);
  auto b = RdFirstFrom(BondReceiv, DisabilityStartYear);
  for (;;) {
    const bool hasA = a != GrantReceiv.end();
    const bool hasB = b != BondReceiv.end();
    if (!hasA && !hasB) break;
    const std::int32_t y = !hasB || (hasA && a->Ind < b->Ind) ? a->Ind : b->Ind;
    const double va = hasA && a->Ind == y ? (a++)->Val : 0.0;
    const double vb = hasB && b->Ind == y ? (b++)->Val : 0.0;
    s += va + vb;
    Out.emplace_back(y, s);
  }
}

double TRDSP::ReceivedToYear(std::int32_t Year) const {
  if (!fProjectionHold.Held) return RdSumOfYears(GrantReceiv, BondReceiv, DisabilityStartYear, Year);
  if (DisabilityStartYear > Year) return 0;
  const auto& to = fProjectionHold.ReceivedTo;
  // The last year held that is Year or before; none: nothing was received (the sum's 0).
  auto it = std::upper_bound(to.begin(), to.end(), Year,
                             [](std::int32_t y, const std::pair<std::int32_t, double>& r) { return y < r.first; });
  return it == to.begin() ? 0.0 : std::prev(it)->second;
}

bool TRDSP::IsPGAP(std::int32_t Year) {
  const double received = ReceivedToYear(Year);
  return GetContribToDate(Year) < received;
}

void TRDSP::CalcCon(TIndDblList& idlContrib) {
  idlContrib.Clear();
  if (!Beneficiary) return;
  // 1. No contributions from 60 on, nor for past years.
  if (ContribPnl)
    for (int i = ContribPnl->Pays()->Count() - 1; i >= 0; --i) {
      const std::int32_t y = ContribPnl->Pays()->Get(i)->Year();
      if (!TakesContributionIn(y)) ContribPnl->DeletePay(i);
    }
  // 2. The lifetime limit over contributions and transfers in.
  double total = PastContribValue();
  double prevNom = 0;
  const std::int32_t endYear = YearOf(dtEnd());
  for (std::int32_t y = CurYear; y <= endYear; ++y) {
    if (TPay* p = ContribPnl ? ContribPnl->PayByYear(y) : nullptr) {
      const double v = y == CurYear ? p->ValTd() : p->NomVal();
      if (total + v > kLifetimeContribLimit) p->SetNomVal(std::max(0.0, kLifetimeContribLimit - total));
      total += v;
      if (!p->Node() && p->NomVal() != prevNom) p->SetNode(true);
      prevNom = p->NomVal();
    }
    if (TPay* t = TransIn ? TransIn->PayByYear(y) : nullptr) {
      if (total + t->NomVal() > kLifetimeContribLimit) t->SetNomVal(std::max(0.0, kLifetimeContribLimit - total));
      total += t->NomVal();
    }
  }
  // 3. Contributions by date.
  auto add = [&](TDateTime d, double v) {
    const auto key = static_cast<std::int32_t>(d);
    idlContrib.PutVal(key, idlContrib.GetVal(key) + v);
  };
  const std::int32_t freq = FreqSetting();
  const int month = std::clamp(MonthSetting(), 1, 12);
  if (ContribPnl)
    for (const TPay* p : *ContribPnl->Pays()) {
      const int y = p->Year();
      if (freq != 0) {
        for (int m = 1; m <= 12; ++m) add(EncodeDate(y, m, DaysInAMonth(y, m)), p->NomVal() / 12);
      } else {
        add(EncodeDate(y, month, DaysInAMonth(y, month)), p->ValTd());
      }
    }
  // 4, 5. Grants and bonds arrive on 30 June. Both steps take each year's thresholds.
  {
    struct TMemoScope {
      TThresholdMemo& M;
      ~TMemoScope() { M.Held = false; }
    } memoScope{fThresholdMemo};
    fThresholdMemo.Held = true;
    fThresholdMemo.Base = DisabilityStartYear;
    fThresholdMemo.Years.assign(std::max(0, GetLastCDSGYear() - DisabilityStartYear + 1), std::nullopt);
    CalcCDSG();
    CalcCDSB();
  }
  for (std::int32_t y = CurYear; y <= GetLastCDSGYear(); ++y)
    add(EncodeDate(y, 6, 30), GrantReceiv.GetVal(y) + BondReceiv.GetVal(y));
  // 6. The beneficiary receives the contributions.
  if (ContribPnl) {
    ContribPnl->SpecProps().SetValue("PARENTSELF", "1");
    for (TPay* p : *ContribPnl->Pays())
      if (p->Count() == 0) p->AddShare(Beneficiary, 100);
  }
}

// ---- grant ----

void TRDSP::CalcCDSG() {
  TRoomYears room;
  double remaining = kLifetimeGrantLimit;
  double maxGrant = 0, entitlement = 0;
  auto setEntitlement = [&](std::int32_t Y) {
    const double inc = FamilyNetInc.GetVal(Y - 2);
    const bool low = inc < ThresholdsOf(Y).Grant && NoReturnFiled.GetVal(Y - 2) != 1 &&
                     (inc != 0 || Y >= CurYear);
    room[Y] = low ? TRoom{500, 1000, 0} : TRoom{0, 0, 1000};
    entitlement = low ? 1500 : 1000;
    maxGrant = low ? 3500 : 1000;
  };
  // The room's years From..To, in order (the years a lookup of each would find).
  auto years = [&](std::int32_t From, std::int32_t To) {
    return std::pair{room.lower_bound(From), room.upper_bound(To)};
  };
  auto carried = [&](std::int32_t Y, double& roomSum, double& grantVal) {
    roomSum = grantVal = 0;
    for (auto [it, end] = years(Y - 11, Y - 1); it != end; ++it) {
      roomSum += it->second[0] + it->second[1] + it->second[2];
      grantVal += 3 * it->second[0] + 2 * it->second[1] + it->second[2];
    }
  };
  auto match = [&](double C, std::int32_t Y) {
    double grant = 0;
    const double cap = std::min(remaining, kYearGrantLimit);
    for (int t = 0; t < 3; ++t) {
      const double rate = 3 - t;
      for (auto [it, end] = years(Y - 10, Y); it != end; ++it) {
        if (C <= 0) continue;
        double amount = std::min(it->second[t], C);
        amount = std::max(0.0, std::min(amount, (cap - grant) / rate));
        grant += rate * amount;
        it->second[t] = std::max(0.0, it->second[t] - amount);
        C = std::max(0.0, C - amount);
      }
    }
    return grant;
  };
  auto consume = [&](double G, std::int32_t Y) {
    for (int t = 0; t < 3; ++t) {
      const double rate = 3 - t;
      for (auto [it, end] = years(Y - 10, Y); it != end; ++it) {
        double used = it->second[t];
        if (G < rate * used) used = G / rate;
        it->second[t] -= used;
        G = std::max(0.0, G - rate * used);
      }
    }
  };
  auto expire = [&](std::int32_t Y) {
    double s = 0;
    if (auto it = room.find(Y - 11); it != room.end()) {
      s = it->second[0] + it->second[1] + it->second[2];
      room.erase(it);
    }
    ExpiredEntitl.PutVal(Y, s);
  };
  const std::int32_t startYear = YearOf(dtStart());
  for (std::int32_t Y = DisabilityStartYear; Y <= CurYear; ++Y) {
    setEntitlement(Y);
    double roomSum = 0, grantVal = 0;
    carried(Y, roomSum, grantVal);
    AnnEntitl.PutVal(Y, ManAnnEntitl.ValueExists(Y) ? ManAnnEntitl.GetVal(Y) : entitlement);
    UnusedEntitl.PutVal(Y, AnnEntitl.GetVal(Y) + roomSum);
    GrantAvail.PutVal(Y, ManGrantAvail.ValueExists(Y) ? ManGrantAvail.GetVal(Y) : maxGrant + grantVal);
    if (ManGrantReceiv.ValueExists(Y)) {
      double g = Y < startYear ? 0 : ManGrantReceiv.GetVal(Y);
      g = std::max(0.0, std::min({g, GrantAvail.GetVal(Y), remaining, kYearGrantLimit}));
      ManGrantReceiv.PutVal(Y, g);
      GrantReceiv.PutVal(Y, g);
      consume(g, Y);
    } else {
      GrantReceiv.PutVal(Y, Y < startYear ? 0 : match(PastContrib.GetVal(Y), Y));
    }
    remaining = std::max(0.0, remaining - GrantReceiv.GetVal(Y));
    RemGrant.PutVal(Y, remaining);
    expire(Y);
  }
  const std::int32_t endYear = YearOf(dtEnd());
  for (std::int32_t Y = CurYear + 1; Y <= endYear; ++Y)
    for (TIndDblList* l : {&AnnEntitl, &GrantAvail, &GrantReceiv, &UnusedEntitl}) l->PutVal(Y, 0);
  for (std::int32_t Y = CurYear + 1; Y <= GetLastCDSGYear(); ++Y) {
    expire(Y);
    setEntitlement(Y);
    AnnEntitl.PutVal(Y, entitlement);
    double roomSum = 0, grantVal = 0;
    carried(Y, roomSum, grantVal);
    GrantAvail.PutVal(Y, maxGrant + grantVal);
    UnusedEntitl.PutVal(Y, entitlement + roomSum);
    GrantReceiv.PutVal(Y, Y < startYear || !ContribPnl ? 0 : match(ContribPnl->NomValByYear(Y), Y));
    // The lifetime limit holds over the projected years too.
    remaining = std::max(0.0, remaining - GrantReceiv.GetVal(Y));
    RemGrant.PutVal(Y, remaining);
  }
}

// ---- bond ----

void TRDSP::CalcCDSB() {
  TIndDblList work;
  double remaining = kLifetimeBondLimit;
  auto entitlement = [&](std::int32_t Y) {
    const double inc = FamilyNetInc.GetVal(Y - 2);
    if (NoReturnFiled.GetVal(Y - 2) == 1 || (inc == 0 && Y < CurYear)) return 0.0;
    const TRDSPThresholds t = ThresholdsOf(Y);
    if (inc < t.BondLow) return kFullBond;
    if (inc < t.BondHigh && t.BondHigh > t.BondLow) return kFullBond - (inc - t.BondLow) * kFullBond / (t.BondHigh - t.BondLow);
    return 0.0;
  };
  // The years' records walked (a missing year adds nothing, as its lookup's 0 would not).
  auto carried = [&](std::int32_t Y) { return RdSumOfYears(work, Y - 10, Y - 1); };
  auto takeOlder = [&](std::int32_t Y, double A) {
    for (std::int32_t y = Y - 10; y < Y && A > 0; ++y) {
      const double give = std::min(A, work.GetVal(y));
      if (give <= 0) continue;
      work.PutVal(y, work.GetVal(y) - give);
      A -= give;
    }
  };
  const std::int32_t startYear = YearOf(dtStart());
  for (std::int32_t Y = DisabilityStartYear; Y <= CurYear; ++Y) {
    const double cf = carried(Y);
    BondAnnEntitl.PutVal(Y, ManBondAnnEntitl.ValueExists(Y) ? ManBondAnnEntitl.GetVal(Y) : entitlement(Y));
    BondAvail.PutVal(Y, ManBondAvail.ValueExists(Y) ? ManBondAvail.GetVal(Y) : BondAnnEntitl.GetVal(Y) + cf);
    double received = ManBondReceiv.ValueExists(Y) ? ManBondReceiv.GetVal(Y) : BondAvail.GetVal(Y);
    received = Y < startYear ? 0 : std::clamp(received, 0.0, kYearBondLimit);
    BondReceiv.PutVal(Y, received);
    BondExpiredEntitl.PutVal(Y, work.GetVal(Y - 11));
    work.PutVal(Y - 11, 0);
    BondUnusedEntitl.PutVal(Y, cf + BondAnnEntitl.GetVal(Y));
    work.PutVal(Y, std::max(0.0, BondAnnEntitl.GetVal(Y) - received));
    if (received > BondAnnEntitl.GetVal(Y)) takeOlder(Y, received - BondAnnEntitl.GetVal(Y));
    remaining = std::max(0.0, remaining - received);
    RemBond.PutVal(Y, remaining);
  }
  const std::int32_t endYear = YearOf(dtEnd());
  for (std::int32_t Y = CurYear + 1; Y <= endYear; ++Y)
    for (TIndDblList* l : {&BondUnusedEntitl, &BondAvail, &BondReceiv, &RemBond}) l->PutVal(Y, 0);
  for (std::int32_t Y = CurYear + 1; Y <= GetLastCDSGYear(); ++Y) {
    BondExpiredEntitl.PutVal(Y, work.GetVal(Y - 11));
    work.PutVal(Y - 11, 0);
    const double ent = entitlement(Y);
    BondAnnEntitl.PutVal(Y, ent);
    BondAvail.PutVal(Y, std::min(kYearBondLimit, carried(Y) + ent));
    BondUnusedEntitl.PutVal(Y, BondAvail.GetVal(Y));
    work.PutVal(Y, 0);
    double received = Y < startYear ? 0 : BondAvail.GetVal(Y);
    if (remaining <= received) received = remaining;
    if (received > ent) takeOlder(Y, received - ent);
    BondReceiv.PutVal(Y, received);
    // The lifetime limit holds over the projected years too.
    remaining = std::max(0.0, remaining - received);
    RemBond.PutVal(Y, remaining);
  }
}

// ---- family income ----

void TRDSP::PopulateNetFamilyIncome() {
  if (!Beneficiary || !md) return;
  const std::int32_t lastYear = BalCalcYear != -1 ? BalCalcYear : YearOf(dtEnd());
  const TModelInfoRec* info = md->PModelInfo();
  const TDateTime lastEdit = info ? info->LastEdit : 0;
  const bool stale = LastCalc == 0 || (LastCalc != lastEdit && (!info || !Entry() || info->LastEntry != Entry()->EntryID));
  if (stale && GetLastCDSGYear() - 1 >= CurYear && md->BalanceIsOld() && BalCalcYear == -1 &&
      !md->DoingBalanceCalc.Act && !md->DoingRetPlanTransfer.Act && !md->DoingLifeExp.Act &&
      !md->DoingSplitChange.Act && !md->DoingBalanceCalcForRDSP.Act) {
    struct TActGuard {
      TDoingRec& r;
      bool was;
      explicit TActGuard(TDoingRec& rec) : r(rec), was(rec.Act) { r.Act = true; }
      ~TActGuard() { r.Act = was; }
    } guard(md->DoingBalanceCalcForRDSP);
    // Within a run it starts from the registered plans' typed withdrawals, and the run goes on
    // from what it had made of them.
    const typedwd::TInnerRunPays typed(md);
    md->CalcBalance(-1, false, false, false, GetLastCDSGYear() - 1, false, false);
    LastCalc = lastEdit;
  }
  for (std::int32_t y = CurYear; y <= lastYear; ++y) FamilyNetInc.PutVal(y, FamilyIncomeOf(y));
}

double TRDSP::FamilyIncomeOf(std::int32_t Year) const {
  double inc = 0;
  if (Beneficiary->AgeInYear(Year) < 17) {
    for (int i = 0; i < md->Participants.Count(); ++i)
      if (const TParticipant* p = md->Participants.Get(i); p->Status() == 1) inc += md->Balance->FindVal("TI1_NI", Year, p->ID, 0);
  } else {
    inc = md->Balance->FindVal("TI1_NI", Year, Beneficiary->ID, 0);
    TParticipant* partner =
        Beneficiary->Status() == 1 ? md->GetPartnerByTaxStatus(Beneficiary->ID, Year, {1, 2}) : nullptr;
    if (partner) inc += md->Balance->FindVal("TI1_NI", Year, partner->ID, 0);
  }
  return inc;
}

}  // namespace zq
