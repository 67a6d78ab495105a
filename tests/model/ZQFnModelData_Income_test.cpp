// Party income and principal parties: names, retirement and pension-split years, income years
// and income by year, disability savings plans and education years.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "items/core/ZQFnItemClasses.h"
#include "items/more/ZQFnRDSP.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"
#include "tests/common/PlanFixture.h"

namespace {

using namespace zq;
using zqtest::PlanFixture;

// Builds a small plan for each test and puts it through the party queries of the model. The
// constructor adds the chart entries first, since Item creates its items from them, and Pays then
// adds the yearly amounts. Ownership and payment are separate inputs: an item's owners carry
// flags, a pay's payers carry percentages, and the expected values depend on which of the two a
// query reads. Some queries take a party by pointer and others by ID: 2 for Paul, 3 for Mary, 4
// for Kid. The expected years rest on 2024 as the current year.
class PartyIncome : public ::testing::Test {
protected:
  PartyIncome() {
    fx.RemoveBodies();  // Paul (2) and Mary (3) are the principals
    for (std::int32_t id : {601, -1791, -2337}) fx.AddEntry(id, 0, 2);
    fx.AddEntry(6180, ItemClassIndex(ItemClassOf(icl::TRDSP)), 2);
    fx.AddEntry(700, ItemClassIndex(ItemClassOf(icl::TEducation)), 2);
    fx.AddEntry(701, ItemClassIndex(ItemClassOf(icl::TEducationExpense)), 2);
  }
  // An item of the entry owned by the owners (flags), running 2024 to End, with pays by year.
  TFinItem* Item(std::int32_t entryID, std::initializer_list<std::pair<TParty*, double>> owners,
                 TDateTime End = EncodeDate(2060, 12, 31)) {
    TFinItem* item = fx.NewItem(entryID);
    item->SetdtStart(EncodeDate(2024, 1, 1));
    item->SetdtEnd(End);
    // With an empty list the item gets no owners from here, which SalaryOfAYear uses so that only
    // the payers of each pay can decide the split.
    if (owners.size()) {
      item->ItemOwners = std::make_unique<TItemOwners>();
      for (const auto& [p, f] : owners) item->ItemOwners->AddShare(p, f);
    }
    return item;
  }
  // Both end years are included, and each year gets its own pay of the same amount.
  void Pays(TFinItem* item, int from, int to, double nomVal,
            std::initializer_list<std::pair<TParty*, double>> payers) {
    for (int y = from; y <= to; ++y) fx.AddPay(item, y, nomVal, payers);
  }

  // Has to stay above the members below: they are initialised in the order of declaration and all
  // read fx.
  PlanFixture fx;
  TModelData& md = *fx.Model;
  TParticipant* paul = fx.Paul;
  TParticipant* mary = fx.Mary;
};

TEST_F(PartyIncome, PrincipalNames) {
  struct Case {
    const char* name;
    const char* paulLast;
    const char* maryLast;
    bool maryPrincipal;
    const char* title;
    const char* asString;
    std::int32_t secondToDie;
  } cases[] = {
      {"shared last name", "Smith", "Smith", true, "John & Mary Smith", "Smith John, Smith Mary", 2065},
      {"different last names", "Smith", "Jones", true, "John Smith & Mary Jones", "Smith John, Jones Mary", 2065},
      {"one principal", "Smith", "Jones", false, "John Smith", "Smith John", 2060},
  };
  paul->fFirstName = "John";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    paul->fLastName = c.paulLast;
    mary->fLastName = c.maryLast;
    // Status 1 makes a party principal and 2 does not, so the third case leaves Paul alone and the
    // year falls from Mary's 2065 to his 2060.
    mary->fStatus = c.maryPrincipal ? 1 : 2;
    EXPECT_EQ(md.PrincPartName(" & "), c.title);
    EXPECT_EQ(md.PrincipalPartiesAsString(), c.asString);
    EXPECT_EQ(md.SecondToDiePrincipalPartyYear(), c.secondToDie);
    EXPECT_EQ(md.PrincipalParty2(), c.maryPrincipal ? mary : nullptr);
  }
  mary->fStatus = 1;
  paul->fFirstName = "Paul \"PJ\"";
  paul->fLastName = "O\"Neil";
  mary->fLastName = "O\"Neil";
  // Double quotes inside a name come out as single ones, and the last name, being shared, is
  // printed once at the end.
  EXPECT_EQ(md.PrincPartName(" and "), "Paul 'PJ' and Mary O'Neil");
  EXPECT_EQ(md.PrincipalPartiesRiskToleranceAsString(), "- / -");

