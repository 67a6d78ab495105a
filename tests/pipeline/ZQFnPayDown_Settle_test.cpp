// A year's automatic contributions are settled against the cash the year ends with: a later pass
// of the year that finds less cash than the earlier passes contributed takes the automatic
// contributions back by the shortfall, the last line first, and leaves what a planner typed.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "foundation/QvUtils.h"
#include "items/core/ZQFnBalance.h"
#include "items/loans/ZQFnBankAccount.h"
#include "items/loans/ZQFnLineOfCredit.h"
#include "items/loans/ZQFnLoans.h"
#include "tests/common/TestUtil.h"
#include "items/plans/ZQFnRRSP.h"
#include "items/plans/ZQFnTFSA.h"
#include "model/ZQFnCurrent.h"
#include "model/ZQFnModelData.h"
#include "model/ZQFnModels.h"
#include "pipeline/ZQFnAutoPayCalls.h"
#include "platform/ZQDateTime.h"
#include "tests/common/AutoPayItems.h"
#include "tests/common/PlanFixture.h"
#include "tests/items/plans/RRSPTestUtil.h"
#include "tests/items/plans/SavingsPlanTestUtil.h"
#include "tests/items/loans/LoanFixture.h"

namespace {

using namespace zq;
using zqtest::PlanFixture;

constexpr std::int32_t kSettleYear = 2024;

// Paul's plan with Cash of spare cash in 2024, and the items his automatic contributions and
// pay-downs go to.
struct SettlePlan {
  explicit SettlePlan(double Cash, const std::string& File = "") : fx{PROD_KX, File, nullptr, &info} {
    zqtest::AddFullAccountEntries(*fx.Chart);
    fx.Model->Balance->SetDataLastEdit(info.LastEdit);
    Balance().SummOrAdd("I1", kSettleYear, fx.Paul->ID, Cash + 1000);
    Balance().SummOrAdd("E1", kSettleYear, fx.Paul->ID, 1000);
    Balance().SummOrAdd("A1_PF", kSettleYear, fx.Paul->ID, 1);
  }
  // The balance is stamped current, so that a savings plan's room is read from the balance.
  TModelInfoRec info = [] {
    TModelInfoRec r;
    r.LastEdit = 45000.5;
    return r;
  }();
  PlanFixture fx;
  zqtest::TaxRunGuard tfsaLimit{zq::TFSALimit, 7000};
  TBalance& Balance() { return *fx.Model->Balance; }
  // A target of Paul's automatic contributions with its order and percentage.
  TFinItem* Mark(TFinItem* fi, const std::string& name, int order, double pct) {
    fi->FName = name;
    fi->SetContribChecked(fx.Paul->ID, true);
    fi->SetContribPercent(fx.Paul->ID, pct);
    fi->SpecProps().SetValue("ContribOrder" + std::to_string(fx.Paul->ID), std::to_string(order));
    autopay::ClearAutoContrib(fi);  // as a run starts: the transfers in count in the year's portion
    return fi;
  }
  TFinItem* Loaded(std::int32_t entry) {
    return zqtest::LoadedItem(fx, entry, fx.Paul, EncodeDate(kSettleYear, 1, 1), EncodeDate(2030, 12, 31));
  }
  // A full investment account: its transfer in.
  TFinItem* Account(const std::string& name, int order, double pct) {
    return Mark(Loaded(zqtest::fullacc::kFullAccount), name, order, pct);
  }
  // A tax-free account with room: its contribution of unused room.
  TFinItem* TaxFree(const std::string& name, int order, double pct) {
    auto* t = ItemAs<TTFSA>(zqtest::SavingsPlan(fx, zqtest::savings::kTFSA, fx.Paul, {2024, 2025}));
    fx.Paul->SetTaxVal(TAX_TFSAOVERRIDE, 1);
    fx.Paul->SetTaxVal(TAX_UNUSEDTFSA, 50000);
    t->ApplyRate();
    return Mark(t, name, order, pct);
  }
  // A retirement savings plan with room: its contribution of unused room.
  TFinItem* Savings(const std::string& name, int order, double pct) {
    if (!fx.Entry(zqtest::rrsp::kDeduction)) zqtest::AddRRSPEntries(*fx.Chart);
    auto* p = ItemAs<TRRSP>(zqtest::LoadedPlan(fx, zqtest::retplans::kRRSP, fx.Paul, {2024, 2025}));
    p->RRSPType = RRSP_RRSP;
    p->SetDefConNames();
    fx.Model->Balance->FindOrAdd("RRSPLIMIT")->FindOrAdd(kSettleYear)->SetVal(fx.Paul->ID, 5000);
    // Paul deducts its contributions through his deduction item, which the charts post as the
    // year's deductions from income.
    if (!Deduction()) {
      TFinItem* d = fx.NewItem(zqtest::rrsp::kDeduction);
      d->ItemOwners = std::make_unique<TItemOwners>();
      d->ItemOwners->AddShare(fx.Paul, 2);
      zqtest::DateTree(d, EncodeDate(kSettleYear, 1, 1), EncodeDate(2060, 1, 1));
      d->SetAccounts("TD_NI");
    }
    p->ApplyRate();
    return Mark(p, name, order, pct);
  }
  TFinItem* Deduction() {
    TFinItemList l;
    fx.Model->FindByClassOwned(&l, {TRRSPDeduction::ClassInfo()}, fx.Paul->ID, false);
    return l.Empty() ? nullptr : *l.begin();
  }
  // A savings account: its transfer into the account, which counts in the year's non-registered
  // portion as the investment account's does.
  TFinItem* Bank(const std::string& name, int order, double pct) {
    if (!fx.Entry(zqtest::deposits::kSavings)) zqtest::AddDepositEntries(*fx.Chart);
    return Mark(Loaded(zqtest::deposits::kSavings), name, order, pct);
  }
  // A line of credit owing 10,000, paid down yearly: its automatic pay-down.
  TFinItem* Line(const std::string& name, int order, double pct) {
    if (!fx.Entry(zqtest::lines::kLine)) zqtest::AddPolicyEntries(*fx.Chart);
    auto* l = ItemAs<TLineOfCredit>(Loaded(zqtest::lines::kLine));
    l->SpecProps().SetValue("BAL", "10000");
    l->SpecProps().SetValue("PAYTYPE", "1");
    l->PayDowns->SpecProps().SetValue("FREQ", "1");
    for (int y = kSettleYear; y <= 2030; ++y) fx.AddPay(l->Ownership, y, 0, {{fx.Paul, 100}});
    l->CalcAll(false);
    fx.Paul->SetTaxVal(TAX_LIABAUTOPD, 1);
    l->SetPartyAutoPayDown(fx.Paul->ID, true, order);
    return Mark(l, name, order, pct);
  }
  // A credit card owing 5,000, paid 100 a month without interest (3,800 owed at the end of 2024),
  // owned by Paul: its automatic pay-down.
  TFinItem* Card(const std::string& name, int order, double pct) {
    if (!fx.Entry(zqtest::deposits::kCard)) zqtest::AddDepositEntries(*fx.Chart);
    auto* c = ItemAs<TCreditCard>(Loaded(zqtest::deposits::kCard));
    for (int y = kSettleYear; y <= 2030; ++y) fx.AddPay(c, y, 0, {{fx.Paul, 100}});
    c->SpecProps().SetValue("PAYOPT", "1");
    c->SpecProps().SetValue("CURBAL", "5000");
    c->SpecProps().SetValue("INT", "0");
    c->SpecProps().SetValue("MONTHPAY", "100");
    c->CalcAll();
    fx.Paul->SetTaxVal(TAX_LIABAUTOPD, 1);
    c->SetPartyAutoPayDown(fx.Paul->ID, true, order);
    return Mark(c, name, order, pct);
  }
  // A mortgage of 42,000 from 2024 repaid 1,000 a month without interest (30,000 owed at the end
  // of 2024), owned by Paul: its automatic prepayments.
  TFinItem* Mortgage(const std::string& name, int order, double pct) {
    if (!fx.Entry(zqtest::loans::kMortgage)) zqtest::AddLoanEntries(*fx.Chart);
    auto* m = ItemAs<TMortgage>(fx.NewItem(zqtest::loans::kMortgage));
    auto terms = zqtest::LoanTerms(42000, EncodeDate(kSettleYear, 1, 1), 3.5, 0, RepayEQU);
    m->SetdtStart(terms->LoanStart);
    m->SetValue(terms->LoanValue);
    for (const auto& ce : fx.Entry(zqtest::loans::kMortgage)->Children) {
      TFinItem* c = fx.NewItem(ce.get(), m);
      c->FName = ce->fName;
      c->SetdtStart(terms->LoanStart);
      if (ce->fHint == "Prepayments") c->SpecProps().SetValue("LOANHASH", terms->Hash);
    }
    m->ClearLoans();
    m->AddLoan(std::move(terms));
    m->AfterLoaded();
    for (int y = kSettleYear; y <= 2030; ++y) fx.AddPay(m->Ownership, y, 0, {{fx.Paul, 100}});
    m->CalcAll();
    return Mark(m, name, order, pct);
  }
  // The child that carries the item's automatic contribution or pay-down out of the cash posts
  // it as the year's expense, as the charts post a plan's contributions and a loan's pay-downs
  // (the investment and bank accounts' transfers in post the year's non-registered portion already).
  void PostsExpense(TFinItem* fi) {
    TFinItem* c = nullptr;
    if (ItemAs<TTFSA>(fi)) c = zqtest::ChildByEntry(fi, zqtest::savings::Child(zqtest::savings::kTFSA, zqtest::savings::kContrib));
    else if (ItemAs<TRRSP>(fi)) c = zqtest::ChildByEntry(fi, zqtest::retplans::Child(zqtest::retplans::kRRSP, zqtest::retplans::kContrib));
    else if (ItemAs<TLineOfCredit>(fi)) c = autopay::RoleChild(fi, TAutoPayChild::PayDowns);
    if (c) c->SetAccounts("E");
  }
  // What the year put into the item automatically, by the child that holds it.
  static double Contributed(TFinItem* fi) {
    TAutoPayChild role = TAutoPayChild::TransIn;
    if (ItemAs<TRetPlan>(fi)) role = TAutoPayChild::ContribUnusedLimit;
    else if (ItemAs<TBankAccount>(fi)) role = TAutoPayChild::TransferInto;
    else if (ItemAs<TLineOfCredit>(fi)) role = TAutoPayChild::PayDowns;
    TFinItem* c = autopay::RoleChild(fi, role);
    return c ? c->NomValByYear(kSettleYear) : 0;
  }
  // The year's cash not yet contributed, as a pass of the personal engine measures it.
  double Cash() {
    const std::int32_t id = fx.Paul->ID;
    return Balance().FindVal("I1", kSettleYear, id, 0) - Balance().FindVal("E1", kSettleYear, id, 0) -
           Balance().FindVal("NR_PT", kSettleYear, id, 0);
  }
  // One contribution pass of the personal engine: the cash contributed before is out of the cash.
  // SpousalID: the spouse whose spousal plans take Paul's contributions too.
  double Pass(std::int32_t SpousalID = -1) {
    double already = 0;
    return fx.Model->CalcLiabilitiesAndTFSAAutoPD(kSettleYear, 0, fx.Paul, SpousalID, 0, 0, 0, true, false, false,
                                                  true, already);
  }
};

TEST(SettleContributions, ALaterPassShortOfCashTakesTheContributionsBackLastFirst) {
  struct Row {
    const char* name;
    double spent;  // what the year spends more after the first pass
    double first, last;
  };
  const Row rows[] = {
      {"enough cash: nothing is taken back", 0, 500, 500},
      {"short of 300: the last line gives it back", 300, 500, 200},
      {"short of 700: the last line all, the first line the rest", 700, 300, 0},
      {"short of more than was contributed: nothing is left, never below nothing", 1500, 0, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    SettlePlan t(1000);
    TFinItem* first = t.Account("first", 1, 50);
    TFinItem* last = t.Account("last", 2, 0);
    t.Pass();
    ASSERT_EQ(t.Contributed(first), 500);
    ASSERT_EQ(t.Contributed(last), 500);
    ASSERT_NEAR(t.Cash(), 0, 0.01);
    t.Balance().SummOrAdd("E1", kSettleYear, t.fx.Paul->ID, r.spent);
    t.Pass();
    EXPECT_NEAR(t.Contributed(first), r.first, 0.01);
    EXPECT_NEAR(t.Contributed(last), r.last, 0.01);
    // The year ends with no less cash than nothing unless it had less than nothing to begin with.
    EXPECT_NEAR(t.Cash(), std::min(0.0, 1000 - r.spent), 0.01);
  }
}

// Every kind of automatic contribution and pay-down the pass makes is settled: the last line of
// the year, whatever its kind, gives back what the year is short before the investment account
// before it does.
TEST(SettleContributions, EveryKindOfAutomaticContributionAndPayDownIsTakenBack) {
  using TMake = TFinItem* (SettlePlan::*)(const std::string&, int, double);
  struct Row {
    const char* name;
    TMake make;
    double first, last;
  };
  const Row rows[] = {
      {"an investment account's transfer in", &SettlePlan::Account, 500, 200},
      {"a tax-free account's contribution of unused room", &SettlePlan::TaxFree, 500, 200},
      {"a retirement savings plan's contribution of unused room", &SettlePlan::Savings, 500, 200},
      {"a bank account's transfer in", &SettlePlan::Bank, 500, 200},
      {"a line of credit's pay-down", &SettlePlan::Line, 500, 200},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    SettlePlan t(1000);
    TFinItem* first = t.Account("first", 1, 50);
    TFinItem* last = (t.*r.make)("last", 2, 0);
    t.PostsExpense(last);
    t.Pass();
    ASSERT_NEAR(t.Contributed(first), 500, 0.01);
    ASSERT_NEAR(t.Contributed(last), 500, 1);
    ASSERT_NEAR(t.Cash(), 0, 1);
    // Spent after the first pass: the year is 300 short.
    t.Balance().SummOrAdd("E1", kSettleYear, t.fx.Paul->ID, t.Cash() + 300);
    t.Pass();
    EXPECT_NEAR(t.Contributed(first), r.first, 0.01);
    EXPECT_NEAR(t.Contributed(last), r.last, 1);
    EXPECT_NEAR(t.Cash(), 0, 1);
    // A savings plan's deduction follows its contributions: what the year deducts from income is
    // what is left of the contribution after the cut, though this pass contributed nothing.
    if (TFinItem* d = t.Deduction()) {
      EXPECT_NEAR(d->NomValByYear(kSettleYear), r.last, 1);
      EXPECT_NEAR(t.Balance().FindVal("TD_NI", kSettleYear, t.fx.Paul->ID, 0), r.last, 1);
    }
  }
}

// The cut reaches the party's automatic part of a transfer in and nothing else: what another
// payer put into the same account in the year stays.
TEST(SettleContributions, AnotherPayersTransferInIsNotTakenBack) {
  SettlePlan t(1000);
  TFinItem* first = t.Account("first", 1, 50);
  TFinItem* last = t.Account("last", 2, 0);
  TFinItem* in = autopay::RoleChild(last, TAutoPayChild::TransIn);
  ASSERT_NE(in, nullptr);
  t.fx.AddPay(in, kSettleYear, 400, {{t.fx.Mary, 100}});
  t.Pass();
  ASSERT_NEAR(t.Contributed(last), 900, 0.01);
  t.Balance().SummOrAdd("E1", kSettleYear, t.fx.Paul->ID, 1500);
  t.Pass();
  EXPECT_NEAR(t.Contributed(first), 0, 0.01);
  EXPECT_NEAR(t.Contributed(last), 400, 0.01);
  EXPECT_NEAR(in->PayByYear(kSettleYear)->PartyNomVal(t.fx.Mary->ID), 400, 0.01);
}

// A pay-down or prepayment the planner typed in a year the automatic pay-down also pays is the
// planner's through every recalculation: the pass adds its part apart, the clearing that starts
// the next run takes exactly that part off, and the typed pay stays typed (never marked as the
// run's), saved and read again too. A typed pay of a year the pass does not reach stays as well.
TEST(SettleContributions, ATypedPayDownOutlivesTheAutomaticPayDown) {
  using TMake = TFinItem* (SettlePlan::*)(const std::string&, int, double);
  struct Row {
    const char* name;
    TMake make;
    bool mary;           // the typed pay is Mary's
    std::int32_t year;   // of the typed pay
  };
  const Row rows[] = {
      {"a line of credit: Paul's pay-down in the year he pays down automatically", &SettlePlan::Line, false, kSettleYear},
      {"a line of credit: Paul's pay-down in a year of no automatic pay-down", &SettlePlan::Line, false, kSettleYear + 2},
      {"a mortgage: Mary's prepayment in the year Paul prepays automatically", &SettlePlan::Mortgage, true, kSettleYear},
      {"a credit card: Paul's pay-down in the year he pays down automatically", &SettlePlan::Card, false, kSettleYear},
      {"a credit card: Mary's pay-down in the year Paul pays down automatically", &SettlePlan::Card, true, kSettleYear},
  };
  const zqtest::TempDir dir;
  const std::string file = dir.Str() + "/settle_typed_paydown.zqp";
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    SettlePlan t(1000, file);
    TFinItem* fi = (t.*r.make)("liability", 1, 0);
    TFinItem* child = ItemAs<TMortgage>(fi) ? ItemAs<TMortgage>(fi)->Prepayments : fi->AutoPayDownEntry();
    ASSERT_NE(child, nullptr);
    TParticipant* who = r.mary ? t.fx.Mary : t.fx.Paul;
    TPay* typed = t.fx.AddPay(child, r.year, 300, {{who, 100}});
    typed->SetRuleNo(2);
    typed->SetRuleVal(1.5);
    fi->ClearAutoPayDown();
    const std::int32_t id = fi->ItemID(), childID = child->ItemID();
    // What the next run starts from: the typed pay as typed, nothing of the run's on it.
    auto expectTyped = [&](TFinItem* c, const char* when) {
      SCOPED_TRACE(when);
      const TPay* p = c->PayByYear(r.year);
      ASSERT_NE(p, nullptr);
      EXPECT_NEAR(p->NomVal(), 300, 1e-9);
      EXPECT_NEAR(p->PartyNomVal(who->ID), 300, 1e-9);
      EXPECT_NE(p->Props(), "AUTOPD");
      EXPECT_EQ(p->RuleNo(), 2);
      EXPECT_EQ(p->RuleVal(), 1.5);
      EXPECT_EQ(c->SpecProps().Values("AUTOPDPART"), "");
    };
    for (const char* run : {"the first run", "the second run"}) {
      SCOPED_TRACE(run);
      t.Pass();
      const TPay* p = child->PayByYear(r.year);
      ASSERT_NE(p, nullptr);
      // The run's part is Paul's and apart; the typed amount is still the planner's.
      const double part = AutoPayDownPart(child, r.year, t.fx.Paul->ID);
      if (r.year == kSettleYear) EXPECT_GT(part, 100);
      else EXPECT_EQ(part, 0);
      EXPECT_NEAR(p->PartyNomVal(who->ID) - AutoPayDownPart(child, r.year, who->ID), 300, 0.01);
      EXPECT_NE(p->Props(), "AUTOPD");
      if (std::string(run) == "the second run") break;
      fi->ClearAutoPayDown();
      expectTyped(child, "cleared for the next run");
    }
    // Saved with the run's part on it and read again: the next run starts from the typed pay.
    ASSERT_EQ(t.fx.Model->Save(file), TModelData::TSaveResult::Saved);
    auto again = std::make_unique<TModelData>(PROD_KX, &t.info, nullptr, nullptr, nullptr, file, t.fx.Chart.get());
    TCurrentModelGuard current(again.get());
    again->Load();
    TFinItem* fi2 = again->FindByID(id);
    TFinItem* child2 = again->FindByID(childID);
    ASSERT_NE(fi2, nullptr);
    ASSERT_NE(child2, nullptr);
    fi2->ClearAutoPayDown();
    expectTyped(child2, "read again");
  }
  std::remove(file.c_str());
}

// A transfer the planner typed into a bank account stays the planner's: the pass puts Paul's
// automatic part on top of it and records it apart, the settlement takes back only that part,
// and the clearing that starts the next run gives the typed pay back as typed, saved and read
// again too. A pay the run made alone goes; a typed pay of another year is never touched. A
// transfer in saved before the two were told apart holds only the run's pays, which all go.
TEST(SettleContributions, ABankAccountsTypedTransferInIsNeverTakenBackNorCleared) {
  const zqtest::TempDir dir;
  const std::string file = dir.Str() + "/settle_typed_transfer.zqp";
  SettlePlan t(1000, file);
  TFinItem* first = t.Account("first", 1, 50);
  auto* bank = ItemAs<TBankAccount>(t.Bank("last", 2, 0));
  ASSERT_NE(bank, nullptr);
  TFinItem* in = bank->TransferInto;
  ASSERT_NE(in, nullptr);
  TPay* typed = t.fx.AddPay(in, kSettleYear, 400, {{t.fx.Paul, 100}});
  typed->SetRuleNo(2);
  typed->SetRuleVal(1.5);
  t.fx.AddPay(in, kSettleYear + 2, 250, {{t.fx.Paul, 100}});
  auto expectTyped = [&](TFinItem* c, const char* when) {
    SCOPED_TRACE(when);
    const TPay* p = c->PayByYear(kSettleYear);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->NomVal(), 400);
    EXPECT_EQ(p->RuleNo(), 2);
    EXPECT_EQ(p->RuleVal(), 1.5);
    EXPECT_EQ(c->NomValByYear(kSettleYear + 2), 250);
    EXPECT_EQ(c->PayByYear(kSettleYear + 1), nullptr);
    EXPECT_EQ(c->SpecProps().Values("AUTOCONTRIBPART"), "");
  };

