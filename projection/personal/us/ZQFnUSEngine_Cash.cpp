// The US engine's cash passes: education children first, the automatic pay-down of liabilities
// and tax-free contributions, lump-sum expenses paid from all cash, the non-registered part of
// expenses, the year's cash into the portfolios with the guaranteed-withdrawal deposits, the
// joint portfolio's distribution and cost base, and interest on a negative portfolio.
#include <algorithm>
#include <cmath>
#include <string>

#include "foundation/ZQFnParty.h"
#include "items/core/ZQFnPay.h"
#include "items/loans/ZQFnLSExp.h"
#include "items/plans/ZQFnPortfolio.h"
#include "model/ZQFnCurrent.h"
#include "portfolio/ZQPTTools_Alloc.h"
#include "portfolio/ZQPTTools_Refs.h"
#include "projection/personal/us/ZQFnUSEngine.h"

namespace zq {

void TKXUSEngine::PassEducationFirst() {
  if (!YearPersons) return;
  // Walking the persons by index, each education child's value moves to the front.
  std::vector<std::pair<std::int32_t, double>> vals;
  for (const TAccountVal* v : *YearPersons) vals.emplace_back(v->PeopleID, v->fVal);
  bool moved = false;
  for (std::size_t i = 0; i < vals.size(); ++i) {
    const TParticipant* p = Model->GetParticipantByID(vals[i].first);
    if (!p || p->GetTaxVal(TAX_EDUCATIONAUTOPD) != 1 || !p->IsEducationChild()) continue;
    std::rotate(vals.begin(), vals.begin() + std::ptrdiff_t(i), vals.begin() + std::ptrdiff_t(i) + 1);
    moved = true;
  }
  if (!moved) return;
  YearPersons->Clear();
  for (const auto& [id, v] : vals) YearPersons->Add(id, v);
}

// A couple's joint primary account shares the household's cash between the two: a pass adds back
// what the persons before in the same pass contributed (their cash is already down by it), and no
// more. The contributions of an earlier pass of the year are out of the year's cash ("NR_PT") and
// are not added back, so the count starts again with each pass.
void TKXUSEngine::PassPayDown() {
  for (int iteration = 0; iteration < 2; ++iteration) {
    AlreadyContributed = 0;
    for (std::int32_t id : Persons()) {
      SelectPerson(id);
      if (!CurParticipant) continue;
      Model->CalcLiabilitiesAndTFSAAutoPD(CurYear, iteration, CurParticipant, CurPersonRec->SpouseID,
                                          CurPersonRec->PortfolioGrowthBase, 0, 0, true, true, true, true,
                                          AlreadyContributed);
    }
  }
}

void TKXUSEngine::PassFinalPayDown() {
  AlreadyContributed = 0;
  for (std::int32_t id : Persons()) {
    SelectPerson(id);
    if (!CurParticipant) continue;
    Model->CalcLiabilitiesAndTFSAAutoPD(CurYear, 0, CurParticipant, CurPersonRec->SpouseID,
                                        CurPersonRec->PortfolioGrowthBase, 0, 0, !StochasticRun, false, false,
                                        true, AlreadyContributed);
  }
}

namespace usreturn {

double SurplusToSpend(double Surplus, std::span<const double> Sources) {
  double s = 0;
  for (double v : Sources) s += std::max(0.0, v);
  return std::max(0.0, Surplus - s);
}

}  // namespace usreturn

void TKXUSEngine::PassCash() {
  static const char* const kSources[] = {"I1_INS", "I1_HM",  "I1_CA_S", "I1_PC_S",  "I1_PP",
                                         "I1_RP_S", "I1_SALES", "I1_XA_S", "I1_JP_S", "1048",
                                         "I1_DB",  "AUTOWD", "LUMPSUMM", "-2413",   "-7506"};
  for (std::int32_t id : Persons()) {
    SelectPerson(id);
    TUSPersonRec& r = *CurPersonRec;
    r.HasNonRegPortion = false;
    auto* ls = LSExpenses ? ItemAs<TLSExp>(LSExpenses->Find(CurPersonID)) : nullptr;
    TPay* pay = ls ? ls->AllCashPay(CurYear) : nullptr;
    const auto needCame = [&](std::int32_t y) { return y > 0 && y <= CurYear; };
    const bool needYear = needCame(r.DisabilityNeedYear) || needCame(r.CriticalIllnessNeedYear);
    if (pay) r.HasNonRegPortion = !needYear;
    r.NonRegPortion = r.HasNonRegPortion ? 0 : BV("NR_PT");
    if (DoSpendAllCash && pay) {
      double A = 0;
      if (!needYear) {
        std::vector<double> src;
        for (const char* s : kSources) src.push_back(BV(s));
        // The non-registered part of the expenses is booked as an expense later in the year
        // (PassNonRegPart): it is not surplus to spend (what automatic contributions put in
        // stays spendable).
        const double portion = BV("NR_PT") - BV("NR_PTAUTO");
        A = usreturn::SurplusToSpend(std::max(0.0, CV(anI1) - CV(anE1) - portion), src);
      }
      TFinItem* item = pay->FinItem ? pay->FinItem : ls;
      if (item && item->Entry()) {
        TAccountDate* d =
            Model->Balance->SummOrAddDate(std::to_string(item->Entry()->EntryID), CurYear, CurPersonID, pay->Val() + A);
        if (d) d->AddFinItem(CurPersonID, pay->Val() + A, item->ItemID(), true, -1);
      }
      if (A != 0) Model->Balance->SummOrAdd("E1,E1_LS,E1_LS_GN", CurYear, CurPersonID, A);
    }
  }
}

void TKXUSEngine::PassNonRegPart() {
  J0 = JointPortfolio && JointPortfolioPay ? JointPortfolioPay->NomVal() : 0;
  for (std::int32_t id : Persons()) {
    SelectPerson(id);
    TUSPersonRec& r = *CurPersonRec;
    const double N = BV("NR_PT");
    if (N == 0) continue;
    if (r.HasNonRegPortion) {
      Model->Balance->SummOrAdd("E1_PT", CurYear, CurPersonID, N);
      AddTo(anE1, N);
    } else if (r.JointPortfolio && JointPortfolioPay) {
      JointPortfolioPay->SetNomVal(JointPortfolioPay->NomVal() - N);
      r.PortfolioIncome -= N;
    } else {
      r.PortfolioGrowthBase -= N;
    }
  }
}

void TKXUSEngine::PassCashFlow() {
  for (std::int32_t id : Persons()) {
    SelectPerson(id);
    TUSPersonRec& r = *CurPersonRec;
    double cash = CV(anI1) - CV(anE1);
    Append(anCF, cash);
    cash += BV("SLEST");
    double D = 0;
    if (auto* ap = ItemAs<TPortfolio>(r.AllocPortfolio)) {
      D = ap->GMWPDeposits(CurYear, CurPersonID);
      if (D != 0) {
        D = std::max(0.0, std::min(D, r.PortfolioGrowthBase + cash));
        ap->AdjustGMWPDeposits(CurYear, CurPersonID, D);
      }
    }
    if (r.JointPortfolio && JointPortfolioPay) {
      JointPortfolioPay->SetNomVal(JointPortfolioPay->NomVal() + cash - D);
      r.PortfolioIncome += cash - D;
    } else {
      r.PortfolioGrowthBase += cash - D;
    }
    if (TPortfolio* pf = CurPortfolio()) {
      // The deposits of the person's own account for all its owners; where that account is the
      // one whose deposits were capped and paid above, they are not counted a second time.
      double D2 = pf == ItemAs<TPortfolio>(r.AllocPortfolio) ? 0 : pf->GMWPDeposits(CurYear, -1);
      if (D2 != 0) {
        D2 = std::max(0.0, std::min(D2, r.PortfolioGrowthBase));
        pf->AdjustGMWPDeposits(CurYear, -1, D2);
        if (D2 > 0) r.PortfolioGrowthBase -= D2;
      }
      Set(anPOWNXT, r.PortfolioGrowthBase);
      // An own account's units move by what it holds: an overdraft sells nothing, and a deposit
      // buys units only with what is left after repaying one.
      const double units = r.JointPortfolio && JointPortfolioPay ? cash : UnitsOfFlow(cash, r.PortfolioGrowthBase);
      if (units != 0) pf->AdjustShares(CurYear, units, false, false, -1, false);
    } else {
      Set(anPOWNXT, r.PortfolioGrowthBase);
    }
  }
}

void TKXUSEngine::PassJointDistribution() {
  auto* jp = ItemAs<TPortfolioBaseShares>(JointPortfolio);
  if (!jp || !JointPortfolioPay) return;
  const double delta = UnitsOfFlow(JointPortfolioPay->NomVal() - J0, JointPortfolioPay->NomVal());
  const double gain = delta != 0 ? jp->AdjustShares(CurYear, delta, false, false, -1, false) : 0;
  for (std::int32_t id : Persons()) {
    SelectPerson(id);
    if (!IsPrincipal()) continue;
    if (gain > 0)
      Model->Balance->FindOrAdd("TI1_CGPR")
          ->FindOrAdd(CurYear + 1)
          ->SumVal(CurPersonID, JointPortfolioPay->ShareVal(CurPersonID) * gain / 100);
    CurPersonRec->PortfolioGrowthBase = JointPortfolioPay->PartyNomVal(CurPersonID);
  }
}

void TKXUSEngine::PassJointACB() {
  auto* jp = ItemAs<TPortfolioBaseShares>(JointPortfolio);
  if (!jp || !JointPortfolioPay) return;
  std::string detail;
  const double acb = std::max(0.0, jp->GetACB(detail));
  for (std::int32_t id : Persons()) {
    SelectPerson(id);
    if (!IsPrincipal()) continue;
    Model->Balance->FindOrAdd("PT_ACBALL")
        ->FindOrAdd(CurYear)
        ->SetVal(CurPersonID, BV("PT_ACB") + JointPortfolioPay->ShareVal(CurPersonID) * acb / 100);
  }
  JointPortfolio->SpecProps().SetValue("ACBDtl" + std::to_string(CurYear), detail);
}

void TKXUSEngine::PassChargedInterest() {
  for (std::int32_t id : Persons()) {
    SelectPerson(id);
    TUSPersonRec& r = *CurPersonRec;
    auto* P = ItemAs<TPortfolio>(r.AllocPortfolio);
    TPortfolio* pf = CurPortfolio();
    if (!P || !pf || !pf->ChargedInterest) continue;
    const bool bankKind = P->PA && P->PA->AllocType == PAT_Bnk && !P->IsBankingAccount;
    if (!P->ChargeInterest && !bankKind) continue;
    const double interest = std::abs(std::min(0.0, r.PortfolioGrowthBase)) * P->ChargeInterestPercent / 100;
    TPay* pay = pf->ChargedInterest->PayByYearEx(CurYear);
    pay->SetNomVal(interest);
    pay->Clear();
    if (CurParticipant) pay->AddShare(CurParticipant, 100);
    if (interest > 0) {
      AddTo(anE1, interest);
      if (r.JointPortfolio && JointPortfolioPay) {
        JointPortfolioPay->SetNomVal(JointPortfolioPay->NomVal() - interest);
        r.PortfolioIncome -= interest;
      } else {
        r.PortfolioGrowthBase -= interest;
      }
    }
  }
}

}  // namespace zq
