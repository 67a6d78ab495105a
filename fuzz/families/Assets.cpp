// Cases of the item families' fuzz target for the assets family: an asset's settings text, and
// the share-list texts it keeps (transferred-from parties, disposal values by owner, cost bases).
// The saved inputs (fuzz/corpus/fuzz_item_families/assets_*) start with 4 for the settings case,
// 5 for the share lists, 6 for a class asset's settings and 7 for a lease contract record: the
// table holds the four loan cases before these. The buildings' inputs (buildings_*) start with 26
// for a rental property's settings and 27 for a business building's; every input runs through
// every case.
#include "fuzz/families/FamilyFuzz.h"

#include <functional>
#include <string>

#include "items/assets/ZQFnAsset.h"
#include "items/assets/ZQFnBusBuild.h"
#include "items/assets/ZQFnClassAsset.h"
#include "items/assets/ZQFnRentProp.h"
#include "items/core/ZQFnOwned.h"
#include "items/loans/ZQFnBusiness.h"
#include "platform/ZQException.h"
#include "tests/common/ChartFixture.h"
#include "tests/common/PlanFixture.h"

namespace zqfuzz {

namespace {

using namespace zq;

// A bound residence with every role child, owned by the two principals from 2020 to 2040.
TAsset* NewFuzzAsset(zqtest::PlanFixture& F) {
  const zqtest::FxAssetChart chart = zqtest::AddAssetEntries(*F.Chart);
  TFinItem* item = F.NewItem(chart.Home);
  item->SetdtStart(EncodeDate(2020, 1, 1));
  item->SetdtEnd(EncodeDate(2040, 12, 31));
  for (const auto& c : chart.Home->Children) {
    TFinItem* ch = F.NewItem(c.get(), item);
    ch->SetdtStart(item->dtStart());
    ch->SetdtEnd(item->dtEnd());
  }
  auto* a = ItemAs<TAsset>(item);
  if (!a) Fail("the asset entry does not make an asset");
  a->AfterLoaded();
  for (int y = 2020; y <= 2040; ++y) F.AddPay(a->Ownership, y, 0, {{F.Paul, 50}, {F.Mary, 50}});
  F.AddPay(a->BuySell, 2020, 300000, {{F.Paul, 50}, {F.Mary, 50}});
  return a;
}

// The settings text decodes into the fields, and what they write reads back to the same fields;
// the projection then runs on whatever the settings hold.
void RunSettings(zqtest::PlanFixture& F, const std::string& Text) {
  TAsset* a = NewFuzzAsset(F);
  a->SpecProps().SetText(Text);
  a->BuySell->SpecProps().SetText(Text);
  a->DecodeSpecProps();
  a->EncodeSpecProps();
  const std::string once = a->SpecProps().Text();
  a->DecodeSpecProps();
  a->EncodeSpecProps();
  if (a->SpecProps().Text() != once) Fail("asset settings do not write back equal");
  a->ApplyRate();
  a->ApplyRate();
}

// A share-list text as the asset keeps it: what reads writes a text that reads back equal.
void RunShareList(zqtest::PlanFixture& F, const std::string& Text) {
  TAsset* a = NewFuzzAsset(F);
  for (const char* key : {"slTransferredFromList", "DSPVALS"}) {
    a->SpecProps().SetValue(key, Text);
    a->DecodeSpecProps();
    a->EncodeSpecProps();
  }
  TSharesList l;
  l.SetAsString(Text, F.Model->Participants);
  const std::string once = l.AsString();
  TSharesList again;
  again.SetAsString(once, F.Model->Participants);
  if (again.AsString() != once) Fail("a share list does not write back equal");
  a->Ownership->SpecProps().SetValue("COSTBASES", Text);
  a->Ownership->SpecProps().SetValue("CONVERTCOSTBASES", Text);
  (void)a->GetOwnedByWillOrTransferCostBase(-1);
  (void)a->GetOwnedByWillOrTransferCostBase(F.Paul->ID);
}

// A car of the class-asset chart owned by Paul from 2025 to 2035, bought in 2025.
TClassAsset* NewFuzzClassAsset(zqtest::PlanFixture& F) {
  zqtest::AddAssetEntries(*F.Chart);
  const zqtest::FxClassAssetChart chart = zqtest::AddClassAssetEntries(*F.Chart);
  TFinItem* item = F.NewItem(chart.Car);
  item->SetdtStart(EncodeDate(2025, 1, 1));
  item->SetdtEnd(EncodeDate(2035, 12, 31));
  for (const auto& c : chart.Car->Children) {
    TFinItem* ch = F.NewItem(c.get(), item);
    ch->SetdtStart(item->dtStart());
    ch->SetdtEnd(item->dtEnd());
  }
  auto* a = ItemAs<TClassAsset>(item);
  if (!a) Fail("the class asset entry does not make a class asset");
  a->AfterLoaded();
  F.AddPay(a->Ownership, 2025, 0, {{F.Paul, 100}});
  F.AddPay(a->Additions, 2025, 45000, {{F.Paul, 100}});
  return a;
}

// A class asset's settings: they write back equal, and the projection, bought or leased, runs
// on whatever they hold, twice to the same result.
void RunClassSettings(zqtest::PlanFixture& F, const std::string& Text) {
  TClassAsset* a = NewFuzzClassAsset(F);
  a->SpecProps().SetText(Text);
  a->DecodeSpecProps();
  a->EncodeSpecProps();
  const std::string once = a->SpecProps().Text();
  a->DecodeSpecProps();
  a->EncodeSpecProps();
  if (a->SpecProps().Text() != once) Fail("class asset settings do not write back equal");
  a->ApplyRate();
  a->ApplyRate();
  (void)a->MaxDtEnd();
  (void)a->GetNowValue(false);
}

// A lease contract record: it reads into its 21 fields and writes back complete; what it writes
// reads back to the same text; the calculator and the lease projection run on it.
void RunLeaseRecord(zqtest::PlanFixture& F, const std::string& Text) {
  TLeaseContract c;
  c.Read(Text);
  const std::string once = c.Write();
  TLeaseContract again;
  again.Read(once);
  if (again.Write() != once) Fail("a lease contract does not write back equal");
  if (c.FirstMonth() < 1 || c.FirstMonth() > 12) Fail("a lease contract's first month is outside the year");
  TClassAsset* a = NewFuzzClassAsset(F);
  a->SpecProps().SetValue("BuyLease", "LEASE");
  a->SpecProps().SetValue("Class", "10.1");
  TPay* p = a->Additions->Pays()->Get(0);
  p->SetProps(Text);
  a->CalcLease(p);
  again.Read(p->Props());
  a->ApplyRate();
  (void)a->MaxDtEnd();
}

// A building of the entry with every role child, owned by the two principals from 2020 to 2040,
// bought for 500,000, with rent, taxes and a mortgage's interest; under Parent when given.
TBldLnd* NewFuzzBuilding(zqtest::PlanFixture& F, TEntry* Entry, TFinItem* Parent) {
  TFinItem* item = F.NewItem(Entry, Parent);
  std::function<void(TEntry*, TFinItem*)> grow = [&](TEntry* e, TFinItem* it) {
    it->SetdtStart(EncodeDate(2020, 1, 1));
    it->SetdtEnd(EncodeDate(2040, 12, 31));
    for (const auto& c : e->Children) grow(c.get(), F.NewItem(c.get(), it));
  };
  grow(Entry, item);
  auto* b = ItemAs<TBldLnd>(item);
  if (!b) Fail("the building entry does not make a building");
  for (TFinItem* c : item->Children)
    if (auto* a = ItemAs<TAsset>(c)) a->AfterLoaded();
  b->AfterLoaded();
  for (int y = 2020; y <= 2040; ++y) {
    F.AddPay(b->Ownership, y, 0, {{F.Paul, 50}, {F.Mary, 50}});
    F.AddPay(b->GrossIncome, y, 12000, {{F.Paul, 50}, {F.Mary, 50}});
    F.AddPay(b->PropertyTaxes, y, 2000, {{F.Paul, 50}, {F.Mary, 50}});
  }
  F.AddPay(b->BuySell, 2020, 500000, {{F.Paul, 50}, {F.Mary, 50}});
  b->SetValue(500000);
  return b;
}

// The same text as the settings of the building, its purchase and its ownership, each name once.
void TakeSettings(TBldLnd* B, const std::string& Text) {
  for (TFinItem* it : {static_cast<TFinItem*>(B), B->BuySell, B->Ownership}) {
    auto& ss = it->SpecProps();
    ss.SetText(Text);
    for (int i = ss.Count() - 1; i >= 0; --i)
      if (ss.IndexOfName(ss.Names(i)) != i) ss.Delete(i);
    it->DecodeSpecProps();
  }
}

// A rental property's settings (conversion dates, the price split, dispositions, split children):
// the projection and the year's income run on whatever they hold, twice to the same result.
void RunRentalSettings(zqtest::PlanFixture& F, const std::string& Text) {
  TBldLnd* b = NewFuzzBuilding(F, zqtest::AddBldLndEntry(*F.Chart, 120, 24), nullptr);
  if (!ItemAs<TRentProp>(b)) Fail("the rental entry does not make a rental property");
  TakeSettings(b, Text);
  try {
    b->ApplyRate();
    b->ApplyRate();
    const std::string once = b->SpecProps().Text();
    b->ApplyRate();
    if (b->SpecProps().Text() != once) Fail("a further projection of a rental changes its settings");
    TRentPropIncYear rec;
    for (int y : {2019, 2020, 2030, 2040, 2041}) b->CalcYearIncome(y, rec, false, true);
    (void)b->GetNowValue(false);
  } catch (const zq::Exception&) {
    // a neighbour not built yet, or a refused text, is the library's answer
  }
}

// A business building's settings under a business that ends in 2030.
void RunBusinessBuildingSettings(zqtest::PlanFixture& F, const std::string& Text) {
  zqtest::AddBusBuildEntries(*F.Chart);
  TFinItem* business = F.NewItem(zqtest::busbuild::kBusiness);
  business->SetdtStart(EncodeDate(2020, 1, 1));
  business->SetdtEnd(EncodeDate(2030, 6, 30));
  business->Ownership = F.NewItem(zqtest::busbuild::kBusiness * 100 + 1, business);
  for (int y = 2020; y <= 2030; ++y) F.AddPay(business->Ownership, y, 0, {{F.Paul, 100}});
  if (auto* real = ItemAs<TBusiness>(business)) {  // its income ends with it
    real->GrossIncome = F.NewItem(zqtest::busbuild::kBusiness * 100 + 2, business);
    real->GrossIncome->SetdtStart(EncodeDate(2020, 1, 1));
    real->GrossIncome->SetdtEnd(business->dtEnd());
  }
  auto* b = ItemAs<TBusBuild>(NewFuzzBuilding(F, F.Entry(zqtest::busbuild::kBuilding), business));
  if (!b) Fail("the business building entry does not make a business building");
  TakeSettings(b, Text);
  try {
    TRentPropIncYear rec;
    b->CalcYearIncomeAsRent(2030, rec, false);
    if (b->dtStart() != EncodeDate(2020, 1, 1)) Fail("the last year's rent leaves the building's start moved");
    TSharesList owners;
    b->GetRentOwners(owners, 2025);
    b->RefreshCalcItems();
    (void)b->MaxDtEnd();
    b->ShiftDate(b->dtStart(), EncodeDate(2038, 12, 31), nullptr, false);
  } catch (const zq::Exception&) {
  }
}

}  // namespace

void AddAssetCases(std::vector<TFamilyFuzzCase>& Cases) {
  Cases.push_back({"asset settings", &RunSettings});
  Cases.push_back({"asset share lists", &RunShareList});
  Cases.push_back({"class asset settings", &RunClassSettings});
  Cases.push_back({"lease contract record", &RunLeaseRecord});
  Cases.push_back({"rental property settings", &RunRentalSettings});
  Cases.push_back({"business building settings", &RunBusinessBuildingSettings});
  Cases.push_back({"TRentProp", &SettingsRoundTripCase<24>});
  Cases.push_back({"TBusBuild", &SettingsRoundTripCase<26>});
}

}  // namespace zqfuzz