  // The run's part is Paul's and apart from the typed 400.
  auto typedStays = [&] {
    EXPECT_NEAR(t.Contributed(bank) - bank->AutoContribPart(kSettleYear, t.fx.Paul), 400, 1e-9);
    EXPECT_EQ(bank->AutoContribPart(kSettleYear, t.fx.Mary), 0);
    EXPECT_EQ(bank->AutoContribPart(kSettleYear + 2, t.fx.Paul), 0);
    EXPECT_EQ(in->PayByYear(kSettleYear)->RuleNo(), 2);
  };
  t.Pass();
  const double part = bank->AutoContribPart(kSettleYear, t.fx.Paul);
  EXPECT_GT(part, 100);
  typedStays();
  // The typed 400 takes the year's cash too, so the next pass is short: the run's part of the
  // transfer is taken back first, the line before it gives the rest.
  t.Pass();
  EXPECT_LT(bank->AutoContribPart(kSettleYear, t.fx.Paul), part);
  EXPECT_NEAR(t.Cash(), 0, 0.01);
  typedStays();
  // Far short: every automatic part goes, the typed transfer stays whole.
  t.Balance().SummOrAdd("E1", kSettleYear, t.fx.Paul->ID, 5000);
  t.Pass();
  EXPECT_NEAR(t.Contributed(bank), 400, 1e-9);
  EXPECT_NEAR(t.Contributed(first), 0, 0.01);
  EXPECT_EQ(bank->AutoContribPart(kSettleYear, t.fx.Paul), 0);
  typedStays();

