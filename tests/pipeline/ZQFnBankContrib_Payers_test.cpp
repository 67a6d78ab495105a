// What the automatic contributions add onto a contribution the planner typed into a savings
// account is its contributor's cash: on the corpus couple, Paul's spare cash contributed on top
// of what Mary typed counts in Paul's non-registered portion and Mary's typed amount alone in
// hers. The run's part stays apart from the typed pay, which comes back with the planner's amount
// and payers when the part is cleared; a run repeated, or run again on the plan saved and read,
// gives the same.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "items/core/ZQFnBalance.h"
#include "items/core/ZQFnPay.h"
#include "items/loans/ZQFnBankAccount.h"
#include "model/ZQFnCurrent.h"
#include "model/ZQFnModelData.h"
#include "tests/common/ChartWiringKit.h"
#include "tests/common/TestUtil.h"

namespace {

using namespace zq;
using zqtest::wiring::CorpusPlan;

constexpr std::int32_t kPaul = 2, kMary = 3;
constexpr std::int32_t kFrom = 2025, kTo = 2034;
constexpr std::int32_t kYear = 2027;
constexpr double kTyped = 400;
// The savings account and its transfer into the account.
constexpr std::int32_t kSavings = 9300, kTransferInto = 9304;

using TPayers = std::vector<std::pair<std::int32_t, double>>;  // party ID, share

// Paul's savings account of 20,000 earning nothing, holding the contribution typed for 2027 with
// its payers; with Automatic, Paul's spare cash goes into it too, his only line.
TBankAccount* Savings(CorpusPlan& P, const TPayers& Typed, bool Automatic) {
  P.HoldsReserve();
  bool found = false;
  auto* bank = ItemAs<TBankAccount>(P.md().AddEntry(nullptr, kSavings, kPaul, found, false, true));
  if (!bank) return nullptr;
  TFinItem* in = zqtest::wiring::ChildOfEntry(bank, kTransferInto);
  if (!in || in != bank->TransferInto) return nullptr;
  TPay* typed = P.fx.AddPay(in, kYear, kTyped);
  for (const auto& [id, share] : Typed) typed->AddShare(P.Person(id), share);
  if (Automatic) {
    bank->SetContribChecked(kPaul, true);
    bank->SetContribPercent(kPaul, 0);
  }
  bank->SpecProps().SetValue("BAL", "20000");
  bank->SpecProps().SetValue("INT", "999999999,0");
  bank->CalcAll();
  P.md().CallItemAfterEdit(bank);
  P.Recalc();
  CurrentModel = &P.md();
  return bank;
}

// What a run leaves: the typed year's pay (its amount, each spouse's part of it, Paul's recorded
// part) and each spouse's non-registered portion of every year checked.
struct TRunLeft {
  double Pay = 0, Pauls = 0, Marys = 0, Auto = 0;
  std::vector<double> PaulNR, MaryNR;
};

TRunLeft Left(CorpusPlan& P, const TBankAccount* Bank) {
  TRunLeft r;
  if (const TPay* q = Bank->TransferInto->PayByYear(kYear)) {
    r.Pay = q->NomVal();
    r.Pauls = q->PartyNomVal(kPaul);
    r.Marys = q->PartyNomVal(kMary);
  }
  r.Auto = Bank->AutoContribPart(kYear, P.Person(kPaul));
  for (std::int32_t y = kFrom; y <= kTo; ++y) {
    r.PaulNR.push_back(P.Get("NR_PT", y, kPaul));
    r.MaryNR.push_back(P.Get("NR_PT", y, kMary));
  }
  return r;
}

void ExpectSame(const TRunLeft& A, const TRunLeft& B) {
  EXPECT_NEAR(A.Pay, B.Pay, 1e-6);
  EXPECT_NEAR(A.Pauls, B.Pauls, 1e-6);
  EXPECT_NEAR(A.Marys, B.Marys, 1e-6);
  EXPECT_NEAR(A.Auto, B.Auto, 1e-6);
  for (std::size_t i = 0; i < A.PaulNR.size(); ++i) {
    EXPECT_NEAR(A.PaulNR[i], B.PaulNR[i], 1e-6) << "Paul in " << kFrom + std::int32_t(i);
    EXPECT_NEAR(A.MaryNR[i], B.MaryNR[i], 1e-6) << "Mary in " << kFrom + std::int32_t(i);
  }
}

// The typed pay as the planner left it: the amount, and the payers in their order and shares.
void ExpectTyped(const TFinItem* In, const TPayers& Typed) {
  const TPay* q = In->PayByYear(kYear);
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q->NomVal(), kTyped);
  ASSERT_EQ(q->Count(), int(Typed.size()));
  for (int i = 0; i < q->Count(); ++i) {
    ASSERT_NE(q->Get(i)->Party, nullptr);
    EXPECT_EQ(q->Get(i)->Party->ID, Typed[std::size_t(i)].first);
    EXPECT_EQ(q->Get(i)->Share, Typed[std::size_t(i)].second);
  }
  EXPECT_EQ(In->SpecProps().Values("AUTOCONTRIBPART"), "");
  EXPECT_EQ(In->SpecProps().Values("AUTOCONTRIBTYPED"), "");
}

