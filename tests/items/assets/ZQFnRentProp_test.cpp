/*
 * Projects rental buildings and checks where their income, interest and gains end up when the
 * owner, the use or the disposition changes. The tests set properties, dates and payments on a
 * rental first, and those that look at projected amounts then call ApplyRate and read the child
 * items it fills. A conversion date splits the life in two: rent and deductible interest stop the
 * day before it. Each case builds its own fixture, because a projection leaves its results in the
 * items.
 */
#include <gtest/gtest.h>

#include "foundation/ZQFnParty_Corp.h"
#include "items/assets/ZQFnRentProp.h"
#include "items/core/ZQFnPayRoutines.h"
#include "tests/items/assets/BldLndFixture.h"

namespace {

using namespace zq;
using zqtest::BldLndFixture;

// A plain substring search, enough here because none of the account codes looked for is contained
// in another.
bool Has(const TFinItem* c, const char* acc) { return c->Accounts().find(acc) != std::string::npos; }

TEST(RentalProperty, TheCorporateRentalIncomePostsByTheCorporationsSize) {
  struct Case {
    int RelStatus, Employees;
    const char* Account;
  };
  // The first two rows differ only in the employees, 5 against 6, which fixes the limit between
  // the two accounts. The third has fewer employees than either but another status, and that
  // status leads to a different account.
  for (const Case& c : {Case{150, 5, "B125s8141"}, Case{150, 6, "T125s8239"}, Case{160, 3, "T125s8234"}}) {
    SCOPED_TRACE(c.Account);
    BldLndFixture f(PROD_RJ);
    zqtest::AddBldLndEntry(*f.Chart, 1080, 24);
    f.Corp->fRelStatus = std::uint8_t(c.RelStatus);
    f.Corp->SetNumEmpl(c.Employees);
    auto* r = ItemAs<TRentProp>(f.NewBuilding(f.Entry(1080), EncodeDate(2020, 1, 1), 2040, 500000, {{f.Corp, 100}}));
    ASSERT_NE(r, nullptr);
    r->ItemOwners = std::make_unique<TItemOwners>();
    r->ItemOwners->AddShare(f.Corp, 2);
    f.AddPay(r->GrossIncome, 2025, 10000, {{f.Corp, 100}});
    r->ApplyRate();
    // All three accounts are looked for in each row, so the income must carry the expected one and
    // neither of the others.
    for (const char* acc : {"B125s8141", "T125s8239", "T125s8234"})
      EXPECT_EQ(Has(r->TotalIncome, acc), std::string(acc) == c.Account) << acc;
  }
}

TEST(RentalProperty, AConversionDateOutsideItsLifeKeepsTheRentOverTheWholeLife) {
  // One date lies before the life of 2020 to 2040, one after it and one within it; only the last
  // may shorten the rent.
  for (TDateTime at : {EncodeDate(2018, 5, 1), EncodeDate(2045, 5, 1), EncodeDate(2030, 5, 1)}) {
    BldLndFixture f;
    auto* r = ItemAs<TRentProp>(f.NewBuilding(2020, 2040, 500000, {{f.Paul, 100}}));
    ASSERT_NE(r, nullptr);
    r->SetConversionDate(at);
    r->ApplyRate();
    const bool inside = YearOf(at) == 2030;
    EXPECT_DOUBLE_EQ(r->GrossIncome->dtStart(), r->dtStart());
    // The conversion day itself is no longer rented: a change on 1 May 2030 ends the rent on 30
    // April 2030.
    EXPECT_DOUBLE_EQ(r->GrossIncome->dtEnd(), inside ? EncodeDate(2030, 4, 30) : r->dtEnd());
  }
}

TEST(RentalProperty, TheChangeOfUseRealisesTheGainUnlessTheClassIsZero) {
  // The empty string stands for a rental whose Class is left unset, which is expected to act like
  // class 1.
  for (const char* cls : {"0", "1", ""}) {
    SCOPED_TRACE(cls);
    BldLndFixture f;
    auto* r = ItemAs<TRentProp>(f.NewBuilding(2020, 2040, 500000, {{f.Paul, 100}}));
    if (*cls) r->SpecProps().SetValue("Class", cls);
    r->SetConversionDate(EncodeDate(2030, 5, 1));
    const char* want = std::string(cls) == "0" ? "0" : "1";
    // ApplyRate is not called here, so the flag has to be in place on the rental, its land and its
    // building once the conversion date is set. Class is therefore given before the date.
    EXPECT_EQ(r->SpecProps().Values("PayCGConv"), want);
    EXPECT_EQ(r->Land->SpecProps().Values("PayCGConv"), want);
    EXPECT_EQ(r->Building->SpecProps().Values("PayCGConv"), want);
    EXPECT_DOUBLE_EQ(r->Building->ConversionDate(), EncodeDate(2030, 5, 1));
  }
}

}  // namespace