  // A year the planner left empty gets a pay of the run's own.
  bank->SetAutoContrib(kSettleYear + 1, 300, t.fx.Paul);
  bank->SetAutoContrib(kSettleYear + 2, 50, t.fx.Paul);
  EXPECT_EQ(in->NomValByYear(kSettleYear + 1), 300);
  EXPECT_EQ(in->NomValByYear(kSettleYear + 2), 300);
  // Saved with the run's parts on it and read again: the next run starts from the typed pays.
  const std::int32_t childID = in->ItemID();
  ASSERT_EQ(t.fx.Model->Save(file), TModelData::TSaveResult::Saved);
  {
    auto again = std::make_unique<TModelData>(PROD_KX, &t.info, nullptr, nullptr, nullptr, file, t.fx.Chart.get());
    TCurrentModelGuard current(again.get());
    again->Load();
    TFinItem* in2 = again->FindByID(childID);
    ASSERT_NE(in2, nullptr);
    auto* bank2 = ItemAs<TBankAccount>(in2->Parent());
    ASSERT_NE(bank2, nullptr);
    EXPECT_EQ(bank2->AutoContribPart(kSettleYear + 2, t.fx.Paul), 50);
    bank2->ClearAutoContrib();
    expectTyped(in2, "read again");
  }
  bank->ClearAutoContrib();
  expectTyped(in, "cleared for the next run");
  std::remove(file.c_str());

