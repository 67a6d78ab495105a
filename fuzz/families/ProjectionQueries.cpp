// Cases of the item families' fuzz target for the texts the corporate and trust queries read: the
// linked plans' "RJCorpsInfo" and "GQTrustsInfo" settings, the holder amounts of an automatic
// dividend row and a beneficiary's named contingent beneficiaries ("ContBenef").
#include "fuzz/families/FamilyFuzz.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "foundation/QvCrypt.h"
#include "foundation/ZQFnParty_Corp.h"
#include "items/corporate/ZQFnCCShares.h"
#include "items/corporate/ZQFnCDiv.h"
#include "items/corporate/ZQFnCorpShare.h"
#include "items/more/ZQFnTrustItems.h"
#include "model/ZQFnModelData.h"
#include "tests/common/ChartFixture.h"
#include "tests/common/PlanFixture.h"

namespace zqfuzz {

namespace {

using namespace zq;

// A setting holds one line: the text without its line breaks.
std::string OneLine(const std::string& Text) {
  std::string r;
  for (char c : Text)
    if (c != '\r' && c != '\n') r += c;
  return r;
}

// The linked plans' texts: reading never fails, a trust's answer is empty or a percentage.
void RunLinkedTexts(zqtest::PlanFixture& F, const std::string& Text) {
  const std::string t = OneLine(Text);
  F.Model->SpecProps.SetValue("RJCorpsInfo", t);
  F.Model->SpecProps.SetValue("GQTrustsInfo", t);
  for (TParticipant* holder : {F.NonParty, F.Paul}) {
    (void)F.Model->GetSharesAsTextKX(F.Corp, holder);
    const std::string pct = F.Model->GetTrustBenefAsTextKX(F.Trust, holder);
    if (!pct.empty() && pct.back() != '%') Fail("a beneficiary's share is no percentage");
  }
}

// The holder amounts of an automatic dividend row: whatever the row held, the holder's new
// amount is written back and reads back.
void RunHolderAmounts(zqtest::PlanFixture& F, const std::string& Text) {
  zqtest::FxShareClassChart classes = zqtest::AddShareClassEntries(*F.Chart);
  zqtest::AddProjectionQueryEntries(*F.Chart);
  TFinItem* cls = F.NewItem(classes.ShareClass);
  cls->ItemOwners = std::make_unique<TItemOwners>();
  cls->ItemOwners->AddShare(F.Corp, 4);
  cls->SetdtStart(EncodeDate(2020, 1, 1));
  cls->SetdtEnd(EncodeDate(2040, 12, 31));
  for (const auto& c : classes.ShareClass->Children) F.NewItem(c.get(), cls);
  cls->SpecProps().SetValue("Shr", ";1;1;100;1;12;10;0;0;0;0;1");
  cls->DecodeSpecProps();
  cls->AfterLoaded();
  TFinItem* h = F.NewItem(classes.Holding);
  for (const auto& c : classes.Holding->Children) F.NewItem(c.get(), h);
  h->ItemOwners = std::make_unique<TItemOwners>();
  h->ItemOwners->AddShare(F.Paul, 4);
  h->DecodeSpecProps();
  h->AfterLoaded();
  auto* holding = ItemAs<TCCShares>(h);
  if (!holding || !holding->Ownership) Fail("the holding's entry makes no holding");
  holding->CorpUid = F.Corp->UID;
  holding->CorpShareId = cls->ItemID();
  F.AddPay(holding->Ownership, 2025, 0, {{F.Paul, 100}})->SetProps(TPCShares::EncodeOwnershipPayProps(50, 0, 0, 0));
  TFinItem* d = F.NewItem(zqtest::projq::kAutoWDDividends);
  d->ItemOwners = std::make_unique<TItemOwners>();
  d->ItemOwners->AddShare(F.Corp, 4);
  d->SpecProps().SetValue("DivType", std::to_string(DIV_AUTOWD));
  d->DecodeSpecProps();
  auto* div = ItemAs<TCDiv>(d);
  if (!div) Fail("the dividend entry makes no dividend item");
  div->AutoWD = true;
  div->AutoWDYearFrom = 2024;
  div->AutoWDYearTo = 2030;
  TCDivPay* row = div->PayByShareYearX(SHRTYPE_COMMON, SHRCLS_A, 2025);
  row->Props = Text;
  bool changed = false;
  double newVal = 0;
  F.Model->SetDividendsAutoWDVal(100, 2025, F.Corp->ID, holding, F.Paul->ID, 1e6, changed, newVal, false, 0);
  TIndDblList back;
  back.SetAsString(row->Props);
  const double got = back.GetVal(F.Paul->ID);
  if (std::isfinite(newVal) && std::fabs(got - newVal) > 1e-9 * std::max(1.0, std::fabs(newVal)))
    Fail("the holder's amount does not read back");
}

// A beneficiary's contingent beneficiaries: the yearly percentage and the refresh never fail, and
// every contingent item left names a participant of the plan.
void RunContingents(zqtest::PlanFixture& F, const std::string& Text) {
  if (!F.Entry(zqtest::trusts::kIncomeBenef)) zqtest::AddTrustEntries(*F.Chart);
  auto benef = [&](TParticipant* Who, int Percent, const std::string& Named) {
    TFinItem* fi = F.NewItem(zqtest::trusts::kIncomeBenef);
    fi->ItemOwners = std::make_unique<TItemOwners>();
    fi->ItemOwners->AddShare(F.Trust, 100);
    for (const auto& c : F.Entry(zqtest::trusts::kIncomeBenef)->Children) F.NewItem(c.get(), fi)->DecodeSpecProps();
    fi->SpecProps().SetValue("ParticipantUID", IntToStr62(Who->UID, 0));
    fi->SpecProps().SetValue("TrustUID", IntToStr62(F.Trust->UID, 0));
    fi->SpecProps().SetValue("PercentageInterest", std::to_string(Percent));
    if (!Named.empty()) fi->SpecProps().SetValue("ContBenef", Named);
    fi->DecodeSpecProps();
    fi->AfterLoaded();
    return ItemAs<TIncomeTrBenef>(fi);
  };
  benef(F.Paul, 40, OneLine(Text));
  TIncomeTrBenef* mary = benef(F.Mary, 60, "");
  if (!mary) Fail("the beneficiary entry makes no income beneficiary");
  if (TTrBenefAllocation* a = mary->GetAllocItem(TIT_INCOME)) (void)F.Model->GetPartyTrustBenefIncomePercentForYear(a, 2061);
  F.Model->GQRefreshContingentBeneficiaries();
  TFinItemList left;
  F.Model->FindByClassOwned(&left, {ItemClassOf(icl::TIncomeTrBenef)}, F.Trust->ID, false);
  for (TFinItem* fi : left)
    if (auto* b = ItemAs<TIncomeTrBenef>(fi); b && b->Contingent && !F.Model->GetParticipantByUID(b->ParticipantUID))
      Fail("a contingent beneficiary names nobody of the plan");
}

}  // namespace

void AddProjectionQueryCases(std::vector<TFamilyFuzzCase>& Cases) {
  Cases.push_back({"RJCorpsInfo and GQTrustsInfo", &RunLinkedTexts});
  Cases.push_back({"automatic dividend holder amounts", &RunHolderAmounts});
  Cases.push_back({"ContBenef", &RunContingents});
}

}  // namespace zqfuzz
