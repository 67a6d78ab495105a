// Partnership interests, the estate and its intestacy shares, small personal and tax items, tax
// shelters, donated shares and the general expense lists.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "foundation/ZQFnParty_Corp.h"
#include "items/loans/ZQFnEstate.h"
#include "items/loans/ZQFnLSExp.h"
#include "items/loans/ZQFnPartnership.h"
#include "items/loans/ZQFnPersonalItems.h"
#include "items/loans/ZQFnResidences.h"
#include "items/loans/ZQFnTaxShelter.h"
#include "model/ZQFnCurrent.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"
#include "tests/common/ChartFixture.h"
#include "tests/common/PlanFixture.h"

namespace {

using namespace zq;
namespace per = zqtest::personal;

// Builds a plan for one test: the fixture's model and people, plus the personal chart entries and
// helpers that create items, persons and pays. Each Household has its own model, so cases that
// loop over a table build a new one when edits must not carry over.
class Household {
public:
  // The entries go into the chart in the constructor because Make looks items up by entry ID, so
  // they must exist before the first call.
  explicit Household(TProduct product = PROD_KX) : fx(product) { zqtest::AddPersonalEntries(*fx.Chart); }

  // Runs the item from 1 January of FirstYear to 31 December of LastYear and gives it one child
  // for each child entry of its own entry, with the same dates. Grandchildren are not created. If
  // the item is not a T, the expectation fails and null is returned.
  template <class T>
  T* Make(std::int32_t EntryID, int FirstYear, int LastYear, TFinItem* Parent = nullptr) {
    TFinItem* item = fx.NewItem(EntryID, Parent);
    item->SetdtStart(EncodeDate(FirstYear, 1, 1));
    item->SetdtEnd(EncodeDate(LastYear, 12, 31));
    // The children are created and loaded before the item's own AfterLoaded, so that call finds
    // them in place, for instance to link members such as Income or Expense.
    for (const auto& ce : item->Entry()->Children) {
      TFinItem* c = fx.NewItem(ce.get(), item);
      c->SetdtStart(item->dtStart());
      c->SetdtEnd(item->dtEnd());
      c->AfterLoaded();
    }
    item->AfterLoaded();
    auto* t = ItemAs<T>(item);
    EXPECT_NE(t, nullptr);
    return t;
  }
  // Birth and death both fall on 1 June of the given years. The fields are written directly, not
  // through setters, and the model keeps the person; the caller gets a plain pointer to use while
  // the Household lives.
  TParticipant* Person(std::int32_t ID, std::uint8_t Status, std::uint8_t Rel, int Born, int Dies) {
    auto p = std::make_unique<TParticipant>();
    p->ID = ID;
    p->UID = std::uint32_t(7000 + ID);
    p->fStatus = Status;
    p->fRelStatus = Rel;
    p->fFirstName = "P" + std::to_string(ID);
    p->fBirthday = EncodeDate(Born, 6, 1);
    p->LifeExp = EncodeDate(Dies, 6, 1);
    // Taken before the move, since p is empty afterwards.
    TParticipant* raw = p.get();
    fx.Model->Participants.Add(std::move(p));
    return raw;
  }
  // The NomVal of the year's pay; kNone without one.
  static constexpr double kNone = -999999;
  // A missing item and a missing pay both read as kNone, which keeps "no pay" apart from a pay of
  // 0.
  static double Nom(const TFinItem* item, int year) {
    const TPay* p = item ? item->PayByYear(year) : nullptr;
    return p ? p->NomVal() : kNone;
  }

