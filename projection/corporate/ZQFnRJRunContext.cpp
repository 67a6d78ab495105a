// The run context of the corporate projection: value records, the line-account mapping and the
// accessors that need the model, the year's snapshot, and the clean-up of the run.
#include "projection/corporate/ZQFnRJRunContext.h"

#include <algorithm>

#include "foundation/ZQFnDecl.h"
#include "foundation/ZQFnParty.h"
#include "items/core/ZQFnItemClasses.h"
#include "items/core/ZQFnPayRoutines.h"
#include "items/corporate/ZQFnCCShares.h"
#include "items/loans/ZQFnInsurance.h"
#include "items/loans/ZQFnResidences.h"
#include "items/more/ZQFnCorpResidences.h"
#include "items/more/ZQFnPartInt.h"
#include "items/core/ZQFnFIUtils.h"
#include "model/ZQFnModelData.h"
#include "projection/corporate/ZQFnRJHolders.h"

namespace zq {

// Zeroes only the wind-up transfer amounts; the other fields of S keep their values.
void ClearWindUpTransfers(TPValSRec& S) {
  S.WindUpTrNonCapLossPartIV = 0;
  S.WindUpTrFarmFisPartIV = 0;
  S.WindUpTrRegDon = 0;
  S.WindUpTrCultDon = 0;
  S.WindUpTrEcoDon = 0;
  S.WindUpTrCapLoss = 0;
  S.WindUpTrFarmLoss = 0;
  S.WindUpTrRstFarmLoss = 0;
  S.WindUpTrFishLoss = 0;
  S.WindUpTrPersPropLoss = 0;
  S.WindUpTrCDA = 0;
}

// Works in place: the loop takes each value by reference, so the caller's full-year figures are
// replaced by the prorated ones.
void ProrateFourValues(TGeoVals& Values, TDateTime Date) {
  for (double& v : Values) v = ProrateFromMonth(Date, v);
}

TCorpRunContext::TCorpRunContext(TModelData* amd, std::int32_t aExitYear, std::int32_t aAutoWDCalcYear)
    : md(amd), ExitYear(aExitYear), AutoWDCalcYear(aAutoWDCalcYear), lDonShares(amd) {
  CheckCorpLineLists();
}

// Writes back only if WriteBackOps has not been called before. A caller that needs to see a
// write-back error has to call WriteBackOps itself, because one raised here is swallowed.
TCorpRunContext::~TCorpRunContext() {
  // A failed write-back must not leave the destructor: the run's own failure (if any) is the one
  // that reaches the caller.
  try {
    WriteBackOps();
  } catch (...) {
  }
}

void TCorpRunContext::WriteBackOps() {
  if (fOpsWritten) return;
  // Set before the loops, so a call that fails halfway is not repeated by the destructor.
  fOpsWritten = true;
  for (auto& d : aCCShareDtl)
    if (d && d->CCShs) d->CCShs->EncodeOps();
  for (auto& d : aPartIntDtl)
    if (d && d->PartInt) d->PartInt->EncodeOps();
}

// ---------------------------------------------------------------------------------------------
// Value records

TPValRec* TCorpRunContext::FindPartyValRec(TParticipant* aParty) {
  // Finds the party's record by pointer or creates it, so the result is not null. A null party
  // also gets a record, but without the dates set below.
  for (auto& r : lValRecs)
    if (r->Party == aParty) return r.get();
  auto r = std::make_unique<TPValRec>();
  r->Party = aParty;
  if (aParty) {
    // The year-end date follows the fiscal year end of the life expectancy year, while dtfNow
    // follows that of the current year.
    const int ly = aParty->LifeExpYear();
    r->dtfYearEnd = TFinItem::EncodeFinYearEnd(aParty->FinYearEndMonth(ly), aParty->FinYearEndDay(ly));
    r->dtfNow = TFinItem::ConvertToFinDate(CurDate, aParty->FinYearEndMonth(CurYear), aParty->FinYearEndDay(CurYear));
    r->FYearNow = YearOf(r->dtfNow);
  }
  // The records are held by pointer, so ValRec and other pointers handed out earlier stay valid
  // when the list grows.
  lValRecs.push_back(std::move(r));
  return lValRecs.back().get();
}

// Party, PartyID and ValRec have to change together, since the line accessors use PartyID while
// the steps write through ValRec. With no party they become null, 0 and null.
void TCorpRunContext::SetCurrentParty(TParticipant* aParty) {
  Party = aParty;
  PartyID = aParty ? aParty->ID : 0;
  ValRec = aParty ? FindPartyValRec(aParty) : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Line accounts

namespace {

// Target and source of the opening copies, in their order.
struct TCorpOpeningCopy {
  TAcNum Target;
  const char* Source;
};
constexpr TCorpOpeningCopy CorpOpeningCopies[] = {
    {anA1, "A"}, {anA1_PC, "A_PC"}, {anL1, "L"}, {anI1, "I"}, {anI1_PC, "I_PC"},
    {anI1_PC_D, "I_PC_D"}, {anI1_PC_D_CP, "I_PC_D_CP"}, {anI1_PC_S, "I_PC_S"}, {anE1, "E"},
    {anE1_D, "E_D"}, {anE1_E, "E_E"}, {anE1_CACH, "E_CACH"}, {anE1_E_CORP, "E_E_CORP"},
    {anE1_E_CORP_BPL, "E_E_CORP_BPL"}, {anE1_E_DN, "E_E_DN"}, {anE1_PC, "E_PC"},
    {anE1_PC_P, "E_PC_P"}};
// After the T2s210 copy and its two sums.
constexpr TCorpOpeningCopy CorpLaterCopies[] = {
    {anT2s410, "TC_CH2"}, {anT2s520, "TC_CH1"}, {anT4s179, "B4s179"}, {anT4s279, "B4s279"},
    {anT4s379, "B4s379"}, {anT4s379Fr, "B4s379Fr"}, {anT4s379Fsh, "B4s379Fsh"},
    {anT4s479, "B4s479"}, {anT4s579, "B4s579"}, {anT4s679, "B4s679"}, {anT31s319, "B31s319"},
    {anT31s619, "B31s619"}, {anT31s889, "B31s889"}, {anT484, "B484"}, {anT15sRPP, "B15sRPP"}};

}  // namespace

// Binds the line table to the accounts of the balance. With ClearWritten it also empties the
// written lines, creates those that are missing and then seeds the opening values. The copies must
// follow the clearing, or a seeded line that is also a written one would lose its values.
void TCorpRunContext::MapCorpLineAccounts(bool ClearWritten) {
  TBalance& b = *md->Balance;
  Lines.MapAccounts(b);
  if (!ClearWritten) return;
  for (TAcNum line : WrittenLines()) {
    // Taken by reference so that a newly created account lands in the line table itself.
    TAccount*& slot = Lines.LineAccounts[line];
    if (slot)
      slot->Clear();
    else
      slot = b.FindOrAdd(AcNumNames[line]);
  }
  auto copy = [&](const TCorpOpeningCopy& c) {
    if (TAccount* dst = Lines.LineAccounts[c.Target]) dst->Assign(b.Find(c.Source), true, -1);
  };
  for (const auto& c : CorpOpeningCopies) copy(c);
  // T2s210 is the one target built from three sources: TC_CH is laid down first, then TC_CH3 and
  // TC_CH4 are added to it.
  copy({anT2s210, "TC_CH"});
  if (TAccount* t = Lines.LineAccounts[anT2s210]) {
    TBalance::SummAccounts(b.Find("TC_CH3"), t);
    TBalance::SummAccounts(b.Find("TC_CH4"), t);
  }
  for (const auto& c : CorpLaterCopies) copy(c);
}

// Looks the account up by name because the line table is mapped to md->Balance, not to the
// full-year balance. Default is returned when there is no such balance.
double TCorpRunContext::FullYearLineValue(TAcNum Line, double Default) const {
  if (!md->ThisFullYearBalance) return Default;
  return md->ThisFullYearBalance->FindVal(AcNumNames[Line], YearCalc, PartyID, Default);
}

void TCorpRunContext::CorpFillPastYearsFromEntry(TAccount* Account, std::int32_t EntryID) {
  if (!Account) return;
  TFinItem* item = md->FindByEntryIDOwned({EntryID}, PartyID);
  if (!item) return;
  // For YearCalc 2025 this fills 2024 back to 2020. Without an account or a matching item nothing
  // is written.
  for (int i = 1; i <= 5; ++i)
    Account->FindOrAdd(YearCalc - i)->SetVal(PartyID, ItemPayValByYear(item, YearCalc - i));
}

// Goes from the party's entries under the five accounts to their parent items and adds the ACB of
// those that are insurance policies. PrevYear moves only the year of the ACB; the entries are
// still those of Year. The result is 0 unless I1_INS_L is positive.
double TCorpRunContext::SumPolicyACBOfEntries(std::int32_t Year, bool PrevYear) {
  if (LineValue(anI1_INS_L, 0) <= 0) return 0;
  double sum = 0;
  for (const char* name : {"-4748", "-4753", "-5223", "-4754", "-8212"}) {
    const TAccountDate* d = md->Balance->FindAccountDate(name, Year);
    if (!d) continue;
    for (const auto& v : d->FinItemVals) {
      if (v->PeopleID != PartyID) continue;
      TFinItem* item = md->FindByID(v->FinItemID);
      TFinItem* parent = item ? item->Parent() : nullptr;
      if (!parent || !parent->ItemClass()->InheritsFrom(TInsurance::ClassInfo())) continue;
      const TInsurance* policy = ItemAs<TInsurance>(parent);
      if (policy) sum += ItemPayValByYear(policy->ACB, PrevYear ? Year - 1 : Year);
    }
  }
  return sum;
}

// Needs ValRec, with v8299 and v8518 already worked out for the year. For example, v8299 = 1000,
// v8518 = 400 and expenses of 350 give 750 on T125s9368 and 250 on T125s9369.
void TCorpRunContext::CalcSchedule125Totals() {
  TPValYRec& Y = ValRec->Y;
  double total = 0;
  // Walks the enumeration itself, so every line declared between these two is summed; a line added
  // there joins the total.
  for (int n = anT125s8520; n <= anT125s9284; ++n) total += LineValue(TAcNum(n), 0);
  SetLine(anT125s9367, total);
  SetLine(anT125s9368, total + Y.v8518);
  Y.v9369 = Y.v8299 - (total + Y.v8518);
  SetLine(anT125s9369, Y.v9369);
  Y.v9659 = 0;
  for (TAcNum l : {anT125s9370, anT125s9543, anT125s9545, anT125s9600, anT125s9601, anT125s9613, anT125s9615})
    Y.v9659 += LineValue(l, 0);
  SetLine(anT125s9659, Y.v9659);
  Y.v9898 = LineValue(anT125s9660, 0);
  SetLine(anT125s9898, Y.v9898);
  Y.v9899 = Y.v9659 - Y.v9898;
  SetLine(anT125s9899, Y.v9899);
  // Joins both halves: 250 from above and a v9899 of 40 (100 less 60) give 290.
  SetLine(anT125s9970, Y.v9369 + Y.v9899);
}

double TCorpRunContext::ProvincialBusinessLimit(const TResidence* Residence, std::int32_t) const {
  const double limit = md->SBDLIMIT;
  // The federal business limit as the typed tax constant gives it (not indexed).
  constexpr double kFederalBusinessLimit = 500000;
  // Raises the limit in the proportion 600000 to 500000, so a limit of 500000 becomes 600000 and
  // one of 550000 becomes 660000. Any other residence, or none, leaves it unchanged.
  if (Residence && Residence->ItemClass()->InheritsFrom(TRJResSK::ClassInfo()))
    return limit * (600000 - kFederalBusinessLimit) / kFederalBusinessLimit + limit;
  return limit;
}

// ---------------------------------------------------------------------------------------------
// The year's snapshot

void TCorpRunContext::TakeYearSnapshot() {
  slYearSnapshot.clear();
  // Old copies are dropped first, so a line without an account now is skipped by the restore
  // instead of getting an earlier snapshot's data.
  for (auto& c : lCarryAccounts) c.reset();
  TBalance& b = *md->Balance;
  TakeYearAccounts(b, YearCalc, slYearSnapshot);
  // The carry-forward lines are copied as whole accounts, because the snapshot above is taken for
  // YearCalc only.
  for (int k = 0; k < kCarryForwardLineCount; ++k) {
    const TAccount* a = Lines.LineAccounts[CarryForwardLines[k]];
    if (!a) continue;
    lCarryAccounts[k] = std::make_unique<TAccount>();
    lCarryAccounts[k]->Assign(a, true, -1);
  }
}

// Remembers the answer for each name, so the line lookup runs once per name over the life of the
// context.
bool TCorpRunContext::IsCarriedAccountName(const std::string& Name) {
  auto it = fCarriedNames.find(Name);
  if (it != fCarriedNames.end()) return it->second;
  TAcNum line;
  // FindAcNum must come first: line has no value until the name is found, and a name that is no
  // line counts as not carried.
  const bool carried = FindAcNum(Name, line) && IsCarriedLine(line);
  fCarriedNames.emplace(Name, carried);
  return carried;
}

// Must run with the YearCalc the snapshot was taken for. SkipCarried leaves the carried lines out
// of the year's restore, while RestoreCarryForward separately puts back the full copies of the
// carry-forward accounts.
void TCorpRunContext::RestoreYearSnapshot(bool SkipCarried, bool RestoreCarryForward) {
  TBalance& b = *md->Balance;
  RestoreYearAccounts(b, YearCalc, slYearSnapshot, [&](const std::string& Name) {
    return SkipCarried && IsCarriedAccountName(Name);
  });
  if (!RestoreCarryForward) return;
  for (int k = 0; k < kCarryForwardLineCount; ++k) {
    const TAcNum line = CarryForwardLines[k];
    TAccount* a = Lines.LineAccounts[line];
    // An account that had no copy at the snapshot is left as it stands, not emptied.
    if (!a || !lCarryAccounts[k]) continue;
    a->Assign(lCarryAccounts[k].get(), true, -1);
    // The whole account was rebuilt: its entry of the year is a new record.
    Lines.LineDates[line] = a->Find(YearCalc);
  }
}

}  // namespace zq