  // With three principals the second is the last of them.
  fx.Kid->fStatus = 1;
  TParticipant *p1, *p2;
  md.GetPrincParties(p1, p2);
  EXPECT_EQ(p1, paul);
  EXPECT_EQ(p2, fx.Kid);
  // The two lookups part ways with three principals: GetPrincParties gives Kid as the second,
  // while this one, asked with Paul's ID, gives Mary.
  EXPECT_EQ(md.GetSecondPrincParty(2), mary);
  EXPECT_EQ(md.GetFirstPrincParty(), paul);

  // With no principal left the queries return empty text, 0 or null.
  for (TParticipant* p : {paul, mary, fx.Kid}) p->fStatus = 2;
  EXPECT_EQ(md.PrincPartName(" & "), "");
  EXPECT_EQ(md.PrincipalPartiesAsString(), "");
  EXPECT_EQ(md.SecondToDiePrincipalPartyYear(), 0);
  EXPECT_EQ(md.PrincipalParty1(), nullptr);
}

TEST_F(PartyIncome, RetirementYears) {
  // Paul born 1970, Mary 1972; the current year is 2024.
  struct Case {
    int paulAge, maryAge;
    std::int32_t retFrom, secondRet;
  } cases[] = {
      {65, 60, 2035, 2032},
      {60, 65, 2037, 2030},
      {0, 60, 2032, 2024},   // without a retirement age Paul retires now
      {65, 0, 2035, 2035},
      {50, 50, 2024, 2024},  // never before the current year
  };
  // GetRetYearFrom gives the later of the two years and GetSecondRetYear the earlier: 1970 + 65 =
  // 2035 and 1972 + 60 = 2032 in the first case. A missing age is not treated alike for both:
  // without Paul's the second year is 2024, without Mary's it is Paul's 2035.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.paulAge) + "/" + std::to_string(c.maryAge));
    paul->RetAge = c.paulAge;
    mary->RetAge = c.maryAge;
    EXPECT_EQ(md.GetRetYearFrom(paul, mary), c.retFrom);
    EXPECT_EQ(md.GetSecondRetYear(paul, mary), c.secondRet);
  }
  EXPECT_EQ(md.GetRetYearFrom(nullptr, nullptr), 2024);
}

TEST_F(PartyIncome, PensionSplit) {
  // No retirement ages: the split is read in 2025.
  TFinItem* a = Item(-2337, {{paul, 2}});
  TFinItem* b = Item(-2337, {{mary, 2}});
  fx.AddPay(a, 2025, 30000, {{paul, 100}});
  fx.AddPay(b, 2025, 10000, {{mary, 100}});
  // Lies outside the year that is read; if it were counted, Paul's part would fall from 75 to
  // about 3.
  fx.AddPay(b, 2024, 1e6, {{mary, 100}});
  // Paul's percentage of the couple's pension income: 30000 / (30000 + 10000) = 75.
  EXPECT_EQ(md.GetPensionSplitExpenses(paul, mary), 75);
  EXPECT_EQ(md.GetPensionSplitExpenses(paul, nullptr), 100);
  a->PayByYear(2025)->SetNomVal(0);
  b->PayByYear(2025)->SetNomVal(0);
  // With no pension income at all there is nothing to divide by, and the answer is 100, as it is
  // without a partner.
  EXPECT_EQ(md.GetPensionSplitExpenses(paul, mary), 100);
  b->PayByYear(2025)->SetNomVal(30000);
  EXPECT_EQ(md.GetPensionSplitExpenses(paul, mary), 0);
}

