// The party's value: the eleven methods and their lines, the deduction of "-8112", the discount
// of future earnings, preferred shares, the value per common share and a joint venture's value.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "items/core/ZQFnPay.h"
#include "items/corporate/ZQFnCorpPools.h"
#include "items/corporate/ZQFnJointVenture.h"
#include "model/ZQFnCurrent.h"
#include "model/ZQFnModelData.h"
#include "projection/corporate/ZQFnRJEngine.h"
#include "projection/corporate/ZQFnRJRunContext.h"
#include "tests/common/ChartFixture.h"
#include "tests/items/corporate/CorporateFixture.h"

namespace zqtest {
namespace {

using namespace zq;

// Values one party from round balance, earnings and tax figures and reads back the line of each
// valuation method and the chosen value in TsCVAL. ValuationPlan prepares the accounts, the run
// context and the valuation item; a test then picks a method through ValueType, changes an input
// or two and runs CorpValuation once. Results land in two places: the year's lines, and the year's
// pay of the valuation item, which holds the value per share or unit. The worked figures belong to
// whichever party is current when they are set, so a switch of party needs its own figures.
constexpr const char* kValCommonTerms = ";;1;1;1000;1;10;10;0;0;0;0;1";  // 1000 common shares at 10

// The lines the step reads that the projection does not write itself.
constexpr const char* kValInputLines[] = {"BsCVAL_BV_A", "BsCVAL_DFE_D", "TsCVAL_BV_GW", "TsCVAL_ABV_GW", "A1_PF",
                                       "T360",        "T2",           "T784",         "T125s9065",     "I1",
                                       "E1",          "E1_D",         "A1",           "L1",            "TsCVAL_BV_A"};

// The fixture's corporation (or another party) valued in Year, with a valuation item and the
// figures of the worked case below:
//   BV   = A1_PF 1000 + BsCVAL_BV_A 100                                   = 1100
//   PTB  = 1100 x 50 %                                                    =  550
//   ABV  = A1 1200 + CDA 50 - ABV goodwill 30                             = 1220
//   CE   = (T360 500 - T2 100 - T784 40) x 2                              =  720
//   DFE  = (I1 900 - E1 600) x 2 + E1_D 20 - T784 40                      =  580
//   CABV = 720 x 50 % + 1220 x 50 %                                       =  970
//   EQL  = A1 1200 - L1 400                                               =  800
//   AVG  = (1100 + 550 + 1220 + 720 + 580 + 970 + 800) / 7                = 5940 / 7
struct ValuationPlan {
  CorporateFixture fx{PROD_RJ};
  std::unique_ptr<TCorpRunContext> c;
  TCorpValue* cv = nullptr;
  std::int32_t Year;