TEST(BankContribPayers, TheRunsPartOnATypedContributionIsItsContributorsCash) {
  struct Row {
    const char* name;
    TPayers typed;
  };
  const Row rows[] = {
      {"typed by Mary", {{kMary, 100}}},
      {"typed by both, Mary for a third", {{kPaul, 200.0 / 3}, {kMary, 100.0 / 3}}},
      {"typed by Paul, who contributes", {{kPaul, 100}}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    double marys = 0;
    for (const auto& [id, share] : r.typed)
      if (id == kMary) marys = kTyped * share / 100;
    CorpusPlan base;
    TBankAccount* was = Savings(base, r.typed, false);
    CorpusPlan t;
    TBankAccount* bank = Savings(t, r.typed, true);
    ASSERT_TRUE(was && bank);
    const TRunLeft first = Left(t, bank);
    // Paul's part goes onto the typed pay, his alone; Mary's stays what she typed.
    EXPECT_GT(first.Auto, 100);
    EXPECT_NEAR(first.Pay, kTyped + first.Auto, 0.01);
    EXPECT_NEAR(first.Marys, marys, 0.01);
    EXPECT_NEAR(first.Pauls, kTyped - marys + first.Auto, 0.01);
    // Each spouse's cash pays its own part: Paul's portion moves by his automatic parts alone.
    for (std::int32_t y = kFrom; y <= kTo; ++y) {
      const std::size_t i = std::size_t(y - kFrom);
      EXPECT_NEAR(first.MaryNR[i] - base.Get("NR_PT", y, kMary), 0, 0.01) << "Mary in " << y;
      EXPECT_NEAR(first.PaulNR[i] - base.Get("NR_PT", y, kPaul), bank->AutoContribPart(y, t.Person(kPaul)), 0.01)
          << "Paul in " << y;
    }
    // The next run starts from what the planner typed and leaves the same.
    t.Recalc();
    {
      SCOPED_TRACE("run again");
      ExpectSame(Left(t, bank), first);
    }
    // Saved with the run's part on the typed pay and read again: the same run, and the typed pay
    // as typed once the part is cleared. The same for the plan as the program saved it while the
    // run's part went on the typed payers: one pay over the typed payers, the typed amount
    // recorded without them.
    const zqtest::TempDir dir;
    const std::string saved = dir.Str() + "/FinItems.dat", before = dir.Str() + "/Before.dat";
    ASSERT_EQ(t.md().Save(saved), TModelData::TSaveResult::Saved);
    TFinItem* in = bank->TransferInto;
    TPay* q = in->PayByYear(kYear);
    ASSERT_NE(q, nullptr);
    q->TSharesList::Clear();
    for (const auto& [id, share] : r.typed) q->AddShare(t.Person(id), share);
    in->SpecProps().SetValue("AUTOCONTRIBTYPED", std::to_string(kYear) + ":400;");
    ASSERT_EQ(t.md().Save(before), TModelData::TSaveResult::Saved);
    for (const std::string& file : {saved, before}) {
      SCOPED_TRACE(file == saved ? "read again" : "saved before the payers were kept");
      CorpusPlan again(PROD_KX, file);
      auto* bank2 = ItemAs<TBankAccount>(again.md().FindByID(bank->ItemID()));
      ASSERT_NE(bank2, nullptr);
      again.Recalc();
      ExpectSame(Left(again, bank2), first);
      bank2->ClearAutoContrib();
      ExpectTyped(bank2->TransferInto, r.typed);
    }
    CurrentModel = &t.md();
    bank->ClearAutoContrib();
    SCOPED_TRACE("cleared");
    ExpectTyped(in, r.typed);
  }
}

}  // namespace