  zqtest::PlanFixture fx;
};

// ---- partnership interests ----

TEST(Partnership, ResultSplitsIntoProfitsAndLossesNettedByTheRecordedAmount) {
  constexpr double kNone = Household::kNone;
  // In the PROD_RJ cases the recorded 3000 is netted from the result: 10000 leaves 7000 and -10000
  // leaves -7000, added as a second field. The expense side carries that loss as a positive 7000.
  // For PROD_GQ the pay's own fields stay empty and the expense gets the loss of 500 in its second
  // field; for PROD_KX the fields pass over unchanged.
  struct Case {
    TProduct product;
    double result;
    const char* props;
    const char* ownProps;
    double income, expense;
    const char* expenseProps;
  } cases[] = {
      {PROD_RJ, 10000, "3000", "3000,7000", 10000, kNone, ""},
      {PROD_RJ, -10000, "3000", "3000,-7000", kNone, 10000, "3000,7000"},
      {PROD_GQ, -500, "", "", kNone, 500, ",500"},
      {PROD_KX, -500, "x", "x", kNone, 500, "x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.result);
    Household h(c.product);
    auto* p = h.Make<TPartnership>(per::kPartnership, 2024, 2030);
    TPay* pay = h.fx.AddPay(p, 2026, c.result, {{h.fx.Paul, 100}});
    pay->SetProps(c.props);
    // FinishEdit reads the fields set just above and writes the result by its sign: a profit to
    // Income, a loss as a positive amount to Expense. The other side then has no pay for the year.
    p->FinishEdit();
    EXPECT_EQ(pay->Props(), c.ownProps);
    EXPECT_EQ(Household::Nom(p->Income, 2026), c.income);
    EXPECT_EQ(Household::Nom(p->Expense, 2026), c.expense);
    // kNone is negative, so this skips the profit case, where PayByYear would return null and
    // could not be dereferenced.
    if (c.expense > 0) { EXPECT_EQ(p->Expense->PayByYear(2026)->Props(), c.expenseProps); }
  }
}

TEST(Partnership, CapitalContributionGivesOneIncomePay) {
  Household h;
  auto* cap = h.Make<TPartnershipAddCapital>(per::kAddCapital, 2024, 2030);
  cap->ItemOwners = std::make_unique<TItemOwners>();
  cap->ItemOwners->AddShare(h.fx.Paul, 100);
  // The amount alone is not enough: AddDate is still 0, so there is no year to put a pay in.
  cap->AddProceeds = 2500;
  cap->NotifyEdit();
  EXPECT_EQ(cap->Income->Pays()->Count(), 0);  // dated 0: nothing
  cap->AddDate = EncodeDate(2024, 3, 5);
  cap->NotifyEdit();
  // The date in the name is day first: 5 March 2024 reads 05/03/2024.
  EXPECT_EQ(cap->FName, "Add Capital 05/03/2024");
  EXPECT_EQ(Household::Nom(cap->Income, 2024), 2500);
  // The share comes from the item's owners, because the test never adds a pay of its own.
  EXPECT_EQ(cap->Income->PayByYear(2024)->ShareVal(h.fx.Paul), 100);
  // The settings come back as written; a damaged date reads as none.
  cap->SpecProps().SetValue("AddDate", "1e300");
  // 1e300 parses as a number but lies far outside the range of dates, so the date falls back to 0.
  // The amount beside it is not lost with it.
  cap->DecodeSpecProps();
  EXPECT_EQ(cap->AddDate, 0);
  EXPECT_EQ(cap->AddProceeds, 2500);
}

TEST(Partnership, PaymentOfTheYearFollowsItsInputKind) {
  // With 800 available, a manual or inflated amount is capped: 1000 becomes 800, while 600 stays.
  // The percent kind takes 25% of 800, which is 200, whatever was entered. CDivINP_ALL takes the
  // full 800 even where 5 was entered, and CDivINP_DCLR keeps its 1000 although that exceeds 800.
  struct Case {
    TCDivInpType type;
    double pcnt, entered, result;
  } cases[] = {
      {CDivINP_MAN, 0, 1000, 800},  {CDivINP_MAN, 0, 600, 600}, {CDivINP_INFL, 0, 1000, 800},
      {CDivINP_PCNT, 25, 1000, 200}, {CDivINP_ALL, 0, 5, 800},   {CDivINP_DCLR, 0, 1000, 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.type));
    Household h;
    auto* paid = h.Make<TPartnershipPaid>(per::kPartnershipPaid, 2024, 2030);
    paid->InpType = c.type;
    paid->InpPcnt = c.pcnt;
    h.fx.AddPay(paid, 2026, c.entered, {{h.fx.Paul, 100}});
    paid->AdjustForYear(2026, 800);
    EXPECT_DOUBLE_EQ(Household::Nom(paid, 2026), c.result);
  }
  Household h;
  auto* paid = h.Make<TPartnershipPaid>(per::kPartnershipPaid, 2024, 2030);
  paid->SpecProps().SetValue("InpType", "99");
  paid->DecodeSpecProps();
  EXPECT_EQ(paid->InpType, CDivINP_ALL);  // out of range: the default
}

// ---- estate ----

class Intestacy : public ::testing::Test {
protected:
  // Paul dies in 2060; Mary is his spouse, Kid and two more children inherit.
  Intestacy() {
    h.fx.Paul->SetTaxStatus(1);
    h.fx.Mary->SetTaxStatus(1);
    // Together with Kid these make three children, the number behind the child shares expected
    // below.
    h.Person(10, 2, 4, 2012, 2090);
    h.Person(11, 2, 4, 2014, 2090);
    estate = h.Make<TEstate>(per::kEstate, 2024, 2060);
    auto rec = std::make_unique<TBenef>();
    rec->Participant = h.fx.Paul;
    // release() hands the record over to the estate's list, so the fixture must not delete it.
    estate->Benefs()->Add(rec.release());
  }
  // One record from 2024 is enough for a death in 2060, as a province holds until a later record
  // replaces it.
  void LivesIn(std::int32_t Province) { h.fx.Model->Residences->Add(h.fx.Paul->ID, 2024, Province); }
  // Reads record 0, which is Paul's because the constructor adds it to a new estate.
  double Share(const TParticipant* p) { return estate->Benefs()->Get(0)->ShareVal(p); }