namespace {

using namespace zq;
using zqtest::BldLndFixture;

// A missing payment and a party that is not among its payers both count as a share of 0, so a year
// without rent fails the expectation instead of dereferencing null.
double ShareOf(const TPay* p, const TParty* who) {
  const TPayer* e = p ? p->Find(who) : nullptr;
  return e ? e->Share : 0;
}

TEST(RentalProperty, AfterAGiftTheRentGoesToTheReceiverFromTheGiftDate) {
  BldLndFixture f;
  auto* r = ItemAs<TRentProp>(f.NewBuilding(2020, 2040, 500000, {{f.Paul, 100}}));
  // The rent is entered as Paul's for all 21 years, so any share the receiver holds afterwards
  // comes from the projection of the gift.
  for (int y = 2020; y <= 2040; ++y) f.AddPay(r->GrossIncome, y, 12000, {{f.Paul, 100}});
  TBenef gift;
  gift.DspType = DSPGIVE;
  gift.DspParty = f.Kid;
  gift.SetDspDate(EncodeDate(2030, 7, 1));
  r->EncodeDisp(&gift, -1, 0);
  r->ApplyRate();
  EXPECT_DOUBLE_EQ(ShareOf(r->GrossIncome->PayByYear(2029), f.Paul), 100);
  EXPECT_DOUBLE_EQ(ShareOf(r->GrossIncome->PayByYear(2031), f.Kid), 100);
  // The gift falls on 1 July, inside the payment year, so both parties must hold a part of 2030.
  // The exact proportion is not fixed here.
  const TPay* split = r->GrossIncome->PayByYear(2030);
  EXPECT_GT(ShareOf(split, f.Paul), 0);
  EXPECT_GT(ShareOf(split, f.Kid), 0);
}

TEST(RentalProperty, TheChangeOfUseRealisesTheLandsGainOnlyWhenItsClassIsNotZero) {
  for (const char* cls : {"1", "0"}) {
    SCOPED_TRACE(cls);
    BldLndFixture f;
    auto* r = ItemAs<TRentProp>(f.NewBuilding(2020, 2040, 500000, {{f.Paul, 100}}));
    r->SpecProps().SetValue("CostBP", "40");
    r->SpecProps().SetValue("Class", cls);
    for (int y = 2020; y <= 2040; ++y) f.AddPay(r->Rate, y, 5, {{f.Paul, 100}});
    r->SetConversionDate(EncodeDate(2030, 5, 1));
    r->ApplyRate();
    // The land's conversion value is recorded for both classes; only the gain realised from it
    // depends on the class.
    EXPECT_FALSE(r->Land->Ownership->SpecProps().Values("CONVERTASSETVAL").empty());
    const double gain = ItemPayNomValByYear(r->CG, 2030);
    if (std::string(cls) == "1")
      EXPECT_GT(gain, 0);
    else
      EXPECT_DOUBLE_EQ(gain, 0);
  }
}

// A mortgage of the rental split at the change of use: its rental part carries the interest of
// the months before it, and that is the interest the rental deducts in the conversion year.
TEST(RentalProperty, InTheConversionYearASplitMortgageDeductsTheRentalPartsInterest) {
  BldLndFixture f;
  auto* r = ItemAs<TRentProp>(f.NewBuilding(2020, 2040, 500000, {{f.Paul, 100}}));
  TMortgage* loan = f.LoanOn(r);
  for (int y = 2028; y <= 2032; ++y) f.AddPay(loan->Interest, y, 1200, {{f.Paul, 100}});
  for (int y = 2028; y <= 2032; ++y) loan->Interest->PayByYear(y)->SetProps("1200");
  // The part is tied to the interest by RPConvItemID, which holds the entry ID of the interest and
  // not that of the part. The new entry's own ID is set 50 above it to keep the two distinct.
  zq::TEntry* partEntry = f.AddEntry(loan->Interest->oEntry->EntryID + 50, 0, 2, FP_DIV, loan->oEntry);
  TFinItem* rentalPart = f.NewItem(partEntry, loan);
  rentalPart->SpecProps().SetValue("RPConvItemID", std::to_string(loan->Interest->oEntry->EntryID));
  rentalPart->SpecProps().SetValue("RP", "1");
  r->SetConversionDate(EncodeDate(2030, 5, 1));
  r->ApplyRate();
  EXPECT_DOUBLE_EQ(rentalPart->dtEnd(), EncodeDate(2030, 4, 30));
  // Without this check, a missing payment in the part could go unnoticed in the comparison of the
  // conversion year below.
  ASSERT_NE(rentalPart->PayByYear(2030), nullptr);
  EXPECT_EQ(rentalPart->PayByYear(2031), nullptr);
  EXPECT_DOUBLE_EQ(r->GetFinDeductInterestForYear(loan->Interest, 2030), ItemPayValByYear(rentalPart, 2030));
  // Before the conversion year the whole 1,200 is deducted, although the part exists.
  EXPECT_DOUBLE_EQ(r->GetFinDeductInterestForYear(loan->Interest, 2029), 1200);
  // Without a conversion date the part holds nothing.
  r->SetConversionDate(0);
  // The part still holds the payments of the last projection, so clearing the date shows only
  // after projecting again.
  r->ApplyRate();
  EXPECT_TRUE(rentalPart->Pays()->Empty());
}

// A rental that becomes a residence on 1 September 2030 deducts the interest of its eight rented
// months of that year, two thirds of the year's 2,400, whether or not the mortgage's interest
// entry and the rental part's entry prorate by months.
TEST(RentalProperty, InTheConversionYearTheRentedMonthsInterestIsDeductedWhateverTheProration) {
  struct Case {
    const char* name;
    TFPay interest, part;
  } cases[] = {{"both prorate", FP_DIV, FP_DIV},
               {"neither prorates", FP_ALL, FP_ALL},
               {"only the part prorates", FP_ALL, FP_DIV},
               {"only the interest prorates", FP_DIV, FP_ALL}};
  double income = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BldLndFixture f;
    auto* r = ItemAs<TRentProp>(f.NewBuilding(2020, 2040, 500000, {{f.Paul, 100}}));
    TMortgage* loan = f.LoanOn(r);
    // The proration is changed on the entry itself, before the payments are added and projected.
    loan->Interest->oEntry->FPay = c.interest;
    for (int y = 2028; y <= 2032; ++y) f.AddPay(loan->Interest, y, 2400, {{f.Paul, 100}});
    for (int y = 2028; y <= 2032; ++y) loan->Interest->PayByYear(y)->SetProps("2400");
    zq::TEntry* partEntry = f.AddEntry(loan->Interest->oEntry->EntryID + 50, 0, 2, c.part, loan->oEntry);
    TFinItem* rentalPart = f.NewItem(partEntry, loan);
    rentalPart->SpecProps().SetValue("RPConvItemID", std::to_string(loan->Interest->oEntry->EntryID));
    rentalPart->SpecProps().SetValue("RP", "1");
    r->SetConversionDate(EncodeDate(2030, 9, 1));
    r->ApplyRate();
    // Eight of twelve months: 2,400 * 8 / 12 = 1,600.
    EXPECT_NEAR(r->GetFinDeductInterestForYear(loan->Interest, 2030), 1600, 1e-6);
    EXPECT_DOUBLE_EQ(r->GetFinDeductInterestForYear(loan->Interest, 2029), 2400);
    // Projected again (its yearly income reads the parts as the last projection split them), the
    // rental's taxable income of the conversion year is the same in every case.
    r->ApplyRate();
    const double taxable = ItemPayNomValByYear(r->TotalIncome, 2030);
    // The rental has no rent, so its deductions make the income negative. This also keeps the
    // cases from agreeing merely because all of them give 0.
    EXPECT_LT(taxable, 0);
    // The first case has nothing to be compared with. The address test finds it only because c is
    // a reference into the array; a copy would be compared with the initial 0.
    if (&c != cases) {
      EXPECT_NEAR(taxable, income, 1e-6);
    }
    income = taxable;
  }
}