  explicit ValuationPlan(TParticipant* Party = nullptr, std::int32_t aYear = 2025) : Year(aYear) {
    AddCorpPoolEntries(*fx.Chart);
    // Input accounts get their name and year before the mapping below; the written lines get their
    // year after it, because Lines.Account can only return an account that is already mapped.
    for (const char* n : kValInputLines) fx.Model->Balance->FindOrAdd(n)->FindOrAdd(Year);
    c = std::make_unique<TCorpRunContext>(fx.Model.get());
    c->MapCorpLineAccounts(true);
    for (TAcNum l : WrittenLines()) c->Lines.Account(l)->FindOrAdd(Year);
    c->YearCalc = Year;
    c->FirstYear = 2024;
    c->Lines.SetYear(Year);
    // The party comes before the figures and the valuation item: Set stores under c->PartyID, and
    // CorpValue is hung on the ValRec of the current party.
    c->SetCurrentParty(Party ? Party : fx.Corp);
    cv = ItemAs<TCorpValue>(fx.NewItem(corppools::kCorpValue));
    c->ValRec->CorpValue = cv;
    cv->PTBPcnt = 50;
    cv->MEarn = 2;
    cv->ShareCE = 50;
    cv->ShareABV = 50;
    // CDA is carried state and not a line, so it is set on S directly; it supplies the 50 in ABV =
    // 1200 + 50 - 30.
    c->ValRec->S.CDA = 50;
    Set(anA1_PF, 1000);
    Set(anBsCVAL_BV_A, 100);
    Set(anA1, 1200);
    Set(anTsCVAL_ABV_GW, 30);
    Set(anT360, 500);
    Set(anT2, 100);
    Set(anT784, 40);
    Set(anI1, 900);
    Set(anE1, 600);
    Set(anE1_D, 20);
    Set(anL1, 400);
  }
  void Set(TAcNum l, double v) { c->Lines.SetVal(l, c->PartyID, v); }
  // A line without a value reads as 0 here, so an expected 0 does not tell a written zero from an
  // unwritten line.
  double Line(TAcNum l) { return c->LineValue(l, 0); }
  void Deduct(double v) { fx.Model->Balance->FindOrAdd("-8112")->FindOrAdd(Year)->SetVal(c->PartyID, v); }
  TCorpShare* Class(const std::string& Terms) {
    TCorpShare* s = fx.NewClass(Terms);
    fx.Model->Balance->CorpShares.Add(s);
    return s;
  }
};

// With a deduction of 200, BV, PTB, ABV and EQL each fall by 200, but CABV stays at 970: it still
// weighs the undeducted ABV of 1220. AVG likewise keeps 5940 / 7 in every case, even where 5000
// brings the four lines to 0. YP is 0 and does not count in the divisor of 7.
TEST(CorpValuation, TheAverageIsTakenBeforeTheDeductionTheLinesAfterIt) {
  struct Case {
    double deduction;
    double BV, PTB, ABV, GABV, EQL;
  };
  const Case cases[] = {
      {0, 1100, 550, 1220, 0, 800},
      {200, 900, 350, 1020, 0, 600},
      {-30, 1130, 580, 1250, 30, 830},  // a negative deduction makes the goodwill line positive
      {5000, 0, 0, 0, 0, 0},            // never below 0
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.deduction);
    ValuationPlan p;
    p.cv->ValueType = CVAL_AVG;
    p.Deduct(k.deduction);
    CorpValuation(*p.c, true);
    EXPECT_DOUBLE_EQ(p.Line(anTsCVAL_BV_A), 100);
    EXPECT_DOUBLE_EQ(p.Line(anTsCVAL_BV), k.BV);
    EXPECT_DOUBLE_EQ(p.Line(anTsCVAL_PTB), k.PTB);
    EXPECT_DOUBLE_EQ(p.Line(anTsCVAL_ABV), k.ABV);
    EXPECT_DOUBLE_EQ(p.Line(anTsCVAL_GABV), k.GABV);
    EXPECT_DOUBLE_EQ(p.Line(anTsCVAL_EQL), k.EQL);
    EXPECT_DOUBLE_EQ(p.Line(anTsCVAL_YP), 0);
    EXPECT_DOUBLE_EQ(p.Line(anTsCVAL_CE), 720);
    EXPECT_DOUBLE_EQ(p.Line(anTsCVAL_DFE), 580);
    EXPECT_DOUBLE_EQ(p.Line(anTsCVAL_CABV), 970);
    EXPECT_DOUBLE_EQ(p.Line(anTsCVAL_AVG), 5940.0 / 7);
    EXPECT_DOUBLE_EQ(p.Line(anTsCVAL), 5940.0 / 7);
  }
}

// The share scales the full 580 of the worked case, so 40 gives 0.4 x 580 = 232.
TEST(CorpValuation, TheShareOfDiscountedEarningsIsHeldBetween0And100Percent) {
  struct Case {
    const char* what;
    bool given;
    double share;
    double DFE;
  };
  const Case cases[] = {
      {"150 counts as 100", true, 150, 580},
      {"-20 counts as 0", true, -20, 0},
      {"40 stays", true, 40, 232},
      {"missing counts as 100", false, 0, 580},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    ValuationPlan p;
    p.cv->ValueType = CVAL_DFE;
    // Without this call the account and its year exist but hold no value for the party. That must
    // read as 100 percent, whereas a share held at 0 gives no value at all.
    if (k.given) p.Set(anBsCVAL_DFE_D, k.share);
    CorpValuation(*p.c, true);
    EXPECT_DOUBLE_EQ(p.Line(anTsCVAL_DFE), k.DFE);
    EXPECT_DOUBLE_EQ(p.Line(anTsCVAL), k.DFE);
  }
}

// The 1000 of preferred shares comes off both BV (1100 to 100) and ABV (1220 to 220); warrants
// leave both as they are.
TEST(CorpValuation, PreferredSharesLowerBookValuesOtherNonCommonClassesDoNot) {
  struct Case {
    const char* terms;
    double lower;
  };
  const Case cases[] = {
      {";;2;2;200;0;5;5;0;0;0;0;0", 1000},  // preferred: 200 x 5
      {";;3;2;200;0;5;5;0;0;0;0;0", 1000},  // cumulative preferred
      {";;4;2;200;0;5;5;0;0;0;0;0", 1000},  // redeemable preferred
      {";;5;0;200;0;5;5;0;0;0;0;0", 0},     // warrants
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.terms);
    ValuationPlan p;
    p.cv->ValueType = CVAL_BV;
    p.Class(k.terms);
    CorpValuation(*p.c, true);
    EXPECT_DOUBLE_EQ(p.Line(anTsCVAL_BV), 1100 - k.lower);
    EXPECT_DOUBLE_EQ(p.Line(anTsCVAL_ABV), 1220 - k.lower);
    EXPECT_DOUBLE_EQ(p.Line(anTsCVAL_VPS), 0);
    EXPECT_EQ(p.cv->PayByYear(2025), nullptr) << "no common shares, no value per share";
  }
}