  Household h;
  TEstate* estate = nullptr;
};

TEST_F(Intestacy, SpouseAndChildrenShareByProvince) {
  // The shares follow from three children. Where the spouse takes a third, the other 66.67 gives
  // each child 22.22; where the spouse takes half, each child gets 16.67; with no spouse's share
  // each gets 33.33.
  struct Case {
    std::int32_t province;
    std::uint8_t status;
    double spouse, child;
  } cases[] = {
      {892, 1, 33.33, 22.22},  // Ontario
      {886, 1, 50, 16.67},     // British Columbia
      {887, 1, 50, 16.67},     // Manitoba
      {892, 2, 0, 33.33},      // a common-law partner inherits nothing in Ontario
      {885, 2, 33.33, 22.22},  // but does in Alberta
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.province);
    // A second record for the same person and year is ignored, so without this the Ontario record
    // of the first case would decide the later ones too.
    h.fx.Model->Residences->Clear();
    LivesIn(c.province);
    h.fx.Paul->SetTaxStatus(c.status);
    h.fx.Mary->SetTaxStatus(c.status);
    estate->CreateIntestateBenefs();
    // Two-decimal shares do not add up exactly: 33.33 + 3 * 22.22 is 99.99 and 50 + 3 * 16.67 is
    // 100.01. The tolerance of 0.011 leaves room for one share to absorb that cent, while the sum
    // must still be 100.
    EXPECT_NEAR(Share(h.fx.Mary), c.spouse, 0.011);
    EXPECT_NEAR(Share(h.fx.Kid), c.child, 0.011);
    EXPECT_NEAR(estate->Benefs()->Get(0)->Sum(), 100, 1e-9);
  }
}

TEST_F(Intestacy, SpouseDyingFirstAndNobodyToInherit) {
  LivesIn(892);
  // Mary now dies ten years before Paul, so she drops out although her status and province would
  // give her a share, and the three children split the whole.
  h.fx.Mary->LifeExp = EncodeDate(2050, 1, 1);
  estate->CreateIntestateBenefs();
  EXPECT_EQ(Share(h.fx.Mary), 0);
  EXPECT_NEAR(Share(h.fx.Kid), 33.33, 0.011);
  // Without spouse and children the estate goes to participant 1.
  Household lone;
  // With status 5 Mary no longer counts as a spouse, and relation 0 below takes Kid out of the
  // children.
  lone.fx.Mary->SetTaxStatus(5);
  lone.fx.Kid->SetRelStatus(0);
  auto* e = lone.Make<TEstate>(per::kEstate, 2024, 2060);
  auto rec = std::make_unique<TBenef>();
  rec->Participant = lone.fx.Paul;
  e->Benefs()->Add(rec.release());
  e->CreateIntestateBenefs();
  EXPECT_EQ(e->Benefs()->Get(0)->ShareVal(lone.fx.NonParty), 100);
  EXPECT_TRUE(TEstate::SpouseEstateRights(5615, 2));
  // The status decides as well as the province: 885 gives a status 2 partner a share in the table
  // above but refuses status 3.
  EXPECT_FALSE(TEstate::SpouseEstateRights(885, 3));
}

TEST_F(Intestacy, SpecialAmountsComeAYearBeforeForLivingBeneficiaries) {
  // The amounts are entered for 2061, the year after the estate ends, so the child item has to
  // reach past 2060 to hold them.
  estate->SpecAmountBenefs->SetdtEnd(EncodeDate(2065, 12, 31));
  TPay* p = h.fx.AddPay(estate->SpecAmountBenefs, 2061, 10000, {{h.fx.Kid, 50}, {h.fx.Mary, 50}});
  h.fx.Mary->LifeExp = EncodeDate(2055, 1, 1);
  estate->SpecProps().SetValue("WILL", "1");
  estate->SaveSpecAmounts();
  EXPECT_TRUE(p->Enabled());
  // Mary's half of the 10000 is dropped because she dies in 2055, which leaves Kid's 5000. It is
  // written to 2060, a year before the entered pay.
  EXPECT_NEAR(Household::Nom(estate->SpecAmounts, 2060), 5000, 1e-6);
  // Without a will the entered pay is kept but disabled, and the amounts derived from it are
  // removed.
  estate->SpecProps().SetValue("WILL", "0");
  estate->SaveSpecAmounts();
  EXPECT_FALSE(p->Enabled());
  EXPECT_EQ(estate->SpecAmounts->Pays()->Count(), 0);
  // The active beneficiaries are read as under a will, and the setting comes back.
  estate->BenefsAct();
  EXPECT_EQ(estate->SpecProps().Values("WILL"), "0");
}

// ---- small personal and tax items ----

