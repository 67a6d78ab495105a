// Two services around a trust: the tax the trust would pay were it divided at the end of each
// year (one full recalculation of a thrown-away copy of the plan per year), and its primary
// account and settlor portfolios kept in line with whether its income goes to its settlors.
#include <algorithm>
#include <memory>
#include <vector>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnParty_Corp.h"
#include "items/core/ZQFnBalance.h"
#include "items/core/ZQFnItemClasses.h"
#include "items/more/ZQFnTrustItems.h"
#include "model/ZQFnCurrent.h"
#include "model/ZQFnModelData.h"
#include "model/ZQFnModels.h"
#include "platform/ZQDateTime.h"
#include "platform/ZQFormat.h"

namespace zq {

namespace {

constexpr std::int32_t kPrimaryAccountEntry = 948;
constexpr std::int32_t kSettlorPortfolioEntry = 6242;

TDateTime TvDec31(int Year) { return EncodeDate(Year, 12, 31); }

// The persons of every settlor item of the plan, then of every beneficiary item, each once.
std::vector<TParticipant*> SettlorsAndBeneficiaries(TModelData& md) {
  std::vector<TParticipant*> r;
  auto add = [&](std::uint32_t UID) {
    TParticipant* p = md.GetParticipantByUID(UID);
    if (p && std::find(r.begin(), r.end(), p) == r.end()) r.push_back(p);
  };
  TFinItemList items;
  md.FindByClassInherits(&items, {ItemClassOf(icl::TTrSettlor)}, false);
  for (TFinItem* fi : items)
    if (auto* s = ItemAs<TTrSettlor>(fi)) add(s->ParticipantUID);
  items.Clear();
  md.FindByClassInherits(&items, {ItemClassOf(icl::TTrBeneficiary)}, false);
  for (TFinItem* fi : items)
    if (auto* b = ItemAs<TTrBeneficiary>(fi)) add(b->ParticipantUID);
  return r;
}

}  // namespace

bool TModelData::GQCalcDivisionDateTaxesOverTime(std::int32_t TrustID, TIndDblList& ilT3OverTime) {
  struct TFlagGuard {
    TDoingRec& Rec;
    TDoingRec Saved;
    ~TFlagGuard() { Rec = Saved; }
  } flag{DoingDeferredTaxesCalc, DoingDeferredTaxesCalc};
  DoingDeferredTaxesCalc.Act = true;
  DoingDeferredTaxesCalc.Year = -1;

  auto* trust = dynamic_cast<TTrust*>(GetParticipantByID(TrustID));
  if (!trust) return false;
  const std::int32_t first = std::max<std::int32_t>(trust->GetCurrentYear(), YearOf(trust->fBirthday));
  const std::vector<TParticipant*> persons = SettlorsAndBeneficiaries(*this);
  trust->LifeExpOld = trust->LifeExp;
  for (TParticipant* p : persons) p->LifeExpOld = p->LifeExp;

  for (std::int32_t year = trust->OutputUntil - 1; year >= first; --year) {
    // The persons live on until the division unless they outlive it.
    for (TParticipant* p : persons) p->LifeExp = YearOf(p->LifeExpOld) < year ? TvDec31(year) : p->LifeExpOld;
    trust->fDeemDisp = TvDec31(year);
    trust->OutputUntil = year;
    trust->LifeExp = TvDec31(year);
    ApplyCreationDate(trust->ID, trust->fBirthday, trust->LifeExpOld, false, true, -1);
    CalcBalance(-1, true, false, true, -1, false, false);
    ilT3OverTime.PutVal(year, Balance ? Balance->FindVal("T3", year, trust->ID, 0) : 0);
  }
  return true;
}

bool TModelData::GQCalcDivisionDateTaxesOverTimeForDBCopy(TTrust* Trust) {
  if (!Trust || !CurrentModels || CurrentModels->Index < 0 || CurrentModels->Index >= CurrentModels->Count())
    return false;
  const int ind = CurrentModels->Index;
  // The copy is read with this plan's own product: a trust or corporate file read as a personal
  // one would be taken for an older layout and projected by the wrong engine.
  auto copy = std::make_unique<TModelData>(FProduct, CurrentModels->Get(ind), CurrentModels, CurrentMainModels,
                                           CurrentNeedsModels, CurrentModels->Path(ind) + "FinItems.dat", FEntries);
  copy->Load();
  TIndDblList list;
  const bool r = copy->GQCalcDivisionDateTaxesOverTime(Trust->ID, list);
  Trust->ilDivisionDateT3OverTime.SetAsString(list.GetAsString());
  Trust->ilDivisionDateT3OverTime.PutVal(Trust->OutputUntil,
                                         Balance ? Balance->FindVal("T3", Trust->OutputUntil, Trust->ID, 0) : 0);
  return r;
}

void TModelData::GQAdjustMainBankAccounts(TTrust* Trust) {
  if (!Trust) return;
  TFinItem* main = FindByEntryIDOwned({kPrimaryAccountEntry}, Trust->ID, false);
  TFinItemList found;
  FindByEntryIDOwned(&found, {kSettlorPortfolioEntry}, Trust->ID, false);
  std::vector<TFinItem*> left(found.begin(), found.end());
  auto deleteLeft = [&] {
    for (auto it = left.rbegin(); it != left.rend(); ++it) DeleteFinItemX(*it, true, true);
    left.clear();
  };
  if (!Trust->IncomeAllocatedToSettlor()) {
    if (main && main->Ownership) main->Ownership->SetAccounts("A1_PF");
    deleteLeft();
    return;
  }
  if (main) {
    if (main->Ownership) main->Ownership->SetAccounts("");
    main->SetValue(0);
  }
  std::vector<TParticipant*> settlors;
  PopulateSettlorsList(settlors, Trust->ID, CurYear);
  for (TParticipant* s : settlors) {
    auto it = std::find_if(left.begin(), left.end(),
                           [&](TFinItem* fi) { return StrToIntDef(fi->GetSpecProp("SettlorID"), 0) == s->ID; });
    if (it != left.end()) {
      left.erase(it);
      continue;
    }
    bool foundEntry = false;
    TFinItem* fi = AddEntry(nullptr, kSettlorPortfolioEntry, Trust->ID, foundEntry);
    if (!fi) continue;
    const TEntry* e = fi->Entry();
    fi->FName = (e ? e->fHint : std::string()) + " " + s->GetFirstName();
    fi->SpecProps().SetValue("SettlorID", IntToStr(s->ID));
  }
  deleteLeft();
}

}  // namespace zq
