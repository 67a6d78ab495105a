/*
 * Exercises a building held inside a business: how its children are bound, how rent and yearly
 * copies split at the business's end, and what creation, a gift, a date shift and the owners' life
 * expectancy do to it. The fixture puts a business, its owners and the building into one chart,
 * and the tests then call single steps of the building or a whole projection through ApplyRate.
 * Paul owns the business and half of the building while Mary owns only the other half, and most
 * expectations rest on that difference. Expected amounts come from the fixture's rent of 12,000 a
 * year.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "items/assets/ZQFnBusBuild.h"
#include "items/core/ZQFnOwned.h"
#include "items/core/ZQFnPayRoutines.h"
#include "items/loans/ZQFnBusiness.h"
#include "platform/ZQException.h"
#include "tests/items/assets/BldLndFixture.h"

namespace {

using namespace zq;
using zqtest::BldLndFixture;
namespace bb = zqtest::busbuild;

// A business owned by Paul from 2020 to EndOfBusiness, and its building from 2020 to 2040 owned
// by Paul and Mary in halves, 12,000 of rent a year. The business's income stops at its end.
struct BusinessBuilding : BldLndFixture {
  explicit BusinessBuilding(TDateTime EndOfBusiness = EncodeDate(2030, 6, 30), TProduct Product = PROD_KX)
      : BldLndFixture(Product) {
    // The entries must be in the chart first, because the items below are created from their entry
    // numbers.
    zqtest::AddBusBuildEntries(*Chart);
    business = NewItem(bb::kBusiness);
    business->SetdtStart(EncodeDate(2020, 1, 1));
    business->SetdtEnd(EndOfBusiness);
    GrossIncome(business, EndOfBusiness);
    business->Ownership = NewItem(bb::kBusiness * 100 + 1, business);
    // The amount is 0 since only the share matters here. The loop includes the year of the end: an
    // end on 30 June 2030 gives eleven pays, 2020 to 2030.
    for (int y = 2020; y <= YearOf(EndOfBusiness); ++y) AddPay(business->Ownership, y, 0, {{Paul, 100}});
    business->ItemOwners = std::make_unique<TItemOwners>();
    // Mary is left out on purpose. The rent tests need one owner of the building who also owns the
    // business and one who does not.
    business->ItemOwners->AddShare(Paul, 2);
    building = ItemAs<TBusBuild>(
        NewBuilding(Entry(bb::kBuilding), EncodeDate(2020, 1, 1), 2040, 500000, {{Paul, 50}, {Mary, 50}}, business));
    // Each half comes to 6,000 a year, the figure that the rent tests cut by months.
    for (int y = 2020; y <= 2040; ++y) AddPay(building->GrossIncome, y, 12000, {{Paul, 50}, {Mary, 50}});
  }
  // The business's gross income from 2020 to End (made when it has none).
  TFinItem* GrossIncome(TFinItem* Business, TDateTime End) {
    auto* b = ItemAs<TBusiness>(Business);
    if (!b) return nullptr;
    // An existing income is reused, so a second call only moves its dates. No pays are added; a
    // test that needs amounts adds its own.
    if (!b->GrossIncome) b->GrossIncome = NewItem(bb::kBusiness * 100 + 2, Business);
    b->GrossIncome->SetdtStart(EncodeDate(2020, 1, 1));
    b->GrossIncome->SetdtEnd(End);
    return b->GrossIncome;
  }
  TFinItem* business = nullptr;
  TBusBuild* building = nullptr;
};

TEST(BusinessBuilding, ItsChildrenAreBoundByTheFirstRuleThatMatches) {
  BusinessBuilding f;
  ASSERT_NE(f.building, nullptr);
  EXPECT_EQ(f.building->CalcPropertyTaxes->Entry()->fHint, "CalcPropertyTaxes");
  EXPECT_EQ(f.building->Renovations->Entry()->fHint, "Renovations");
  EXPECT_EQ(f.building->BussACB->Entry()->fHint, "BussACB");
  EXPECT_EQ(f.building->PropertyTaxes->Entry()->ItemClassNo, -7);
  EXPECT_EQ(f.building->OperatingExpenses->Entry()->ItemClassNo, -6);
  // Children that match two rules: the hint of the calculated copy is tested before the
  // operating-expense class, the renovation class before the hint of the rental copy.
  TEntry* both1 = f.AddEntry(bb::kBuilding * 100 + 90, -6, 2, FP_ALL, f.Entry(bb::kBuilding));
  // Class -6 alone would make this child the operating expenses; the hint is tested earlier and
  // makes it the calculated copy.
  both1->fHint = "CalcOperatingExpenses";
  TEntry* both2 = f.AddEntry(bb::kBuilding * 100 + 91, -10, 2, FP_ALL, f.Entry(bb::kBuilding));
  // The reverse case: class -10 is tested before this hint, so the child becomes the renovations
  // and not their rental copy.
  both2->fHint = "RentRenovations";
  TFinItem* c1 = f.NewItem(both1, f.building);
  TFinItem* c2 = f.NewItem(both2, f.building);
  // AfterLoaded binds the children to the building's pointers, so it has to run again before c1
  // and c2 can be found there.
  f.building->AfterLoaded();
  EXPECT_EQ(f.building->CalcOperatingExpenses, c1);
  EXPECT_NE(f.building->OperatingExpenses, c1);
  EXPECT_EQ(f.building->Renovations, c2);
  EXPECT_NE(f.building->RentRenovations, c2);
  EXPECT_EQ(f.building->SpecProps().Values("MORTPERCENT"), "0.95");
}

TEST(BusinessBuilding, InTheBusinesssLastYearItsOwnersTakeOnlyTheRentAfterItsEnd) {
  struct Case {
    const char* Name;
    TDateTime End;
    double Paul;  // Mary, no owner of the business, keeps the whole year: 6,000
  };
  // Paul's half of the rent, 6,000, counts only for the months after the business: six months
  // after June give 3,000, three after September give 1,500, and none are left after 31 December.
  for (const Case& c : {Case{"ends in June", EncodeDate(2030, 6, 30), 3000},
                        Case{"ends in September", EncodeDate(2030, 9, 30), 1500},
                        Case{"ends on 31 December", EncodeDate(2030, 12, 31), 0}}) {
    SCOPED_TRACE(c.Name);
    BusinessBuilding f(c.End);
    TRentPropIncYear rec;
    f.building->CalcYearIncomeAsRent(2030, rec, false);
    EXPECT_DOUBLE_EQ(rec.IGR.GetVal(f.Paul->ID), c.Paul);
    EXPECT_DOUBLE_EQ(rec.IGR.GetVal(f.Mary->ID), 6000);
    // No expenses are entered, so the net rent equals the gross rent.
    EXPECT_DOUBLE_EQ(rec.NET.GetVal(f.Mary->ID), 6000);
    // The building's dates are its own again.
    EXPECT_DOUBLE_EQ(f.building->dtStart(), EncodeDate(2020, 1, 1));
    // The rent of the remaining months is read with the start dates moved for a moment. If they
    // stayed moved, later calls would see a shorter building.
    EXPECT_DOUBLE_EQ(f.building->GrossIncome->dtStart(), EncodeDate(2020, 1, 1));
    // Other years are the building's plain income.
    f.building->CalcYearIncomeAsRent(2029, rec, false);
    // The same rec is used again, so the call must replace what 2030 left in it: adding would give
    // 9,000 in the June case.
    EXPECT_DOUBLE_EQ(rec.IGR.GetVal(f.Paul->ID), 6000);
  }
}

TEST(BusinessBuilding, TheBuildingsDatesComeBackWhenTheRentOfTheLastYearFails) {
  BusinessBuilding f;
  // The rent of the months after the business cannot be read.
  f.building->GrossIncome->PayByYear(2030)->SetValRatedHandler([&f](bool, TPay* p) -> double {
    // The handler fails only while the building's start is moved, so the exception arises in the
    // middle of the split and not in a plain read of the pay.
    if (f.building->dtStart() != EncodeDate(2020, 1, 1)) throw EConvertError("no rent after the business");
    return p->NomVal();
  });
  TRentPropIncYear rec;
  EXPECT_THROW(f.building->CalcYearIncomeAsRent(2030, rec, false), EConvertError);
  EXPECT_DOUBLE_EQ(f.building->dtStart(), EncodeDate(2020, 1, 1));
  // The children are checked one by one, because restoring the building alone would not show that
  // their dates came back too.
  for (TFinItem* c : f.building->Children) EXPECT_DOUBLE_EQ(c->dtStart(), EncodeDate(2020, 1, 1));
}

TEST(BusinessBuilding, TheBusinesssOwnersReceiveNoRentWhileItRuns) {
  BusinessBuilding f;
  struct Case {
    int Year;
    bool Paul, Mary;
  };
  // In 2025 the business runs all year and Paul gets no rent. In 2030 it ends in June, so he is an
  // owner again for the rest of that year, as he is in 2031.
  for (const Case& c : {Case{2025, false, true}, Case{2030, true, true}, Case{2031, true, true}}) {
    SCOPED_TRACE(c.Year);
    TSharesList owners;
    f.building->GetRentOwners(owners, c.Year);
    EXPECT_EQ(owners.Find(f.Paul) != nullptr, c.Paul);
    EXPECT_EQ(owners.Find(f.Mary) != nullptr, c.Mary);
  }
  // A building outside a business has no rent owners to give.
  BldLndFixture g;
  zqtest::AddBusBuildEntries(*g.Chart);
  auto* alone = ItemAs<TBusBuild>(g.NewBuilding(g.Entry(bb::kBuilding), EncodeDate(2020, 1, 1), 2040, 1, {{g.Paul, 100}}));
  TSharesList none;
  // Mary does not own this building. A count of 1 afterwards shows that the list was neither
  // cleared nor given Paul.
  none.AddShare(g.Mary, 100);
  alone->GetRentOwners(none, 2025);
  EXPECT_EQ(none.Count(), 1);
}

TEST(BusinessBuilding, TheCalculatedCopiesFollowTheBusinessYears) {
  BusinessBuilding f;
  // The three years lie before, in and after the year of the business's end. The end year belongs
  // to the business copy, so the rental copy starts with 2031.
  for (int y : {2029, 2030, 2031}) f.AddPay(f.building->ACB, y, 1000.0 * y, {{f.Paul, 100}});
  f.AddPay(f.building->PropertyTaxes, 2026, 800, {{f.Paul, 100}});
  f.AddPay(f.building->Renovations, 2027, 5000, {{f.Paul, 100}});
  f.building->RefreshCalcItems();
  EXPECT_NE(f.building->BussACB->PayByYear(2029), nullptr);
  EXPECT_NE(f.building->BussACB->PayByYear(2030), nullptr);
  EXPECT_EQ(f.building->BussACB->PayByYear(2031), nullptr);
  EXPECT_NE(f.building->RentACB->PayByYear(2031), nullptr);
  EXPECT_EQ(f.building->RentACB->PayByYear(2030), nullptr);
  ASSERT_NE(f.building->CalcPropertyTaxes->PayByYear(2026), nullptr);
  EXPECT_DOUBLE_EQ(f.building->CalcPropertyTaxes->PayByYear(2026)->NomVal(), 800);
  // The copy carries the amount of the original but is disabled.
  EXPECT_FALSE(f.building->CalcPropertyTaxes->PayByYear(2026)->Enabled());
  // Unlike the cost base, a renovation of a business year is copied to both sides, again as
  // disabled pays.
  for (TFinItem* c : {f.building->RentRenovations, f.building->BussRenovations}) {
    ASSERT_NE(c->PayByYear(2027), nullptr);
    EXPECT_FALSE(c->PayByYear(2027)->Enabled());
  }
  // A second refresh replaces the copies.
  f.building->RefreshCalcItems();
  // Only 2029 and 2030 belong here; copies added to the old ones would make 4.
  EXPECT_EQ(f.building->BussACB->Pays()->Count(), 2);
  EXPECT_EQ(f.building->CalcPropertyTaxes->Pays()->Count(), 1);
}

// The projections below run for a business that ended before the current year: the allowance
// limit of the business's own years is the business's to give.
const TDateTime kEndedBusiness = EncodeDate(2022, 6, 30);

TEST(BusinessBuilding, MovingTheEndMovesADispositionOnTheEndDate) {
  for (bool onEnd : {true, false}) {
    SCOPED_TRACE(onEnd);
    BusinessBuilding f(kEndedBusiness);
    TBenef sale;
    sale.DspType = DSPSELL;
    // The other date, in 2035, lies before both the old end in 2040 and the new one in 2038, so
    // the shift has no reason to touch it.
    sale.SetDspDate(onEnd ? f.building->dtEnd() : EncodeDate(2035, 6, 30));
    f.building->EncodeDisp(&sale, -1, 0);
    f.building->ShiftDate(f.building->dtStart(), EncodeDate(2038, 12, 31), nullptr, false);
    TBenef now;
    f.building->DecodeDisp(&now, -1);
    EXPECT_EQ(now.DspType, DSPSELL);
    EXPECT_DOUBLE_EQ(now.DspDate(), onEnd ? EncodeDate(2038, 12, 31) : EncodeDate(2035, 6, 30));
  }
}

TEST(BusinessBuilding, ASecondProjectionGivesTheSamePays) {
  BusinessBuilding f(kEndedBusiness);
  f.building->SpecProps().SetValue("CostBP", "40");
  f.building->SpecProps().SetValue("Class", "1");
  for (int y = 2020; y <= 2040; ++y) f.AddPay(f.building->ACB, y, 1000, {{f.Paul, 100}});
  f.building->ApplyRate();
  // Takes 21 years of five children as plain numbers, 105 in all. Pays may be replaced by the next
  // run, so values are kept and not pointers.
  auto snapshot = [&] {
    std::vector<double> r;
    for (TFinItem* c : {static_cast<TFinItem*>(f.building->CCA), f.building->TotalIncome, f.building->Ownership,
                        f.building->BussACB, f.building->RentACB})
      for (int y = 2020; y <= 2040; ++y) r.push_back(ItemPayNomValByYear(c, y));
    return r;
  };
  const auto first = snapshot();
  f.building->ApplyRate();
  // The comparison is exact: even a rounding drift between the runs would fail.
  EXPECT_EQ(snapshot(), first);
}

}  // namespace

namespace {

using namespace zq;
namespace bb = zqtest::busbuild;

TEST(BusinessBuilding, ANewBuildingOfABusinessSoldAtItsEndIsSoldThenAndHeldWithoutJointTenancy) {
  // A business of the corporate product that came over from a personal plan is not sold.
  for (bool sale : {true, false}) {
    SCOPED_TRACE(sale);
    BusinessBuilding f(kEndedBusiness, sale ? PROD_KX : PROD_RJ);
    if (!sale) f.business->SpecProps().SetValue("TransferredFromKX", "1");
    TSharesList owners;
    owners.AddShare(f.Paul, 50);
    owners.AddShare(f.Mary, 50);
    f.building->AfterNewCreated(&owners);
    TBenef d;
    f.building->DecodeDisp(&d, -1);
    EXPECT_EQ(d.DspType, sale ? DSPSELL : DSPNONE);
    // The end is read after creation, so the check holds whether or not AfterNewCreated moved it.
    if (sale) { EXPECT_DOUBLE_EQ(d.DspDate(), f.building->dtEnd()); }
    EXPECT_FALSE(f.building->Ownership->GetIsJTWROS(-1));
    EXPECT_TRUE(f.building->GrossIncome->UseParentOwners());
  }
}

TEST(BusinessBuilding, AGiftOfTheBuildingToABusinessClearsThatBusinesssOwnIncome) {
  BusinessBuilding f(kEndedBusiness);
  // This amount must survive the gift, while the 700 given to the other business below must go.
  f.AddPay(ItemAs<TBusiness>(f.business)->GrossIncome, 2021, 500, {{f.Paul, 100}});
  TFinItem* other = f.NewItem(bb::kBusiness);
  TFinItem* otherIncome = f.GrossIncome(other, EncodeDate(2040, 12, 31));
  f.AddPay(otherIncome, 2030, 700, {{f.Kid, 100}});
  auto* to = ItemAs<TBusBuild>(f.NewBuilding(f.Entry(bb::kBuilding), EncodeDate(2030, 1, 1), 2040, 0, {{f.Kid, 100}}, other));
  // Both kinds of gift run one after the other on the same two buildings, so the checks below see
  // the joint result and the second must cope with what the first left.
  for (TDspType kind : {DSPGIVE, DSPGIVEBUSBUILD}) {
    TBenef gift;
    gift.DspType = kind;
    gift.DspParty = f.Kid;
    gift.DspItemID = to->ItemID();
    f.building->InitTransItem(&gift);
  }
  // The gift clears the receiving business's own income; the giving business keeps its own.
  EXPECT_TRUE(otherIncome->Pays()->Empty());
  EXPECT_EQ(ItemPayNomValByYear(ItemAs<TBusiness>(f.business)->GrossIncome, 2021), 500);
  // The link holds the ID of the giver's inner Building item, not that of the giver itself.
  EXPECT_EQ(to->Building->FTransFromID, f.building->Building->ItemID());
  // The receiver takes over the rent.
  ASSERT_NE(to->GrossIncome, nullptr);
  EXPECT_DOUBLE_EQ(ItemPayNomValByYear(to->GrossIncome, 2031), 12000);
}

TEST(BusinessBuilding, ItsLatestEndIsTheEarliestLifeOfTheOwnersWhoKeepIt) {
  BusinessBuilding f(kEndedBusiness);
  const TDateTime earliest = std::min(f.Paul->LifeExp, f.Mary->LifeExp);
  // A life expectancy of 0 would make the minimum below meaningless.
  ASSERT_GT(earliest, 0);
  // The model's own limit caps the result when it comes before the owners' earliest date.
  EXPECT_DOUBLE_EQ(f.building->MaxDtEnd(), std::min(earliest, f.Model->MaxLifeExpX(-1, {})));
}

}  // namespace
