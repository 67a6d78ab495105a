/*
 * Runs ApplyRate on a building with land and checks what reaches its two parts and its income
 * children. The item's properties, pays and disposal records go in first, because ApplyRate
 * derives the parts' values, owners and records from them. Later tests cover transfers: one that
 * passes values on to a receiving building, and one where an item transferred in must keep the
 * values it has.
 */
#include <gtest/gtest.h>

#include <vector>

#include "items/assets/ZQFnBldLnd.h"
#include "items/core/ZQFnPayRoutines.h"
#include "platform/ZQStrings.h"
#include "tests/items/assets/BldLndFixture.h"

namespace {

using namespace zq;
using zqtest::BldLndFixture;

// Gives one value for each year with both ends included, so 2020 to 2040 makes 21 entries that can
// be compared as a whole between two runs.
std::vector<double> NomVals(const TFinItem* Item, int From, int To) {
  std::vector<double> r;
  for (int y = From; y <= To; ++y) r.push_back(ItemPayNomValByYear(Item, y));
  return r;
}

TEST(BldLndProjection, ThePriceIsSplitBetweenTheBuildingAndTheLand) {
  struct Case {
    // A null pointer means the property is not set at all. "InitCostBP" wins over "CostBP": 30 %
    // of 500,000 makes a building of 150,000. With neither, the whole price is land.
    const char* CostBP;
    const char* InitCostBP;
    double Building, Land;
  };
  for (const Case& c : {Case{"40", nullptr, 200000, 300000}, Case{"40", "30", 150000, 350000},
                        Case{nullptr, nullptr, 0, 500000}}) {
    SCOPED_TRACE(c.InitCostBP ? c.InitCostBP : c.CostBP ? c.CostBP : "none");
    // A new plan for each case, so that a percentage set by an earlier case cannot leak into the
    // next.
    BldLndFixture f;
    TBldLnd* b = f.NewBuilding(2020, 2040, 500000, {{f.Paul, 100}});
    if (c.CostBP) b->SpecProps().SetValue("CostBP", c.CostBP);
    if (c.InitCostBP) b->SpecProps().SetValue("InitCostBP", c.InitCostBP);
    b->SpecProps().SetValue("Class", "1");
    b->ApplyRate();
    EXPECT_DOUBLE_EQ(b->Building->Value(), c.Building);
    EXPECT_DOUBLE_EQ(b->Land->Value(), c.Land);
    EXPECT_EQ(b->Land->BuySell->SpecProps().Values("BUY"), std::to_string(int(c.Land)));
    EXPECT_EQ(b->Building->SpecProps().Values("Class"), "1");
    // The item's purchase is the sum of its parts'.
    EXPECT_DOUBLE_EQ(b->BuySell->Value(), 500000);
    // Each part is owned over the item's years.
    EXPECT_EQ(b->Building->Ownership->Pays()->Count(), 21);
    EXPECT_EQ(b->Land->Ownership->Pays()->Count(), 21);
  }
}

// The rent is laid out to give one year of each kind: 2024 with ample income, 2025 with little,
// 2026 negative, and 2027 with expenses and interest but no rent.
struct RentedBuilding : BldLndFixture {
  TBldLnd* b = nullptr;
  TMortgage* loan = nullptr;
  RentedBuilding() {
    b = NewBuilding(2020, 2040, 500000, {{Paul, 100}});
    b->SpecProps().SetValue("CostBP", "40");
    b->SpecProps().SetValue("Class", "1");
    AddPay(b->GrossIncome, 2024, 20000, {{Paul, 100}});
    AddPay(b->GrossIncome, 2025, 3000, {{Paul, 100}});
    AddPay(b->GrossIncome, 2026, -1000, {{Paul, 100}});
    loan = LoanOn(b);
    for (int y : {2025, 2027}) {
      AddPay(b->PropertyTaxes, y, 1000, {{Paul, 100}});
      AddPay(b->OperatingExp, y, 500, {{Paul, 100}});
      AddPay(loan->Interest, y, 900, {{Paul, 100}});
    }
  }
};

TEST(BldLndProjection, TheBuildingsAllowanceIsLimitedByTheRentalIncome) {
  RentedBuilding f;
  f.b->ApplyRate();
  // 4 % of 200,000 fits in 2024; 2025 leaves 1,500 after the expenses; a loss year keeps none.
  EXPECT_GT(f.b->CCA->NomValByYear(2024), 0);
  EXPECT_LE(f.b->CCA->NomValByYear(2024), 8000);
  // The limit is 3,000 of rent less 1,000 of property tax and 500 of expenses. The 900 of loan
  // interest does not lower it here. Claiming all 1,500 brings the total income below to exactly
  // 0.
  EXPECT_DOUBLE_EQ(f.b->CCA->NomValByYear(2025), 1500);
  EXPECT_DOUBLE_EQ(f.b->CCA->NomValByYear(2026), 0);
  EXPECT_DOUBLE_EQ(ItemPayNomValByYear(f.b->TotalIncome, 2025), 0);
  // Losses are stored as positive amounts: rent of -1,000 becomes a loss of 1,000.
  EXPECT_DOUBLE_EQ(ItemPayNomValByYear(f.b->NetLosses, 2026), 1000);
}

TEST(BldLndProjection, AYearWithoutRentCollectsItsExpensesInTheNoRentChildren) {
  RentedBuilding f;
  f.b->ApplyRate();
  EXPECT_DOUBLE_EQ(ItemPayNomValByYear(f.b->PropertyTaxesNoRent, 2027), 1000);
  EXPECT_DOUBLE_EQ(ItemPayNomValByYear(f.b->OperatingExpensesNoRent, 2027), 500);
  EXPECT_DOUBLE_EQ(ItemPayNomValByYear(f.b->DeductibleInterestNoRent, 2027), 900);
  // In 2025 there is rent, so these children must have no pay at all for that year; a pay of zero
  // would fail too.
  for (TFinItem* c : {f.b->PropertyTaxesNoRent, f.b->OperatingExpensesNoRent, f.b->DeductibleInterestNoRent})
    EXPECT_EQ(c->PayByYear(2025), nullptr);
  // The loss year's interest is kept as financing interest of a negative taxable income.
  EXPECT_DOUBLE_EQ(ItemPayNomValByYear(f.b->MinTax, 2027), 900);
  EXPECT_EQ(f.b->MinTax->PayByYear(2025), nullptr);
}

// ApplyRate has to replace the results of its previous run. If it added to them, the allowance or
// the no-rent expenses would grow with each recalculation.
TEST(BldLndProjection, ASecondRunGivesTheSamePays) {
  RentedBuilding f;
  f.b->ApplyRate();
  const auto cca = NomVals(f.b->CCA, 2020, 2040), total = NomVals(f.b->TotalIncome, 2020, 2040),
             own = NomVals(f.b->Ownership, 2020, 2040), noRent = NomVals(f.b->PropertyTaxesNoRent, 2020, 2040),
             minTax = NomVals(f.b->MinTax, 2020, 2040);
  // The count catches a doubled pay for a year, which reading one value per year could miss.
  const int ownCount = f.b->Ownership->Pays()->Count();
  f.b->ApplyRate();
  EXPECT_EQ(NomVals(f.b->CCA, 2020, 2040), cca);
  EXPECT_EQ(NomVals(f.b->TotalIncome, 2020, 2040), total);
  EXPECT_EQ(NomVals(f.b->Ownership, 2020, 2040), own);
  EXPECT_EQ(NomVals(f.b->PropertyTaxesNoRent, 2020, 2040), noRent);
  EXPECT_EQ(NomVals(f.b->MinTax, 2020, 2040), minTax);
  EXPECT_EQ(f.b->Ownership->Pays()->Count(), ownCount);
}

}  // namespace

