#include "tests/common/PlanFixture.h"

#include <algorithm>

#include "platform/ZQDateTime.h"

namespace zqtest {

using namespace zq;

namespace {

template <class T>
T* AddParticipant(TModelData& md, std::int32_t id, std::uint8_t status, std::uint8_t rel,
                  const std::string& name, TGender g, int born, int dies) {
  auto p = std::make_unique<T>();
  p->ID = id;
  p->UID = std::uint32_t(5000 + id);
  p->fStatus = status;
  p->fRelStatus = rel;
  p->fFirstName = name;
  p->Gender = g;
  p->fBirthday = EncodeDate(born, 6, 1);
  p->LifeExp = EncodeDate(dies, 6, 1);
  T* raw = p.get();
  md.Participants.Add(std::unique_ptr<TParticipant>(std::move(p)));
  return raw;
}

}  // namespace

PlanFixture::PlanFixture(TProduct product)
    : fDate(std::int32_t(EncodeDate(2024, 1, 1))), fCurrent(nullptr), fEntries(nullptr), fFrench(false) {
  Chart = std::make_unique<TEntries>(product, "");
  for (int st = 0; st <= 2; ++st) {
    auto t = std::make_unique<TEntryType>();
    t->ID = std::uint8_t(st + 1);
    t->Name = "Type" + std::to_string(st);
    t->StoreType = std::uint8_t(st);
    t->Multi = true;
    Chart->lEntryTypes.Add(std::move(t));
  }
  TEntry* plain = AddEntry(100, 0, 2);
  plain->fName = "Plain";
  plain->fHint = "Plain item";
  AddEntry(101, 25, 2)->fHint = "Financed item";
  AddEntry(102, 3, 1)->fHint = "Asset header";
  AddEntry(103, 1, 2)->fHint = "Asset";
  TEntry* child = AddEntry(104, 0, 0, FP_ALL, plain);
  child->I_T = 20;
  child->fHint = "Default child";

  Model = std::make_unique<TModelData>(product, nullptr, nullptr, nullptr, nullptr, "", Chart.get());
  NonParty = AddParticipant<TParticipant>(*Model, 1, 10, 0, "Non party", UNISEX, 1900, 2200);
  Paul = AddParticipant<TParticipant>(*Model, 2, 1, 1, "Paul", MALE, 1970, 2060);
  Mary = AddParticipant<TParticipant>(*Model, 3, 1, 2, "Mary", FEMALE, 1972, 2065);
  Kid = AddParticipant<TParticipant>(*Model, 4, 2, 4, "Kid", MALE, 2010, 2090);
  Corp = AddParticipant<TCorporation>(*Model, 300, 1, 150, "Corp1", UNISEX, 2000, 2100);
  Trust = AddParticipant<TTrust>(*Model, 301, 1, 170, "Trust1", UNISEX, 2005, 2100);
  JV = AddParticipant<TJointVenture>(*Model, 302, 1, 160, "JV1", UNISEX, 2010, 2100);
  for (int y = 2000; y <= 2200; ++y) Model->InflRate().SetValueByYear(y, 0.02);
  CurrentModel = Model.get();
  CurEntries = Chart.get();
}

PlanFixture::~PlanFixture() {
  // The items go before the chart whose entries they point at.
  Model.reset();
}

void PlanFixture::RemoveBodies() {
  for (TParticipant* p : {static_cast<TParticipant*>(Corp), static_cast<TParticipant*>(Trust),
                          static_cast<TParticipant*>(JV)})
    if (p) Model->Participants.Delete(Model->Participants.IndexOf(p));
  Corp = nullptr;
  Trust = nullptr;
  JV = nullptr;
}

void PlanFixture::AddSampleItems() {
  Account = NewItem(100);
  Account->SetdtStart(EncodeDate(2024, 1, 1));
  Account->SetdtEnd(EncodeDate(2026, 12, 31));
  for (int y = 2024; y <= 2026; ++y) AddPay(Account, y, 1000, {{Paul, 60}, {Mary, 40}});
  Financed = NewItem(101);
  Financed->ItemOwners = std::make_unique<TSharesList>();
  Financed->ItemOwners->AddShare(Paul, 2);
  Account2 = NewItem(100, Financed);
  AddPay(Account2, 2024, 500, {{Paul, 100}});
  Header = NewItem(102);
  Header->ItemOwners = std::make_unique<TSharesList>();
  Header->ItemOwners->AddShare(Paul, 4);
  Header->ItemOwners->AddShare(Mary, 4);
  HeaderAsset = NewItem(103, Header);
}

TEntryType* PlanFixture::Type(int storeType) const { return Chart->lEntryTypes.Get(storeType); }

TEntry* PlanFixture::AddEntry(std::int32_t EntryID, std::int32_t ItemClassNo, int storeType,
                              TFPay fpay, TEntry* Parent) {
  auto e = std::make_unique<TEntry>();
  e->EntryID = EntryID;
  e->ItemClassNo = ItemClassNo;
  e->EntryType = Type(storeType);
  e->FPay = fpay;
  e->I_T = 5;
  e->fName = "Entry " + std::to_string(EntryID);
  TEntry* raw = e.get();
  if (Parent)
    Parent->AddChild(std::move(e));
  else
    Chart->lEntries.Add(std::move(e));
  auto& byID = Chart->lEntriesByID;
  byID.insert(std::upper_bound(byID.begin(), byID.end(), raw,
                               [](const TEntry* a, const TEntry* b) { return a->EntryID < b->EntryID; }),
              raw);
  return raw;
}

TFinItem* PlanFixture::NewItem(TEntry* entry, TFinItem* Parent) {
  std::unique_ptr<TFinItem> item =
      ItemClassForEntry(entry)->Create(entry, ++Model->LastItemID, Model.get());
  if (Parent) return Parent->AdoptChild(std::move(item));
  return Model->Add(std::move(item));
}

TPay* PlanFixture::AddPay(TFinItem* item, std::int32_t year, double nomVal,
                          std::initializer_list<std::pair<TParty*, double>> payers) {
  auto p = std::make_unique<TPay>(year);
  p->SetNomVal(nomVal);
  for (const auto& [party, share] : payers) p->AddShare(party, share);
  TPay* raw = p.get();
  item->AddPay(std::move(p));
  return raw;
}

}  // namespace zqtest