// A rental that becomes a residence on 1 September 2030, financed by a mortgage paying 2,400 of
// interest a year, with or without a rental part split off the mortgage's interest at the change
// of use (the part holds the eight rented months' 1,600). Its taxable income deducts the
// interest of the rented months once in the conversion year, on the first projection after the
// date is set as on the second, the whole interest before, and nothing after: the financing is a
// residence's then.
TEST(RentalProperty, TheChangeOfUseDeductsTheRentedMonthsInterestOnceAndNothingAfter) {
  struct Row {
    std::int32_t Year;
    double Taxable;
  };
  // No rent is entered, so the taxable income is the deducted interest with its sign turned: 2,400
  // for a full year, 2,400 * 8 / 12 = 1,600 for January to August 2030.
  const Row rows[] = {{2029, -2400}, {2030, -1600}, {2031, 0}, {2032, 0}};
  for (bool split : {true, false}) {
    SCOPED_TRACE(split ? "with a rental part" : "without a part");
    BldLndFixture f;
    auto* r = ItemAs<TRentProp>(f.NewBuilding(2020, 2040, 500000, {{f.Paul, 100}}));
    TMortgage* loan = f.LoanOn(r);
    for (int y = 2028; y <= 2032; ++y) f.AddPay(loan->Interest, y, 2400, {{f.Paul, 100}});
    for (int y = 2028; y <= 2032; ++y) loan->Interest->PayByYear(y)->SetProps("2400");
    TFinItem* rentalPart = nullptr;
    if (split) {
      zq::TEntry* partEntry = f.AddEntry(loan->Interest->oEntry->EntryID + 50, 0, 2, FP_DIV, loan->oEntry);
      rentalPart = f.NewItem(partEntry, loan);
      rentalPart->SpecProps().SetValue("RPConvItemID", std::to_string(loan->Interest->oEntry->EntryID));
      rentalPart->SpecProps().SetValue("RP", "1");
    }
    r->SetConversionDate(EncodeDate(2030, 9, 1));
    // The second pass starts from parts already split by the first, where an interest deducted
    // both through the part and directly would show as a larger loss.
    for (int pass : {1, 2}) {
      SCOPED_TRACE(pass);
      r->ApplyRate();
      if (rentalPart) {
        EXPECT_NEAR(ItemPayValByYear(rentalPart, 2030), 1600, 1e-6);
      }
      for (const Row& w : rows) EXPECT_NEAR(ItemPayNomValByYear(r->TotalIncome, w.Year), w.Taxable, 1e-6) << w.Year;
    }
  }
}

}  // namespace

