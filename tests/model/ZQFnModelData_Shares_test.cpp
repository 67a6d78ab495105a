// Corporate share queries of the plan model over real share classes and holdings of the
// fixture's corporation (participant 300).
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "foundation/QvUtils.h"
#include "model/ZQFnModelData.h"
#include "items/core/ZQFnBalance.h"
#include "model/ZQFnModelData_Shares.h"
#include "tests/items/corporate/CorporateFixture.h"

using namespace zq;

namespace {

// Share class texts: common A of 1,000 shares at 1 (as common), preferred B of 500 at 10, an
// estate-freeze preferred B of 10 at 100 and a debt class C of 100 at 10 (no dividends).
const char* const kCommonA = ";1;1;1000;1;1;1;0;0;0;0;1";
const char* const kPrefB = ";2;2;500;0;10;10;0;0;0;0;0";
const char* const kFreezePrefB = ";2;2;10;0;100;100;0;0;1;0;0";
const char* const kDebtC = ";8;3;100;0;10;10;0;0;0;0;0";

class ShareQueries : public ::testing::Test {
protected:
  ShareQueries() {
    common = fx.NewClass(kCommonA, 2020, 2060);
    pref = fx.NewClass(kPrefB, 2020, 2060);
    Holding(fx.Paul, common, 250);
    Holding(fx.Mary, common, 750);
    Holding(fx.Trust, pref, 100);
    Holding(fx.Paul, common, 0);
  }

  // A holding of num shares of the class; its ownership pays carry the number held each year.
  TCCShares* Holding(TParticipant* holder, TCorpShare* cls, double num) {
    TCCShares* h = fx.NewHolding(cls, 2020, 2060, {{holder, 100}});
    h->MaxNum = num;
    for (TPay* p : *h->Ownership->Pays()) p->SetProps(FloatToStrDot(num));
    return h;
  }

  zqtest::CorporateFixture fx;
  TCorpShare* common = nullptr;
  TCorpShare* pref = nullptr;
};

}  // namespace

TEST_F(ShareQueries, TheReadersAnswerForTheirClassesOnly) {
  TCCShares* h = Holding(fx.Kid, pref, 40);
  EXPECT_EQ(ShareTerms(pref)->FShareType, SHRTYPE_PREF);
  EXPECT_EQ(ShareTerms(h), ShareTerms(pref));  // a holding reads its class's terms
  EXPECT_DOUBLE_EQ(SharesNumInYear(pref, 2030), 500);
  EXPECT_DOUBLE_EQ(HoldingMaxNum(h), 40);
  EXPECT_DOUBLE_EQ(SharesNumInYear(h, 2030), 40);  // a holding: the number its ownership pay holds
  EXPECT_EQ(HoldingCorpUid(h), fx.Corp->UID);
  EXPECT_EQ(HoldingCorporation(h), fx.Corp);
  EXPECT_EQ(HoldingCorpShare(h), pref);
  EXPECT_DOUBLE_EQ(CorpShareValueInYear(pref, 2030), 5000);
  // Any other item, nil included, has no terms, shares or value.
  TFinItem* plain = fx.NewItem(100);
  for (TFinItem* other : {plain, static_cast<TFinItem*>(nullptr)}) {
    EXPECT_EQ(ShareTerms(other), nullptr);
    EXPECT_DOUBLE_EQ(SharesNumInYear(other, 2030), 0);
    EXPECT_DOUBLE_EQ(HoldingMaxNum(other), 0);
    EXPECT_EQ(HoldingCorpUid(other), 0u);
    EXPECT_EQ(HoldingCorporation(other), nullptr);
    EXPECT_EQ(HoldingCorpShare(other), nullptr);
    EXPECT_DOUBLE_EQ(CorpShareValueInYear(other, 2030), 0);
    EXPECT_FALSE(CorpShareIsEstateFreeze(other));
    EXPECT_TRUE(CorpShareRedemptions(other).empty());
  }
  EXPECT_EQ(ShareTerms(HoldingCorpShare(Holding(fx.Kid, nullptr, 1))), nullptr);  // a holding of no class
}

TEST_F(ShareQueries, CommonSharesHeldAndTheirOwners) {
  TModelData& md = *fx.Model;
  EXPECT_EQ(md.GetProcCommonSharesOwned(300, 2), 0.25);
  EXPECT_EQ(md.GetProcCommonSharesOwned(300, 3), 0.75);
  EXPECT_EQ(md.GetProcCommonSharesOwned(300, 301), 0);
  std::map<std::int32_t, double> owners{{99, 1}};
  md.GetCommonSharesOwners(300, owners);
  EXPECT_EQ(owners, (std::map<std::int32_t, double>{{2, 25}, {3, 75}}));
  double pc = -1;
  EXPECT_EQ(md.GetCommonSharesMainOwner(300, pc), fx.Mary);
  EXPECT_EQ(pc, 75);

  // A corporation without common shares.
  EXPECT_EQ(md.GetProcCommonSharesOwned(999, 2), 0);
  md.GetCommonSharesOwners(999, owners);
  EXPECT_TRUE(owners.empty());
  EXPECT_EQ(md.GetCommonSharesMainOwner(999, pc), nullptr);
  EXPECT_EQ(pc, 0);
}

