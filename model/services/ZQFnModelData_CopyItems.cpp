// Copying an item with its children into other personal solutions of the plan database (each
// loaded from its file, changed and saved) or duplicating it within its own solution. A copy keeps
// the link to its source (the cloned-from ID), so copying again replaces the earlier copy.
#include <memory>
#include <string>
#include <vector>

#include "foundation/ZQFnEntries.h"
#include "foundation/ZQFnParty.h"
#include "items/assets/ZQFnAsset.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/core/ZQFnItemClasses.h"
#include "items/plans/ZQFnPortfolio.h"
#include "model/ZQFnCurrent.h"
#include "model/ZQFnModelData.h"
#include "model/ZQFnModels.h"
#include "model/services/ZQFnNeedsSearch.h"
#include "platform/ZQException.h"

namespace zq {

namespace {

// Puts a copy of one item into a target model and saves that model. The outer method checks the
// solution numbers, loads the targets in turn and passes them on. The inner method, which also
// serves copies within one solution, moves up from the item to the one that has to be copied and
// finds its place through the cloned-from links. It then overwrites a portfolio, puts in a clone,
// or rewrites the beneficiaries on a parent's ownership.
constexpr std::int32_t kCiJointLSExpEntry = -2334;
constexpr std::int32_t kCiLSExpEntry = -2337;
constexpr std::uint8_t kCiMortgageChildType = 5;
constexpr const char kCiBenefHint[] = "Beneficiaries/Donate/Trusts";

bool CiIs(const TFinItem* Item, icl::TItemClassId Id) {
  return Item && Item->ItemClass() && Item->ItemClass()->InheritsFrom(ItemClassOf(Id));
}

std::int32_t CiEntryID(const TFinItem* Item) { return Item && Item->Entry() ? Item->Entry()->EntryID : 0; }

bool CiBenefItem(const TFinItem* Item) { return Item->Entry() && Item->Entry()->Hint() == kCiBenefHint; }

void CiSave(TModelData& md) {
  const TModelData::TSaveResult r = md.Save();
  if (r == TModelData::TSaveResult::Busy || r == TModelData::TSaveResult::NotLoaded)
    throw Exception("The solution \"" + md.FileName() + "\" could not be saved: the copy is not stored.");
}

}  // namespace

void TModelData::CopyFinItemToOtherSolutions(TFinItem* FinItem, const std::vector<std::int32_t>& SolNumArr) {
  if (!FinItem) return;
  // Such an item is not copied itself; the items found under kCiLSExpEntry go in its place. Their
  // entry differs from the one tested here, so the recursion stops after one level.
  if (CiEntryID(FinItem) == kCiJointLSExpEntry) {
    TFinItemList expenses;
    FindByEntryID(&expenses, {kCiLSExpEntry}, false);
    const std::vector<TFinItem*> each(expenses.begin(), expenses.end());
    for (TFinItem* fi : each) CopyFinItemToOtherSolutions(fi, SolNumArr);
    return;
  }
  // Every index is checked before any solution is touched.
  for (std::int32_t ind : SolNumArr)
    if (!CurrentModels || ind < 0 || ind >= CurrentModels->Count() || !CurrentModels->Find(ind))
      throw Exception("The solution " + std::to_string(ind) +
                      " is not in the plan database: nothing was copied.");
  // Solutions are finished one by one, so a load or save that fails on the third leaves the first
  // two already saved.
  for (std::int32_t ind : SolNumArr) {
    auto md = std::make_unique<TModelData>(PROD_KX, CurrentModels->Find(ind), CurrentModels, CurrentMainModels,
                                           CurrentNeedsModels, CurrentModels->Path(ind) + "FinItems.dat", FEntries);
    try {
      md->Load();
    } catch (const std::exception& e) {
      throw Exception("The solution " + std::to_string(ind) + " could not be loaded: " + e.what());
    }
    TModelData* target = md.get();
    CopyFinItemToSolution(FinItem, target, false);
  }
}

TFinItem* TModelData::CopyFinItemToSolution(TFinItem* FinItem, TModelData* mdTo, bool aSameSolution) {
  if (!FinItem || !mdTo) return nullptr;
  TFinItem* item = FinItem;
  if (TFinItem* up = item->Parent()) {
    // A portfolio's Holdings item belongs to its account, so the account is copied in its place.
    if (auto* account = dynamic_cast<TPortfolio*>(up); account && account->Holdings == item) item = up;
  }
  if (TFinItem* up = item->Parent(); up && CiIs(up, icl::TMortgage) && item->Entry() && item->Entry()->EntryType &&
                                      item->Entry()->EntryType->ID == kCiMortgageChildType)
    item = up;

  const bool benef = CiBenefItem(item);
  TFinItem* counterpart = nullptr;
  TFinItem* target = nullptr;
  // Each repeat moves one level up, so the loop ends at a top-level item at the latest. With A
  // holding B holding C and only A known in the target, C finds no place, B finds one under A's
  // counterpart, and B is cloned with C inside.
  for (;;) {
    counterpart = nullptr;
    if (aSameSolution) {
      target = item->Parent();
    } else if (benef) {
      target = item->Parent() ? mdTo->FindByClonedFromID(item->Parent()) : nullptr;
    } else {
      counterpart = mdTo->FindByClonedFromID(item);
      // A linked item under another entry is not taken for the earlier copy, so it is neither
      // overwritten nor deleted.
      if (counterpart && CiEntryID(counterpart) != CiEntryID(item)) counterpart = nullptr;
      target = counterpart ? counterpart->Parent() : nullptr;
      if (!target && item->Parent()) {
        target = mdTo->FindByClonedFromID(item->Parent());
        if (!target && !CiIs(item, icl::TInsurance)) {
          // The parent has no counterpart yet: it is copied, with this item among its children.
          item = item->Parent();
          continue;
        }
      }
    }
    break;
  }

  TFinItem* copy = nullptr;
  if (!benef) {
    if (counterpart && CiIs(item, icl::TPortfolio)) {
      counterpart->Assign(item);
      copy = counterpart;
    } else {
      // target was read from the counterpart before this deletion, which is what puts the new
      // clone back under the same parent.
      if (counterpart) mdTo->DeleteFinItemX(counterpart, true, true);
      // An insurance does not move up in the loop, so an item with its parent's entry is looked
      // for under CurPeopleID and added when there is none.
      if (CiIs(item, icl::TInsurance) && item->Parent() && !target) {
        const std::int32_t parentEntry = CiEntryID(item->Parent());
        target = mdTo->FindByEntryIDOwned({parentEntry}, CurPeopleID);
        if (!target) target = mdTo->AddEntry(nullptr, parentEntry, CurPeopleID);
      }
      std::unique_ptr<TFinItem> clone = item->Clone(mdTo, !aSameSolution);
      copy = target ? target->AdoptChild(std::move(clone)) : mdTo->Add(std::move(clone));
      if (aSameSolution && copy) copy->SetName(copy->Name() + " Copy");
    }
  } else if (target && target->Ownership) {
    // A beneficiary, donation or trust item: its parent's beneficiaries are copied instead.
    TFinItem* own = target->Ownership;
    // The beneficiaries before the change, rebuilt from their text form as a separate list: own is
    // overwritten below, and the old ones are needed for the comparison at the end.
    std::unique_ptr<TBenefList> kept;
    TFinItem::StrToBenefsX(mdTo->Participants, TFinItem::BenefsToStrX(own->BenefsAct()), kept);
    TFinItem* srcOwn = item->Parent() ? item->Parent()->Ownership : nullptr;
    own->SpecProps().SetValue("Benef", srcOwn ? srcOwn->SpecProps().Values("Benef") : std::string());
    own->StrToBenefs(true, !CiIs(target, icl::TInsurance));
    // Payers are derived from the beneficiaries just parsed, so this has to follow StrToBenefs.
    if (CiIs(target, icl::TAsset) || CiIs(target, icl::TPortfolioSeg)) {
      if (!target->SpecProps().Values("DSP").empty()) {
        TBenef disp;
        target->DecodeDisp(&disp, -1);
        SetPayersFromBenef(own, own->BenefsAct(), &disp, false);
      } else {
        SetPayersFromBenef(own, own->BenefsAct(), nullptr, false);
      }
    }
    if (auto* asset = dynamic_cast<TAsset*>(target);
        asset && TFinItem::BenefsToStrX(own->BenefsAct()) != TFinItem::BenefsToStrX(kept.get()))
      asset->ApplyNewExpensesPayers(kept.get());
    own->NotifyEdit();
    TFinItem::ClearBenefs(kept.get());
    copy = target;
  }
  CiSave(*mdTo);
  return copy;
}

}  // namespace zq