namespace {

using namespace zq;
using zqtest::BldLndFixture;

TEST(RentalProperty, ATrustsRentalIncomeGoesToTheSettlorWhenTheTrustAllocatesIt) {
  for (bool allocates : {true, false}) {
    SCOPED_TRACE(allocates);
    BldLndFixture f(PROD_GQ);
    f.Trust->fTrClass = TRCLS_INTERVIVOSIRREVOCABLE;
    // Both trusts have the same class, so only the type decides whether the income is allocated.
    f.Trust->fTrType = allocates ? TRTYPE_JOINTSPOUSAL : TRTYPE_ALTEREGO;
    auto* r = ItemAs<TRentProp>(f.NewBuilding(2020, 2040, 500000, {{f.Trust, 100}}));
    r->ItemOwners = std::make_unique<TItemOwners>();
    r->ItemOwners->AddShare(f.Trust, 2);
    const std::string acc = "SETTLOR_OTHINC_" + std::to_string(r->GetPartyId());
    // The qualified name calls TFinItem's own version, bypassing any override, so the account is
    // on the total income before SetAccounts distributes it.
    r->TotalIncome->TFinItem::SetAccounts(acc);
    r->SetAccounts();
    // The account leaves the total income in both cases; it reappears on the net income only for
    // the joint spousal trust.
    EXPECT_EQ(r->TotalIncome->Accounts().find(acc), std::string::npos);
    EXPECT_EQ(r->NetIncome->Accounts().find(acc) != std::string::npos, allocates);
  }
}

}  // namespace

