// The dividend pools of a corporation in the year engine: schedules 53 and 54, the room for
// non-eligible dividends, the pool dividends paid from cash, the automatic dividends paid from the
// pools in a type order, and schedule 1.
#include "projection/corporate/ZQFnRJDividendPools.h"

#include <algorithm>
#include <limits>
#include <numeric>
#include <string>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnParty.h"
#include "foundation/ZQfnTaxConsts.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/corporate/ZQFnCDiv.h"
#include "items/corporate/ZQFnCorpShare.h"
#include "platform/ZQDateTime.h"
#include "projection/corporate/ZQFnRJStepUtil.h"

namespace zq {

namespace {

double DpSumOf(const TGeoVals& v) { return std::accumulate(v.begin(), v.end(), 0.0); }

// The corporation's wind-up year is the year being calculated.
bool DpIsWindUpYear(const TCorpRunContext& c) {
  const TCorporation* corp = CorpOf(c);
  return corp && corp->WindUpYear() == c.YearCalc;
}

// CorpHasFlag alone decides here, while DpIsOtherCorp also asks for a corporation, so a party
// without one counts as neither kind.
bool DpIsCcpc(const TCorpRunContext& c) { return CorpHasFlag(c, CORPF_CCPC); }

// A corporation that is not a CCPC.
bool DpIsOtherCorp(const TCorpRunContext& c) { return CorpOf(c) && !DpIsCcpc(c); }

// Without a value record the year is 0, so the opening pools fall through to last year's lines.
std::int32_t DpFirstProjectionYear(const TCorpRunContext& c) { return c.ValRec ? c.ValRec->FYearNow : 0; }

// The general rate dividends paid in the years before: typed for the party's current year, else
// last year's eligible dividends and redemptions treated as eligible dividends.
double DpGRIPPaidBefore(const TCorpRunContext& c, const TCDiv* GRIPItem) {
  if (c.Party && c.YearCalc == c.Party->GetCurrentYear()) return GRIPItem ? GRIPItem->PrevYearPaid : 0;
  return c.PrevYearLineValue(anGRIPE) + c.PrevYearLineValue(anGRIP_RDM_ASDIV);
}

}  // namespace

TCDiv* CorpDivItem(const TCorpRunContext& c, TDivType Kind) {
  if (!c.md || !c.md->Balance) return nullptr;
  return ItemAs<TCDiv>(c.md->Balance->CDivs[std::size_t(Kind)].Find(c.PartyID));
}

// The pool is built as opening balance plus a share of the income taxed at the general rate plus
// the dividends received, less what was paid the year before. With v360 at 1,000, T53s130 at 400
// and T53s140 at 100, T53s150 is 500 and a factor of 0.72 makes T53s190 360.
double CalcEligibleDividends(TCorpRunContext& c) {
  if (!c.ValRec) return 0;
  TPValRec& r = *c.ValRec;
  const auto L = [&c](TAcNum l) { return c.LineValue(l, 0); };
  TCDiv* item = CorpDivItem(c, DIV_GRIP);

  // After the first projection year the opening pool is last year's T53s590, so CalcGRIPYearEnd
  // must have run for that year.
  const double s100 =
      c.YearCalc == DpFirstProjectionYear(c) ? (item ? item->CurVal : 0) : c.PrevYearLineValue(anT53s590);
  c.SetLine(anT53s100, s100);
  const double s110 = r.Y.v360, s130 = r.P.vMin400_405_410_428;
  c.SetLine(anT53s110, s110);
  c.SetLine(anT53s130, s130);
  const double s140 = DpIsCcpc(c) ? std::max(0.0, std::min(L(anT440), r.Y.v360)) : 0;
  c.SetLine(anT53s140, s140);
  const double s150 = std::max(0.0, s110 - (s130 + s140));
  c.SetLine(anT53s150, s150);
  const double s190 = CorpConst(c, 0.72) * s150;
  c.SetLine(anT53s190, s190);
  double s200 = DpSumOf(r.Y.GeoDVals) + L(anGRIPI) - DpSumOf(r.Y.GeoFDVals);
  for (const char* name : {"B53s200ND", "I1_XA_D", "6133", "TR_D_ELG", "-8869"}) s200 += CorpNamedVal(c, name);
  c.SetLine(anT53s200, s200);
  for (TAcNum l : {anT53s210, anT53s220, anT53s290}) c.SetLine(l, 0);
  // T53sH is stored before last year's payments and the wind-up amount come in; GRIP_DBR and
  // GRIP_D hold the figure after them.
  r.Y.T53sH = s100 + s190 + s200;

  // The test below reads LRIP_DBR, so that line has to be set for the year first, as
  // CorpDividendsFromPools does.
  double result = r.Y.T53sH - DpGRIPPaidBefore(c, item);
  // A corporation that is no CCPC and has a low rate pool above 100 pays no eligible dividends.
  if (L(anLRIP_DBR) > 100 && DpIsOtherCorp(c)) result = 0;
  // Added after the reset to 0 above, so a corporation whose pool was blocked can still pay this
  // amount in its wind-up year.
  if (DpIsWindUpYear(c)) result += L(anT784CC);
  // The result is not floored and can be negative; the routines that pay from it clamp it to 0
  // themselves.
  c.SetLine(anGRIP_DBR, result);
  c.SetLine(anGRIP_D, result);
  return result;
}

// Each call rebuilds the lines from scratch, so it can be repeated. CorpDividendsFromPools relies
// on that: for typed, inflated or all-cash rows it calls again once LRIPE is set, to bring the
// dividends paid into T54s240, T54s540 and T54s590.
double CalcNonEligibleDividends(TCorpRunContext& c) {
  if (DpIsCcpc(c) || !c.Party) return 0;
  const auto L = [&c](TAcNum l) { return c.LineValue(l, 0); };
  TCDiv* item = CorpDivItem(c, DIV_LRIP);

  const double s100 =
      c.YearCalc == DpFirstProjectionYear(c) ? (item ? item->CurVal : 0) : c.PrevYearLineValue(anT54s590);
  c.SetLine(anT54s100, s100);
  const double s140 = DpIsOtherCorp(c) ? c.PrevYearLineValue(anT440) : 0;
  c.SetLine(anT54s140, s140);
  const double s150 = CorpConst(c, 0.8) * s140;
  c.SetLine(anT54s150, s150);
  double s160 = 0;
  if (CorpHasFlag(c, CORPF_MORTG)) {
    // The party's current year reads its own T620 and later years read the year before: with 2024
    // as current year, 2024 reads 2024 and 2026 reads 2025.
    const std::int32_t y = c.YearCalc == c.Party->GetCurrentYear() ? c.YearCalc : c.YearCalc - 1;
    s160 = CorpConst(c, 4.0) * CorpNamedVal(c, "T620", y);
  }
  c.SetLine(anT54s160, s160);
  const double s190 = s100 + s150 + s160;
  c.SetLine(anT54s190, s190);
  const double s210 = CorpNamedVal(c, "6132") + L(anLRIPI) + CorpNamedVal(c, "TR_D_ORD") + CorpNamedVal(c, "-8868");
  c.SetLine(anT54s210, s210);
  const double s230 = s190 + s210;
  c.SetLine(anT54s230, s230);
  const double s240 = L(anLRIPE) + L(anLRIP_RDM_ASDIV);
  c.SetLine(anT54s240, s240);
  c.SetLine(anT54s250, 0);
  const double s260 = std::max(0.0, s230 - s240);
  c.SetLine(anT54s260, s260);
  const double s270 = L(anGRIPE) + L(anGRIP_RDM_ASDIV);
  c.SetLine(anT54s270, s270);
  // The eligible dividends count here only as far as low rate pool is left after the non-eligible
  // ones: a T54s230 of 300 less 100 leaves 200, and eligible dividends of 150 give 150.
  // CorpDividendsFromPools bases T710 on this line for a corporation that is not a CCPC.
  const double s280 = std::min(s260, s270);
  c.SetLine(anT54s280, s280);
  const double s540 = L(anREDEEM) + L(anLRIPE) + L(anGRIPE) + L(anLRIP_RDM_ASDIV) + L(anGRIP_RDM_ASDIV);
  c.SetLine(anT54s540, s540);
  // This closing figure is next year's opening pool, here and in NonEligibleDividendRoom.
  const double s590 = std::max(0.0, s190 + s210 - (s280 + s540));
  c.SetLine(anT54s590, s590);
  return s590;
}

// The result may be negative; CorpDividendsFromPools floors it before writing LRIP_DBR and LRIP_D.
double NonEligibleDividendRoom(TCorpRunContext& c, TCDiv* LRIPItem) {
  if (!c.ValRec) return 0;
  TPValRec& r = *c.ValRec;
  const auto L = [&c](TAcNum l) { return c.LineValue(l, 0); };
  const double base = std::min(L(anT53s130), CorpConst(c, 500000.0));
  const double rate = c.YearCalc >= 2019 ? CorpConst(c, 0.19) : CorpConst(c, 0.18);
  double room = 0;
  if (DpIsCcpc(c)) {
    // What is left of the capped income after tax. With the factors as written, a year from 2019,
    // base and vMin400_405_410_428 both 100,000 and T604 at 10,000, the bracket is 10,000 + 38,000
    // - 19,000 - 10,000 = 19,000 and the room 81,000 before the LRIPI and LRIPIRDM lines.
    room = base -
           (L(anT604) + CorpConst(c, 0.38) * base - r.P.vMin400_405_410_428 * rate - CorpConst(c, 0.1) * base) +
           L(anLRIPI) - L(anLRIPIRDM);
  } else if (CorpOf(c)) {
    room += c.YearCalc == r.FYearNow ? (LRIPItem ? LRIPItem->CurVal : 0) : c.PrevYearLineValue(anT54s590);
  }
  if (DpIsCcpc(c) && LRIPItem && LRIPItem->SpecProps().Values("IncRelEarn") == "1") {
    TCDiv* grip = CorpDivItem(c, DIV_GRIP);
    // Retained earnings still needed for the unpaid eligible pool are held back: T100s3660 of 900,
    // GRIP_D of 300 and 100 already paid add 900 - 200 = 700. The floor keeps an overpaid eligible
    // pool from raising the room.
    const double gripPaid =
        grip ? grip->PaySumByFullYear(c.YearCalc) + grip->ShareRedemptionTreatAsDiv.GetVal(c.YearCalc) : 0;
    room += L(anT100s3660) - std::max(0.0, L(anGRIP_D) - gripPaid);
  }
  room += c.SumPolicyACBOfEntries(c.YearCalc, false);
  if (DpIsWindUpYear(c)) room += L(anT784FF);
  return room;
}

void PayPoolDividendsFromCash(TCorpRunContext& c, bool ComputeOnly, const std::vector<TCDiv*>& Items,
                              double& TotalPaid, double& Cash, double& GRIPPaid, double& GRIPAndLRIPPaid) {
  const std::int32_t year = c.YearCalc;
  TCorporation* corp = CorpOf(c);
  // The factor turns a refund line into the amount of dividends that goes with it, as
  // CorpDividendsFromPools also does for T545.
  const double k = RefundDividendFactor;
  const double eligibleBase = c.LineValue(anT530, 0) * k;
  double otherBase = c.LineValue(anT545, 0) * k;
  for (TCDiv* d : Items) {
    if (!d) continue;
    const TAcNum poolLine = d->DivType == DIV_CDA ? anCDA_D : d->DivType == DIV_GRIP ? anGRIP_D : anLRIP_D;
    const double pool = std::max(0.0, c.LineValue(poolLine, 0));
    const bool eligibleRefund = d->DivType != DIV_LRIP && c.Party && year >= c.Party->NewRulesStartYear();
    const double refundBase = eligibleRefund ? eligibleBase : otherBase;
    // This looks at the item's general input kind, whereas the limit below looks at the kind for
    // this year; the two can differ.
    const bool typedAmount = d->InpType == CDivINP_MAN || d->InpType == CDivINP_INFL;
    // A typed non-eligible dividend is paid as typed, whatever the year's room for such
    // dividends: the payout to the holders, the pool left and the refund already take it in
    // full, so its rows are not cut to the room (rows of classes without shares still go to 0).
    const TCDivInpType yearKind = d->GetInpTypeForYear(year, CDivINP_NONE, false);
    const bool typedThisYear = yearKind == CDivINP_MAN || yearKind == CDivINP_INFL;
    const double limit = d->DivType == DIV_LRIP && typedThisYear ? std::numeric_limits<double>::max() : pool;
    // Automatic years are skipped because PayDividendsInTypeOrder writes those rows. The wind-up
    // payout year is the exception: that routine returns early then, so the rows are spread here.
    if (corp && (!ComputeOnly || !typedAmount) && (!d->IsAutoWDYear(year) || corp->WindUpPayOutDividendsYear(year)))
      d->RecalcCDivPays(limit, Cash, refundBase, year);
    const double paid = d->PaySumByYear(year);
    Cash = std::max(0.0, Cash - paid);
    // Only a low rate item paid by refund uses up this base, leaving the rest to later items in
    // the list.
    if (d->DivType == DIV_LRIP && d->GetInpTypeForYear(year, CDivINP_NONE, false) == CDivINP_RDTOH)
      otherBase = std::max(0.0, otherBase - paid);
    // Cash fell by PaySumByYear, but the totals grow by PaySumByFullYear, so they need not move by
    // the same amount.
    const double full = d->PaySumByFullYear(year);
    TotalPaid += full;
    if (d->DivType == DIV_GRIP || d->DivType == DIV_LRIP) GRIPAndLRIPPaid += full;
    if (d->DivType == DIV_GRIP) GRIPPaid += full;
  }
}

// ---------------------------------------------------------------------------------------------
// Automatic dividends paid from the pools

namespace {

// One corporation's automatic dividends of a year paid from its five pools.
struct DpTTypeOrderPayer {
  // The first four fields are filled by position in PayDividendsInTypeOrder, so their order must
  // stay.
  TCorpRunContext& c;
  TCorporation* Corp;
  std::int32_t Year;
  // Holds the settings and the demand per share class; the payments themselves are booked on the
  // three items below, and a null one pays nothing.
  TCDiv* AutoWD;
  TCDiv* CDA = nullptr;
  TCDiv* GRIP = nullptr;
  TCDiv* LRIP = nullptr;
  // These balances run down from one share class to the next, so they must not be reloaded inside
  // the loop in Run.
  double CDAPool = 0, GRIPPool = 0, LRIPPool = 0, ERDTOHPool = 0, NRDTOHPool = 0;
  // The share class being paid, its part of the demand still to pay, and its taxable target.
  TCorpShare* Share = nullptr;
  double Proportion = 0;
  double Target = 0;

