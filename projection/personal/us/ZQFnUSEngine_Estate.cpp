// The last pass of a year of the US engine: each person's portfolio value goes back to the
// portfolio and the asset accounts, and in the year of a person's death the estate is settled:
// the portfolio passes by will or joint tenancy, the US estate tax, the costs of the estate, the
// spouse's preferential share, support and bequests come off, and the residue goes to the heirs
// as next year's inheritance. Gifts of the residue to charities are noted for the second
// computation of the year.
#include <algorithm>
#include <string>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnParty.h"
#include "items/core/ZQFnPay.h"
#include "items/plans/ZQFnPortfolio.h"
#include "platform/ZQFormat.h"
#include "projection/personal/us/ZQFnUSEngine.h"

namespace zq {

namespace {

std::int32_t USIntSpec(const TFinItem* Will, const char* Name) {
  return std::int32_t(StrToIntDef(Will->SpecProps().Values(Name), 0));
}

}  // namespace

void TKXUSEngine::PassYearEnd() {
  for (std::int32_t id : Persons()) {
    SelectPerson(id);
    TUSPersonRec& r = *CurPersonRec;
    if (TPortfolio* pf = CurPortfolio()) {
      if (r.JointPortfolio && JointPortfolioPay) r.PortfolioGrowthBase = JointPortfolioPay->PartyNomVal(CurPersonID);
      TFinItem* own = pf->GetOwnership();
      if (TPay* pay = own ? own->PayByYear(CurYear) : nullptr) pay->SetNomVal(r.PortfolioGrowthBase);
      pf->CalcTotalsForYear(CurYear);
      if (pf->TotalValue) pf->TotalValue->PayByYearEx(CurYear)->SetNomVal(r.PortfolioGrowthBase);
      if (r.JointPortfolio && CurParticipant) pf->SetIndividualPartForPartyInYear(CurYear, CurParticipant, r.PortfolioIncome);
      Set(anPOWNXT, r.PortfolioGrowthBase);
      PostEntryAccount(own, r.PortfolioGrowthBase, true);
      PostEntryAccount(pf->TotalValue, r.PortfolioGrowthBase, true);
    }
    const double v = r.PortfolioGrowthBase;
    Set(anA1, CV(anA) + v);
    Set(anA1_PF, CV(anA_PF) + v);
    Set(anFA1, CV(anFA) + v);
    Set(anFA1_PF, CV(anFA_PF) + v);
    Set(anNW, CV(anA1) - CV(anL));
    if (CurParticipant && CurParticipant->LifeExpYear() == CurYear) Estate();
  }
}

void TKXUSEngine::Estate() {
  TUSPersonRec& r = *CurPersonRec;
  // A person without a will leaves no distribution; the year runs on.
  TFinItem* will = Model->Balance->EstateWills.Find(CurPersonID);
  if (!will) return;
  const double V = r.PortfolioGrowthBase;
  const bool byWill = will->SpecProps().Values("WILL") == "1";
  TBalance& b = *Model->Balance;
  // 1. the portfolio by will or joint tenancy
  if (!byWill) {
    if (AD[anWILLxS1]) AD[anWILLxS1]->Clear();
    if (AD[anWILLxB1]) AD[anWILLxB1]->Clear();
  } else if (TPortfolio* pf = CurPortfolio()) {
    TFinItem* O = pf->GetOwnership();
    TBenefList* benefs = O ? O->BenefsAct() : nullptr;
    if (benefs)
      for (TBenef* bf : *benefs) {
        if (!bf) continue;
        Append(anAPROB1, CV(anAPROB) + std::max(0.0, V));
        if (bf->Participant != CurParticipant || bf->Count() == 0) continue;
        const bool jt = O->GetIsJTWROS(CurYear);
        AddTo(jt ? anJTWROSxS1 : anWILLxS1, V);
        for (int k = 0; k < bf->Count(); ++k) {
          const TPayer* s = bf->Get(k);
          if (!s->Party) continue;
          b.SummOrAdd("INH", CurYear + 1, s->Party->ID, s->Share * V / 100);
          if (AD[jt ? anJTWROSxB1 : anWILLxB1]) AD[jt ? anJTWROSxB1 : anWILLxB1]->SumVal(s->Party->ID, V * s->Share / 100);
        }
        break;
      }
  }
  // 2. the US estate tax
  Append(anUSEST, Model->USEstateTax(BV("AUS"), CV(anA1), CurYear));
  // 3. executor and trustee
  const std::string exec = will->SpecProps().Values("EXECUTOR");
  double fee = 0;
  if (exec.find('%') != std::string::npos) {
    std::string factor = exec;
    factor.erase(std::remove(factor.begin(), factor.end(), '%'), factor.end());
    const double base = std::max(0.0, CV(anA1) - CV(anESTL));
    fee = StrToFloatDefDot(factor, 0.05) * base;
    if (factor.empty()) fee = 0.05 * base;
  } else {
    fee = USInflateByInflationRate(USIntSpec(will, "EXECUTOR"));
  }
  const double trustee = USInflateByInflationRate(USIntSpec(will, "TRUSTEEVAL"));
  // 4. the residue
  double R = CV(anA1) - CV(anJTWROSxS1) - CV(anWILLxS1) - CV(anPEWILLxS) - BV("A1_LI") - BV("ESTL") - CV(anUSEST) +
             BV("INSEST");
  if (byWill) R -= CV(anPROB);
  R -= USInflateByInflationRate(USIntSpec(will, "FUNERAL")) + USInflateByInflationRate(USIntSpec(will, "LEGAL")) + fee;
  if (byWill) R -= trustee;
  // 5. the spouse's preferential share
  double SP = CV(anSPSPREF);
  if (SP > R) {
    SP = std::max(0.0, R);
    Set(anSPSPREF, SP);
  }
  // 6. support
  double S = USIntSpec(will, "SUPPORT");
  if (will->SpecProps().Values("COLA") == "1") S = USInflateByInflationRate(S);
  // 7.
  const double eqsps = USIntSpec(will, "EQSPS");
  const double R2 = R - SP - eqsps - BV("493") - S - CV(anSBequest);
  // 8. the distribution of the residue
  TBenefList* benefs = will->BenefsAct();
  if (!benefs) return;
  const std::uint8_t myStatus = CurParticipant->TaxStatus(CurYear);
  for (TBenef* bf : *benefs) {
    if (!bf || bf->Participant != CurParticipant || bf->Count() == 0) continue;
    for (int k = 0; k < bf->Count(); ++k) {
      const TPayer* s = bf->Get(k);
      if (!s->Party) continue;
      const TParticipant* heir = Model->GetParticipantByID(s->Party->ID);
      double amount = R2 * s->Share / 100;
      const std::uint8_t hs = heir ? heir->TaxStatus(CurYear) : 0;
      if (heir && hs == myStatus && (myStatus == 1 || myStatus == 2)) amount += eqsps + S;
      if (heir && hs == 1) amount += SP;
      b.SummOrAdd("INH", CurYear + 1, s->Party->ID, amount);
      const std::uint8_t ts = heir ? heir->TaxStatus(-1) : 0;
      if (!RedoRepeating && heir && (heir->fStatus == 20 || (heir->fStatus == 10 && (ts == 107 || ts == 108)))) {
        if (!DeferredGiftRecords.empty()) DeferredGiftRecords += "~";
        DeferredGiftRecords += "TC_CH_F," + std::to_string(CurYear) + "," + std::to_string(CurPersonID) + "," +
                               FloatToStrDot(RoundToDecimals(amount, 0));
      }
    }
    break;
  }
}

}  // namespace zq