TEST(PersonalItems, ScholarshipOfAChildIsTheChildsIncome) {
  // The amount is rounded to whole units, 2500.4 to 2500. A child's goes into the second field,
  // leaving the first empty; an adult's goes into the first.
  struct Case {
    bool child;
    const char* props;
  } cases[] = {{true, ",2500"}, {false, "2500"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.props);
    Household h;
    auto* s = h.Make<TScholarship>(per::kScholarship, 2024, 2024);
    TParticipant* owner = c.child ? h.fx.Kid : h.fx.Paul;
    TSharesList owners;
    owners.AddShare(owner, 100);
    s->AfterNewCreated(&owners);
    h.fx.AddPay(s, 2024, 2500.4, {{owner, 100}});
    s->FinishEdit();
    EXPECT_EQ(s->PayByYear(2024)->Props(), c.props);
    // Checks both directions: the child must get exactly these accounts and the adult must not.
    EXPECT_EQ(s->Accounts() == "+CHINC:-3000,I,I_FM,I1_FM_ED", c.child);
  }
}

TEST(PersonalItems, AdoptionExpensesUpToTheLimitWhileTheChildIsUnder18) {
  Household h;
  auto* a = h.Make<TAdoptExp>(per::kAdoptExp, 2024, 2030);
  a->ItemOwners = std::make_unique<TItemOwners>();
  a->ItemOwners->AddShare(h.fx.Kid, 100);  // born 2010
  h.fx.AddPay(a, 2027, 25000, {{h.fx.Kid, 100}});
  // Kid turns 18 in 2028, so this year does not qualify. The old text is there to show that
  // FinishEdit empties the field and does not merely leave it unset.
  h.fx.AddPay(a, 2028, 25000, {{h.fx.Kid, 100}})->SetProps("old");
  a->FinishEdit();
  // The 25000 entered is cut to the year's limit, rounded to a whole amount; in 2027 the child is
  // still 17.
  EXPECT_EQ(a->PayByYear(2027)->Props(), FloatToStrDot(RoundToDecimals(a->AdoptionLimit(2027), 0)));
  EXPECT_GE(a->AdoptionLimit(2027), 19066);
  EXPECT_EQ(a->PayByYear(2028)->Props(), "");
}

TEST(PersonalItems, IncomeStopsOnTheBirthdayAndDeductionDefaults) {
  Household h;
  h.fx.Paul->SetBirthday(EncodeDate(1970, 5, 14));
  auto* q = h.Make<TQuitOnBirthday>(per::kQuitOnBirthday, 2024, 2031);
  h.fx.AddPay(q, 2024, 1000, {{h.fx.Paul, 100}});
  q->FinishEdit();
  // The end keeps its year and takes the day and month of the birthday: 31 December 2031 becomes
  // 14 May 2031.
  EXPECT_EQ(q->dtEnd(), EncodeDate(2031, 5, 14));

  auto* cnil = h.Make<TCNIL>(per::kCNIL, 2024, 2030);
  EXPECT_EQ(cnil->GetCGDedAvailable(2024), 1016836);
  EXPECT_EQ(cnil->GetCGDedAvailable(2026), h.fx.Model->TD_CG_MAX(2026));
  cnil->SpecProps().SetValue("TD_CG", "500000");
  EXPECT_EQ(cnil->GetCGDedAvailable(2024), 500000);
  // "nan" can pass as a number when parsed, yet it must not reach the calculation, so the default
  // for 2024 applies again.
  cnil->SpecProps().SetValue("TD_CG", "nan");
  EXPECT_EQ(cnil->GetCGDedAvailable(2024), 1016836);
}

TEST(PersonalItems, InternationalTaxesFollowInclusion) {
  Household h;
  auto* t = h.Make<TInternationalTaxes>(per::kIntlTaxes, 2024, 2030);
  h.fx.AddPay(t, 2024, 0, {{h.fx.Paul, 100}});
  t->ItemOwners = std::make_unique<TItemOwners>();
  t->ItemOwners->AddShare(h.fx.Paul, 100);
  TSharesList owners;
  owners.AddShare(h.fx.Paul, 100);
  t->AfterNewCreated(&owners);
  EXPECT_TRUE(h.fx.Paul->DoNotApplyIncomeTaxes);
  t->ApplyInternationalTaxes = true;
  t->SetisExclude(true);
  // Excluding the item clears both flags on the person but not the item's own settings, which is
  // how including it again can restore them.
  t->AfterIncludeExclude();
  EXPECT_FALSE(h.fx.Paul->DoNotApplyIncomeTaxes);
  EXPECT_FALSE(h.fx.Paul->ApplyInternationalTaxes);
  t->SetisExclude(false);
  t->AfterIncludeExclude();
  EXPECT_TRUE(h.fx.Paul->DoNotApplyIncomeTaxes);
  EXPECT_TRUE(h.fx.Paul->ApplyInternationalTaxes);
  t->EncodeSpecProps();
  // Both flags are cleared between encoding and decoding, so the check below passes just when the
  // values come back from the stored settings.
  t->DoNotApplyIncomeTaxes = t->ApplyInternationalTaxes = false;
  t->DecodeSpecProps();
  EXPECT_TRUE(t->DoNotApplyIncomeTaxes && t->ApplyInternationalTaxes);
}

