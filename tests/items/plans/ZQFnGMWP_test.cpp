// The guaranteed minimum withdrawal product: read-only income while it holds nothing, the income
// years the user may edit, monthly income, the market value floor and capped withdrawals, the
// estate's lent children, the successors and the transfer into their products, and the account's
// totals and deposit limit over its products.
#include <gtest/gtest.h>

#include <stdexcept>

#include "foundation/ZQFnDecl.h"
#include "items/core/ZQFnItemClasses.h"
#include "items/plans/ZQFnGMWP.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"
#include "tests/items/plans/AccountTestUtil.h"

namespace {

using namespace zq;
using zqtest::LoadedAccount;
using zqtest::PlanFixture;

class GMWP : public ::testing::Test {
protected:
  // The chart needs these entries before Product can create an item from entry 2250.
  GMWP() { zqtest::AddProjectedAccountEntries(*fx.Chart); }

  // A product owned by Paul with an ownership and market-value pay for each year from First to
  // Last (a bank allocation paying Rate), running to Paul's death.
  TGMWP* Product(int First, int Last, const char* Ref = "5|0||0", TFinItem* Parent = nullptr) {
    TFinItem* item = fx.NewItem(2250, Parent);
    item->ItemOwners = std::make_unique<TItemOwners>();
    item->ItemOwners->AddShare(fx.Paul, 2);
    const TEntry* e = item->Entry();
    for (int i = 0; i < e->Children.Count(); ++i) {
      // The children are built from the chart entry and share the product's years. Those of class
      // -12 and -3 get a zero pay per year, and the allocation text goes on the -3 pays.
      TFinItem* c = fx.NewItem(e->Children.Get(i), item);
      c->fdtStart = EncodeDate(First, 1, 1);
      c->fdtEnd = EncodeDate(Last, 12, 31);
      const std::int32_t cls = e->Children.Get(i)->ItemClassNo;
      if (cls == -12 || cls == -3)
        for (int y = First; y <= Last; ++y) fx.AddPay(c, y, 0, {{fx.Paul, 100}})->SetProps(cls == -3 ? Ref : "");
    }
    item->fdtStart = EncodeDate(First, 1, 1);
    item->fdtEnd = EncodeDate(Last, 12, 31);
    // These calls come after the children exist; the tests then reach them through the product's
    // members, such as Deposits and MarketValue.
    item->DecodeSpecProps();
    item->AfterLoaded();
    auto* g = ItemAs<TGMWP>(item);
    g->CURHOLD = Ref;
    return g;
  }
  // The pay is used without a null check, so the year must lie within the product's First to Last.
  static double Market(TGMWP* g, int y) { return g->MarketValue->PayByYear(y)->NomVal(); }

