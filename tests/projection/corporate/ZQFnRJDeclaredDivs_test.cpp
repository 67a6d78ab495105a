// A corporation's declared dividends and promissory notes: the notes outstanding by year with the
// payments that reduce a year's declared amount and the notes paid, the amounts declared for cash,
// a corporation missing some of its items, and the proration between fiscal years.
#include <gtest/gtest.h>

#include "foundation/ZQFnDecl_YearValues.h"
#include "items/corporate/ZQFnCDiv.h"
#include "model/ZQFnModelData.h"
#include "tests/common/ChartFixture.h"
#include "tests/items/corporate/CorporateFixture.h"

namespace zqtest {
namespace {

using namespace zq;

// Enters declared dividends and note payments for one corporation and checks the promissory notes
// the model reports as outstanding. The constructor adds the chart entries that Item needs to
// create a dividend item; Row then sets that item's common class A amount for a year, and
// Outstanding fetches the balances of all years in one array. Balances carry forward, so some
// tests also read years after the last entry.
struct DeclaredPlan : CorporateFixture {
  DeclaredPlan() { AddCorpDeclaredDividendEntries(*Chart); }
  // The dividend type passed is DIV_CDA for each item, so the chart entry is what tells
  // declarations from payments.
  TCDiv* Item(std::int32_t entry) { return NewDividends(DIV_CDA, "", Entry(entry)); }
  static void Row(TCDiv* d, std::int32_t y, double v) { d->PayByShareYearX(SHRTYPE_COMMON, SHRCLS_A, y)->SetValue(v); }
  TYearsArray Outstanding() {
    TYearsArray a;
    Model->GetDeclaredDividendsPN(Corp->ID, SHRTYPE_COMMON, SHRCLS_A, a, -1);
    return a;
  }
};

TEST(CorpDeclaredDividends, PaymentsAboveTheDeclaredAmountLeaveNothingOutstanding) {
  DeclaredPlan p;
  const std::int32_t K = p.Corp->GetCurrentYear();
  TCDiv* cda = p.Item(corpdecl::kCDA);
  TCDiv* paidDown = p.Item(corpdecl::kNotesReduce);
  p.Row(cda, K, 1000);
  p.Row(cda, K + 1, 500);
  // Paying 1,500 against 1,000 leaves 0 in K, and the excess of 500 is not carried on: it would
  // otherwise wipe out the 500 declared in K + 1.
  p.Row(paidDown, K, 1500);
  TYearsArray a = p.Outstanding();
  EXPECT_EQ(a.GetItem(K), 0);
  EXPECT_EQ(a.GetItem(K + 1), 500);
  EXPECT_EQ(a.GetItem(K + 2), 500);
  EXPECT_EQ(p.Model->GetDeclaredDividendsPNByYear(p.Corp->ID, SHRTYPE_COMMON, SHRCLS_A, K + 1), 500);
}

TEST(CorpDeclaredDividends, NotesPaidReduceTheOutstandingAmountFromTheNextYear) {
  DeclaredPlan p;
  const std::int32_t K = p.Corp->GetCurrentYear();
  TCDiv* cda = p.Item(corpdecl::kCDA);
  TCDiv* notes = p.Item(corpdecl::kNotesPaid);
  // The manual amount set for K shows up as the balance at the end of K - 1, before anything is
  // declared.
  notes->SetManOutstandingValueByYearAndShare(K, SHRTYPE_COMMON, SHRCLS_A, 200);
  p.Row(cda, K, 1000);
  p.Row(notes, K, 300);
  TYearsArray a = p.Outstanding();
  EXPECT_EQ(a.GetItem(K - 1), 200);
  // The 300 paid in K does not lower K itself: 200 + 1,000 = 1,200 there, and 1,200 - 300 = 900
  // from K + 1 onwards.
  EXPECT_EQ(a.GetItem(K), 1200);
  EXPECT_EQ(a.GetItem(K + 1), 900);
  EXPECT_EQ(a.GetItem(K + 3), 900);
}

TEST(CorpDeclaredDividends, MissingItemsCountAsNothing) {
  DeclaredPlan p;
  const std::int32_t K = p.Corp->GetCurrentYear();
  EXPECT_EQ(p.Outstanding().GetItem(K), 0);
  p.Row(p.Item(corpdecl::kNotesReduce), K, 100);  // payments without any declaration
  EXPECT_EQ(p.Outstanding().GetItem(K), 0);
  EXPECT_EQ(p.Model->GetTotalDeclaredDividendsByYear(p.Corp->ID, K), 0);
  TCDiv* grip = p.Item(corpdecl::kGRIP);
  p.Row(grip, K, 400);
  EXPECT_EQ(p.Outstanding().GetItem(K), 300);  // the payment of 100 now reduces the declaration
  // The amounts declared for cash stay at the full 400; the payment of 100 lowers only the
  // outstanding notes.
  EXPECT_EQ(p.Model->GetDeclaredForCashDividendsByYear(p.Corp->ID, SHRTYPE_COMMON, SHRCLS_A, K), 400);
  EXPECT_EQ(p.Model->GetTotalDeclaredForCashDividendsByYear(p.Corp->ID, K), 400);
  EXPECT_EQ(p.Model->GetDeclaredForCashDividendsByYear(p.Corp->ID, SHRTYPE_PREF, SHRCLS_A, K), 0);
}

TEST(CorpDeclaredDividends, OutstandingNotesAtTheStartAndProrationOfTheSameYearEnd) {
  DeclaredPlan p;
  p.Corp->PromNoteOutst = 1000;
  p.Corp->RdmPromNoteOutst = 7;
  EXPECT_EQ(p.Model->GetCurrentOutstandingPN(p.Corp->ID), 1007);
  EXPECT_EQ(p.Model->GetCurrentOutstandingPN(p.Paul->ID), 0);
  TCDiv* cda = p.Item(corpdecl::kCDA);
  p.Row(cda, 2025, 800);
  // With the same year end on both sides there is nothing to split, so the prorated value must
  // equal the item's own sum for the full year.
  const double declared = cda->PaySumFotShareByFullYear(SHRTYPE_COMMON, SHRCLS_A, 2025);
  EXPECT_EQ(p.Model->CalcProrateDeclaredDividendsValue(p.Corp, p.Trust, cda, SHRTYPE_COMMON, SHRCLS_A, 2025),
            declared);
  EXPECT_EQ(p.Model->CalcProrateDeclaredDividendsValue(p.Corp, p.Trust, nullptr, SHRTYPE_COMMON, SHRCLS_A, 2025), 0);
  // Without any dividend items the result is 0, even though the last argument passes 500.
  EXPECT_EQ(p.Model->CalcProrateCashDividendsValue(p.Corp, p.Trust, nullptr, nullptr, nullptr, SHRTYPE_COMMON,
                                                    SHRCLS_A, 2025, true, 500),
            0);
}

}  // namespace
}  // namespace zqtest
