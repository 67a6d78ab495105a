// The mortgage item's sets of terms and their text form, its settings and codes, its role
// children and the class functions of the payment arithmetic.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "items/core/ZQFnItemClasses.h"
#include "items/loans/ZQFnLoans.h"
#include "model/ZQFnModelData.h"
#include "tests/common/TestUtil.h"
#include "tests/items/loans/LoanFixture.h"

namespace {

using namespace zq;
using zqtest::LoanTerms;
namespace loans = zqtest::loans;

// Checks how the mortgage item stores and restores its settings, how it binds its child items, and
// how its payment formulas behave. Settings travel from the item's fields through EncodeSpecProps
// into named text values, and DecodeSpecProps rebuilds the fields from them, so many tests go
// through both and compare. Other tests put damaged or extreme values in and require the item to
// keep calculating. One test saves a plan to disk and loads it into a second model. The arithmetic
// tests at the end call class functions of TMortgage and need no item.
class LoanSettings : public zqtest::LoanTest {};

TEST_F(LoanSettings, TheFamilyClassesComeFromTheRegistry) {
  struct Case {
    std::int32_t Entry;
    TItemClass Class;
  } cases[] = {{loans::kMortgage, TMortgage::ClassInfo()},
               {loans::kMortgage100, TMortgage100::ClassInfo()},
               {loans::kInvMort, TInvMort::ClassInfo()},
               {loans::kLoanToPartnership, TLoanToPartnership::ClassInfo()}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Entry);
    TFinItem* item = fx.NewItem(c.Entry);
    EXPECT_EQ(item->ItemClass(), c.Class);
    EXPECT_NE(ItemAs<TMortgage>(item), nullptr);
  }
  // The partnership loan must also be usable as a TInvMort, so it takes part wherever that type is
  // looked for, not just where a plain mortgage is.
  EXPECT_NE(ItemAs<TInvMort>(fx.NewItem(loans::kLoanToPartnership)), nullptr);
  // A loan class of a later family makes a mortgage meanwhile.
  EXPECT_NE(ItemAs<TMortgage>(ItemClassOf(icl::TStudentLoan)->Create(fx.Entry(loans::kMortgage), 9999,
                                                                     fx.Model.get()).get()),
            nullptr);
}

TEST_F(LoanSettings, EveryFieldOfEverySetSurvivesTheTextForm) {
  auto* loan = NewLoan(LoanTerms(1, EncodeDate(2024, 1, 1), 1, 1), 0);
  // Removes the set that NewLoan put in, so that the two sets added below are the whole content.
  loan->ClearLoans();
  // Two sets are used so that the boundary between records is tested as well as the fields. Their
  // values avoid the defaults, because a field lost on the way would otherwise come back looking
  // right.
  for (int i = 0; i < 2; ++i) {
    auto t = std::make_unique<TLoanProps>();
    t->Hash = "h" + std::to_string(i);
    t->ExpValue = 1.5 + i;
    t->ExpDate = EncodeDate(2020, 2, 3) + 0.25;
    t->ExpInflKoef = 1.25;
    t->Freq = MF_BWA;
    t->Amort = 25.5;
    t->IntRate = 5.125;
    t->MRTType = 3;
    t->ConstPay = 612.34;
    t->LoanValue = 100000;
    t->LoanInflKoef = 0.5;
    t->LoanStart = EncodeDate(2021, 3, 31);
    t->LoanStartMax = EncodeDate(2040, 12, 31);
    t->RealAmort = 301;
    t->PaySum = 183000.1;
    t->IntSum = 83000.9;
    t->RepayType = RepayPRINC;
    // Larger than 2,147,483,647, so reading the number as a signed 32-bit integer would spoil it.
    t->InsUID = 4000000000u;
    t->TermYears = 5;
    t->TermMonth = 7;
    t->RemLoanValue = 80000.5;
    t->RemExpValue = 7;
    t->RemAmort = 19.75;
    t->RemIntRate = 4.5;
    t->RemConstPay = 500.01;
    // Differs from Freq above, so that mixing up the two frequency fields would show.
    t->RemFreq = MF_W;
    t->CurrBalanceChanged = true;
    t->CurrBalance = 91234.56;
    t->DeferMortgagePayments = true;
    t->DeferralStartDate = EncodeDate(2022, 4, 1);
    t->DeferralPeriod = 9;
    t->RemAmortChanged = true;
    loan->AddLoan(std::move(t));
  }
  loan->EncodeSpecProps();
  const std::string stored = loan->LoansToStr();
  auto* copy = NewLoan(LoanTerms(1, EncodeDate(2024, 1, 1), 1, 1), 0);
  // Only the settings text is handed over; the second loan has to rebuild its sets from that text
  // alone.
  copy->SpecProps().Assign(loan->SpecProps());
  copy->DecodeSpecProps();
  ASSERT_EQ(copy->Loans.Count(), 2);
  EXPECT_EQ(copy->LoansToStr(), stored);
  // Comparing the two texts cannot reveal a field that LoansToStr leaves out, since it would be
  // missing from both. The values below are therefore read from the rebuilt object itself.
  const TLoanProps& t = *copy->Loans.Get(1);
  EXPECT_EQ(t.Hash, "h1");
  EXPECT_EQ(t.Freq, MF_BWA);
  EXPECT_EQ(t.RemFreq, MF_W);
  EXPECT_EQ(t.RepayType, RepayPRINC);
  EXPECT_EQ(t.InsUID, 4000000000u);
  EXPECT_DOUBLE_EQ(t.ExpDate, EncodeDate(2020, 2, 3) + 0.25);
  EXPECT_EQ(t.DeferralPeriod, 9);
  EXPECT_TRUE(t.RemAmortChanged);
}

