// The portfolio year of a person in the Canadian personal engine: the person's flags and opening
// amounts of the year, and the year of the person's non-registered portfolio (its value at the
// start of the year, the returns by kind, the turnover of its shares, the deemed disposition in
// the year of death, the donated shares and the transfers out).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnDecl.h"
#include "foundation/ZQFnParty.h"
#include "items/core/ZQFnBalance.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/core/ZQFnPay.h"
#include "items/loans/ZQFnEstate.h"
#include "items/loans/ZQFnTaxShelter.h"
#include "items/plans/ZQFnPortfolio.h"
#include "items/plans/ZQFnPortfolioX.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"
#include "portfolio/ZQPTTools_Refs.h"
#include "projection/personal/ZQFnKXEngine.h"
#include "projection/personal/ZQFnPersonYears.h"

namespace zq {

void TKXEngine::SetPartyValueIn(TAccountDate* Date, std::int32_t PeopleID, double Value) {
  if (Date && (Value != 0 || Date->Find(PeopleID))) Date->SetVal(PeopleID, Value);
}

void TKXEngine::AddPartyValueIn(TAccountDate* Date, std::int32_t PeopleID, double Value) {
  if (Date && Value != 0) Date->SumVal(PeopleID, Value);
}

TDateTime TKXEngine::PortfolioGrowthStartDate(TPortfolio* Pf) const {
  const TDateTime jan1 = EncodeDate(CurYear, 1, 1);
  if (!Pf) return jan1;
  if (CurYear == zq::CurYear && GetAllocRefType(Pf->CURHOLD) == PAT_Bnk) Pf->SetStatementDate(CurDate);
  int y = 0, m = 0, d = 0;
  DecodeDate(std::max(jan1, Pf->GetStatementDate()), y, m, d);
  return EncodeDateSafe(CurYear, m, d);
}

double TKXEngine::UntaxedWillShare(bool AllLists) const {
  double untaxed = 0;
  auto* will = ItemAs<TEstate>(Model->Balance->EstateWills.Find(CurPersonID));
  TBenefList* lists = will ? will->GetBenefsAct() : nullptr;
  if (!lists) return 0;
  for (int i = 0; i < lists->Count(); ++i) {
    const TBenef* b = lists->Get(i);
    if (!b || b->Participant != CurParticipant) continue;
    for (int k = 0; k < b->Count(); ++k) {
      const TPayer* y = b->Get(k);
      if (!y || !y->Party) continue;
      int percent = 100;
      bool fixed = false;
      const bool taxed = GetTransferTaxShare(CurParticipant, y->Party, will, CurYear, percent, fixed);
      if (!taxed || percent == 0) untaxed += y->Share;
    }
    if (!AllLists) break;
  }
  return untaxed;
}

bool TKXEngine::LastProjectedValue(std::int32_t PeopleID, double& Value) const {
  return LastValueOfPerson(Acc(kaPF2321), YearIndex, CurYear, PeopleID, Value);
}

int TKXEngine::JointHoldingEndIndex() const {
  if (!JointPortfolioItem || !JointPortfolioItem->Ownership) return 0;
  return JointHoldingEnd(*Model, DrivingAccount);
}

double TKXEngine::JointShareToday(std::int32_t PeopleID) const {
  if (!JointPortfolioItem) return 0;
  return JointShareOfToday(*Model, DrivingAccount, JointHoldingEndIndex(), PeopleID, JointPortfolioItem->fValue);
}

double TKXEngine::OpenJointShareToday() {
  const double share = JointShareToday(CurPersonID);
  if (share != 0)
    if (auto* shares = ItemAs<TPortfolioBaseShares>(CurPersonRec->PortfolioItem))
      shares->AdjustShares(CurYear, share, false, false, -1, false);
  return share;
}

void TKXEngine::PortfolioOpeningTransfers() {
  const std::int32_t id = CurPersonID;
  auto set = [this, id](TKXAcc Slot, double v) { SetPartyValueIn(AD(Slot), id, v); };
  auto add = [this, id](TKXAcc Slot, double v) { AddPartyValueIn(AD(Slot), id, v); };
  auto balance = [this](const char* Name) { return CurPartyBalanceValue(Name, false); };
  set(kaE1_CA, CurPartyValueIn(AD(kaE_CA)));
  set(kaE1, CurPartyValueIn(AD(kaE)));
  set(kaI1, CurPartyValueIn(AD(kaI)));
  set(kaI1_PTC, 0);
  set(kaI1_FTC, 0);
  add(kaE1_LS, balance("E_LS"));
  add(kaE1_LS_GN, balance("E_LS_GN"));
  add(kaE1_LS_DN, balance("E_LS_DN"));
  set(kaI1_FM, balance("I_FM"));
  if (CurYear == zq::CurYear) {
    add(kaI1_RFND, balance("I_RFND"));
    add(kaI1_RFND_TR, balance("I_RFND_TR"));
  }
}

void TKXEngine::PortfolioYearForPerson() {
  TKXPersonRec* rec = CurPersonRec;
  TParticipant* p = CurParticipant;
  const std::int32_t id = CurPersonID;
  PortfolioReturnCG = PortfolioInterest = PortfolioDividends = PortfolioForeignDividends = 0;
  PortfolioGrowth = PortfolioPMF = PortfolioROC = AllocationFees = 0;
  TurnoverCG = RealizedGains = CGIncome = DonatedSharesValue = 0;
  YearFraction = 1;
  PortfolioGrowthStart = EncodeDate(CurYear, 1, 1);
  const bool firstYear = CurYear == zq::CurYear;

  // Flags and opening amounts.
  if (p) {
    p->WriteT1Taxes = !p->DoNotCalculateT1TaxesForYear(CurYear);
    FindSpouseRecord(p, rec);
  }
  if (rec->JointPortfolio && JointPortfolioPay) rec->PortfolioIncome = JointPortfolioPay->NomVal() / 2;
  PortfolioOpeningTransfers();
  CurTaxStatus = p ? p->TaxStatus(CurYear) : 0;
  if (CurTaxStatus >= 1 && CurTaxStatus <= 4) {
    if (HouseholdTaxStatus == -1) HouseholdTaxStatus = CurTaxStatus;
    else if (HouseholdTaxStatus != CurTaxStatus) HouseholdTaxStatus = -2;
  }
  rec->IncomeGE = CurPartyValueIn(AD(kaTI1_GE));
  rec->IncomeNE = CurPartyValueIn(AD(kaTI1_NE));

  // A person of the year whose portfolio is not in the balance has no portfolio year: no value,
  // no returns and no transfers; the rest of the year runs for the person.
  TPortfolio* pf = rec->AllocPortfolio;
  rec->InheritedAmount = 0;
  rec->InheritedACB = 0;
  if (pf && rec->PortfolioItem) {
    const std::string alloc = pf->GetAllocationStr(CurYear, zq::CurYear);

    // The value at the start of the year.
    if (YearIndex > 0) {
      WorkValue = CurPartyValueIn(AD(kaINH));
      rec->InheritedAmount = WorkValue;
      rec->InheritedACB = CurPartyValueIn(AD(kaINHACB));
      if (WorkValue > 0) {
        Model->Balance->SummOrAdd("I1_DW", CurYear, id, WorkValue);
        AddPartyValueIn(AD(kaI1), id, WorkValue);
      } else if (WorkValue < 0) {
        Model->Balance->SummOrAdd("E1_DW", CurYear, id, -WorkValue);
        AddPartyValueIn(AD(kaE1), id, -WorkValue);
      }
      // The value the person's last year projected left; the account's value today when no
      // earlier year projected the person (the cash waited in it), with the person's part of the
      // joint main account's value today where the joint holding ended in the first year.
      double opening = 0;
      if (!LastProjectedValue(id, opening)) {
        opening = rec->PortfolioItem->fValue + OpenJointShareToday();
        if (pf->ConvertOnImport) opening = pf->ConvertValueFromUS(alloc, opening);
      }
      rec->PortfolioValue = WorkValue + opening;
    } else {
      if (rec->JointPortfolio)
        rec->PortfolioValue = rec->JointPortfolio->Ownership
                                  ? rec->JointPortfolio->Ownership->PayValByYearParty(CurYear, id, true)
                                  : 0;
      else
        rec->PortfolioValue = rec->PortfolioItem->fValue + OpenJointShareToday();
      if (pf->ConvertOnImport) rec->PortfolioValue = pf->ConvertValueFromUS(alloc, rec->PortfolioValue);
    }
    const double V = rec->PortfolioValue;

    // The returns of the year.
    double ir = 0, dr = 0, fdr = 0, cgr = 0, nav = 0, roc = 0, fees = 0;
    GetAllocRefReturns(alloc, ir, dr, fdr, cgr, nav, roc, fees, CurYear);
    if (GetAllocRefType(alloc) == PAT_Basic && pf->CGOverTime && pf->CGOverTime->Find(CurYear))
      nav = pf->CGOverTime->GetVal(CurYear);
    fees = GetAllocRefFees(nullptr, alloc);
    rec->PortfolioGrowthBase = V;
    if (!(V <= 0)) {
      PortfolioReturnCG = V * cgr / 100;
      PortfolioInterest = V * ir / 100;
      PortfolioDividends = V * dr / 100;
      PortfolioForeignDividends = V * fdr / 100;
      PortfolioGrowth = V * nav / 100;
      PortfolioPMF = V * CurPartyValueIn(AD(kaPMF)) / 100;
      PortfolioROC = V * roc / 100;
      AllocationFees = V * fees / 100;
    }
    rec->PortfolioFees = PortfolioPMF;
    rec->PortfolioInterestPart1 = PortfolioInterest;
    rec->PortfolioInterestPart2 = PortfolioForeignDividends;

    // The part of the year the portfolio grows.
    TDateTime start = PortfolioGrowthStartDate(pf);
    if (firstYear && p) {
      double first = 1, lastPart = 1;
      GetYearFractions(first, lastPart, start, p->LifeExp);
      YearFraction = first;
    }

    // The turnover of the shares realises gains; the growth keeps what they do not take.
    double turnover = 0;
    RealizedGains = pf->TurnOverShares(CurYear, V - rec->InheritedAmount, 0, YearFraction, turnover, 1, true, 1);
    TurnoverCG = std::min(turnover, pf->GetSharesTurnOverRate() * PortfolioGrowth);
    RealizedGains += PortfolioReturnCG;
    CGIncome = std::max(0.0, PortfolioReturnCG + TurnoverCG);
    PortfolioGrowth -= TurnoverCG;

    // The first year grows from the statement date, or from today when the plan starts on
    // 1 January.
    if (firstYear) {
      if (TDateTime(CurDate) == EncodeDate(zq::CurYear, 1, 1)) start = CurDate;
      PortfolioGrowth = ProrateFromMonth(start, PortfolioGrowth);
      AllocationFees = ProrateFromMonth(start, AllocationFees);
      if (pf->lSpecProps) pf->SpecProps().SetValue("NOWVAL", FloatToStrDot(V));
    }
    PortfolioGrowthStart = start;

    const double netGrowth = std::max(0.0, PortfolioGrowth - AllocationFees);
    if (rec->JointPortfolio && JointPortfolioPay) {
      JointPortfolioPay->SetNomVal(JointPortfolioPay->NomVal() + netGrowth);
      rec->PortfolioIncome += netGrowth;
    }
    rec->PortfolioGrowthBase = V + netGrowth;
    SetPartyValueIn(AD(kaPOWNXTTSH), id, rec->PortfolioGrowthBase);

    // Everything counts as sold at death, but for the shares that pass without tax.
    if (p && p->LifeExpYear() == CurYear) {
      const double taxedPercent = std::max(0.0, 100 - UntaxedWillShare(false));
      RealizedGains += pf->GetCGFromUnrealizedGains(taxedPercent, rec->PortfolioGrowthBase);
    }

    DonatedSharesOfYear(pf);
    PortfolioTransfersOut(pf);
  } else if (firstYear && TDateTime(CurDate) == EncodeDate(zq::CurYear, 1, 1)) {
    PortfolioGrowthStart = CurDate;
  }

  // Gains passed at death through the will are taxed for the shares that do not roll over.
  const double passed = CurPartyValueIn(AD(kaTI_CGLE));
  if (!(passed <= 0)) {
    const double taxed = std::max(0.0, 100 - UntaxedWillShare(true));
    SetPartyValueIn(AD(kaTI1_CGLE), id, passed * taxed / 100);
  }
}

void TKXEngine::DonatedSharesOfYear(TPortfolio* Pf) {
  TKXPersonRec* rec = CurPersonRec;
  const std::int32_t id = CurPersonID;
  WorkValue = 0;
  auto* don = DonatedShares ? ItemAs<TDonShares>(DonatedShares->Find(id)) : nullptr;
  const TPay* pay = don && don->FromDefPort() ? don->PayByYear(CurYear) : nullptr;
  if (!pay) return;
  const double value = pay->Val();
  const double V = rec->PortfolioValue;
  if (value <= V || !Pf->IsBankingAccount || !rec->TransferPortfolio) {
    WorkValue = value;
  } else {
    // A banking account gives what it holds and the excess-cash portfolio the rest, as far as
    // that portfolio's value and automatic withdrawal of the year reach.
    double excess = 0;
    const TFinItem* xp = rec->TransferPortfolio;
    if (xp->Ownership)
      if (const TPay* op = xp->Ownership->PayByYear(CurYear)) excess += op->Val();
    if (const auto* full = ItemAs<TPortfolioX>(xp); full && full->WithdrawAutoWD)
      if (const TPay* wp = full->WithdrawAutoWD->PayByYear(CurYear)) excess += wp->Val();
    WorkValue = V + std::min(value - V, excess);
  }
  double gain = 0;
  if (Pf->PA) Pf->ChangeAllocation(TDonShares::GetDtlAlloc(pay), WorkValue, gain, V);
  for (TKXAcc slot : {kaE1, kaE1_LS, kaE1_LS_DN}) AddPartyValueIn(AD(slot), id, WorkValue);
  if (don->Expense && don->Expense->Entry()) {
    TAccountDate* d =
        Model->Balance->FindOrAdd(std::to_string(don->Expense->Entry()->EntryID))->FindOrAdd(CurYear);
    d->SumVal(id, WorkValue);
    d->AddFinItem(id, WorkValue, don->Expense->ItemID(), true, -1);
  }
  SetPartyValueIn(AD(kaTC_CH5), id, WorkValue);
  DonatedSharesValue = WorkValue;
  WorkValue = 0;
}

void TKXEngine::PortfolioTransfersOut(TPortfolio* Pf) {
  TKXPersonRec* rec = CurPersonRec;
  auto* item = ItemAs<TPortfolio>(rec->PortfolioItem);
  if (!item) return;
  TFinItemList* outs = item->TransOut();
  if (!outs) return;
  // The receiver named by the portfolio: a charitable trust receives a gift.
  const TParticipant* receiver = nullptr;
  if (Pf->lSpecProps)
    receiver = Model->GetParticipantByID(StrToIntDef(Pf->SpecProps().Values("TransOutIID"), 0));
  const bool charitable =
      receiver && (receiver->TaxStatus(-1) == 107 || receiver->TaxStatus(-1) == 108);
  for (TFinItem* out : *outs) {
    if (!out || !out->Entry() || out->Entry()->EntryID == 6089) continue;
    TPay* pay = out->PayByYear(CurYear);
    if (!pay) continue;
    // Never more than the portfolio holds after the donations; a pay more than 1 above that is
    // brought down to it.
    const double amount = std::min(pay->NomVal(), rec->PortfolioValue - DonatedSharesValue);
    if (std::fabs(amount - pay->NomVal()) > 1) pay->SetNomVal(std::max(0.0, amount));
    if (amount <= 0) continue;
    rec->PortfolioGrowthBase -= amount;
    WorkValue2 = item->AdjustShares(CurYear, -amount, false, false, -1, false);
    RealizedGains += WorkValue2;
    if (charitable) {
      Model->Balance->SummOrAdd("TC_CH5_F", CurYear, CurPersonID, amount);
      Model->Balance->SummOrAdd("TC_CH5_FPR", CurYear, CurPersonID, amount);
      Model->Balance->SummOrAdd("CG_CH", CurYear, CurPersonID, WorkValue2);
    }
  }
}

}  // namespace zq