TEST_F(PartyIncome, IncomeYears) {
  // Without income items: retired, income up to last year, salary up to this year.
  EXPECT_EQ(md.PartyIncomeLastYear(2), 2023);
  EXPECT_EQ(md.GetPartyLastPosibleContribYear(2), 2023);
  EXPECT_TRUE(md.IsPartyRetired(paul));
  EXPECT_EQ(md.PartySalaryLastYear(2), 2024);
  EXPECT_TRUE(md.IsPartyRetired(nullptr));

  TFinItem* salary = Item(601, {{paul, 2}});
  Pays(salary, 2024, 2030, 50000, {{paul, 100}});
  TFinItem* other = Item(-1791, {{mary, 2}});
  Pays(other, 2024, 2027, 1000, {{mary, 100}});
  Pays(other, 2028, 2029, -1000, {{mary, 100}});
  EXPECT_EQ(md.PartySalaryLastYear(2), 2030);
  EXPECT_EQ(md.PartyIncomeLastYear(2), 2030);
  EXPECT_EQ(md.PartyIncomeLastYear(3), 2027);  // negative income does not count
  EXPECT_EQ(md.PartySalaryLastYear(3), 2024);  // not a salary
  EXPECT_FALSE(md.IsPartyRetired(paul));
  // The earlier of the two last years, 2030 and 2027. A null party is left out of the comparison,
  // and two of them give 0.
  EXPECT_EQ(md.PartiesFirstIncomeLastYear(paul, mary), 2027);
  EXPECT_EQ(md.PartiesFirstIncomeLastYear(paul, nullptr), 2030);
  EXPECT_EQ(md.PartiesFirstIncomeLastYear(nullptr, nullptr), 0);
  // An excluded item does not count.
  salary->SetisExclude(true);
  EXPECT_EQ(md.PartyIncomeLastYear(2), 2023);
}

TEST_F(PartyIncome, SalaryOfAYear) {
  TFinItem* a = Item(601, {});
  fx.AddPay(a, 2025, 1000, {{paul, 60}, {mary, 40}});
  TFinItem* b = Item(601, {});
  fx.AddPay(b, 2025, -500, {{paul, 100}});
  TFinItem* c = Item(601, {});
  fx.AddPay(c, 2025, 200, {{paul, 100}});
  EXPECT_DOUBLE_EQ(md.PartySalary(2, 2025), 800);  // 600 + 0 (negative) + 200
  // Only the first item pays Mary: 40% of 1000.
  EXPECT_DOUBLE_EQ(md.PartySalary(3, 2025), 400);
  EXPECT_DOUBLE_EQ(md.PartySalary(2, 2026), 0);
}

TEST_F(PartyIncome, IncomeByYear) {
  // Paul's salary ends in March 2030; its pays are shared with Mary.
  TFinItem* own = Item(601, {{paul, 2}}, EncodeDate(2030, 3, 15));
  fx.AddPay(own, 2029, 1000, {{paul, 50}, {mary, 50}});
  fx.AddPay(own, 2030, 1000, {{paul, 50}, {mary, 50}});
  // A disabled pay adds no year to the lists below, although its item is enabled.
  fx.AddPay(own, 2031, 700.4, {{paul, 100}})->SetEnabled(false);
  TFinItem* joint = Item(601, {{paul, 4}, {mary, 4}});
  fx.AddPay(joint, 2029, 300.4, {{paul, 50}, {mary, 50}});

  TIndDblList yl;
  yl.PutVal(1999, 5);  // cleared first
  md.PartyIncome({601}, yl, 2);
  // Ownership decides here and not the payers: Paul gets the full 1000 of his own item although
  // Mary pays half.
  EXPECT_EQ(yl.GetAsString(), "2029:1000,2030:1000");  // whole values, the joint item is not Paul's
  md.PartyIncomeFullLastYear({601}, yl, 2);
  // This variant takes Paul's share of the pay, 500 a year. The item ends in March 2030, so its
  // 500 stands for three months and becomes 500 * 12 / 3 = 2000.
  EXPECT_EQ(yl.GetAsString(), "2029:500,2030:2000");  // the end year scaled to twelve months
  EXPECT_DOUBLE_EQ(md.PartyIncomeForYear(2, 2030), 1000);
  EXPECT_DOUBLE_EQ(md.PartyIncomeForYear(2, 2031), 0);

  md.PartiesIncome({601}, yl, {});
  // Without a party filter both items count whole: 1000 + 300.4 in 2029, rounded to 1300.
  EXPECT_EQ(yl.GetAsString(), "2029:1300,2030:1000");
  // A principal holder takes the joint item whole, once; a non-principal only its share.
  md.PartiesIncome({601}, yl, {mary});
  // For 2029 Mary has half of Paul's item and the whole joint one: 500 + 300.4, rounded to 800. In
  // 2030 only her 500 is left.
  EXPECT_EQ(yl.GetAsString(), "2029:800,2030:500");
  md.PartiesIncome({601}, yl, {fx.Kid});
  EXPECT_EQ(yl.GetAsString(), "");
}