  bool Setting(const char* Name) const { return AutoWD->SpecProps().Values(Name) == "1"; }

  double LRIPAvailable() {
    double v = NonEligibleDividendRoom(c, LRIP);
    if (Setting("LRIP_RDTOH")) v = std::min(v, NRDTOHPool);
    return v;
  }

  // The share's part of one pool; what was paid.
  double PayFromPool(TCDiv* Item, double& Demand, double& Pool, bool Add) {
    // With a pool of 1,000, a proportion of 0.25 and a demand of 400, the cap is 250: 250 is paid,
    // 150 stays in demand and 750 in the pool. A negative pool pays nothing.
    if (!Item || !Share || !Share->CrpShr) return 0;
    if (Item->DivType == DIV_CDA && Share->AddCDAToShareholderLoan) return 0;
    const double cap = Pool * Proportion;
    const double used = std::max(0.0, std::min(Demand, cap));
    Demand = std::max(0.0, Demand - used);
    Pool = std::max(0.0, Pool - used);
    TCDivPay* row = Item->PayByShareYearX(Share->CrpShr->FShareType, Share->CrpShr->FShareClass, Year);
    // Adding is needed when a second pass may reach a row the first one filled; overwriting would
    // lose the first payment.
    row->SetValue(Add ? row->Value() + used : used);
    return used;
  }

