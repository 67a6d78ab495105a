// The person work records of the Canadian personal engine and the binding of its year accounts.
#include <string>

#include "foundation/ZQFnParty.h"
#include "items/core/ZQFnBalance.h"
#include "model/ZQFnModelData.h"
#include "projection/personal/ZQFnKXEngine.h"

namespace zq {

// ---------------------------------------------------------------------------------------------
// Person work records

TKXPersonRec* TKXEngine::GetPersonRecord(std::int32_t PartyID, bool Create) {
  // The search is linear and the first record with a matching ID wins, so each person should have
  // one record.
  for (const auto& r : PersonRecords)
    if (r->PartyID == PartyID) return r.get();
  if (!Create) return nullptr;
  // Records are held through owning pointers, so growing the list does not move them and a pointer
  // returned earlier stays valid.
  PersonRecords.push_back(std::make_unique<TKXPersonRec>());
  TKXPersonRec* Rec = PersonRecords.back().get();
  // The ID is set after this call, because initialising at creation does not carry it over and
  // would overwrite it with the default.
  InitPersonRecord(Rec, true);
  Rec->PartyID = PartyID;
  return Rec;
}

// Builds a default record, copies back what must survive and assigns it over the old one. A field
// missing from the copies below is therefore reset, so a new field that has to outlive a reset
// needs its own line here. Spouse and SpouseID are not copied, so FindSpouseRecord has to run
// again after a reset.
void TKXEngine::InitPersonRecord(TKXPersonRec* Rec, bool AtCreation) {
  if (!Rec) return;
  // A fresh record holds every yearly field at its reset value (ClaimsCredits true, the rest 0);
  // the identity and the kept fields are carried over.
  TKXPersonRec Fresh;
  if (!AtCreation) {
    Fresh.PartyID = Rec->PartyID;
    Fresh.PortfolioItem = Rec->PortfolioItem;
    Fresh.DisabilityNeedYear = Rec->DisabilityNeedYear;
    Fresh.CriticalIllnessNeedYear = Rec->CriticalIllnessNeedYear;
  }
  Fresh.InheritedAmount = Rec->InheritedAmount;
  Fresh.InheritedACB = Rec->InheritedACB;
  Fresh.InheritedToPortfolio = Rec->InheritedToPortfolio;
  Fresh.NetTaxableCapitalGains = Rec->NetTaxableCapitalGains;
  Fresh.ProvAgeAmount = Rec->ProvAgeAmount;
  Fresh.PensionTaxWithheld = Rec->PensionTaxWithheld;
  Fresh.ProvPensionIncomeAmount = Rec->ProvPensionIncomeAmount;
  Fresh.CreditTotal = Rec->CreditTotal;
  Fresh.SavedProvCredits = Rec->SavedProvCredits;
  Fresh.SavedProvTax = Rec->SavedProvTax;
  Fresh.TotalCreditsWork = Rec->TotalCreditsWork;
  Fresh.DonationCredit = Rec->DonationCredit;
  Fresh.DonationCreditRunning = Rec->DonationCreditRunning;
  Fresh.HasNonRegPortion = Rec->HasNonRegPortion;
  Fresh.BracketTax = Rec->BracketTax;
  Fresh.ProvBasicTax = Rec->ProvBasicTax;
  Fresh.AllowanceBenefit = Rec->AllowanceBenefit;
  Fresh.PensionSplitBase = Rec->PensionSplitBase;
  Fresh.ProvMedicalAmount = Rec->ProvMedicalAmount;
  Fresh.Entry1450Value = Rec->Entry1450Value;
  Fresh.Entry1452Value = Rec->Entry1452Value;
  // CalcGISIncome fills these four and GISExemptionOf reads the first three, so a reset between
  // the two calls does not lose them.
  Fresh.GISPrevNetIncome = Rec->GISPrevNetIncome;
  Fresh.GISPrevOAS = Rec->GISPrevOAS;
  Fresh.GISPrevIncomeValue = Rec->GISPrevIncomeValue;
  Fresh.GISPrevEmploymentIncome = Rec->GISPrevEmploymentIncome;
  Fresh.TransferPortfolio = Rec->TransferPortfolio;
  Fresh.AllocPortfolio = Rec->AllocPortfolio;
  Fresh.JointPortfolio = Rec->JointPortfolio;
  Fresh.EarnedIncome = Rec->EarnedIncome;
  Fresh.SelfEmploymentIncome = Rec->SelfEmploymentIncome;
  Fresh.PortfolioIncome = Rec->PortfolioIncome;
  Fresh.Entry601EndDate = Rec->Entry601EndDate;
  Fresh.CreditLimitShare = Rec->CreditLimitShare;
  *Rec = Fresh;
}

// Destroys the records, so pointers obtained from GetPersonRecord, CurPersonRec included, must not
// be used afterwards.
void TKXEngine::ClearPersonRecords() {
  while (!PersonRecords.empty()) PersonRecords.pop_back();
}

void TKXEngine::FindSpouseRecord(TParticipant* Participant, TKXPersonRec* Rec) {
  if (!Rec) return;
  // Cleared before the search, so a spouse found for an earlier year does not linger when none
  // qualifies now.
  Rec->Spouse = nullptr;
  Rec->SpouseID = -1;
  if (!Participant || Participant->fStatus != 1) return;
  const TParticipantList& ps = Model->Participants;
  for (int i = 0; i < ps.Count(); ++i) {
    TParticipant* p = ps.Get(i);
    if (!p || p == Participant) continue;
    const std::uint8_t ts = p->TaxStatus(CurYear);
    // The last year of life still counts: with LifeExpYear 2040 the person is found in 2040 but
    // not in 2041. The first match in list order is taken.
    if ((ts == 1 || ts == 2) && p->LifeExpYear() >= CurYear) {
      Rec->Spouse = p;
      Rec->SpouseID = p->ID;
      return;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Year accounts

void TKXEngine::PrepareYearAccounts(bool FullRun) {
  // The name lookup below fills only empty slots, so pointers from an earlier preparation have to
  // go first.
  YearAcc.fill(nullptr);
  YearDate.fill(nullptr);
  TBalance* b = Model->Balance.get();
  b->FindOrAdd("L");
  b->FindOrAdd("L_PF");
  b->FindOrAdd("LPF");
  for (int s = 0; s < kKXAccCount; ++s)
    if (KXAccDefs[s].Side == TKXAccSide::Always) YearAcc[s] = b->FindOrAdd(KXAccDefs[s].Name);
  // The balance's name index gives, for a name held more than once, the account added last: the
  // one a walk over the balance's accounts in order would keep.
  for (int s = 0; s < kKXAccCount; ++s)
    if (!YearAcc[s]) YearAcc[s] = b->Find(KXAccDefs[s].Name);
  DrivingAccount = YearAcc[kaDriving2136];
  // A partial run stops here: Own accounts keep their contents, and those not found stay null.
  if (!FullRun) return;
  b->FindOrAdd("E1_PF");
  b->FindOrAdd("E1_PF_CI");
  b->FindOrAdd("E1_PF_GD");
  for (int s = 0; s < kKXAccCount; ++s)
    if (KXAccDefs[s].Side == TKXAccSide::Own) b->ClearOrAdd(YearAcc[s], KXAccDefs[s].Name);
  // Both slots are dereferenced without a test, so the steps above must have filled them.
  YearAcc[kaE1_CA_EMPI]->Accounts = "E1_CA";
  YearAcc[kaE1_CA_CPP]->Accounts = "E1_CA";
  for (const char* n : {"I1_ITP", "I1_ITP_DON", "POWNXTTSH", "AMTCredit"}) b->FindOrAdd(n)->Clear();
}

TAccountDate* TKXEngine::FindYearAccountDate(TAccount* Account) const {
  return Account ? Account->Find(CurYear) : nullptr;
}

TAccountDate* TKXEngine::FindOrAddYearAccountDate(TAccount* Account) const {
  return Account ? Account->FindOrAdd(CurYear) : nullptr;
}

TAccountDate* TKXEngine::ResetYearAccountDate(TAccount* Account) const {
  return ResetAccountDateOfYear(Account, CurYear);
}

TAccountDate* TKXEngine::ResetAccountDateOfYear(TAccount* Account, std::int32_t Year) const {
  if (!Account) return nullptr;
  TAccountDate* d = Account->FindOrAdd(Year);
  d->Clear();
  return d;
}

// Needs the accounts from PrepareYearAccounts and must be repeated when CurYear changes, since
// each date belongs to one year.
void TKXEngine::BindYearAccountDates() {
  for (int s = 0; s < kKXAccCount; ++s) {
    TAccount* a = YearAcc[s];
    TAccountDate*& d = YearDate[s];
    switch (KXAccDefs[s].Mode) {
      // Stays null when the account has no date for the year, so users of the slot must test it.
      case TKXAccMode::Find: d = FindYearAccountDate(a); break;
      case TKXAccMode::Add: d = FindOrAddYearAccountDate(a); break;
      case TKXAccMode::Plain:
        // The qualified name picks the namespace's year, not the engine's: with zq::CurYear 2025
        // and the engine at 2030, kaAMTCredit binds to 2025 and other Plain slots to 2030.
        d = a ? a->FindOrAdd(s == kaAMTCredit ? std::int32_t(zq::CurYear) : CurYear) : nullptr;
        break;
      case TKXAccMode::Reset: d = ResetYearAccountDate(a); break;
      // Empties next year's date, so amounts meant for it must be posted after this binding.
      case TKXAccMode::Next: d = ResetAccountDateOfYear(a, CurYear + 1); break;
      case TKXAccMode::This: d = ResetAccountDateOfYear(a, CurYear); break;
      case TKXAccMode::None: d = nullptr; break;
    }
  }
}

}  // namespace zq
