// Cases of the item families' fuzz target for the full accounts: the settings texts of the full
// account and the segregated fund, and the texts a full account reads back from its own pays —
// the saved withdrawals of a deferred-tax sale ("DTAUTOWD:" value ":" former props) and the
// returns props of its income pays ("CA,Other,...").
#include "fuzz/families/FamilyFuzz.h"

#include <cmath>
#include <string>

#include "items/core/ZQFnPay.h"
#include "items/plans/ZQFnPortfolioX.h"
#include "platform/ZQDateTime.h"
#include "platform/ZQException.h"
#include "tests/common/ChartFixture.h"
#include "tests/common/PlanFixture.h"

namespace zqfuzz {

namespace {

using namespace zq;

// A full account of Paul with every role child, its ownership running from 2024 to 2030 with a
// pay in each of 2024 to 2026.
TPortfolioX* NewFullAccount(zqtest::PlanFixture& F) {
  if (!F.Entry(zqtest::fullacc::kFullAccount)) zqtest::AddFullAccountEntries(*F.Chart);
  TFinItem* item = F.NewItem(zqtest::fullacc::kFullAccount);
  item->ItemOwners = std::make_unique<TItemOwners>();
  item->ItemOwners->AddShare(F.Paul, 2);
  for (int i = 0; i < item->Entry()->Children.Count(); ++i) {
    TFinItem* c = F.NewItem(item->Entry()->Children.Get(i), item);
    c->fdtStart = EncodeDate(2024, 1, 1);
    c->fdtEnd = EncodeDate(2030, 12, 31);
  }
  item->DecodeSpecProps();
  item->AfterLoaded();
  auto* a = ItemAs<TPortfolioX>(item);
  if (!a || !a->Withdraw || !a->Ownership || !a->Interest || !a->Holdings) Fail("the full account entry");
  a->fValue = 10000;
  a->fdtStart = EncodeDate(2024, 1, 1);
  a->fdtEnd = EncodeDate(2030, 12, 31);
  a->CURHOLD = "1|0|0|2,1,0,3,0,0,20";
  for (int y = 2024; y <= 2026; ++y) F.AddPay(a->Ownership, y, 0, {{F.Paul, 100}})->SetProps(a->CURHOLD);
  return a;
}

// The saved withdrawals: a text that is not a saved value gives nothing back and no pay goes
// but a liquidation written by the projection (props exactly "DTAUTOWD").
void RunSavedWithdrawals(zqtest::PlanFixture& F, const std::string& Text) {
  TPortfolioX* a = NewFullAccount(F);
  const std::string texts[] = {Text, "DTAUTOWD:" + Text, "DTAUTOWD" + Text};
  int year = 2024;
  for (const std::string& t : texts) F.AddPay(a->Withdraw, year++, 500, {{F.Paul, 100}})->SetProps(t);
  for (TFinItem* c : {a->Interest, a->Holdings, a->Dividends})
    if (c) F.AddPay(c, 2025, 100, {{F.Paul, 100}})->SetProps(Text);
  int kept = 0;
  for (const TPay* p : *a->Withdraw->Pays()) kept += p->Props() == "DTAUTOWD" ? 0 : 1;
  try {
    a->SellAsset(2025);
  } catch (const Exception&) {
    return;  // a clear error of the library is an answer
  }
  if (a->Withdraw->Pays()->Count() != kept) Fail("a saved withdrawal was lost");
  for (const TPay* p : *a->Withdraw->Pays())
    if (!std::isfinite(p->NomVal())) Fail("a saved withdrawal came back as no number");
  for (const TPay* p : *a->Ownership->Pays())
    if (!std::isfinite(p->NomVal())) Fail("the projection of a damaged text is no number");
  // Saving and giving back again is the identity.
  a->BeforeSellAsset();
  std::string before;
  for (const TPay* p : *a->Withdraw->Pays()) before += p->Props() + "|";
  a->SellAsset(2026);
  std::string after;
  for (const TPay* p : *a->Withdraw->Pays()) after += p->Props() + "|";
  if (before != after) Fail("giving saved withdrawals back changed their saved form");
}

}  // namespace

void AddAccountXCases(std::vector<TFamilyFuzzCase>& Cases) {
  Cases.push_back({"TPortfolioX", &SettingsRoundTripCase<69>});
  Cases.push_back({"TPortfolioSeg", &SettingsRoundTripCase<159>});
  Cases.push_back({"full account saved withdrawals", &RunSavedWithdrawals});
}

}  // namespace zqfuzz
