// Cash settlement of the Canadian personal engine: the year's surplus or shortfall of each person
// (income "I1" less expenses "E1") goes into or out of the person's non-registered portfolio, the
// household's cash account. On the way the automatic pay-downs and contributions take their cash,
// an all-cash lifestyle expense spends what is left over, the guaranteed-withdrawal deposits are
// held to the cash there is, inheritances enter at their cost base and a negative balance is
// charged interest. The year ends with each portfolio's value, its cost base and the household's
// asset, liability and net-worth accounts; the estate of a person dying in the year follows.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>

#include "foundation/ZQFnDecl_AlcCls.h"
#include "foundation/ZQFnParty.h"
#include "items/core/ZQFnBalance.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/core/ZQFnPay.h"
#include "items/core/ZQFnPayRoutines.h"
#include "items/loans/ZQFnLSExp.h"
#include "items/plans/ZQFnPortfolio.h"
#include "items/plans/ZQFnPortfolioX.h"
#include "model/ZQFnModelData.h"
#include "portfolio/ZQPTTools_Alloc.h"
#include "projection/personal/ZQFnKXEngine.h"

namespace zq {

namespace {

// As in the two helpers after it, a null date means the posting is dropped, so an account slot
// without a date for the year needs no test at the call.
void CashAddIn(TAccountDate* Date, std::int32_t PeopleID, double Value) {
  if (Date) Date->Add(PeopleID, Value);
}

void CashSumIn(TAccountDate* Date, std::int32_t PeopleID, double Value) {
  if (Date) Date->SumVal(PeopleID, Value);
}

void CashSetIn(TAccountDate* Date, std::int32_t PeopleID, double Value) {
  if (Date) Date->SetVal(PeopleID, Value);
}

// The ownership child of a portfolio: the account's own answer for a share-holding account.
TFinItem* CashOwnershipOf(TFinItem* Item) {
  if (!Item) return nullptr;
  if (auto* s = ItemAs<TPortfolioBaseShares>(Item)) return s->GetOwnership();
  return Item->Ownership;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The person of the year

void TKXEngine::SelectYearPerson(int Index) {
  // The methods for one person read these members instead of taking arguments, so this must run
  // first in every loop over the year's persons. The ID is set before the lookups that use it. The
  // participant can come back null, which is why later steps test it.
  CurPersonID = YearPersonID(Index);
  CurParticipant = Model->GetParticipantByID(CurPersonID);
  CurPersonRec = GetPersonRecord(CurPersonID, true);
  SetResidenceAndSpouse();
}

TPay* TKXEngine::AllCashPayOfPerson() const {
  // A null result means there is no all-cash expense this year, whether the list, the person's
  // item or the year's pay is absent.
  if (!LSExpenses) return nullptr;
  auto* ls = ItemAs<TLSExp>(LSExpenses->Find(CurPersonID));
  return ls ? ls->AllCashPay(CurYear) : nullptr;
}

bool TKXEngine::NeedAnalysisReached() const {
  const TKXPersonRec* R = CurPersonRec;
  // Years below 1 count as not set. A need year of 2030 is reached in 2030 and stays reached in
  // every later year.
  const auto reached = [this](std::int32_t y) { return y >= 1 && y <= CurYear; };
  return reached(R->DisabilityNeedYear) || reached(R->CriticalIllnessNeedYear);
}

void TKXEngine::CashPreparationsForPerson() {
  TKXPersonRec* R = CurPersonRec;
  // This must be settled before RunCashSettlement, whose steps read HasNonRegPortion without
  // setting it. An all-cash expense forces the portion to 0, but no longer does so once a need
  // year is reached.
  R->HasNonRegPortion = AllCashPayOfPerson() != nullptr && !NeedAnalysisReached();
  R->NonRegPortion = R->HasNonRegPortion ? 0 : CurPartyBalanceValue("NR_PT", false);
}

// ---------------------------------------------------------------------------------------------
// Pay-downs and the all-cash expense

void TKXEngine::CashPayDowns(std::int32_t Time, bool Final) {
  for (int i = 0; i < YearPersons->Count(); ++i) {
    SelectYearPerson(i);
    TKXPersonRec* R = CurPersonRec;
    // A person without a participant is left out, since the call below works on the participant.
    if (!CurParticipant) continue;
    // The first calls pay liabilities within the limits; the last one makes the contributions
    // from the cash left, unless output is off.
    Model->CalcLiabilitiesAndTFSAAutoPD(CurYear, Time, CurParticipant, R->SpouseID,
                                        R->PortfolioGrowthBase, R->InheritedAmount, R->InheritedACB,
                                        /*CalcContribCash=*/Final && !StochasticRun,
                                        /*CalcLiab=*/!Final, /*CalcLimitPays=*/!Final,
                                        /*ExcludeAlreadyContributed=*/true,
                                        AlreadyContributedInThisIteration);
  }
}

double TKXEngine::NonSpendableInflows() const {
  const auto bv = [this](const char* Account) { return CurPartyBalanceValue(Account, false); };
  // Each difference is floored on its own, so a cost above its receipt cannot eat into another
  // one: I1_HM of 300 against E1_H_P of 350 counts as 0, not as -50.
  const auto pos = [](double v) { return std::max(0.0, v); };
  double insurance = pos(bv("I1_INS") - bv("INS_LT"));
  // In the year of a life-needs calculation, the trial amount transferred to the portfolio is also
  // taken off the insurance, again not below zero.
  if (Model->DoingLifeNeeds.Act && Model->DoingLifeNeeds.Year == CurYear && CurParticipant)
    insurance = pos(insurance - CurParticipant->LifeInsuranceNeedsTryValTransferredToPortfolio);
  double X = insurance + pos(bv("I1_HM") - bv("E1_H_P")) + pos(bv("I1_SALES") - bv("I1SALESECINC")) +
             pos(bv("I1_DB") - bv("I1DBECINC"));
  for (const char* a : {"I1_CA_S", "I1_PC_S", "I1_PP", "I1_RP_S", "I1_XA_S", "I1_JP_S", "1048", "AUTOWD",
                        "LUMPSUMM", "-2413", "-7506"})
    X += pos(bv(a));
  // PREPM lowers the total of all these receipts, and the result never falls below zero.
  return pos(X - pos(bv("PREPM")));
}

void TKXEngine::SpendAllCashForPerson() {
  TKXPersonRec* R = CurPersonRec;
  const bool autoWDPass = AutoWDYearArg == -1 || NeedLiabCalcArg ||
                          (Model->DoingAutoWD.Act && Model->DoingAutoWD.FirstCalcForYear);
  if (autoWDPass && Model->DoingAutoAS.Act && CurParticipant)
    Model->CorrectAutoNonRegPortContibForQuickPlanForYear(CurYear, CurParticipant,
                                                          R->PortfolioGrowthBase - R->NonRegPortion);
  // The portion is read again after the correction above, so that a changed NR_PT is the one used
  // from here on.
  R->NonRegPortion = R->HasNonRegPortion ? 0 : CurPartyBalanceValue("NR_PT", false);

  TPay* pay = SpendAllCashArg ? AllCashPayOfPerson() : nullptr;
  if (!pay) return;
  double cash = 0;
  // Once a need year is reached the extra cash stays 0, but the postings below still run and show
  // the regular pay alone.
  if (!NeedAnalysisReached()) {
    // Only the part of NR_PT not covered by NR_PTAUTO is held back. With income 100, expenses 70,
    // NR_PT 15 and NR_PTAUTO 5, the portion is 10 and the cash 20.
    const double portion = CurPartyBalanceValue("NR_PT", false) - CurPartyBalanceValue("NR_PTAUTO", false);
    cash = std::max(0.0, CurPartyValueIn(AD(kaI1)) - CurPartyValueIn(AD(kaE1)) - portion);
  }
  // Receipts that are not for spending come off next: with 8 of them, 20 of cash becomes 12.
  cash = std::max(0.0, cash - NonSpendableInflows());
  if (R->JointPortfolio && CurParticipant && CurParticipant->fStatus == 1 && R->SpouseID > 0) {
    const TBalance& b = *Model->Balance;
    const double spouseCash = b.FindVal("I1", CurYear, R->SpouseID, 0) - b.FindVal("E1", CurYear, R->SpouseID, 0);
    // In a joint portfolio a spouse's shortfall lowers the cash, but a surplus never raises it:
    // cash of 20 becomes 15 at -5 and stays 20 at +30.
    cash = std::max(0.0, cash + std::min(0.0, spouseCash));
  }
  TFinItem* item = pay->FinItem;
  if (item && item->Entry()) {
    // The entry shows the regular pay and the extra cash together, while the E1 accounts at the
    // end receive only the extra cash.
    const double v = pay->Val() + cash;
    if (TAccountDate* d = Model->Balance->SummOrAddDate(std::to_string(item->Entry()->EntryID), CurYear, CurPersonID, 0)) {
      d->SetVal(CurPersonID, v);
      d->AddFinItem(CurPersonID, v, item->ItemID(), false, -1);
    }
  }
  Model->Balance->SummOrAdd("E1,E1_LS,E1_LS_GN", CurYear, CurPersonID, cash);
}

// ---------------------------------------------------------------------------------------------
// The cash into the portfolios

void TKXEngine::NonRegPortionForPerson() {
  TKXPersonRec* R = CurPersonRec;
  const double v = CurPartyBalanceValue("NR_PT", false);
  // With an all-cash expense the contribution is booked as an expense, which lowers the net cash
  // computed later. Otherwise it leaves the joint pay or the person's own portfolio directly.
  // Because E1 may change here, this step has to precede NetCashForPerson.
  if (R->HasNonRegPortion) {
    Model->Balance->SummOrAdd("E1_PT", CurYear, CurPersonID, v);
    CashSumIn(AD(kaE1), CurPersonID, v);
  } else if (R->JointPortfolio && JointPortfolioPay) {
    JointPortfolioPay->SetNomVal(JointPortfolioPay->NomVal() - v);
    R->PortfolioIncome -= v;
  } else {
    R->PortfolioGrowthBase -= v;
  }
}

void TKXEngine::NetCashForPerson() {
  TKXPersonRec* R = CurPersonRec;
  TParticipant* P = CurParticipant;
  const double net = CurPartyValueIn(AD(kaI1)) - CurPartyValueIn(AD(kaE1));
  CashAddIn(AD(kaCF), CurPersonID, net);
  double F = net;
  // SLEST is left out only while automatic withdrawals are computed, in the life expectancy year
  // of a participant marked as still alive in it.
  const bool aliveAtDeathYear = Model->DoingAutoWD.Act && P && P->LifeExpYear() == CurYear && P->StilAliveInLifeExpYear;
  if (!aliveAtDeathYear) F += CurPartyBalanceValue("SLEST", false);
  TPortfolio* alloc = R->AllocPortfolio;
  if (alloc) F += alloc->GMWPWithdrawal(CurYear, CurPersonID);

  // The deposits into the guaranteed product never take more than the cash there is: the
  // transfers that feed a banking account, else the portfolio with the year's cash.
  double G = alloc ? alloc->GMWPDeposits(CurYear, CurPersonID) : 0;
  if (G != 0) {
    // The room is the balance after this year's cash. For a banking account fed by a transfer
    // portfolio it is replaced below by what that portfolio pays over.
    double room = R->PortfolioGrowthBase + F;
    const auto* own = ItemAs<TPortfolio>(R->PortfolioItem);
    if (own && own->IsBankingAccount && R->TransferPortfolio) {
      room = ItemPayValByYear(R->TransferPortfolio->Ownership, CurYear);
      if (const auto* x = ItemAs<TPortfolioX>(R->TransferPortfolio))
        room += ItemPayValByYear(x->WithdrawAutoWD, CurYear);
    }
    // A deposit of 100 with room for 60 is cut to 60, and negative room gives 0. The cut amount is
    // written back so that the product and the portfolio book the same deposit.
    G = std::max(0.0, std::min(G, room));
    alloc->AdjustGMWPDeposits(CurYear, CurPersonID, G);
  }

  const bool joint = R->JointPortfolio && JointPortfolioPay;
  const double quick = Model->isQuickPlan ? CurPartyBalanceValue("OP_TI", false) : 0;
  // The joint pay carries the household's balance, and PortfolioIncome keeps this person's own
  // part of the movement for the year-end split.
  if (joint) {
    JointPortfolioPay->SetNomVal(JointPortfolioPay->NomVal() + F - G + quick);
    R->PortfolioIncome += F - G + quick;
  } else {
    R->PortfolioGrowthBase += F - R->InheritedAmount - G + quick;
  }

  auto* shares = ItemAs<TPortfolioBaseShares>(R->PortfolioItem);
  R->InheritedToPortfolio = 0;
  if (R->InheritedAmount > 0) {
    // The contribution is met from the inheritance first, and the rest enters with its proportion
    // of the cost base. For an inheritance of 100 with a base of 50 and NR_PT of 20, 80 enters at
    // a base of 40.
    R->InheritedToPortfolio = std::max(0.0, R->InheritedAmount - CurPartyBalanceValue("NR_PT", false));
    if (R->InheritedToPortfolio > 0 && shares)
      shares->AdjustShares(CurYear, R->InheritedToPortfolio, false, false,
                           R->InheritedACB * R->InheritedToPortfolio / R->InheritedAmount, false);
  }
  // The share trade must leave out what was handled elsewhere: the contribution portion, and the
  // inheritance already entered above at its own cost.
  double W = F - R->NonRegPortion;
  if (R->InheritedAmount > 0) W -= R->InheritedToPortfolio;
  // A joint flow is not converted here, because JointPortfolioCash trades the whole household's
  // movement in one step.
  if (!joint) W = UnitsOfFlow(W, R->PortfolioGrowthBase);
  if (shares && W != 0) {
    // A sale's realised gain is taxed in the next year's return.
    const double gain = shares->AdjustShares(CurYear, W, false, false, -1, false);
    if (gain > 0 && Acc(kaTI1_CGPR)) Acc(kaTI1_CGPR)->FindOrAdd(CurYear + 1)->SumVal(CurPersonID, gain);
  }
}

void TKXEngine::JointPortfolioCash() {
  auto* joint = ItemAs<TPortfolioBaseShares>(JointPortfolio);
  if (!JointPortfolio || !JointPortfolioPay) return;
  // The flow is the change in the joint pay since the pass noted its start: 1000 then and 1200 now
  // gives 200 before conversion to units.
  const double J = UnitsOfFlow(JointPortfolioPay->NomVal() - JointPayStart, JointPortfolioPay->NomVal());
  const double gain = joint && J != 0 ? joint->AdjustShares(CurYear, J, false, false, -1, false) : 0;
  double inherited = 0, inheritedACB = 0;
  for (int i = 0; i < YearPersons->Count(); ++i) {
    SelectYearPerson(i);
    if (!CurParticipant || CurParticipant->fStatus != 1) continue;
    TKXPersonRec* R = CurPersonRec;
    inherited += R->InheritedToPortfolio;
    // The test on the inherited amount also keeps the division from running on zero.
    if (R->InheritedAmount > 0) inheritedACB += R->InheritedACB * R->InheritedToPortfolio / R->InheritedAmount;
    // The gain is divided by ownership percentage and goes into next year's account: a gain of 500
    // at a share of 60 posts 300.
    if (gain > 0 && Acc(kaTI1_CGPR))
      Acc(kaTI1_CGPR)->FindOrAdd(CurYear + 1)->SumVal(CurPersonID, gain * JointPortfolioPay->ShareVal(CurPersonID) / 100);
    R->PortfolioGrowthBase = JointPortfolioPay->PartyNomVal(CurPersonID);
  }
  if (inherited > 0 && joint) joint->AdjustShares(CurYear, inherited, false, false, inheritedACB, false);
  if (!joint) return;
  std::string detail;
  // The cost base is read only after both trades, so it includes the year's cash flow and the
  // inheritances.
  const double acb = std::max(0.0, joint->GetACB(detail));
  for (int i = 0; i < YearPersons->Count(); ++i) {
    SelectYearPerson(i);
    if (!CurParticipant || CurParticipant->fStatus != 1) continue;
    SetCurPartyBalanceValue("PT_ACBALL", CurPartyBalanceValue("PT_ACB", false) +
                                             JointPortfolioPay->ShareVal(CurPersonID) * acb / 100);
  }
  if (JointPortfolio->lSpecProps) JointPortfolio->SpecProps().SetValue("ACBDtl" + std::to_string(CurYear), detail);
}

void TKXEngine::ChargedInterestForPerson() {
  TKXPersonRec* R = CurPersonRec;
  const TPortfolio* alloc = R->AllocPortfolio;
  auto* pf = ItemAs<TPortfolio>(R->PortfolioItem);
  if (!alloc || !pf || !pf->ChargedInterest) return;
  // Interest is charged when the account asks for it, or when its allocation is of the bank type
  // and it is not itself a banking account.
  const bool bankAllocation = alloc->PA && alloc->PA->AllocType == PAT_Bnk && !alloc->IsBankingAccount;
  if (!alloc->ChargeInterest && !bankAllocation) return;
  // Only a negative balance bears interest: -2000 at 5 percent gives 100, and a positive balance
  // gives 0.
  const double interest = std::abs(std::min(0.0, R->PortfolioGrowthBase)) * alloc->ChargeInterestPercent / 100;
  // The pay is written even when the interest is 0, so a value left by an earlier calculation of
  // the year does not survive.
  if (TPay* pay = pf->ChargedInterest->PayByYearEx(CurYear)) {
    pay->SetNomVal(interest);
    pay->Clear();
    if (CurParticipant) pay->AddShare(CurParticipant, 100);
  }
  if (!(interest > 0)) return;
  // The interest counts as an expense and also leaves the portfolio, because the net cash was
  // already moved before this step.
  CashSumIn(AD(kaE1), CurPersonID, interest);
  if (R->JointPortfolio && JointPortfolioPay) {
    JointPortfolioPay->SetNomVal(JointPortfolioPay->NomVal() - interest);
    R->PortfolioIncome -= interest;
  } else {
    R->PortfolioGrowthBase -= interest;
  }
}

// ---------------------------------------------------------------------------------------------
// The year-end postings

std::pair<double, double> TKXEngine::CreditLimitSplit(double V, double Limit) {
  // The two parts always add up to V. With a limit of 1000, -1500 splits into -1000 and -500,
  // while -800 stays whole. A limit of 0 or less means no split.
  if (Limit > 0 && V < -Limit) return {-Limit, V + Limit};
  return {V, 0};
}

void TKXEngine::YearEndPostingsForPerson(const TKXPassStandIn& StandIn) {
  TKXPersonRec* R = CurPersonRec;
  const bool joint = R->JointPortfolio && JointPortfolioPay;
  // The person's value is taken from the joint pay again, since interest charged for either holder
  // has changed it after JointPortfolioCash.
  if (joint) R->PortfolioGrowthBase = JointPortfolioPay->PartyNomVal(CurPersonID);
  const double V = R->PortfolioGrowthBase;
  TFinItem* item = R->PortfolioItem;
  auto* pf = ItemAs<TPortfolio>(item);
  TFinItem* own = CashOwnershipOf(item);
  if (TPay* pay = own ? own->PayByYear(CurYear) : nullptr) pay->SetNomVal(V);
  if (pf) {
    pf->CalcTotalsForYear(CurYear);
    if (pf->TotalValue)
      if (TPay* pay = pf->TotalValue->PayByYearEx(CurYear)) pay->SetNomVal(V);
    if (joint && CurParticipant) pf->SetIndividualPartForPartyInYear(CurYear, CurParticipant, R->PortfolioIncome);
  }
  CashSetIn(AD(kaPF2321), CurPersonID, V);

  const auto postEntry = [this](TFinItem* Child, double Value) {
    if (!Child || !Child->Entry()) return;
    // The account is named by the entry's number. The value is stored both as the person's total
    // and under the item it came from.
    TAccountDate* d = Model->Balance->FindOrAdd(std::to_string(Child->Entry()->EntryID))->FindOrAdd(CurYear);
    d->SetVal(CurPersonID, Value);
    d->AddFinItem(CurPersonID, Value, Child->ItemID(), false, -1);
  };
  postEntry(own, V);
  if (pf) {
    postEntry(pf->TotalValue, V);
    postEntry(pf->TotalValuePos, std::max(0.0, V));
    // The negative part is posted as a positive amount: a balance of -300 gives a total of -300, a
    // positive part of 0 and a negative part of 300.
    postEntry(pf->TotalValueNeg, std::abs(std::min(0.0, V)));
  }

  const double positive = std::max(0.0, V), negative = std::abs(std::min(0.0, V));
  // The asset accounts take only a positive balance, while the FA1 accounts take it with its sign.
  // An overdrawn balance enters the liability accounts as a positive amount instead.
  CashAddIn(AD(kaA1), CurPersonID, CurPartyValueIn(AD(kaA)) + positive);
  CashAddIn(AD(kaA1_PF), CurPersonID, CurPartyValueIn(AD(kaA_PF)) + positive);
  CashAddIn(AD(kaFA1), CurPersonID, CurPartyValueIn(AD(kaFA)) + V);
  CashAddIn(AD(kaFA1_PF), CurPersonID, CurPartyValueIn(AD(kaFA_PF)) + V);
  const auto [withinLimit, beyondLimit] = CreditLimitSplit(V, R->CreditLimitShare);
  CashAddIn(AD(kaFA1MBA), CurPersonID, withinLimit);
  CashAddIn(AD(kaFA1MBAL), CurPersonID, beyondLimit);
  for (TKXAcc s : {kaL, kaL_PF, kaLPF}) CashSumIn(AD(s), CurPersonID, negative);

  // For a joint portfolio the cost base was already divided among the holders in
  // JointPortfolioCash.
  if (!R->JointPortfolio)
    if (auto* shares = ItemAs<TPortfolioBaseShares>(item)) {
      std::string detail;
      SetCurPartyBalanceValue("PT_ACBALL", CurPartyBalanceValue("PT_ACB", false) + std::max(0.0, shares->GetACB(detail)));
      if (item->lSpecProps) item->SpecProps().SetValue("ACBDtl" + std::to_string(CurYear), detail);
    }
  // Net worth has to follow the postings above. With other assets of 1000, no other liabilities
  // and a balance of -300, A1 is 1000 and L is 300, which leaves 700.
  CashAddIn(AD(kaNW), CurPersonID, CurPartyValueIn(AD(kaA1)) - CurPartyValueIn(AD(kaL)));

  // The estate pass comes last, when the person's closing balances for the year are posted.
  if (CurParticipant && CurParticipant->LifeExpYear() == CurYear) RunPass(kxpEstate, StandIn);
}

// ---------------------------------------------------------------------------------------------
// The pass

void TKXEngine::RunCashSettlement(const TKXPassStandIn& StandIn) {
  // Each loop below finishes for every person before the next begins, because later steps read
  // what earlier ones booked for the spouse or in the joint pay.
  if (!YearPersons) return;
  const int n = YearPersons->Count();
  const bool payDowns = AutoWDYearArg == -1 || NeedLiabCalcArg;
  if (payDowns) {
    // The counter is reset once per pass, so both pay-down rounds and the final contributions work
    // with the same running amount.
    AlreadyContributedInThisIteration = 0;
    for (std::int32_t time = 0; time < 2; ++time) CashPayDowns(time, false);
  }
  for (int i = 0; i < n; ++i) {
    SelectYearPerson(i);
    SpendAllCashForPerson();
  }
  // Contributions are made from the cash left, so they wait until the all-cash expenses have been
  // taken.
  if (payDowns) CashPayDowns(0, true);
  // The start value is noted before the next two loops move the joint pay, so that
  // JointPortfolioCash sees contributions and net cash as one flow.
  JointPayStart = JointPortfolio && JointPortfolioPay ? JointPortfolioPay->NomVal() : 0;
  for (int i = 0; i < n; ++i) {
    SelectYearPerson(i);
    NonRegPortionForPerson();
  }
  for (int i = 0; i < n; ++i) {
    SelectYearPerson(i);
    NetCashForPerson();
  }
  // This needs the net cash of all persons, and it sets the holders' balances on which the
  // interest is then charged.
  JointPortfolioCash();
  for (int i = 0; i < n; ++i) {
    SelectYearPerson(i);
    ChargedInterestForPerson();
  }
  for (int i = 0; i < n; ++i) {
    SelectYearPerson(i);
    YearEndPostingsForPerson(StandIn);
  }
}

}  // namespace zq