// The 1000 common shares at 10 give a VPS line of 10000 in both cases. The switch only changes the
// chosen value: 10000 - 25000 = -15000, or -15 a share. Unlike the lines lowered by "-8112", this
// result is not held at 0.
TEST(CorpValuation, TheValuePerCommonShareMayTurnNegativeWithThePreferredValueOff) {
  struct Case {
    bool reduce;
    double value, perShare;
  };
  const Case cases[] = {{false, 10000, 10}, {true, -15000, -15}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.reduce);
    ValuationPlan p;
    p.cv->ValueType = CVAL_VPS;
    p.Class(kValCommonTerms);
    p.fx.Corp->RedEqByPrfSh = k.reduce;
    // The preferred value is stored in both cases, so the flag alone decides whether it counts.
    p.fx.Corp->PrfSharesValues.PutVal(2025, 25000);
    CorpValuation(*p.c, true);
    EXPECT_DOUBLE_EQ(p.Line(anTsCVAL_VPS), 10000);
    EXPECT_DOUBLE_EQ(p.Line(anTsCVAL), k.value);
    const TPay* pay = p.cv->PayByYear(2025);
    ASSERT_NE(pay, nullptr);
    EXPECT_DOUBLE_EQ(pay->NomVal(), k.perShare);
  }
}

// With no common shares there is no count to divide by, so the pay of 7 entered beforehand must
// survive although the party's value is 100.
TEST(CorpValuation, AYearWithoutCommonSharesKeepsItsValuePerShare) {
  ValuationPlan p;
  p.cv->ValueType = CVAL_BV;
  p.Class(";;2;2;200;0;5;5;0;0;0;0;0");  // preferred shares only
  p.fx.AddPay(p.cv, 2025, 7);
  CorpValuation(*p.c, true);
  EXPECT_DOUBLE_EQ(p.Line(anTsCVAL), 1100 - 1000);
  EXPECT_DOUBLE_EQ(p.cv->PayByYear(2025)->NomVal(), 7);
}

// InclDiv works in opposite directions: in the current year the refund is taken off when dividends
// are included, in a later year when they are left out. The full-year run gives the current year
// the later year's result for included dividends, 800.
TEST(CorpValuation, CapitalisedEarningsNetOfTheRefundInTheSenseOfTheYear) {
  struct Case {
    const char* what;
    std::int32_t year;
    bool fullYearPass, inclDiv;
    double CE;
  };
  // CE = (T360 500 - T2 100) x 2 = 800, less T784 40 x 2 when the refund is taken off.
  const Case cases[] = {
      {"current year, dividends included", 2024, false, true, 720},
      {"current year, dividends left out", 2024, false, false, 800},
      {"current year of the full-year run", 2024, true, true, 800},
      {"a later year, dividends included", 2025, false, true, 800},
      {"a later year, dividends left out", 2025, false, false, 720},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    TFullYearPassGuard pass(k.fullYearPass);
    ValuationPlan p(nullptr, k.year);
    // The cases call 2024 the current year and 2025 a later one, which holds only while the
    // fixture's current year is 2024.
    ASSERT_EQ(p.fx.Corp->GetCurrentYear(), 2024);
    p.cv->ValueType = CVAL_CE;
    p.cv->InclDiv = k.inclDiv;
    CorpValuation(*p.c, true);
    EXPECT_DOUBLE_EQ(p.Line(anTsCVAL_CE), k.CE);
  }
}

TEST(CorpValuation, AJointVentureIsValuedAtEquityPerUnitOfAHundred) {
  ValuationPlan p;
  p.fx.JV->fRelStatus = 161;
  // The constructor stored its figures and the valuation item for the corporation. After the
  // switch the venture has none, so A1, L1 and CorpValue are given again below; 1200 - 400 = 800
  // is then worth 8 for each of 100 units.
  p.c->SetCurrentParty(p.fx.JV);
  p.Set(anA1, 1200);
  p.Set(anL1, 400);
  p.c->ValRec->CorpValue = p.cv;
  p.cv->ValueType = CVAL_BV;  // a venture takes equity whatever the method
  AddCorpLinkEntries(*p.fx.Chart);
  auto* jvo = ItemAs<TJVOwnership>(p.fx.NewBound(p.fx.Entry(corplink::kJVOwnership), 2020, 2040, {{p.fx.JV, 100}}));
  ASSERT_NE(jvo, nullptr);
  ASSERT_NE(jvo->TaxInc, nullptr);
  p.c->ValRec->JVOwnership = jvo;
  // The negative v300 must appear as a positive 120 in the year's TaxInc pay, while the Ownership
  // pay takes the whole value of 800.
  p.c->ValRec->P.v300 = -120;
  CorpValuation(*p.c, true);
  EXPECT_DOUBLE_EQ(p.Line(anTsCVAL), 800);
  ASSERT_NE(p.cv->PayByYear(2025), nullptr);
  EXPECT_DOUBLE_EQ(p.cv->PayByYear(2025)->NomVal(), 8);
  const TPay* taxInc = jvo->TaxInc->PayByYear(2025);
  ASSERT_NE(taxInc, nullptr);
  EXPECT_TRUE(taxInc->Enabled());
  EXPECT_DOUBLE_EQ(taxInc->NomVal(), 120);
  const TPay* own = jvo->Ownership->PayByYear(2025);
  ASSERT_NE(own, nullptr);
  EXPECT_TRUE(own->Enabled());
  EXPECT_DOUBLE_EQ(own->NomVal(), 800);
}

}  // namespace
}  // namespace zqtest