namespace {

using namespace zq;
using zqtest::BldLndFixture;

// A building of Paul's; nobody in the plan has a will.
struct NoWillsBuilding : BldLndFixture {
  TBldLnd* b = nullptr;
  NoWillsBuilding() {
    b = NewBuilding(2020, 2040, 500000, {{Paul, 100}});
    b->SpecProps().SetValue("CostBP", "40");
    b->SpecProps().SetValue("Class", "1");
  }
  // Paul's record of a part's ownership beneficiaries.
  const TBenef* PartRecord(TAsset* part, TBenefList& list) {
    // The records are parsed from the part's property text into the caller's list. The pointer
    // returned points into that list, so it is good only until the list is cleared; null means
    // that Paul has no record.
    TFinItem::StrToBenefsX(Model->Participants, part->Ownership->SpecProps().Values("Benef"), list);
    for (int i = 0; i < list.Count(); ++i)
      if (list.Get(i)->Participant == Paul) return list.Get(i);
    return nullptr;
  }
};

TEST(BldLndProjection, ATransferOfTheLandWithoutItsGainGoesAtCostTheBuildingAtMarketValue) {
  struct Case {
    const char* Name;
    TDspType Kind;
    bool RealiseGain;
    // -2 marks a transfer at cost and -1 one at market value. Only the land gets -2, and only when
    // it goes to a corporation or trust without its gain being realised.
    double Land, Building;
  };
  for (const Case& c : {Case{"to a corporation", DSPTRANSCORP, false, -2, -1},
                        Case{"to a corporation with its gain", DSPTRANSCORP, true, -1, -1},
                        Case{"to a trust", DSPTRANSTRUST, false, -2, -1}, Case{"a sale", DSPSELL, false, -1, -1}}) {
    SCOPED_TRACE(c.Name);
    NoWillsBuilding f;
    TBenef rec;
    rec.Participant = f.Paul;
    rec.DspType = c.Kind;
    // The same party serves all the cases, the trust and the sale included, so the outcome turns
    // on the kind and the gain flag alone.
    rec.DspParty = f.Corp;
    rec.DspCG = c.RealiseGain;
    rec.SetDspDate(EncodeDate(2030, 6, 30));
    f.b->Ownership->SpecProps().SetValue("Benef", rec.Encode());
    // The record was written as text; this reads it into the ownership before ApplyRate passes it
    // on to the parts.
    f.b->Ownership->StrToBenefs(true, false);
    f.b->ApplyRate();
    TBenefList land, building;
    const TBenef* l = f.PartRecord(f.b->Land, land);
    const TBenef* d = f.PartRecord(f.b->Building, building);
    ASSERT_NE(l, nullptr);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(l->DspType, c.Kind);
    EXPECT_DOUBLE_EQ(l->DspVal, c.Land);
    EXPECT_DOUBLE_EQ(d->DspVal, c.Building);
    // Cleared last, because l and d point into these lists.
    TFinItem::ClearBenefs(&land);
    TFinItem::ClearBenefs(&building);
  }
}

TEST(BldLndProjection, ThePartsTakeTheJointTenancyAndTheItemSumsTheirCostBases) {
  NoWillsBuilding f;
  f.b->Ownership->SetIsJTWROS(-1, true);
  f.b->ApplyRate();
  EXPECT_TRUE(f.b->Land->Ownership->GetIsJTWROS(-1));
  EXPECT_TRUE(f.b->Building->Ownership->GetIsJTWROS(-1));
  // Reads Paul's amount out of a share list stored as text, with 0 when he is not in it.
  auto share = [&](const TFinItem* item, const char* key) {
    TSharesList l;
    l.SetAsString(item->SpecProps().Values(key), f.Model->Participants);
    const TPayer* p = l.Find(f.Paul);
    return p ? p->Share : 0.0;
  };
  const double land = share(f.b->Land->Ownership, "COSTBASES"), building = share(f.b->Building->Ownership, "COSTBASES");
  // Both parts must have a cost base above zero, or the sum checked below could hold as 0 = 0 + 0.
  EXPECT_GT(land, 0);
  EXPECT_GT(building, 0);
  EXPECT_DOUBLE_EQ(share(f.b->Ownership, "COSTBASES"), land + building);
  // A manual change of owners reaches the parts.
  TSharesList mary;
  mary.AddShare(f.Mary, 100);
  // No ApplyRate follows: the change of owners has to reach the parts by itself.
  f.b->Ownership->AddManualOwners(2030, &mary);
  // Checked first, since two empty texts would also compare equal in the loop below.
  EXPECT_FALSE(f.b->Ownership->SpecProps().Values("BenefManOwn").empty());
  for (TAsset* part : {static_cast<TAsset*>(f.b->Land), static_cast<TAsset*>(f.b->Building)})
    EXPECT_EQ(part->Ownership->SpecProps().Values("BenefManOwn"), f.b->Ownership->SpecProps().Values("BenefManOwn"));
}

TEST(BldLndProjection, ATransfersReceivingBuildingTakesThePartsValues) {
  NoWillsBuilding f;
  f.b->SetName("Depot");
  // The receiving building starts with a value of 0, so what it holds afterwards must come from
  // the transfer.
  TBldLnd* to = f.NewBuilding(2030, 2040, 0, {{f.Corp, 100}});
  TBenef d;
  d.DspType = DSPTRANSCORP;
  d.DspParty = f.Corp;
  d.SetDspDate(EncodeDate(2030, 6, 30));
  // This ID ties the disposal to the receiving building; ApplyRate on the giving one then fills in
  // the other.
  d.DspItemID = to->ItemID();
  f.b->EncodeDisp(&d, -1, 0);
  f.b->ApplyRate();
  const double lv = StrToFloatDefDot(f.b->Land->Ownership->SpecProps().Values("TRANSASSETVAL"), 0);
  const double bv = StrToFloatDefDot(f.b->Building->Ownership->SpecProps().Values("TRANSASSETVAL"), 0);
  // Guards the division below and makes sure that something was in fact transferred.
  ASSERT_GT(lv + bv, 0);
  EXPECT_EQ(to->FName, "Depot");
  EXPECT_DOUBLE_EQ(to->Land->Value(), lv);
  EXPECT_DOUBLE_EQ(to->Value(), lv + bv);
  // The cost percentage is worked back from the parts' values: land of 300 and a building of 200
  // would give 40.
  EXPECT_NEAR(StrToFloatDefDot(to->SpecProps().Values("CostBP"), 0), bv / (lv + bv) * 100, 1e-6);
  EXPECT_EQ(to->SpecProps().Values("Class"), "1");
  EXPECT_DOUBLE_EQ(to->BuySell->dtStart(), EncodeDate(2030, 6, 30));
}

}  // namespace

namespace {

using namespace zq;
using zqtest::BldLndFixture;

TEST(BldLndProjection, AnItemTransferredInKeepsThePartsValuesItWasGiven) {
  BldLndFixture f;
  TBldLnd* b = f.NewBuilding(2020, 2040, 500000, {{f.Paul, 100}});
  b->SpecProps().SetValue("CostBP", "40");
  b->SpecProps().SetValue("TransferredFromKX", "1");
  b->FTransFromID = 999;
  // Neither value fits the 40 % split of 500,000, which would be 300,000 and 200,000, so a split
  // that ran anyway would show at once.
  b->Land->SetValue(123000);
  b->Building->SetValue(77000);
  b->ApplyRate();
  EXPECT_DOUBLE_EQ(b->Land->Value(), 123000);
  EXPECT_DOUBLE_EQ(b->Building->Value(), 77000);
  // The purchase of a transferred item is not summed from its parts: it has no pays of its own.
  EXPECT_TRUE(b->BuySell->Pays()->Empty());
}

}  // namespace
