// The deduction schedule of a participant's savings-plan contributions, and the small companions
// of the registered plans: beneficiary records, the employee-income link of an account and the
// trust product's individual pension plan contribution.
#include <algorithm>
#include <cmath>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnDecl.h"
#include "foundation/ZQFnEntries.h"
#include "foundation/ZQFnParty.h"
#include "items/core/ZQFnItemClasses.h"
#include "items/plans/ZQFnRRSP.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"
#include "platform/ZQException.h"
#include "platform/ZQFormat.h"
#include "platform/ZQStrings.h"

namespace zq {

namespace {

// Field n (from 1) of a comma list as an integer / a number; Def when missing or unreadable.
int DdInt(const std::string& Props, int n, int Def) {
  // An empty field counts as missing, so props such as ",5000,2000," written without editing give
  // Def for field 1. Calculate passes 0 there, and such a year therefore goes on claiming
  // everything once editing is switched on.
  const std::string t = Trim(GetNthToken(Props, ",", n));
  int v = 0;
  return !t.empty() && TryStrToInt(t, v) ? v : Def;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The deduction schedule

TItemClass TRRSPDeduction::ClassInfo() { return ItemClassOf(icl::TRRSPDeduction); }

TFinItem* EnsureDeductionItem(TModelData* md, TItemClass Class, TParticipant* Contributor) {
  if (!md || !Contributor || !md->Entries()) return nullptr;
  TFinItemList found;
  // The lookup comes before any adding, so a contributor who has the item gets the existing one
  // back, and a new one is added only when the search finds none.
  md->FindByClassOwned(&found, {Class}, Contributor->ID, false);
  if (!found.Empty()) return found.Get(0);
  const TEntry* e = md->Entries()->GetEntryByFIClassNo(ItemClassIndex(Class));
  if (!e) return nullptr;
  // Under the person's header of the plan deductions when there is one already.
  TFinItem* header = e->Parent ? md->FindByEntryIDOwned({e->Parent->EntryID}, Contributor->ID, false) : nullptr;
  bool existed = false;
  try {
    return md->AddEntry(header, e->EntryID, Contributor->ID, existed, false, false);
  } catch (const TModelData::EEntryOwner&) {
    return nullptr;  // the chart does not give the contributor such an item
  }
}

void TRRSPDeduction::DecodeSpecProps() {
  TFinItem::DecodeSpecProps();
  // Exactly 1 reads as edited. A missing, unreadable or different value gives false, and Calculate
  // then rebuilds the schedule from scratch instead of keeping the stored claims.
  EDITDED = StrToIntDef(lSpecProps->Values("EDITDED"), 0) == 1;
}

void TRRSPDeduction::EncodeSpecProps() {
  TFinItem::EncodeSpecProps();
  lSpecProps->SetValue("EDITDED", EDITDED ? "1" : "0");
}

void TRRSPDeduction::PopulateSource(TFinItemList& List) {
  // Cleared even without a model, so the caller then works on an empty list and not on leftovers.
  List.Clear();
  if (md) md->FindByClass(&List, {TRRSP::ClassInfo()}, false);
}

double TRRSPDeduction::GetUnusedDed(TParticipant* Participant) {
  return Participant ? Participant->GetTaxVal(TAX_UNDEDRRSP) : 0;
}

namespace {

// Only plans whose deduction panel is shown count.
TRRSP* ShownPlan(TFinItem* fi) {
  auto* plan = ItemAs<TRRSP>(fi);
  // An empty "Visible" property means the panel is shown; any text in it takes the plan out of the
  // sums.
  return plan && plan->RRSPDedPanel && plan->RRSPDedPanel->SpecProps().Values("Visible").empty() ? plan : nullptr;
}

}  // namespace

double TRRSPDeduction::GetContributionsForYear(const TFinItemList& List, TParticipant* Contributor,
                                               std::int32_t Year) {
  // The prepared plans are recognised by the address of the list, not by its contents. Any other
  // list, or a call outside Calculate, has its plans filtered afresh.
  if (fShownPlans.List == &List) return ContributionsOfShownPlans(fShownPlans.Plans, Contributor, Year);
  std::vector<TRRSP*> plans;
  for (TFinItem* fi : List)
    if (TRRSP* plan = ShownPlan(fi)) plans.push_back(plan);
  return ContributionsOfShownPlans(plans, Contributor, Year);
}

double TRRSPDeduction::ContributionsOfShownPlans(const std::vector<TRRSP*>& Plans, TParticipant* Contributor,
                                                 std::int32_t Year) {
  double sum = 0;
  for (TRRSP* plan : Plans) {
    if (const TPay* p = plan->RRSPContrib ? plan->RRSPContrib->PayByYear(Year) : nullptr) {
      double share = 0;
      // The contributor may hold several shares of one pay, so they are added up first. The total
      // comes from the props because the pay's value carries the plan type as a decimal: 1500 with
      // a 60 percent share adds 900, whereas the coded 1500.2 would add 900.12.
      for (int i = 0; i < p->Count(); ++i)
        if (Contributor && p->Get(i)->Party == Contributor) share += p->Get(i)->Share;
      const double total = StrToFloatDefDot(p->Props(), 0);
      if (std::isfinite(total)) sum += total * share / 100;
    }
    if (const TPay* t = plan->TransIn ? plan->TransIn->PayByYear(Year) : nullptr) {
      const std::string& props = t->Props();
      // The props are matched by their beginning, so what follows the code does not matter. Such a
      // transfer counts with its full value, not by the contributor's share.
      if (props.rfind("1070", 0) == 0 || props.rfind("1068", 0) == 0) sum += t->NomVal();
    }
  }
  return sum;
}

std::int32_t TRRSPDeduction::GetFirstYear(const TFinItemList&) { return CurYear; }

void TRRSPDeduction::Init() {
  if (!md) return;
  TFinItemList plans;
  md->FindByClassOwned(&plans, {TRRSP::ClassInfo()}, GetPartyId(), false);
  for (TFinItem* fi : plans) {
    auto* plan = ItemAs<TRRSP>(fi);
    TFinItem* panel = plan ? plan->RRSPDedPanel : nullptr;
    if (!panel || !panel->SpecProps().Values("Visible").empty()) continue;
    for (const TPay* p : *panel->Pays()) {
      // Panels of several plans merge by year: 1000 and 500 for the same year become one claim of
      // 1500.
      if (TPay* mine = PayByYear(p->Year())) mine->SetNomVal(mine->NomVal() + p->NomVal());
      else AddPay(p->Clone());
    }
    // The amounts now live in this item; emptying the panel keeps another Init from adding them a
    // second time.
    panel->ClearPays();
    // One edited plan is enough to make the merged schedule edited, and a plan without the mark
    // does not reset it.
    if (plan->SpecProps().Values("EDITDED") == "1") EDITDED = true;
  }
}

void TRRSPDeduction::Calculate() {
  // 1. The plans, the participant, the years and the carried amount.
  TFinItemList source;
  PopulateSource(source);
  TParticipant* party = md ? md->GetParticipantByID(GetPartyId()) : nullptr;
  const std::int32_t L = party ? party->LifeExpYear() : 0;
  const std::int32_t F = GetFirstYear(source);
  double c = GetUnusedDed(party);
  // Without a participant, or when the life expectancy year lies before the first year, there is
  // no year to fill and the old pays are dropped.
  if (!party || L < F) {
    ClearPays();
    return;
  }
  // The plans that count are taken once for the years below, and let go on every way out.
  struct TShownScope {
    TShownPlans& S;
    ~TShownScope() {
      // The source list is local to Calculate. If its address stayed here, a later list at the
      // same address would be taken for it and get outdated plans.
      S.List = nullptr;
      S.Plans.clear();
    }
  } shownScope{fShownPlans};
  fShownPlans.Plans.clear();
  for (TFinItem* fi : source)
    if (TRRSP* plan = ShownPlan(fi)) fShownPlans.Plans.push_back(plan);
  fShownPlans.List = &source;
  auto contributions = [&](std::int32_t y) { return RoundToDecimals(GetContributionsForYear(source, party, y), 0); };
  // 2. Without editing every year claims everything available.
  if (!EDITDED) {
    // The carried amount enters the first year and is then zero, since that year claims all of it.
    // With 5000 carried and contributions of 2000 and 3000, the claims are 7000 and 3000, with
    // props ",5000,2000," and ",0,3000,".
    ClearPays();
    for (std::int32_t y = F; y <= L; ++y) {
      const double d = contributions(y);
      auto pay = std::make_unique<TPay>(y);
      pay->AddShare(party, 100);
      pay->SetNomVal(c + d);
      pay->SetProps("," + FloatToStrDot(c) + "," + FloatToStrDot(d));
      AddPay(std::move(pay));
      c = 0;
    }
    return;
  }
  // 3. With editing the claims of the edited years stay within what is available.
  ShiftDate(EncodeDate(F, 1, 1), EncodeDate(L, 1, 1), nullptr, false);
  // Runs from the end so that a deletion does not shift the pays still to be looked at.
  for (int i = Pays()->Count() - 1; i >= 0; --i)
    if (!Pays()->Get(i)->Enabled()) DeletePay(i);
  // Each year's carry comes from the pay before it, so this loop relies on the pays being in year
  // order.
  for (TPay* p : *Pays()) {
    const int flag = DdInt(p->Props(), 1, 0);
    const std::string reqText = Trim(GetNthToken(p->Props(), ",", 4));
    // -1 stands for no request; empty, unreadable and non-finite text all end up as -1, which is
    // also what is written back.
    double requested = -1;
    if (!reqText.empty()) {
      requested = StrToFloatDefDot(reqText, -1);
      if (!std::isfinite(requested)) requested = -1;
    }
    const double d = contributions(p->Year());
    const double u = c + d;
    double r = p->NomVal();
    // The request outlives a cut. If 4000 was requested and only 3000 was available, the claim is
    // 3000; when 5000 becomes available later, the claim rises to 4000 again.
    if (requested != -1 && requested > r) r = requested;
    if (flag == 0) r = u;
    // The cap is a whole amount: with 1000.4 available the claim is 1000 and 0.4 carries forward.
    const double cap = RoundToDecimals(u, 0);
    if (r > cap) r = cap;
    // A claim is never negative: what is not claimed carries forward.
    r = std::max(r, 0.0);
    p->SetNomVal(r);
    p->SetProps(std::string(flag == 0 ? "0" : "1") + "," + FloatToStrDot(c) + "," + FloatToStrDot(d) + "," +
                FloatToStrDot(requested));
    // With 2000 carried, 3000 contributed and 1500 claimed, the next year starts with 3500.
    c = u - r;
  }
}

// ---------------------------------------------------------------------------------------------
// Beneficiary records

std::string TRRSPBeneficiary::AsString() const {
  // EducRealEndYear stands last, apart from the other education years, and SetAsString reads by
  // position, so both must change together. The party is not part of the text.
  return std::to_string(WDStartYear) + "|" + std::to_string(EducStartYear) + "|" + std::to_string(EducEndYear) + "|" +
         std::to_string(WdNum) + "|" + std::to_string(int(WdType)) + "|" + std::to_string(EducRealEndYear);
}

void TRRSPBeneficiary::SetAsString(const std::string& Value) {
  auto field = [&](int n) {
    int v = 0;
    const std::string t = Trim(GetNthToken(Value, "|", n));
    return !t.empty() && TryStrToInt(t, v) ? v : 0;
  };
  WDStartYear = field(1);
  EducStartYear = field(2);
  EducEndYear = field(3);
  // A missing field reads as 0 and becomes 1; 9 becomes 4.
  WdNum = std::clamp(field(4), 1, 4);
  WdType = field(5) == 1 ? RESPWD_Equal : RESPWD_Custom;
  EducRealEndYear = field(6);
}

TRRSPBeneficiary* TRRSPBeneficiaryList::Get(int Index) const {
  if (Index < 0 || Index >= Count()) throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
  return fItems[std::size_t(Index)].get();
}

void TRRSPBeneficiaryList::Put(int Index, std::unique_ptr<TRRSPBeneficiary> Item) {
  if (Index < 0 || Index >= Count()) throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
  // The record that stood here is freed, so pointers to it taken from Get, Find or Add become
  // invalid.
  fItems[std::size_t(Index)] = std::move(Item);
}

TRRSPBeneficiary* TRRSPBeneficiaryList::Find(const TParticipant* Participant) const {
  if (!Participant) return nullptr;
  for (auto it = fItems.rbegin(); it != fItems.rend(); ++it)
    if ((*it)->Party && (*it)->Party->ID == Participant->ID) return it->get();
  return nullptr;
}

TRRSPBeneficiary* TRRSPBeneficiaryList::Add(TParticipant* Participant, bool Sort) {
  if (!Participant) return nullptr;
  // An existing record is returned where it stands; Sort does not move it.
  if (TRRSPBeneficiary* r = Find(Participant)) return r;
  auto rec = std::make_unique<TRRSPBeneficiary>();
  rec->Party = Participant;
  TRRSPBeneficiary* raw = rec.get();
  auto at = fItems.end();
  if (Sort && !fItems.empty())
    at = std::find_if(fItems.begin(), fItems.end(), [&](const std::unique_ptr<TRRSPBeneficiary>& b) {
      // The comparison is strict, so a participant with the same birthday goes after those already
      // there. Records without a party are passed over, and when nobody is younger the search ends
      // at the end of the list, which appends.
      return b->Party && b->Party->Birthday() > Participant->Birthday();
    });
  fItems.insert(at, std::move(rec));
  // The pointer stays good when the list grows, because the vector moves the owning pointers and
  // not the records.
  return raw;
}

void TRRSPBeneficiaryList::Clear() {
  while (!fItems.empty()) fItems.pop_back();
}

// ---------------------------------------------------------------------------------------------
// The employee-income link of an account

TItemClass TPortfolioFundEmployeeIncome::ClassInfo() { return ItemClassOf(icl::TPortfolioFundEmployeeIncome); }

void TPortfolioFundEmployeeIncome::DecodeSpecProps() {
  TFinItem::DecodeSpecProps();
  // Any non-zero number counts as checked.
  FundChecked = StrToIntDef(lSpecProps->Values("FundChecked"), 0) != 0;
  Shareholder = nullptr;
  const std::string id = lSpecProps->Values("EmployeeID");
  int v = 0;
  if (md && !id.empty() && TryStrToInt(Trim(id), v)) Shareholder = md->GetParticipantByID(v);
}

void TPortfolioFundEmployeeIncome::EncodeSpecProps() {
  TFinItem::EncodeSpecProps();
  lSpecProps->SetValue("FundChecked", FundChecked ? "1" : "0");
  // Emptied first so that an earlier employee's ID does not remain when there is no shareholder.
  lSpecProps->SetValue("EmployeeID", "");
  if (Shareholder) lSpecProps->SetValue("EmployeeID", std::to_string(Shareholder->ID));
}

// ---------------------------------------------------------------------------------------------
// The trust product's individual pension plan contribution

TItemClass TGQIPPContrib::ClassInfo() { return ItemClassOf(icl::TGQIPPContrib); }

void TGQIPPContrib::ImportDataFromRJIPP(TFinItem* SourcePlan) {
  // Happens before the source is checked, so a missing plan or ownership child leaves this item
  // without pays.
  ClearPays();
  TFinItem* own = SourcePlan ? SourcePlan->Ownership : nullptr;
  if (!own) return;
  TParticipant* party = md ? md->GetParticipantByID(GetPartyId()) : nullptr;
  for (const TPay* sp : *own->Pays()) {
    TPay* p = PayByYear(sp->Year());
    if (!p) {
      auto made = std::make_unique<TPay>(sp->Year());
      // The plain pointer is taken before ownership passes to the item, because the pay is still
      // filled in below.
      p = made.get();
      AddPay(std::move(made));
    }
    // The value is set, not added: if the source has two pays for a year, the later one wins.
    // Clearing the pay before the share is added keeps such a year from collecting a second 100
    // percent share.
    p->SetNomVal(sp->NomVal());
    p->Clear();
    if (party) p->AddShare(party, 100);
  }
}

}  // namespace zq
