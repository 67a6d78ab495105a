// Removing what an import from a linked corporate or trust plan brought into a personal plan, and
// small services of the model: the model file's folder, the real participants in name-masking
// order, the principal dying in a year and the text form of the capital-gains inclusion rates.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "foundation/ZQFnParty.h"
#include "items/core/ZQFnItemClasses.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQStrings.h"

namespace zq {

namespace {

// The classes a corporate link brings in, and the one a trust link brings in.
const icl::TItemClassId IikCorporateImportClasses[] = {icl::TJQShares,     icl::TJQDebt,
                                                     icl::TJQPartInt,    icl::TJQJVRentProp,
                                                     icl::TJQJVAsset,    icl::TInsShareholderBLoan};
// The key-employee salary from the linked corporation: it stays, without its link.
constexpr std::int32_t IikLinkedSalaryEntry = 601;
// The items whose pays an import fills.
constexpr std::int32_t IikImportedPaysEntry = 6188;

// The class the item's entry names (the item's own class without an entry).
TItemClass IiEntryClassOf(const TFinItem* Item) {
  return Item->oEntry ? ItemClassForEntry(Item->oEntry) : Item->ItemClass();
}

bool IiIsEntryClass(const TFinItem* Item, icl::TItemClassId Id) {
  return IiEntryClassOf(Item) == ItemClassOf(Id);
}

std::int32_t IiEntryIDOf(const TFinItem* Item) { return Item->oEntry ? Item->oEntry->EntryID : 0; }

bool IiSettingIsOne(const TFinItem* Item, const char* Name) { return Item->SpecProps().Values(Name) == "1"; }

bool IiIsImported(const TFinItem* Item, TProduct From, std::uint32_t SourceUID) {
  if (From == PROD_RJ) {
    if (IiSettingIsOne(Item, "FROMRJ")) return true;
    for (icl::TItemClassId id : IikCorporateImportClasses)
      if (IiIsEntryClass(Item, id)) return true;
  } else if (From == PROD_GQ) {
    if (IiSettingIsOne(Item, "FROMGQ") || IiSettingIsOne(Item, "SettlorLoanFromGQ")) return true;
    if (IiIsEntryClass(Item, icl::TTrBeneficiaryImp)) return true;
  }
  if (!Item->UidLinks) return false;
  return TUIDLink::IndexOfLink(*Item->UidLinks, UIDLINK_Item, SourceUID) >= 0 ||
         TUIDLink::IndexOfLink(*Item->UidLinks, UIDLINK_Participant, SourceUID) >= 0;
}

// The position after the last path delimiter of a library path ("\" or "/"), npos when none.
std::size_t IiLastDelimiter(const std::string& Path) { return Path.find_last_of("\\/"); }

}  // namespace

void TModelData::DeleteImportItems(TProduct FromPROD_ID) {
  // Only the corporate and the trust product import into a plan. For any other the source would
  // be model 0, which every link matches: nothing is removed then.
  if (FromPROD_ID != PROD_RJ && FromPROD_ID != PROD_GQ) return;
  const std::string link = SpecProps.Values(FromPROD_ID == PROD_RJ ? "FROMRJ" : "FROMGQ");
  const std::uint32_t source = link.empty() ? 1 : GetSolutionImportFromModelUID(link);
  // An item is visited after its children; a deleted item takes its subtree with it.
  std::function<void(TFinItem*)> removal = [&](TFinItem* Item) {
    const bool imported = IiIsImported(Item, FromPROD_ID, source);
    if (!imported) {
      for (int i = Item->Children.Count() - 1; i >= 0; --i)
        if (i < Item->Children.Count()) removal(Item->Children.Get(i));
    } else if (IiEntryIDOf(Item) == IikLinkedSalaryEntry) {
      Item->SpecProps().SetValue("FROMRJ", "");
      Item->DecodeSpecProps();
      if (Item->UidLinks) Item->UidLinks->Clear();
    } else {
      DeleteFinItemX(Item, true, true);
      return;
    }
    if (Item->ItemClass() && Item->ItemClass()->InheritsFrom(ItemClassOf(icl::TAssetHeader)) &&
        Item->Children.Count() == 0)
      DeleteFinItemX(Item, true, true);
  };
  for (int i = Count() - 1; i >= 0; --i)
    if (i < Count()) removal(Get(i));

  TFinItemList paid;
  FindByEntryID(&paid, {IikImportedPaysEntry}, true);
  for (TFinItem* fi : paid) fi->ClearPays(0);

  if (FromPROD_ID == PROD_RJ) {
    SpecProps.SetValue("FROMNEEDSRJ", "");
    SpecProps.SetValue("FROMRJ", "");
    ModelHasRJLinkedItems = false;
  } else if (FromPROD_ID == PROD_GQ) {
    SpecProps.SetValue("FROMGQ", "");
    ModelHasGQLinkedItems = false;
  }
  const std::string prefix = FromPROD_ID == PROD_RJ ? "RJ" : "GQ";
  static const char* const kIPSKeys[] = {"IPSItems", "IPSRA", "IPSACls", "IPSGeo", "IPSSec"};
  for (int i = SpecProps.Count() - 1; i >= 0; --i) {
    const std::string& line = SpecProps[i];
    bool drop = false;
    for (const char* k : kIPSKeys)
      if (line.find(prefix + k) != std::string::npos) drop = true;
    if (drop) SpecProps.Delete(i);
  }
}

std::string TModelData::GetModelRootDir() const {
  const std::size_t at = IiLastDelimiter(FFileName);
  return at == std::string::npos ? std::string() : FFileName.substr(0, at);
}

std::string TModelData::GetModelDir() const {
  const std::string root = GetModelRootDir();
  const std::size_t at = IiLastDelimiter(root);
  return at == std::string::npos ? root : root.substr(at + 1);
}

void TModelData::PopulateRealParticipantsS() {
  // The real participants (not the "Non party" placeholder, the estate, a donation's recipient or
  // the joint pseudo-party), longest first names first, so that masking replaces a longer name
  // before a shorter one it contains. A list built earlier is kept while it still names exactly
  // the model's real participants.
  std::vector<TParticipant*> real;
  for (int k = 0; k < Participants.Count(); ++k)
    if (TParticipant* p = Participants.Get(k); p && p->IsRealParty()) real.push_back(p);
  if (RealParticipantsS && RealParticipantsS->Count() == static_cast<int>(real.size())) {
    bool same = true;
    for (int k = 0; k < RealParticipantsS->Count() && same; ++k)
      same = std::find(real.begin(), real.end(), RealParticipantsS->Get(k)) != real.end();
    if (same) return;
  }
  std::stable_sort(real.begin(), real.end(), [](const TParticipant* a, const TParticipant* b) {
    return a->fFirstName.size() > b->fFirstName.size();
  });
  RealParticipantsS = std::make_unique<TParticipantList>();
  for (TParticipant* p : real) RealParticipantsS->Add(p);
}

TParticipant* TModelData::GetParticipantWithLifeInYear(std::int32_t Year) {
  TParticipant* first = nullptr;
  TParticipant* dying = nullptr;
  for (int k = 0; k < Participants.Count(); ++k) {
    TParticipant* p = Participants.Get(k);
    if (!p || !IsPrincipalParty(p)) continue;
    if (!first) first = p;
    if (p->LifeExpYear() == Year) dying = p;
  }
  return dying ? dying : first;
}

std::string TModelData::GetCGRatesAsString() const { return fCGRATEOverTime.GetAsString(); }

void TModelData::SetCGRatesAsString(const std::string& Value) { fCGRATEOverTime.SetAsString(Value); }

}  // namespace zq
