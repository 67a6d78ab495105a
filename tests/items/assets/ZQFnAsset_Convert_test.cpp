/*
 * Checks the conversion of a residence, whole or in part, into a rental property, and which
 * province a residence reports during a change of province. Setting the conversion date creates
 * the rental, and the two items then find each other through IDs kept in their special properties.
 * Clearing the date removes the rental and the recorded disposition. Several tests repeat a step,
 * since a conversion or projection run again must update the same items and not convert twice.
 */
#include <gtest/gtest.h>

#include "items/assets/ZQFnBldLnd.h"
#include "items/core/ZQFnPayRoutines.h"
#include "items/core/ZQFnOwned.h"
#include "items/loans/ZQFnResidences.h"
#include "model/ZQFnModelData.h"
#include "foundation/QvUtils.h"
#include "platform/ZQStrings.h"
#include "tests/items/assets/BldLndFixture.h"

namespace {

using namespace zq;
using zqtest::BldLndFixture;

// A plan with one residence of 400000 owned by Paul, ready to convert. Passing false takes the
// rental entry out of the chart, so that no rental can be made.
struct Conversion : BldLndFixture {
  explicit Conversion(bool withRentalEntry = true) {
    if (withRentalEntry)
      zqtest::AddBldLndEntry(*Chart, 1080, 24);
    else
      zqtest::RemoveChartEntry(*Chart, 1080);  // the default chart holds a rental property
    home = NewAsset(Entries.Home, 2020, 2040, 400000, {{Paul, 100}});
    home->ItemOwners = std::make_unique<TItemOwners>();
    home->ItemOwners->AddShare(Paul, 4);
  }
  TAsset* home = nullptr;
  // Counts only the mortgages marked as moved by the conversion, so a copy left behind by a second
  // run would show up as 2.
  int ConvMortgages(TAsset* r) {
    int n = 0;
    for (TFinItem* c : r->Children)
      if (ItemAs<TMortgage>(c) && c->SpecProps().Values("ConvMort") == "1") ++n;
    return n;
  }
};

TEST(ResidenceConversion, AWholeConversionEndsTheResidenceAndMakesTheRental) {
  Conversion f;
  TMortgage* loan = f.LoanOn(f.home);
  loan->SetValue(100000);
  const TDateTime at = EncodeDate(2026, 7, 1);
  // No converted percent is set, so the whole residence converts: it ends on the day the rental
  // starts, and the rental records 100 percent.
  f.home->SetConversionToRentDate(at);
  TAsset* r = f.home->GetConvertedRental();
  ASSERT_NE(r, nullptr);
  EXPECT_DOUBLE_EQ(f.home->dtEnd(), at);
  EXPECT_DOUBLE_EQ(r->dtStart(), at);
  EXPECT_EQ(r->SpecProps().Values("ConversedFromID"), std::to_string(f.home->ItemID()));
  EXPECT_EQ(r->SpecProps().Values("ConversedFromPercent"), "100");
  EXPECT_TRUE(f.home->IsConversedTo());
  EXPECT_TRUE(r->IsConversedFrom());
  auto* b = ItemAs<TBldLnd>(r);
  ASSERT_NE(b, nullptr);
  ASSERT_NE(b->Building, nullptr);
  EXPECT_EQ(b->Building->SpecProps().Values("ConversedFromID"), std::to_string(f.home->ItemID()));
  // The mortgage moved; a second run replaces it rather than adding another, its terms marked
  // with the rental's hash.
  EXPECT_EQ(f.ConvMortgages(r), 1);
  r->SpecProps().SetValue("HASH", "R-1080");
  // The hash is set after the first conversion, so only this second run can carry it into the loan
  // terms.
  f.home->ApplyConversionToRent();
  EXPECT_EQ(f.home->GetConvertedRental(), r);
  EXPECT_EQ(f.ConvMortgages(r), 1);
  for (TFinItem* c : r->Children)
    if (auto* m = ItemAs<TMortgage>(c); m && c->SpecProps().Values("ConvMort") == "1") {
      ASSERT_NE(m->GetLoanProps(), nullptr);
      EXPECT_EQ(m->GetLoanProps()->Hash, "R-1080");
    }
}

TEST(ResidenceConversion, ClearingTheDateDeletesTheRentalAndItsDisposition) {
  Conversion f;
  TBenef d;
  d.DspType = DSPCONVERSTORENT;
  d.SetDspDate(EncodeDate(2026, 7, 1));
  f.home->EncodeDisp(&d, -1, 0);
  f.home->SetConversionToRentDate(EncodeDate(2026, 7, 1));
  TAsset* r = f.home->GetConvertedRental();
  ASSERT_NE(r, nullptr);
  // The ID is copied while the rental still exists; after the date is cleared, r points to a
  // deleted item and must not be read.
  const std::int32_t id = r->ItemID();
  f.home->SetConversionToRentDate(0);
  EXPECT_EQ(f.Model->FindByID(id, true), nullptr);
  EXPECT_FALSE(f.home->IsConversedTo());
  TBenef now;
  f.home->DecodeDisp(&now, -1);
  EXPECT_EQ(now.DspType, DSPNONE);
}

TEST(ResidenceConversion, APlanThatCannotHoldARentalLeavesTheResidenceAsItIs) {
  Conversion f(false);
  const TDateTime end = f.home->dtEnd();
  // The date is written straight to the property, so the call below is the first attempt to
  // convert and its result can be checked. A refusal must leave the end date alone, or the
  // residence would end with no rental to follow it.
  f.home->BuySell->SpecProps().SetValue("ConversionRentDate", "46204");
  EXPECT_FALSE(f.home->ApplyConversionToRent());
  EXPECT_DOUBLE_EQ(f.home->dtEnd(), end);
  EXPECT_FALSE(f.home->IsConversedTo());
}

TEST(ResidenceConversion, ALinkToAMissingItemOrAnotherClassIsNoLink) {
  Conversion f;
  TFinItem* other = f.NewItem(f.Entries.PersProp);
  // The first ID belongs to no item, the second to an item that exists but is not a rental.
  for (std::int32_t id : {999999, other->ItemID()}) {
    f.home->BuySell->SpecProps().SetValue("ConvRentalID", std::to_string(id));
    EXPECT_EQ(f.home->GetConvertedRental(), nullptr);
  }
  // The link still holds the other item's ID from the last pass. Clearing the date deletes a
  // linked rental, so without the class check this unrelated item would be deleted.
  f.home->SetConversionToRentDate(0);
  f.home->BuySell->SpecProps().SetValue("ConversionRentDate", "");
  f.home->ApplyConversionToRent();
  EXPECT_EQ(f.Model->FindByID(other->ItemID(), true), other);
}

}  // namespace

