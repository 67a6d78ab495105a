/*
 * Checks the land transfer tax: the amount for a price and province, the pay booked for a purchase
 * and the pay booked when a home passes by will. The first test calls the calculation directly
 * with its price and province; the others start from the asset's pays and read what is booked on
 * LandTransferTax.
 */
#include <gtest/gtest.h>

#include "items/loans/ZQFnResidences.h"
#include "tests/items/assets/AssetFixture.h"

namespace {

using namespace zq;
using zqtest::AssetFixture;

TEST(LandTransferTax, ByProvince) {
  // For 886 the first-home relief ends between 834999 and 835000: the lower price pays 0, even
  // with the foreign flag set, and the higher one pays the full 1 % of 200000 plus 2 % of 635000,
  // or 14700. For 892 the Toronto flag doubles 6475 to 12950.
  struct Case {
    std::int32_t Prov;
    double Price;
    bool Toronto, Foreign, FirstHome;
    double Tax;
  } cases[] = {
      {892, 500000, false, false, false, 6475},     {892, 500000, true, false, false, 12950},
      {886, 2500000, false, true, false, 553000},   {886, 834999, false, true, true, 0},
      {886, 835000, false, false, true, 14700},     {894, 600000, true, false, false, 15500},
      {887, 250000, false, false, false, 2600},     {5615, 10000, false, false, false, 31.5},
      {5615, 25000, false, false, false, 42.75},    {5615, 100000, false, false, false, 61.5},
      {5613, 50000, false, false, false, 100},      {5613, 1000000, false, false, false, 1500},
      {5613, 2000000, false, false, false, 3500},   {885, 500000, false, false, false, 150},
      {890, 300000, false, false, false, 4500},     {893, 20000, false, false, false, -100},
      {5614, 500000, false, false, false, 0},       {891, 500000, false, false, false, 0},
  };
  AssetFixture f;
  TAsset* a = f.NewAsset(f.Entries.Home, 2024, 2040, 0, {{f.Paul, 100}});
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.Prov) + " " + std::to_string(c.Price));
    a->OnToronto = c.Toronto;
    a->ForeignNational = c.Foreign;
    // One asset serves the whole table, so both properties are written for each row; a value left
    // from a first-home row would otherwise carry over into the next.
    a->BuySell->SpecProps().SetValue("HBTC", c.FirstHome ? "1" : "");
    a->BuySell->SpecProps().SetValue("CG", c.FirstHome ? "NO" : "YES");
    EXPECT_NEAR(a->CalculateLandTransferTaxValue(c.Price, c.Prov), c.Tax, 1e-6);
  }
}

TEST(LandTransferTax, ThePurchaseIsTaxedWhereTheBuyerLives) {
  AssetFixture f;
  f.Model->Residences->Add(f.Paul->ID, 2000, 892);
  f.Model->Residences->Add(f.Mary->ID, 2000, 5614);
  TAsset* a = f.NewAsset(f.Entries.Home, 2024, 2040, 500000, {{f.Paul, 100}});
  a->CalculateLTT();
  ASSERT_EQ(a->LandTransferTax->Pays()->Count(), 1);
  const TPay* p = a->LandTransferTax->Pays()->Get(0);
  EXPECT_EQ(p->Year(), 2024);
  EXPECT_DOUBLE_EQ(p->NomVal(), 6475);
  EXPECT_DOUBLE_EQ(p->ShareVal(f.Paul), 100);
  // Switched off: nothing; a buyer in Nunavut, or a purchase without payers: a pay of 0.
  a->CalcLandTransferTax = false;
  a->CalculateLTT();
  EXPECT_EQ(a->LandTransferTax->Pays()->Count(), 1);
  a->CalcLandTransferTax = true;
  a->LandTransferTax->ClearPays();
  a->BuySell->Pays()->Get(0)->Clear();
  a->BuySell->Pays()->Get(0)->AddShare(f.Mary, 100);
  a->CalculateLTT();
  a->BuySell->Pays()->Get(0)->Clear();
  a->CalculateLTT();
  // CalculateLTT appends and does not clear: the two runs since ClearPays leave two pays.
  ASSERT_EQ(a->LandTransferTax->Pays()->Count(), 2);
  EXPECT_DOUBLE_EQ(a->LandTransferTax->Pays()->Get(0)->NomVal(), 0);
  EXPECT_DOUBLE_EQ(a->LandTransferTax->Pays()->Get(1)->NomVal(), 0);
}

}  // namespace

namespace {

using namespace zq;
using zqtest::AssetFixture;

TEST(LandTransferTax, InOntarioAWillPaysOnlyOnThePartOfBeneficiariesWhoDoNotReceiveIt) {
  AssetFixture f;
  TAsset* a = f.NewAsset(f.Entries.Home, 2020, 2065, 100000, {{f.Paul, 100}});
  a->fProvince = 892;
  f.AddPay(a->Beneficiaries, 2060, 500000, {{f.Paul, 100}});
  f.AddPay(a->Beneficiaries1, 2060, 500000, {{f.Kid, 100}});
  // Paul has no estate beneficiaries of his own: all of them receive the home, the tax is 0.
  a->CalculateLTTonWill();
  ASSERT_EQ(a->LandTransferTax->Pays()->Count(), 1);
  // A tax of 0 is still booked as a pay, unlike the case below, which books none.
  EXPECT_DOUBLE_EQ(a->LandTransferTax->Pays()->Get(0)->NomVal(), 0);
  // Without a will-beneficiary pay in the year nothing is charged.
  a->LandTransferTax->ClearPays();
  a->Beneficiaries1->ClearPays();
  a->CalculateLTTonWill();
  EXPECT_TRUE(a->LandTransferTax->Pays()->Empty());
}

}  // namespace
