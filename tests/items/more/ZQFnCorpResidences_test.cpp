// Provincial residences of corporations and joint-venture shares held through a corporation.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "foundation/ZQFnDecl.h"
#include "foundation/ZQFnParty_Links.h"
#include "items/more/ZQFnCorpResidences.h"
#include "items/more/ZQFnJVItems.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"
#include "tests/common/ChartFixture.h"
#include "tests/common/PlanFixture.h"
#include "tests/items/assets/BldLndFixture.h"

namespace {

using namespace zq;
namespace cm = zqtest::corpmore;

// These tests build residence and joint-venture items from chart entries and check how their
// settings become fields, how the fields limit or link amounts, and how they go back to text. Make
// feeds Key=value texts through the same decode and after-load steps for each item. The round-trip
// tests then clear the settings, encode them again and check names, values and order. The last
// test uses the building fixture instead, adds pays to a mortgaged residence, and runs ApplyRate
// to see which interest deductions remain.
class CorpResidencesTest : public ::testing::Test {
protected:
  // The entries have to be in the chart before a test calls Make, which looks them up by ID to
  // create the item and its children.
  CorpResidencesTest() : fx(PROD_RJ) { zqtest::AddCorpMoreEntries(*fx.Chart); }

  template <class T>
  T* Make(std::int32_t EntryID, std::initializer_list<std::string> Settings = {}) {
    TFinItem* fi = fx.NewItem(EntryID);
    // Children come first, then the settings, then decoding and AfterLoaded. The tests rely on
    // child pointers such as Ownership being set by the time Make returns.
    for (const auto& ce : fx.Entry(EntryID)->Children) fx.NewItem(ce.get(), fi);
    for (const std::string& s : Settings) fi->SpecProps().Add(s);
    fi->DecodeSpecProps();
    fi->AfterLoaded();
    auto* t = ItemAs<T>(fi);
    // The ASSERT macros return void, so they cannot be used in a function that returns a pointer.
    // A wrong class is recorded as a failure here and null goes back to the caller.
    EXPECT_NE(t, nullptr);
    return t;
  }