namespace {

using namespace zq;
using zqtest::BldLndFixture;

TEST(ResidenceConversion, DuringAChangeOfProvinceAResidenceThereFollowsItsOwner) {
  BldLndFixture f;
  // Both principals live in province 7.
  f.Model->Residences->Add(f.Paul->ID, 2000, 7);
  f.Model->Residences->Add(f.Mary->ID, 2000, 7);
  TAsset* home = f.NewAsset(f.Entries.Home, 2020, 2040, 400000, {{f.Paul, 100}});
  home->BuySell->SpecProps().SetValue("CG", "NO");  // the principal residence
  home->ItemOwners = std::make_unique<TItemOwners>();
  home->ItemOwners->AddShare(f.Paul, 2);
  TAsset* cottage = f.NewAsset(f.Entries.PersProp, 2020, 2040, 1000, {{f.Paul, 100}});
  struct Case {
    const char* Name;
    bool Act;
    std::int32_t Party, Prov;
    std::int32_t Home;
  };
  // The residence reports its owner's province, 7, only while a change is active, the change
  // covers Paul or everyone, and the changed province is the residence's own, 5. Failing any of
  // these it keeps 5.
  for (const Case& c : {Case{"no change", false, f.Paul->ID, 5, 5}, Case{"Paul moves", true, f.Paul->ID, 5, 7},
                        Case{"everyone moves", true, -1, 5, 7}, Case{"Mary moves", true, f.Mary->ID, 5, 5},
                        Case{"another province", true, f.Paul->ID, 4, 5}}) {
    SCOPED_TRACE(c.Name);
    // Both provinces are set again for each case, so that no case depends on the one before.
    home->SetProvince(5);
    cottage->SetProvince(5);
    f.Model->DoingChangeProvince.Act = c.Act;
    f.Model->DoingChangeProvince.PartyID = c.Party;
    f.Model->DoingChangeProvince.ProvID = c.Prov;
    EXPECT_EQ(home->Province(), c.Home);
    EXPECT_EQ(cottage->Province(), 5);
  }
  f.Model->DoingChangeProvince.Act = false;
}

TEST(ResidenceConversion, APartConvertedToRentLeavesTheResidenceAtItsConversionDate) {
  BldLndFixture f;
  TAsset* home = f.NewAsset(f.Entries.Home, 2020, 2040, 400000, {{f.Paul, 100}});
  home->SpecProps().SetValue("CONPR", "25");
  home->BuySell->SpecProps().SetValue("ConversionRentDate", FloatToStrDot(double(EncodeDate(2026, 7, 1))));
  // A second projection gives the same values.
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE(run);
    // A quarter of 400000 leaves in 2026, so 300000 remains. The full value is kept in
    // CONVERTTORENTASSETVAL; if the second run took its quarter from the reduced value instead,
    // 225000 would remain.
    home->ApplyRate();
    EXPECT_DOUBLE_EQ(StrToFloatDefDot(home->Ownership->SpecProps().Values("CONVERTTORENTASSETVAL"), 0), 400000);
    EXPECT_DOUBLE_EQ(ItemPayNomValByYear(home->Ownership, 2025), 400000);
    EXPECT_DOUBLE_EQ(ItemPayNomValByYear(home->Ownership, 2026), 300000);
    EXPECT_DOUBLE_EQ(ItemPayNomValByYear(home->Ownership, 2030), 300000);
  }
}

}  // namespace