TEST_F(ShareQueries, SharesOfAClassAndHoldingCompanies) {
  TModelData& md = *fx.Model;
  EXPECT_EQ(md.GetCorporationSharesNumber(300, 2030, SHRTYPE_PREF, SHRCLS_B), 500);
  EXPECT_EQ(md.GetCorporationSharesNumber(300, 2030, SHRTYPE_PREF, SHRCLS_A), 0);
  EXPECT_EQ(md.GetProcSharesOwned(300, 301, 2030, SHRTYPE_PREF, SHRCLS_B), 0.2);
  EXPECT_EQ(md.GetProcSharesOwned(300, 2, 2030, SHRTYPE_PREF, SHRCLS_B), 0);
  EXPECT_EQ(md.GetProcSharesOwned(300, 2, 2030, SHRTYPE_PREF, SHRCLS_C), 0);
  TFinItemList cc;
  md.GetCorpSharesOwnedBy(fx.Corp->UID, 2, cc);
  ASSERT_EQ(cc.Count(), 1);  // two holdings of one class
  EXPECT_EQ(cc[0], common);
  std::vector<TParticipant*> holders;
  md.GetHoldingCompaniesList(fx.Corp->UID, holders);
  EXPECT_EQ(holders, (std::vector<TParticipant*>{fx.Trust}));
}

TEST_F(ShareQueries, ValuesPreferredSharesAndClassLists) {
  TModelData& md = *fx.Model;
  // Without a value item the corporation and its common shares are worth 0; a preferred share
  // is worth its price.
  EXPECT_EQ(md.GetCorporationValue(300, 2030), 0);
  EXPECT_EQ(md.GetCorpShareValue(common, 300, 2030), 0);
  EXPECT_EQ(md.GetCorpShareValue(pref, 300, 2030), 10);
  fx.AddEntry(902, ItemClassIndex(ItemClassOf(icl::TCorpValue)), 2);
  TFinItem* value = fx.NewItem(902);
  value->ItemOwners = std::make_unique<TItemOwners>();
  value->ItemOwners->AddShare(fx.Corp, 2);
  fx.AddPay(value, 2030, 123456);
  EXPECT_EQ(md.GetCorporationValue(300, 2030), 123456);
  EXPECT_EQ(md.GetCorporationValue(300, 2031), 0);
  EXPECT_EQ(md.GetCorpShareValue(common, 300, 2030), 123456);

  // A second preferred class B (an estate freeze) and a debt class that takes no dividends.
  fx.NewClass(kFreezePrefB, 2020, 2060);
  TCorpShare* debt = fx.NewClass(kDebtC, 2020, 2060);
  TIndDblList ps;
  fx.Corp->LifeExp = EncodeDate(2026, 6, 1);
  md.GetPreferredSharesValues(fx.Corp, ps);
  EXPECT_EQ(ps.AsString(), "2024:5000,2025:5000,2026:5000");
  md.GetEstateFreezPreferredSharesValues(fx.Corp, ps);
  EXPECT_EQ(ps.AsString(), "2024:1000,2025:1000,2026:1000");
  fx.Corp->LifeExp = EncodeDate(2020, 6, 1);
  md.GetPreferredSharesValues(fx.Corp, ps);
  EXPECT_EQ(ps.Count(), 0);

  TFinItemList list;
  md.GetCorpSharesList(300, list, false);
  ASSERT_EQ(list.Count(), 3);  // of the two preferred B classes only the first stays
  EXPECT_EQ(list[0], common);
  EXPECT_EQ(list[1], pref);
  EXPECT_EQ(list[2], debt);
  md.GetCorpSharesList(300, list, true);
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list[0], common);
  EXPECT_EQ(list[1], pref);

  // Redemptions in the wind-up year.
  pref->aRedeem = {zqtest::CorporateFixture::Op(PCSOP_RDM, EncodeDate(2030, 3, 1), 10, 5, -1, 2),
                   zqtest::CorporateFixture::Op(PCSOP_RDM, EncodeDate(2031, 3, 1), 1, 1, -1, 1)};
  common->aRedeem = {zqtest::CorporateFixture::Op(PCSOP_RDM, EncodeDate(2030, 3, 1), 100, 100)};
  md.Balance->CorpShares.Add(pref);
  md.Balance->CorpShares.Add(common);
  fx.Corp->WindUpYear1 = 2030;
  EXPECT_EQ(md.GetPreferredSharesRedemptionValueOnWindUpYear(fx.Corp), 0);  // not wound up
  fx.Corp->WindUp = true;
  EXPECT_EQ(md.GetPreferredSharesRedemptionValueOnWindUpYear(fx.Corp), 10 * 5 + 2);
}

TEST(ModelBalances, TheModelOwnsFourBalancesBoundToIt) {
  zqtest::PlanFixture fx;
  for (TBalance* b : {fx.Model->Balance.get(), fx.Model->ThisFullYearBalance.get(),
                      fx.Model->TaxableYearsBalance.get(), fx.Model->OldBalance.get()}) {
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->md, fx.Model.get());
  }
  fx.AddSampleItems();
  fx.Model->Balance->Portfolios.AddObject("2", fx.Account);  // freed with the model, items after
}
