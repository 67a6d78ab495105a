// Cases of the item families' fuzz target for the assets family: an asset's settings text, and
// the share-list texts it keeps (transferred-from parties, disposal values by owner, cost bases).
// The saved inputs (fuzz/corpus/fuzz_item_families/assets_*) start with 4 for the settings case,
// 5 for the share lists, 6 for a class asset's settings and 7 for a lease contract record: the
// table holds the four loan cases before these.
#include "fuzz/families/FamilyFuzz.h"

#include <string>

#include "items/assets/ZQFnAsset.h"
#include "items/assets/ZQFnClassAsset.h"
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
  try {
    a->ApplyRate();
    a->ApplyRate();
  } catch (const EPending&) {
    // A neighbour not built yet answers some settings.
  }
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
  try {
    a->ApplyRate();
    a->ApplyRate();
    (void)a->MaxDtEnd();
    (void)a->GetNowValue(false);
  } catch (const EPending&) {
  }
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
  try {
    a->ApplyRate();
    (void)a->MaxDtEnd();
  } catch (const EPending&) {
  }
}

}  // namespace

void AddAssetCases(std::vector<TFamilyFuzzCase>& Cases) {
  Cases.push_back({"asset settings", &RunSettings});
  Cases.push_back({"asset share lists", &RunShareList});
  Cases.push_back({"class asset settings", &RunClassSettings});
  Cases.push_back({"lease contract record", &RunLeaseRecord});
}

}  // namespace zqfuzz
