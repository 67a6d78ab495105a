// What the automatic pay-down adds onto a pay-down the planner typed is recorded apart and taken
// off again as the run's pay-downs are cleared: on the corpus couple, Paul's automatic pay-down of
// a card or a line of credit on top of what Mary typed leaves, once cleared, the typed pay-down
// with the planner's amount and payers exactly (the same payers in their order, their shares and
// marks). A run repeated, or run again on the plan saved and read, gives the same; a plan saved
// while the typed form was not kept reads and runs as it did.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "items/core/ZQFnFIUtils.h"
#include "items/core/ZQFnBalance.h"
#include "items/core/ZQFnPay.h"
#include "items/loans/ZQFnBankAccount.h"
#include "items/loans/ZQFnLineOfCredit.h"
#include "model/ZQFnCurrent.h"
#include "model/ZQFnModelData.h"
#include "tests/common/ChartWiringKit.h"
#include "tests/common/TestUtil.h"

namespace paydown_payers {

using namespace zq;
using zqtest::wiring::CorpusPlan;

constexpr std::int32_t kPaul = 2, kMary = 3;
constexpr std::int32_t kFrom = 2025, kTo = 2034;
constexpr std::int32_t kYear = 2027;
constexpr double kTyped = 500;
// The couple's card and line of credit, and the other income family and its taxable income.
constexpr std::int32_t kCard = 9320, kLine = 9500, kOther = 9950, kIncome = 9951;

struct TTypedPayer {
  std::int32_t ID;
  double Share;
  const char* Mark;  // the payer's text
};
using TPayers = std::vector<TTypedPayer>;

// The couple's card (owing 20,000) or line of credit (owing 50,000) of Paul's, without interest,
// holding the pay-down typed for 2027 with its payers; Paul, with other income of 10,000 a year,
// pays it down automatically with his spare cash.
TFinItem* Liability(CorpusPlan& P, std::int32_t Entry, const TPayers& Typed) {
  P.HoldsReserve();
  TFinItem* other = zqtest::wiring::AddedFor(P, kOther, P.Person(kPaul), kFrom);
  TFinItem* income = other ? zqtest::wiring::ChildOfEntry(other, kIncome) : nullptr;
  if (!income) return nullptr;
  income->ClearPays();
  for (std::int32_t y = kFrom; y <= kTo; ++y) P.fx.AddPay(income, y, 10000, {{P.Person(kPaul), 100}});
  TFinItem* fi = P.md().FindByEntryIDOwned({Entry}, kPaul);
  if (!fi) return nullptr;
  if (auto* card = ItemAs<TCreditCard>(fi)) {
    card->SpecProps().SetValue("PAYOPT", "1");
    card->SpecProps().SetValue("CURBAL", "20000");
    card->SpecProps().SetValue("BAL", "20000");
    card->SpecProps().SetValue("MONTHPAY", "100");
    card->SpecProps().SetValue("INT", "0");
  } else if (auto* line = ItemAs<TLineOfCredit>(fi)) {
    line->SpecProps().SetValue("BAL", "50000");
    line->SpecProps().SetValue("INT", "0");
    line->SpecProps().SetValue("PAYTYPE", "1");
    if (line->PayDowns) line->PayDowns->SpecProps().SetValue("FREQ", "1");
  } else {
    return nullptr;
  }
  fi->DecodeSpecProps();
  TFinItem* child = fi->AutoPayDownEntry();
  if (!child) return nullptr;
  child->DeletePayByYear(kYear);
  TPay* typed = P.fx.AddPay(child, kYear, kTyped);
  for (const TTypedPayer& t : Typed) typed->AddShare(P.Person(t.ID), t.Share)->Props = t.Mark;
  P.Person(kPaul)->SetTaxVal(TAX_LIABAUTOPD, 1);
  fi->SetPartyAutoPayDown(kPaul, true, 1);
  fi->SetContribChecked(kPaul, true);
  fi->SetContribPercent(kPaul, 100);
  P.md().CallItemAfterEdit(fi);
  P.Recalc();
  CurrentModel = &P.md();
  return fi;
}

// What a run leaves: the typed year's pay (its amount, each spouse's part of it, Paul's recorded
// part) and, for every year checked, what Paul owes and each spouse's net worth.
struct TRunLeft {
  double Pay = 0, Pauls = 0, Marys = 0, Auto = 0;
  std::vector<double> Owed, PaulNW, MaryNW;
};

TRunLeft Left(CorpusPlan& P, TFinItem* Fi) {
  TRunLeft r;
  TFinItem* child = Fi->AutoPayDownEntry();
  if (const TPay* q = child->PayByYear(kYear)) {
    r.Pay = q->NomVal();
    r.Pauls = q->PartyNomVal(kPaul);
    r.Marys = q->PartyNomVal(kMary);
  }
  r.Auto = AutoPayDownPart(child, kYear, kPaul);
  for (std::int32_t y = kFrom; y <= kTo; ++y) {
    r.Owed.push_back(P.Get("L", y, kPaul));
    r.PaulNW.push_back(P.Get("NW", y, kPaul));
    r.MaryNW.push_back(P.Get("NW", y, kMary));
  }
  return r;
}

void ExpectSame(const TRunLeft& A, const TRunLeft& B) {
  EXPECT_NEAR(A.Pay, B.Pay, 1e-6);
  EXPECT_NEAR(A.Pauls, B.Pauls, 1e-6);
  EXPECT_NEAR(A.Marys, B.Marys, 1e-6);
  EXPECT_NEAR(A.Auto, B.Auto, 1e-6);
  for (std::size_t i = 0; i < A.Owed.size(); ++i) {
    const std::int32_t y = kFrom + std::int32_t(i);
    EXPECT_NEAR(A.Owed[i], B.Owed[i], 1e-6) << "owed in " << y;
    EXPECT_NEAR(A.PaulNW[i], B.PaulNW[i], 1e-6) << "Paul in " << y;
    EXPECT_NEAR(A.MaryNW[i], B.MaryNW[i], 1e-6) << "Mary in " << y;
  }
}

// The typed pay-down as the planner left it: the amount, and the payers in their order, shares
// and marks; nothing of the run's recorded on it.
void ExpectTyped(const TFinItem* Child, const TPayers& Typed) {
  const TPay* q = Child->PayByYear(kYear);
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q->NomVal(), kTyped);
  EXPECT_NE(q->Props(), "AUTOPD");
  ASSERT_EQ(q->Count(), int(Typed.size()));
  for (int i = 0; i < q->Count(); ++i) {
    const TTypedPayer& t = Typed[std::size_t(i)];
    ASSERT_NE(q->Get(i)->Party, nullptr);
    EXPECT_EQ(q->Get(i)->Party->ID, t.ID) << "payer " << i;
    EXPECT_EQ(q->Get(i)->Share, t.Share) << "payer " << i;
    EXPECT_EQ(q->Get(i)->Props.str(), t.Mark) << "payer " << i;
    EXPECT_TRUE(q->Get(i)->Enabled) << "payer " << i;
  }
  EXPECT_EQ(Child->SpecProps().Values("AUTOPDPART"), "");
}