TEST_F(LoanSettings, ALongTextIsCutIntoNumberedKeysAndStaleKeysGo) {
  auto* loan = NewLoan(LoanTerms(1000, EncodeDate(2024, 1, 1), 5, 4, RepayBLND, MF_M, ""), 0);
  // Measured with an empty hash, so padding the hash with length minus bare characters gives a
  // text of exactly the wanted length.
  const std::size_t bare = loan->LoansToStr().size();
  TFinItemSplecProps& ss = loan->SpecProps();
  struct Case {
    std::size_t length;
    const char* whole;
    std::size_t piece1, piece2;
  } cases[] = {{245, "whole", 0, 0}, {246, "", 244, 2}, {244 + 243, "", 244, 243}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    loan->Loans.Get(0)->Hash = std::string(c.length - bare, 'x');
    // Plants leftovers of an earlier, longer text. Encoding has to delete them, or old pieces
    // would remain in the settings beside the new text.
    ss.SetValue("LoanProps3", "stale");
    if (c.piece1 == 0) ss.SetValue("LoanProps1", "stale");
    loan->EncodeSpecProps();
    if (*c.whole) {
      EXPECT_EQ(ss.Values("LoanProps").size(), c.length);
      EXPECT_EQ(ss.IndexOfName("LoanProps1"), -1);
    } else {
      EXPECT_EQ(ss.IndexOfName("LoanProps"), -1);
      EXPECT_EQ(ss.Values("LoanProps1").size(), c.piece1);
      EXPECT_EQ(ss.Values("LoanProps2").size(), c.piece2);
    }
    EXPECT_EQ(ss.IndexOfName("LoanProps3"), -1);
    // Whichever way it was stored, it reads back the same.
    const std::string text = loan->LoansToStr();
    // Decoding must accept both storage forms, and the text built from the decoded sets must match
    // the one before.
    loan->DecodeSpecProps();
    EXPECT_EQ(loan->LoansToStr(), text);
  }
}

