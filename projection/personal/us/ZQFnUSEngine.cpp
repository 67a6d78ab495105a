// The driver of the US edition's personal projection: set-up, the year loop with its stop rules,
// the second computation of a year of death on the model's own balance, the restore of the
// portfolios' detached children and the clean-up.
#include "projection/personal/us/ZQFnUSEngine.h"

#include <string>
#include <utility>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnDecl.h"
#include "foundation/ZQFnParty.h"
#include "items/core/ZQFnFinItem.h"
#include "items/core/ZQFnItemClasses.h"
#include "items/loans/ZQFnLSExp.h"
#include "items/loans/ZQFnTaxShelter.h"
#include "items/plans/ZQFnGMWP.h"
#include "items/plans/ZQFnPortfolio.h"
#include "model/ZQFnCurrent.h"
#include "model/ZQFnInsNeedHdr.h"
#include "model/ZQFnModels.h"

namespace zq {

namespace {

// Binds a child to account codes, takes its postings out of (or puts them into) the balance and
// unbinds it again.
void USRepostChild(TModelData* md, TFinItem* Child, const char* Accounts, bool Remove) {
  if (!Child) return;
  Child->SetAccounts(Accounts);
  if (Remove)
    md->DelFromBalance(Child, 9999, true);
  else
    md->AddToBalance(Child, 9999, false);
  Child->SetAccounts("");
}

// The charged-interest child of every portfolio and the deposits and additional withdrawals of
// its guaranteed-withdrawal children, out of the balance or back in.
void USRepostPortfolioChildren(TModelData* md, bool Remove) {
  TPersonItems& ports = md->Balance->Portfolios;
  for (int i = 0; i < ports.Count(); ++i) {
    auto* p = ItemAs<TPortfolio>(ports.Objects(i));
    if (!p) continue;
    USRepostChild(md, p->ChargedInterest, "E,E1_PF,E1_PF_CI", Remove);
    for (TFinItem* c : p->Children)
      if (auto* g = ItemAs<TGMWP>(c)) {
        USRepostChild(md, g->Deposits, "E,E1_PF,E1_PF_GD", Remove);
        USRepostChild(md, g->AdditionalWithdrawal, "I,I1_PF,I1_PF_G", Remove);
      }
  }
}

}  // namespace

TKXUSEngine::TKXUSEngine(TModelData* md, bool aDoSpendAllCash, std::int32_t aAutoWDCalcYear,
                         std::int32_t aExitYear, bool aNeedEducCalc, bool aNeedLiabCalc)
    : Model(md),
      DoSpendAllCash(aDoSpendAllCash),
      AutoWDCalcYear(aAutoWDCalcYear),
      ExitYear(aExitYear),
      NeedEducCalc(aNeedEducCalc),
      NeedLiabCalc(aNeedLiabCalc),
      FirstYear(zq::CurYear),
      CurrentDate(zq::CurDate) {}

// A clone still standing in for the model's balance (a run left by an exception or a stop while
// a redo was pending) gives the model its own balance back.
TKXUSEngine::~TKXUSEngine() {
  if (SavedBalance) Model->Balance = std::move(SavedBalance);
}

void TKXUSEngine::SetUp() {
  SavedBalance.reset();
  TBalance& b = *Model->Balance;
  // Donated shares paid from the default portfolio are recomputed by the run; the others are
  // left out of it.
  TPersonItems all(Model);
  all.Load(TDonShares::ClassInfo());
  DonatedShares = std::make_unique<TPersonItems>(Model);
  for (int i = 0; i < all.Count(); ++i) {
    auto* d = ItemAs<TDonShares>(all.Objects(i));
    if (!d || !d->FromDefPort()) continue;
    if (d->Expense) d->Expense->ClearPays(0);
    if (d->CG) d->CG->ClearPays(0);
    DonatedShares->AddObject(all.Strings(i), d);
  }
  USRepostPortfolioChildren(Model, true);
  LSExpenses = std::make_unique<TPersonItems>(Model);
  LSExpenses->Load(TLSExp::ClassInfo());
  USMapYearAccounts(AutoWDCalcYear == -1);
  Model->ClearTaxOutput();
  if (AutoWDCalcYear == -1) b.InitCGCredit(FirstYear, 0);
  JointPortfolio = JointPortfolioItem = Model->FindByEntryID({6213});
  const bool initShares = AutoWDCalcYear == 0 || AutoWDCalcYear == -1;
  if (JointPortfolio && initShares)
    if (auto* jp = ItemAs<TPortfolioBaseShares>(JointPortfolio)) jp->InitShares();
  TPersonItems& ports = b.Portfolios;
  for (int i = 0; i < ports.Count(); ++i) {
    TFinItem* item = ports.Objects(i);
    if (!item) continue;
    const std::int32_t owner = std::int32_t(StrToIntDef(ports.Strings(i), 0));
    TUSPersonRec* rec = USGetPersonRecord(owner);
    rec->PortfolioItem = item;
    rec->JointPortfolio = nullptr;
    TParticipant* p = Model->GetParticipantByID(owner);
    if (JointPortfolio && p && p->fStatus == 1) {
      rec->JointPortfolio = JointPortfolio;
      rec->AllocPortfolio = JointPortfolio;
    } else {
      rec->AllocPortfolio = item;
    }
    if (initShares) {
      if (auto* ps = ItemAs<TPortfolioBaseShares>(item)) ps->InitShares();
      if (auto* pf = ItemAs<TPortfolio>(item))
        if (pf->ChargedInterest) pf->ChargedInterest->ClearPays(0);
      const int k = item->SpecProps().IndexOfName("NOWVAL");
      if (k >= 0) item->SpecProps().Delete(k);
    }
    rec->DisabilityNeedYear = rec->CriticalIllnessNeedYear = 0;
    if (p && Model->PModelInfo()) {
      const auto needs = Model->PModelInfo()->Needs;
      if (needs == NEEDS_KX_D || needs == NEEDS_KX_CI)
        if (TInsNeedHdr* h = Model->FindInsNeedHdr(std::uint8_t(needs), p->UID)) {
          int y = 0, m = 0, d = 0;
          DecodeDate(h->Date, y, m, d);
          (needs == NEEDS_KX_D ? rec->DisabilityNeedYear : rec->CriticalIllnessNeedYear) = y;
        }
    }
  }
  // A run of one later year finds the joint holding as the full run left it: ended for good in
  // an earlier year, it is not taken up again.
  if (JointPortfolio && AutoWDCalcYear > 0 && JointHoldingEndIndex() < AutoWDCalcYear) EndJointHolding();
  RedoRepeating = false;
  YearIndex = AutoWDCalcYear == -1 ? 0 : AutoWDCalcYear;
  AD.fill(nullptr);
}

bool TKXUSEngine::DeathYearNeedsRedo() {
  try {
    for (std::int32_t id : Persons()) {
      TParticipant* person = Model->GetParticipantByID(id);
      if (!person || person->LifeExpYear() != CurYear) continue;
      TFinItem* will = Model->Balance->EstateWills.Find(id);
      if (!will) return false;  // a dying person without a will ends the scan
      TBenefList* benefs = will->BenefsAct();
      if (!benefs) continue;
      for (TBenef* bf : *benefs) {
        if (!bf || bf->Participant != person || bf->Count() == 0) continue;
        for (int k = 0; k < bf->Count(); ++k) {
          const TParty* party = bf->Get(k)->Party;
          if (!party) continue;
          const TParticipant* heir = Model->GetParticipantByID(party->ID);
          if (!heir) continue;
          const std::uint8_t ts = heir->TaxStatus(-1);
          if (heir->fStatus == 20 || (heir->fStatus == 10 && (ts == 107 || ts == 108))) return true;
        }
      }
    }
  } catch (const std::exception&) {
    // A will that cannot be read ends the scan; the year is computed once.
  }
  return false;
}

void TKXUSEngine::SwapToClone() {
  std::unique_ptr<TBalance> clone = Model->Balance->Clone(Model, true, -1);
  SavedBalance = std::move(Model->Balance);
  Model->Balance = TModelData::TBalancePtr(clone.release());
  CopyFromYear = CurYear;
  USMapYearAccounts(false);
}

void TKXUSEngine::RestoreOwnBalance() {
  Model->Balance = std::move(SavedBalance);
  SavedBalance.reset();
  CopyFromYear = CurYear;
  USMapYearAccounts(false);
}

void TKXUSEngine::PostDeferredGifts() {
  while (!DeferredGiftRecords.empty()) {
    std::string rec = ExtractToken(DeferredGiftRecords, "~");
    const std::string account = ExtractToken(rec, ",");
    const std::int32_t year = std::int32_t(StrToIntDef(ExtractToken(rec, ","), 0));
    const std::int32_t party = std::int32_t(StrToIntDef(ExtractToken(rec, ","), 0));
    const double value = StrToFloatDefDot(rec, 0);
    if (!account.empty()) Model->Balance->SummOrAdd(account, year, party, value);
  }
}

void TKXUSEngine::RunYears() {
  while (DrivingAccount && YearIndex < DrivingAccount->Count()) {
    if (AutoWDCalcYear != -1 && YearIndex != AutoWDCalcYear) break;
    const std::int32_t year = DrivingAccount->AccountDate(YearIndex)->Year;
    if (ExitYear != -1 && year > ExitYear) break;
    if (RedoYear) {
      RedoYear = false;
      RedoRepeating = true;
      RestoreOwnBalance();
      PostDeferredGifts();
    } else {
      YearPersons = DrivingAccount->AccountDate(YearIndex);
      CurYear = YearPersons->Year;
      JointPortfolioOfYear();
      Model->Balance->InitCGCredit(CurYear, YearIndex);
      if (DeathYearNeedsRedo()) {
        RedoYear = true;
        SwapToClone();
      }
    }
    YearPersons = DrivingAccount->AccountDate(YearIndex);
    CurYear = YearPersons->Year;
    Model->DoingBalanceCalc.Year = CurYear;
    if (RedoRepeating) Model->ClearTaxOutput();
    for (auto& r : PersonRecords) USInitPersonRecord(*r, false);
    BindYear();
    RunPasses();
    if (!(RedoYear && !RedoRepeating)) ++YearIndex;
    RedoRepeating = false;
    if (StopRequested) return;
  }
}

void TKXUSEngine::RunPasses() {
  PassPortfolios();
  PassSpouseLinks();
  PassOASRecovery();
  PassHouseholdLists();
  for (std::int32_t id : Persons()) {
    SelectPerson(id);
    ReturnIncome();
    ReturnDeductions();
  }
  for (std::int32_t id : Persons()) {
    SelectPerson(id);
    ReturnTax();
  }
  PassMinTaxCredit();
  PassEducationFirst();
  PassTaxPosting();
  if (LiabPassesRun()) PassPayDown();
  PassCash();
  if (LiabPassesRun()) PassFinalPayDown();
  PassNonRegPart();
  PassCashFlow();
  if (JointPortfolio) {
    PassJointDistribution();
    PassJointACB();
  }
  PassChargedInterest();
  PassYearEnd();
}

void TKXUSEngine::RestoreChildren() { USRepostPortfolioChildren(Model, false); }

void TKXUSEngine::Run() {
  SetUp();
  RunYears();
  // A stop request leaves after the year in progress; the portfolios' detached children are
  // posted again on that path too, so that the balance the caller keeps is whole.
  if (SavedBalance) {
    Model->Balance = std::move(SavedBalance);
    SavedBalance.reset();
  }
  RestoreChildren();
  WorkList.Clear();
  USClearPersonRecords();
  DonatedShares.reset();
  LSExpenses.reset();
}

void TModelData::KXUSCalcPfBalance(bool DoSpendAllCash, std::int32_t AutoWDCalcYear, std::int32_t ExitYear,
                                   bool NeedEducCalc, bool NeedLiabCalc) {
  TKXUSEngine engine(this, DoSpendAllCash, AutoWDCalcYear, ExitYear, NeedEducCalc, NeedLiabCalc);
  engine.Run();
}

}  // namespace zq
