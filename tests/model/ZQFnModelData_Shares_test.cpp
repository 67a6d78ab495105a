// Corporate share queries of the plan model over share classes and holdings made through the
// registry, with the share items' own data given by small fakes.
#include <gtest/gtest.h>

#include <map>

#include "model/ZQFnModelData.h"
#include "items/core/ZQFnBalance.h"
#include "model/ZQFnModelData_Shares.h"
#include "tests/common/PlanFixture.h"

using namespace zq;

namespace {

class ShareQueries : public ::testing::Test {
protected:
  ShareQueries() {
    fx.AddEntry(900, ItemClassIndex(ItemClassOf(icl::TCorpShare)), 2);
    fx.AddEntry(901, ItemClassIndex(ItemClassOf(icl::TCCShares)), 2);
    common = ShareClass(300, {SHRTYPE_COMMON, SHRCLS_A, 1000, 1, true});
    pref = ShareClass(300, {SHRTYPE_PREF, SHRCLS_B, 500, 10, false});
    Holding(fx.Paul, common, 250);
    Holding(fx.Mary, common, 750);
    Holding(fx.Trust, pref, 100);
    Holding(fx.Paul, common, 0);
  }

  TFinItem* ShareClass(std::int32_t corpId, TCrpShrTerms t) {
    TFinItem* cs = fx.NewItem(900);
    terms[cs] = t;
    owner[cs] = corpId;
    return cs;
  }
  TFinItem* Holding(TParticipant* holder, TFinItem* cls, double num) {
    TFinItem* h = fx.NewItem(901);
    h->ItemOwners = std::make_unique<TSharesList>();
    h->ItemOwners->AddShare(holder, 2);
    owner[h] = holder->ID;
    heldClass[h] = cls;
    maxNum[h] = num;
    return h;
  }

  TShareServices Fakes() {
    TShareServices s;
    s.FindByClassOwned = [this](TModelData* md, TItemClass cls, std::int32_t party,
                                std::vector<TFinItem*>& found) {
      md->ForEachItem([&](TFinItem* fi) {
        if (fi->ItemClass() == cls && owner[fi] == party) found.push_back(fi);
      });
    };
    s.CrpShr = [this](TFinItem* fi) -> const TCrpShrTerms* {
      TFinItem* cls = heldClass.count(fi) ? heldClass[fi] : fi;
      return terms.count(cls) ? &terms[cls] : nullptr;
    };
    s.NumInYear = [this](TFinItem* fi, std::int32_t) {
      return heldClass.count(fi) ? maxNum[fi] : terms[fi].FNum;
    };
    s.MaxNum = [this](TFinItem* fi) { return maxNum[fi]; };
    s.CorpUid = [this](TFinItem*) { return fx.Corp->UID; };
    s.FindCorporation = [this](TFinItem*) -> TParticipant* { return fx.Corp; };
    s.FindCorpShare = [this](TFinItem* fi) { return heldClass[fi]; };
    s.ValueInYear = [this](TFinItem* fi, std::int32_t y) { return terms[fi].Price * (y - 2000); };
    s.IsEstateFreeze = [this](TFinItem* fi) { return freeze.count(fi) > 0; };
    s.Redemptions = [this](TFinItem* fi) { return redeem[fi]; };
    return s;
  }

  zqtest::PlanFixture fx;
  std::map<TFinItem*, TCrpShrTerms> terms;
  std::map<TFinItem*, std::int32_t> owner;
  std::map<TFinItem*, TFinItem*> heldClass;
  std::map<TFinItem*, double> maxNum;
  std::map<TFinItem*, bool> freeze;
  std::map<TFinItem*, std::vector<TShareRedeemOp>> redeem;
  TFinItem* common = nullptr;
  TFinItem* pref = nullptr;
};

}  // namespace

TEST_F(ShareQueries, CommonSharesHeldAndTheirOwners) {
  TShareServicesGuard g(Fakes());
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
  TShareServicesGuard g(Fakes());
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
  TShareServicesGuard g(Fakes());
  TModelData& md = *fx.Model;
  // Without a value item the corporation and its common shares are worth 0; a preferred share
  // is worth its price.
  EXPECT_EQ(md.GetCorporationValue(300, 2030), 0);
  EXPECT_EQ(md.GetCorpShareValue(common, 300, 2030), 0);
  EXPECT_EQ(md.GetCorpShareValue(pref, 300, 2030), 10);
  fx.AddEntry(902, ItemClassIndex(ItemClassOf(icl::TCorpValue)), 2);
  TFinItem* value = fx.NewItem(902);
  owner[value] = 300;
  fx.AddPay(value, 2030, 123456);
  EXPECT_EQ(md.GetCorporationValue(300, 2030), 123456);
  EXPECT_EQ(md.GetCorporationValue(300, 2031), 0);
  EXPECT_EQ(md.GetCorpShareValue(common, 300, 2030), 123456);

  // A second preferred class B (an estate freeze) and a participating class.
  TFinItem* pref2 = ShareClass(300, {SHRTYPE_PREF, SHRCLS_B, 10, 100, false});
  freeze[pref2] = true;
  terms[common].ParticipatingInDividends = true;
  TIndDblList ps;
  fx.Corp->LifeExp = EncodeDate(2026, 6, 1);
  md.GetPreferredSharesValues(fx.Corp, ps);
  EXPECT_EQ(ps.AsString(), "2024:240,2025:250,2026:260");
  md.GetEstateFreezPreferredSharesValues(fx.Corp, ps);
  EXPECT_EQ(ps.AsString(), "2024:2400,2025:2500,2026:2600");
  fx.Corp->LifeExp = EncodeDate(2020, 6, 1);
  md.GetPreferredSharesValues(fx.Corp, ps);
  EXPECT_EQ(ps.Count(), 0);

  TFinItemList list;
  md.GetCorpSharesList(300, list, false);
  ASSERT_EQ(list.Count(), 2);  // of the two preferred B classes only the first stays
  EXPECT_EQ(list[0], common);
  EXPECT_EQ(list[1], pref);
  md.GetCorpSharesList(300, list, true);
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list[0], common);

  // Redemptions in the wind-up year.
  redeem[pref] = {{EncodeDate(2030, 3, 1), 10, 5, 2}, {EncodeDate(2031, 3, 1), 1, 1, 1}};
  redeem[common] = {{EncodeDate(2030, 3, 1), 100, 100, 0}};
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