TEST_F(LoanSettings, ShortRecordsAndMissingFieldsTakeTheDefaults) {
  auto* loan = NewLoan(LoanTerms(1000, EncodeDate(2024, 1, 1), 5, 4), 0);
  TFinItemSplecProps& ss = loan->SpecProps();
  // The record below stops before its own balance fields, so the set has to take these two values
  // from the item's settings.
  ss.SetValue("CurrBalanceChanged", "1");
  ss.SetValue("CurrBalance", "1234.5");
  // The first type listed, interest only, becomes the item's default, and the record's missing
  // repayment type falls back to it.
  ss.SetValue("RepayType", "I,CAP");
  // 20 fields: Hash .. RemLoanValue.
  ss.SetValue("LoanProps", "abc,1,2,,SM,25,6,0,100000,0,45000,46000,0,0,0,,0,5,0,0");
  loan->DecodeSpecProps();
  ASSERT_EQ(loan->Loans.Count(), 1);
  const TLoanProps& t = *loan->Loans.Get(0);
  EXPECT_EQ(t.Hash, "abc");
  // An empty field inside the record gives the default factor 1, not 0, which would wipe out
  // whatever is multiplied by it.
  EXPECT_DOUBLE_EQ(t.ExpInflKoef, 1);
  EXPECT_EQ(t.Freq, MF_SM);
  EXPECT_EQ(t.RemFreq, MF_M);
  // The fields beyond the end of the record also get defaults, and these are not all zero: monthly
  // for RemFreq and 6 for the deferral period.
  EXPECT_EQ(t.DeferralPeriod, 6);
  EXPECT_EQ(t.RepayType, RepayINT);  // the item's default repayment type
  EXPECT_TRUE(t.CurrBalanceChanged);
  EXPECT_DOUBLE_EQ(t.CurrBalance, 1234.5);
  EXPECT_EQ(t.TermYears, 5);

  // No terms at all: one set of the item's defaults.
  ss.SetValue("LoanProps", "");
  ss.SetValue("F", "BW");
  ss.SetValue("A", "20");
  ss.SetValue("I", "3.5");
  loan->DecodeSpecProps();
  ASSERT_EQ(loan->Loans.Count(), 1);
  const TLoanProps& d = *loan->Loans.Get(0);
  // The default set gets a hash of its own, since a prepayments child is matched to its set by
  // that text.
  EXPECT_FALSE(d.Hash.empty());
  EXPECT_EQ(d.Freq, MF_BW);
  EXPECT_DOUBLE_EQ(d.Amort, 20);
  EXPECT_DOUBLE_EQ(d.RemIntRate, 3.5);
  EXPECT_EQ(d.TermYears, 5);
  // What remains after the first term: 20 years of amortisation less a term of 5. The renewal rate
  // starts out equal to the item's rate.
  EXPECT_DOUBLE_EQ(d.RemAmort, 15);
  EXPECT_DOUBLE_EQ(d.LoanValue, loan->Value());
  EXPECT_DOUBLE_EQ(d.LoanStartMax, loan->dtEnd());
}