TEST(PersonalItems, CorporateIncomeEndsWithTheWindUpAndGroupsFollowChildren) {
  Household h(PROD_RJ);
  h.fx.Corp->WindUp = true;
  h.fx.Corp->WindUpYear1 = 2027;
  auto* inc = h.Make<TIncomeExpenses>(per::kIncomeExpenses, 2024, 2035);
  inc->ItemOwners = std::make_unique<TItemOwners>();
  inc->ItemOwners->AddShare(h.fx.Corp, 100);
  inc->NotifyEdit();
  // The company's wind-up replaces the end of 2035 the item was made with.
  EXPECT_EQ(inc->dtEnd(), h.fx.Corp->WindUpLifeExp());

  auto* g = h.Make<TGroup>(per::kGroup, 2024, 2030);
  TFinItem* child = h.fx.NewItem(100, g);
  child->SetdtStart(EncodeDate(2025, 1, 1));
  child->SetdtEnd(EncodeDate(2033, 12, 31));
  // The group takes over the child's dates in both directions: its start moves in from 2024 to
  // 2025 and its end moves out from 2030 to 2033.
  g->AfterChildEdit(child);
  EXPECT_EQ(g->dtStart(), EncodeDate(2025, 1, 1));
  EXPECT_EQ(g->dtEnd(), EncodeDate(2033, 12, 31));
}

// ---- tax shelters and donated shares ----

TEST(TaxShelter, DisposalBaseAndGainByType) {
  // Both end years count as years of growth: 2021 to 2023 is three years, and 100000 * 1.05^3 is
  // 115762.5.
  EXPECT_DOUBLE_EQ(GrowByRate(2021, 2023, 100000, 0.05), 115762.5);
  // For type 0 the base equals deductions less cash, 45000 - 10000 = 35000. For type 1 it is the
  // price of 100000, and the gain is the growth above it. That growth of 24927.03 is less than the
  // 27628.16 of five full years at 5%, since the item runs from March 2020 to September 2024.
  struct Case {
    const char* type;
    int startMonth, startYear, endMonth, endYear;
    double buy, cash, ded, S, gain;
  } cases[] = {
      {"0", 1, 2020, 12, 2024, 50000, 10000, 45000, 35000, 35000},
      {"1", 3, 2020, 9, 2024, 100000, 0, 0, 100000, 24927.03},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    Household h;
    // Pins today's date so that the result does not depend on the day the test runs.
    TCurDateGuard date(static_cast<std::int32_t>(EncodeDate(2020, 1, 1)));
    auto* ts = h.Make<TTaxShelter>(per::kTaxShelter, c.startYear, c.endYear);
    ts->SetdtStart(EncodeDate(c.startYear, c.startMonth, 1));
    ts->SetdtEnd(EncodeDate(c.endYear, c.endMonth, 15));
    ts->SpecProps().SetValue("TYPE", c.type);
    ts->SpecProps().SetValue("RATE", "5");
    ts->SpecProps().SetValue("CASH", FloatToStrDot(c.cash));
    ts->BuySell->SpecProps().SetValue("BUY", FloatToStrDot(c.buy));
    // The deductions are spread over two children, one of them the last child of the list.
    h.fx.AddPay(ts->ShelterLossorDeduction, 2021, c.ded / 2, {{h.fx.Paul, 100}});
    ASSERT_EQ(ts->Children.Get(ts->Children.Count() - 1), ts->FeesDed);
    h.fx.AddPay(ts->FeesDed, 2022, c.ded / 2, {{h.fx.Paul, 100}});
    EXPECT_DOUBLE_EQ(ts->Deductions(c.endYear), c.ded);
    const double S = ts->DisposalBase(c.buy, c.cash, ts->Deductions(c.endYear));
    EXPECT_DOUBLE_EQ(S, c.S);
    // The test derives the gain itself: for type 0 the base is the gain, never below 0; otherwise
    // the gain is the grown price less the base.
    const double gain = std::string(c.type) == "0" ? std::max(0.0, S) : ts->GrownPrice(c.buy) - S;
    EXPECT_NEAR(gain, c.gain, 0.005);
  }
}

TEST(TaxShelter, TrustHasDeemedDispositionsEvery21Years) {
  Household h(PROD_GQ);
  h.fx.Trust->SetDeemDisp(EncodeDate(2031, 3, 1));
  auto* ts = h.Make<TTaxShelter>(per::kTaxShelter, 2024, 2060);
  ts->SpecProps().SetValue("TYPE", "0");
  ts->SpecProps().SetValue("SELL", "7000");
  // The trust must hold the shelter throughout, so each year of the item gets an ownership pay.
  for (int y = 2024; y <= 2060; ++y) h.fx.AddPay(ts->Ownership, y, 0, {{h.fx.Trust, 100}});
  ts->ItemOwners = std::make_unique<TItemOwners>();
  ts->ItemOwners->AddShare(h.fx.Trust, 100);
  ts->CalcDeemed();
  // The first falls in 2031, the next 21 years later in 2052; the third would be 2073, after the
  // end in 2060.
  ASSERT_EQ(ts->DeemedCG->Pays()->Count(), 2);
  EXPECT_EQ(ts->DeemedCG->Pays()->Get(0)->Year(), 2031);
  EXPECT_EQ(ts->DeemedCG->Pays()->Get(1)->Year(), 2052);
  EXPECT_EQ(ts->DeemedCG->Pays()->Get(1)->NomVal(), 7000);
  // A trust without a date has none.
  h.fx.Trust->SetDeemDisp(0);
  ts->CalcDeemed();
  EXPECT_EQ(ts->DeemedCG->Pays()->Count(), 0);
}

