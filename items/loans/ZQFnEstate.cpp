// The estate: heirs by will or by the intestacy rules of the province, and the special amounts.
#include "items/loans/ZQFnEstate.h"

#include <algorithm>

#include "foundation/QvUtils.h"
#include "items/core/ZQFnItemClasses.h"
#include "items/loans/ZQFnResidences.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQFormat.h"

namespace zq {

// Keeps the heirs and special amounts of an estate in step with its WILL setting. A new estate, or
// an edit reported without a child item while WILL reads 0, clears the first beneficiary record
// and rebuilds its shares from the participants' tax and relation statuses. Finishing an edit
// rebuilds the special-amounts pay before the inherited work runs. That step does nothing until
// AfterLoaded has found the child items.
TItemClass TEstate::ClassInfo() { return ItemClassOf(icl::TEstate); }

namespace {

constexpr std::int32_t kManitoba = 887, kBritishColumbia = 886;
// Provinces and territories where a common-law partner (tax status 2) inherits on intestacy:
// Alberta, British Columbia, Saskatchewan, the Northwest Territories, Nunavut and Yukon.
constexpr std::int32_t kPartnerProvinces[] = {885, 886, 895, 5613, 5614, 5615};

// Sets a setting for a scope and puts the previous text back, also on an exception.
class TEstSettingGuard {
public:
  // The old text is read before the body writes the new one, so the destructor has something to
  // put back.
  TEstSettingGuard(TFinItemSplecProps& ss, const std::string& Name, const std::string& Value)
      : fSS(ss), fName(Name), fOld(ss.Values(Name)) {
    fSS.SetValue(fName, Value);
  }
  ~TEstSettingGuard() { fSS.SetValue(fName, fOld); }
  TEstSettingGuard(const TEstSettingGuard&) = delete;
  TEstSettingGuard& operator=(const TEstSettingGuard&) = delete;

private:
  TFinItemSplecProps& fSS;
  std::string fName, fOld;
};

}  // namespace

bool TEstate::HasWill() const { return StrToIntDef(SpecProps().Values("WILL"), 0) == 1; }

// Status 1 qualifies whatever the province, even 0 for an unknown one; status 2 depends on the
// table.
bool TEstate::SpouseEstateRights(std::int32_t ProvinceEntryID, std::uint8_t TaxStatus) {
  if (TaxStatus == 1) return true;
  if (TaxStatus != 2) return false;
  return std::find(std::begin(kPartnerProvinces), std::end(kPartnerProvinces), ProvinceEntryID) !=
         std::end(kPartnerProvinces);
}

TBenefList* TEstate::GetBenefsAct() {
  // The inherited call sees a will whatever the estate's own choice is; the guard restores that
  // choice on return.
  TEstSettingGuard will(SpecProps(), "WILL", "1");
  return TFinItem::GetBenefsAct();
}

bool TEstate::FinishEdit() {
  SaveSpecAmounts();
  return TFinItem::FinishEdit();
}

void TEstate::AfterChildEdit(TFinItem* FinItem) {
  // A missing or unreadable WILL also counts as 0, so the shares are then replaced by the
  // intestacy heirs.
  if (!FinItem && StrToIntDef(SpecProps().Values("WILL"), 0) == 0) {
    CreateIntestateBenefs();
    BenefsToStr();
    StrToBenefs(true, false);
    NotifyEdit();
    FinishEdit();
    return;
  }
  TFinItem::AfterChildEdit(FinItem);
}

void TEstate::AfterLoaded() {
  TFinItem::AfterLoaded();
  Ownership = this;
  // Cleared before the search, so a child that is gone leaves null and not a pointer from an
  // earlier load.
  SpecAmounts = SpecAmountBenefs = nullptr;
  for (TFinItem* c : Children) {
    const std::int32_t cls = c->Entry() ? c->Entry()->ItemClassNo : 0;
    if (cls == -1) SpecAmounts = c;
    else if (cls == -2) SpecAmountBenefs = c;
  }
}

void TEstate::AfterNewCreated(TSharesList* slOwners) {
  TFinItem::AfterNewCreated(slOwners);
  CreateIntestateBenefs();
  BenefsToStr();
  StrToBenefs(true, false);
}

void TEstate::CreateIntestateBenefs() {
  TBenefList* benefs = Benefs();
  // Every estate holds the deceased's record; one without it has no heirs to fill.
  if (!benefs || benefs->Count() == 0 || !md) return;
  TBenef* R = benefs->Get(0);
  R->TSharesList::Clear();
  TParticipant* X = R->Participant;
  if (!X) return;
  const int deathYear = X->LifeExpYear();
  const std::int32_t province = md->Residences ? md->Residences->Find(X->ID, deathYear, true) : 0;
  const std::uint8_t ownStatus = X->TaxStatus(deathYear);
  TParticipant* spouse = nullptr;
  if (SpouseEstateRights(province, ownStatus)) {
    spouse = md->GetPartnerByTaxStatus(X->ID, deathYear, {1});
    if (!spouse) spouse = md->GetPartnerByTaxStatus(X->ID, deathYear, {ownStatus});
    // A partner who dies before the person does not inherit; equal dates keep the partner as heir.
    if (spouse && spouse->LifeExp < X->LifeExp) spouse = nullptr;
  }
  int children = 0;
  for (int i = 0; i < md->Participants.Count(); ++i) {
    const TParticipant* p = md->Participants.Get(i);
    if (p != X && p->RelStatus() == 4) ++children;
  }
  double spouseShare = 0;
  if (spouse) {
    if (children == 0) spouseShare = 100;
    else if (children == 1 || province == kManitoba || province == kBritishColumbia) spouseShare = 50;
    else spouseShare = 33.33;
  }
  for (int i = 0; i < md->Participants.Count(); ++i) {
    TParticipant* p = md->Participants.Get(i);
    if (p == X) continue;
    // Children split equally what the spouse leaves. With a spouse and three children outside
    // provinces 886 and 887, the spouse gets 33.33 and each child 66.67 / 3 = 22.22, which makes
    // 99.99 before Validate runs. The divisor is at least 1 here, because the count above included
    // this same child.
    if (p == spouse) R->TSharesList::AddShare(p, spouseShare);
    else if (p->RelStatus() == 4) R->TSharesList::AddShare(p, RoundToDecimals((100 - spouseShare) / children, 2));
    else if (p->TaxStatus(deathYear) == 2 || p->TaxStatus(deathYear) == 3) R->TSharesList::AddShare(p, 0);
  }
  // Relatives listed at 0 inherit nothing; when nobody holds a share, participant 1 inherits all
  // (the share repair would otherwise spread the estate equally over the zero shares).
  bool anyShare = false;
  for (int i = 0; i < R->Count(); ++i) anyShare = anyShare || R->Get(i)->Share > 0;
  if (!anyShare)
    if (TParticipant* first = md->GetParticipantByID(1)) {
      if (TPayer* listed = R->Find(first)) listed->Share = 100;
      else R->TSharesList::AddShare(first, 100);
    }
  if (R->Count() > 0) R->Validate(-1, 2);
}

void TEstate::SaveSpecAmounts() {
  if (!SpecAmounts) return;
  // Cleared before the early returns, so an estate without a will keeps no pay from an earlier
  // one.
  SpecAmounts->ClearPays();
  if (!SpecAmountBenefs || !SpecAmountBenefs->Pays() || SpecAmountBenefs->Pays()->Empty()) return;
  TPay* P = SpecAmountBenefs->Pays()->Get(0);
  if (!HasWill() || SpecProps().Values("WILL") != "1") {
    P->SetEnabled(false);
    return;
  }
  P->SetEnabled(true);
  TBenefList* benefs = Benefs();
  if (!benefs || benefs->Count() == 0 || !benefs->Get(0)->Participant || !SpecAmounts->Pays()) return;
  // Only participants whose last year is not before the payment year count. With 100,000 left 60
  // to 40 and the second one dead by then, the sum is 60,000.
  double sum = 0;
  for (int i = 0; i < P->Count(); ++i) {
    const auto* party = dynamic_cast<const TParticipant*>(P->Get(i)->Party);
    if (party && party->LifeExpYear() >= P->Year()) sum += P->Val() * P->Get(i)->Share / 100;
  }
  auto pay = std::make_unique<TPay>(P->Year() - 1);
  pay->TSharesList::AddShare(benefs->Get(0)->Participant, 100);
  pay->SetNomVal(sum);
  SpecAmounts->AddPay(std::move(pay));
}

}  // namespace zq
