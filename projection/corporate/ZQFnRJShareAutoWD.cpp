// The dividends and share redemptions a corporation pays to a shareholder for the automatic
// withdrawals: on a corporation of a linked corporate plan, and on an operating corporation held
// by a holding corporation of the same plan; the recalculation of the linked plan, the pools that
// cap such dividends, and the setters the withdrawal loop calls for the other kinds.
#include <algorithm>
#include <cmath>
#include <string>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnDecl.h"
#include "foundation/ZQFnDecl_Config.h"
#include "foundation/ZQFnParty_Corp.h"
#include "items/core/ZQFnBalance.h"
#include "items/core/ZQFnItemClasses.h"
#include "items/core/ZQFnPayRoutines.h"
#include "items/corporate/ZQFnCCShares.h"
#include "items/corporate/ZQFnCDiv.h"
#include "items/corporate/ZQFnCorpShare.h"
#include "items/corporate/ZQFnJQShares.h"
#include "model/ZQFnModelData.h"

namespace zq {

namespace {

// The corporation's automatic-withdrawal dividends.
constexpr std::int32_t kWDDivEntry = -8200;
// The dividend refund rate; a refundable tax balance pays out dividends of balance / rate.
constexpr double kDividendRefundRate = 0.3833;
// Gross-up factors of eligible and non-eligible dividends in the optimisation measure.
constexpr double kEligibleGrossUp = 1.38, kNonEligibleGrossUp = 1.15;
// A redemption is redone at most this many times after changes.
constexpr int kRedemptionRetries = 10;

double Pos(double v) { return v > 0 ? v : 0; }

// The share terms of a holding: its own for linked shares, its class's for a holding in the plan.
const TCrpShr* HoldingTerms(TPCShares* s) {
  // Linked shares carry their own terms; a holding in the plan has to look up its class first. The
  // pointer is borrowed from the item that holds the terms, and null, for another kind of item or
  // a class that isn't found, makes SetDividendsAutoWDVal refuse the dividend.
  if (auto* jq = dynamic_cast<TJQShares*>(s)) return jq->FCrpShr.get();
  if (auto* cc = dynamic_cast<TCCShares*>(s)) {
    const TCorpShare* cs = cc->FindCorpShare();
    return cs ? cs->CrpShr.get() : nullptr;
  }
  return nullptr;
}

// What the shares item has raised so far in the year (cash dividends and sales) and its
// grossed-up taxable dividends.
struct TSharesReading {
  double paid = 0, grossed = 0;
};
TSharesReading ReadShares(TModelData& md, TPCShares* s, std::int32_t Year) {
  TSharesReading r;
  // A null item reads as zeros, so the caller can subtract two readings without testing its cast.
  if (!s) return r;
  r.paid = ItemPayValByYear(s->CashPaidDivs, Year) + ItemPayValByYear(s->Sell, Year);
  r.grossed = ItemPayValByYear(s->Income, Year) * md.InflateTaxValue(kEligibleGrossUp, Year) +
              ItemPayValByYear(s->LRIP, Year) * md.InflateTaxValue(kNonEligibleGrossUp, Year);
  return r;
}

}  // namespace

// Runs on the shareholder's plan, while ImpMd is the corporate plan that pays. The corporate plan
// is first brought up to Year, then a setter changes its dividend or redemption, the plan is
// recalculated if that changed anything, and the amount raised is the difference between two
// readings of the shares.
void TModelData::DoSharesAutoWithdrawalsCalc(bool CalcDiv, TStringList* /*PrincPartyLinks*/, TModelData* ImpMd,
                                             TModelData* /*ImpMainMd*/, std::int32_t ImpPartyID, std::int32_t Year,
                                             TParticipant* Participant, TFinItem* SharesAutoWD, double aValAsset,
                                             bool DoOptimizationForShares, bool DoOptimizationFromTaxableFirst,
                                             bool DoubleValue, double& PFVal, double& OptimizedIncomeVal,
                                             bool& RJBalanceCalculatedForYear) {
  if (!ImpMd) return;
  auto* shares = ItemAs<TPCShares>(SharesAutoWD);
  // The request is cut to the optimised income still left, but only while more than 1500 is left:
  // a request of 10000 with 4000 left becomes 4000, with 1200 left it stays 10000.
  if (DoOptimizationForShares && DoOptimizationFromTaxableFirst && aValAsset > OptimizedIncomeVal &&
      OptimizedIncomeVal > 1500)
    aValAsset = OptimizedIncomeVal;
  // The recalculation marks one year past the year it is given. With the mark at 2025 and Year
  // 2027 it starts at 2026 and leaves the mark at 2028, so later calls for 2027 or 2028 skip this
  // step.
  if (ImpMd->DoingAutoWD.Act && ImpMd->DoingAutoWD.LastBalanceCalcYear < Year) {
    ReCalcRJBalanceOnAutoWDForLinkedSolution(ImpMd, ImpMd->DoingAutoWD.LastBalanceCalcYear + 1, Year);
    RJBalanceCalculatedForYear = true;
  }
  // What the shares raise in this call is read against the state after the catch-up run.
  const TSharesReading before = ReadShares(*this, shares, Year);
  const double Cash = ImpMd->GetCashOnHandByYear(Year, ImpPartyID, false, CalcDiv, false);
  if (CalcDiv) {
    bool Changed = false;
    double NewVal = 0;
    ImpMd->SetDividendsAutoWDVal(aValAsset, Year, ImpPartyID, shares, Participant ? Participant->ID : 0, Cash, Changed,
                                 NewVal, DoOptimizationForShares, OptimizedIncomeVal);
    DoingAutoWDFromLinkedSolution.AutoWDValue = NewVal;
    // The setter only edits the dividend row; the projected balance shows the new dividend after
    // this recalculation. Unlike redemptions, dividends are recalculated once and not retried.
    if (Changed) {
      ReCalcRJBalanceOnAutoWDForLinkedSolution(ImpMd, Year, Year);
      RJBalanceCalculatedForYear = true;
    }
  } else {
    TParticipant* To = ImpMd->GetToPartyByUID(Participant);
    const double Before = ImpMd->Balance->FindVal("L1_PN", Year, ImpPartyID, 0);
    if (DoubleValue && aValAsset > 0) aValAsset *= 2;
    bool Changed = false;
    if (To) ImpMd->SetRedemptionsAutoWDVal(aValAsset, Year, ImpPartyID, SharesAutoWD, To->ID, Cash, Changed);
    // Changed is cleared before each recalculation, and only another call of the setter can raise
    // it again, so the loop ends once the balance settles or the retry limit is reached.
    for (int retry = 0; retry < kRedemptionRetries && Changed; ++retry) {
      Changed = false;
      ReCalcRJBalanceOnAutoWDForLinkedSolution(ImpMd, Year, Year);
      RJBalanceCalculatedForYear = true;
      const double After = ImpMd->Balance->FindVal("L1_PN", Year, ImpPartyID, 0);
      // A rise of L1_PN by more than 100 is handed back to the setter as a negative cash amount
      // with no new request. From 5000 to 5400 it passes -400; from 5000 to 5080 it does nothing
      // and the loop ends.
      if (After - Before > 100 && To)
        ImpMd->SetRedemptionsAutoWDVal(0, Year, ImpPartyID, SharesAutoWD, To->ID, Before - After, Changed);
    }
  }
  const TSharesReading after = ReadShares(*this, shares, Year);
  PFVal += after.paid - before.paid;
  // Only a rise in grossed-up dividends uses up optimised income: 5000 less a rise of 1380 leaves
  // 3620, while a fall leaves 5000 as it was.
  OptimizedIncomeVal = std::max(0.0, OptimizedIncomeVal - Pos(after.grossed - before.grossed));
}

// Both corporations belong to this plan. Nothing is recalculated here; fChaged tells the caller
// that a dividend moved.
void TModelData::DoSharesAutoWithdrawalsCalcForOperatincCo(std::int32_t aOperatingCorpID, std::int32_t aHoldingCoprID,
                                                          std::int32_t aYear, double aSumDiv, bool& fChaged) {
  double Cash = GetCashOnHandByYear(aYear, aOperatingCorpID, false, true, false);
  auto* AutoWD = ItemAs<TCDiv>(FindByEntryIDOwned({kWDDivEntry}, aOperatingCorpID, false));
  double CDA = 0, LRIP = 0, GRIP = 0, ERDTOH = 0, NRDTOH = 0;
  GetDividendPoolsForAutoWD(AutoWD, aOperatingCorpID, aYear, CDA, LRIP, GRIP, ERDTOH, NRDTOH);
  double Pools = 0;
  if (AutoWD) {
    std::string types = AutoWD->SpecProps().Values("DivTypes");
    while (!types.empty()) {
      const std::string t = Trim(ExtractToken(types, ","));
      // An empty token has to be skipped, because StrToIntDef would turn it into 0 and add the CDA
      // pool.
      if (t.empty()) continue;
      switch (StrToIntDef(t, 0)) {
        case 0: Pools += CDA; break;
        case 1: Pools += GRIP; break;
        case 2: Pools += LRIP; break;
        default: break;
      }
    }
  }
  // With cash of 80000, DivTypes "0,2", a CDA of 10000 and an LRIP of 30000, the limit is 40000.
  // Without a dividend item it is at most 0.
  Cash = std::min(Cash, Pools);
  const TParticipant* op = GetParticipantByID(aOperatingCorpID);
  TCCShares* held = nullptr;
  TFinItemList holdings;
  FindByClassOwned(&holdings, {ItemClassOf(icl::TCCShares)}, aHoldingCoprID, false);
  for (TFinItem* fi : holdings)
    if (auto* cc = ItemAs<TCCShares>(fi); cc && op && cc->CorpUid == op->UID) {
      held = cc;
      break;
    }
  // Without a holding in the operating corporation there is nothing to draw and no new value.
  if (!held) return;
  double NewVal = 0;
  SetDividendsAutoWDVal(aSumDiv, aYear, aOperatingCorpID, held, aHoldingCoprID, Cash, fChaged, NewVal, false, 0);
  // The setter ignores row changes of up to 10, so this compares with the value stored by the
  // previous call as well. A dividend going from 100 to 105 is reported here although the setter
  // called it unchanged.
  if (std::fabs(DoingAutoWDForHoldingCompany.AutoWDValue - NewVal) > 1) fChaged = true;
  DoingAutoWDForHoldingCompany.AutoWDValue = NewVal;
}

void TModelData::ReCalcRJBalanceOnAutoWDForLinkedSolution(TModelData* ImpMd, std::int32_t aDoingAutoWDYear,
                                                         std::int32_t aCalcYear) {
  if (!ImpMd) return;
  // The corporate plan projects with the corporate product's fee defaults; this plan's come back
  // on every path.
  struct TFeeDefaultsGuard {
    std::string brackets = PortFeeBrackets;
    bool applyAll = PortFeeApplyAll, taxDed = PortFeeTaxDed, flat = PortFeeFlat;
    ~TFeeDefaultsGuard() {
      PortFeeBrackets = brackets;
      PortFeeApplyAll = applyAll;
      PortFeeTaxDed = taxDed;
      PortFeeFlat = flat;
    }
  } saved;
  ImpMd->DoingAutoWD.Year = aDoingAutoWDYear;
  // This overwrites the shared fee defaults, so it must follow the guard's copies and precede
  // CalcBalance.
  GetPortfolioFeeDefaults(ProdConsts[PROD_RJ].REGROOT);
  ImpMd->CalcBalance(-1, true, true, true, aCalcYear + 1, false, false);
  ImpMd->DoingAutoWD.LastBalanceCalcYear = aCalcYear + 1;
}

void TModelData::GetDividendPoolsForAutoWD(TCDiv* aAutoWD, std::int32_t aCorpID, std::int32_t aYear, double& CDAPool,
                                           double& LRIPPool, double& GRIPPool, double& ERDTOHPool,
                                           double& NRDTOHPool) {
  const TBalance& b = *Balance;
  // 1 / 0.3833 is about 2.609, so a T545 balance of 3833 supports dividends of 10000. With
  // LRIP_RDTOH set to 1, an LRIP of 50000 is then cut to 10000.
  const double multiplier = 1 / kDividendRefundRate;
  CDAPool = std::max(0.0, b.FindVal("CDA_D", aYear, aCorpID, 0));
  NRDTOHPool = b.FindVal("T545", aYear, aCorpID, 0) * multiplier;
  LRIPPool = b.FindVal("LRIP_D", aYear, aCorpID, 0);
  if (aAutoWD && aAutoWD->SpecProps().Values("LRIP_RDTOH") == "1") LRIPPool = std::min(LRIPPool, NRDTOHPool);
  GRIPPool = b.FindVal("GRIP_D", aYear, aCorpID, 0);
  ERDTOHPool = b.FindVal("T530", aYear, aCorpID, 0) * multiplier;
  if (aAutoWD && aAutoWD->SpecProps().Values("GRIP_RDTOH") == "1") GRIPPool = std::min(GRIPPool, ERDTOHPool);
}

// The row holds the dividend of a whole share class for the year, while WDValue is what one holder
// wants, so the request is scaled up by the holder's part of the class. Every refusal leaves
// NewVal at 0 and clears Changed, whatever the caller had in it.
void TModelData::SetDividendsAutoWDVal(double WDValue, std::int32_t Year, std::int32_t CorpID, TPCShares* KXShares,
                                       std::int32_t KXPartyID, double CashVal, bool& Changed, double& NewVal,
                                       bool OptIncome, double OptIncomeVal) {
  NewVal = 0;
  auto* AutoWD = ItemAs<TCDiv>(FindByEntryIDOwned({kWDDivEntry}, CorpID, false));
  if (!AutoWD || Year < AutoWD->AutoWDYearFrom || Year > AutoWD->AutoWDYearTo) {
    Changed = false;
    return;
  }
  const TCrpShr* terms = HoldingTerms(KXShares);
  const double Held = KXShares ? KXShares->NumInYear(Year) : 0;
  // Held is a divisor below, so a holding without shares in the year must leave here.
  if (!terms || Held == 0) {
    Changed = false;
    return;
  }
  const TCrpShrType type = terms->FShareType;
  const TCrpShrCls cls = terms->FShareClass;
  double Total = 0;
  TCorpShare* Last = nullptr;
  TFinItemList classes;
  FindByClassOwned(&classes, {ItemClassOf(icl::TCorpShare)}, CorpID, false);
  for (TFinItem* fi : classes)
    if (auto* cs = ItemAs<TCorpShare>(fi); cs && cs->CrpShr && cs->CrpShr->FShareType == type &&
                                           cs->CrpShr->FShareClass == cls) {
      Total += cs->NumInYear(Year);
      Last = cs;
    }
  // -1 means not set yet; the first year asked for with optimisation is kept.
  if (OptIncome && Last && Last->CalcOptTaxIncomeYearFrom == -1) Last->CalcOptTaxIncomeYearFrom = Year;
  if (Last && !Last->CrpShr->IsParticipatingInDividends()) {
    Changed = false;
    return;
  }
  TCDivPay* Row = AutoWD->GetCDivPayForShareByYear(Year, type, cls);
  if (!Row) {
    Changed = false;
    return;
  }
  TIndDblList Asked;
  Asked.SetAsString(Row->Props);
  const double Others = Asked.Total() - Asked.GetVal(KXPartyID);
  double OtherRows = 0;
  for (const auto& r : AutoWD->CDivPays)
    if (r->Year() == Year && (r->ShareType() != type || r->ShareClass() != cls)) OtherRows += r->Value();
  // Another holder's request in this iteration already paid this holder its part. If the row grew
  // by 4000 and this holder has 25 of 100 shares, 1000 has arrived, so a request of 1500 drops to
  // 500. A request of 600 becomes -400 and lowers the row.
  if (Total > 0 && WDValue > 0 && !DoingAutoWDForHoldingCompany.Act)
    WDValue -= Row->WDValueAddedInCurrentIteration * Held / Total;
  const double rowValue = Row->Value();
  // The row doesn't fall below what the other holders asked for, but the cash left after the other
  // classes' rows has the last word. With a row of 2000, a request of 1000, 25 of 100 shares,
  // others at 500, cash of 7000 and other rows of 3000, 6000 is wanted and 4000 is set.
  NewVal = std::min(std::max(Pos(rowValue + WDValue * Total / Held), Others), Pos(CashVal - OtherRows));
  Asked.PutVal(KXPartyID, NewVal);
  // A move of 10 or less is still stored but not reported, which spares the caller a
  // recalculation.
  Changed = std::fabs(rowValue - NewVal) > 10;
  Row->WDValueAddedInCurrentIteration += NewVal - rowValue;
  Row->SetValue(NewVal);
  // The first optimised income recorded for a year stays; later calls for that year don't replace
  // it.
  if (Last && !Last->ValuesForOptimizedIncome.Find(Year)) Last->ValuesForOptimizedIncome.PutVal(Year, OptIncomeVal);
  Row->Props = Asked.AsString();
  AutoWD->FinishEdit();
}

void TModelData::SetKESalaryAutoWDVal(double, std::int32_t, std::int32_t, TParticipant*, bool, bool& Changed) {
  Changed = false;
}

void TModelData::SetDebtAutoWDPrepayments(std::int32_t, TFinItem*, double, std::int32_t, bool& fChanged) {
  fChanged = false;
}

void TModelData::SetCDALoanAutoWDPrepayments(std::int32_t, TFinItem*, double, std::int32_t, bool& fChanged) {
  fChanged = false;
}

}  // namespace zq
