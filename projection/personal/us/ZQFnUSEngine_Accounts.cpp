// The US engine's account table, its year binding, the person work records and the small
// routines every pass uses to read and post a person's values.
#include <string>
#include <vector>

#include "foundation/ZQFnDecl.h"
#include "foundation/ZQFnDecl_YearValues.h"
#include "foundation/ZQFnParty.h"
#include "items/core/ZQFnPayRoutines.h"
#include "projection/personal/us/ZQFnUSEngine.h"

namespace zq {

namespace {

// The computed accounts that every run starts from the entered ones: target, source.
struct TUSCopy {
  TAcNum Target;
  const char* Source;
};
// Each target is made if the balance lacks it. A source may be absent, except that of anPF, which
// is created on demand because the year loop runs over that account.
constexpr TUSCopy kUSCopies[] = {
    {anA1, "A"},           {anPF, "2136"},      {anA1_PC, "A_PC"},       {anL1, "L"},
    {anI1, "I"},           {anI1_PC, "I_PC"},   {anI1_PC_D, "I_PC_D"},   {anI1_PC_S, "I_PC_S"},
    {anE1, "E"},           {anE1_D, "E_D"},     {anE1_E, "E_E"},         {anE1_E_DN, "E_E_DN"},
    {anE1_PC, "E_PC"},     {anE1_PC_P, "E_PC_P"}, {anE1_CA, "E_CA"},     {anE1_LS, "E_LS"},
    {anE1_LS_GN, "E_LS_GN"}, {anE1_LS_DN, "E_LS_DN"}, {anI1_FM, "I_FM"},
};
static_assert(std::size(kUSCopies) == 19);

}  // namespace

double TKXUSEngine::USInflateByInflationRate(double Amount) const {
  return GrowByValueOverTime(FirstYear + 1, CurYear, &Model->InflRate(), Amount, 0, 1);
}

// A yearly call passes Full as false and leaves the creation fields and the kept ones, such as
// MinTaxCreditTotal, untouched.
void TKXUSEngine::USInitPersonRecord(TUSPersonRec& Rec, bool Full) {
  Rec.PortfolioValue = Rec.PortfolioGrowthBase = Rec.PortfolioFees = Rec.PortfolioInterestPart1 = 0;
  Rec.FederalTax = Rec.OASRecovery = Rec.MinTaxCreditUsed = 0;
  Rec.PortfolioTaxedInterest = Rec.PortfolioTaxedDividends = Rec.PortfolioTaxedGains = 0;
  Rec.Spouse = nullptr;
  Rec.SpouseID = 0;
  if (Full) {
    Rec.PartyID = 0;
    Rec.PortfolioItem = nullptr;
    Rec.DisabilityNeedYear = Rec.CriticalIllnessNeedYear = 0;
  }
}

TUSPersonRec* TKXUSEngine::USGetPersonRecord(std::int32_t PartyID) {
  for (auto& r : PersonRecords)
    if (r->PartyID == PartyID) return r.get();
  // Records are held by unique_ptr, so pointers handed out earlier stay valid when the vector
  // grows; they die only with USClearPersonRecords.
  PersonRecords.push_back(std::make_unique<TUSPersonRec>());
  TUSPersonRec* r = PersonRecords.back().get();
  USInitPersonRecord(*r, true);
  // The ID is set after the full initialisation, which zeroes it.
  r->PartyID = PartyID;
  return r;
}

double TKXUSEngine::USPartyValueIn(const TAccountDate* Date, std::int32_t PartyID) {
  return Date ? Date->FindVal(PartyID) : 0;
}

double TKXUSEngine::USSumPartiesValueIn(const TAccountDate* Date, const std::vector<std::int32_t>& IDs) {
  return Date ? Date->FindVal(std::span<const std::int32_t>(IDs)) : 0;
}

double TKXUSEngine::USCurPartyBalanceValue(const std::string& Name, bool Skip) const {
  if (Skip) return 0;
  return Model->Balance->FindVal(Name, CurYear, CurPersonID, 0);
}

double TKXUSEngine::SUMNamed(const std::string& Name) const {
  return USSumPartiesValueIn(Model->Balance->FindAccountDate(Name, CurYear), Filers);
}

// Acc points into the balance now in the model, so this must run again after every swap of the
// balance. AD still holds the old records until BindYear follows.
void TKXUSEngine::USMapYearAccounts(bool Full) {
  Acc.fill(nullptr);
  TBalance& b = *Model->Balance;
  for (int i = 0; i < b.Count(); ++i) {
    TAcNum n;
    if (FindAcNum(b.Strings(i), n)) Acc[n] = b.GetAccount(i);
  }
  // Only a full run empties the required lines; a run of one year and a redo keep what other years
  // have posted there.
  if (Full)
    for (TAcNum n : USRequiredLines) b.ClearOrAdd(Acc[n], AcNumNames[n]);
  for (const TUSCopy& c : kUSCopies) {
    const TAccount* src = c.Target == anPF ? b.FindOrAdd(c.Source) : b.Find(c.Source);
    if (!Acc[c.Target]) Acc[c.Target] = b.Add(AcNumNames[c.Target], "");
    TAccount* dst = Acc[c.Target];
    if (CopyFromYear < 0) {
      dst->Assign(src, true, -1);
      continue;
    }
    // After a balance swap only the years from the redone one on start again from the entered
    // accounts: the years already computed keep their results.
    std::vector<std::int32_t> years;
    // Years of the target count too, so a year the source no longer has is also reassigned. With
    // CopyFromYear 2040, a target holding 2039 to 2041 and a source holding 2040 and 2042, the
    // list is 2040, 2041, 2040, 2042; 2039 keeps its result and the repeat does no harm.
    for (const auto& d : *dst)
      if (d->Year >= CopyFromYear) years.push_back(d->Year);
    if (src)
      for (const auto& d : *src)
        if (d->Year >= CopyFromYear) years.push_back(d->Year);
    for (std::int32_t y : years) dst->AssignYear(src, y);
  }
  DrivingAccount = Acc[anPF];
}

void TKXUSEngine::BindYear() {
  // A line without an account or without a record of the year stays null, which the posting and
  // reading routines accept.
  for (int i = 0; i < kAcNumCount; ++i) AD[i] = Acc[i] ? Acc[i]->Find(CurYear) : nullptr;
  for (TAcNum n : USRequiredLines) {
    if (AD[n]) continue;
    if (!Acc[n]) Acc[n] = Model->Balance->FindOrAdd(AcNumNames[n]);
    AD[n] = Acc[n]->Find(CurYear);
    if (!AD[n]) AD[n] = Acc[n]->Add(CurYear);
  }
  // Runs after the required lines are bound, because AD[to] must exist by then. In a year of death
  // the first binding posts into the clone, so the model's own balance receives these values only
  // at the redo.
  const std::pair<TAcNum, TAcNum> links[] = {
      {anJTWROSxS, anJTWROSxS1}, {anJTWROSxB, anJTWROSxB1}, {anWILLxS, anWILLxS1}, {anWILLxB, anWILLxB1}};
  for (const auto& [from, to] : links)
    if (const TAccountDate* d = AD[from])
      for (const TAccountVal* v : *d) AD[to]->Add(v->PeopleID, v->fVal);
}

// Needs the current person selected first, as the item is looked up by owner. For CurYear 2030 it
// overwrites 2029 back to 2015.
void TKXUSEngine::USFillPastYearsFromEntry(TAccount* Account, std::int32_t EntryID) {
  if (!Account) return;
  TFinItem* item = Model->FindByEntryIDOwned({EntryID}, CurPersonID);
  if (!item) return;
  for (int k = 1; k <= 15; ++k)
    Account->FindOrAdd(CurYear - k)->SetVal(CurPersonID, ItemPayManualValByYear(item, CurYear - k));
}

void TKXUSEngine::USFindSpouseRecord(TParticipant* Participant, TUSPersonRec* Rec) {
  Rec->Spouse = nullptr;
  // No match leaves -1, unlike the 0 of a freshly cleared record.
  Rec->SpouseID = -1;
  for (int i = 0; i < Model->Participants.Count(); ++i) {
    TParticipant* p = Model->Participants.Get(i);
    if (p == Participant) continue;
    const std::uint8_t s = p->TaxStatus(CurYear);
    // A person whose last year is CurYear still counts as a spouse in it.
    if ((s == 1 || s == 2 || s == 9) && p->LifeExpYear() >= CurYear) {
      Rec->Spouse = p;
      Rec->SpouseID = p->ID;
      return;
    }
  }
}

// A value for a line with no record this year is dropped silently, here and in the two verbs
// below.
void TKXUSEngine::Set(TAcNum n, double v) {
  if (AD[n]) AD[n]->SetVal(CurPersonID, v);
}

void TKXUSEngine::AddTo(TAcNum n, double v) {
  if (AD[n]) AD[n]->SumVal(CurPersonID, v);
}

void TKXUSEngine::Append(TAcNum n, double v) {
  if (AD[n]) AD[n]->Add(CurPersonID, v);
}

void TKXUSEngine::PostEntryAccount(TFinItem* Item, double v, bool SetValue) {
  if (!Item || !Item->Entry()) return;
  TAccountDate* d = Model->Balance->FindOrAdd(std::to_string(Item->Entry()->EntryID))->FindOrAdd(CurYear);
  if (SetValue)
    d->SetVal(CurPersonID, v);
  else
    d->SumVal(CurPersonID, v);
  // The item value is added in both modes; SetValue governs only the person's total.
  d->AddFinItem(CurPersonID, v, Item->ItemID(), false, -1);
}

// The IDs are copied, so a pass may post to the year's record while its caller loops over them.
std::vector<std::int32_t> TKXUSEngine::Persons() const {
  std::vector<std::int32_t> r;
  if (YearPersons)
    for (const TAccountVal* v : *YearPersons) r.push_back(v->PeopleID);
  return r;
}

void TKXUSEngine::SelectPerson(std::int32_t PartyID) {
  CurPersonID = PartyID;
  CurParticipant = Model->GetParticipantByID(PartyID);
  CurPersonRec = USGetPersonRecord(PartyID);
}

bool TKXUSEngine::IsPrincipal() const { return CurParticipant && CurParticipant->fStatus == 1; }

// A missing participant and status 5 are both handled as status 4. A principal of status 9 files
// with everyone in JointFilers, so SUM covers the whole list; if that list is empty the status
// stays 9 but the person files alone. PassHouseholdLists runs before the return passes in each
// year.
void TKXUSEngine::BuildFilers() {
  CurTaxStatus = CurParticipant ? CurParticipant->TaxStatus(CurYear) : 4;
  if (CurTaxStatus == 5) CurTaxStatus = 4;
  if (IsPrincipal() && CurTaxStatus == 9 && !JointFilers.empty())
    Filers = JointFilers;
  else
    Filers = {CurPersonID};
}

}  // namespace zq
