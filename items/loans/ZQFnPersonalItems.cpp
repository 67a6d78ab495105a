// Small personal and tax items.
#include "items/loans/ZQFnPersonalItems.h"

#include <algorithm>
#include <cmath>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnParty_Corp.h"
#include "foundation/ZQfnTaxConsts.h"
#include "items/assets/ZQFnAsset.h"
#include "items/core/ZQFnItemClasses.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"
#include "platform/ZQFormat.h"

namespace zq {

TItemClass TAddition::ClassInfo() { return ItemClassOf(icl::TAddition); }
TItemClass TGroup::ClassInfo() { return ItemClassOf(icl::TGroup); }
TItemClass TCustomDetailsItem::ClassInfo() { return ItemClassOf(icl::TCustomDetailsItem); }
TItemClass TScholarship::ClassInfo() { return ItemClassOf(icl::TScholarship); }
TItemClass TAdoptExp::ClassInfo() { return ItemClassOf(icl::TAdoptExp); }
TItemClass TIncomeExpenses::ClassInfo() { return ItemClassOf(icl::TIncomeExpenses); }
TItemClass TInternationalTaxes::ClassInfo() { return ItemClassOf(icl::TInternationalTaxes); }
TItemClass TQuitOnBirthday::ClassInfo() { return ItemClassOf(icl::TQuitOnBirthday); }
TItemClass TCNIL::ClassInfo() { return ItemClassOf(icl::TCNIL); }

namespace {

// The lifetime capital-gains deduction of 2024, a fixed amount.
constexpr double kCGDed2024 = 1016836;
// The adoption-expense limit of its base year, indexed.
constexpr double kAdoptionLimit = 19066;

double PiNum(const std::string& s, double Def) {
  // Empty text and non-finite results both fall back to Def, so a caller can tell "not set" from
  // an entered 0, which is kept.
  if (s.empty()) return Def;
  const double v = StrToFloatDefDot(s, Def);
  return std::isfinite(v) ? v : Def;
}
TFinItem* PiAssetAncestor(TFinItem* Item) {
  // The search starts at the parent and passes over items that are not assets, so it finds the
  // nearest asset at any depth, or null. Item itself must not be null.
  for (TFinItem* p = Item->Parent(); p; p = p->Parent())
    if (p->ItemClass() && p->ItemClass()->InheritsFrom(ItemClassOf(icl::TAsset))) return p;
  return nullptr;
}
TParticipant* PiFirstOwner(const TFinItem* Item) {
  const TSharesList* owners = TFinItem::FindItemOwners(Item);
  // Null when there are no owners or when the first owner is not a TParticipant; later owners are
  // not tried.
  return owners && owners->Count() > 0 ? dynamic_cast<TParticipant*>(owners->Get(0)->Party) : nullptr;
}
// An item whose corporate owner winds up ends with the wind-up year.
void PiEndAtWindUp(TFinItem* Item) {
  auto* corp = dynamic_cast<TCorporation*>(PiFirstOwner(Item));
  // Only shortens: a wind-up in 2035 cuts an end of 2040 back to 2035 but leaves an end of 2030
  // alone. A null owner passes through the cast as null and changes nothing.
  if (corp && corp->WindUp && corp->WindUpLifeExp() < Item->dtEnd()) {
    Item->SetdtEnd(corp->WindUpLifeExp());
    Item->ShiftDate(Item->dtStart(), Item->dtEnd(), nullptr, false);
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Addition

void TAddition::DecodeSpecProps() {
  TFinanced::DecodeSpecProps();
  // A missing or unusable limit reads as 100, not 0.
  AdditionLimit = PiNum(SpecProps().Values("AdditionLimit"), 100);
}

void TAddition::EncodeSpecProps() {
  TFinanced::EncodeSpecProps();
  SpecProps().SetValue("AdditionLimit", FloatToStrDot(AdditionLimit));
}

void TAddition::BeforeDelete() { TFinItem::BeforeDelete(); }

void TAddition::NotifyEdit() {
  TFinanced::NotifyEdit();
  // The asset may sit several levels above, so it is told directly as if this were its own child.
  if (TFinItem* asset = PiAssetAncestor(this)) asset->AfterChildEdit(this);
}

bool TAddition::FinishEdit() {
  // The addition finishes its own edit before the asset is notified and finished, so the asset
  // works with the completed addition. The result returned is the addition's, not the asset's.
  const bool r = TOwned::FinishEdit();
  if (TFinItem* asset = PiAssetAncestor(this)) {
    asset->NotifyEdit();
    asset->FinishEdit();
  }
  return r;
}

void TAddition::AfterNewCreated(TSharesList* slOwners) {
  TFinanced::AfterNewCreated(slOwners);
  // Ownership can be the addition itself, in which case its dates are left alone.
  if (!Ownership || Ownership == this) return;
  TDateTime end = dtEnd();
  // Keeps the ownership from outlasting the parent: an addition to 2050 under a parent ending in
  // 2040 gets an ownership ending in 2040.
  if (Parent()) end = std::min(end, Parent()->dtEnd());
  Ownership->ShiftDate(Ownership->dtStart(), end, Ownership, false);
  Ownership->NotifyEdit();
}

// ---------------------------------------------------------------------------------------------
// Group

void TGroup::AfterChildEdit(TFinItem* FinItem) {
  // The group takes over the edited child's dates as they are, without merging: a child of 2025 to
  // 2030 narrows a group of 2020 to 2040 to the same years. Equal dates, or a null child, skip the
  // shift.
  if (FinItem && (FinItem->dtStart() != dtStart() || FinItem->dtEnd() != dtEnd()))
    ShiftDate(FinItem->dtStart(), FinItem->dtEnd(), FinItem, false);
  NotifyEdit();
}

// ---------------------------------------------------------------------------------------------
// Scholarship

void TScholarship::AfterNewCreated(TSharesList* slOwners) {
  // CHINC is set here only for a sole owner who is a participant with a status other than 1;
  // FinishEdit later reads it to choose the form of the pays.
  if (slOwners && slOwners->Count() == 1) {
    auto* p = dynamic_cast<TParticipant*>(slOwners->Get(0)->Party);
    if (p && p->Status() != 1) SpecProps().SetValue("CHINC", "1");
  }
  if (md && md->IsEducationCashSource(this)) {
    SpecProps().SetValue("EDCAUTOPDORDER", "0");
    SpecProps().SetValue("EDCAUTOPD", "1");
  }
}

bool TScholarship::FinishEdit() {
  // Decides the layout of each pay's Props: an amount of 1234.6 is stored as ",1235" when CHINC is
  // set, leaving the first field empty, and as "1235" otherwise.
  const bool child = SpecProps().Values("CHINC") == "1";
  // A false -Wstringop-overflow of GCC 12 at -O3: it takes the short string copy below for one past the largest object size.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wstringop-overflow"
  if (Pays())
    for (TPay* p : *Pays()) p->SetProps((child ? "," : "") + FloatToStrDot(RoundToDecimals(p->Val(), 0)));
#pragma GCC diagnostic pop
  if (child) SetAccounts("+CHINC:-3000,I,I_FM,I1_FM_ED");
  return TFinItem::FinishEdit();
}

// ---------------------------------------------------------------------------------------------
// Adoption expenses

double TAdoptExp::AdoptionLimit(std::int32_t Year) {
  // The base amount is wrapped as an inflated tax value for the model to index to the year.
  // Without a model, the base amount applies to every year.
  TTaxValue limit;
  limit.fDefValue = kAdoptionLimit;
  limit.fInflated = true;
  limit.fGovInflated = true;
  return md ? md->InflateTaxValue(limit, Year) : kAdoptionLimit;
}

bool TAdoptExp::FinishEdit() {
  TParticipant* owner = PiFirstOwner(this);
  // Without a participant as first owner there is no birth year to test, and the Props stay as
  // they were.
  if (owner && Pays())
    for (TPay* p : *Pays()) {
      // Emptied first, so a year that fails the age test keeps no earlier claim.
      p->SetProps("");
      // Age is the plain difference of years, whatever the month: for a birth in 2010, 2027 gives
      // 17 and qualifies, while 2028 gives 18 and does not. The claim is the smaller of the
      // expense and that year's limit, rounded to a whole amount.
      if (p->Year() - YearOf(owner->Birthday()) < 18)
        p->SetProps(FloatToStrDot(RoundToDecimals(std::min(p->Val(), AdoptionLimit(p->Year())), 0)));
    }
  return TFinItem::FinishEdit();
}

// ---------------------------------------------------------------------------------------------
// Income or expense of a corporation

void TIncomeExpenses::NotifyEdit() {
  // Shortened before the inherited step, so that step already sees the final end date.
  PiEndAtWindUp(this);
  TFinItem::NotifyEdit();
}

// ---------------------------------------------------------------------------------------------
// International taxes

void TInternationalTaxes::DecodeSpecProps() {
  TFinItem::DecodeSpecProps();
  // Only the number 1 reads as true; a missing setting or any other number is false.
  DoNotApplyIncomeTaxes = StrToIntDef(SpecProps().Values("DoNotApplyIncomeTaxes"), 0) == 1;
  ApplyInternationalTaxes = StrToIntDef(SpecProps().Values("ApplyInternationalTaxes"), 0) == 1;
}

void TInternationalTaxes::EncodeSpecProps() {
  TFinItem::EncodeSpecProps();
  SpecProps().SetValue("DoNotApplyIncomeTaxes", DoNotApplyIncomeTaxes ? "1" : "0");
  SpecProps().SetValue("ApplyInternationalTaxes", ApplyInternationalTaxes ? "1" : "0");
}

void TInternationalTaxes::AfterNewCreated(TSharesList* slOwners) {
  TFinItem::AfterNewCreated(slOwners);
  // Set on the item and on its first owner together, so that the two agree from the start.
  DoNotApplyIncomeTaxes = true;
  if (slOwners && slOwners->Count() > 0)
    if (auto* p = dynamic_cast<TParticipant*>(slOwners->Get(0)->Party)) p->DoNotApplyIncomeTaxes = true;
}

void TInternationalTaxes::BeforeDelete() {
  TFinItem::BeforeDelete();
  // The participant holds its own copies of both flags, which would otherwise stay in force after
  // the item is deleted.
  if (TParticipant* p = md ? md->GetParticipantByID(GetPartyId()) : nullptr) {
    p->DoNotApplyIncomeTaxes = false;
    p->ApplyInternationalTaxes = false;
  }
}

void TInternationalTaxes::AfterIncludeExclude() {
  TFinItem::AfterIncludeExclude();
  TParticipant* p = md ? md->GetParticipantByID(GetPartyId()) : nullptr;
  if (!p) return;
  // Excluding clears the flags on the participant only. The item keeps its own, so including it
  // again restores the earlier choice.
  const bool off = isExclude();
  p->DoNotApplyIncomeTaxes = !off && DoNotApplyIncomeTaxes;
  p->ApplyInternationalTaxes = !off && ApplyInternationalTaxes;
}

// ---------------------------------------------------------------------------------------------
// Income that stops on a birthday

bool TQuitOnBirthday::FinishEdit() {
  const TPay* first = Pays() && !Pays()->Empty() ? Pays()->Get(0) : nullptr;
  // The payer is the first share of the first pay; the other pays and shares are not looked at.
  auto* payer = first && first->Count() > 0 ? dynamic_cast<TParticipant*>(first->Get(0)->Party) : nullptr;
  if (payer && payer->Birthday() > 0) {
    // The end moves to the payer's birthday in the year the item now ends: if the end is 31
    // December 2035 and the payer turns 65 that year on 15 May, it becomes 15 May 2035.
    const TDateTime birthday = payer->BirthdayDate(payer->AgeInYear(YearOf(dtEnd())));
    ShiftDate(dtStart(), birthday, nullptr, false);
  }
  return TFinItem::FinishEdit();
}

// ---------------------------------------------------------------------------------------------
// Capital-gains deduction

double TCNIL::GetCGDedAvailable(std::int32_t aYear) {
  // The fixed amount serves 2024 and items without a model; other years ask the model. A number
  // stored in TD_CG overrides either for whatever year is asked, and an entered 0 counts as a real
  // value.
  const double def = aYear == 2024 || !md ? kCGDed2024 : md->TD_CG_MAX(aYear);
  return PiNum(SpecProps().Values("TD_CG"), def);
}

}  // namespace zq
