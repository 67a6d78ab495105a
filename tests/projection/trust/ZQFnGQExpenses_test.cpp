// A trust's expense-bearing items and the personal distributions they make to a beneficiary:
// the entry's percentage and the beneficiary's share, a personal expense that names only its
// beneficiary item, and the driver's refill of every income beneficiary's list.
#include <gtest/gtest.h>

#include <string>

#include "foundation/QvCrypt.h"
#include "foundation/ZQFnParty_Corp.h"
#include "items/core/ZQFnPay.h"
#include "items/loans/ZQFnInsurance.h"
#include "items/more/ZQFnTrustItems.h"
#include "tests/common/ChartFixture.h"
#include "tests/projection/trust/TrustTestKit.h"

namespace zqtest {
namespace {

using namespace zq;

struct ExpenseFixture {
  PlanFixture fx{PROD_GQ};
  ExpenseFixture() {
    AddTrustEntries(*fx.Chart);
    AddTrustProjectionEntries(*fx.Chart);
  }
  TFinItem* Expense(std::int32_t Entry, const std::string& Setting, int Year, double Value) {
    TFinItem* e = MakeTrustItem(fx, Entry, fx.Trust, nullptr, {Setting});
    e->SetName(Entry == trustproj::kPersonalExpense ? "Tuition" : "Rent");
    fx.AddPay(e, Year, Value, {{fx.Trust, 100}});
    return e;
  }
};

TEST(TrustExpenses, APersonalDistributionIsTheEntrysPercentageOfTheBeneficiarysShare) {
  ExpenseFixture f;
  f.Expense(trustproj::kOtherExpense, "PersDistrib=" + std::to_string(f.fx.Paul->ID) + ":50", 2025, 1000);
  TIndDblList paul, mary;
  f.fx.Model->GetPersDistr(f.fx.Trust->ID, f.fx.Paul->UID, paul);
  f.fx.Model->GetPersDistr(f.fx.Trust->ID, f.fx.Mary->UID, mary);
  EXPECT_DOUBLE_EQ(paul.GetVal(2025), 250);  // 50 % of the 50 % share of 1,000
  EXPECT_EQ(mary.Count(), 0) << "no share in any item";
  TStringList names;
  f.fx.Model->GQGetExpenses(f.fx.Trust->ID, names);
  ASSERT_EQ(names.Count(), 1);
  EXPECT_EQ(names.Strings(0), "Other Expenses/Rent");
}

TEST(TrustExpenses, APersonalExpenseNamingOnlyItsBeneficiaryGoesToThatBeneficiaryInFull) {
  ExpenseFixture f;
  TFinItem* benef = MakeTrustItem(f.fx, trusts::kIncomeBenef, f.fx.Trust, f.fx.Paul);
  TFinItem* e = f.Expense(trustproj::kPersonalExpense, "BenefUID=" + IntToStr62(benef->UID(), 0), 2025, 300);
  TStringList names;
  f.fx.Model->GQGetExpenses(f.fx.Trust->ID, names);
  ASSERT_EQ(names.Count(), 1);
  EXPECT_EQ(names.Strings(0), "Personal/Tuition");
  EXPECT_EQ(e->GetSpecProp("PersDistrib"), std::to_string(f.fx.Paul->ID) + ":100") << "the setting stays";
  // The driver refills every income beneficiary's personal distributions before the years.
  f.fx.Model->GQCalcPfBalance(-1, -1);
  EXPECT_DOUBLE_EQ(ItemAs<TIncomeTrBenef>(benef)->PersDistr.GetVal(2025), 300);
}

TEST(TrustExpenses, APolicyIsListedOnlyWhenItsBenefitsGoToTheNonPartyOrARelationOf50) {
  struct Case {
    const char* name;
    int who;  // 0 the non party (ID 1), 1 Paul, 2 Paul with relation status 50
    bool listed;
  } cases[] = {{"to the non party", 0, true}, {"to a principal", 1, false}, {"to a relation of 50", 2, true}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ExpenseFixture f;
    AddNeedsEntries(*f.fx.Chart);
    auto* policy = ItemAs<TInsurance>(MakeTrustItem(f.fx, needs::kTrialPolicy, f.fx.Trust));
    ASSERT_NE(policy, nullptr);
    ASSERT_NE(policy->Benefits, nullptr);
    policy->SetName("Policy");
    if (k.who == 2) f.fx.Paul->fRelStatus = 50;
    auto* b = new TBenef();
    b->AddShare(k.who == 0 ? static_cast<TParticipant*>(f.fx.NonParty) : f.fx.Paul, 100);
    policy->Benefits->Benefs()->Add(b);
    TStringList names;
    f.fx.Model->GQGetExpenses(f.fx.Trust->ID, names);
    EXPECT_EQ(names.Count(), k.listed ? 1 : 0);
    if (k.listed && names.Count() == 1) {
      EXPECT_EQ(names.Strings(0), "Policy/Premiums");
    }
  }
}

}  // namespace
}  // namespace zqtest