  PlanFixture fx;  // today is 1 January 2024; Paul dies in 2060
};

TEST_F(GMWP, RegistryRowsAndRoles) {
  EXPECT_EQ(ItemClassRow(168), TGMWP::ClassInfo());
  EXPECT_EQ(ItemClassRow(172), TGMWPDeposits::ClassInfo());
  TGMWP* g = Product(2025, 2026);
  // The cast gives the braced list a single element type; Deposits has a class of its own, and the
  // list could not be deduced from mixed pointer types.
  for (TFinItem* role : {static_cast<TFinItem*>(g->Deposits), g->GrossIncome, g->CalcGrossIncome, g->MarketValue,
                         g->AdditionalWithdrawal, g->BenefitGuarantee, g->Interest, g->CG, g->DivIncome,
                         g->Income, g->TaxableIncome, g->Ownership, g->LumpSumm, g->TransIn, g->ACB})
    EXPECT_NE(role, nullptr);
  // The product reports its market value item as its ownership, not the child held in Ownership.
  EXPECT_EQ(g->GetOwnership(), g->MarketValue);
  EXPECT_TRUE(g->Deposits->CustomDetails());
}

TEST_F(GMWP, WithoutDepositsOrValueTheIncomeIsReadOnly) {
  TGMWP* g = Product(2025, 2027);
  g->ApplyRate();
  for (TFinItem* c : {g->GrossIncome, g->Income, g->BenefitGuarantee})
    EXPECT_EQ(c->SpecProps().Values("READONLY"), "1") << c->FName;
  // One deposit is enough to lift the read-only setting, but it takes another projection to do so.
  fx.AddPay(g->Deposits, 2025, 1000, {{fx.Paul, 100}});
  g->ApplyRate();
  for (TFinItem* c : {g->GrossIncome, g->Income, g->BenefitGuarantee})
    EXPECT_EQ(c->SpecProps().Values("READONLY"), "") << c->FName;
}

TEST_F(GMWP, TheIncomeYearsTheUserMayEdit) {
  // Nodes are given as offsets from 2025. With a period of 3 the eight years keep 0, 3 and 6, and
  // the last year, 7, stays a node although it is off the step. Periods 0 and 1 both leave every
  // year editable.
  struct Case {
    int period;
    std::vector<int> nodes;
  } cases[] = {{0, {0, 1, 2, 3, 4, 5, 6, 7}}, {1, {0, 1, 2, 3, 4, 5, 6, 7}}, {3, {0, 3, 6, 7}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.period);
    TGMWP* g = Product(2025, 2032);
    fx.AddPay(g->Deposits, 2025, 1000, {{fx.Paul, 100}});
    for (int y = 2025; y <= 2032; ++y) fx.AddPay(g->GrossIncome, y, 10, {{fx.Paul, 100}});
    g->IncomeErasePeriod = c.period;
    g->ApplyRate();
    std::vector<int> nodes;
    for (int n = 0; n < 8; ++n)
      if (g->GrossIncome->PayByYear(2025 + n)->Node()) nodes.push_back(n);
    EXPECT_EQ(nodes, c.nodes);
  }
}

TEST_F(GMWP, TheYearsReturnsOnTheValueAndTheDeposit) {
  // The last field of the allocation text is the rate, here 4 percent. A July deposit earns for 6
  // of 12 months: 100,000 * 2 % = 2,000. The next year earns 4 % on 102,000, which is 4,080.
  TGMWP* g = Product(2025, 2026, "5|0||4");
  fx.AddPay(g->Deposits, 2025, 100000, {{fx.Paul, 100}})->SetProps("7");  // deposited in July
  g->ApplyRate();
  EXPECT_NEAR(Market(g, 2025), 100000 * (1 + 0.04 * 6 / 12), 1e-6);
  EXPECT_NEAR(g->Interest->PayByYear(2025)->NomVal(), 2000, 1e-6);
  EXPECT_DOUBLE_EQ(g->Interest->PayByYear(2025)->ShareVal(fx.Paul), 100);
  EXPECT_NEAR(Market(g, 2026), 102000 * 1.04, 1e-6);
  EXPECT_NEAR(g->Interest->PayByYear(2026)->NomVal(), 4080, 1e-6);
  // A second run gives the same.
  g->ApplyRate();
  EXPECT_NEAR(Market(g, 2026), 102000 * 1.04, 1e-6);
}

TEST_F(GMWP, MonthlyIncomeFromAnAprilDeposit) {
  // The default allocation pays no return, so the income alone moves the value. April to December
  // is 9 months, so 9,000 of the 12,000 is taken in 2025 and the full amount in 2026, leaving
  // 79,000.
  TGMWP* g = Product(2025, 2026);
  fx.AddPay(g->Deposits, 2025, 100000, {{fx.Paul, 100}})->SetProps("4");
  fx.AddPay(g->GrossIncome, 2025, 12000, {{fx.Paul, 100}});
  fx.AddPay(g->GrossIncome, 2026, 12000, {{fx.Paul, 100}});
  g->IsMonthlyIncome = true;
  g->ApplyRate();
  EXPECT_NEAR(Market(g, 2025), 100000 - 9000, 1e-6) << "9/12 of the income in the first year";
  EXPECT_NEAR(Market(g, 2026), 91000 - 12000, 1e-6);
  EXPECT_EQ(g->CalcGrossIncome->FPay, FP_DIV);
  // The monthly income starts with the month of the deposit, not with the product's own start in
  // January.
  EXPECT_EQ(g->CalcGrossIncome->dtStart(), EncodeDate(2025, 4, 1));
}

TEST_F(GMWP, TheMarketValueNeverGoesBelowZeroAndWithdrawalsAreCut) {
  TGMWP* g = Product(2025, 2027);
  fx.AddPay(g->Deposits, 2025, 10000, {{fx.Paul, 100}});
  // Traced by year: 10,000 - 4,000 leaves 6,000 in 2025. In 2026 the income comes first and leaves
  // 2,000, so the extra 50,000 is cut to that and the value ends at 0. In 2027 the income of 4,000
  // is still paid from an empty product.
  for (int y = 2025; y <= 2027; ++y) fx.AddPay(g->GrossIncome, y, 4000, {{fx.Paul, 100}});
  TPay* extra = fx.AddPay(g->AdditionalWithdrawal, 2026, 50000, {{fx.Paul, 100}});
  g->ApplyRate();
  EXPECT_NEAR(Market(g, 2025), 6000, 1e-6);
  // The cut is written into the entered pay itself, not just into the projected value.
  EXPECT_NEAR(extra->NomVal(), 2000, 1e-6) << "cut to what is left after the income";
  EXPECT_DOUBLE_EQ(Market(g, 2026), 0);
  EXPECT_DOUBLE_EQ(Market(g, 2027), 0);
  EXPECT_DOUBLE_EQ(g->CalcGrossIncome->PayByYear(2027)->NomVal(), 4000) << "the income goes on";
  EXPECT_DOUBLE_EQ(g->Ownership->PayByYear(2025)->NomVal(), 6000);
}

TEST_F(GMWP, TheEstateGivesTheLentChildrenBackWhenItFails) {
  TGMWP* g = Product(2059, 2060);
  // A snapshot of the children in their order, so the comparison below also notices one that came
  // back in another place.
  std::vector<TFinItem*> before(g->Children.begin(), g->Children.end());
  // Reading the value of the death year's ownership pay fails.
  g->Ownership->PayByYear(2060)->SetValRatedHandler([](bool, TPay*) -> double {
    throw std::runtime_error("no value");
  });
  // The exception must reach the caller, so the children have to be handed back while it unwinds
  // as well as on a normal return.
  EXPECT_THROW(g->CalcEstate(false), std::runtime_error);
  std::vector<TFinItem*> after(g->Children.begin(), g->Children.end());
  EXPECT_EQ(after, before);
  for (TFinItem* c : after) EXPECT_EQ(c->Parent(), g);
  EXPECT_NE(g->Ownership, nullptr);
}

// Successors: Kid stands in for Paul's successor, Mary receives for a successor who cannot.
class GMWPSuccessors : public GMWP {
protected:
  std::string Successor(TParty* P, const std::string& Props) {
    // The properties are fields parted by stars. After an empty first field come the type, then an
    // entry number, then an ID: of the replacing participant in "*3**ID", of the target product in
    // "*2*2250*ID".
    TSharesList s;
    s.AddShare(P, 100)->Props = Props;
    return s.GetAsString();
  }
};

TEST_F(GMWPSuccessors, AMinorLumpSumSuccessorIsReplacedByTheNamedParticipant) {
  struct Case {
    int age;
    TParty* expected;
    const char* type;
  } cases[] = {{17, nullptr, "3"}, {18, nullptr, "0"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.age);
    TGMWP* g = Product(2025, 2027);
    // The birthday is counted back from Paul's death, so the age is the one Kid reaches on that
    // very day. At 17 Mary receives and type 3 stays; at exactly 18 Kid receives himself and the
    // type becomes 0.
    fx.Kid->fBirthday = IncYear(fx.Paul->LifeExp, -c.age);
    g->SpecProps().SetValue("SUCCPPL", Successor(fx.Kid, "*3**" + std::to_string(fx.Mary->ID)));
    g->SuccPplToBenef();
    TBenefList* b = g->Ownership->Benefs();
    ASSERT_NE(b, nullptr);
    ASSERT_GE(b->Count(), 1);
    const TBenef* r = b->Get(0);
    EXPECT_EQ(r->Participant, fx.Paul);
    ASSERT_EQ(r->Count(), 1);
    EXPECT_EQ(r->Get(0)->Party, c.age < 18 ? static_cast<TParty*>(fx.Mary) : fx.Kid);
    EXPECT_EQ(GetNthToken(r->Get(0)->Props, "*", 2), c.type);
    // The market value item carries the same beneficiaries as the ownership, so the two must be
    // updated together.
    EXPECT_EQ(g->MarketValue->SpecProps().Values("Benef"), g->Ownership->SpecProps().Values("Benef"));
  }
}

TEST_F(GMWPSuccessors, ALumpSumAtDeathUnlessTheProductGoesToParticipantOne) {
  for (bool toFirst : {false, true}) {
    SCOPED_TRACE(toFirst);
    // The product ends in 2060, the year Paul dies, so the death falls inside the projection.
    TGMWP* g = Product(2059, 2060);
    fx.AddPay(g->Deposits, 2059, 10000, {{fx.Paul, 100}});
    fx.AddPay(g->BenefitGuarantee, 2060, 25000, {{fx.Paul, 100}});
    g->SpecProps().SetValue("SUCCPPL", Successor(fx.Mary, "*0"));
    if (toFirst) g->SpecProps().SetValue("TC_CH", "1");
    g->ApplyRate();
    // Summed over all years, so that a payment booked in an unexpected year would show as well.
    double paid = 0;
    for (const TPay* p : *g->LumpSumm->Pays()) paid += p->NomVal();
    // The larger of the last year's value (10,000) and its guarantee passes the year after;
    // nothing is paid when the product goes to participant 1.
    EXPECT_DOUBLE_EQ(paid, toFirst ? 0 : 25000);
    if (!toFirst) { EXPECT_DOUBLE_EQ(g->LumpSumm->PayByYear(2061)->PartyNomVal(fx.Mary->ID), 25000); }
    const TBenef* r = g->Ownership->Benefs()->Get(0);
    ASSERT_EQ(r->Count(), 1);
    // With TC_CH set to 1, participant 1 takes the place of the named successor, Mary.
    EXPECT_EQ(r->Get(0)->Party->ID, toFirst ? 1 : fx.Mary->ID);
  }
}

TEST_F(GMWPSuccessors, TwoProductsTransferringIntoEachOtherStop) {
  TGMWP* a = Product(2059, 2060);
  TGMWP* b = Product(2059, 2060);
  // Product makes Paul the owner, so the owners are replaced to leave one product with each
  // spouse.
  b->ItemOwners->Clear();
  b->ItemOwners->AddShare(fx.Mary, 2);
  a->ItemOwners->Clear();
  a->ItemOwners->AddShare(fx.Paul, 2);
  fx.AddPay(a->Deposits, 2059, 10000, {{fx.Paul, 100}});
  fx.AddPay(b->Deposits, 2059, 10000, {{fx.Paul, 100}});
  for (TGMWP* g : {a, b}) g->SpecProps().SetValue("TransEntries", "2250");
  // Product a names Mary but no target, so the projection has to find her product. Product b
  // points straight back at a, which closes the circle that must not run forever.
  a->SpecProps().SetValue("SUCCPPL", Successor(fx.Mary, "*2"));
  b->SpecProps().SetValue("SUCCPPL", Successor(fx.Mary, "*2*2250*" + std::to_string(a->ItemID())));
  a->ApplyRate();
  // The transfer flag has to be down again afterwards, or it would still mark a transfer as
  // running.
  EXPECT_FALSE(fx.Model->DoingGMWPTransfer.Act);
  // The link to Mary's product was found and written back.
  EXPECT_EQ(a->SpecProps().Values("SUCCPPL").find("*2*2250*" + std::to_string(b->ItemID())) != std::string::npos,
            true);
  const TPay* in = b->TransIn->PayByYear(2061);
  ASSERT_NE(in, nullptr);
  EXPECT_NEAR(in->NomVal(), 10000, 1e-6);
  // A search from position 0 that returns 0 means "starts with". The line is keyed by the giving
  // product, which is what lets a later projection replace it.
  EXPECT_EQ(in->Props().rfind(a->TransKey() + "=10000", 0), 0u);
  // Projecting again replaces the line instead of adding to it.
  a->ApplyRate();
  EXPECT_NEAR(b->TransIn->PayByYear(2061)->NomVal(), 10000, 1e-6);
  // New successors take the product's lines back out of every transfer item.
  a->SetSuccPpl(Successor(fx.Mary, "*0"), nullptr);
  // The pay itself is gone, not just emptied, once its one transfer line has been removed.
  EXPECT_EQ(b->TransIn->PayByYear(2061), nullptr);
}

TEST_F(GMWP, TheAccountSeesItsProductsAsTotalsAndLimitsTheirDeposits) {
  TPortfolio* acc = LoadedAccount(fx, 2240, fx.Paul, {2025});
  TGMWP* first = Product(2025, 2026, "5|0||0", acc);
  TGMWP* second = Product(2025, 2026, "5|0||0", acc);
  fx.AddPay(first->Deposits, 2025, 6000, {{fx.Paul, 100}});
  fx.AddPay(second->Deposits, 2025, 5000, {{fx.Paul, 100}});
  // The pay in 2030 lies outside the products' years and serves as a marker: a projection clears
  // it, so its presence tells whether a product was projected again.
  for (TGMWP* g : {first, second}) fx.AddPay(g->Interest, 2030, 1);  // cleared by a projection
  EXPECT_DOUBLE_EQ(acc->GMWPDeposits(2025, -1), 11000);
  // The limit is used up in product order: the first keeps its 6,000 and the second is cut from
  // 5,000 to the remaining 2,000.
  acc->AdjustGMWPDeposits(2025, -1, 8000);
  EXPECT_DOUBLE_EQ(first->Deposits->PayByYear(2025)->Val(), 6000);
  EXPECT_NEAR(second->Deposits->PayByYear(2025)->Val(), 2000, 1);
  EXPECT_NE(first->Interest->PayByYear(2030), nullptr) << "unchanged: not projected again";
  EXPECT_EQ(second->Interest->PayByYear(2030), nullptr) << "cut: projected again";
  acc->RecalcGMWPs();
  EXPECT_NEAR(acc->GMWPMarketValue(2025), 8000, 1);
  // The second product has no current value set and adds nothing to the total.
  first->MarketValue->SpecProps().SetValue("CurVal", "1500");
  EXPECT_DOUBLE_EQ(acc->GMWBCurrentValue(), 1500);
  // An excluded product drops out of the deposit total, which leaves the first one's 6,000.
  second->SetisExclude(true);
  EXPECT_DOUBLE_EQ(acc->GMWPDeposits(2025, -1), 6000);
}

TEST_F(GMWP, TheIncomeChildIsNamedInTheLanguage) {
  TGMWP* g = Product(2025, 2026);
  g->Income->SpecProps().SetValue("Taxable", "1");
  g->SetIncomeName();
  EXPECT_EQ(g->Income->FName, "Taxable Income");
  // The language is a global, so the destructor puts it back when the block ends; otherwise later
  // tests would run in French.
  struct French {
    French() { IsFrenchLanguage = true; }
    ~French() { IsFrenchLanguage = false; }
  };
  {
    French on;
    g->Income->SpecProps().SetValue("Taxable", "0");
    g->SetIncomeName();
  }
  // Read after the language is back to English: the name is stored text from the last
  // SetIncomeName call and does not follow the language by itself.
  EXPECT_EQ(g->Income->FName, "Revenu non imposable");
}

}  // namespace