namespace {

using namespace zq;

TEST(ResidenceConversion, TheRentalStartsWithTheConvertedPartOfTheResidence) {
  struct Case {
    const char* Name;
    bool Principal;
    double Rental;
  };
  // While the residence is the principal residence the rental takes the converted percent of its
  // value at the conversion; otherwise the residence's purchase value.
  for (const Case& c : {Case{"principal residence", true, 100000}, Case{"not the principal residence", false, 400000}}) {
    SCOPED_TRACE(c.Name);
    Conversion f;
    if (c.Principal) f.home->BuySell->SpecProps().SetValue("CG", "NO");
    f.home->SpecProps().SetValue("CONPR", "25");
    // The percent and the principal-residence mark are set before the date, because setting the
    // date already makes the rental. With 25 percent of 400000 a principal residence gives the
    // rental 100000.
    f.home->SetConversionToRentDate(EncodeDate(2026, 7, 1));
    TAsset* r = f.home->GetConvertedRental();
    ASSERT_NE(r, nullptr);
    f.home->ApplyRate();
    EXPECT_DOUBLE_EQ(r->Value(), c.Rental);
    EXPECT_EQ(r->BuySell->SpecProps().Values("BUY"), FloatToStrDot(c.Rental));
    // After a partial conversion the owner still lives in the rest, so the residence keeps its end
    // date, unlike after a whole conversion.
    EXPECT_DOUBLE_EQ(f.home->dtEnd(), EncodeDate(2040, 12, 31));
  }
}

}  // namespace
