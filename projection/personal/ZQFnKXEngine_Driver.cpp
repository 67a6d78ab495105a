// The driver of the Canadian personal engine: the set-up before the years, the year loop with its
// stop rules and the death-year redo on a clone of the balance, the binding of each year, the
// passes in their order, the restore of the portfolios' children and the clean-up; and
// TModelData::KXCalcPfBalance, which runs one engine per call.
#include <exception>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnDecl.h"
#include "foundation/ZQFnParty.h"
#include "items/core/ZQFnBalance.h"
#include "items/core/ZQFnPay.h"
#include "items/loans/ZQFnEstate.h"
#include "items/loans/ZQFnLSExp.h"
#include "items/loans/ZQFnTaxShelter.h"
#include "items/more/ZQFnRDSP.h"
#include "items/plans/ZQFnGMWP.h"
#include "items/plans/ZQFnPortfolio.h"
#include "model/ZQFnCurrent.h"
#include "model/ZQFnInsNeedHdr.h"
#include "model/ZQFnModelData.h"
#include "model/ZQFnModels.h"
#include "platform/ZQDateTime.h"
#include "platform/ZQException.h"
#include "platform/ZQFormat.h"
#include "portfolio/ZQPTTools_AllocYear.h"
#include "projection/personal/ZQFnKXEngine.h"
#include "projection/personal/ZQFnPersonYears.h"

