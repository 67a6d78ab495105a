// Cases of the item families' fuzz target for the private-corporation family: the text of one
// share operation, a per-year list in its stored form, the settings texts of the share and
// debt classes, the terms, operations and settings of share classes and their holdings, and the
// rows and settings of dividend items and the redemption list.
#include "fuzz/families/FamilyFuzz.h"

#include <string>
#include <vector>

#include "items/corporate/ZQFnCDiv.h"
#include "items/corporate/ZQFnCorpShare.h"
#include "items/corporate/ZQFnPCShares.h"
#include "items/corporate/ZQFnRedemptions.h"
#include "tests/common/ChartFixture.h"
#include "tests/common/PlanFixture.h"

namespace zqfuzz {

namespace {

using namespace zq;

TPCShares* NewFuzzShares(zqtest::PlanFixture& F) {
  if (!F.Entry(zqtest::corporate::kShares)) zqtest::AddCorporateEntries(*F.Chart);
  TFinItem* item = F.NewItem(zqtest::corporate::kShares);
  item->DecodeSpecProps();
  item->AfterLoaded();
  auto* s = ItemAs<TPCShares>(item);
  if (!s) Fail("the share entry does not make a share holding");
  return s;
}

// One operation's text: whatever reads writes a text that reads back to the same text.
void RunOpText(zqtest::PlanFixture& F, const std::string& Text) {
  TPCShares* s = NewFuzzShares(F);
  TPCSharesOpRec op;
  s->DecodeOp(Text, op);
  const std::string once = TPCShares::EncodeOp(op);
  TPCSharesOpRec again;
  s->DecodeOp(once, again);
  if (TPCShares::EncodeOp(again) != once) Fail("a share operation does not write back equal");
}

// A per-year list: a text that does not convert leaves the list empty; one that does writes back
// equal after a second read.
void RunYearList(zqtest::PlanFixture&, const std::string& Text) {
  TIndDblList l;
  if (!TPCShares::StrToList(Text, 8, l)) {
    if (l.Count() != 0) Fail("a per-year list that does not read is half applied");
    return;
  }
  const std::string once = TPCShares::ListToStr(l, 8);
  TIndDblList again;
  if (!TPCShares::StrToList(once, 8, again) || TPCShares::ListToStr(again, 8) != once)
    Fail("a per-year list does not write back equal");
}

// The terms of a share class: whatever reads writes a text that reads back to the same text.
void RunClassTerms(zqtest::PlanFixture&, const std::string& Text) {
  TCrpShr t;
  t.Decode(Text);
  const std::string once = t.Encode(';');
  TCrpShr again;
  again.Decode(once);
  if (again.Encode(';') != once) Fail("share-class terms do not write back equal");
}

// One capital operation of a share class, in the class's own text form.
void RunClassOpText(zqtest::PlanFixture&, const std::string& Text) {
  TPCSharesOpRec op;
  TCorpShare::DecodeOp(Text, op);
  const std::string once = TCorpShare::EncodeOp(op);
  TPCSharesOpRec again;
  TCorpShare::DecodeOp(once, again);
  if (TCorpShare::EncodeOp(again) != once) Fail("a share-class operation does not write back equal");
}

// One dividend row: whatever reads writes a text that reads back to the same text.
void RunDividendRow(zqtest::PlanFixture&, const std::string& Text) {
  TCDivPay p(0, SHRTYPE_NONE, SHRCLS_NONE);
  p.Decode(Text);
  const std::string once = p.Encode(',');
  TCDivPay again(0, SHRTYPE_NONE, SHRCLS_NONE);
  again.Decode(once);
  if (again.Encode(',') != once) Fail("a dividend row does not write back equal");
}

// One typed redemption payment of a saved list.
void RunSavedRedemption(zqtest::PlanFixture&, const std::string& Text) {
  const std::string once = TSaveRedemInfo(Text).AsString();
  if (TSaveRedemInfo(once).AsString() != once) Fail("a saved redemption payment does not write back equal");
}

}  // namespace

void AddCorporateCases(std::vector<TFamilyFuzzCase>& Cases) {
  Cases.push_back({"TPCSharesOpRec", &RunOpText});
  Cases.push_back({"TPCShares year list", &RunYearList});
  Cases.push_back({"TPCShares", &SettingsRoundTripCase<23>});
  Cases.push_back({"TPCDebt", &SettingsRoundTripCase<22>});
  Cases.push_back({"TCrpShr", &RunClassTerms});
  Cases.push_back({"TCorpShare op", &RunClassOpText});
  Cases.push_back({"TCorpShare", &SettingsRoundTripCase<140>});
  Cases.push_back({"TCCShares", &SettingsRoundTripCase<84>});
  Cases.push_back({"TCDivPay", &RunDividendRow});
  Cases.push_back({"TCDiv", &SettingsRoundTripCase<104>});
  Cases.push_back({"TSaveRedemInfo", &RunSavedRedemption});
  Cases.push_back({"TRedemptionsList", &SettingsRoundTripCase<232>});
}

}  // namespace zqfuzz
