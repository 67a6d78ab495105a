// The carry-forward pools of the corporate engine, the dividend pools spent on redemptions and the
// previous year's adjusted aggregate investment income.
#include "projection/corporate/ZQFnRJPools.h"

#include <algorithm>
#include <cmath>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnParty.h"
#include "items/core/ZQFnBalance.h"
#include "items/corporate/ZQFnCDiv.h"
#include "items/corporate/ZQFnCorpShare.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"
#include "projection/corporate/ZQFnRJRunContext.h"

namespace zq {

namespace {

// The entries of the pool before YearCalc for which Usable is true are used oldest first; then
// the current amount. Gives the balance left.
template <class Usable>
double CorpUsePoolEntries(const TCorpRunContext& c, TAccount* Pool, bool ComputeOnly, double Amount, double Current,
                      bool WriteCurrent, Usable usable) {
  double left = 0;
  if (Pool)
    for (const auto& e : *Pool) {
      // The walk relies on the entries standing in ascending year order. Stopping at YearCalc also
      // leaves out an amount an earlier run stored there, which would otherwise count twice beside
      // Current.
      if (e->Year >= c.YearCalc) break;
      // An unusable entry is neither reduced nor counted in the balance given back.
      if (!usable(e->Year)) continue;
      double v = CorpPartyValueIn(e.get(), c.PartyID);
      // The clamp at 0 means a negative entry or a negative Amount uses nothing; a negative entry
      // still lowers the balance left.
      const double used = std::max(0.0, std::min(v, Amount));
      v -= used;
      if (!ComputeOnly) e->SetVal(c.PartyID, v);
      left += v;
      Amount -= used;
    }
  // With usable entries of 100 and 50, Current 30 and Amount 120, the entries give 100 and 20,
  // Current gives nothing, and 30 + 30 = 60 is left.
  const double used = std::max(0.0, std::min(Current, Amount));
  Current -= used;
  left += Current;
  if (Pool && WriteCurrent) Pool->FindOrAdd(c.YearCalc)->SetVal(c.PartyID, Current);
  return left;
}

}  // namespace

void SumPoolFromYear(const TCorpRunContext& c, const TAccount* Pool, std::int32_t StartYear, double& Available,
                     double& AtStart) {
  Available = 0;
  AtStart = 0;
  if (!Pool) return;
  for (const auto& e : *Pool) {
    if (e->Year >= c.YearCalc) break;
    // The start year's amount is kept apart because UsePoolFromYear does not draw on it; entries
    // before the start year go into neither sum.
    if (e->Year == StartYear)
      AtStart += CorpPartyValueIn(e.get(), c.PartyID);
    else if (e->Year > StartYear)
      Available += CorpPartyValueIn(e.get(), c.PartyID);
  }
}

double UsePoolFromYear(const TCorpRunContext& c, TAccount* Pool, std::int32_t StartYear, bool ComputeOnly,
                       double Amount, double CurrentAmount) {
  return CorpUsePoolEntries(c, Pool, ComputeOnly, Amount, CurrentAmount, !ComputeOnly,
                        [StartYear](std::int32_t y) { return y > StartYear; });
}

int NonCapitalLossWindow(std::int32_t OriginYear) {
  if (OriginYear < 2004) return 7;
  if (OriginYear <= 2005) return 10;
  return 20;
}

void SumNonCapitalLossPool(const TCorpRunContext& c, const TAccount* Pool, double& Available, double& Expiring) {
  Available = 0;
  Expiring = 0;
  if (!Pool) return;
  for (const auto& e : *Pool) {
    if (e->Year >= c.YearCalc) break;
    // A 2005 loss has a window of 10: in 2014 its age is 9 and it is available, in 2015 it is
    // expiring, and from 2016 it counts nowhere. The test for available must match the one in
    // UseNonCapitalLossPool.
    const int age = c.YearCalc - e->Year;
    const int window = NonCapitalLossWindow(e->Year);
    if (age < window)
      Available += CorpPartyValueIn(e.get(), c.PartyID);
    else if (age == window)
      Expiring += CorpPartyValueIn(e.get(), c.PartyID);
  }
}

double UseNonCapitalLossPool(const TCorpRunContext& c, TAccount* Pool, bool ComputeOnly, double Amount,
                             double CurrentLoss) {
  // This flag governs the current loss alone: outside compute-only, older entries are reduced even
  // before the party's current year.
  const bool writeCurrent = !ComputeOnly && c.Party && c.YearCalc >= c.Party->GetCurrentYear();
  const std::int32_t year = c.YearCalc;
  return CorpUsePoolEntries(c, Pool, ComputeOnly, Amount, CurrentLoss, writeCurrent,
                        [year](std::int32_t y) { return year - y < NonCapitalLossWindow(y); });
}

void TakeFromLimit(TCorpRunContext& c, double& Pool, TAcNum Line, std::int32_t& OpPercent, TRedemptionTake& Take,
                   TCDiv* DivItem) {
  // A pool below 0 gives nothing and is raised to 0 below. For the percent, 2000 used of an amount
  // of 8000 stores 2500.
  const double used = std::max(0.0, std::min(Take.Remaining, Pool));
  Take.Remaining = std::max(0.0, Take.Remaining - used);
  Pool = std::max(0.0, Pool - used);
  c.SumLine(Line, used);
  // Nearest integer, halves to even (the default rounding mode).
  if (Take.Amount > 0) OpPercent = std::int32_t(std::nearbyint(used / Take.Amount * 10000));
  if (DivItem) {
    // Added to the year's value, since several redemptions of the year may draw on the same item.
    TIndDblList& l = DivItem->ShareRedemptionTreatAsDiv;
    l.PutVal(c.YearCalc, l.GetVal(c.YearCalc) + used);
  }
}

void PayRedemptionsFromPools(TCorpRunContext& c) {
  TBalance& b = *c.md->Balance;
  // Index 0 is CDA, 1 GRIP and 2 LRIP in all the arrays here, and the digits of TreatAsDivOrder
  // use the same numbers, so the arrays must be reordered together.
  TCDiv* items[3] = {};
  const TDivType kinds[3] = {DIV_CDA, DIV_GRIP, DIV_LRIP};
  for (int k = 0; k < 3; ++k) {
    items[k] = ItemAs<TCDiv>(b.CDivs[kinds[k]].Find(c.PartyID));
    // Emptied first because TakeFromLimit adds to what is there; a repeated run would otherwise
    // double the amounts.
    if (items[k]) items[k]->ShareRedemptionTreatAsDiv.Clear();
  }
  // These balances are shared by all the party's share classes, so an earlier redemption leaves
  // less for later ones.
  double pools[3] = {c.LineValue(anCDA_DBR, 0), c.LineValue(anGRIP_DBR, 0), c.LineValue(anLRIP_DBR, 0)};
  const TAcNum lines[3] = {anCDA_RDM_ASDIV, anGRIP_RDM_ASDIV, anLRIP_RDM_ASDIV};
  for (TFinItem* fi : c.lCorpShares) {
    auto* cls = ItemAs<TCorpShare>(fi);
    if (!cls || cls->GetPartyId() != c.PartyID) continue;
    for (TPCSharesOpRec& op : cls->aRedeem) {
      if (YearOf(op.Date) != c.YearCalc) continue;
      // Reset ahead of the order test, so a redemption with order 0 ends with zero percents and
      // takes nothing.
      op.TreatAsDivCDAPercent = op.TreatAsDivGRIPPercent = op.TreatAsDivLRIPPercent = 0;
      TRedemptionTake take;
      take.Amount = op.Num * op.Price + op.Com;
      take.Remaining = take.Amount;
      if (op.TreatAsDivOrder == 0) continue;
      std::int32_t* percents[3] = {&op.TreatAsDivCDAPercent, &op.TreatAsDivGRIPPercent, &op.TreatAsDivLRIPPercent};
      // Padding restores a leading 0: order 12 becomes "012", CDA first. An amount of 1000 against
      // pools of 300, 500 and 400 then takes 300, 500 and 200, leaving 200 in LRIP.
      for (char digit : IntToStrZeroPad(op.TreatAsDivOrder, 3)) {
        const int k = digit - '0';
        if (k < 0 || k > 2) continue;
        TakeFromLimit(c, pools[k], lines[k], *percents[k], take, items[k]);
      }
    }
  }
  c.SetLine(anCDA_D, pools[0]);
  c.SetLine(anGRIP_D, pools[1]);
  c.SetLine(anLRIP_D, pools[2]);
}

double PrevYearAdjAggInvIncome(const TCorpRunContext& c, TParticipant* Participant) {
  if (!Participant) return 0;
  if (Participant->GetCurrentYear() != c.YearCalc)
    return c.LineValueForYear(anT7s745, c.YearCalc - 1, Participant->ID);
  // In the participant's own current year the figure comes from its entry 852 item: the entered
  // amount when the item's switch is "1", otherwise the participant's line. Without the item the
  // result is 0.
  TFinItem* item = c.md->FindByEntryIDOwned({852}, Participant->ID);
  if (!item) return 0;
  if (item->GetSpecProp("UseAdjAggIncPrevYear") == "1")
    return StrToFloatDefDot(item->GetSpecProp("AdjAggIncPrevYear"), 0);
  return c.LineValueOfParty(anT7s745, Participant->ID, 0);
}

}  // namespace zq