TEST_F(PartyIncome, DisabilitySavingsPlan) {
  TParticipant* kid = fx.Kid;
  kid->fDisabled = true;
  auto* plan = ItemAs<TRDSP>(Item(6180, {{paul, 2}}));
  ASSERT_NE(plan, nullptr);
  plan->Beneficiary = kid;
  struct Case {
    int born;
    bool disabled;
    bool expected;
  } cases[] = {{2006, true, true}, {2005, true, false}, {2006, false, false}};
  // A beneficiary counts while disabled and no older than 18 in the current year: born in 2006 is
  // 18 in 2024, born in 2005 is 19.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.born);
    kid->fBirthday = EncodeDate(c.born, 6, 1);
    kid->fDisabled = c.disabled;
    EXPECT_EQ(md.PartyHasRDSP(kid), c.expected);
  }
  EXPECT_TRUE(md.PartyHasRDSP(paul));
  EXPECT_FALSE(md.PartyHasRDSP(nullptr));
  // A plan of its own counts at any age, excluded too.
  kid->fBirthday = EncodeDate(2005, 6, 1);
  // The last case left the kid not disabled, so this also shows that an owner needs no disability.
  Item(6180, {{kid, 2}})->SetisExclude(true);
  EXPECT_TRUE(md.PartyHasRDSP(kid));
}

TEST_F(PartyIncome, EducationYears) {
  // The starting values are all wrong on purpose, so the call has to write each of the three.
  bool exists = true;
  std::int32_t start = -1, end = -1;
  md.GetStartEducationYear(4, exists, start, end);  // Kid, born 2010
  EXPECT_FALSE(exists);
  // Without education pays the start is the year Kid turns 18, 2010 + 18, and the end lies one
  // year before it, which makes an empty range. An unknown party gives 0 for both.
  EXPECT_EQ(start, 2028);
  EXPECT_EQ(end, 2027);
  md.GetStartEducationYear(99, exists, start, end);
  EXPECT_EQ(start, 0);
  EXPECT_EQ(end, 0);

  TFinItem* a = Item(700, {{fx.Kid, 2}});
  Pays(a, 2030, 2032, 5000, {{fx.Kid, 100}});
  fx.AddPay(a, 2033, 0, {{fx.Kid, 100}});
  TFinItem* b = Item(701, {{fx.Kid, 2}});
  // If this disabled pay counted, the start would be 2029.
  fx.AddPay(b, 2029, 100, {{fx.Kid, 100}})->SetEnabled(false);
  Pays(b, 2031, 2035, 100, {{fx.Kid, 100}});
  TFinItem* notKids = Item(700, {{paul, 2}});
  // Wider than Kid's years at both ends, so counting an item of another owner would show as 2025
  // and 2040.
  Pays(notKids, 2025, 2040, 100, {{paul, 100}});
  md.GetStartEducationYear(4, exists, start, end);
  EXPECT_TRUE(exists);
  // The range spans both of Kid's items: it starts with the first pay of one, 2030, and ends with
  // the last pay of the other, 2035.
  EXPECT_EQ(start, 2030);
  EXPECT_EQ(end, 2035);
}

}  // namespace