TEST(DonShares, GainAllocationAndClass) {
  Household h;
  auto* d = h.Make<TDonShares>(per::kDonShares, 2024, 2024);
  TPay* p = h.fx.AddPay(d, 2024, 10000, {{h.fx.Paul, 100}});
  p->SetProps("x,1000,4000,FUND:1,EQ:2");
  EXPECT_EQ(d->CalcCG(p, 8000), 4000);
  p->SetProps("x,6000,6000");
  EXPECT_EQ(d->CalcCG(p, 8000), 0);
  EXPECT_EQ(TDonShares::GetDtlAlloc(p), "");
  p->SetProps("a,b,c,d,e");
  // The allocation is everything from the fourth field on, which is why the three-field text above
  // gives an empty string.
  EXPECT_EQ(TDonShares::GetDtlAlloc(p), "d,e");
  std::int32_t cls = 0, sub = 0;
  d->GetClsSubCls(cls, sub);
  // Folds both results into one number: 21 stands for class 2 and subclass 1, and 32 below for
  // class 3 and subclass 2.
  EXPECT_EQ(cls * 10 + sub, 21);
  d->SpecProps().SetValue("FUND", "1");
  d->GetClsSubCls(cls, sub);
  EXPECT_EQ(cls * 10 + sub, 32);
  // The cost base child mirrors field 3; a donation outside an account keeps no expense.
  p->SetProps("x,1000,4000");
  // This pay exists to be removed: FinishEdit has to clear the expense, not just leave it empty.
  h.fx.AddPay(d->Expense, 2024, 5, {{h.fx.Paul, 100}});
  d->FinishEdit();
  EXPECT_EQ(Household::Nom(d->ACB, 2024), 4000);
  EXPECT_EQ(d->Expense->Pays()->Count(), 0);
}

// ---- general expense lists ----

TEST(GeneralExpenses, ComponentsByPercentAndSpendAllCashYears) {
  Household h;
  auto* ls = h.Make<TLSExp>(per::kLSExp, 2025, 2030);
  // Amounts are entered per month but the components are yearly: 5000 * 12 is 60000, of which 40%
  // is 24000 and 60% is 36000. The minus sign in "-40" marks the component that spends all cash
  // and does not change its amount.
  ls->SpecProps().SetValue("MONTHLY", "1");
  h.fx.AddPay(ls, 2025, 5000, {{h.fx.Paul, 100}})->SetProps("-40,60");
  h.fx.AddPay(ls, 2026, 5000, {{h.fx.Paul, 100}})->SetProps("-40,60");
  h.fx.AddPay(ls, 2027, 5000, {{h.fx.Paul, 100}})->SetProps("40,60");
  ls->FinishEdit();
  EXPECT_EQ(ls->Children.Get(0)->FName, "Food");  // "~" dropped
  EXPECT_EQ(ls->Children.Get(1)->FName, "Travel");
  EXPECT_DOUBLE_EQ(Household::Nom(ls->Children.Get(0), 2027), 24000);
  EXPECT_DOUBLE_EQ(Household::Nom(ls->Children.Get(1), 2027), 36000);
  EXPECT_DOUBLE_EQ(Household::Nom(ls->Children.Get(0), 2025), 24000);
  EXPECT_EQ(ls->AllCashPay(2025), ls->Children.Get(0)->PayByYear(2025));
  EXPECT_EQ(ls->AllCashPay(2027), nullptr);
  {
    TCurDateGuard date(static_cast<std::int32_t>(EncodeDate(2025, 1, 1)));
    EXPECT_EQ(ls->FirstDoNoSpendAllCashYear(), 2027);
    ls->PayByYear(2027)->SetProps("-40,60");
    // With 2027 marked as well, no recorded year lacks the mark, and the answer becomes 2030, the
    // last year of the list.
    EXPECT_EQ(ls->FirstDoNoSpendAllCashYear(), 2030);
  }
  // Switching converts the amounts already entered, so 5000 a month becomes 60000 a year, and
  // switching back restores 5000.
  ls->SetMonthly(0);
  EXPECT_DOUBLE_EQ(Household::Nom(ls, 2025), 60000);
  EXPECT_EQ(ls->SpecProps().Values("MONTHLY"), "0");
  ls->SetMonthly(1);
  EXPECT_DOUBLE_EQ(Household::Nom(ls, 2025), 5000);
}

