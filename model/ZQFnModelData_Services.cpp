// Members of the plan model that the model services, the needs analysis and the recalculation
// pipeline define; the ones the model core can answer are here, the others wait for their
// subsystems.
#include "model/ZQFnModelData.h"
#include "model/ZQFnModels.h"
#include "platform/ZQException.h"

#include "items/plans/ZQFnPortfolio.h"
#include "items/plans/ZQFnPortfolioX.h"

namespace zq {

std::string TModelData::ItemPicName(std::int32_t ItemID) const {
  if (!FModels || !FPModelInfo) return {};
  for (int i = 0; i < FModels->Count(); ++i)
    if (FModels->Get(i) == FPModelInfo)
      return FModels->Path(i) + "F" + (ItemID == -1 ? std::string("*") : std::to_string(ItemID)) +
             ".jpg";
  return {};
}

std::string TModelData::PartySpecProp(std::int32_t PartyID, const std::string& Name) const {
  // A false -Wstringop-overflow of GCC 12 at -O3: it takes the short string copy below for one past the largest object size.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wstringop-overflow"
  return SpecProps.Values("P" + std::to_string(PartyID) + "_" + Name);
#pragma GCC diagnostic pop
}

void TModelData::SetPartySpecProp(std::int32_t PartyID, const std::string& Name,
                                  const std::string& Value) {
  // A false -Wstringop-overflow of GCC 12 at -O3: it takes the short string copy below for one past the largest object size.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wstringop-overflow"
  SpecProps.SetValue("P" + std::to_string(PartyID) + "_" + Name, Value);
#pragma GCC diagnostic pop
}

bool TModelData::IsEducationCashSource(const TFinItem* Item) const {
  if (!Item) return false;
  TItemClass cls = Item->ItemClass();
  // An account transferred out of a trust pays the trust's beneficiaries, not education.
  if (cls && cls->InheritsFrom(TPortfolioX::ClassInfo()) &&
      Item->SpecProps().Values("TransferFromTrust") == "1")
    return false;
  if (cls && cls->InheritsFrom(TPortfolio::ClassInfo())) return true;
  const TEntry* e = Item->oEntry;
  if (!e) return false;
  if (TItemClass ec = ItemClassForEntry(e); ec && ec->InheritsFrom(ItemClassOf(icl::TStudentLoan)))
    return true;
  switch (e->EntryID) {
    case -6395: case 1061: case 601: case 604: case -817: case -7699: case -7698: case -6392:
    case -6391:
      return true;
    default:
      break;
  }
  return e->I_T == 7 && e->I_A == 5 && e->EntryID != 1116 && e->EntryID != 5869;
}

}  // namespace zq