  zqtest::PlanFixture fx;
};

TEST_F(CorpResidencesTest, AnAmountAppliesUpToItsLastYearOnly) {
  // Without a year limit the amount applies in no year at all.
  auto* none = Make<TRJResON>(cm::kResON, {"Film=500"});
  // A missing limit reads as 0, and since every calendar year lies after 0, the amount of 500
  // never applies.
  EXPECT_EQ(none->FilmToYear, 0);
  for (int y : {1999, 2024, 2060}) EXPECT_EQ(none->Film(y), 0) << y;

  // Each amount has its own last year, and that year is included: Log still counts in 2030 and is
  // 0 in 2031, while Film already stops after 2025.
  auto* bc = Make<TRJResBC>(cm::kResBC, {"Log=100", "Film=200.5", "MinEx=300", "LogToYear=2030",
                                         "FilmToYear=2025", "MinExToYear=abc"});
  EXPECT_DOUBLE_EQ(bc->Log(2030), 100);
  EXPECT_EQ(bc->Log(2031), 0);
  EXPECT_DOUBLE_EQ(bc->Film(2025), 200.5);
  EXPECT_EQ(bc->Film(2026), 0);
  EXPECT_EQ(bc->MinExToYear, 0);  // damaged text reads as 0
  EXPECT_EQ(bc->MinEx(2024), 0);

  // The Quebec film amount has no limit of its own.
  auto* qc = Make<TRJResQC>(cm::kResQC, {"Film=75", "Log=10"});
  EXPECT_DOUBLE_EQ(qc->Film, 75);
  EXPECT_EQ(qc->Log(2024), 0);
}

TEST_F(CorpResidencesTest, SettingsRoundTripInTheirOrderWithADotInAnyLocale) {
  // One key is the beginning of the other, so the two different values show that a lookup matches
  // the whole name.
  auto* bc = Make<TRJResBC>(cm::kResBC, {"VenCap=1234.5", "VenCapCfwd=-7.25", "FilmToYear=2031"});
  EXPECT_DOUBLE_EQ(bc->VenCap, 1234.5);
  EXPECT_DOUBLE_EQ(bc->VenCapCfwd, -7.25);
  // Clearing first leaves only what EncodeSpecProps writes, so the checks below cannot pass on the
  // input texts.
  bc->SpecProps().Clear();
  bc->EncodeSpecProps();
  const TFinItemSplecProps& ss = bc->SpecProps();
  EXPECT_EQ(ss.Values("VenCap"), "1234.5");
  EXPECT_EQ(ss.Values("FilmToYear"), "2031");
  const char* order[] = {"Log", "Film", "MinEx", "VenCapCfwd", "VenCap", "LogToYear", "FilmToYear", "MinExToYear"};
  // Starting at -1 lets the first key stand at index 0. Each later key must have a higher index
  // than the one before, though other keys may stand between them.
  int last = -1;
  for (const char* k : order) {
    const int at = ss.IndexOfName(k);
    EXPECT_GT(at, last) << k;
    last = at;
  }
  auto* back = Make<TRJResBC>(cm::kResBC);
  for (int i = 0; i < ss.Count(); ++i) back->SpecProps().Add(ss.Strings(i));
  back->DecodeSpecProps();
  EXPECT_DOUBLE_EQ(back->VenCap, 1234.5);
  // The limit still admits 2031, so this 0 comes from the Film amount, which was never set.
  EXPECT_DOUBLE_EQ(back->Film(2031), 0);
  EXPECT_EQ(back->FilmToYear, 2031);
}

TEST_F(CorpResidencesTest, ANewResidenceLimitsItsAmountsToThePlanYearWithinTheOwnersLife) {
  // The expected year is taken from the plan date, so the test holds for whatever year the fixture
  // sets.
  const int planYear = YearOf(TDateTime(CurDate));
  auto* bc = Make<TRJResBC>(cm::kResBC);
  TSharesList owners;
  owners.AddShare(fx.Corp, 100);
  bc->AfterNewCreated(&owners);
  EXPECT_EQ(bc->LogToYear, planYear);
  EXPECT_EQ(bc->FilmToYear, planYear);
  EXPECT_EQ(bc->MinExToYear, planYear);

  // An owner whose life ends before the plan year keeps the amounts to that year.
  fx.Paul->SetBirthday(EncodeDate(1920, 5, 1));
  // Life ends in 2005, before the plan year, so the earlier of the two years becomes the limit.
  fx.Paul->LifeExp = EncodeDate(2005, 5, 1);
  const int lastYear = 2005;
  TSharesList paul;
  paul.AddShare(fx.Paul, 100);
  auto* on = Make<TRJResON>(cm::kResON);
  on->AfterNewCreated(&paul);
  EXPECT_EQ(on->FilmToYear, lastYear);
}

// The empty subclass gives the joint-venture tests a suite name of their own while keeping Make
// and the chart entries.
class JVItemsTest : public CorpResidencesTest {};

TEST_F(JVItemsTest, LinkFieldsDecodeAsTruncatedNumbersAndShowForTheirParty) {
  struct Case {
    std::int32_t Entry;
    std::initializer_list<std::string> Settings;
    std::uint32_t Uid;
    std::int32_t Party;
  };
  // Missing links read as 0. The value 4000000000 is above the signed 32-bit maximum of
  // 2147483647, so CorpUid must be unsigned. The party text 12.9 is cut to 12, not rounded to 13,
  // and values that do not fit the field, -5 and 1e30, read as 0.
  for (const auto& c : {Case{cm::kJVAsset, {"JVName=Venture"}, 0, 0},
                        Case{cm::kJVAsset, {"CorpUid=4000000000", "ShowForPartyID=12.9"}, 4000000000u, 12},
                        Case{cm::kJVRentProp, {"CorpUid=-5", "ShowForPartyID=1e30"}, 0, 0},
                        Case{cm::kJVRentProp, {"CorpUid=77", "ShowForPartyID=12"}, 77, 12}}) {
    // Making the item as its base class lets one loop cover both entries; the cast below picks the
    // branch.
    TFinItem* fi = Make<TFinItem>(c.Entry, c.Settings);
    if (auto* a = ItemAs<TJQJVAsset>(fi)) {
      EXPECT_EQ(a->CorpUid, c.Uid);
      EXPECT_EQ(a->GetPartyId(), c.Party);
    } else {
      auto* r = ItemAs<TJQJVRentProp>(fi);
      ASSERT_NE(r, nullptr);
      EXPECT_EQ(r->CorpUid, c.Uid);
      EXPECT_EQ(r->GetPartyId(), c.Party);
    }
  }
  auto* a = Make<TJQJVAsset>(cm::kJVAsset, {"JVName=North Venture", "CorpUid=77", "ShowForPartyID=3"});
  EXPECT_EQ(a->JVName, "North Venture");
  a->SpecProps().Clear();
  a->EncodeSpecProps();
  EXPECT_EQ(a->SpecProps().Values("CorpUid"), "77");
  EXPECT_EQ(a->SpecProps().Values("ShowForPartyID"), "3");
  // The two classes write these keys in opposite orders: CorpUid before JVName for the asset,
  // JVName before CorpUid for the rental property.
  EXPECT_LT(a->SpecProps().IndexOfName("CorpUid"), a->SpecProps().IndexOfName("JVName"));
  auto* r = Make<TJQJVRentProp>(cm::kJVRentProp, {"JVName=North Venture"});
  r->SpecProps().Clear();
  r->EncodeSpecProps();
  EXPECT_LT(r->SpecProps().IndexOfName("JVName"), r->SpecProps().IndexOfName("CorpUid"));
}

TEST_F(JVItemsTest, OnlyTheFirstOwnershipPayShowsAnInterest) {
  auto* a = Make<TJQJVAsset>(cm::kJVAsset);
  ASSERT_NE(a->Ownership, nullptr);
  EXPECT_FALSE(a->PartyHasInterest(fx.Paul->ID));
  // Paul alone holds the first pay. Mary's half appears only in the second one, so it gives her no
  // interest.
  fx.AddPay(a->Ownership, 2024, 0, {{fx.Paul, 100}});
  fx.AddPay(a->Ownership, 2025, 0, {{fx.Paul, 50}, {fx.Mary, 50}});
  EXPECT_TRUE(a->PartyHasInterest(fx.Paul->ID));
  EXPECT_FALSE(a->PartyHasInterest(fx.Mary->ID));
}

TEST_F(JVItemsTest, ALinkReplacesTheLinkOfItsKindAndTakesTheCorporation) {
  auto* a = Make<TJQJVAsset>(cm::kJVAsset);
  // SetUidLink takes the link by unique pointer, so the item owns it from then on.
  auto link = [](TUIDLinkType t, std::uint32_t uid) {
    auto l = std::make_unique<TUIDLink>(t);
    l->SetPartyUid(uid);
    return l;
  };
  a->SetUidLink(link(UIDLINK_Case, 5));
  a->SetUidLink(link(UIDLINK_Case, 9));
  EXPECT_EQ(a->CorpUid, 9u);
  // Each comparison adds 0 or 1. After links 5 and 9 of the same kind, a single one may remain.
  int sameKind = 0;
  for (int i = 0; i < a->UidLinks->Count(); ++i) sameKind += a->UidLinks->Get(i)->LinkType == UIDLINK_Case;
  EXPECT_EQ(sameKind, 1);
}

}  // namespace