TEST_F(LoanSettings, CodesOfRepaymentAndLoanTypes) {
  auto* loan = NewLoan(LoanTerms(1000, EncodeDate(2024, 1, 1), 5, 4), 0);
  TFinItemSplecProps& ss = loan->SpecProps();
  // The order of the codes in the text does not matter, but they are written back in one fixed
  // order. Empty parts are skipped, and a text without a single known code falls back to BLND.
  struct Case {
    const char* text;
    TRepayTypeSet types;
    const char* written;
  } cases[] = {{"I,CAP", {RepayINT, RepayCAP}, "I,CAP"},
               {"CAP,I", {RepayINT, RepayCAP}, "I,CAP"},
               {"WHAT", {RepayBLND}, "BLND"},
               {"", {RepayBLND}, "BLND"},
               {"EQU,,PRINC", {RepayEQU, RepayPRINC}, "EQU,PRINC"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ss.SetValue("RepayType", c.text);
    loan->DecodeSpecProps();
    EXPECT_EQ(loan->RepayTypes, c.types);
    loan->EncodeSpecProps();
    EXPECT_EQ(ss.Values("RepayType"), c.written);
  }
  loan->RepayTypes = TRepayTypeSet();
  // An empty set of types gives RepayEQU here, whereas an empty text decodes to BLND. The two
  // defaults differ and are not interchangeable.
  EXPECT_EQ(loan->DefRepayType(), RepayEQU);
  loan->RepayTypes = {RepayCAP, RepayINT};
  // The default follows the fixed order of the types, not the order in which they were listed, so
  // interest only comes before CAP.
  EXPECT_EQ(loan->DefRepayType(), RepayINT);

  ss.SetValue("LOANTYPE", "MPT");
  loan->DecodeSpecProps();
  // Loan types are single letters without separators, accepted in any order and written back in a
  // fixed one: MPT is stored as PTM.
  EXPECT_EQ(loan->LoanTypes, (TLoanTypeSet{LN_PERS, LN_TERM, LN_MRG}));
  loan->EncodeSpecProps();
  EXPECT_EQ(ss.Values("LOANTYPE"), "PTM");
  EXPECT_EQ(TMortgage::LoanTypeSetToStr({LN_MRG, LN_LOC, LN_SEC, LN_PERS, LN_TERM}), "PSTLM");
  // With no stored value the caller's own default set is returned instead of an empty one.
  EXPECT_EQ(TMortgage::DecodeLoanTypeSet(TStringList(), {LN_SEC}), TLoanTypeSet{LN_SEC});

  // Frequencies: an unknown code is monthly.
  ss.SetValue("F", "Q");
  loan->DecodeSpecProps();
  EXPECT_EQ(loan->DefFreq, MF_M);
  ss.SetValue("F", "WA");
  loan->DecodeSpecProps();
  EXPECT_EQ(loan->DefFreq, MF_WA);
}

TEST_F(LoanSettings, DamagedSettingsReadAsTheDefaultsAndWriteBackStably) {
  // The texts mix empty records, numbers that are not finite or too large for their field, unknown
  // codes, far too many fields and control characters. The aim is that decoding replaces what it
  // cannot use, not that it rejects the item.
  const std::string texts[] = {
      "",
      ";;;",
      ",,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,",
      "h,nan,inf,-inf,ZZ,1e999,-1e999,x,y,z,1e300,-1e300,9e99,,,99,!!!,1e20,-1e20",
      "h,1,1e12,1,M,1,1,1,1,1,-9999999,99999999,2147483648,1,1,-1,,,,,,,,,,,,,,,,,,,,,",
      std::string(3000, ','),
      "\x01\xff;=;\r",
  };
  for (const std::string& text : texts) {
    // Shortened because one of the texts is 3,000 commas long.
    SCOPED_TRACE(text.substr(0, 40));
    auto* loan = NewLoan(LoanTerms(1000, EncodeDate(2024, 1, 1), 5, 4), 0);
    loan->SpecProps().SetValue("LoanProps", text);
    loan->SpecProps().SetValue("PAYRULENO", "1e40");
    loan->SpecProps().SetValue("A", "nan");
    loan->DecodeSpecProps();
    // A rule number too large for an integer reads as 0, and the amortisation given as "nan" does
    // too, so neither reaches the calculation.
    EXPECT_EQ(loan->FPaymentsRuleNo, 0);
    EXPECT_DOUBLE_EQ(loan->DefAmort, 0);
    for (int i = 0; i < loan->Loans.Count(); ++i) {
      const TLoanProps& t = *loan->Loans.Get(i);
      // One NaN or infinity in these fields would spread through later sums and date arithmetic,
      // so each has to be finite right after decoding.
      for (double v : {t.ExpValue, t.ExpDate, t.Amort, t.LoanStart, t.LoanStartMax, t.IntRate})
        EXPECT_TRUE(std::isfinite(v));
      EXPECT_GE(t.LoanStart, -693593);
      EXPECT_LE(t.LoanStartMax, 2958465);
      // Guards the enum against a number beyond its last member.
      EXPECT_LE(int(t.RepayType), int(RepayPRINC));
    }
    loan->EncodeSpecProps();
    // The first encoding may well differ from the damaged input. From then on another decode and
    // encode must leave the text unchanged, or a file would alter with each save.
    const std::string once = loan->LoansToStr();
    loan->DecodeSpecProps();
    loan->EncodeSpecProps();
    EXPECT_EQ(loan->LoansToStr(), once);
    loan->CalcAll();  // and the loan still recalculates
  }
}

TEST_F(LoanSettings, TermsBeyondAnyCalendarStillRecalculate) {
  struct Case {
    const char* name;
    // A plain function pointer is enough because the lambdas capture nothing; each one spoils a
    // few fields of otherwise ordinary terms.
    void (*damage)(TLoanProps&);
  } cases[] = {
      {"endless amortisation", [](TLoanProps& t) { t.Amort = 1e300; }},
      {"negative amortisation", [](TLoanProps& t) { t.Amort = -1e300; }},
      {"endless interest only", [](TLoanProps& t) { t.Amort = 1e300; t.RepayType = RepayINT; }},
      {"endless term", [](TLoanProps& t) { t.TermYears = 2147483647; t.TermMonth = 2147483647; }},
      {"endless deferral", [](TLoanProps& t) { t.DeferMortgagePayments = true; t.DeferralPeriod = 2147483647; }},
      {"the last year of the calendar", [](TLoanProps& t) { t.LoanStart = EncodeDate(9999, 6, 1); }},
      {"the first year of the calendar", [](TLoanProps& t) { t.LoanStart = EncodeDate(1, 1, 1); t.Amort = 1e9; }},
      {"a huge amount", [](TLoanProps& t) { t.LoanValue = 1e308; }},
      {"a huge rate", [](TLoanProps& t) { t.IntRate = 1e308; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* loan = NewLoan(LoanTerms(1000, EncodeDate(2024, 1, 1), 5, 4), 0);
    // As a mortgage the loan also renews at the end of its term, which gives the endless-term case
    // something to act on.
    loan->LoanTypes = {LN_MRG};
    // The fields are changed directly and so bypass the limits that decoding applies. The
    // calculation itself has to bound them: a value like 1e300 years cannot be converted to a
    // whole number of months.
    c.damage(*loan->GetLoanProps());
    loan->CalcAll();
    double amort = 0, rate = 0, amount = 0;
    TDateTime maturity = 0;
    loan->GetLoanPropsValues(amort, rate, maturity, amount);
    // Adding a huge or negative amortisation to the start must still give a date the calendar can
    // hold.
    EXPECT_LE(maturity, EncodeDate(9999, 12, 31));
  }
}

TEST_F(LoanSettings, CurrentSetFollowsItsPrepaymentsChild) {
  auto* loan = NewLoan(LoanTerms(1000, EncodeDate(2024, 1, 1), 5, 4, RepayBLND, MF_M, "A"), 0);
  AddSet(loan, LoanTerms(500, EncodeDate(2026, 1, 1), 5, 4, RepayBLND, MF_M, "B"));
  TFinItem* first = loan->Prepayments;
  // An index beyond the end selects the last set, here 1 of 0 and 1, instead of failing.
  loan->SetCurrentIndex(5);
  EXPECT_EQ(loan->CurrentIndex(), 1);
  EXPECT_EQ(loan->GetLoanProps()->Hash, "B");
  ASSERT_NE(loan->Prepayments, nullptr);
  // A set and its prepayments child are paired by hash. Selecting a set moves the loan's
  // Prepayments pointer to the matching child and marks that one visible; the other child stays
  // but is hidden.
  EXPECT_EQ(loan->Prepayments->SpecProps().Values("LOANHASH"), "B");
  EXPECT_EQ(loan->Prepayments->SpecProps().Values("Visible"), "1");
  EXPECT_EQ(first->SpecProps().Values("Visible"), "0");
  // A set without its child is not selected.
  first->SpecProps().SetValue("LOANHASH", "gone");
  loan->SetCurrentIndex(0);
  EXPECT_EQ(loan->CurrentIndex(), 1);
  // After the failed selection the index keeps its old value, yet Prepayments is null. Code that
  // uses the pointer after a change of set has to allow for this.
  EXPECT_EQ(loan->Prepayments, nullptr);
  EXPECT_EQ(loan->LoanIndByHash("B"), 1);
  EXPECT_EQ(loan->LoanIndByHash("C"), -1);
  EXPECT_EQ(loan->LoanPropsByHash("C"), nullptr);
}

TEST_F(LoanSettings, RolesBindByClassNumberAndHint) {
  auto* loan = NewLoan(LoanTerms(1000, EncodeDate(2024, 1, 1), 5, 4), 0);
  struct Case {
    const char* name;
    TFinItem* bound;
    std::int32_t role;
  } cases[] = {{"ownership", loan->Ownership, loans::kOwnership},
               {"payments", loan->Expense, loans::kPayments},
               {"interest", loan->Interest, loans::kInterest},
               {"prepayments", loan->Prepayments, loans::kPrepayments},
               {"insurance", loan->Insurance, loans::kInsurance},
               {"proceeds", loan->Income, loans::kProceeds},
               {"estate", loan->PaidByEstate, loans::kPaidByEstate},
               {"transferred", loan->Transfered, loans::kTransfered},
               {"deductible", loan->TaxExp, loans::kTaxExp},
               {"book", loan->Book, loans::kBook}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(c.bound, nullptr);
    // A role's entry number is the mortgage's own entry plus the role's offset, so each pointer
    // can be checked against the child it should have found.
    EXPECT_EQ(c.bound->Entry()->EntryID, loans::kMortgage + c.role);
  }
  // A copy made by a rental conversion takes no role; without a proceeds child the loan is its own.
  loan->Interest->SpecProps().SetValue("RPConvItemID", "77");
  loan->Income->SpecProps().SetValue("RPConvItemID", "77");
  // Binding is done again with the two children marked as converted. Interest becomes null, while
  // Income falls back to the loan itself, so code that follows Income may end up on the same item.
  loan->AfterLoaded();
  EXPECT_EQ(loan->Interest, nullptr);
  EXPECT_EQ(loan->Income, loan);
}

TEST_F(LoanSettings, BeneficiariesFollowTheOwnersOfTheFirstYear) {
  auto* loan = NewLoan(LoanTerms(1000, EncodeDate(2024, 1, 1), 5, 4), EncodeDate(2028, 12, 31));
  // The share list is emptied first, so that Paul's 60 and Mary's 40 are the only owners in the
  // first year.
  loan->Ownership->Pays()->Get(0)->Clear();
  loan->Ownership->Pays()->Get(0)->AddShare(fx.Paul, 60);
  loan->Ownership->Pays()->Get(0)->AddShare(fx.Mary, 40);
  // Clears the stored beneficiaries and reads the empty text back, so the defaults are not built
  // on top of old entries.
  loan->Ownership->SpecProps().SetValue("Benef", "");
  loan->Ownership->StrToBenefs(true, false);
  // Each person leaves to the other and to the kid.
  loan->SetDefBenef(nbAlways);
  // The first year's owners are the yardstick. The kid owns nothing in it and must not appear,
  // either as a person leaving something or as one receiving it.
  const TPay* first = loan->Ownership->Pays()->Get(0);
  ASSERT_GT(loan->Ownership->Benefs()->Count(), 0);
  for (const TBenef* b : *loan->Ownership->Benefs()) {
    ASSERT_NE(b->Participant, nullptr);
    SCOPED_TRACE(b->Participant->ID);
    EXPECT_NE(first->Find(b->Participant), nullptr);
    EXPECT_FALSE(b->EstDbt);
    for (int k = 0; k < b->Count(); ++k) EXPECT_NE(first->Find(b->Get(k)->Party), nullptr);
    // With the kid left out, the remaining shares have to be scaled back to 100. A person with no
    // one to leave to has no shares, so there is no sum to check.
    if (b->Count() > 0) { EXPECT_NEAR(b->Sum(), 100, 0.01); }
  }
  // A lender's loan keeps its beneficiaries as they are.
  EXPECT_FALSE(ItemAs<TInvMort>(fx.NewItem(loans::kInvMort))->FAdjustBenefs);
}

TEST(LoanFile, LongTermsSurviveTheModelFile) {
  // Declared before the fixture so that it is destroyed after it; the folder then outlasts the
  // models that work with the file in it.
  zqtest::TempDir dir;
  const std::string path = dir.Str() + "/FinItems.dat";
  zqtest::PlanFixture f(PROD_KX, path);
  zqtest::AddLoanEntries(*f.Chart);
  auto* loan = ItemAs<TMortgage>(f.NewItem(loans::kMortgage));
  ASSERT_NE(loan, nullptr);
  loan->DecodeSpecProps();
  loan->ClearLoans();
  // Six sets make the text too long for one key, so saving and loading go through the numbered
  // pieces.
  for (int i = 0; i < 6; ++i)
    loan->AddLoan(LoanTerms(1000 * (i + 1), EncodeDate(2024 + i, 1, 1), 5, 4.5, RepayBLND, MF_SM,
                            "hash" + std::to_string(i)));
  loan->LoanTypes = {LN_MRG, LN_PERS};
  loan->RepayTypes = {RepayBLND, RepayINT};
  loan->EncodeSpecProps();
  ASSERT_EQ(loan->SpecProps().IndexOfName("LoanProps"), -1);  // stored in pieces
  const std::string terms = loan->LoansToStr();
  ASSERT_EQ(f.Model->Save(), TModelData::TSaveResult::Saved);
  // A second model reads the file, so nothing can be carried over in memory. The loan found in it
  // belongs to that model and is valid only while the model lives.
  auto md = f.NewModel(path);
  md->Load();
  TMortgage* back = nullptr;
  for (int i = 0; i < md->Count(); ++i)
    if (auto* m = ItemAs<TMortgage>(md->Get(i))) back = m;
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->LoansToStr(), terms);
  EXPECT_EQ(back->LoanTypes, (TLoanTypeSet{LN_MRG, LN_PERS}));
  EXPECT_EQ(back->RepayTypes, (TRepayTypeSet{RepayBLND, RepayINT}));
}

TEST(LoanArithmetic, TermsAsText) {
  EXPECT_EQ(TMortgage::TermToStr(30), "2 yrs 6 months");
  // Full years keep the space after "yrs", since the months would follow it; callers that show the
  // text get that trailing space. Thirty months split into 2 years and 6 months, and zero gives an
  // empty text.
  EXPECT_EQ(TMortgage::TermToStr(24), "2 yrs ");
  EXPECT_EQ(TMortgage::TermToStr(5), "5 months");
  EXPECT_EQ(TMortgage::TermToStr(0), "");
}

TEST(LoanArithmetic, RatesPaymentsAndDates) {
  EXPECT_NEAR(TMortgage::BLNDPay(300, std::pow(1.03, 1.0 / 6) - 1, 100000), 639.81, 0.005);
  // At a rate of zero the annuity formula would divide by zero, so the amount is split evenly.
  // With no payments either, the result is 0 and not a division by zero.
  EXPECT_DOUBLE_EQ(TMortgage::BLNDPay(4, 0, 1000), 250);  // no interest: equal parts
  EXPECT_DOUBLE_EQ(TMortgage::BLNDPay(0, 0, 1000), 0);
  EXPECT_NEAR(TMortgage::EAR(2, 0.06), 0.0609, 1e-12);
  // Reverses EAR for another number of payments: 3 % twice a year makes 1.03 squared less 1, or
  // 6.09 %, and the twelfth root turns that back into a monthly rate.
  EXPECT_NEAR(TMortgage::PIF(12, 0.0609), std::pow(1.0609, 1.0 / 12) - 1, 1e-15);

  // The monthly step shortens to the last day of February, the 28th or 29th depending on the year.
  // The semi-monthly step moves between the 1st and the 15th and rolls into January. The two-week
  // and one-week steps count 14 and 7 days, whether accelerated or not.
  struct Case {
    TMortFreq f;
    TDateTime from, next;
  } cases[] = {{MF_M, EncodeDate(2024, 1, 31), EncodeDate(2024, 2, 29)},
               {MF_M, EncodeDate(2025, 1, 31), EncodeDate(2025, 2, 28)},
               {MF_SM, EncodeDate(2024, 3, 1), EncodeDate(2024, 3, 15)},
               {MF_SM, EncodeDate(2024, 3, 10), EncodeDate(2024, 4, 1)},
               {MF_SM, EncodeDate(2024, 12, 15), EncodeDate(2025, 1, 1)},
               {MF_BW, EncodeDate(2024, 12, 25), EncodeDate(2025, 1, 8)},
               {MF_BWA, EncodeDate(2024, 1, 1), EncodeDate(2024, 1, 15)},
               {MF_W, EncodeDate(2024, 2, 26), EncodeDate(2024, 3, 4)},
               {MF_WA, EncodeDate(2024, 1, 1), EncodeDate(2024, 1, 8)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.f));
    EXPECT_EQ(TMortgage::NextPayDate(c.f, c.from), c.next);
  }
}

TEST(LoanArithmetic, AmortisationAndRateFromAPayment) {
  // 100,000 at 6 % compounded twice a year over 25 years costs 639.81 a month.
  EXPECT_DOUBLE_EQ(TMortgage::CalcAmortization(MF_M, 639.81, 6, 100000), 25);
  EXPECT_DOUBLE_EQ(TMortgage::CalcAmortization(MF_M, 0, 6, 100000), 0);
  // The first month's interest is about 493.86, more than the payment of 400, so the debt would
  // only grow. The answer is 0, the same as for no payment.
  EXPECT_DOUBLE_EQ(TMortgage::CalcAmortization(MF_M, 400, 6, 100000), 0);  // never repaid
  // The rate is recovered to within 0.05 of a percentage point. The extra 1e-9 keeps a result
  // exactly on that limit from failing through floating-point error.
  EXPECT_NEAR(TMortgage::CalcInterests(MF_M, 639.81, 25, 100000), 6, 0.05 + 1e-9);
  // Half the payment every two weeks is the same loan.
  EXPECT_NEAR(TMortgage::CalcInterests(MF_BWA, 639.81 / 2, 25, 100000), 6, 0.05 + 1e-9);
}

}  // namespace