namespace {

using namespace zq;
using zqtest::BldLndFixture;

TEST(RentalProperty, ACorporationsTransferToAnIndividualIsRecordedAsTransferredOut) {
  // The sale is the counter-case: same rental, party and date, but nothing may be recorded as
  // transferred out.
  for (TDspType kind : {DSPTRANSIND, DSPSELL}) {
    SCOPED_TRACE(int(kind));
    BldLndFixture f(PROD_RJ);
    TEntry* rentalEntry = zqtest::AddBldLndEntry(*f.Chart, 1080, 24);
    TEntry* outEntry = f.AddEntry(1080 * 100 + 70, -77, 2, FP_ALL, rentalEntry);
    // The estimated sale children of the rental and its parts.
    std::int32_t id = 1080 * 100 + 71;
    // The rental, its entry 108001 and its entry 108002 get the children 108071, 108072 and
    // 108073. They are added before the building is made from the chart.
    for (TEntry* parent : {rentalEntry, f.Entry(1080 * 100 + 1), f.Entry(1080 * 100 + 2)})
      f.AddEntry(id++, 0, 2, FP_ALL, parent)->Accounts = "SLEST";
    auto* r = ItemAs<TRentProp>(f.NewBuilding(rentalEntry, EncodeDate(2020, 1, 1), 2040, 500000, {{f.Corp, 100}}));
    f.NewItem(outEntry, r);
    // Called once the transfer item exists under the rental; the asserts after it stop the test
    // before a null item is used.
    r->AfterLoaded();
    ASSERT_NE(r->SellEst(), nullptr);
    ASSERT_NE(r->TransOutToInd, nullptr);
    r->ItemOwners = std::make_unique<TItemOwners>();
    r->ItemOwners->AddShare(f.Corp, 2);
    TBenef d;
    d.DspType = kind;
    d.DspParty = f.Paul;
    d.SetDspDate(EncodeDate(2030, 6, 30));
    r->EncodeDisp(&d, -1, 0);
    r->ApplyRate();
    if (kind == DSPTRANSIND) {
      // Two empty lists would match trivially, so there must be an estimate first. The equal
      // counts then make the index valid in both lists.
      ASSERT_GT(r->SellEst()->Pays()->Count(), 0);
      ASSERT_EQ(r->TransOutToInd->Pays()->Count(), r->SellEst()->Pays()->Count());
      for (int i = 0; i < r->SellEst()->Pays()->Count(); ++i)
        EXPECT_DOUBLE_EQ(r->TransOutToInd->Pays()->Get(i)->NomVal(), r->SellEst()->Pays()->Get(i)->NomVal());
    } else {
      EXPECT_TRUE(r->TransOutToInd->Pays()->Empty());
    }
  }
}

}  // namespace