  // A taxable pool (general or low rate): with GrossUp the part paid is held to the target
  // before gross-up, and the target drops by the grossed-up amount paid.
  double PayTaxable(TCDiv* Item, double& Demand, double& Pool, double Factor, bool GrossUp, bool Add) {
    if (!GrossUp) return PayFromPool(Item, Demand, Pool, Add);
    // A target of 1,380 with factor 1.38 allows 1,000; if the pool yields only 600, the target
    // falls to 552. PayFromPool lowers just this local part, hence the separate cut of Demand
    // below.
    double part = std::min(Demand, Target / Factor);
    const double used = PayFromPool(Item, part, Pool, Add);
    Demand = std::max(0.0, Demand - used);
    Target -= Factor * used;
    return used;
  }

  void PayTypes(const std::string& Order, double& Demand, bool GrossUp, bool Add) {
    // Without this return an empty order would run the loop once and its empty token would count
    // as 0, paying capital dividends.
    if (Order.empty()) return;
    for (std::size_t pos = 0; pos <= Order.size();) {
      // With no comma left, find gives npos; the min brings it back to the end, so the next
      // position passes the size and the loop stops.
      const std::size_t next = std::min(Order.find(',', pos), Order.size());
      // A token that is no number counts as 0.
      const double token = StrToFloatDefDot(Order.substr(pos, next - pos), 0);
      pos = next + 1;
      // Other numbers, such as 3 or 1.5, become -1 and are skipped rather than truncated to a
      // valid type.
      const int digit = token == 0 || token == 1 || token == 2 ? static_cast<int>(token) : -1;
      if (digit == 0) {
        PayFromPool(CDA, Demand, CDAPool, Add);
      } else if (digit == 1) {
        const double paid = PayTaxable(GRIP, Demand, GRIPPool, CorpConst(c, 1.38), GrossUp, Add);
        // The refund pools drop by what this payment took, not by the year's total again.
        if (Setting("GRIP_RDTOH")) {
          if (Year >= Corp->NewRulesStartYear()) ERDTOHPool -= paid;
          else NRDTOHPool -= paid;
        }
      } else if (digit == 2) {
        // Recomputed before each low rate payment, since eligible dividends just booked can change
        // the room; rows already booked this year, also for earlier classes, then come off.
        LRIPPool = LRIPAvailable() - (LRIP ? LRIP->PaySumByYear(Year) : 0);
        const double paid = PayTaxable(LRIP, Demand, LRIPPool, CorpConst(c, 1.15), GrossUp, Add);
        if (Setting("LRIP_RDTOH")) NRDTOHPool -= paid;
      }
    }
  }

