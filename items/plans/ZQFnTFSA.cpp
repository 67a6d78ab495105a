// The tax-free savings account: roles, creation, editing reactions and the yearly projection.
#include "items/plans/ZQFnTFSA.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnDecl.h"
#include "foundation/ZQFnParty.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/core/ZQFnItemClasses.h"
#include "items/core/ZQFnPayRoutines.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"
#include "platform/ZQFormat.h"

namespace zq {

namespace {

std::int32_t TfClassNo(const TFinItem* Item) {
  // An item without an entry gives 0, which matches none of the role numbers in BindTFSARole.
  return Item && Item->Entry() ? Item->Entry()->ItemClassNo : 0;
}

// The participants that own the plan: its owners, else the payers of its first ownership pay.
std::vector<TParticipant*> TfOwners(TFinItem* Plan, TFinItem* Ownership) {
  std::vector<TParticipant*> out;
  if (const TSharesList* o = TFinItem::FindItemOwners(Plan); o && o->Count() > 0) {
    for (int i = 0; i < o->Count(); ++i)
      if (auto* p = dynamic_cast<TParticipant*>(o->Get(i)->Party)) out.push_back(p);
    // An owner list that names no participant does not end the search; the first ownership pay is
    // then tried.
    if (!out.empty()) return out;
  }
  if (Ownership && Ownership->Pays() && !Ownership->Pays()->Empty()) {
    const TPay* p = Ownership->Pays()->Get(0);
    for (int i = 0; i < p->Count(); ++i)
      if (auto* q = dynamic_cast<TParticipant*>(p->Get(i)->Party)) out.push_back(q);
  }
  return out;
}

}  // namespace

TItemClass TTFSA::ClassInfo() { return ItemClassOf(icl::TTFSA); }

// ---------------------------------------------------------------------------------------------
// Roles and lifecycle

void TTFSA::BindTFSARole(TFinItem* c) {
  const std::int32_t no = TfClassNo(c);
  const std::string hint = c->Entry() ? c->Entry()->fHint : std::string();
  // The class number is tested first, so the hint matters only for a child that is none of the
  // four numbered roles.
  if (no == -35) TFSALimit = c;
  else if (no == -36) TFSAContrib = c;
  else if (no == -37) TFSATax = c;
  else if (no == -42) TFSADed = c;
  else if (hint == "RRIFOverWDContrib") OverAutoWDContrib = c;
}

void TTFSA::AfterLoaded() {
  TDCP::AfterLoaded();
  // The role pointers are borrowed from Children. Clearing them before binding keeps a role
  // without a child at null instead of pointing to an earlier item.
  TFSALimit = TFSAContrib = TFSATax = TFSADed = OverAutoWDContrib = nullptr;
  for (TFinItem* c : Children) BindTFSARole(c);
}

void TTFSA::AfterNewCreated(TSharesList* slOwners) {
  if (DCPWD) DCPWD->MarkChanged();
  if (TFSADed) TFSADed->MarkChanged();
  SaveOwnership(slOwners);
  TDCP::AfterNewCreated(slOwners);
  TParticipant* c = FindContributor();
  if (!c || !md) return;
  const std::int32_t last = md->PartyIncomeLastYear(c->ID);
  WDSTART = c->AgeInYear(last);
  lSpecProps->SetValue("AUTOWDSTART", std::to_string(WDSTART));
  if (md->isQuickPlan) {
    ApplyRetYear(last);
    // The year is stored after ApplyRetYear has run. Later calls compare it with the year of the
    // last contribution and leave the plan alone if the two differ.
    if (YourConD) YourConD->SpecProps().SetValue("PrevIncomeLastYear", std::to_string(last));
  }
}

void TTFSA::Assign(const TFinItem* fiSrc) {
  TDCP::Assign(fiSrc);
  auto* src = const_cast<TTFSA*>(ItemAs<TTFSA>(fiSrc));
  // A copy within the same model shares its participants, so there is nothing to carry over.
  // Between models, the person's two values move to the participant with the same ID, if there is
  // one.
  if (!src || !md || src->md == md) return;
  TParticipant* from = src->FindContributor();
  TParticipant* to = from ? md->GetParticipantByID(from->ID) : nullptr;
  if (!to) return;
  to->SetTaxVal(TAX_TFSAOVERRIDE, from->GetTaxVal(TAX_TFSAOVERRIDE));
  to->SetTaxVal(TAX_UNUSEDTFSA, from->GetTaxVal(TAX_UNUSEDTFSA));
}

void TTFSA::BeforeDelete() {
  if (TParticipant* c = FindContributor(); c && md) {
    TFinItemList others;
    md->FindByEntryIDOwned(&others, {kTFSAEntryID}, c->ID, false);
    // The account is still in the model here, so it is taken out of the result; the unused room is
    // reset only when the person has no other account.
    others.Remove(this);
    if (others.Empty()) c->SetTaxVal(TAX_UNUSEDTFSA, 0);
    // Year -1 skips the test of the year window. These checks need the contributor and the
    // account's properties, so they run before the base class's part of the deletion.
    if (OverAutoWDChecked(c, -1)) c->SetTaxVal(TAX_RRIFOVERWITHDRAWAL, 0);
  }
  TDCP::BeforeDelete();
}

void TTFSA::ShiftDate(TDateTime AStart, TDateTime AEnd, TFinItem* CausedBy, bool SoftMode) {
  TDCP::ShiftDate(AStart, AEnd, CausedBy, SoftMode);
  TParticipant* o = FindOwner();
  if (!o || !YourConD) return;
  // 216 months are 18 years: for a birthday of 15 May 2010, contributions starting earlier move to
  // 15 May 2028. The end date stays.
  const TDateTime adult = IncMonth(o->Birthday(), 216);
  if (YourConD->dtStart() < adult) YourConD->ShiftDate(adult, YourConD->dtEnd(), CausedBy, SoftMode);
}

// ---------------------------------------------------------------------------------------------
// The yearly projection

void TTFSA::ApplyRate() {
  // 1. Nobody contributes before the age of 18.
  TParticipant* owner = FindOwner();
  if (owner) {
    const TDateTime adult = owner->BirthdayDate(18);
    if (adult > dtStart()) {
      SetdtStart(adult);
      if (Ownership && Ownership->dtStart() < adult) Ownership->SetdtStart(adult);
    }
  }
  // 2. The payers of the own contributions, by year.
  std::vector<std::pair<std::int32_t, std::unique_ptr<TSharesList>>> payers;
  if (YourConD && YourConD->Pays())
    for (TPay* p : *YourConD->Pays()) {
      // The payers are copied, not pointed to, because the projection in step 4 may rewrite or
      // remove these pays. Step 6 puts them back by year.
      payers.emplace_back(p->Year(), std::make_unique<TSharesList>());
      payers.back().second->Assign(p);
    }
  // 3. Withdrawals for the items paid through the account.
  const bool assetAuto = owner && owner->GetTaxVal(TAX_ASSETWDAUTO) > 0 && ItemASSETAUTOWD;
  if (!assetAuto && DCPWD) {
    TFinItemList linked;
    ListPortfolioLinkedItems(linked, this);
    if (!linked.Empty()) {
      const bool retAuto = owner && owner->GetTaxVal(TAX_RETWDAUTO) > 0 && ItemRETAUTOWD;
      // The loop runs from the end, since a deletion shifts the pays behind it. With automatic
      // retirement withdrawals, pays marked "AUTO" survive; the rest are rebuilt from the linked
      // items.
      for (int i = DCPWD->Pays()->Count() - 1; i >= 0; --i)
        if (!retAuto || DCPWD->Pays()->Get(i)->Props() != "AUTO") DCPWD->DeletePay(i);
      TSharesList parties;
      for (TParticipant* p : TfOwners(this, Ownership)) parties.AddShare(p, 100);
      CollectPortfolioLinkedPays(linked, DCPWD, parties, lSpecProps->Values("WDITE") == "1");
    }
  }
  // 4. The plan's projection order.
  if (RetWD) RetWD->ClearPays();
  TDCP::ApplyRate();
  // 5. The unused-room contributions may end anywhere; the deduction copy follows.
  AdjustContribEndYear(ContribUnusedLimit);
  CalcDed();
  // 6. The own contributions keep their payers.
  for (TFinItem* c : {YourConD, TFSAContrib}) {
    // Both children get the payers of the own contributions. The qualified Assign replaces the
    // payers alone, so the projected amounts stay, and a year without a saved entry keeps what the
    // projection gave it.
    if (!c || !c->Pays()) continue;
    for (TPay* p : *c->Pays())
      for (const auto& [year, shares] : payers)
        if (year == p->Year()) {
          p->TSharesList::Assign(shares.get());
          break;
        }
  }
  // 7. Every withdrawal is a node.
  if (DCPWD)
    for (TPay* p : *DCPWD->Pays()) p->SetNode(true);
}

void TTFSA::CalcDed() {
  if (!TFSADed) return;
  // Clearing comes before the checks on the contributions, so an account without any ends with an
  // empty copy rather than an old one.
  TFSADed->ClearPays();
  if (!TFSAContrib || !TFSAContrib->Pays() || TFSAContrib->Pays()->Empty()) return;
  TPaysList* src = TFSAContrib->Pays();
  int last = 0;
  // Zero pays at the end are dropped, those in between are kept: 5000, 0, 3000, 0, 0 gives last =
  // 2 and three copies. If all are zero, last stays 0 and one pay is still copied.
  for (int i = src->Count() - 1; i >= 0; --i)
    if (src->Get(i)->NomVal() != 0) {
      last = i;
      break;
    }
  TParticipant* c = FindContributor();
  const double unded = c ? c->GetTaxVal(TAX_UNDEDTFSA) : 0;
  for (int i = 0; i <= last; ++i) {
    auto copy = src->Get(i)->Clone();
    // Cents are cut off, not rounded: 1,234.90 becomes 1,234.
    copy->SetNomVal(std::trunc(copy->NomVal()));
    if (i == 0) {
      // The undeducted amount goes into the first pay alone and is added after the cut, so its own
      // decimals remain. The props repeat it behind a comma, which lets it be told apart from the
      // contribution.
      copy->SetNomVal(copy->NomVal() + unded);
      copy->SetProps("," + FloatToStrDot(unded));
    } else {
      copy->SetProps("");
    }
    TFSADed->AddPay(std::move(copy));
  }
}

void TTFSA::ApplyRetYear(std::int32_t RetYear) {
  if (!YourConD || !YourConD->Pays() || YourConD->Pays()->Empty()) return;
  TPay* last = YourConD->Pays()->Last();
  const std::string prev = YourConD->SpecProps().Values("PrevIncomeLastYear");
  // A stored year that no longer matches the last pay means the contributions were changed since,
  // so they are neither extended nor cut. An empty property lets the call through.
  if (!prev.empty() && StrToIntDef(prev, 0) != last->Year()) return;
  if (RetYear >= last->Year()) {
    const std::int32_t from = last->Year();
    // A year far out of range would add pays for ever: the plan's own years bound it.
    const std::int32_t to = std::min<std::int32_t>(RetYear, from + 200);
    // With a last pay in 2030 and RetYear 2033, copies are added for 2031, 2032 and 2033. An equal
    // year adds none, but the account is still projected.
    for (std::int32_t y = from + 1; y <= to; ++y) {
      auto copy = last->Clone();
      copy->iYear = y;
      YourConD->AddPay(std::move(copy));
    }
  } else {
    // Going down keeps the indexes valid while pays are deleted. For RetYear 2027, pays of 2028
    // and later go; this can empty the list.
    for (int i = YourConD->Pays()->Count() - 1; i >= 0; --i)
      if (YourConD->Pays()->Get(i)->Year() > RetYear) YourConD->DeletePay(i);
  }
  ApplyRate();
}

// ---------------------------------------------------------------------------------------------
// The plan rules the account overrides

void TTFSA::ApplyESPP(bool Add, bool CreateESPP) {
  TDCP::ApplyESPP(Add, CreateESPP);
  if (!YourConD) return;
  // The property is emptied in both cases, which undoes the "0" of an earlier Add when the plan is
  // taken away again.
  YourConD->SpecProps().SetValue("Visible", "");
  if (!Add) return;
  YourConD->SpecProps().SetValue("Visible", "0");
  // The own contributions give way to the share purchase plan: the pays go, and both maximising
  // flags are cleared as well. EncodeSpecProps has to follow the changes to the fields.
  YourConD->ClearPays();
  if (auto* con = ItemAs<TRetPlanCon>(YourConD)) {
    con->isMaximized = false;
    con->isMaximizedProp = false;
    con->Freq = 0;
    con->Month = 12;
    con->EncodeSpecProps();
  }
  if (TransIn) TransIn->SpecProps().SetValue("Maximize", "0");
}

std::int32_t TTFSA::ESPPEntryID() { return kESPPEntryID; }

TParticipant* TTFSA::FindContributor() { return FindOwner(); }

// The account pays out while its owners live, and on through the survivor's life when it passes
// to a successor spouse (MaxDtEnd). An owner of a later year only (flag 1) is left out: the
// ownership's later pays name the successor who receives the account, who holds it on only in that
// case, and those pays follow the ownership's dates, which a recalculation sets anew, so the first
// run after an edit would see an heir the next run no longer sees.
std::int32_t TTFSA::CalcWDSTARTYear() {
  std::int32_t y = CurYear;
  const TSharesList* flags = FindItemOwners(this);
  for (TParticipant* p : TfOwners(this, Ownership)) {
    // An owner missing from the list, or a plan without one, is not left out. A life expectancy
    // year of 2050 gives 2051, and the result is never before the current year.
    const TPayer* o = flags ? flags->Find(p) : nullptr;
    if (o && OwnerFlags(*o) == kOwnerFlagLater) continue;
    y = std::max(y, p->LifeExpYear() + 1);
  }
  if (const TDateTime end = MaxDtEnd(); end > 0) y = std::max(y, YearOf(end) + 1);
  return y;
}

std::int32_t TTFSA::CalcWDStartDefValue(TSharesList* slOwners, std::int32_t) {
  auto* p = slOwners && slOwners->Count() > 0 ? dynamic_cast<TParticipant*>(slOwners->Get(0)->Party) : nullptr;
  // Only the first owner counts here; the added year places the default start after that person's
  // life expectancy, as in CalcWDSTARTYear.
  return p ? p->AgeInYear(p->LifeExpYear()) + 1 : 0;
}

bool TTFSA::IsLumpSumTaxed() { return false; }
bool TTFSA::WDAlreadyPayed() { return false; }

void TTFSA::SetContributors(TPay* Pay, TParticipant* DefContributor) {
  // Payers already entered on a pay are kept; the base class fills in only a pay that has none.
  if (Pay && Pay->Count() == 0) TDCP::SetContributors(Pay, DefContributor);
}

void TTFSA::RestoreManualWDPays() {
  if (!DCPWD || IsAutoWDItem(true)) return;
  // Amounts are only ever raised: with 500 entered, a projected 300 goes back to 500, while 700
  // stays.
  for (TPay* p : *DCPWD->Pays())
    if (p->NomVal() < p->ManualVal) p->SetNomVal(p->ManualVal);
}

void TTFSA::SetWDManualValues() {
  if (!DCPWD || IsAutoWDItem(true)) return;
  // RestoreManualWDPays compares against this value, so it has to be taken while the pays still
  // hold the entered amounts.
  for (TPay* p : *DCPWD->Pays()) p->ManualVal = p->NomVal();
}

void TTFSA::SetUnusedConManualValues() {
  if (!ContribUnusedLimit) return;
  for (TPay* p : *ContribUnusedLimit->Pays()) p->ManualVal = p->NomVal();
}

void TTFSA::SetWDStartOnCreate() {
  TParticipant* c = FindContributor();
  if (!c || !md) return;
  WDSTART = c->AgeInYear(md->PartyIncomeLastYear(c->ID));
  lSpecProps->SetValue("AUTOWDSTART", std::to_string(WDSTART));
}

TFinItem* TTFSA::FindTransInFinItem() {
  if (!TransIn || !md) return nullptr;
  const std::int32_t id = StrToIntDef(TransIn->SpecProps().Values("TransIntoFrom"), 0);
  // A missing property or text that is no number reads as 0, which stands for no source and skips
  // the search.
  return id != 0 ? md->FindByID(id, true) : nullptr;
}

bool TTFSA::ContributionsEmpty() {
  if (!YourConD || !YourConD->Pays()) return true;
  for (TPay* p : *YourConD->Pays())
    if (p->Enabled()) return false;
  return true;
}

bool TTFSA::OverAutoWDChecked(TParticipant* Party, std::int32_t Year) {
  if (!Party) return false;
  if (Party->GetTaxVal(TAX_RRIFOVERWITHDRAWAL) != 1) return false;
  // Both ends of the window belong to it: for 2026 to 2030, the years 2026 and 2030 pass and 2031
  // does not. The party's setting alone is not enough; this account must carry the mark too.
  if (Year != -1 && (Year < Party->RRIFOverWDFirstYear || Year > Party->RRIFOverWDLastYear)) return false;
  return lSpecProps->Values("RRIFOverWD") == "1";
}

}  // namespace zq