  // Saved before: every pay of the transfer in is the run's.
  in->SpecProps().SetValue("AUTOCONTRIBMARKED", "");
  bank->ClearAutoContrib();
  EXPECT_EQ(in->Pays()->Count(), 0);
  t.fx.AddPay(in, kSettleYear, 400, {{t.fx.Paul, 100}});
  bank->ClearAutoContrib();
  EXPECT_EQ(in->NomValByYear(kSettleYear), 400);
}

// What the run puts into a bank account is the cash of whoever contributes it, whatever the
// payers of the account's balance or of a transfer the planner typed there: Paul's contribution
// into an account whose balance he and Mary hold half each is his alone, in the pay and in the
// year's non-registered portion, beside what Mary typed into it, and what a short later pass
// takes back is his alone too. Once it has all gone the year's pay is the planner's again, as
// typed, or goes when the run made it.
TEST(SettleContributions, ATransferIntoABankAccountIsItsContributorsAlone) {
  struct Row {
    const char* name;
    double marys;  // what Mary typed into the account in the year, hers alone (0: nothing)
  };
  const Row rows[] = {
      {"a pay of the run's own", 0},
      {"onto what Mary typed", 400},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    SettlePlan t(1000);
    auto* bank = ItemAs<TBankAccount>(t.Bank("shared", 1, 0));
    ASSERT_NE(bank, nullptr);
    for (int y = kSettleYear; y <= 2030; ++y) t.fx.AddPay(bank, y, 0, {{t.fx.Paul, 50}, {t.fx.Mary, 50}});
    if (r.marys > 0) t.fx.AddPay(bank->TransferInto, kSettleYear, r.marys, {{t.fx.Mary, 100}});
    bank->CalcAll();
    const std::int32_t paul = t.fx.Paul->ID, mary = t.fx.Mary->ID;
    auto expectPauls = [&](double Amount) {
      const TPay* q = bank->TransferInto->PayByYear(kSettleYear);
      ASSERT_NE(q, nullptr);
      EXPECT_NEAR(q->NomVal(), r.marys + Amount, 0.01);
      EXPECT_NEAR(q->PartyNomVal(paul), Amount, 0.01);
      EXPECT_NEAR(q->PartyNomVal(mary), r.marys, 0.01);
      EXPECT_NEAR(bank->AutoContribPart(kSettleYear, t.fx.Paul), Amount, 0.01);
      EXPECT_NEAR(t.Balance().FindVal("NR_PT", kSettleYear, mary, 0), r.marys, 0.01);
      EXPECT_NEAR(t.Cash(), 0, 0.01);
    };
    t.Pass();
    expectPauls(1000);
    t.Balance().SummOrAdd("E1", kSettleYear, paul, 300);
    t.Pass();
    expectPauls(700);
    t.Balance().SummOrAdd("E1", kSettleYear, paul, 5000);
    t.Pass();
    const TPay* q = bank->TransferInto->PayByYear(kSettleYear);
    if (r.marys == 0) {
      EXPECT_EQ(q, nullptr);
      continue;
    }
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->NomVal(), r.marys);
    ASSERT_EQ(q->Count(), 1);
    EXPECT_EQ(q->Get(0)->Party, t.fx.Mary);
    EXPECT_EQ(q->Get(0)->Share, 100);
    EXPECT_EQ(bank->TransferInto->SpecProps().Values("AUTOCONTRIBPART"), "");
    EXPECT_EQ(bank->TransferInto->SpecProps().Values("AUTOCONTRIBTYPED"), "");
  }
}