  void Run() {
    c.md->GetDividendPoolsForAutoWD(AutoWD, Corp->ID, Year, CDAPool, LRIPPool, GRIPPool, ERDTOHPool, NRDTOHPool);
    // Old automatic rows go first, so that a repeated run neither adds to them nor counts them as
    // paid.
    for (TCDiv* d : {CDA, LRIP, GRIP})
      if (d && d->AutoWD) d->ClearCDivPaysByYear(Year);
    const std::string order = AutoWD->SpecProps().Values("DivTypes");
    TFinItemList shares;
    c.md->GetCorpSharesList(Corp->ID, shares, true);
    std::vector<double> demands;
    for (TFinItem* fi : shares) {
      auto* s = ItemAs<TCorpShare>(fi);
      // A class without share data still gets a 0, which keeps the indexes of demands and shares
      // aligned.
      demands.push_back(s && s->CrpShr
                            ? AutoWD->PaySumForShareByYear(s->CrpShr->FShareType, s->CrpShr->FShareClass, Year)
                            : 0);
    }
    for (std::size_t i = 0; i < demands.size(); ++i) {
      Share = ItemAs<TCorpShare>(shares[int(i)]);
      if (!Share || !Share->CrpShr) continue;
      double demand = demands[i];
      // Only the classes still to be paid count, because the pools have already dropped. Demands
      // of 300 and 100 on a pool of 200 give 0.75 and 150, then 100 / 100 = 1 on the remaining 50,
      // the same split as 3 to 1. A total below 1 pays nothing and avoids dividing by 0.
      const double total = std::accumulate(demands.begin() + std::ptrdiff_t(i), demands.end(), 0.0);
      Proportion = total >= 1 ? demand / total : 0;
      if (Share->CalcOptTaxIncomeYearFrom == -1 || Share->CalcOptTaxIncomeYearFrom > Year) {
        PayTypes(order, demand, false, false);
        continue;
      }
      // From the optimizing year on, the DivTypes order is ignored: a first pass pays taxable
      // dividends up to the target, then capital, and a second adds what is still demanded above
      // 100 without a target.
      Target = Share->ValuesForOptimizedIncome.GetVal(Year);
      if (Target > CorpConst(c, 10.0)) PayTypes("1,2,0", demand, true, false);
      if (demand > CorpConst(c, 100.0)) PayTypes("0,2,1", demand, false, true);
    }
  }
};

}  // namespace

void PayDividendsInTypeOrder(TCorpRunContext& c, std::int32_t Year, TCorporation* Corp) {
  if (!Corp || !c.md || !c.md->Balance) return;
  auto* autoWD = ItemAs<TCDiv>(c.md->Balance->CDivs[DIV_AUTOWD].Find(Corp->ID));
  if (!autoWD || Year < autoWD->AutoWDYearFrom || Year > autoWD->AutoWDYearTo) return;
  // PayPoolDividendsFromCash spreads the rows in that year instead.
  if (Corp->WindUpPayOutDividendsYear(Year)) return;
  DpTTypeOrderPayer p{c, Corp, Year, autoWD};
  auto find = [&](TDivType k) { return ItemAs<TCDiv>(c.md->Balance->CDivs[std::size_t(k)].Find(Corp->ID)); };
  p.CDA = find(DIV_CDA);
  p.GRIP = find(DIV_GRIP);
  p.LRIP = find(DIV_LRIP);
  p.Run();
}

// ---------------------------------------------------------------------------------------------
// Schedule 1

void CalcSchedule1Lines(TCorpRunContext& c) {
  if (!c.ValRec || !c.Party) return;
  TPValRec& r = *c.ValRec;
  const auto L = [&c](TAcNum l) { return c.LineValue(l, 0); };
  double additions = 0;
  // For lines computed here; lines that are filled elsewhere are only added to the total.
  const auto set = [&](TAcNum l, double v, double& total) {
    c.SetLine(l, v);
    total += v;
  };
  for (TAcNum l : {anT1s104, anT1s107}) additions += L(l);
  set(anT1s108, L(anCECCG), additions);
  additions += L(anT1s109);
  set(anT1s111, std::max(0.0, -L(anT125s8210)) + std::max(0.0, -L(anT125s8211)), additions);
  set(anT1s112, L(anT2s210), additions);
  set(anT1s113, r.P.v6sW, additions);
  set(anT1s114, L(anB644) + L(anTPPC), additions);
  set(anT1s118, L(anB31s540), additions);
  additions += L(anT1s120);
  set(anT1s121, 0.5 * L(anT125s8523), additions);
  // In the party's current year the amount is prorated from the month of dtfNow before it reduces
  // T1s123.
  double add123 = CorpNamedVal(c, "T1s123Add");
  if (c.YearCalc == c.Party->GetCurrentYear()) add123 = ProrateFromMonth(r.dtfNow, add123);
  set(anT1s123, L(anT125s8691) - add123, additions);
  additions += L(anT1s124);
  additions += CorpNamedVal(c, "T1s132");
  set(anT1s222, L(anT4s670), additions);
  for (TAcNum l : {anT1s227, anT1s230}) additions += L(l);
  set(anT1s231, L(anT602), additions);
  set(anT1s233, L(anT4s410), additions);
  set(anT1s248, std::max(0.0, -L(anT125s8234)), additions);
  set(anT1s249, std::max(0.0, -L(anT125s8235)), additions);
  c.SetLine(anT1s500, additions);

  // The gain and loss accounts are split by sign, each on its own: T125s8210 at -300 and T125s8211
  // at 500 add 300 on T1s111 and deduct 500 on T1s401, with no netting on the lines.
  double deductions = 0;
  set(anT1s401, std::max(0.0, L(anT125s8210)) + std::max(0.0, L(anT125s8211)), deductions);
  set(anT1s402, L(anT3s230), deductions);
  set(anT1s406, L(anT6sG2), deductions);
  set(anT1s411, L(anT31s560), deductions);
  deductions += L(anT1s417);
  set(anT1s348, std::max(0.0, L(anT125s8234)), deductions);
  set(anT1s349, std::max(0.0, L(anT125s8235)), deductions);
  c.SetLine(anT1s510, deductions);

  // There is no floor, so a loss stays negative. The record and line T300 must carry the same
  // figure.
  r.P.v300 = L(anT125s9970) + additions - deductions;
  c.SetLine(anT300, r.P.v300);
}

}  // namespace zq
