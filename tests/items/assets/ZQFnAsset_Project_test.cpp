/*
 * Runs ApplyRate, the yearly projection of an asset, and checks the pays it leaves on the
 * children: ownership value, sale, gain, cost base, beneficiaries and deferred property taxes. A
 * test sets up a purchase with a rate, class, disposition or addition, projects it and reads the
 * children by year. The value of a year already includes that year's growth, and the projection's
 * current year is 2024.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "foundation/QvUtils.h"
#include "items/loans/ZQFnResidences.h"
#include "tests/items/assets/AssetFixture.h"

namespace {

using namespace zq;
using zqtest::AssetFixture;

// Every pay of the asset's children as text, to compare two runs.
std::string PaysText(const TFinItem* item) {
  std::string s;
  for (const TFinItem* c : item->Children) {
    // A child may have no pay list at all; it is left out of the text.
    if (!c->Pays()) continue;
    for (const TPay* p : *c->Pays())
      s += c->Entry()->fHint + " " + std::to_string(p->Year()) + " " + FloatToStrDot(p->NomVal()) + " " +
           p->AsString() + " " + p->Props() + "\n";
  }
  return s;
}

TEST(AssetProjection, WithoutRateOrClassTheValueStaysAndAnUnknownClassDepreciates) {
  AssetFixture f;
  TAsset* a = f.NewAsset(f.Entries.PersProp, 2020, 2030, 100000, {{f.Paul, 100}});
  a->ApplyRate();
  EXPECT_DOUBLE_EQ(a->Ownership->NomValByYear(2024), 100000);
  EXPECT_DOUBLE_EQ(a->Ownership->NomValByYear(2029), 100000);
  // The owners outlive the asset's end: it is sold then.
  EXPECT_DOUBLE_EQ(a->Ownership->NomValByYear(2030), 0);
  EXPECT_DOUBLE_EQ(a->Sell->NomValByYear(2030), 100000);
  a->SpecProps().SetValue("Class", "77");
  a->ApplyRate();
  // 0.07 percent a year since the purchase in 2020.
  EXPECT_NEAR(a->Ownership->NomValByYear(2024), 100000 * std::pow(1 - 0.0007, 5), 1e-6);
  // The year of purchase counts in full: 2020 to 2024 are 5 years and 2020 to 2026 are 7.
  EXPECT_NEAR(a->Ownership->NomValByYear(2026), 100000 * std::pow(1 - 0.0007, 7), 1e-6);
}

TEST(AssetProjection, TheCurrentValueSetsTheCurrentYearAndShowsAsCV) {
  AssetFixture f;
  TAsset* a = f.NewAsset(f.Entries.Home, 2015, 2040, 300000, {{f.Paul, 50}, {f.Mary, 50}});
  f.AddPay(a->Rate, 2015, 2);
  a->SpecProps().SetValue("CurVal", "450000.4");
  a->ApplyRate();
  // The projection starts from the current value rounded to 450000 and adds the year's 2 %, giving
  // 459000 for 2024. CV keeps the value as entered.
  EXPECT_NEAR(a->Ownership->NomValByYear(2024), 450000 * 1.02, 1e-6);
  EXPECT_NEAR(a->Ownership->NomValByYear(2025), 450000 * 1.02 * 1.02, 1e-6);
  EXPECT_EQ(a->SpecProps().Values("CV"), "450000.4");
  // Per owner: the value part and the cost base.
  const std::string props = a->Ownership->PayByYear(2024)->Props();
  // Two equal owners: 459000 / 2 is 229500 for the value and 300000 / 2 is 150000 for the cost.
  // The current value replaces the purchase price in the projection but not in the cost base.
  EXPECT_NE(props.find(":229500:150000"), std::string::npos) << props;
  EXPECT_EQ(a->Ownership->SpecProps().Values("COSTBASE"), "300000");
}

TEST(AssetProjection, AnOwnerDyingWithoutBeneficiariesSellsAtTheDeath) {
  AssetFixture f;
  TAsset* a = f.NewAsset(f.Entries.PersProp, 2020, 2060, 50000, {{f.Paul, 100}});
  a->ApplyRate();
  // Sold in the year of the death: the estimated sale at death holds the proceeds.
  ASSERT_NE(a->SellEst()->PayByYear(2060), nullptr);
  EXPECT_DOUBLE_EQ(a->SellEst()->PayByYear(2060)->NomVal(), 50000);
  // The sale at death is booked on SellEst alone; a second pay on Sell would count the proceeds
  // twice.
  EXPECT_EQ(a->Sell->PayByYear(2060), nullptr);
  EXPECT_DOUBLE_EQ(a->Ownership->NomValByYear(2060), 0);
  EXPECT_EQ(a->SpecProps().Values("DSPVAL"), "50000");
}

TEST(AssetProjection, ASecondRunGivesTheSamePays) {
  AssetFixture f;
  TAsset* a = f.NewAsset(f.Entries.Home, 2015, 2060, 300000, {{f.Paul, 100}});
  f.AddPay(a->Rate, 2015, 3);
  f.Model->Residences->Add(f.Paul->ID, 2000, 892);
  a->ApplyRate();
  const std::string once = PaysText(a);
  a->ApplyRate();
  // A run must rebuild its pays from the inputs: if grown values or extra pays of the first run
  // were carried into the second, the two texts would differ.
  EXPECT_EQ(PaysText(a), once);
  EXPECT_NE(a->Book->PayByYear(2030), nullptr);
  EXPECT_NE(a->ACB->PayByYear(2030), nullptr);
}

TEST(AssetProjection, PropertyTaxDeferralFromAge55InBritishColumbia) {
  AssetFixture f;
  TAsset* a = f.NewAsset(f.Entries.Home, 2015, 2040, 300000, {{f.Paul, 100}});
  a->fProvince = 886;
  a->BuySell->SpecProps().SetValue("CG", "NO");
  a->SpecProps().SetValue("TaxDeferral", "1");
  a->SpecProps().SetValue("AccTaxPayInt", "0");
  for (int y = 2024; y <= 2028; ++y) f.AddPay(a->PropertyTaxes, y, 1000, {{f.Paul, 100}});
  a->ApplyRate();
  // Paul, born 1970, is 55 in 2025: 2024 is paid, then tax plus 1.95 % interest is deferred.
  EXPECT_DOUBLE_EQ(a->PayablePropertyTaxes->NomValByYear(2024), 1000);
  EXPECT_DOUBLE_EQ(a->PayablePropertyTaxes->NomValByYear(2025), 0);
  // Interest is charged once on each year's tax and does not compound: 1000 plus 1.95 % is 1019.5,
  // and after 2025 and 2026 the balance is 2039.
  EXPECT_NEAR(a->PropertyTaxDeferral->NomValByYear(2026), 2 * 1019.5, 1e-6);
  // A year marked "PayOut" pays the whole balance and ends the deferral.
  a->PropertyTaxes->PayByYear(2027)->SetProps("PayOut");
  a->ApplyRate();
  // The tax of the paying year takes interest too before it joins the balance: 3 * 1019.5 is
  // 3058.5.
  EXPECT_NEAR(a->PayablePropertyTaxes->NomValByYear(2027), 3 * 1019.5, 1e-6);
  EXPECT_DOUBLE_EQ(a->PayablePropertyTaxes->NomValByYear(2028), 1000);
}

}  // namespace

namespace {

using namespace zq;
using zqtest::AssetFixture;

TEST(AssetProjection, AFuturePurchaseGrowsItsPriceToThePurchaseDate) {
  AssetFixture f;
  TAsset* a = f.NewAsset(f.Entries.PersProp, 2026, 2040, 100000, {{f.Paul, 100}});
  f.AddPay(a->Rate, 2026, 10);
  a->ApplyRate();
  // From January 2024 to 1 January 2026: the two whole years (a purchase before the 5th of its
  // month adds nothing of that month).
  const double start = 100000 * 1.1 * 1.1;
  // The grown price, 121000, is written back to the BuySell child. The first year of ownership
  // then adds its own 10 %, for 133100 in 2026.
  EXPECT_NEAR(a->BuySell->Value(), start, 1e-6);
  EXPECT_NEAR(a->Ownership->NomValByYear(2026), start * 1.1, 1e-6);
  EXPECT_EQ(a->SpecProps().Values("CV"), "");  // not owned yet
}

TEST(AssetProjection, AGiftHandsTheAssetAndItsValueAsCostBaseToTheReceiver) {
  AssetFixture f;
  TAsset* a = f.NewAsset(f.Entries.PersProp, 2020, 2050, 100000, {{f.Paul, 100}});
  f.AddPay(a->Rate, 2020, 2);
  TBenef gift;
  gift.DspType = DSPGIVE;
  gift.DspParty = f.Kid;
  gift.SetDspDate(EncodeDate(2030, 7, 1));
  a->EncodeDisp(&gift, -1, -1);
  a->ApplyRate();
  const TPay* p = a->Ownership->PayByYear(2030);
  ASSERT_EQ(p->Count(), 1);
  EXPECT_EQ(p->Get(0)->Party, f.Kid);
  const double atGift = StrToFloatDefDot(a->Ownership->SpecProps().Values("GIVEASSETVAL"), 0);
  EXPECT_GT(atGift, 100000);
  ASSERT_NE(a->CG->PayByYear(2030), nullptr);
  // The giver realises the rise over the 100000 paid, and the receiver takes the value at the gift
  // as cost base. Both use the same figure, so the rise up to the gift is counted once.
  EXPECT_NEAR(a->CG->PayByYear(2030)->PartyNomVal(f.Paul->ID), atGift - 100000, 1e-6);
  TSharesList bases;
  bases.SetAsString(a->Ownership->SpecProps().Values("COSTBASES"), f.Model->Participants);
  EXPECT_NEAR(bases.ShareVal(f.Kid), atGift, 1e-6);
}

}  // namespace

namespace {

using namespace zq;
using zqtest::AssetFixture;

TEST(AssetProjection, AnOwnerWithABeneficiaryPassesTheAssetOnAtDeath) {
  AssetFixture f;
  // Paul's will names his beneficiaries.
  f.WillsForAll();
  TAsset* a = f.NewAsset(f.Entries.PersProp, 2020, 2065, 80000, {{f.Paul, 100}});
  a->Ownership->SpecProps().SetValue("Benef", "2:0,0,0,0,0,-1,0,0,0,0:4,100");
  a->ApplyRate();
  EXPECT_EQ(a->SellEst()->PayByYear(2060), nullptr);  // no sale
  ASSERT_NE(a->Beneficiaries1->PayByYear(2060), nullptr);
  // Beneficiaries1 holds what the receiver gets and Beneficiaries what the deceased passes on, so
  // the same 80000 stands in both.
  EXPECT_DOUBLE_EQ(a->Beneficiaries1->PayByYear(2060)->PartyNomVal(f.Kid->ID), 80000);
  EXPECT_DOUBLE_EQ(a->Beneficiaries->PayByYear(2060)->PartyNomVal(f.Paul->ID), 80000);
}

}  // namespace

namespace {

using namespace zq;
using zqtest::AssetFixture;

TEST(AssetProjection, EveryProductProjectsItsOwnersAssets) {
  for (TProduct prod : {PROD_KX, PROD_KXUS, PROD_RJ, PROD_GQ}) {
    SCOPED_TRACE(int(prod));
    AssetFixture f(prod);
    TParty* owner = prod == PROD_RJ ? static_cast<TParty*>(f.Corp)
                                    : prod == PROD_GQ ? static_cast<TParty*>(f.Trust) : f.Paul;
    TAsset* a = f.NewAsset(f.Entries.Home, 2020, 2040, 200000, {{owner, 100}});
    f.AddPay(a->Rate, 2020, 2);
    TBenef sale;
    sale.DspType = DSPSELL;
    sale.SetDspDate(EncodeDate(2035, 6, 30));
    a->EncodeDisp(&sale, -1, -1);
    ASSERT_NO_THROW(a->ApplyRate());
    EXPECT_DOUBLE_EQ(a->Ownership->NomValByYear(2035), 0);
    // The test leaves open whether the proceeds are booked on Sell or on SellEst, so it adds the
    // two. They exceed the purchase price because of the 2 % growth up to the sale.
    EXPECT_GT(a->Sell->NomValByYear(2035) + a->SellEst()->NomValByYear(2035), 200000);
  }
}

}  // namespace

namespace {

using namespace zq;
using zqtest::AssetFixture;

TEST(AssetProjection, AnAdditionCountsAtItsLimitInTheValueAndTheCostBase) {
  AssetFixture f;
  TAsset* a = f.NewAsset(f.Entries.PersProp, 2020, 2040, 100000, {{f.Paul, 100}});
  TEntry* addition = f.AddEntry(2901, 9, 2, FP_ALL, f.Entries.PersProp);  // row 9: an addition
  TEntry* spent = f.AddEntry(2902, 0, 2, FP_ALL, addition);
  TFinItem* add = f.NewItem(addition, a);
  add->SpecProps().SetValue("AdditionLimit", "50");
  TFinItem* paid = f.NewItem(spent, add);
  paid->SetAccounts("E");
  paid->SetdtStart(EncodeDate(2026, 1, 1));
  paid->SetdtEnd(EncodeDate(2026, 12, 31));
  f.AddPay(paid, 2026, 10000, {{f.Paul, 100}});
  add->AfterLoaded();
  a->ApplyRate();
  EXPECT_DOUBLE_EQ(a->Ownership->NomValByYear(2025), 100000);
  // The limit of 50 lets half of the 10000 spent in 2026 count: 100000 + 5000. The cost base, ACB
  // and Book take the same half, so the addition by itself creates no gain.
  EXPECT_DOUBLE_EQ(a->Ownership->NomValByYear(2026), 105000);
  EXPECT_EQ(a->Ownership->SpecProps().Values("COSTBASE"), "105000");
  EXPECT_DOUBLE_EQ(a->ACB->PayByYear(2026)->PartyNomVal(f.Paul->ID), 105000);
  EXPECT_DOUBLE_EQ(a->Book->NomValByYear(2026), 105000);
}

}  // namespace