// Mary's spousal plan takes Paul's automatic contributions into unused room beside the part
// another pass put there for Mary: Paul's part of the year's pay is recorded as his, and the
// settlement of his year takes back his part alone.
TEST(SettleContributions, ASpousalPlansContributorTakesBackOnlyTheirOwnPart) {
  SettlePlan t(1000);
  if (!t.fx.Entry(zqtest::rrsp::kDeduction)) zqtest::AddRRSPEntries(*t.fx.Chart);
  auto* plan = ItemAs<TRRSP>(zqtest::LoadedPlan(t.fx, zqtest::retplans::kRRSP, t.fx.Mary, {2024, 2025}));
  ASSERT_NE(plan, nullptr);
  plan->RRSPType = RRSP_SPS;
  plan->SetDefConNames();
  for (TParticipant* p : {t.fx.Paul, t.fx.Mary})
    t.Balance().FindOrAdd("RRSPLIMIT")->FindOrAdd(kSettleYear)->SetVal(p->ID, 5000);
  plan->ApplyRate();
  t.Mark(plan, "spousal", 1, 0);
  TFinItem* room = autopay::RoleChild(plan, TAutoPayChild::ContribUnusedLimit);
  ASSERT_NE(room, nullptr);
  t.fx.AddPay(room, kSettleYear, 200, {{t.fx.Mary, 100}});
  t.Pass(t.fx.Mary->ID);
  const TPay* q = room->PayByYear(kSettleYear);
  ASSERT_NE(q, nullptr);
  const double paul = q->PartyNomVal(t.fx.Paul->ID);
  EXPECT_GT(paul, 500);
  EXPECT_NEAR(q->PartyNomVal(t.fx.Mary->ID), 200, 0.01);
  // Spent after the pass: Paul's year is 300 short.
  t.Balance().SummOrAdd("E1", kSettleYear, t.fx.Paul->ID, t.Cash() + 300);
  t.Pass(t.fx.Mary->ID);
  q = room->PayByYear(kSettleYear);
  ASSERT_NE(q, nullptr);
  EXPECT_NEAR(q->PartyNomVal(t.fx.Paul->ID), paul - 300, 1);
  EXPECT_NEAR(q->PartyNomVal(t.fx.Mary->ID), 200, 0.01);
}

}  // namespace