TEST(GeneralExpenses, JointListCombinesAndPushesBackByShare) {
  Household h;
  auto* paul = h.Make<TLSExp>(per::kLSExp, 2025, 2060);
  auto* mary = h.Make<TLSExp>(per::kLSExp, 2025, 2060);
  for (auto [item, who, amount] : {std::tuple{paul, h.fx.Paul, 30000.0}, std::tuple{mary, h.fx.Mary, 20000.0}}) {
    item->ItemOwners = std::make_unique<TItemOwners>();
    item->ItemOwners->AddShare(who, 100);
    h.fx.AddPay(item, 2025, amount, {{who, 100}})->SetProps("50,50");
    h.fx.AddPay(item, 2061, amount, {{who, 100}})->SetProps("50,50");
  }
  auto* joint = h.Make<TJointLSExp>(per::kJointLSExp, 2025, 2060);
  // Collects the separate lists into the joint one: 30000 + 20000 gives 50000, shared 60 to 40.
  // The percentages of each person are kept side by side, separated by a semicolon in the order of
  // PPL.
  joint->AfterChildEdit(nullptr);
  EXPECT_EQ(joint->SpecProps().Values("PPL"), "2,3");
  const TPay* jp = joint->PayByYear(2025);
  ASSERT_NE(jp, nullptr);
  EXPECT_DOUBLE_EQ(jp->NomVal(), 50000);
  EXPECT_NEAR(jp->ShareVal(h.fx.Paul), 60, 1e-9);
  EXPECT_NEAR(jp->ShareVal(h.fx.Mary), 40, 1e-9);
  EXPECT_EQ(jp->Props(), "50,50;50,50");
  // Paul is gone after 2060: 2061 holds only Mary.
  ASSERT_NE(joint->PayByYear(2061), nullptr);
  EXPECT_DOUBLE_EQ(joint->PayByYear(2061)->NomVal(), 20000);
  EXPECT_EQ(joint->PayByYear(2061)->Find(h.fx.Paul), nullptr);

  // The new total is split by the existing shares: 60% of 60000 gives Paul 36000 and 40% gives
  // Mary 24000. Each list then recalculates its components, so Paul's 50% becomes 18000.
  joint->PayByYear(2025)->SetNomVal(60000);
  joint->NotifyEdit();
  EXPECT_DOUBLE_EQ(Household::Nom(paul, 2025), 36000);
  EXPECT_DOUBLE_EQ(Household::Nom(mary, 2025), 24000);
  EXPECT_DOUBLE_EQ(Household::Nom(paul->Children.Get(0), 2025), 18000);  // finished again
  // The joint list lasts as long as the survivor, so it moves from the end of 2060 to Mary's life
  // expectancy.
  EXPECT_EQ(joint->dtEnd(), h.fx.Mary->LifeExp);
}

}  // namespace

namespace {

TEST(TaxShelter, ProjectionWritesTheBaseTheFeesAndTheAccounts) {
  Household h;
  TCurDateGuard date(static_cast<std::int32_t>(EncodeDate(2020, 1, 1)));
  auto* ts = h.Make<TTaxShelter>(per::kTaxShelter, 2020, 2024);
  ts->SpecProps().SetValue("TYPE", "0");
  ts->SpecProps().SetValue("CASH", "10000");
  ts->SpecProps().SetValue("FEES", "250");
  ts->BuySell->SpecProps().SetValue("BUY", "50000");
  h.fx.AddPay(ts->Ownership, 2020, 0, {{h.fx.Paul, 100}});
  h.fx.AddPay(ts->BuySell, 2020, 50000, {{h.fx.Paul, 100}});
  h.fx.AddPay(ts->ShelterLossorDeduction, 2021, 45000, {{h.fx.Paul, 100}});
  ts->ApplyRate();
  // The projected price is deductions less cash, 45000 - 10000. The fee deduction of 250 that the
  // same call writes is not part of it.
  EXPECT_EQ(ts->SpecProps().Values("SELL"), "35000");
  EXPECT_EQ(ts->BuySell->SpecProps().Values("BUY"), "50000");  // put back after each projection
  EXPECT_EQ(Household::Nom(ts->Fees, 2020), 250);
  EXPECT_EQ(Household::Nom(ts->FeesDed, 2020), 250);
  EXPECT_NE(ts->ShelterLossorDeduction->Accounts().find("TAMTs8"), std::string::npos);
  EXPECT_EQ(ts->ShelterLossorDeduction->Accounts().find("TAMTs14"), std::string::npos);
}

}  // namespace

