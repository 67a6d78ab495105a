// Investment income of a person in the Canadian personal engine: the portfolio's income of the
// year posted into the income accounts and the accounts of the portfolio's income children, the
// management, portfolio and planning fees charged, the taxable dividends, the split-income
// worksheet, the pension income, and the ranking income that orders the principals of the year.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnDecl.h"
#include "foundation/ZQFnDecl_Config.h"
#include "foundation/ZQFnParty.h"
#include "foundation/ZQfnTaxConsts.h"
#include "items/core/ZQFnBalance.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/core/ZQFnPay.h"
#include "items/plans/ZQFnPortfolio.h"
#include "items/plans/ZQFnPortfolioFees.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"
#include "projection/personal/ZQFnKXEngine.h"

namespace zq {

namespace {

// The dividend tax credit rate on other than eligible dividends of a year.
double OtherDividendCreditRate(std::int32_t Year) {
  if (Year < 2018) return 0.1052;
  if (Year == 2018) return 0.1003;
  return 0.0903;
}

}  // namespace

std::array<double, 14> TKXEngine::SplitIncomeLines(double EligibleSplit, double OtherSplit,
                                                   double Line3, std::int32_t Year) {
  std::array<double, 14> l{};
  l[0] = EligibleSplit * DivGrossUpEligible + OtherSplit * DivGrossUpOther;
  l[1] = OtherSplit * DivGrossUpOther;
  l[2] = Line3;
  l[3] = l[0] + l[2];
  l[4] = l[3] * 0.33;  // the top federal rate
  l[5] = l[0];
  l[6] = l[1];
  l[7] = std::max(0.0, l[5] - l[6]);
  l[8] = l[6] * OtherDividendCreditRate(Year);
  l[9] = l[7] * 0.1502;  // the credit rate on eligible dividends
  l[10] = l[8] + l[9];
  l[11] = l[4] - l[10];
  l[12] = 0;
  l[13] = std::max(0.0, l[11] - l[12]);
  return l;
}

bool TKXEngine::SplitIncomeApplies(const TParticipant& P, std::int32_t AgeOfTest, std::int32_t Year) {
  if (P.DoNotCalculateT1TaxesForYear(Year)) return false;
  const std::int32_t a = AgeOfTest;
  return (a < 18 && !P.fDisabled) || (a <= 24 && P.ApplyTOSI24) || (a >= 25 && a <= 65 && P.ApplyTOSI) ||
         (a > 65 && P.ApplyTOSI65);
}

int TKXEngine::CurPersonIndex() const {
  if (!YearPersons) return 0;
  for (int i = 0; i < YearPersons->Count(); ++i)
    if (YearPersons->AccountVal(i)->PeopleID == CurPersonID) return i;
  return 0;
}

namespace {

// The person's value of the year in the account named by the item's entry ID, with an item
// value for the item.
void SetItemAccountValue(TBalance& B, const TFinItem* Item, std::int32_t Year, std::int32_t PersonID,
                         double Value) {
  if (!Item || !Item->Entry()) return;
  TAccountDate* d = B.FindOrAdd(std::to_string(Item->Entry()->EntryID))->FindOrAdd(Year);
  d->SetVal(PersonID, Value);
  d->AddFinItem(PersonID, Value, Item->ItemID(), false, -1);
}

double ItemAccountValue(const TBalance& B, const TFinItem* Item, std::int32_t Year, std::int32_t PersonID) {
  if (!Item || !Item->Entry()) return 0;
  return B.FindVal(std::to_string(Item->Entry()->EntryID), Year, PersonID, 0);
}

}  // namespace

void TKXEngine::PortfolioFeesOfYear(TPortfolio* Pf, double PMFCopy) {
  TKXPersonRec* rec = CurPersonRec;
  TBalance& bal = *Model->Balance;
  const std::int32_t id = CurPersonID;
  const bool firstYear = CurYear == zq::CurYear;
  auto addE1 = [this, id](double v) { AddPartyValueIn(AD(kaE1), id, v); };
  auto addE1XX = [this, &bal, id](double v) {
    if (TAccountDate* d = AD(kaE1_XX)) d->SumVal(id, v);
    else bal.SummOrAdd("E1_XX", CurYear, id, v);
  };
  auto addPMF = [this, &bal, id](double v) { bal.SummOrAdd("E1_PMF", CurYear, id, v); };
  // The person's share of a joint portfolio's fee.
  const bool joint = ItemAs<TJointPortfolio>(Pf) != nullptr;
  const double jointShare = joint && JointPortfolioPay ? JointPortfolioPay->ShareVal(id) : 0;

  // The management fee: a fee posted by an earlier run of the year leaves the expense first.
  if (auto* mf = ItemAs<TPMF>(Pf->FindPortMF()); mf && mf->Expense) {
    const double old = ItemAccountValue(bal, mf->Expense, CurYear, id);
    if (old > 0) addE1XX(-old);
    if (PMFCopy > 0) {
      addE1(PMFCopy);
      addE1XX(PMFCopy);
      SetItemAccountValue(bal, mf->Expense, CurYear, id, PMFCopy);
    }
  }

  // The portfolio's additional fees: what an earlier run of the year posted leaves "E1_PMF".
  if (TFinItem* fees = Pf->PortFees) {
    const double old = ItemAccountValue(bal, fees, CurYear, id);
    if (old > 0) addPMF(-old);
    double fee = Pf->GetAddFees(CurYear, rec->PortfolioValue);
    if (joint && Pf->AddFeesType == PFT_DLR && jointShare > 0) fee = jointShare * fee / 100;
    if (firstYear) fee = ProrateFromMonth(CurDate, fee);
    if (fee > 0) {
      addE1(fee);
      addPMF(fee);
      SetItemAccountValue(bal, fees, CurYear, id, fee);
    }
  }

  // The management and planning fee children.
  if (!FeeChildrenList) FeeChildrenList = std::make_unique<TFinItemList>();
  Pf->FindManagementFeeChildren(*FeeChildrenList);
  std::string alloc;
  if (Pf->Ownership)
    if (const TPay* op = Pf->Ownership->PayByYear(CurYear)) alloc = op->Props();
  auto floored = [this](const char* Name) { return std::max(0.0, CurPartyBalanceValue(Name, false)); };
  for (TFinItem* c : *FeeChildrenList) {
    auto* child = ItemAs<TPortfolioFees>(c);
    if (!child) continue;
    const auto* planning = ItemAs<TPlanningFees>(c);
    double base = std::max(0.0, rec->PortfolioValue);
    if (planning) {
      base += floored("-8036");
      if (planning->IncludeSegFunds) base += floored("-6695");
      if (planning->IncludeTFSA) base += floored("-6320");
      if (planning->IncludeRRSPsRRIFs) base += floored("PRFRRSP") + floored("-4992");
      if (planning->IncludeDCPsLIRAsLIFsLRIFs)
        base += floored("PRFLIRA") + floored("-5291") + floored("-5126") + floored("-5008");
    }
    double hst = 0;
    double fee = child->GetManagementFee(alloc, hst, base);
    if (joint && child->AddFeesType == PFT_DLR && jointShare > 0) {
      fee *= jointShare / 100;
      hst *= jointShare / 100;
    }
    if (fee <= 0 || (PortFeeApplyAll && !planning)) continue;
    if (child->AddFeesTaxDed) bal.SummOrAdd("TD_FEE", CurYear, id, fee);
    fee += hst;
    if (firstYear) fee = ProrateFromMonth(CurDate, fee);
    addE1(fee);
    addPMF(fee);
    SetItemAccountValue(bal, c, CurYear, id, fee);
  }
  FeeChildrenList->Clear();
}

void TKXEngine::InvestmentIncomeForPerson(int Index) {
  TKXPersonRec* rec = CurPersonRec;
  TParticipant* p = CurParticipant;
  TBalance& bal = *Model->Balance;
  const std::int32_t id = CurPersonID;
  auto read = [this](TKXAcc Slot) { return CurPartyValueIn(AD(Slot)); };
  auto balance = [this](const char* Name) { return CurPartyBalanceValue(Name, false); };
  auto set = [this, id](TKXAcc Slot, double v) { SetPartyValueIn(AD(Slot), id, v); };
  auto add = [this, id](TKXAcc Slot, double v) { AddPartyValueIn(AD(Slot), id, v); };

  // The portfolio's income of the year, prorated in the first year for the postings only.
  double cg = CGIncome, div = PortfolioDividends + PortfolioForeignDividends, interest = PortfolioInterest;
  double pmf = PortfolioPMF, roc = PortfolioROC;
  if (CurYear == zq::CurYear)
    for (double* v : {&cg, &div, &interest, &pmf, &roc}) *v = ProrateFromMonth(PortfolioGrowthStart, *v);
  const double total = interest + div + cg + roc;
  add(kaI1, total);
  set(kaI1_PF, read(kaI_PF) + total);
  set(kaI1_PF_I, read(kaI_PF_I) + total);
  set(kaI1_PF_I_C, read(kaI_PF_I_C) + cg);
  set(kaI1_PF_I_D, read(kaI_PF_I_D) + div);
  set(kaI1_PF_I_I, read(kaI_PF_I_I) + interest);
  set(kaI1_PF_I_R, roc);
  if (auto* item = ItemAs<TPortfolio>(rec->PortfolioItem)) {
    const std::pair<TFinItem*, double> children[] = {
        {item->Holdings, cg}, {item->Dividends, div}, {item->Interest, interest}, {item->RetCap, roc}};
    for (const auto& [child, v] : children)
      if (v > 0) SetItemAccountValue(bal, child, CurYear, id, v);
  }
  if (rec->AllocPortfolio) PortfolioFeesOfYear(rec->AllocPortfolio, pmf);

  // Taxable dividends.
  set(kaTI1_D_G, read(kaTI_D_G) + PortfolioDividends);
  const double eligible = read(kaTI1_D_G) + read(kaTI_D_G_8511);
  const double other = read(kaTI_D_L) + read(kaTI_D_L_8511);
  rec->DividendsReceived = eligible + other + read(kaTI_D_O);
  add(kaTI1_D, eligible * DivGrossUpEligible + other * DivGrossUpOther + read(kaTI_D_O) * DivGrossUpEligible);

  // The tax on split income: above 24 the spouse's age decides.
  const std::int32_t ownAge = p ? p->AgeInYear(CurYear) : 0;
  std::int32_t age = ownAge;
  if (age > 24 && rec->Spouse) age = rec->Spouse->AgeInYear(CurYear);
  rec->TOSIApplies = p && SplitIncomeApplies(*p, age, CurYear);
  rec->ClaimsCredits = ownAge > 17 || (read(kaTI_D_G1206) == 0 && read(kaTI_D_L1206) == 0);
  if (rec->TOSIApplies) {
    const double line3 = balance("TI_TWOI1206") + balance("TI_TWCG1206NR") +
                         bal.GetPartyCGManager(id)->SumAdditions(TCGTypeSet::FromBits(std::uint16_t(1u << T_CGTW)));
    const auto lines = SplitIncomeLines(balance("TI_D_G1206"), read(kaTI_D_L1206), line3, CurYear);
    for (std::size_t i = 0; i < lines.size(); ++i)
      SetCurPartyBalanceValue("T1206s" + std::to_string(i + 1), lines[i]);
  }

  // Taxable income pieces and pensions.
  const double income = TaxableScholarshipIncome() + read(kaTI1_CGL) + read(kaTI_XX) +
                        rec->NetTaxableCapitalGains + PortfolioInterest + PortfolioForeignDividends;
  add(kaTI1_XX, income);
  add(kaTI1_PEN, balance("TI_PEN") + balance("TI_ANN"));
  add(kaTI1_PEN1, balance("TI_PEN1") + balance("TI_ANN1"));
  rec->RRSPIncome = read(kaTI_TR) + balance("-5420");

  RankPersonIncome(income + rec->IncomeNE, Index);
}

void TKXEngine::RankPersonIncome(double RankingIncome, int Index) {
  TParticipant* p = CurParticipant;
  if (p && p->fStatus == 1) {
    // Ties keep the earlier principal.
    if (LowestIncome == -1 || LowestIncome > RankingIncome) {
      LowestIncome = RankingIncome;
      LowestIncomePrincipal = p;
    }
    if (HighestIncome == -1 || HighestIncome < RankingIncome) {
      HighestIncome = RankingIncome;
      HighestIncomePrincipal = p;
    }
    if (Index > 1 && LowestIncomePrincipal == HighestIncomePrincipal) LowestIncomePrincipal = p;
  }
  if (!(RankingIncome <= 0)) ++EarnerCount;
}

}  // namespace zq
