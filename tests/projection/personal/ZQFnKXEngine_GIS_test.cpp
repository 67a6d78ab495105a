// The guaranteed income supplement and the allowance of the Canadian engine: the amounts by
// household situation, the OAS start year, the couple averaging and the postings.
#include <gtest/gtest.h>

#include <memory>

#include "foundation/ZQFnParty.h"
#include "items/core/ZQFnBalance.h"
#include "items/core/ZQFnFinItem.h"
#include "tests/common/AutoPayItems.h"
#include "tests/projection/personal/KXYearFixture.h"

namespace zqtest {
namespace {

using namespace zq;

TEST(KXGIS, AmountsByHouseholdSituation) {
  // The stored figures, unindexed: single maximum 12,786, couple 7,696, allowance 16,256,
  // survivor allowance 19,379.
  const TKXEngine::TTaxYear tax{nullptr, -1};
  struct Case {
    const char* name;
    double income, oas;
    bool firstYear;
    std::int32_t age, rel;
    bool partner;
    double partnerOAS;
    std::int32_t partnerAge;
    double gis, allowance;
  } cases[] = {
      {"single", 0, 8000, false, 70, 1, false, 0, 0, 12786, 0},
      // 4,000 of income: 2,000 x 0.75 above the second threshold, 2,000 x 0.5 below it.
      {"single with income", 4000, 8000, false, 70, 1, false, 0, 0, 12786 - 2500, 0},
      {"both receive OAS", 0, 8000, false, 70, 1, true, 8000, 70, 7696, 0},
      {"spouse 60 to 64", 0, 8000, false, 70, 1, true, 0, 62, 7696, 0},
      {"spouse without OAS", 0, 8000, false, 70, 1, true, 0, 50, 12786, 0},
      // The allowance: 60 to 65 in the year, the partner receiving OAS, no OAS yet.
      {"allowance at 59", 0, 0, true, 59, 1, true, 8000, 70, 0, 0},
      {"allowance at 60", 0, 0, true, 60, 1, true, 8000, 70, 0, 16256},
      {"allowance at 65", 0, 0, true, 65, 1, true, 8000, 70, 0, 16256},
      {"allowance at 66", 0, 0, true, 66, 1, true, 8000, 70, 0, 0},
      {"allowance after the first OAS year", 0, 0, false, 62, 1, true, 8000, 70, 0, 0},
      {"survivor", 0, 0, true, 62, 11, false, 0, 0, 0, 19379},
      {"survivor above the limit", 29912, 0, true, 62, 11, false, 0, 0, 0, 0},
      {"no partner, not a survivor", 0, 0, true, 62, 1, false, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TKXEngine::TGISInputs in;
    in.Income = c.income;
    in.OASReceived = in.FullOAS = c.oas;
    in.FirstYear = c.firstYear;
    in.Age = c.age;
    in.RelStatus = c.rel;
    in.LivingPartner = c.partner;
    in.PartnerOAS = c.partnerOAS;
    in.PartnerAge = c.partnerAge;
    double g = 0, allowance = 0;
    TKXEngine::GISAndAllowance(in, tax, g, allowance);
    EXPECT_DOUBLE_EQ(g, c.gis);
    EXPECT_DOUBLE_EQ(allowance, c.allowance);
  }
  // Without a living partner and no OAS received, the supplement keeps its entered value.
  TKXEngine::TGISInputs none;
  double g = 500, allowance = 0;
  TKXEngine::GISAndAllowance(none, tax, g, allowance);
  EXPECT_DOUBLE_EQ(g, 500);
}

// Paul's OAS item (entry 1444) taking the supplement, with the properties given.
struct KXGISYear : KXYear {
  TFinItem* oas = nullptr;
  explicit KXGISYear(std::int32_t Year, const char* Props = "GIS=1") : KXYear(Year) {
    oas = OwnedItem(fx, fx.AddEntry(1444, 0, 2), fx.Paul);
    if (!oas->lSpecProps) oas->lSpecProps = std::make_unique<TFinItemSplecProps>();
    oas->lSpecProps->SetText(Props);
  }
};

TEST(KXGIS, AnEnteredSupplementIsProratedInTheOASStartYear) {
  // Paul, born in June 1970, starts OAS at 65 in 2035: the entered 1,200 for the months after June.
  KXGISYear k(2035, "GIS=1\nImpGIS=1200");
  k.e.RunGIS();
  EXPECT_DOUBLE_EQ(k.Rec(2)->GISBenefit, 600);
  // Without "GIS" of "1" nothing is paid.
  KXGISYear off(2035, "GIS=0\nImpGIS=1200");
  off.e.RunGIS();
  EXPECT_DOUBLE_EQ(off.Rec(2)->GISBenefit, 0);
}

TEST(KXGIS, ASpouseWithoutSupplementDoesNotHalveTheOthers) {
  struct Case {
    double paul, mary, paulAfter, maryAfter;
  } cases[] = {{6000, 0, 6000, 0}, {6000, 2000, 4000, 4000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mary);
    KXGISYear k(2036);
    for (std::int32_t id : {2, 3}) {
      k.Person(id);
      k.e.SetResidenceAndSpouse();
    }
    k.Rec(2)->GISBenefit = c.paul;
    k.Rec(3)->GISBenefit = c.mary;
    k.Rec(2)->TotalIncome = k.Rec(2)->NetIncome = 10000;
    for (std::int32_t id : {2, 3}) {
      k.Person(id);
      k.e.FinaliseGISForPerson();
    }
    EXPECT_DOUBLE_EQ(k.Rec(2)->FederalSupplements, c.paulAfter);
    EXPECT_DOUBLE_EQ(k.Rec(3)->FederalSupplements, c.maryAfter);
    EXPECT_DOUBLE_EQ(k.Val("GIS_INCVAL", 2), c.paulAfter);
    // Income grows by the averaged amount; Paul's OAS item takes the postings (Mary has none).
    EXPECT_DOUBLE_EQ(k.Rec(2)->TotalIncome, 10000 + c.paulAfter);
    EXPECT_DOUBLE_EQ(k.Rec(2)->NetIncome, 10000 + c.paulAfter);
    EXPECT_DOUBLE_EQ(k.Val("I1_GB_GIS", 2), c.paulAfter);
    EXPECT_DOUBLE_EQ(k.Val("I1_GB", 2), c.paulAfter);
    EXPECT_DOUBLE_EQ(k.In(kaI1, 2), c.paulAfter);
    EXPECT_EQ(k.B().Find("I1_GB_GIS")->Accounts, "I1_GB");
    EXPECT_DOUBLE_EQ(k.Val("I1_GB", 3), 0);
  }
}

}  // namespace
}  // namespace zqtest