namespace {

TEST(GeneralExpenses, PersonsOfTheJointListKeepTheirPositions) {
  Household h;
  auto* mary = h.Make<TLSExp>(per::kLSExp, 2025, 2060);
  mary->ItemOwners = std::make_unique<TItemOwners>();
  mary->ItemOwners->AddShare(h.fx.Mary, 100);
  auto* joint = h.Make<TJointLSExp>(per::kJointLSExp, 2025, 2060);
  // 99 matches no participant. It and Paul's missing list must leave null entries, because persons
  // and items are matched by index and dropping one would pair Mary with the wrong list.
  joint->SpecProps().SetValue("PPL", "2,99,3");
  std::vector<TParticipant*> persons;
  std::vector<TFinItem*> items;
  joint->ListPersLS(&persons, &items);
  ASSERT_EQ(persons.size(), 3u);
  EXPECT_EQ(persons[0], h.fx.Paul);
  EXPECT_EQ(items[0], nullptr);  // Paul keeps no list of his own
  EXPECT_EQ(persons[1], nullptr);
  EXPECT_EQ(items[2], mary);
  // The list of persons may be left out. The count stays at 3 because the items are replaced, not
  // appended to those of the first call.
  joint->ListPersLS(nullptr, &items);
  EXPECT_EQ(items.size(), 3u);
}

TEST(PersonalItems, AdditionOwnershipEndsWithTheAsset) {
  Household h;
  zqtest::AddAssetEntries(*h.fx.Chart);
  TFinItem* home = h.fx.NewItem(1);
  home->SetdtStart(EncodeDate(2024, 1, 1));
  home->SetdtEnd(EncodeDate(2030, 12, 31));
  // Must come before Make, which creates children from the entry's child entries; otherwise the
  // addition would have no child 0.
  h.fx.AddEntry(96481, 0, 2, FP_ALL, h.fx.Entry(per::kAddition));  // its ownership child
  auto* add = h.Make<TAddition>(per::kAddition, 2024, 2040, home);
  ASSERT_NE(add, nullptr);
  TFinItem* ownership = add->Children.Get(0);
  add->Ownership = ownership;
  add->AfterNewCreated(nullptr);
  // The addition itself runs to 2040, but its ownership is cut to the end of the home it belongs
  // to.
  EXPECT_EQ(ownership->dtEnd(), EncodeDate(2030, 12, 31));
  add->SpecProps().SetValue("AdditionLimit", "x");
  add->DecodeSpecProps();
  // Text that is not a number falls back to the default of 100.
  EXPECT_EQ(add->AdditionLimit, 100);
}

}  // namespace

namespace {

// Without a will an edit of the estate itself fills the heirs and stores them.
TEST_F(Intestacy, EditWithoutAWillStoresTheIntestateHeirs) {
  LivesIn(892);
  estate->SpecProps().SetValue("WILL", "0");
  estate->AfterChildEdit(nullptr);
  const std::string stored = estate->SpecProps().Values("Benef");
  EXPECT_FALSE(stored.empty());
  TBenefList read;
  // Parses the stored text into a separate list, so the check covers what was saved and not the
  // estate's list in memory. The parsed records have to be released with ClearBenefs.
  TFinItem::StrToBenefsX(h.fx.Model->Participants, stored, read);
  ASSERT_GE(read.Count(), 1);
  EXPECT_NEAR(read.Get(0)->ShareVal(h.fx.Mary), 33.33, 0.011);
  TFinItem::ClearBenefs(&read);
  EXPECT_EQ(estate->Ownership, estate);
}

// A partner without a right to inherit is listed at a share of 0 and keeps it: with nobody else
// to inherit, the estate goes to participant 1.
TEST(IntestateHeirs, APartnerWithoutARightToInheritGetsNothing) {
  // Both statuses are tried in Ontario, where neither gives the partner a right to inherit.
  for (std::uint8_t status : {2, 3}) {
    SCOPED_TRACE(int(status));
    Household h;
    h.fx.Kid->SetRelStatus(0);  // no children
    h.fx.Paul->SetTaxStatus(status);
    h.fx.Mary->SetTaxStatus(status);
    h.fx.Model->Residences->Add(h.fx.Paul->ID, 2024, 892);  // Ontario
    auto* e = h.Make<TEstate>(per::kEstate, 2024, 2060);
    auto rec = std::make_unique<TBenef>();
    rec->Participant = h.fx.Paul;
    e->Benefs()->Add(rec.release());
    e->SpecProps().SetValue("WILL", "0");
    e->AfterChildEdit(nullptr);
    TBenefList read;
    TFinItem::StrToBenefsX(h.fx.Model->Participants, e->SpecProps().Values("Benef"), read);
    ASSERT_GE(read.Count(), 1);
    // Mary's zero must survive the step that brings the sum to 100; the whole estate goes to
    // NonParty instead of being added to her share.
    EXPECT_DOUBLE_EQ(read.Get(0)->ShareVal(h.fx.Mary), 0);
    EXPECT_DOUBLE_EQ(read.Get(0)->ShareVal(h.fx.NonParty), 100);
    EXPECT_NEAR(read.Get(0)->Sum(), 100, 1e-9);
    TFinItem::ClearBenefs(&read);
  }
}

}  // namespace
