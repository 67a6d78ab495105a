// Spousal and student loans and loans to beneficiaries.
#include <gtest/gtest.h>

#include <string>

#include "foundation/QvUtils.h"
#include "items/core/ZQFnPay.h"
#include "items/more/ZQFnFamilyLoans.h"
#include "model/ZQFnModelData.h"
#include "tests/items/loans/LoanFixture.h"

namespace {

using namespace zq;
namespace ci = zqtest::corpint;
using zqtest::LoanTerms;

// Loans within a family are built with fixed terms and Paul as owner, then run through CalcAll.
// That call settles the dates first by the life of the other party or by the disbursement, and the
// yearly pays of interest, ownership, prepayments and deductions have to agree with them. The
// spousal tests also check the issuer's mirrored pays. The rest of the checks cover the settings,
// where damaged or missing texts must fall back to a usable value.
class FamilyLoansTest : public zqtest::LoanTest {
protected:
  FamilyLoansTest() { zqtest::AddCorpInterestEntries(*fx.Chart); }

  template <class T>
  T* Loan(std::int32_t EntryID, TDateTime Start, TDateTime End, double Amount = 50000) {
    T* l = NewLoan<T>(LoanTerms(Amount, Start, 20, 5, RepayBLND), End, EntryID);
    l->ItemOwners = std::make_unique<TItemOwners>();
    // Paul owns every loan made here, which makes Mary the issuer of the spousal ones.
    l->ItemOwners->AddShare(fx.Paul, 2);
    return l;
  }
  static std::int32_t LastYear(const TFinItem* c) {
    // A child without pays gives 0, which passes a test for an upper limit but fails one for an
    // exact year.
    std::int32_t y = 0;
    for (const TPay* p : *c->Pays()) y = std::max(y, p->Year());
    return y;
  }
};

TEST_F(FamilyLoansTest, ALoanOwnedByAPrincipalIsIssuedByTheOtherPrincipal) {
  auto* l = Loan<TSpousalMortgage>(ci::kSpousal, EncodeDate(2025, 1, 1), EncodeDate(2045, 12, 31));
  // Another participant, no issuer, an unknown ID and the owner himself are all replaced by Mary.
  // GetIssuer also stores the corrected ID, so it changes the loan it is asked about.
  for (std::int32_t held : {fx.Kid->ID, -1, 999, fx.Paul->ID}) {
    l->IssuerID = held;
    EXPECT_EQ(l->GetIssuer(), fx.Mary) << held;
    EXPECT_EQ(l->IssuerID, fx.Mary->ID) << held;
  }
  // Owned by a participant who is not a principal, the named issuer stands.
  l->ItemOwners = std::make_unique<TItemOwners>();
  l->ItemOwners->AddShare(fx.Kid, 2);
  l->IssuerID = fx.Paul->ID;
  EXPECT_EQ(l->GetIssuer(), fx.Paul);
  l->EncodeSpecProps();
  EXPECT_EQ(l->SpecProps().Values("IssuerID"), std::to_string(fx.Paul->ID));
  l->SpecProps().SetValue("IssuerID", "junk");
  l->DecodeSpecProps();
  // Unreadable text gives -1, the value for no issuer, and not 0.
  EXPECT_EQ(l->IssuerID, -1);
  l->AfterNewCreated(nullptr);
  EXPECT_TRUE(l->RepayTypes.Contains(RepayINT));
}

TEST_F(FamilyLoansTest, ASpousalLoanEndsAtTheIssuersDeathAndMayBeForgiven) {
  // Mary's life ends in the middle of 2040, more than five years before the loan would, so the end
  // date moves to that day.
  fx.Mary->LifeExp = EncodeDate(2040, 6, 30);
  // The loan is built anew for each setting: an empty text leaves the debt standing, 1 forgives
  // it.
  for (const char* forgive : {"", "1"}) {
    SCOPED_TRACE(forgive);
    auto* l = Loan<TSpousalMortgage>(ci::kSpousal, EncodeDate(2025, 1, 1), EncodeDate(2045, 12, 31));
    ASSERT_NE(l->IssuerInterest, nullptr);
    ASSERT_NE(l->IssuerObligation, nullptr);
    ASSERT_NE(l->IssuerPrepayments, nullptr);
    l->SpecProps().SetValue("ForgiveOnDeath", forgive);
    // The prepayments lie on both sides of the limit: forgiveness drops the one in the year of
    // death and keeps 2039.
    for (int y : {2039, 2040}) fx.AddPay(l->Prepayments, y, 1000, {{fx.Paul, 100}});
    fx.AddPay(l->PaidByEstate, 2040, 500, {{fx.Paul, 100}});
    l->CalcAll();
    EXPECT_EQ(l->dtEnd(), fx.Mary->LifeExp);
    ASSERT_NE(l->Ownership->PayByYear(2040), nullptr);
    if (*forgive) {
      for (TFinItem* c : {l->Interest, l->Expense, l->Ownership}) EXPECT_EQ(LastYear(c), 2040) << c->Name();
      EXPECT_EQ(LastYear(l->Prepayments), 2039);
      // The year of death keeps its ownership pay, with nothing owed in it.
      EXPECT_EQ(l->Ownership->PayByYear(2040)->NomVal(), 0);
      EXPECT_EQ(l->PaidByEstate->Pays()->Count(), 0);
    } else {
      EXPECT_GT(l->Ownership->PayByYear(2039)->NomVal(), 0);
      EXPECT_NE(l->Prepayments->PayByYear(2040), nullptr);
    }
    // The issuer's children mirror the loan's, paid by the issuer alone.
    ASSERT_EQ(l->IssuerObligation->Pays()->Count(), l->Ownership->Pays()->Count());
    ASSERT_EQ(l->IssuerInterest->Pays()->Count(), l->Interest->Pays()->Count());
    ASSERT_EQ(l->IssuerPrepayments->Pays()->Count(), l->Prepayments->Pays()->Count());
    // Any year before the death would do. Paul owns the loan, yet the mirrored pay must name Mary
    // alone, with the full share and the same amount.
    const TPay* mirror = l->IssuerObligation->PayByYear(2030);
    ASSERT_NE(mirror, nullptr);
    ASSERT_EQ(mirror->Count(), 1);
    EXPECT_EQ(mirror->Get(0)->Party, fx.Mary);
    EXPECT_EQ(mirror->Get(0)->Share, 100);
    EXPECT_EQ(mirror->NomVal(), l->Ownership->PayByYear(2030)->NomVal());
    // A second run rebuilds the same mirrors.
    l->CalcAll();
    EXPECT_EQ(l->IssuerObligation->Pays()->Count(), l->Ownership->Pays()->Count());
  }
}

TEST_F(FamilyLoansTest, AnIssuerWithoutALifeExpectancyAfterTheStartLeavesTheDates) {
  // A life expectancy of 0 is not set, and one in June 2024 lies before the loan's start in 2025.
  // Cutting the loan there would put its end before its start, so both leave the dates alone.
  for (TDateTime le : {0.0, EncodeDate(2024, 6, 1)}) {
    fx.Mary->LifeExp = le;
    auto* l = Loan<TSpousalMortgage>(ci::kSpousal, EncodeDate(2025, 1, 1), EncodeDate(2045, 12, 31));
    l->CalcAll();
    EXPECT_EQ(l->dtEnd(), EncodeDate(2045, 12, 31)) << le;
    EXPECT_EQ(l->GetLoanProps()->LoanStart, EncodeDate(2025, 1, 1)) << le;
  }
}

TEST_F(FamilyLoansTest, ALoanToABeneficiaryIsForgivenOnlyWhenAsked) {
  fx.Kid->LifeExp = EncodeDate(2035, 6, 30);
  for (const char* forgive : {"", "0", "1"}) {
    SCOPED_TRACE(forgive);
    auto* l = Loan<TLoanToBenef>(ci::kLoanToBenef, EncodeDate(2025, 1, 1), EncodeDate(2045, 12, 31));
    l->BeneficiaryID = fx.Kid->ID;
    l->SpecProps().SetValue("ForgiveOnDeath", forgive);
    // This prepayment comes three years after Kid's death, so it shows whether later pays were
    // removed.
    fx.AddPay(l->Prepayments, 2038, 1000, {{fx.Paul, 100}});
    l->CalcAll();
    // Only 1 forgives the loan; 0 counts the same as an empty text.
    const bool forgiven = std::string(forgive) == "1";
    for (TFinItem* c : {l->Interest, l->Expense, l->Ownership, l->Prepayments})
      EXPECT_EQ(LastYear(c) <= 2035, forgiven) << c->Name() << " " << LastYear(c);
  }
  // The beneficiary's key comes before the mortgage's.
  auto* l = Loan<TLoanToBenef>(ci::kLoanToBenef, EncodeDate(2025, 1, 1), EncodeDate(2045, 12, 31));
  l->BeneficiaryID = fx.Kid->ID;
  l->SpecProps().Clear();
  l->EncodeSpecProps();
  ASSERT_GT(l->SpecProps().Count(), 1);
  EXPECT_EQ(l->SpecProps().Names(0), "BeneficiaryID");
  // The field is emptied so that its value afterwards can only come from the encoded text.
  l->BeneficiaryID = 0;
  l->DecodeSpecProps();
  EXPECT_EQ(l->BeneficiaryID, fx.Kid->ID);
}

TEST_F(FamilyLoansTest, AStudentLoansInterestIsDeductibleForTenYearsOfRepayment) {
  auto* l = Loan<TStudentMortgage>(ci::kStudent, EncodeDate(2030, 1, 1), EncodeDate(2049, 12, 31), 40000);
  ASSERT_NE(l->TaxDeductLoan, nullptr);
  // The money is paid out in 2026 but repayment starts in 2030, so the years 2026 to 2029 carry
  // the debt without any repayment.
  l->dtPurchase = EncodeDate(2026, 9, 1);
  fx.AddPay(l->Income, 2030, 40000, {{fx.Paul, 100}});
  l->CalcAll();
  // Ten years counted from the start of repayment, not from the disbursement: 2030 to 2039.
  for (int y = 2030; y <= 2039; ++y) {
    ASSERT_NE(l->TaxDeductLoan->PayByYear(y), nullptr) << y;
    EXPECT_EQ(l->TaxDeductLoan->PayByYear(y)->NomVal(), l->Interest->PayByYear(y)->NomVal()) << y;
  }
  EXPECT_EQ(l->TaxDeductLoan->PayByYear(2040), nullptr);
  // Interest is still paid in 2040, so the missing deduction comes from the ten-year limit and not
  // from the end of the loan.
  ASSERT_NE(l->Interest->PayByYear(2040), nullptr);
  // The proceeds come on the disbursement, and the whole amount is owed until the repayment.
  ASSERT_EQ(l->Income->Pays()->Count(), 1);
  EXPECT_EQ(l->Income->Pays()->Get(0)->Year(), 2026);
  EXPECT_EQ(l->Income->Pays()->Get(0)->NomVal(), 40000);
  EXPECT_EQ(l->Income->dtStart(), l->dtPurchase);
  for (int y = 2026; y <= 2029; ++y) {
    ASSERT_NE(l->Ownership->PayByYear(y), nullptr) << y;
    EXPECT_EQ(l->Ownership->PayByYear(y)->NomVal(), 40000) << y;
  }
  EXPECT_EQ(l->Ownership->PayByYear(2025), nullptr);
}

TEST_F(FamilyLoansTest, AStudentLoanDisbursedLastYearIsOwedInFull) {
  auto* l = Loan<TStudentMortgage>(ci::kStudent, EncodeDate(2025, 1, 1), EncodeDate(2040, 12, 31), 30000);
  l->dtPurchase = EncodeDate(2023, 9, 1);
  fx.AddPay(l->Income, 2025, 30000, {{fx.Paul, 100}});
  l->CalcAll();
  // The disbursement of 2023 is already past, so the whole amount is a present liability although
  // repayment starts only in 2025.
  EXPECT_EQ(l->CurLiab, 30000);
  EXPECT_EQ(l->Income->Pays()->Get(0)->Year(), 2023);
  EXPECT_EQ(l->Income->Pays()->Get(0)->NomVal(), 0);  // received before today
}

TEST_F(FamilyLoansTest, TheDisbursementDateReadsAsTheStartWhenMissingOrDamaged) {
  auto* l = Loan<TStudentMortgage>(ci::kStudent, EncodeDate(2025, 1, 1), EncodeDate(2040, 12, 31));
  // Besides missing and unreadable texts, the list has numbers that parse but lie far outside the
  // range of dates. All of them give the loan's start.
  for (const char* text : {"", "junk", "1e300", "-1e9", "nan"}) {
    l->SpecProps().SetValue("PURDATE", text);
    l->DecodeSpecProps();
    EXPECT_EQ(l->dtPurchase, l->dtStart()) << text;
  }
  // The half day is noon, and it shows that the fraction survives being written and read.
  l->dtPurchase = EncodeDate(2024, 9, 1) + 0.5;
  l->EncodeSpecProps();
  EXPECT_EQ(l->SpecProps().Values("PURDATE"), FloatToStrDot(l->dtPurchase));
  // Set to 0 so that decoding has to restore the date from the text.
  l->dtPurchase = 0;
  l->DecodeSpecProps();
  EXPECT_EQ(l->dtPurchase, EncodeDate(2024, 9, 1) + 0.5);
  // An earlier start takes the disbursement with it.
  l->ShiftDate(EncodeDate(2024, 1, 1), l->dtEnd(), nullptr, false);
  // The disbursement of September 2024 would fall after the new start of January 2024, so it moves
  // to that start.
  EXPECT_EQ(l->dtPurchase, EncodeDate(2024, 1, 1));
  l->AfterNewCreated(nullptr);
  EXPECT_EQ(l->dtPurchase, l->dtStart());
}

}  // namespace