TEST(PayDownPayers, ATypedPayDownGetsItsPayersBackExactlyWhenTheRunsPartGoes) {
  struct Row {
    const char* name;
    std::int32_t entry;
    TPayers typed;
  };
  const Row rows[] = {
      {"a card, typed by Mary", kCard, {{kMary, 100, ""}}},
      {"a line of credit, typed by Mary", kLine, {{kMary, 100, ""}}},
      {"a card, typed by Mary for a third, Paul and a marked payer", kCard,
       {{kMary, 100.0 / 3, "M"}, {kPaul, 200.0 / 3, ""}}},
      {"a line of credit, typed by Mary for a third and Paul", kLine, {{kMary, 100.0 / 3, "M"}, {kPaul, 200.0 / 3, ""}}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    double marys = 0;
    for (const TTypedPayer& t : r.typed)
      if (t.ID == kMary) marys = kTyped * t.Share / 100;
    CorpusPlan t;
    TFinItem* fi = Liability(t, r.entry, r.typed);
    ASSERT_NE(fi, nullptr);
    TFinItem* child = fi->AutoPayDownEntry();
    const TRunLeft first = Left(t, fi);
    // Paul's part goes onto the typed pay-down, his alone; Mary's stays what she typed.
    EXPECT_GT(first.Auto, 100);
    EXPECT_NEAR(first.Pay, kTyped + first.Auto, 0.01);
    EXPECT_NEAR(first.Marys, marys, 0.01);
    EXPECT_NEAR(first.Pauls, kTyped - marys + first.Auto, 0.01);
    // The next run starts from what the planner typed and leaves the same.
    t.Recalc();
    {
      SCOPED_TRACE("run again");
      ExpectSame(Left(t, fi), first);
    }
    // Saved with the run's part on the typed pay-down and read again: the same run, and the typed
    // pay-down as typed once the part is cleared. A plan saved while only the part was recorded
    // reads and runs the same, and clears to the typed amount.
    const zqtest::TempDir dir;
    const std::string saved = dir.Str() + "/FinItems.dat", before = dir.Str() + "/Before.dat";
    ASSERT_EQ(t.md().Save(saved), TModelData::TSaveResult::Saved);
    const std::string form = child->SpecProps().Values("AUTOPDTYPED");
    EXPECT_NE(form, "");
    child->SpecProps().SetValue("AUTOPDTYPED", "");
    ASSERT_EQ(t.md().Save(before), TModelData::TSaveResult::Saved);
    child->SpecProps().SetValue("AUTOPDTYPED", form);
    for (const std::string& file : {saved, before}) {
      SCOPED_TRACE(file == saved ? "read again" : "saved before the typed form was kept");
      CorpusPlan again(PROD_KX, file);
      TFinItem* fi2 = again.md().FindByID(fi->ItemID());
      ASSERT_NE(fi2, nullptr);
      again.Recalc();
      ExpectSame(Left(again, fi2), first);
      fi2->ClearAutoPayDown();
      if (file == saved) {
        ExpectTyped(fi2->AutoPayDownEntry(), r.typed);
      } else {
        const TPay* q = fi2->AutoPayDownEntry()->PayByYear(kYear);
        ASSERT_NE(q, nullptr);
        EXPECT_NEAR(q->NomVal(), kTyped, 1e-9);
        EXPECT_NEAR(q->PartyNomVal(kMary), marys, 1e-9);
      }
    }
    CurrentModel = &t.md();
    fi->ClearAutoPayDown();
    SCOPED_TRACE("cleared");
    ExpectTyped(child, r.typed);
  }
}

// A planner who changes only the payers of a pay-down holding the run's part (the amount as it
// stands) has typed that pay-down: the next run takes it as typed, and clearing the run's part
// gives back the planner's new payers, not the form before.
TEST(PayDownPayers, APlannersChangeOfThePayersAloneIsThePlanners) {
  for (const std::int32_t entry : {kCard, kLine}) {
    SCOPED_TRACE(entry == kCard ? "a card" : "a line of credit");
    CorpusPlan t;
    TFinItem* fi = Liability(t, entry, {{kMary, 100, ""}});
    ASSERT_NE(fi, nullptr);
    TFinItem* child = fi->AutoPayDownEntry();
    TPay* q = child->PayByYear(kYear);
    ASSERT_NE(q, nullptr);
    ASSERT_GT(AutoPayDownPart(child, kYear, kPaul), 100);
    const double amount = q->NomVal();
    q->TSharesList::Clear();
    q->AddShare(t.Person(kPaul), 50);
    q->AddShare(t.Person(kMary), 50);
    t.Recalc();
    fi->ClearAutoPayDown();
    q = child->PayByYear(kYear);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->NomVal(), amount);
    ASSERT_EQ(q->Count(), 2);
    EXPECT_EQ(q->Get(0)->Party->ID, kPaul);
    EXPECT_EQ(q->Get(0)->Share, 50);
    EXPECT_EQ(q->Get(1)->Party->ID, kMary);
    EXPECT_EQ(q->Get(1)->Share, 50);
  }
}

}  // namespace paydown_payers