namespace {

using namespace zq;

TEST(CorpResidentialProperty, NoMortgageInterestIsDeductedInAYearWithIncome) {
  zqtest::BldLndFixture f(PROD_RJ);
  zqtest::AddCorpMoreEntries(*f.Chart);
  auto* r = ItemAs<TRJResidence>(f.NewBuilding(f.Entry(zqtest::corpmore::kResidence), EncodeDate(2020, 1, 1), 2030,
                                               500000, {{f.Corp, 100}}));
  ASSERT_NE(r, nullptr);
  TMortgage* loan = nullptr;
  for (TFinItem* c : r->Children)
    if (auto* m = ItemAs<TMortgage>(c)) loan = m;
  ASSERT_NE(loan, nullptr);
  loan->TaxExp = f.NewItem(zqtest::loans::kMortgage + zqtest::loans::kTaxExp, loan);
  // A mortgage under another mortgage is the loan's own business and keeps its deduction.
  auto* inner = ItemAs<TMortgage>(f.NewItem(zqtest::loans::kMortgage, loan));
  ASSERT_NE(inner, nullptr);
  inner->TaxExp = f.NewItem(zqtest::loans::kMortgage + zqtest::loans::kTaxExp, inner);
  for (int y = 2020; y <= 2030; ++y) {
    // The two loans get different amounts, 900 and 400, so a deduction cleared on the wrong one
    // shows up at once.
    f.AddPay(loan->TaxExp, y, 900, {{f.Corp, 100}});
    f.AddPay(inner->TaxExp, y, 400, {{f.Corp, 100}});
  }
  for (int y : {2024, 2025}) f.AddPay(r->GrossIncome, y, 60000, {{f.Corp, 100}});
  r->ApplyRate();
  int earning = 0, other = 0;
  for (int y = 2020; y <= 2030; ++y) {
    const TPay* inc = r->TotalIncome->PayByYear(y);
    // The year is judged by the calculated total income, and a year without a pay counts as one
    // without income.
    const bool earns = inc && inc->NomVal() > 0;
    (earns ? earning : other)++;
    // In an earning year the pay stays in the list with an amount of 0; it is not removed, so
    // PayByYear must still find it.
    EXPECT_DOUBLE_EQ(loan->TaxExp->PayByYear(y)->NomVal(), earns ? 0 : 900) << y;
    EXPECT_DOUBLE_EQ(inner->TaxExp->PayByYear(y)->NomVal(), 400) << y;
  }
  // Both kinds of year must occur, or the loop would have checked only one side of the rule.
  EXPECT_GT(earning, 0);
  EXPECT_GT(other, 0);
}

}  // namespace
