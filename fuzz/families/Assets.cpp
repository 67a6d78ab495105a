// Cases of the item families' fuzz target for the assets family: an asset's settings text, and
// the share-list texts it keeps (transferred-from parties, disposal values by owner, cost bases).
// The saved inputs (fuzz/corpus/fuzz_item_families/assets_*) start with 4 for the settings case and
// 5 for the share lists: the table holds the four loan cases before these two.
#include "fuzz/families/FamilyFuzz.h"

#include <string>

#include "items/assets/ZQFnAsset.h"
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

}  // namespace

void AddAssetCases(std::vector<TFamilyFuzzCase>& Cases) {
  Cases.push_back({"asset settings", &RunSettings});
  Cases.push_back({"asset share lists", &RunShareList});
}

}  // namespace zqfuzz
