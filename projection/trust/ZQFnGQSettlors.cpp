// The settlor records of a trust whose income is attributed to its settlors.
#include "projection/trust/ZQFnGQSettlors.h"

#include <string>
#include <vector>

#include "foundation/QvUtils.h"
#include "platform/ZQFormat.h"
#include "foundation/ZQFnParty.h"
#include "items/core/ZQFnItemClasses.h"
#include "items/core/ZQFnPayRoutines.h"
#include "items/more/ZQFnTrustItems.h"
#include "items/plans/ZQFnPortfolio.h"
#include "items/plans/ZQFnPortfolioX.h"
#include "model/ZQFnModelData.h"
#include "projection/corporate/ZQFnRJValRec.h"
#include "projection/trust/ZQFnGQRunContext.h"

namespace zq {

// The sum runs to Trust->EndOfCalcYear, so it follows the taxation year fixed in GqCalcYear before
// the passes start. A record without a trust gives 0, and a missing beneficiary entry adds
// nothing.
double TPValSettlor::CashDividends() const {
  if (!Trust) return 0;
  double sum = 0;
  for (const TTrBeneficiary* e : {TrBeneficiaryIncEntry, TrBeneficiaryCapEntry})
    if (e) sum += e->AllocationsPayValsByYear(CashIncomeTypes(), Trust->EndOfCalcYear, Trust, true, false);
  return sum;
}

void MakeSettlorRecords(TModelData& md, TTrust& Trust, TPValRec& Rec) {
  std::vector<TParticipant*> settlors;
  md.PopulateSettlorsList(settlors, Trust.ID, CurYear);
  TFinItemList portfolios;
  md.FindByEntryIDOwned(&portfolios, {6242}, Trust.ID, false);
  Rec.TrustSettlors.clear();
  for (TParticipant* s : settlors) {
    TPValSettlor r;
    r.Settlor = s;
    r.Trust = &Trust;
    r.TrBeneficiaryIncEntry = md.GetPartyTrustIncBenefEntry(s->UID, Trust.ID);
    r.TrBeneficiaryCapEntry = md.GetPartyTrustCapBenefEntry(s->UID, Trust.ID);
    for (TFinItem* fi : portfolios) {
      // A "SettlorID" that is no number names no settlor.
      if (StrToIntDef(fi->GetSpecProp("SettlorID"), 0) != s->ID) continue;
      // A matching item that is no TPortfolio does not end the search; a later one with the same
      // "SettlorID" can still be taken.
      if (auto* pf = ItemAs<TPortfolio>(fi)) {
        pf->InitShares();
        r.Portfolio = pf;
        break;
      }
    }
    Rec.TrustSettlors.push_back(r);
  }
}

void DropDeadSettlors(TPValRec& Rec, std::int32_t Year) {
  auto& list = Rec.TrustSettlors;
  double sum = 0;
  // The walk runs backwards so that an erase does not shift the records still to be visited.
  for (int i = int(list.size()) - 1; i >= 0; --i) {
    const TParticipant* s = list[std::size_t(i)].Settlor;
    // A settlor whose life expectancy year equals Year stays, and so does a record without a
    // settlor.
    if (s && s->LifeExpYear() < Year) {
      sum += list[std::size_t(i)].POWNext;
      list.erase(list.begin() + i);
    }
  }
  // With values 90, 60 and 30, removing the first adds 45 to each of the others: 105 and 75, still
  // 180 in all. If nobody remains, the sum is dropped and the division by zero is avoided.
  if (sum != 0 && !list.empty())
    for (TPValSettlor& s : list) s.POWNext += sum / double(list.size());
}

double SumListValues(TrustRunContext& c, const TPValSettlor& Settlor) {
  if (!Settlor.Settlor) return 0;
  TFinItemList portfolios;
  c.md->FindByEntryIDOwned(&portfolios, {2232}, c.PartyID, false);
  double sum = 0;
  for (TFinItem* fi : portfolios)
    if (auto* px = ItemAs<TPortfolioX>(fi); px && px->GQSettlorIncome)
      sum += ItemPayPartyValByYear(px->GQSettlorIncome, c.YearCalc, Settlor.Settlor->ID);
  return sum;
}

void CalcSettlorsPOWNext(TrustRunContext& c, TPValRec& Rec) {
  auto& list = Rec.TrustSettlors;
  if (list.empty()) return;
  const TBalance& b = *c.md->Balance;
  const std::string trustID = std::to_string(c.PartyID);
  double sumIncome = 0, sumExpenses = 0;
  for (TPValSettlor& s : list) {
    // A record without a settlor looks up its balance values under party 0, and SumListValues
    // gives it 0.
    const std::int32_t p = s.Settlor ? s.Settlor->ID : 0;
    const double income = b.FindVal("SETTLORINCOME_" + trustID, c.YearCalc, p, 0) + s.Y.PI + s.Y.PD + s.Y.CashCG +
                          s.Y.ROC + SumListValues(c, s);
    const double expenses = b.FindVal("SETTLOREXPENSES_" + trustID, c.YearCalc, p, 0);
    sumIncome += income;
    sumExpenses += expenses;
    // This assignment replaces POWNext, so it would wipe out shares that DropDeadSettlors had
    // added earlier for the same record.
    s.POWNext = s.Y.POW + income - expenses;
  }
  const double n = double(list.size());
  const double incomeGap = c.TrustLineValue(anI1, 0) - c.TrustLineValue(anI1_PF_I, 0);
  // Incomes of 30 and 50 against a gap of 100 add 10 to both settlors. Sums above the gap are left
  // alone.
  if (sumIncome < incomeGap)
    for (TPValSettlor& s : list) s.POWNext += (incomeGap - sumIncome) / n;
  const double expenseGap = c.TrustLineValue(anE1, 0) - c.TrustLineValue(anE1_D, 0);
  if (sumExpenses < expenseGap)
    for (TPValSettlor& s : list) s.POWNext -= (expenseGap - sumExpenses) / n;
}

}  // namespace zq