namespace zq {

namespace {

// The account lists with which the portfolios' children are taken out of the balance and posted
// again. The interest charge leaves and comes back through the same accounts: "E" is a plan-side
// total that no year empties, so a charge the base balance posted there and that stayed would be
// counted twice once the restore posts it again. The guaranteed product's deposits come back into
// "E1" as well, which every year computes afresh.
constexpr const char* kChargedInterestOut = "E,E1_PF,E1_PF_CI";
constexpr const char* kChargedInterestBack = "E,E1_PF,E1_PF_CI";
constexpr const char* kDepositsOut = "E,E1_PF,E1_PF_GD";
constexpr const char* kDepositsBack = "E,E1,E1_PF,E1_PF_GD";
constexpr const char* kAdditionalWithdrawal = "I,I1_PF,I1_PF_G";
constexpr const char* kMarketValue = "FA1,FA1_PF,A1,A1_PF";

// A gift to this party is charitable: a participant of status 20, or of status 10 with the
// charitable trust statuses 107 or 108.
bool CharitableParty(const TParty* Party) {
  const auto* p = dynamic_cast<const TParticipant*>(Party);
  if (!p) return false;
  if (p->fStatus == 20) return true;
  if (p->fStatus != 10) return false;
  const std::uint8_t ts = p->TaxStatus(-1);
  return ts == 107 || ts == 108;
}

// A share of a will without a party cannot be read: a clear error, not a read through nil.
bool AnyCharitablePayer(const TSharesList& Payers) {
  for (int i = 0; i < Payers.Count(); ++i) {
    const TPayer* y = Payers.Get(i);
    if (!y || !y->Party) throw Exception("A share of the will names no party");
    if (CharitableParty(y->Party)) return true;
  }
  return false;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The engine object

TKXEngine::TKXEngine(TModelData* md) : Model(md) {}

// A clone that still stands in for the model's balance goes, and the model's own comes back.
TKXEngine::~TKXEngine() { PutOwnBalanceBack(); }

void TKXEngine::Run(bool DoSpendAllCash, std::int32_t AutoWDCalcYear, std::int32_t ExitYear,
                    bool NeedEducCalc, bool NeedLiabCalc, const TKXPassStandIn& StandIn) {
  SpendAllCashArg = DoSpendAllCash;
  AutoWDYearArg = AutoWDCalcYear;
  ExitYearArg = ExitYear;
  NeedEducCalcArg = NeedEducCalc;
  NeedLiabCalcArg = NeedLiabCalc;
  // The end of the run on every path: the model's own balance back (the clone of a pending redo
  // freed), the portfolios' children posted again, the work objects released. On the failure
  // path a second failure of the restore is not raised over the first.
  struct TEndOfRun {
    TKXEngine& E;
    bool Done = false;
    ~TEndOfRun() {
      if (Done) return;
      try {
        E.PutOwnBalanceBack();
        E.RestorePortfolioChildren();
      } catch (...) {
      }
      E.CleanUp();
    }
  } end{*this};
  SetUp();
  RunYears(StandIn);
  PutOwnBalanceBack();
  RestorePortfolioChildren();
  end.Done = true;
  CleanUp();
}

void TKXEngine::RunPass(TKXPass Pass, const TKXPassStandIn& StandIn) {
  if (StandIn && StandIn(*this, Pass)) return;
  switch (Pass) {
    case kxpPortfolioYear: PortfolioYearPass(); break;
    case kxpCapitalGains: CapitalGainsPass(); break;
    case kxpInvestmentIncome: InvestmentIncomePass(); break;
    case kxpHousehold: HouseholdPass(); break;
    case kxpPensionContributions: PensionContributionsPass(); break;
    case kxpCarryForwards: CarryForwardsPass(); break;
    case kxpPensionSplitting: PensionSplittingPass(); break;
    case kxpIncomeLines: IncomeLinesPass(); break;
    case kxpGIS: GISPass(); break;
    case kxpTaxableIncome: TaxableIncomePass(); break;
    case kxpFinalReturns: FinalReturnsPass(); break;
    case kxpTaxTotals: TaxTotalsPass(); break;
    case kxpCashSettlement: CashSettlementPass(StandIn); break;
    case kxpEstate: EstatePass(); break;
    case kKXPassCount: break;
  }
}

// ---------------------------------------------------------------------------------------------
// Set-up

void TKXEngine::SetUp() {
  TaxOutputOn = !(TaxSavingsRun || Model->DoingAutoWD.Act);
  PersonRecords.clear();
  FeeChildrenList = std::make_unique<TFinItemList>();
  SavedBalance.reset();
  const TDateTime today = CurDate;
  for (auto* d : {&CGDeductionWork, &CNILWork, &CPPContribWork, &CPPEnhancedWork,
                  &LabourCreditCarryWork, &DonationRoomPrevYear, &TaxLeftPrevYear,
                  &ABStockSavingsPool, &MBExplorationCreditPool, &NorthernRiskCapitalPool,
                  &SKExplorationCreditPool})
    *d = std::make_unique<TAccountDate>(today);

  // The donations of shares from a default portfolio, their expense and gain children emptied;
  // the other donations leave the list.
  TPersonItems loaded(Model);
  loaded.Load(TDonShares::ClassInfo());
  std::vector<bool> keep(std::size_t(loaded.Count()), false);
  for (int i = loaded.Count(); i-- > 0;) {
    auto* don = ItemAs<TDonShares>(loaded.Objects(i));
    if (!don || !don->FromDefPort()) continue;
    if (don->Expense) don->Expense->ClearPays(0);
    if (don->CG) don->CG->ClearPays(0);
    keep[std::size_t(i)] = true;
  }
  DonatedShares = std::make_unique<TPersonItems>(Model);
  for (int i = 0; i < loaded.Count(); ++i)
    if (keep[std::size_t(i)]) DonatedShares->AddObject(loaded.Strings(i), loaded.Objects(i));

  TakePortfolioChildrenOut();

  CaregiverInPlan = false;
  for (int i = 0; i < Model->Participants.Count() && !CaregiverInPlan; ++i)
    if (const TParticipant* p = Model->Participants.Get(i); p && p->fRequiresCaregiver) CaregiverInPlan = true;

  LSExpenses = std::make_unique<TPersonItems>(Model);
  LSExpenses->Load(TLSExp::ClassInfo());
  LibAllocYear = std::make_unique<TLibAllocYear>(false);

  PrepareYearAccounts(AutoWDYearArg == -1);
  IndDblWork = std::make_unique<TIndDblList>();
  if (TaxOutputOn) Model->ClearTaxOutput();
  WorkList = std::make_unique<TFinItemList>();

  if (AutoWDYearArg == -1) {
    Model->Balance->InitCGCredit(zq::CurYear, 0);
    Model->Balance->InitCEICredit(zq::CurYear, 0);
  }
  const bool reinitShares = AutoWDYearArg == 0 || AutoWDYearArg == -1;
  JointPortfolio = JointPortfolioItem = Model->FindByEntryID({6213});
  if (JointPortfolio && reinitShares)
    if (auto* s = ItemAs<TPortfolioBaseShares>(JointPortfolio)) s->InitShares();

  SetUpPersonRecords();
  // A run of one later year finds the joint holding as the full run left it: ended for good in
  // an earlier year, it is not taken up again.
  if (JointPortfolio && AutoWDYearArg > 0 && JointHoldingEndIndex() < AutoWDYearArg) EndJointHolding();

  RedoRepeating = false;
  YearIndex = AutoWDYearArg == -1 ? 0 : AutoWDYearArg;
}

void TKXEngine::TakePortfolioChildrenOut() {
  TBalance& b = *Model->Balance;
  auto takeOut = [this](TFinItem* Child, const char* Out, const char* Back) {
    if (!Child) return;
    Child->SetAccounts(Out);
    Model->DelFromBalance(Child, 9999, true);
    Child->SetAccounts("");
    TakenOutChildren.push_back({Child, Back});
  };
  for (int i = 0; i < b.Portfolios.Count(); ++i) {
    TFinItem* item = b.Portfolios.Objects(i);
    if (!item) continue;
    if (auto* pf = ItemAs<TPortfolio>(item)) takeOut(pf->ChargedInterest, kChargedInterestOut, kChargedInterestBack);
    for (int c = 0; c < item->Children.Count(); ++c) {
      auto* g = ItemAs<TGMWP>(item->Children.Get(c));
      if (!g) continue;
      takeOut(g->Deposits, kDepositsOut, kDepositsBack);
      takeOut(g->AdditionalWithdrawal, kAdditionalWithdrawal, kAdditionalWithdrawal);
      takeOut(g->MarketValue, kMarketValue, kMarketValue);
    }
  }
}

void TKXEngine::SetUpPersonRecords() {
  TBalance& b = *Model->Balance;
  const bool fullRun = AutoWDYearArg == -1;
  const bool reinitShares = AutoWDYearArg == 0 || AutoWDYearArg == -1;
  auto* joint = ItemAs<TPortfolio>(JointPortfolio);
  const TModelInfoRec* info = Model->PModelInfo();
  for (int i = 0; i < b.Portfolios.Count(); ++i) {
    TFinItem* item = b.Portfolios.Objects(i);
    if (!item) continue;
    auto* pf = ItemAs<TPortfolio>(item);
    const std::int32_t owner = StrToIntDef(b.Portfolios.Strings(i), 0);
    CurPersonRec = GetPersonRecord(owner, true);
    CurParticipant = Model->GetParticipantByID(owner);
    TKXPersonRec& r = *CurPersonRec;
    if (CurParticipant) {
      if (CurParticipant->fDisabled) DisabledPortfolioOwner = true;
      if (fullRun) {
        CurParticipant->TC_HSTC_Taken = false;
        CurParticipant->TC_MGHTC_Taken = false;
      }
    }
    r.PortfolioItem = item;
    r.CreditLimitShare = pf ? pf->MaxCredit : 0;
    r.JointPortfolio = nullptr;
    if (JointPortfolio && CurParticipant && CurParticipant->fStatus == 1) {
      r.JointPortfolio = JointPortfolio;
      r.AllocPortfolio = joint;
      const double jointCredit = joint ? joint->MaxCredit : 0;
      r.CreditLimitShare = jointCredit / 2;
      if (pf) pf->MaxCredit = jointCredit;
    } else {
      r.AllocPortfolio = pf;
    }
    r.Entry601EndDate = 0;
    if (const TFinItem* e601 = Model->FindByEntryIDOwned({601}, owner)) r.Entry601EndDate = e601->fdtEnd;
    if (reinitShares) {
      if (auto* s = ItemAs<TPortfolioBaseShares>(item)) s->InitShares();
      if (pf && pf->ChargedInterest) pf->ChargedInterest->ClearPays(0);
      if (item->lSpecProps) {
        const int k = item->lSpecProps->IndexOfName("NOWVAL");
        if (k >= 0) item->lSpecProps->Delete(k);
      }
    }
    r.TransferPortfolio = nullptr;
    if (pf && pf->IsBankingAccount && CurParticipant)
      r.TransferPortfolio = Model->FindNonRegPortfolioWithAutoWDAndExcessCashTransfers(CurParticipant);
    r.DisabilityNeedYear = 0;
    r.CriticalIllnessNeedYear = 0;
    if (info && CurParticipant && (info->Needs == NEEDS_KX_D || info->Needs == NEEDS_KX_CI)) {
      if (const TInsNeedHdr* h = Model->FindInsNeedHdr(std::uint8_t(info->Needs), CurParticipant->UID)) {
        const std::int32_t y = YearOf(h->Date);
        (info->Needs == NEEDS_KX_D ? r.DisabilityNeedYear : r.CriticalIllnessNeedYear) = y;
      }
    }
    if (TFinItem* fees = Model->FindByEntryIDOwned({-8789}, owner)) fees->ClearPays(0);
  }
}

// ---------------------------------------------------------------------------------------------
// The year loop

void TKXEngine::RunYears(const TKXPassStandIn& StandIn) {
  // A disability savings plan's projection of a year stands for the next only within this loop.
  for (TFinItem* fi : Model->Balance->RDSPs)
    if (auto* plan = dynamic_cast<TRDSP*>(fi)) plan->YearMemo = {};
  while (DrivingAccount && YearIndex < DrivingAccount->Count()) {
    if (StopBeforeYear()) break;
    if (RedoYear) {
      StartRepeat();
    } else {
      YearPersons = DrivingAccount->AccountDate(YearIndex);
      CurYear = YearPersons->Year;
      Model->DoingBalanceCalc.Year = CurYear;
      BindJointPortfolioOfYear();
      Model->Balance->InitCGCredit(CurYear, YearIndex);
      Model->Balance->InitCEICredit(CurYear, YearIndex);
      if (DeathYearNeedsRedo()) {
        RedoYear = true;
        SavedBalance = std::move(Model->Balance);
        Model->Balance = TModelData::TBalancePtr(SavedBalance->Clone(Model, true, -1).release());
        PrepareYearAccounts(false);
      }
    }
    BindYear();
    RunPassesOfYear(StandIn);
    if (!Model->Balance->RDSPs.Empty())
      Model->RecalcRDSPs({Model->Balance->RDSPs.begin(), Model->Balance->RDSPs.end()}, CurYear);
    if (!RedoYear || RedoRepeating) ++YearIndex;
    RedoRepeating = false;
    // A stop request ends the run after the year in progress; the end of the run still puts the
    // model's own balance back and posts the portfolios' children again.
    if (StopRequested) break;
  }
}

bool TKXEngine::StopBeforeYear() const {
  if (AutoWDYearArg != -1 && YearIndex != AutoWDYearArg) return true;
  // ExitYear is the last year computed.
  if (ExitYearArg != -1 && DrivingAccount->AccountDate(YearIndex)->Year > ExitYearArg) return true;
  return false;
}

void TKXEngine::StartRepeat() {
  RedoYear = false;
  RedoRepeating = true;
  PutOwnBalanceBack();
  PrepareYearAccounts(false);
  while (!DeferredGiftRecords.empty()) {
    std::string rec = ExtractToken(DeferredGiftRecords, "~");
    const std::string account = ExtractToken(rec, ",");
    const std::int32_t year = StrToIntDef(ExtractToken(rec, ","), 0);
    const std::int32_t person = StrToIntDef(ExtractToken(rec, ","), 0);
    const double value = StrToFloatDefDot(ExtractToken(rec, ","), 0);
    Model->Balance->SummOrAdd(account, year, person, value);
  }
}

void TKXEngine::PutOwnBalanceBack() {
  if (!SavedBalance) return;
  Model->Balance = std::move(SavedBalance);
  SavedBalance.reset();
}

void TKXEngine::BindJointPortfolioOfYear() {
  std::vector<TParticipant*> principals;
  for (const TAccountVal* v : *YearPersons)
    if (TParticipant* p = Model->GetParticipantByID(v->PeopleID); p && p->fStatus == 1) principals.push_back(p);
  auto ownCredit = [this](TParticipant* p) {
    TKXPersonRec* r = GetPersonRecord(p->ID, true);
    const auto* pf = ItemAs<TPortfolio>(r->PortfolioItem);
    return std::pair{r, pf ? pf->MaxCredit : 0.0};
  };
  // Counted every year (not only while the joint holding lasts), so that it never holds an
  // earlier year's count.
  LivingPrincipals = 0;
  for (TParticipant* p : principals)
    if (p->LifeExpYear() >= CurYear) ++LivingPrincipals;
  // The ownership pay of the year names the principals who hold the account in the year, and
  // holds its value from the pay before. It is bound so in every year of the run, the years after
  // the joint holding ended too (a pay they hold; none is made for them), as a run of that year
  // alone binds it: the passes of the year and the next run read the year's holders from it, and
  // find the same ones whichever run wrote them.
  TFinItem* own = JointPortfolioItem ? JointPortfolioItem->Ownership : nullptr;
  TPay* pay = !own ? nullptr : JointPortfolio ? own->PayByYearEx(CurYear) : own->PayByYear(CurYear);
  if (pay) {
    pay->Clear();
    // The value the year starts from: the pay of the last year the run projected (not that of
    // the calendar year before, which a year the persons of the years leave out never wrote); the
    // account's value in the first year (and when no projected year before it holds a pay).
    double nom = JointPortfolioItem->fValue;
    if (YearIndex > 0)
      if (const TPay* before = JointPayBefore(own, DrivingAccount, YearIndex)) nom = before->NomVal();
    for (TParticipant* p : principals)
      if (p->LifeExpYear() > CurYear) pay->AddShare(p, 50);
    // A holding that lasts through the first year takes in each holder's own main account's
    // value today at its cost, as it takes in the holders' cash flows: the own accounts hold
    // nothing of their own while it lasts.
    if (YearIndex == 0 && JointPortfolio && pay->Count() > 1) {
      double owns = 0;
      for (TParticipant* p : principals)
        if (pay->ShareVal(p->ID) > 0)
          if (const TFinItem* item = GetPersonRecord(p->ID, true)->PortfolioItem) owns += item->fValue;
      if (auto* shares = ItemAs<TPortfolioBaseShares>(JointPortfolio); shares && owns != 0)
        shares->AdjustShares(CurYear, owns, false, false, -1, false);
      nom += owns;
    }
    pay->SetNomVal(nom);
  }
  if (!JointPortfolio) {
    for (TParticipant* p : principals) {
      auto [r, credit] = ownCredit(p);
      r->CreditLimitShare = credit;
    }
    return;
  }
  const auto* joint = ItemAs<TPortfolio>(JointPortfolio);
  JointPortfolioPay = pay;
  if (JointPortfolioPay && JointPortfolioPay->Count() > 1) return;
  // At most one holder left: the joint holding ends for the rest of the run.
  const double jointCredit = joint ? joint->MaxCredit : 0;
  JointPortfolio = nullptr;
  for (TParticipant* p : principals) {
    auto [r, credit] = ownCredit(p);
    r->CreditLimitShare = r->JointPortfolio && LivingPrincipals == 2 ? jointCredit / 2 : credit;
  }
  EndJointHolding();
}

void TKXEngine::EndJointHolding() {
  JointPortfolio = nullptr;
  // Every principal's record leaves it, those of the principals the year does not project too, so
  // that a principal projected again in a later year keeps that year's cash in the own account
  // rather than in the joint pay of this year.
  for (const auto& r : PersonRecords) {
    const TParticipant* p = Model->GetParticipantByID(r->PartyID);
    if (p && p->fStatus == 1) r->JointPortfolio = nullptr;
  }
}

bool TKXEngine::DeathYearNeedsRedo() {
  TParticipant* scanned = nullptr;
  try {
    for (const TAccountVal* v : *YearPersons) {
      TParticipant* p = Model->GetParticipantByID(v->PeopleID);
      if (!p || p->LifeExpYear() != CurYear) continue;
      scanned = p;
      auto* will = ItemAs<TEstate>(Model->Balance->EstateWills.Find(p->ID));
      if (!will) continue;
      if (TBenefList* lists = will->GetBenefsAct()) {
        for (int i = 0; i < lists->Count(); ++i) {
          const TBenef* b = lists->Get(i);
          if (b && b->Participant == p && AnyCharitablePayer(*b)) return true;
        }
      }
      if (will->SpecAmountBenefs && will->SpecAmountBenefs->Pays() &&
          will->SpecAmountBenefs->Pays()->Count() > 0 &&
          AnyCharitablePayer(*will->SpecAmountBenefs->Pays()->Get(0)))
        return true;
    }
  } catch (const std::exception& e) {
    // A will that cannot be read ends the scan: the year is computed once. The model's log says
    // whose will and which year.
    std::string line = "The will of participant " + std::to_string(scanned ? scanned->ID : 0) +
                       " could not be read for " + std::to_string(CurYear) +
                       "; the year is computed without its charitable gifts (" + e.what() + ")";
    bool known = false;
    for (const std::string& l : Model->CalcLog) known = known || l == line;
    if (!known) Model->CalcLog.push_back(std::move(line));
  }
  return false;
}

void TKXEngine::BindYear() {
  YearPersons = DrivingAccount->AccountDate(YearIndex);
  CurYear = YearPersons->Year;
  Model->DoingBalanceCalc.Year = CurYear;
  if (RedoRepeating) Model->ClearTaxOutputForYear(CurYear);
  for (const auto& r : PersonRecords) InitPersonRecord(r.get(), false);
  BindYearAccountDates();
  CGDeductionWork->Clear();
  const std::pair<TKXAcc, TKXAcc> transfers[] = {
      {kaJTWROSxS, kaJTWROSxS1}, {kaJTWROSxB, kaJTWROSxB1}, {kaWILLxS, kaWILLxS1}, {kaWILLxB, kaWILLxB1}};
  for (const auto& [from, to] : transfers) {
    const TAccountDate* src = AD(from);
    TAccountDate* dst = AD(to);
    if (!src || !dst) continue;
    for (const TAccountVal* v : *src) dst->Add(v->PeopleID, v->fVal);
  }
  LowestIncome = -1;
  HighestIncome = -1;
  LowestIncomePrincipal = nullptr;
  HighestIncomePrincipal = nullptr;
  EarnerCount = 0;
  PrincipalCount = Model->PrincipalCount();
  HouseholdTaxStatus = -1;
  ChildrenUnder19 = 0;
  for (const TAccountVal* v : *YearPersons)
    if (const TParticipant* p = Model->GetParticipantByID(v->PeopleID);
        p && p->fRelStatus == 4 && p->AgeInYear(CurYear) <= 18)
      ++ChildrenUnder19;
}

void TKXEngine::RunPassesOfYear(const TKXPassStandIn& StandIn) {
  for (int i = 0; i < YearPersons->Count(); ++i) {
    CurPersonID = YearPersonID(i);
    CurParticipant = Model->GetParticipantByID(CurPersonID);
    CurPersonRec = GetPersonRecord(CurPersonID, true);
    RunPass(kxpPortfolioYear, StandIn);
    RunPass(kxpCapitalGains, StandIn);
    RunPass(kxpInvestmentIncome, StandIn);
  }
  FewEarners = EarnerCount < 2;
  for (TKXPass p : {kxpHousehold, kxpPensionContributions, kxpCarryForwards, kxpPensionSplitting,
                    kxpIncomeLines, kxpGIS, kxpTaxableIncome, kxpFinalReturns, kxpTaxTotals,
                    kxpCashSettlement})
    RunPass(p, StandIn);
}

// ---------------------------------------------------------------------------------------------
// Restore and clean-up

void TKXEngine::RestorePortfolioChildren() {
  // Each child once, in the order it was taken out; a failure leaves the rest for no second try.
  std::vector<std::pair<TFinItem*, const char*>> children = std::move(TakenOutChildren);
  TakenOutChildren.clear();
  for (const auto& [child, accounts] : children) {
    child->SetAccounts(accounts);
    Model->AddToBalance(child, 9999, false);
    child->SetAccounts("");
  }
}

void TKXEngine::CleanUp() {
  IndDblWork.reset();
  for (auto* d : {&CGDeductionWork, &CNILWork, &CPPContribWork, &CPPEnhancedWork,
                  &LabourCreditCarryWork, &DonationRoomPrevYear, &TaxLeftPrevYear,
                  &ABStockSavingsPool, &MBExplorationCreditPool, &NorthernRiskCapitalPool,
                  &SKExplorationCreditPool})
    d->reset();
  WorkList.reset();
  LibAllocYear.reset();
  ClearPersonRecords();
  CurPersonRec = nullptr;
  SpouseRec = nullptr;
  FeeChildrenList.reset();
  DonatedShares.reset();
  LSExpenses.reset();
  SavedBalance.reset();
  YearAcc.fill(nullptr);
  YearDate.fill(nullptr);
  DrivingAccount = nullptr;
  YearPersons = nullptr;
  DeferredGiftRecords.clear();
}

// ---------------------------------------------------------------------------------------------
// The passes: each has its own body; until a pass is built its body does nothing but what the
// passes after it rely on.

void TKXEngine::PortfolioYearPass() { PortfolioYearForPerson(); }
void TKXEngine::CapitalGainsPass() { CapitalGainsForPerson(); }
void TKXEngine::InvestmentIncomePass() { InvestmentIncomeForPerson(CurPersonIndex()); }
void TKXEngine::HouseholdPass() {
  AggregatedFeesOfYear();
  ChildrenIncomeOfYear();
  DividendsBetweenSpouses();
  DividendsIntoRankingIncome();
  EducationExpensesOfYear();
  AdditionalPayeesFeesOfYear();
  RetiringAllowancesAndPensions();
}
void TKXEngine::PensionContributionsPass() { RunPensionContributions(); }
void TKXEngine::CarryForwardsPass() { RunCarryForwards(); }
void TKXEngine::PensionSplittingPass() { RunPensionSplitting(); }
void TKXEngine::IncomeLinesPass() {
  RankPrincipalsByIncome();
  RunIncomeLines();
}
void TKXEngine::GISPass() { RunGIS(); }
void TKXEngine::TaxableIncomePass() { RunTaxableIncome(); }
void TKXEngine::FinalReturnsPass() { RunFinalReturns(); }
void TKXEngine::TaxTotalsPass() { RunTaxTotals(); }

// The cash settlement ends, for each person of the year who dies in it, with the estate.
void TKXEngine::CashSettlementPass(const TKXPassStandIn& StandIn) { RunCashSettlement(StandIn); }
void TKXEngine::EstatePass() { SettleEstate(); }

// ---------------------------------------------------------------------------------------------

void TModelData::KXCalcPfBalance(bool DoSpendAllCash, std::int32_t AutoWDCalcYear,
                                 std::int32_t ExitYear, bool NeedEducCalc, bool NeedLiabCalc) {
  TKXEngine Engine(this);
  Engine.Run(DoSpendAllCash, AutoWDCalcYear, ExitYear, NeedEducCalc, NeedLiabCalc);
}

}  // namespace zq
