// The trust's own income and expenses of the year outside the return: the joint-partnership
// expenses and the interest on its promissory notes, the portfolio's income, the portfolio,
// management, trustee and aggregated fees, and its pension contributions as an employer.
#include <algorithm>

#include "foundation/ZQFnDecl_Config.h"
#include "foundation/ZQFnParty.h"
#include "items/core/ZQFnBalance.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/core/ZQFnItemClasses.h"
#include "items/core/ZQFnPay.h"
#include "items/corporate/ZQFnCorpPension.h"
#include "items/corporate/ZQFnCorpPools.h"
#include "platform/ZQFormat.h"
#include "items/plans/ZQFnPortfolio.h"
#include "items/plans/ZQFnPortfolioFees.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"
#include "projection/trust/ZQFnGQEngine.h"
#include "projection/trust/ZQFnGQReturn.h"
#include "projection/trust/ZQFnGQRunContext.h"

namespace zq {

namespace {

// The item account's value for the trust in the year (the entry ID as text).
double GqItemAccount(const TGqReturn& r, const TFinItem* Item) {
  // An item that is missing or has no entry counts as 0.
  if (!Item || !Item->Entry()) return 0;
  return r.N(IntToStr(Item->Entry()->EntryID));
}

// The first-year share of a yearly fee: the months from the record's current date to the year end.
double GqFirstYearPart(const TrustRunContext& c, double Fee) {
  // The current month counts in full: a yearly fee of 1,200 in July keeps 6 of 12 months, or 600.
  // Later years keep the whole fee.
  if (c.ValRec && c.YearCalc == c.ValRec->FYearNow) return Fee * (13 - MonthOf(c.ValRec->dtfNow)) / 12;
  return Fee;
}

}  // namespace

// Adds the joint-partnership expenses even without a valuation record; the note interest needs
// one.
void GqPromissoryNotes(TrustRunContext& c, bool) {
  TGqReturn r(c);
  const double a = r.N("E1_JP_AC");
  r.Sum(anE1, a);
  r.Sum(anE1_JP, a);
  if (!c.ValRec) return;
  if (c.Trust && c.Trust->PromNoteRate > 0) {
    const double n = c.Trust->GetCurrentYear() == c.YearCalc ? c.md->GQGetCurrentOutstandingPN(c.PartyID) : r.N("L1_PN", -1);
    // The rate is a percentage: 5 on a balance of 100,000 gives 5,000. In the trust's current year
    // the balance is the outstanding one from the model, afterwards it is read from L1_PN.
    const double i = c.Trust->PromNoteRate * n / 100;
    if (i > 0) {
      r.Sum(anE1, i);
      r.SumN("E1_DB", i);
      r.SetN("E1_DB_PN", i);
    }
    // Stored even when no interest was booked, and set to 0 in the other branch, so no earlier
    // value stays behind.
    c.ValRec->Y.IntForPN = i;
  } else {
    c.ValRec->Y.IntForPN = 0;
  }
}

// Adds the portfolio's income to the trust's total, then splits the same sum over the lines for
// interest, dividends, cash gains and returned capital. The lines are filled without a portfolio
// too; the postings need its child items.
void GqPortfolioIncome(TrustRunContext& c, bool) {
  if (!c.ValRec) return;
  TGqReturn r(c);
  const TPValYRec& Y = c.ValRec->Y;
  TPortfolio* PF = c.ValRec->Portfolio;
  const double s = Y.PI + Y.PD + Y.CashCG + Y.ROC;
  r.Sum(anI1, s);
  // Set from I_PF plus this sum, not added to what the line held, unlike the lines around it.
  r.Set(anI1_PF, r.N("I_PF") + s);
  r.Sum(anI1_PF_I, r.L(anI_PF_I) + s);
  r.Sum(anI1_PF_I_C, r.L(anI_PF_I_C) + Y.CashCG);
  if (PF) r.Post(PF->Holdings, Y.CashCG, -1);
  r.Sum(anI1_PF_I_D, r.L(anI_PF_I_D) + Y.PD);
  if (PF) r.Post(PF->Dividends, Y.PD, -1);
  r.Sum(anI1_PF_I_I, r.L(anI_PF_I_I) + Y.PI);
  if (PF) r.Post(PF->Interest, Y.PI, -1);
  r.Sum(anI1_PF_I_R, Y.ROC);
  if (PF && PF->RetCap) r.Post(PF->RetCap, Y.ROC, -1);
}

// Books the fees in turn: the management expense, the portfolio fees, the management fee or the
// fee on all portfolios, the trustee fee and the aggregated fees. The order matters for FeeTaxDed,
// which is reset before the fourth step and added to in the last.
void GqFees(TrustRunContext& c, bool) {
  if (!c.ValRec) return;
  TGqReturn r(c);
  TPValRec& R = *c.ValRec;
  TPValYRec& Y = R.Y;
  TPortfolio* PF = R.Portfolio;
  const std::int32_t year = c.YearCalc;

  // The management-fee expense child: the expense item's own posting is taken back.
  if (PF)
    if (auto* m = ItemAs<TPMF>(PF->FindPortMF()); m && m->Expense) {
      // The item's amount is taken back from E1_E and E1_E_XX, but not from E1. With 300 on the
      // item and a PMF of 500, E1_E moves by 200 and E1 by 500.
      const double e = GqItemAccount(r, m->Expense);
      if (e > 0) {
        r.Sum(anE1_E, -e);
        r.SumN("E1_E_XX", -e);
      }
      if (Y.PMF > 0) {
        r.Sum(anE1, Y.PMF);
        r.Sum(anE1_E, Y.PMF);
        r.SumN("E1_E_XX", Y.PMF);
        r.Post(m->Expense, Y.PMF, -1);
      }
    }

  // The portfolio fees child.
  if (PF && PF->PortFees) {
    TFinItem* fees = PF->PortFees;
    // The old amount is read here because SetNomVal below overwrites the pay; read later, the new
    // fee would be taken back instead.
    const double f = fees->PayValByYearParty(year, c.PartyID, false);
    if (f > 0) r.Sum(anE1_E, -f);
    const double g = GqItemAccount(r, fees);
    if (g > 0) r.SumN("E1_E_XX", -g);
    TPay* pay = fees->PayByYear(year);
    if (!pay) pay = fees->CreatePay(year, 0, c.PartyID, std::string());
    Y.PMFAdd = PF->GetAddFees(year, Y.POW);
    if (pay) {
      pay->SetNomVal(Y.PMFAdd);
      // What gets booked is the pay's Val, read after its nominal value is set.
      const double v = pay->Val();
      if (v > 0) {
        r.Sum(anE1, v);
        r.Sum(anE1_E, v);
        r.SumN("E1_E_XX", v);
        r.Post(fees, v, -1);
      }
    }
  }

  // The portfolio's management fee.
  Y.PAFeeTaxDed = 0;
  if (PF)
    if (auto* fc = ItemAs<TPortfolioFees>(PF->FindManagementFeeChild())) {
      std::string props;
      if (PF->Ownership)
        if (const TPay* op = PF->Ownership->PayByYear(year)) props = op->Props();
      double hst = 0;
      double fee = fc->GetManagementFee(props, hst, std::max(Y.POW, 0.0));
      // Skipped when one fee covers all portfolios, since that fee is booked further down and the
      // two would add up.
      if (fee > 0 && !PortFeeApplyAll) {
        // Taken before hst and the first-year share. A fee of 1,000 with hst of 130 in July keeps
        // 1,000 here, while 1,130 * 6 / 12 = 565 is booked.
        if (fc->AddFeesTaxDed) Y.PAFeeTaxDed = fee;
        fee = GqFirstYearPart(c, fee + hst);
        r.Sum(anE1, fee);
        r.SumN("E1_PMF", fee);
        r.Post(fc, fee, c.PartyID);
      }
    }

  // The fee on all portfolios.
  Y.FeeTaxDed = 0;
  if (PortFeeApplyAll) {
    // A negative portfolio value counts as 0, so it does not lower the base that PRFALL adds to.
    const double base = std::max(Y.POW, 0.0) + r.N("PRFALL");
    double fee = TPortfolioBase::GetAddFeesValue(base, PFT_VALPROC, 0, PortFeeBrackets, PortFeeFlat, nullptr, std::string());
    fee = GqFirstYearPart(c, fee);
    // Here the deductible amount is the fee after the first-year share.
    if (PortFeeTaxDed) Y.FeeTaxDed = fee;
    r.Sum(anE1, fee);
    r.Sum(anE1_E, fee);
    r.SumN("E1_E_XX", fee);
    if (TFinItem* item = r.Owned(-8281)) r.Post(item, fee, c.PartyID);
  }

  // The trustee fee: a rate of the trust's value.
  const double rate = r.N("TRFEE_PR");
  if (rate > 0) {
    // Looked up once and kept on the record; without a value item the fee is 0.
    if (!R.CorpValue) R.CorpValue = ItemAs<TCorpValue>(c.md->Balance->CorpValues.Find(c.PartyID));
    double v = 0;
    if (R.CorpValue) {
      // The fee rests on the value of the year before, except in the trust's current year, which
      // uses its own. The rate is a fraction: 0.01 on 500,000 gives 5,000.
      const std::int32_t y = c.Trust && c.Trust->GetCurrentYear() == year ? year : year - 1;
      if (const TPay* p = R.CorpValue->PayByYear(y)) v = p->Val();
    }
    const double fee = v * rate;
    r.Sum(anE1, fee);
    r.Sum(anE1_E, fee);
    r.SumN("E1_E_FEE", fee);
    if (TFinItem* item = r.Owned(608)) r.Post(item, fee, c.PartyID);
    r.Sum(anT4s3, fee);
    r.Sum(anT24, fee);
  }

  // The aggregated fees.
  c.ScratchList.Clear();
  if (PF)
    if (auto* agg = ItemAs<TAggregatedFees>(PF->AggreatedFee); agg && !agg->isExclude()) {
      agg->PrepareCalculationForYear(year, &c.ScratchList);
      double d = 0;
      agg->CalculateYear(year, d, R.dtfNow);
      Y.FeeTaxDed += d;
      // Runs backwards because deleting an entry shifts those after it. Portfolios with no fee
      // deduction in the year drop out; the others have their rate applied before the balances
      // change.
      for (int i = c.ScratchList.Count(); i-- > 0;) {
        auto* p = ItemAs<TPortfolio>(c.ScratchList[i]);
        if (!p || p->GetAggrFeeDeductionInYear(year) <= 0)
          c.ScratchList.Delete(i);
        else
          p->ApplyRate();
      }
      if (!c.ScratchList.Empty()) {
        c.md->ChangeBalanceValues(year, c.ScratchList, true);
        c.ScratchList.Clear();
      }
    }
}

// Books the trust's contributions to the plans it owns as expenses. On the first run, the
// contribution is first recalculated from the plan's received side.
void GqPensionContributions(TrustRunContext& c, bool FirstRun) {
  TGqReturn r(c);
  for (TFinItem* fi : c.lDPSP) {
    auto* plan = ItemAs<TRJPPContrib>(fi);
    if (!plan || !IsItemOwnedByParty(fi, c.PartyID)) continue;
    TPay* rp = plan->Received ? plan->Received->PayByYear(c.YearCalc) : nullptr;
    TPay* p = fi->PayByYear(c.YearCalc);
    if (FirstRun && rp && p) {
      plan->CalcIncomeYear(c.YearCalc, c.lEntry5741, r.L(anT125s9970), c.lEmpSal);
      // Both pays are fetched again, as the recalculation may have changed them, and the
      // contribution then takes over the received nominal amount.
      rp = plan->Received ? plan->Received->PayByYear(c.YearCalc) : nullptr;
      p = fi->PayByYear(c.YearCalc);
      if (rp && p) {
        p->SetNomVal(rp->NomVal());
        p->Clear();
        p->AddShare(c.Party, 100);
      }
    }
    if (!p) continue;
    const double n = p->NomVal();
    const double v = p->Val();
    // The test is on the nominal amount, but the pay's Val is booked.
    if (n > 0) {
      r.Sum(anE1, v);
      r.Sum(anE1_E, v);
      r.Sum(anE1_E_CORP, v);
      r.Sum(anE1_E_CORP_BPL, v);
      if (fi->Entry()) {
        // The account is named by the entry ID as text, the same key GqItemAccount reads by.
        TAccountDate* d = c.md->Balance->FindOrAdd(IntToStr(fi->Entry()->EntryID))->FindOrAdd(c.YearCalc);
        d->SumVal(c.PartyID, v);
        d->AddFinItem(c.PartyID, v, fi->ItemID(), false, -1);
      }
    }
  }
}

}  // namespace zq
