// The estate at death: division of an estate from the death year's accounts and the will's
// settings, alternate beneficiaries, the US estate tax and the probate fee.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "foundation/ZQFnDecl.h"
#include "foundation/ZQFnParty.h"
#include "items/core/ZQFnBalance.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/core/ZQFnFinItem.h"
#include "items/core/ZQFnItemClasses.h"
#include "items/loans/ZQFnResidences.h"
#include "model/ZQFnModelData.h"
#include "foundation/QvUtils.h"
#include "pipeline/ZQFnEstate.h"
#include "platform/ZQFormat.h"
#include "tests/common/PlanFixture.h"

namespace {

using namespace zq;
using zqtest::PlanFixture;

TParticipant* AddPerson(TModelData& md, std::int32_t id, std::uint8_t status, std::uint8_t rel, int dies) {
  auto p = std::make_unique<TParticipant>();
  p->ID = id;
  p->SetStatus(status);
  p->SetRelStatus(rel);
  p->fBirthday = EncodeDate(2000, 6, 1);
  p->LifeExp = EncodeDate(dies, 6, 1);
  TParticipant* raw = p.get();
  md.Participants.Add(std::move(p));
  return raw;
}

// Paul (dies 2060) with a will item and its beneficiary record; the plan's inflation is 0 except
// 10 % in 2030, so an amount grown to the death year is 1.1 times itself.
struct EstatePlan {
  EstatePlan() {
    fx.RemoveBodies();
    for (int y = 2020; y <= 2100; ++y) fx.Model->SetInflRateByYear(y, y == 2030 ? 0.10 : 0);
    Charity = AddPerson(md(), 50, kStatusCharity, 0, 2200);
    Charities = AddPerson(md(), kCharitiesPartyID, 0, 0, 2200);
    // Everyone lives in a province where a spouse or a partner has rights on intestacy.
    for (TParticipant* p : {fx.Paul, fx.Mary, fx.Kid}) md().Residences->Add(p->ID, 2000, kPartnerRightsProvince);
  }
  static constexpr std::int32_t kPartnerRightsProvince = 885;
  TModelData& md() { return *fx.Model; }
  TFinItem* Will(TParticipant* Of) {
    TFinItem* w = fx.NewItem(100);
    md().Balance->EstateWills.AddObject(std::to_string(Of->ID), w);
    w->lBenefs = std::make_unique<TBenefList>(w);
    Benef = new TBenef;
    Benef->Participant = Of;
    w->lBenefs->Add(Benef);
    return w;
  }
  void Post(const char* account, std::int32_t id, double v, std::int32_t year = 2060) {
    md().Balance->SummOrAdd(account, year, id, v);
  }
  TEstateRec Calc(TParticipant* Of, bool Tdy = false) {
    TEstateRec erc;
    erc.md = &md();
    erc.PeopleID = Of->ID;
    md().CalcEstate(erc, Tdy);
    return erc;
  }
  PlanFixture fx;
  TParticipant* Charity = nullptr;
  TParticipant* Charities = nullptr;
  TBenef* Benef = nullptr;
};

TEST(CalcEstate, WithoutAWillNothingIsDivided) {
  EstatePlan p;
  p.Post("A1", p.fx.Paul->ID, 500000);
  p.Post("JTWROSxB1", p.fx.Mary->ID, 1000);
  TEstateRec erc = p.Calc(p.fx.Paul);
  EXPECT_TRUE(erc.lParties.empty());
  EXPECT_EQ(erc.dlShares.Count(), 0);
  EXPECT_EQ(erc.EstateWill, nullptr);
  for (double v : {erc.valLiquidAssets, erc.valAssets, erc.valExecutor, erc.valDefTrustee, erc.valAvail, erc.valGov,
                   erc.valOther, erc.valChar})
    EXPECT_EQ(v, 0);
}

TEST(CalcEstate, ExecutorFeeAndDefaultTrusteeScale) {
  struct Case {
    const char* executor;
    double expected;
  } cases[] = {
      {"0.04%", 0.04 * 2000000},  // a rate of the assets less liabilities
      {"abc%", 0.05 * 2000000},   // no number before the sign: 5 %
      {"20000", 22000},           // an amount grown to the death year
      {"", 0},
  };
  for (const Case& c : cases) {
    EstatePlan p;
    TFinItem* will = p.Will(p.fx.Paul);
    will->SpecProps().SetValue("EXECUTOR", c.executor);
    p.Post("A1", p.fx.Paul->ID, 2050000);
    p.Post("ESTL", p.fx.Paul->ID, 50000);
    TEstateRec erc = p.Calc(p.fx.Paul);
    EXPECT_NEAR(erc.valExecutor, c.expected, 1e-6) << c.executor;
    EXPECT_NEAR(erc.valDefTrustee, 12500 + 30000 + 30000, 1e-6);
  }
}

TEST(CalcEstate, PreferentialShareAndTrusteeByWill) {
  struct Case {
    const char* what;
    bool will;
    double spsPref;
    double sps, avail;
  } cases[] = {
      // 100,000 of assets less 10,000 of funeral grown (11,000) leaves 89,000; trustee 5,500.
      {"will: trustee reduces", true, 30000, 30000, 83500},
      {"intestacy: preference reduces", false, 30000, 30000, 59000},
      {"preference cut to what is left", false, 120000, 89000, 0},
  };
  for (const Case& c : cases) {
    EstatePlan p;
    TFinItem* will = p.Will(p.fx.Paul);
    will->SpecProps().SetValue("WILL", c.will ? "1" : "0");
    will->SpecProps().SetValue("TRUSTEE", "1");
    will->SpecProps().SetValue("TRUSTEEVAL", "5000");
    will->SpecProps().SetValue("FUNERAL", "10000");
    p.Post("A1_PF", p.fx.Paul->ID, 100000);
    p.Post("SPSPREF", p.fx.Paul->ID, c.spsPref);
    TEstateRec erc = p.Calc(p.fx.Paul);
    EXPECT_NEAR(erc.valSpsPref, c.sps, 1e-6) << c.what;
    EXPECT_NEAR(erc.valAvail, c.avail, 1e-6) << c.what;
  }
}

TEST(CalcEstate, ResidueSharesCharityAndReceivers) {
  EstatePlan p;
  TFinItem* will = p.Will(p.fx.Paul);
  will->SpecProps().SetValue("WILL", "1");
  p.Benef->AddShare(p.fx.Mary, 90);
  p.Benef->AddShare(p.Charity, 10);
  p.Post("A1_PF", p.fx.Paul->ID, 123456.70);
  p.Post("JTWROSxB1", p.fx.Kid->ID, 0);  // a record of any amount makes a receiver
  p.Post("WILLxB1", p.fx.Kid->ID, 700);
  TEstateRec erc = p.Calc(p.fx.Paul);
  EXPECT_NEAR(erc.valAvail, 123456.70, 1e-6);
  EXPECT_EQ(erc.valChar, 12346);
  ASSERT_EQ(erc.lParties.size(), 3u);
  EXPECT_EQ(erc.lParties[0], p.fx.Mary);
  EXPECT_EQ(erc.lParties[1], p.fx.Kid);
  EXPECT_EQ(erc.lParties[2], p.Charities);
  EXPECT_NEAR(erc.dlShares.Get(0), 0.9 * 123456.70, 1e-6);
  EXPECT_NEAR(erc.dlShares.Get(1), 700, 1e-6);
  EXPECT_EQ(erc.dlShares.Get(2), 12346);

  // In today's money the shares are discounted over the inflation up to the death year.
  TEstateRec tdy = p.Calc(p.fx.Paul, true);
  EXPECT_NEAR(tdy.dlShares.Get(0), 0.9 * 123456.70 / 1.1, 1e-6);
}

TEST(CalcEstate, WithEveryHeirDeadFirstTheNonPartyTakesTheResidue) {
  EstatePlan p;
  TFinItem* will = p.Will(p.fx.Mary);  // Mary dies 2065, after her only heir
  will->SpecProps().SetValue("WILL", "1");
  p.Benef->AddShare(p.fx.Paul, 100);
  p.Post("A1_PF", p.fx.Mary->ID, 40000, 2065);
  TEstateRec erc = p.Calc(p.fx.Mary);
  ASSERT_EQ(erc.lParties.size(), 1u);
  EXPECT_EQ(erc.lParties[0], p.fx.NonParty);
  EXPECT_NEAR(erc.dlShares.Get(0), 40000, 1e-6);
  TBenefShareRec paul;
  p.md().CalcBenefShare(erc, p.fx.Paul, paul, false);
  EXPECT_EQ(paul.Residue, 0);
}

TEST(FindAltBenef, ChildrenShareEquallyAndASpouseGoesToAPrincipal) {
  PlanFixture fx;
  fx.RemoveBodies();
  TParticipant* kid2 = AddPerson(*fx.Model, 5, 2, 4, 2090);
  TParticipant* kid3 = AddPerson(*fx.Model, 6, 2, 4, 2090);
  TSharesList lst;
  fx.Model->FindAltBenef(fx.Kid, nullptr, lst, false);
  ASSERT_EQ(lst.Count(), 2);
  EXPECT_EQ(lst.ShareVal(kid2), 50);
  EXPECT_EQ(lst.ShareVal(kid3), 50);

  TSharesList used;
  used.AddShare(kid2, 100);
  TSharesList lst2;
  fx.Model->FindAltBenef(fx.Kid, &used, lst2, false);
  ASSERT_EQ(lst2.Count(), 1);
  EXPECT_EQ(lst2.ShareVal(kid3), 100);

  TParticipant* parent = AddPerson(*fx.Model, 7, 3, 6, 2070);
  TSharesList lst3;
  fx.Model->FindAltBenef(parent, nullptr, lst3, false);
  ASSERT_EQ(lst3.Count(), 1);
  EXPECT_EQ(lst3.ShareVal(fx.Paul), 100);
}

TEST(USEstateTax, TentativeTaxLessTheCreditHalvedFrom2026) {
  PlanFixture fx;
  fx.Model->USRate = 1;
  EXPECT_EQ(fx.Model->USEstateTax(13610000, 13610000, 2025), 0);
  EXPECT_NEAR(fx.Model->USEstateTax(13610000, 13610000, 2026), 5389800 - 2722000, 1e-6);
  EXPECT_EQ(fx.Model->USEstateTax(0, 13610000, 2030), 0);
  // The credit is shared by the US part of the estate.
  EXPECT_NEAR(fx.Model->USEstateTax(1000000, 20000000, 2026), 345800 - 2722000.0 / 20, 1e-6);
  fx.Model->USRate = 0;  // no exchange rate: no tax rather than a division by zero
  EXPECT_EQ(fx.Model->USEstateTax(13610000, 13610000, 2026), 0);
}

TEST(CalcEstateAdministrationTaxes, ProvincialFees) {
  PlanFixture fx;
  struct Case {
    std::int32_t prov;
    double v, fee;
  } cases[] = {
      {885, 250000, 400}, {885, 250001, 525}, {886, 100000, 1058}, {890, 150000, 1850.50},
      {892, 50000, 0},    {892, 60000, 150},  {5615, 25000, 0},    {895, 0, 0},
      {887, 900000, 0},   {1234, 900000, 0},  {888, 30000, 150},   {889, 1000, 60},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(fx.Model->CalcEstateAdministrationTaxes(false, c.prov, 2, 2030, c.v), c.fee, 1e-6)
        << c.prov << " " << c.v;
  // Living provinces deduct the principal's liabilities of the year first.
  fx.Model->Balance->SummOrAdd("LM", 2030, 2, 10000);
  EXPECT_NEAR(fx.Model->CalcEstateAdministrationTaxes(true, 892, 2, 2030, 70000), 150, 1e-6);
  EXPECT_NEAR(fx.Model->CalcEstateAdministrationTaxes(false, 892, 2, 2030, 70000), 300, 1e-6);
}

}  // namespace

namespace {

TEST(IsPartyUSEstateOwner, AUSAssetOwnedInTheDeathYear) {
  PlanFixture fx;
  fx.RemoveBodies();
  TEntry* e = fx.AddEntry(600, ItemClassIndex(ItemClassOf(icl::TAsset)), 2);
  TFinItem* asset = fx.NewItem(e);
  TFinItem* own = fx.NewItem(100, asset);
  asset->Ownership = own;
  fx.AddPay(own, 2060, 1000, {{fx.Paul, 100}});  // Paul's last year
  fx.AddPay(own, 2030, 1000, {{fx.Mary, 100}});
  EXPECT_FALSE(fx.Model->IsPartyUSEstateOwner(fx.Paul));  // not a US asset
  asset->SetUS(true);
  EXPECT_TRUE(fx.Model->IsPartyUSEstateOwner(fx.Paul));
  EXPECT_FALSE(fx.Model->IsPartyUSEstateOwner(fx.Mary));  // owns it only before her death year
  asset->FisExclude = true;
  EXPECT_FALSE(fx.Model->IsPartyUSEstateOwner(fx.Paul));
}

TEST(AddEstaeBenef, SurvivorsOfTheWillOrElseItsContingentHeirs) {
  PlanFixture fx;
  fx.RemoveBodies();
  fx.AddEntry(-2483, 0, 2);
  TFinItem* will = fx.NewItem(-2483);
  will->ItemOwners = std::make_unique<TItemOwners>();
  will->ItemOwners->AddShare(fx.Mary, kOwnerFlagOwner);
  will->lBenefs = std::make_unique<TBenefList>(will);
  auto* b = new TBenef;
  b->Participant = fx.Mary;
  will->lBenefs->Add(b);
  b->AddShare(fx.Paul, 100);  // dies before Mary
  b->Contingent = std::make_unique<TSharesList>();
  b->Contingent->AddShare(fx.Kid, 100);
  TBenef got;
  fx.Model->AddEstaeBenef(got, fx.Mary);
  ASSERT_EQ(got.Count(), 1);
  EXPECT_EQ(got.ShareVal(fx.Kid), 100);

  b->AddShare(fx.Kid, 0);
  TBenef again;
  again.AddShare(fx.Kid, 20);
  fx.Model->AddEstaeBenef(again, fx.Mary);
  ASSERT_EQ(again.Count(), 1);
  EXPECT_EQ(again.ShareVal(fx.Kid), 20);  // merged with the share already there
}

}  // namespace

namespace {

TEST(ListEstateDtl, ItemLinesWithTheIncomeTaxSpreadAndInTodaysMoney) {
  EstatePlan p;
  TFinItem* a = p.fx.NewItem(100);
  a->FName = "House";
  TFinItem* b = p.fx.NewItem(100);
  b->FName = "Fund";
  // An account broken down by items, in place of the chart's own.
  if (TAcc* old = p.fx.Chart->lAcc.Find("A1")) p.fx.Chart->lAcc.Delete(p.fx.Chart->lAcc.IndexOf(old));
  auto acc = std::make_unique<TAcc>();
  acc->ID = "A1";
  acc->NextLvl = "I";
  p.fx.Chart->lAcc.Add(std::move(acc));
  p.Post("A1", p.fx.Paul->ID, 400);
  // The items' values are held in the account of their entry, summed into "A1".
  TAccountDate* ad = p.md().Balance->Add("100", "A1")->FindOrAdd(2060);
  ad->SumVal(p.fx.Paul->ID, 400);
  ad->AddFinItem(p.fx.Paul->ID, 300, a->ItemID(), false, 0);
  ad->AddFinItem(p.fx.Paul->ID, 100, b->ItemID(), false, 0);
  p.Post("E1_IT", p.fx.Paul->ID, 40);
  TStringList ss;
  p.md().ListEstateDtl(0, ss, 2060, p.fx.Paul->ID, {"A1"}, false);
  ASSERT_EQ(ss.Count(), 2);
  EXPECT_EQ(ss[0], "House|300");
  p.md().ListEstateDtl(1, ss, 2060, p.fx.Paul->ID, {"A1"}, false);
  ASSERT_EQ(ss.Count(), 2);
  EXPECT_EQ(ss[0], "House|330");
  EXPECT_EQ(ss[1], "Fund|110");
  p.md().ListEstateDtl(1, ss, 2060, p.fx.Paul->ID, {"A1"}, true);
  EXPECT_EQ(ss[1], "Fund|100");  // 110 over the 10 % of 2030
}

TEST(WillMap, ShareAllocationInsuranceAndThePersonsText) {
  EstatePlan p;
  p.Will(p.fx.Paul);
  p.Benef->AddShare(p.fx.Mary, 60);
  p.Benef->AddShare(p.fx.Kid, 40);
  std::string text;
  std::int32_t n = 0;
  TParty* who = nullptr;
  EXPECT_TRUE(p.md().GetPrAllocation(p.fx.Paul->ID, 1000, text, n, who));
  EXPECT_EQ(text, "% Allocation;Mary|" + FormatFloat(CurrencyMaskWhole, 600) + ";Kid|" +
                      FormatFloat(CurrencyMaskWhole, 400) + ";");
  EXPECT_EQ(n, 2);
  EXPECT_EQ(who, nullptr);
  EXPECT_FALSE(p.md().GetPrAllocation(p.fx.Mary->ID, 1000, text, n, who));  // no will
  EXPECT_EQ(text, "% Allocation;");

  p.Post("I1_INS_L", p.fx.Kid->ID, 250, 2061);
  TEstateRec erc = p.Calc(p.fx.Paul);
  EXPECT_TRUE(p.md().GetInsBenefits(p.fx.Paul->ID, erc, text, n, who));
  EXPECT_EQ(text, "Insurance;Kid|" + FormatFloat(CurrencyMaskWhole, 250) + ";");
  EXPECT_EQ(n, 1);
  EXPECT_EQ(who, p.fx.Kid);

  p.md().GetPartyWillText(p.fx.Paul->ID, text);
  EXPECT_EQ(text, "Paul;Age 90 (2060)");
}

}  // namespace

namespace {

// Paul's item passing by his will (it has a child of an entry shown on the will) worth 1,000 in
// 2060, to Mary and Kid half each.
struct WillAssetPlan : EstatePlan {
  WillAssetPlan() {
    TEntry* willChild = fx.AddEntry(700, 0, 0);
    willChild->SetShow(TFormModeSet{mdWill});
    Item = fx.NewItem(100);
    Item->FName = "Cottage";
    fx.NewItem(willChild, Item);
    Own = fx.NewItem(100, Item);
    Item->Ownership = Own;
    fx.AddPay(Own, 2060, 1000, {{fx.Paul, 100}});
    Own->lBenefs = std::make_unique<TBenefList>(Own);
    auto* b = new TBenef;
    b->Participant = fx.Paul;
    b->AddShare(fx.Mary, 50);
    b->AddShare(fx.Kid, 50);
    Own->lBenefs->Add(b);
  }
  TFinItem* Item = nullptr;
  TFinItem* Own = nullptr;
};

TEST(WillMap, AnItemPassingAtDeathAndTheMapOfAPersonWithoutAWill) {
  WillAssetPlan p;
  std::string text;
  std::int32_t n = 0;
  TParty* who = nullptr;
  double value = 0;
  ASSERT_TRUE(p.md().GetFinItemWill(p.fx.Paul->ID, p.Item, text, n, who, value));
  const double v = p.Item->ValueInYear(2060);
  EXPECT_EQ(value, v);
  EXPECT_EQ(text, "Cottage;Mary|" + FormatFloat(CurrencyMaskWhole, v / 2) + ";Kid|" +
                      FormatFloat(CurrencyMaskWhole, v / 2) + ";");
  EXPECT_EQ(n, 2);
  text = "untouched";
  EXPECT_FALSE(p.md().GetFinItemWill(p.fx.Mary->ID, p.Item, text, n, who, value));  // not hers
  EXPECT_EQ(text, "untouched");

  // No will, no insurance and no bequests: only the item's node.
  TEstateRec erc = p.Calc(p.fx.Paul);
  std::vector<std::unique_ptr<TWillGraphNode>> nodes;
  p.md().GetWillList(nodes, p.fx.Paul->ID, erc);
  ASSERT_EQ(nodes.size(), 1u);
  EXPECT_EQ(nodes[0]->Group, 1);
  EXPECT_EQ(nodes[0]->ItemID, p.Item->ItemID());
  EXPECT_EQ(nodes[0]->HeightKoef, 2);

  // With a will sharing the residue the summary node comes first.
  p.Will(p.fx.Paul);
  p.Benef->AddShare(p.fx.Kid, 100);
  p.md().GetWillList(nodes, p.fx.Paul->ID, erc);
  ASSERT_EQ(nodes.size(), 2u);
  EXPECT_EQ(nodes[0]->ItemID, -2);
  EXPECT_EQ(nodes[0]->Party, p.fx.Kid);
}

}  // namespace
