/*
 * Checks the yearly projection of depreciable assets, bought or leased, personal or corporate. A
 * typical test creates an asset, sets its properties as text, enters purchases as pays of
 * Additions, runs ApplyRate and reads the results from child items such as CCA, BuySell, Sell and
 * Lease. A lease adds a step: CalcLease completes the comma-separated record kept in a purchase's
 * Props, which TLeaseContract reads and writes, and ApplyRate then spreads the payments over the
 * years. Amounts that start from a current value count from 2024, the current year of these tests.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "foundation/QvUtils.h"
#include "foundation/ZQfnTaxConsts.h"
#include "items/assets/ZQFnClassAsset.h"
#include "items/core/ZQFnFIUtils.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQException.h"
#include "tests/items/assets/AssetFixture.h"

namespace {

using namespace zq;
using zqtest::AssetFixture;

// Makes an asset owned wholly by Paul from one year to another. The entry must be one whose item
// is a TClassAsset; for another the cast gives null and the next line fails.
TClassAsset* NewClass(AssetFixture& f, TEntry* e, int from, int to, const char* cls) {
  auto* a = ItemAs<TClassAsset>(f.NewClassAsset(e, from, to, {{f.Paul, 100}}));
  a->SpecProps().SetValue("Class", cls);
  return a;
}

TEST(ClassAssetProjection, ThePoolLosesTheClassRateAndAnAdditionCountsHalf) {
  AssetFixture f;
  // Current pool 10,000 at 20 % (class 9, half-year rule), no additions, held to 2026.
  TClassAsset* a = NewClass(f, f.Classes.Equipment, 2020, 2026, "9");
  // The pool present today is not halved: 20 % of 10,000 is 2,000 for 2024, then 20 % of 8,000 is
  // 1,600 for 2025.
  a->SpecProps().SetValue("CurVal", "10000");
  a->ApplyRate();
  EXPECT_DOUBLE_EQ(a->CCA->NomValByYear(2024), 2000);
  EXPECT_DOUBLE_EQ(a->CCA->NomValByYear(2025), 1600);
  // After 1,280 for 2026 the pool stands at 5,120, which is 10,000 x 0.8^3. The default of -1
  // tells a missing value from a pool of 0.
  EXPECT_DOUBLE_EQ(StrToFloatDefDot(a->SpecProps().Values("TRANSUCCVAL"), -1), 5120);
  // The pool is the cost base of the sale at the end: the value below it is a terminal loss.
  EXPECT_NE(a->Sell->PayByYear(2026), nullptr);

  // An addition of 10,000 in 2030 at 30 % with the half-year rule and no pool yet.
  TClassAsset* b = NewClass(f, f.Classes.Equipment, 2030, 2030, "10");
  f.AddPay(b->Additions, 2030, 10000, {{f.Paul, 100}});
  b->ApplyRate();
  // Half of 10,000 at 30 % is 1,500, and the full addition less that leaves 8,500 in the pool.
  EXPECT_DOUBLE_EQ(b->CCA->NomValByYear(2030), 1500);
  EXPECT_DOUBLE_EQ(StrToFloatDefDot(b->SpecProps().Values("TRANSUCCVAL"), 0), 8500);
  EXPECT_EQ(b->SpecProps().Values("PurchasePrice"), "10000");
}

TEST(ClassAssetProjection, EachOwnerSettlesOnlyHisPartOfThePoolAtTheSale) {
  AssetFixture f;
  auto* a = ItemAs<TClassAsset>(f.NewClassAsset(f.Classes.Equipment, 2020, 2024, {{f.Paul, 50}, {f.Mary, 50}}));
  a->SpecProps().SetValue("Class", "8");
  a->SpecProps().SetValue("CurVal", "10000");
  a->SpecProps().SetValue("PurchasePrice", "12000");
  // The flag marks the price as entered by the user, so the projection keeps 6,000 instead of its
  // own value, as the last check confirms.
  a->SpecProps().SetValue("SalePriceChanged", "1");
  a->SpecProps().SetValue("SalePrice", "6000");
  a->ApplyRate();
  // The pool of 8,000 left after this year's 2,000 sells for 6,000: a terminal loss of 2,000.
  const TPay* k = a->CCA->PayByYear(2024);
  ASSERT_NE(k, nullptr);
  double total = 0;
  // The loss is summed over the shares: two halves of 1,000 give 2,000, whereas the whole loss
  // charged to each owner would give 4,000.
  for (int i = 0; i < k->Count(); ++i) {
    double cca = 0, rc = 0, cg = 0, tl = 0;
    TAsset::GetCCAProps(f.Model.get(), k, k->Get(i), cca, rc, cg, tl);
    total += tl;
  }
  EXPECT_DOUBLE_EQ(total, 2000);
  EXPECT_EQ(a->SpecProps().Values("SalePrice"), "6000");
}

TEST(ClassAssetProjection, APurchaseOfThisYearCountsOnceInTheCost) {
  AssetFixture f;
  for (bool changed : {false, true}) {
    SCOPED_TRACE(changed);
    TClassAsset* a = NewClass(f, f.Classes.Equipment, 2024, 2024, "8");
    f.AddPay(a->Additions, 2024, 30000, {{f.Paul, 100}});
    // The purchase is now present twice, as an addition and in the current value. Adding both
    // would make the cost 60,000 and leave no gain.
    a->SpecProps().SetValue("CurVal", "30000");
    if (changed) {
      // The user's price replaces the purchase.
      a->SpecProps().SetValue("PurchasePriceChanged", "1");
      a->SpecProps().SetValue("PurchasePrice", "28000");
    }
    a->SpecProps().SetValue("SalePriceChanged", "1");
    a->SpecProps().SetValue("SalePrice", "50000");
    a->ApplyRate();
    // Sold at the end of the year for 50,000: the gain is above the cost alone.
    EXPECT_DOUBLE_EQ(a->CG->NomValByYear(2024), changed ? 22000 : 20000);
    // The run uses the flag up, so an entered price is applied once and not again at the next
    // projection.
    EXPECT_EQ(a->SpecProps().Values("PurchasePriceChanged"), "");
  }
}

TEST(ClassAssetProjection, AdditionsOf2022To2027AreExpensedWithinOneLimitForAllThoseYears) {
  AssetFixture f;
  TClassAsset* a = NewClass(f, f.Classes.Equipment, 2025, 2030, "8");
  f.AddPay(a->Additions, 2025, 100000, {{f.Paul, 100}});
  f.AddPay(a->Additions, 2026, 1500000, {{f.Paul, 100}});
  f.AddPay(a->Additions, 2028, 1000, {{f.Paul, 100}});
  a->ApplyRate();
  // 2025: all of it at 75 %; 2026: the 1,400,000 left of the limit at 55 %, the rest at the
  // class rate with the factor of 2026 (1.0), and the pool at 20 %.
  EXPECT_DOUBLE_EQ(a->CCA->NomValByYear(2025), 75000);
  // The amount expensed in 2025 is stored with the allowance child; 2026 has only what remains of
  // 1,500,000 after it.
  EXPECT_EQ(a->CCA->SpecProps().Values("ImmediateExpensingLimit2025"), "100000");
  // The three parts are 770,000, 20,000 and 5,000, together 795,000.
  EXPECT_DOUBLE_EQ(a->CCA->NomValByYear(2026), 1400000 * 0.55 + 100000 * 0.2 + 25000 * 0.2);
  // From 2028 the half-year rule is back.
  const double pool2027 = (25000 + 1500000 - 795000) * 0.8;
  // Half of the 1,000 added plus 584,000, at 20 %, makes 116,900.
  EXPECT_NEAR(a->CCA->NomValByYear(2028), (1000 * 0.5 + pool2027) * 0.2, 1e-6);
}

TEST(ClassAssetProjection, AVehicleAddsAtMostTheIndexedCeilingAndPaysLuxuryTax) {
  AssetFixture f;
  // The ceiling is derived with the model's own inflation, so the test follows the model's
  // assumptions and not a fixed figure.
  const double ceiling = RoundTo1000(f.Model->InflateTaxValue(PassengerVehicleLimit, 2030));
  struct Case {
    double Price, Ucc, Luxury;
  } cases[] = {
      {50000, std::min(50000.0, ceiling), 0},
      {120000, ceiling, 4000},  // min(12,000, 20 % of 20,000)
      {90000, ceiling, 0},      // below the threshold
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Price);
    TClassAsset* a = NewClass(f, f.Classes.Car, 2030, 2040, "10.1");
    f.AddPay(a->Additions, 2030, c.Price, {{f.Paul, 100}});
    a->ApplyRate();
    // The ceiling limits only what enters the pool, here with the half-year rule at 30 %. The cash
    // paid, checked below through BuySell, stays the full price.
    EXPECT_NEAR(a->CCA->NomValByYear(2030), c.Ucc * 0.5 * 0.3, 1e-6);
    EXPECT_NEAR(a->LuxuryTax->NomValByYear(2030), c.Luxury, 1e-6);
    EXPECT_DOUBLE_EQ(a->BuySell->NomValByYear(2030), c.Price);
  }
  // A luxury tax entered by hand stays.
  TClassAsset* m = NewClass(f, f.Classes.Car, 2030, 2040, "10.1");
  f.AddPay(m->Additions, 2030, 120000, {{f.Paul, 100}});
  f.AddPay(m->LuxuryTax, 2030, 777);
  // CALCMAN marks the pay as entered by hand. Without it the formula would put 4,000 in place of
  // the 777.
  m->LuxuryTax->SpecProps().SetValue("CALCMAN", "1");
  m->ApplyRate();
  EXPECT_DOUBLE_EQ(m->LuxuryTax->NomValByYear(2030), 777);
  // One pay means that the computed tax was not added beside the manual one either.
  EXPECT_EQ(m->LuxuryTax->Pays()->Count(), 1);
}

TEST(ClassAssetProjection, AReplacementVehicleTradesTheOldOneIn) {
  AssetFixture f;
  TClassAsset* a = NewClass(f, f.Classes.Car, 2030, 2040, "10.1");
  f.AddPay(a->Additions, 2030, 30000, {{f.Paul, 100}});
  // A second vehicle purchase replaces the first car instead of joining it.
  f.AddPay(a->Additions, 2034, 40000, {{f.Paul, 100}});
  a->ApplyRate();
  // The old car loses 30 % a year: 30,000 x 0.7^5 when it is traded in at the end of 2034.
  const double tradeIn = 30000 * std::pow(0.7, 5);
  EXPECT_NEAR(a->BuySell->NomValByYear(2034), 40000 - tradeIn, 1e-6);
  // The trade-in is no cash sale.
  EXPECT_EQ(a->Sell->PayByYear(2034), nullptr);
  // The new car is sold at the end.
  EXPECT_NE(a->Sell->PayByYear(2040), nullptr);
  // The new car has lost two years, 2034 and 2035, and is worth 19,600; nothing of the old car is
  // left in the value.
  EXPECT_NEAR(a->Ownership->NomValByYear(2035), 40000 * 0.7 * 0.7, 1e-6);
}

TEST(ClassAssetProjection, ASecondRunGivesTheSameResult) {
  AssetFixture f;
  TClassAsset* a = NewClass(f, f.Classes.Car, 2025, 2035, "10.1");
  f.AddPay(a->Additions, 2025, 45000, {{f.Paul, 100}});
  f.AddPay(a->Additions, 2030, 50000, {{f.Paul, 100}});
  a->ApplyRate();
  // Writes each pay of each child as name, year and amount into one string, so a pay that is
  // added, lost or changed by the second run shows up. Children without a list of pays are passed
  // over.
  auto text = [&] {
    std::string s;
    for (TFinItem* c : a->Children)
      if (c->Pays())
        for (const TPay* p : *c->Pays())
          s += c->Entry()->fName + std::to_string(p->Year()) + ":" + FloatToStrDot(p->NomVal()) + ";";
    return s;
  };
  const std::string once = text();
  a->ApplyRate();
  EXPECT_EQ(text(), once);
}

// ---- leases ----

TEST(LeaseContract, TheCalculatorFillsTheComputedFields) {
  AssetFixture f;
  TClassAsset* a = NewClass(f, f.Classes.Car, 2030, 2033, "10.1");
  TPay* p = f.AddPay(a->Additions, 2030, 30000);
  // Defaults supplies the entered fields of the contract; CalcLease then writes the computed ones
  // into the same record.
  p->SetProps(TLeaseContract::Defaults());
  a->CalcLease(p);
  TLeaseContract c;
  c.Read(p->Props());
  // A = 30,000 + 36 months + 350 + 900 financed; B = 1,000 down; C = 30,286; residual 51 %.
  const double monthly = ((30286 - 30000 * 0.51) / 36 + (30000 * 0.51 + 30286) * 0.00371) * 1.15;
  // Num counts the fields from 1 while Text counts from 0, so Num(2) and Text[1] mean the same
  // field.
  EXPECT_DOUBLE_EQ(c.Num(13), 31286);
  EXPECT_NEAR(c.Num(3), monthly, 1e-9);
  // The monthly payment of about 673.21 is rounded up to the next 50.
  EXPECT_DOUBLE_EQ(c.Num(14), 700);
  EXPECT_DOUBLE_EQ(c.Num(15), 20);
  // The first payment is the down payment with tax, 1,150, plus the first month, the deposit and
  // the 20 of field 15.
  EXPECT_NEAR(c.Num(4), 1000 * 1.15 + monthly + 700 + 20, 1e-9);
  EXPECT_EQ(c.Text[0], "2");

  // A term of 0 months leaves the contract as it is.
  TPay* z = f.AddPay(a->Additions, 2031, 30000);
  // The second field is the term. The monthly payment is divided by it, so 0 must stop the
  // calculation, and the record is not even filled up to its full length.
  z->SetProps("2,0,5,5");
  a->CalcLease(z);
  EXPECT_EQ(z->Props(), "2,0,5,5");
}

TEST(LeaseContract, TheSecurityDepositIsTheMonthlyPaymentUpToFiftyAtLeast250) {
  AssetFixture f;
  TClassAsset* a = NewClass(f, f.Classes.Car, 2030, 2033, "10.1");
  // With a price of 0, one month, no finance charge: the monthly payment is (351 - field 8) x 1.15.
  for (auto [monthly, deposit] : {std::pair{180.0, 250.0}, {260.0, 300.0}, {301.0, 350.0}}) {
    SCOPED_TRACE(monthly);
    TPay* p = f.AddPay(a->Additions, 2030, 0);
    // Field 8 is solved backwards from the wanted payment. The 351 is the fixed 350 plus 1 for the
    // single month of the term.
    p->SetProps("2,1,,,0,,0," + FloatToStrDot(351 - monthly / 1.15) + ",0,0");
    a->CalcLease(p);
    TLeaseContract c;
    c.Read(p->Props());
    EXPECT_NEAR(c.Num(3), monthly, 1e-9);
    EXPECT_DOUBLE_EQ(c.Num(14), deposit);
    // The next case adds its purchase to the same year, so the old one has to go first.
    a->Additions->ClearPays();
  }
}

TEST(LeaseContract, AShortOrGarbledRecordReadsAsZerosAndWritesBackComplete) {
  for (const char* text : {"", "2,36", "x,y,z,,-,1e999,,,,,,,,,,,,keep,me,too,-3,extra,fields"}) {
    SCOPED_TRACE(text);
    TLeaseContract c;
    c.Read(text);
    const std::string once = c.Write();
    // Twenty commas make 21 fields, whatever the length of the input: missing fields are filled in
    // and surplus ones dropped.
    EXPECT_EQ(std::count(once.begin(), once.end(), ','), 20);
    TLeaseContract again;
    again.Read(once);
    // What was written reads back to the same text, so saving a repaired record again changes
    // nothing.
    EXPECT_EQ(again.Write(), once);
    EXPECT_GE(c.FirstMonth(), 1);
    EXPECT_LE(c.FirstMonth(), 12);
  }
  TLeaseContract c;
  c.Read("x,y,z,,-,1e999,,,,,,,,,,,,keep,me,too,-3");
  EXPECT_EQ(c.Text[0], "x");
  // Text fields survive as they are, while a word in a numeric field, such as the "y" of the
  // second one, reads as 0.
  EXPECT_EQ(c.Text[17], "keep");
  EXPECT_EQ(c.Text[19], "too");
  EXPECT_DOUBLE_EQ(c.Num(2), 0);
  // A negative first month reads as 0, which counts as January.
  EXPECT_EQ(c.FirstMonth(), 1);
}

TEST(LeaseProjection, AContractFromMarchCoversTenTwelfthsThenWholeYearsThenTwoTwelfths) {
  AssetFixture f;
  TClassAsset* a = NewClass(f, f.Classes.Car, 2030, 2033, "10.1");
  // Lower case here and upper case in the other lease tests: both select a lease.
  a->SpecProps().SetValue("BuyLease", "lease");
  TPay* p = f.AddPay(a->Additions, 2030, 30000, {{f.Paul, 100}});
  p->SetProps(TLeaseContract::Defaults());
  a->CalcLease(p);
  TLeaseContract c;
  c.Read(p->Props());
  // Field 21 is the first month of the contract, here March. It is set after CalcLease, and the
  // record must be written back before ApplyRate reads it.
  c.SetNum(21, 3);
  p->SetProps(c.Write());
  a->ApplyRate();
  // U is the part of the first payment beyond the monthly one, 1,870: it falls due once, in the
  // first year.
  const double M = c.Num(3), U = c.Num(4) - c.Num(3);
  // March to December are ten payments; with 12, 12 and 2 in the following years they make up the
  // 36 of the term.
  EXPECT_NEAR(a->Lease->NomValByYear(2030), M * 10 + U, 1e-6);
  EXPECT_NEAR(a->Lease->NomValByYear(2031), M * 12, 1e-6);
  EXPECT_NEAR(a->Lease->NomValByYear(2032), M * 12, 1e-6);
  EXPECT_NEAR(a->Lease->NomValByYear(2033), M * 2, 1e-6);
  EXPECT_EQ(a->Lease->PayByYear(2034), nullptr);
  EXPECT_EQ(a->LuxuryTax->SpecProps().Values("VISIBLE"), "0");
  // The deduction is capped for a passenger vehicle and whole for class 16.
  const double capped = a->CCA->NomValByYear(2031);
  a->SpecProps().SetValue("Class", "16");
  a->ApplyRate();
  // For the deduction the upfront amount is spread over the term: 2031 holds 12 of 36 months and
  // so a third of it.
  EXPECT_NEAR(a->CCA->NomValByYear(2031), U / 3 + M * 12, 1e-6);
  EXPECT_LT(capped, a->CCA->NomValByYear(2031));
}

TEST(LeaseProjection, TheLeaseOfTodayRunsToItsExpiry) {
  AssetFixture f;
  TClassAsset* a = NewClass(f, f.Classes.Car, 2022, 2026, "10.1");
  a->SpecProps().SetValue("BuyLease", "LEASE");
  // For a lease the current value is the monthly payment: 500 x 12 is 6,000 a year, and the six
  // months to 30 June 2026 cost 3,000.
  a->SpecProps().SetValue("CurVal", "500");
  a->SpecProps().SetValue("ExpDate", FloatToStrDot(EncodeDate(2026, 6, 30)));
  a->ApplyRate();
  EXPECT_DOUBLE_EQ(a->Lease->NomValByYear(2024), 6000);
  EXPECT_DOUBLE_EQ(a->Lease->NomValByYear(2025), 6000);
  EXPECT_DOUBLE_EQ(a->Lease->NomValByYear(2026), 3000);
  // The limit is taken for 2024 and the same deduction is expected in 2025; the last year gets six
  // twelfths of it.
  const double d = a->MaxLeaseDeduction(500, 6000, 2024);
  EXPECT_NEAR(a->CCA->NomValByYear(2025), d, 1e-9);
  EXPECT_NEAR(a->CCA->NomValByYear(2026), d * 6 / 12, 1e-9);
  // A yearly cost entered replaces the monthly payment.
  a->SpecProps().SetValue("CurValNew", "9600");
  a->ApplyRate();
  EXPECT_DOUBLE_EQ(a->Lease->NomValByYear(2025), 9600);
}

TEST(LeaseProjection, TheDeductionLimitExemptsClasses7_16And56) {
  AssetFixture f;
  TClassAsset* a = NewClass(f, f.Classes.Car, 2030, 2033, "10.1");
  // The monthly ceiling is turned into a yearly one by days, as 365 / 30 and not as 12 months.
  const double monthlyCap = RoundTo50(f.Model->InflateTaxValue(LeaseMonthlyLimit, 2025)) * 365 / 30;
  // The second ceiling scales the yearly payments by the price limit over the lease cost limit.
  // The 500 is the monthly payment written in, so this figure fits only the last case.
  const double costCap = RoundTo1000(f.Model->InflateTaxValue(PassengerVehicleLimit, 2025)) * 500 * 12 /
                         RoundTo1000(f.Model->InflateTaxValue(LeaseCostLimit2, 2025));
  struct Case {
    const char* Class;
    double Monthly, Cost, Expected;
  } cases[] = {
      {"16", 2000, 99999, 99999}, {"7", 2000, 99999, 99999}, {"56", 2000, 99999, 99999},
      {"10.1", 2000, 1000, 1000},                   // below both ceilings
      {"10.1", 2000, 99999, monthlyCap},            // the monthly ceiling
      {"10.1", 500, 99999, std::min(monthlyCap, costCap)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Class) + " " + std::to_string(c.Monthly));
    a->SpecProps().SetValue("Class", c.Class);
    // The deduction is the smallest of the cost and the two ceilings, except for the exempt
    // classes, which get the full 99,999.
    EXPECT_NEAR(a->MaxLeaseDeduction(c.Monthly, c.Cost, 2025), c.Expected, 1e-9);
  }
  EXPECT_FALSE(a->CanContribute());
}

TEST(LeaseProjection, AVehicleLeaseEndsWithItsLastContractOrTheInheritedEnd) {
  AssetFixture f;
  TClassAsset* a = NewClass(f, f.Classes.Car, 2030, 2033, "10.1");
  a->SpecProps().SetValue("BuyLease", "LEASE");
  // The qualified call bypasses the override and gives the limit that applies without a contract.
  const TDateTime inherited = a->TBaseClassAsset::MaxDtEnd();
  EXPECT_EQ(a->MaxDtEnd(), inherited);
  TPay* p = f.AddPay(a->Additions, 2030, 30000);
  p->SetProps("2,36,,,,,,,,,,,,,,,,,,,3");
  // Thirty-six payments from March 2030 end in February 2033, and the limit is the first day of
  // that last month.
  EXPECT_EQ(a->MaxDtEnd(), EncodeDate(2033, 2, 1));
}

TEST(ClassAssetNowValue, WithoutCurrentValuesAnEndedAssetIsWorthNothingNow) {
  AssetFixture f;
  TClassAsset* a = NewClass(f, f.Classes.Equipment, 2018, 2023, "8");
  // The ownership gets the dates of the asset, so both ended in 2023, before the current year.
  a->Ownership->SetdtStart(a->dtStart());
  a->Ownership->SetdtEnd(a->dtEnd());
  a->SpecProps().SetValue("NOWVAL", "5000");
  // The stored NOWVAL of 5,000 does not count for an ended asset, but a current real value entered
  // below does.
  EXPECT_DOUBLE_EQ(a->GetNowValue(false), 0);
  a->SpecProps().SetValue("CurRealVal", "1234");
  EXPECT_DOUBLE_EQ(a->GetNowValue(false), 1234);
}

// ---- the corporate form ----

TEST(CorporateClassAsset, StartsAtTheAdditionsWithoutACurrentValueAndPostsWhileThePoolLasts) {
  AssetFixture f(PROD_RJ);
  auto* a = ItemAs<TRJClassAsset>(f.NewClassAsset(f.Classes.CorpEquipment, 2020, 2030, {{f.Corp, 100}}));
  ASSERT_NE(a, nullptr);
  // Class 12 at 100 %: the pool of 10,000 goes in the first year, though the value is 0.
  a->SpecProps().SetValue("Class", "12");
  a->SpecProps().SetValue("CurVal", "10000");
  a->ApplyRate();
  EXPECT_DOUBLE_EQ(a->CCA->NomValByYear(2020), 10000);
  // The pool was used up in 2020, so no allowance is posted later, not even one of 0.
  EXPECT_EQ(a->CCA->PayByYear(2024), nullptr);
  // With a current market value the projection starts this year.
  a->SpecProps().SetValue("CurRealVal", "8000");
  a->ApplyRate();
  EXPECT_EQ(a->CCA->PayByYear(2020), nullptr);
  // The same 10,000 is now written off in 2024, and the pay of 2020 from the earlier run is gone.
  EXPECT_DOUBLE_EQ(a->CCA->NomValByYear(2024), 10000);
}

TEST(CorporateClassAsset, AVehicleAddsItsWholePriceAndTheCurrentPayIsSharedEqually) {
  AssetFixture f(PROD_RJ);
  auto* a = ItemAs<TRJClassAsset>(f.NewClassAsset(f.Classes.CorpCar, 2030, 2035, {{f.Corp, 100}}));
  a->SpecProps().SetValue("Class", "10.1");
  f.AddPay(a->Additions, 2030, 50000, {{f.Corp, 100}});
  a->ItemOwners = std::make_unique<TItemOwners>();
  // Equal holdings of 4 and 4 must come out as 50 % each: the shares are made relative to their
  // total.
  a->ItemOwners->AddShare(f.Paul, 4);
  a->ItemOwners->AddShare(f.Mary, 4);
  a->SpecProps().SetValue("CurVal", "300");
  a->ApplyRate();
  // No vehicle ceiling; the pool starts at "CurVal" (300).
  EXPECT_DOUBLE_EQ(a->CCA->NomValByYear(2030), (50000 * 0.5 + 300) * 0.3);
  EXPECT_DOUBLE_EQ(a->CCA->NomValByYear(2031), (50300 - 7590) * 0.3);
  ASSERT_NE(a->CurrPay->PayByYear(2033), nullptr);
  const TPay* cp = a->CurrPay->PayByYear(2033);
  // The 300 that starts the pool is also the amount of the current pay, posted for each of the six
  // years 2030 to 2035.
  EXPECT_DOUBLE_EQ(cp->NomVal(), 300);
  ASSERT_EQ(cp->Count(), 2);
  EXPECT_DOUBLE_EQ(cp->Get(0)->Share, 50);
  EXPECT_DOUBLE_EQ(cp->Get(1)->Share, 50);
  EXPECT_EQ(a->CurrPay->Pays()->Count(), 6);
  // The book value follows the additions.
  EXPECT_DOUBLE_EQ(a->Book->NomValByYear(2030), 50000);
}

}  // namespace

namespace {

using namespace zq;
using zqtest::AssetFixture;

TEST(ClassAssetCreation, ALeaseGetsTheDefaultContractAndAPlaceholderDispositionBecomesASale) {
  AssetFixture f;
  TAsset* parent = f.NewAsset(f.Entries.Home, 2024, 2044, 300000, {{f.Paul, 100}});
  auto create = [&](TEntry* e, bool lease) {
    TFinItem* item = f.NewItem(e, parent);
    item->SetdtStart(EncodeDate(2026, 1, 1));
    // This end lies after the parent's end in 2044, so the last checks can show that creation
    // brings it back.
    item->SetdtEnd(EncodeDate(2050, 12, 31));
    for (const auto& c : e->Children) {
      TFinItem* ch = f.NewItem(c.get(), item);
      ch->SetdtStart(item->dtStart());
      ch->SetdtEnd(item->dtEnd());
    }
    auto* a = ItemAs<TClassAsset>(item);
    // AfterLoaded binds the children, so Additions can be used only after it, and both must come
    // before AfterNewCreated.
    a->AfterLoaded();
    if (lease) a->SpecProps().SetValue("BuyLease", "LEASE");
    a->SpecProps().SetValue("DSP", "x");
    // A purchase entered before the start moves to the start year.
    f.AddPay(a->Additions, 2025, 30000, {{f.Paul, 100}});
    TSharesList owners;
    owners.AddShare(f.Paul, 100);
    a->AfterNewCreated(&owners);
    return a;
  };
  TClassAsset* car = create(f.Classes.Car, true);
  EXPECT_EQ(car->Additions->FName, "Lease");
  ASSERT_EQ(car->Additions->Pays()->Count(), 1);
  const TPay* p = car->Additions->Pays()->Get(0);
  EXPECT_EQ(p->Year(), 2026);
  TLeaseContract c;
  c.Read(p->Props());
  // The default term of 36 months from January 2026 has its last payment in December 2028, which
  // becomes the end of the car below.
  EXPECT_DOUBLE_EQ(c.Num(2), 36);
  // A monthly payment above 0 shows that creation also ran the calculator and did not just store
  // the defaults.
  EXPECT_GT(c.Num(3), 0);
  EXPECT_TRUE(car->CustomDetails());
  // A leased car ends with its contract.
  EXPECT_EQ(car->dtEnd(), EncodeDate(2028, 12, 1));
  // Equipment is sold when the parent ends.
  TClassAsset* tool = create(f.Classes.Equipment, false);
  TBenef b;
  tool->DecodeDisp(&b, -1);
  EXPECT_EQ(b.DspType, DSPSELL);
  EXPECT_EQ(YearOf(b.DspDate()), 2044);
  EXPECT_EQ(YearOf(tool->dtEnd()), 2044);
  EXPECT_FALSE(tool->CustomDetails());
}

}  // namespace
