// A trust's expense-bearing items and the personal distributions they make to a beneficiary.
#include <string>
#include <vector>

#include "foundation/QvCrypt.h"
#include "foundation/QvUtils.h"
#include "foundation/ZQFnEntries.h"
#include "foundation/ZQFnParty.h"
#include "items/assets/ZQFnAsset.h"
#include "items/core/ZQFnItemClasses.h"
#include "items/core/ZQFnPay.h"
#include "items/loans/ZQFnInsurance.h"
#include "items/more/ZQFnTrustItems.h"
#include "model/ZQFnModelData.h"

namespace zq {

namespace {

// Lists a trust's expense items by groups of entry IDs and sums, by year, what those items pay to
// one participant. GQGetExpenses walks the group table, drops policies whose benefits do not
// qualify and stores each item under a label with the item itself as the object. GetPersDistr
// takes that list, looks up the participant's share in each item's "PersDistrib" and adds the
// matching pays. Listing has a side effect that the summing depends on: it fills in "PersDistrib"
// on personal items that name only a beneficiary item, so it must run before the shares are read.
enum class TGqExpenseName { Premiums, Expenses, Personal, Other, HalfOfParent };

// One row of the group table: the entries looked up together, and how their items are filtered and
// labelled.
struct TGqExpenseGroup {
  std::vector<std::int32_t> Entries;
  bool InsuranceOnly;  // listed only when the policy's benefits qualify
  TGqExpenseName Name;
};

const std::vector<TGqExpenseGroup>& GqExpenseGroups() {
  // Built once on first use. The order of the rows is the order of the groups in the expense list.
  static const std::vector<TGqExpenseGroup> groups = {
      {{2206, 2251, 5194, 2252, 1464, 1470}, true, TGqExpenseName::Premiums},
      {{460, 458, 461, 466, 459, 467}, false, TGqExpenseName::Expenses},
      {{1}, false, TGqExpenseName::Expenses},
      {{5723, 5724}, false, TGqExpenseName::Expenses},
      {{610}, false, TGqExpenseName::Expenses},
      {{943, 944, 941}, true, TGqExpenseName::Premiums},
      {{544, 546, 542, 540, 541}, false, TGqExpenseName::Personal},
      {{806, 808, 6153, 6154}, false, TGqExpenseName::Other},
      {{-8251, -8247, -8248, -8252}, false, TGqExpenseName::HalfOfParent},
  };
  return groups;
}

// A policy whose benefits go, at least in part, to the party of ID 1 or to a party of relation
// status 50.
bool InsuranceBenefitsQualify(TFinItem* Item) {
  auto* policy = ItemAs<TInsurance>(Item);
  TFinItem* benefits = policy ? policy->Benefits : nullptr;
  TBenefList* lists = benefits ? benefits->Benefs() : nullptr;
  if (!lists) return false;
  // One matching party in any of the lists is enough; a policy without benefits or lists has
  // already failed.
  for (const TBenef* b : *lists) {
    if (!b) continue;
    for (int i = 0; i < b->Count(); ++i) {
      const TParty* party = b->Get(i) ? b->Get(i)->Party : nullptr;
      if (!party) continue;
      const auto* p = dynamic_cast<const TParticipant*>(party);
      if ((p && p->fRelStatus == 50) || party->ID == 1) return true;
    }
  }
  return false;
}

// A personal expense that names only its beneficiary item gets that beneficiary at 100.
void FillPersDistribFromBenefUID(TModelData& md, TFinItem* Item) {
  TFinItemSplecProps& props = Item->SpecProps();
  // An existing "PersDistrib" is never overwritten, so listing the expenses again changes nothing.
  if (!props.Values("PersDistrib").empty() || props.Values("BenefUID").empty()) return;
  const std::int32_t uid = StrToInt62(props.Values("BenefUID"));
  // The UID leads to a distribution item, and that item's ParticipantUID to the person. If either
  // link is missing, the item stays as it was.
  auto* b = ItemAs<TTrustDistributionsToBeneficiary>(md.FindByUID(std::uint32_t(uid)));
  TParticipant* p = b ? md.GetParticipantByUID(b->ParticipantUID) : nullptr;
  if (!p) return;
  TSharesList one;
  one.AddShare(p, 100);
  props.SetValue("PersDistrib", one.GetAsString());
}

// Adds to the totals already in PersDistr. With a pay of 1,200, a Share of 50 and a
// PersDistrPercent of 40, the year gains 0.4 x 1,200 x 50 / 100 = 240.
void AddPersDistrPays(const TFinItem* H, double Share, TIndDblList& PersDistr) {
  if (!H || !H->Pays()) return;
  double f = 1;
  // The percentage comes from the item's entry, not from the item. Without the setting the pay
  // counts in full.
  if (H->oEntry && H->oEntry->SpecProps.IndexOfName("PersDistrPercent") >= 0)
    f = StrToFloatDefDot(H->oEntry->SpecProps.Values("PersDistrPercent"), 100) / 100;
  for (int i = 0; i < H->Pays()->Count(); ++i) {
    const TPay* pay = H->Pays()->Get(i);
    PersDistr.PutVal(pay->iYear, PersDistr.GetVal(pay->iYear) + f * pay->FullVal() * Share / 100);
  }
}

}  // namespace

void TModelData::GQGetExpenses(std::int32_t aTrustID, TStringList& slExpenses) {
  slExpenses.Clear();
  for (const TGqExpenseGroup& g : GqExpenseGroups()) {
    TFinItemList items;
    FindByEntryIDOwned(&items, g.Entries, aTrustID, false);
    for (TFinItem* fi : items) {
      if (g.InsuranceOnly && !InsuranceBenefitsQualify(fi)) continue;
      std::string name;
      switch (g.Name) {
        case TGqExpenseName::Premiums: name = fi->GetName() + "/Premiums"; break;
        case TGqExpenseName::Expenses: name = fi->GetName() + "/Expenses"; break;
        case TGqExpenseName::Personal:
          FillPersDistribFromBenefUID(*this, fi);
          name = "Personal/" + fi->GetName();
          break;
        case TGqExpenseName::Other: name = "Other Expenses/" + fi->GetName(); break;
        case TGqExpenseName::HalfOfParent:
          // An item without a parent still gets a label, one that starts with "/50% ".
          name = (fi->Parent() ? fi->Parent()->GetName() : std::string()) + "/50% " + fi->GetName();
          break;
      }
      slExpenses.AddObject(name, ItemObject(fi));
    }
  }
}

void TModelData::GetPersDistr(std::int32_t TrustID, std::uint32_t PUID, TIndDblList& aPersDistr) {
  aPersDistr.Clear();
  TParticipant* person = GetParticipantByUID(PUID);
  TStringList expenses;
  // Runs before the check on person, so personal items get their "PersDistrib" filled even when
  // the participant is not found; the result is then empty.
  GQGetExpenses(TrustID, expenses);
  if (!person) return;
  for (int i = 0; i < expenses.Count(); ++i) {
    TFinItem* fi = ObjectItem(expenses.Objects(i));
    if (!fi) continue;
    TSharesList shares;
    shares.SetAsString(fi->SpecProps().Values("PersDistrib"), Participants);
    const TPayer* mine = shares.FindByPartyID(person->ID);
    // An item that gives this person no share adds nothing.
    if (!mine) continue;
    const double s = mine->Share;
    const TItemClass cls = fi->ItemClass();
    if (cls->InheritsFrom(TAsset::ClassInfo())) {
      auto* asset = ItemAs<TAsset>(fi);
      for (TFinItem* h : fi->Children) {
        // An asset pays through its children: just those with 'E' among their accounts count, and
        // the purchase or sale item and the land transfer tax are left out below.
        if (!h || h->fAccounts.find('E') == std::string::npos) continue;
        if (asset && (h == asset->BuySell || h == asset->LandTransferTax)) continue;
        AddPersDistrPays(h, s, aPersDistr);
      }
    } else if (cls->InheritsFrom(TInsurance::ClassInfo())) {
      auto* policy = ItemAs<TInsurance>(fi);
      // For a policy only the premiums count; a missing premium item is skipped inside
      // AddPersDistrPays.
      AddPersDistrPays(policy ? policy->Premiums : nullptr, s, aPersDistr);
    } else {
      AddPersDistrPays(fi, s, aPersDistr);
    }
  }
}

}  // namespace zq
