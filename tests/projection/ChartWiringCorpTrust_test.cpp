// Every item's money reaches the line it belongs to, in the corporate and trust products: an item of
// each family their default charts offer a corporation or a trust beyond the plain yearly ones,
// added to the corpus plan as a planner's screens add it with an amount typed in, recalculated
// through the real pipeline and the product's engine, and the figure each one is sent to compared
// with the plan's own recalculation. Every row has a year of its own, so one recalculation of each
// product serves them all.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnEntries.h"
#include "foundation/ZQFnEntries_Default.h"
#include "items/assets/ZQFnAsset.h"
#include "items/assets/ZQFnAssetPreciable.h"
#include "items/assets/ZQFnRentProp.h"
#include "items/core/ZQFnBalance.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/core/ZQFnPay.h"
#include "items/loans/ZQFnBankAccount.h"
#include "items/loans/ZQFnBusiness.h"
#include "items/loans/ZQFnInsurance.h"
#include "items/loans/ZQFnLoans.h"
#include "items/plans/ZQFnPortfolio.h"
#include "model/ZQFnCurrent.h"
#include "model/ZQFnModels.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"
#include "tests/common/ChartWiringKit.h"
#include "tests/common/CorpusKit.h"
#include "tests/common/CorpusPlans.h"
#include "tests/common/CorpusPlansMore.h"
#include "tests/common/PlanFixture.h"
#include "tests/common/TestUtil.h"

namespace zqtest::bodies {
namespace {

using namespace zq;

using namespace wiring;
// A corpus plan over its product's default chart.
using Plan = CorpusPlan;

// ---- items as the screens make them ----

void Done(Plan& P, TFinItem* Item) {
  if (Item) P.md().CallItemAfterEdit(Item);
}

// A capital asset worth Value, bought in First for Value, nothing of it growing.
TAsset* Bought(Plan& P, std::int32_t Entry, TParty* Owner, std::int32_t First, double Value) {
  auto* a = ItemAs<TAsset>(AddedFor(P, Entry, Owner, First));
  if (!a || !a->BuySell) return nullptr;
  // (A family's default growth, such as the cottage's, is 0.)
  if (a->Rate)
    for (TPay* p : *a->Rate->Pays()) p->SetNomVal(0);
  a->BuySell->SpecProps().SetValue("BUY", FloatToStrDot(Value));
  a->SetValue(Value);
  a->BuySell->SetValue(Value);
  PayOnly(P, a->BuySell, First, Value, Owner);
  Done(P, a);
  return a;
}

// The asset sold on the date at Price (-1: at its value).
void SoldOn(Plan& P, TAsset* A, TDateTime Date, double Price = -1) {
  if (!A) return;
  TBenef sale;
  sale.DspType = DSPSELL;
  sale.SetDspDate(Date);
  sale.DspVal = Price;
  A->EncodeDisp(&sale, -1, -1);
  Done(P, A);
}

// The asset sold on 30 June of the year at Price (-1: at its value).
void Sold(Plan& P, TAsset* A, std::int32_t Year, double Price = -1) { SoldOn(P, A, EncodeDate(Year, 6, 30), Price); }

// A loan of Value from 1 January of First, blended monthly payments over Years at Rate percent.
TMortgage* Lent(Plan& P, std::int32_t Entry, TParty* Owner, std::int32_t First, double Value, std::int32_t Years,
                double Rate) {
  auto* m = ItemAs<TMortgage>(AddedFor(P, Entry, Owner, First));
  if (!m) return nullptr;
  corpus::SetMortgageTerms(m, Value, Years, Rate, RepayBLND, First);
  Done(P, m);
  return m;
}

// ---- the sweep ----

using TMoved = std::function<double(const char*, std::int32_t)>;

// A row: the family, where the amount typed goes, its year, how the screen adds it, and
// the check on the edited plan. Moved is a figure's change from the plan's own recalculation in a
// year; Step that change less the one of the year before (for a figure carried from year to year:
// assets, liabilities, net worth).
struct TRow {
  std::int32_t Entry;
  const char* Goes;
  std::int32_t Year;
  std::function<TFinItem*(Plan&, TParty*, std::int32_t)> Add;
  std::function<void(const TMoved& Moved, const TMoved& Step, TFinItem* Item, std::int32_t Year)> Check;
  TFinItem* Item = nullptr;
};

void Sweep(TProduct Product, const char* Folder, std::int32_t Owner, std::vector<TRow>& Rows) {
  Plan base(Product, CorpusFile(Folder));
  base.Recalc();
  Plan t(Product, CorpusFile(Folder));
  TParty* owner = t.md().GetParticipantByID(Owner);
  ASSERT_NE(owner, nullptr);
  for (TRow& r : Rows) r.Item = r.Add(t, owner, r.Year);
  t.Recalc();
  TMoved moved = [&](const char* Account, std::int32_t Y) { return t.Get(Account, Y, Owner) - base.Get(Account, Y, Owner); };
  TMoved step = [&](const char* Account, std::int32_t Y) { return moved(Account, Y) - moved(Account, Y - 1); };
  for (const TRow& r : Rows) {
    SCOPED_TRACE(std::to_string(r.Entry) + " in " + std::to_string(r.Year) + ": " + r.Goes);
    if (!r.Item) {
      ADD_FAILURE() << "not added";
      continue;
    }
    r.Check(moved, step, r.Item, r.Year);
  }
}

// Within a hundredth, or a share of a larger amount that the year's interest and tax on the other
// rows' cash may move.
void Near(double Got, double Want, double Share = 0) {
  EXPECT_NEAR(Got, Want, std::max(0.01, Share * std::fabs(Want)));
}

// The lines of a product's return the rows read: what the interest received, the rent and the
// business income add to; what a loan's interest is deducted from (none where it is not
// deductible); the capital gains of the year; the rental income; the carrying charges of investment
// income (where the return deducts them apart).
struct TLines {
  const char* Income;
  const char* Interest;
  const char* Gains;
  const char* Rental;
  const char* Carrying = nullptr;  // the carrying charges an investment loan's interest adds to
  const char* Gains50 = nullptr;   // the real estate gains realised before 25 June 2024
};

// The rows both products share (the families of the base chart).
std::vector<TRow> BaseRows(const TLines& L) {
  const char* Income = L.Income;
  const char* Interest = L.Interest;
  const char* Gains = L.Gains;
  std::vector<TRow> rows;
  std::int32_t year = 2026;
  auto next = [&year] { return (year += 2) - 2; };
  rows.push_back({1080, "a rental is an asset; its rent is cash and its costs are expenses; the rent less the costs is the return's income",
                  next(),
                  [](Plan& P, TParty* O, std::int32_t Y) -> TFinItem* {
                    TAsset* rental = Bought(P, 1080, O, Y, 300000);
                    PayOnly(P, ChildOfEntry(rental, 108014), Y, 24000, O);
                    PayOnly(P, ChildOfEntry(rental, 108026), Y, 6000, O);
                    Done(P, rental);
                    return rental;
                  },
                  [Income, Rental = L.Rental](const TMoved& Moved, const TMoved& Step, TFinItem*, std::int32_t Y) {
                    Near(Moved(Rental, Y), 18000);
                    Near(Step("A1", Y) - Moved("CF", Y), 300000, 0.01);
                    Near(Moved("I1", Y), 24000);
                    EXPECT_GE(Moved("E1", Y), 6000 - 0.01);
                    Near(Moved(Income, Y), 18000, 0.02);
                  }});
  for (const auto& [entry, own] : {std::pair{1, 1001}, std::pair{9400, 9401}, std::pair{9420, 9421}, std::pair{9440, 9441}})
    rows.push_back({entry, "an asset bought is an asset", next(),
                    [entry = entry](Plan& P, TParty* O, std::int32_t Y) { return Bought(P, entry, O, Y, 100000); },
                    [own = own](const TMoved& Moved, const TMoved& Step, TFinItem*, std::int32_t Y) {
                      const std::string value = std::to_string(own);
                      EXPECT_GT(Moved(value.c_str(), Y), 50000);
                      Near(Step("A1", Y) - Moved("CF", Y), Step(value.c_str(), Y), 0.01);
                      Near(Step("NW", Y) - Moved("CF", Y), Step(value.c_str(), Y), 0.01);
                    }});
  for (const auto& [entry, sale] : {std::pair{9400, 9404}, std::pair{1, 1004}})
    rows.push_back({sale, "a sale's price is the year's cash; the net worth stays where the asset's value was", next(),
                    [entry = entry](Plan& P, TParty* O, std::int32_t Y) -> TFinItem* {
                      TAsset* a = Bought(P, entry, O, Y - 1, 80000);
                      Sold(P, a, Y);
                      return a;
                    },
                    [](const TMoved& Moved, const TMoved& Step, TFinItem*, std::int32_t Y) {
                      Near(Moved("I1_SALES", Y), 80000);
                      Near(Moved("I1", Y), 80000, 0.01);
                      EXPECT_NEAR(Step("NW", Y), 0, 0.02 * 80000);
                    }});
  rows.push_back({108021, "a rental's sale at its value: the price is the year's cash; the net worth stays where the rental's value was",
                  next(),
                  [](Plan& P, TParty* O, std::int32_t Y) -> TFinItem* {
                    TAsset* rental = Bought(P, 1080, O, Y - 1, 300000);
                    Sold(P, rental, Y);
                    return rental;
                  },
                  [](const TMoved& Moved, const TMoved& Step, TFinItem* Item, std::int32_t Y) {
                    Near(PayOf(ItemAs<TAsset>(Item)->Sell, Y), 300000, 0.01);
                    Near(Moved("I1_SALES", Y), 300000, 0.01);
                    Near(Moved("I1", Y), 300000, 0.01);
                    EXPECT_NEAR(Step("NW", Y), 0, 0.02 * 300000);
                  }});
  // A gain: bought for 80,000 the year before, sold for 100,000 (of today's dollars).
  for (const auto& [entry, gain] : {std::pair{1, 1005}, std::pair{9400, 9405}, std::pair{9420, 9425}, std::pair{9440, 9445}})
    rows.push_back({gain, "a sale's gain is the return's capital gain; its taxable part the return's income", next(),
                    [entry = entry](Plan& P, TParty* O, std::int32_t Y) -> TFinItem* {
                      TAsset* a = Bought(P, entry, O, Y - 1, 80000);
                      Sold(P, a, Y, 100000);
                      return a;
                    },
                    [Income, Gains, gain = gain](const TMoved& Moved, const TMoved&, TFinItem* Item, std::int32_t Y) {
                      const double g = PayOf(ChildOfEntry(Item, gain), Y);
                      EXPECT_GT(g, 5000);
                      // Nothing grows: the price typed is the price of the year.
                      const double price = PayOf(ItemAs<TAsset>(Item)->Sell, Y);
                      Near(price, 100000);
                      Near(Moved("I1_SALES", Y), price);
                      // The gains of the kind of property, then the taxable part at the year's
                      // inclusion rate (one half to two thirds).
                      if (Gains) {
                        EXPECT_GT(Moved(Gains, Y), 0.99 * g);
                      }

                      EXPECT_GT(Moved(Income, Y), 0.49 * g);
                      EXPECT_LT(Moved(Income, Y), 0.67 * g);
                    }});
  // The inclusion rate changed on 25 June 2024: a gain realised before is included at one half.
  rows.push_back({9405, "a gain realised before 25 June 2024 is the return's gain at the half rate", 2024,
                  [](Plan& P, TParty* O, std::int32_t Y) -> TFinItem* {
                    TAsset* a = Bought(P, 9400, O, Y, 80000);
                    SoldOn(P, a, EncodeDate(Y, 6, 1), 100000);
                    return a;
                  },
                  [Income, Gains50 = L.Gains50](const TMoved& Moved, const TMoved&, TFinItem* Item, std::int32_t Y) {
                    const double g = PayOf(ChildOfEntry(Item, 9405), Y);
                    Near(g, 20000, 0.01);
                    Near(Moved(Gains50, Y), g);
                    Near(Moved(Income, Y), 0.5 * g, 0.02);
                  }});
  rows.push_back({2232, "an investment account is an asset", next(),
                  [](Plan& P, TParty* O, std::int32_t Y) -> TFinItem* {
                    auto* a = ItemAs<TPortfolio>(AddedFor(P, 2232, O, Y));
                    if (!a) return nullptr;
                    const char* kBank = "5|0||0";
                    a->Ownership->ClearPays();
                    corpus::kit::OwnedYears(P.fx, a->Ownership, O, Y, kBank);
                    a->fValue = 50000;
                    a->SetStatementDate(EncodeDate(Y, 1, 1));
                    a->CURHOLD = kBank;
                    Done(P, a);
                    return a;
                  },
                  [](const TMoved& Moved, const TMoved& Step, TFinItem*, std::int32_t Y) {
                    Near(Step("A1", Y) - Moved("CF", Y), 50000, 0.01);
                  }});
  // (A loan's balance stands from the year before it starts; the loans are six years apart, so that
  // none is owed while another is.)
  std::int32_t loanYear = 2062;
  for (std::int32_t entry : {5000, 5020, 5080, 5100})
    rows.push_back({entry, "a loan's proceeds are cash and its balance a liability; its payments are expenses", (loanYear += 6) - 6,
                    [entry](Plan& P, TParty* O, std::int32_t Y) { return Lent(P, entry, O, Y, 50000, 5, 5); },
                    [Interest, L, entry](const TMoved& Moved, const TMoved& Step, TFinItem* Item, std::int32_t Y) {
                      const double payments = PayOf(ChildOfEntry(Item, entry + 2), Y);
                      const double interest = PayOf(ChildOfEntry(Item, entry + 3), Y);
                      EXPECT_GT(payments, 5000);
                      EXPECT_GT(interest, 1000);
                      Near(Moved("I1", Y), 50000, 0.01);
                      Near(Moved("L", Y), PayOf(ChildOfEntry(Item, entry + 1), Y), 0.01);
                      EXPECT_GE(Moved("E1", Y), payments - 0.01);
                      EXPECT_NEAR(Step("NW", Y), 0, 0.05 * 50000);
                      if (Interest) Near(Moved(Interest, Y), -interest, 0.05);
                      if (L.Carrying && entry == 5020) Near(Moved(L.Carrying, Y), interest);
                    }});
  rows.push_back({5040, "money lent is cash out and an asset; the borrower's payments are cash and the interest the return's income",
                  next(), [](Plan& P, TParty* O, std::int32_t Y) { return Lent(P, 5040, O, Y, 50000, 5, 5); },
                  [Income](const TMoved& Moved, const TMoved& Step, TFinItem* Item, std::int32_t Y) {
                    const double interest = PayOf(ChildOfEntry(Item, 5043), Y);
                    EXPECT_GT(interest, 1000);
                    Near(Step("A1", Y) - Moved("CF", Y), PayOf(ChildOfEntry(Item, 5041), Y), 0.01);
                    EXPECT_GE(Moved("E1", Y), 50000 - 0.01);
                    Near(Moved(Income, Y), interest, 0.05);
                  }});
  // A policy's premiums come from its premium schedule (the family's second schedule where it has
  // one): the premiums child holds them and they are cash expenses.
  for (const auto& [entry, premiums, schedule] :
       {std::tuple{9540, 9542, 9547}, std::tuple{9560, 9562, 9567}, std::tuple{9580, 9582, 9587},
        std::tuple{1464, 146402, 146402}})
    rows.push_back({entry, "a policy's premiums are cash expenses", next(),
                    [entry = entry, premiums = premiums, schedule = schedule](Plan& P, TParty* O, std::int32_t Y) -> TFinItem* {
                      TFinItem* policy = AddedFor(P, entry, O, Y);
                      // The insured: the plan's first person, the owner the beneficiary.
                      if (auto* ins = ItemAs<TInsurance>(policy); ins && ins->Benefits)
                        for (int i = 0; i < P.md().Participants.Count(); ++i)
                          if (TParticipant* who = P.md().Participants.Get(i); who->ID > 1 && who->Status() == 1) {
                            ins->Benefits->SpecProps().SetValue("Benef", "");
                            ins->Benefits->ClearBenefsX();
                            auto b = std::make_unique<TBenef>();
                            b->Participant = who;
                            b->AddShare(O, 100);
                            ins->Benefits->Benefs()->Add(b.release());
                            ins->Benefits->BenefsToStr();
                            ins->Benefits->ClearActBenefsX();
                            break;
                          }
                      // The premiums of the year, and the year's pay of the premiums child the
                      // schedule fills; a policy's pays count once enabled, as the screen leaves them.
                      PayOnly(P, ChildOfEntry(policy, schedule), Y, 1000, O);
                      if (premiums != schedule) PayOnly(P, ChildOfEntry(policy, premiums), Y, 0, O);
                      for (std::int32_t c : {premiums, schedule})
                        if (TFinItem* child = ChildOfEntry(policy, c))
                          for (TPay* p : *child->Pays()) p->SetEnabled(true);
                      Done(P, policy);
                      return policy;
                    },
                    [premiums = premiums](const TMoved& Moved, const TMoved&, TFinItem* Item, std::int32_t Y) {
                      Near(PayOf(ChildOfEntry(Item, premiums), Y), 1000);
                      EXPECT_GE(Moved("E1", Y), 1000 - 0.01);
                    }});
  // (After the loans: nothing pays the line down.)
  rows.push_back({9500, "a line of credit's draws are cash and its balance a liability", 2086,
                  [](Plan& P, TParty* O, std::int32_t Y) -> TFinItem* {
                    TFinItem* line = AddedFor(P, 9500, O, Y);
                    PayOnly(P, ChildOfEntry(line, 9507), Y, 5000, O);
                    Done(P, line);
                    return line;
                  },
                  [](const TMoved& Moved, const TMoved&, TFinItem*, std::int32_t Y) {
                    Near(Moved("I1", Y), 5000, 0.01);
                    EXPECT_GT(Moved("L", Y), 5000 - 0.01);
                  }});
  return rows;
}

// Collectibles sold at a loss of 20,000, other collectibles sold Gap years later at a gain of
// 20,000: the loss is the pool's loss of its year, and the pool carries it to the gain while the
// gain's year is less than seven years later.
TRow PersonalPropertyLossCarried(std::int32_t Year, std::int32_t Gap) {
  return {9445, "a listed-personal-property loss is carried to the later years' gains of such property", Year,
          [Gap](Plan& P, TParty* O, std::int32_t Y) -> TFinItem* {
            Sold(P, Bought(P, 9440, O, Y - Gap - 1, 100000), Y - Gap, 80000);
            TAsset* gain = Bought(P, 9440, O, Y - 1, 80000);
            Sold(P, gain, Y, 100000);
            return gain;
          },
          [Gap](const TMoved& Moved, const TMoved&, TFinItem* Item, std::int32_t Y) {
            SCOPED_TRACE("the gain " + std::to_string(Gap) + " years after the loss");
            Near(PayOf(ChildOfEntry(Item, 9445), Y), 20000, 0.01);
            // The loss year: no gain; the loss is the year's loss of the pool, and what the pool
            // leaves for later years the year after.
            Near(Moved("T6sH", Y - Gap), 0);
            Near(Moved("T4s510", Y - Gap), 20000, 0.01);
            Near(Moved("T4s580", Y - Gap + 1), 20000, 0.01);
            // The gain year: within the window the loss is used against the whole gain, nothing left
            // to tax and nothing left in the pool; at the window's edge the gain is taxed in full.
            const double used = Gap < 7 ? 20000 : 0;
            Near(Moved("T6s655", Y), used, 0.01);
            Near(Moved("T6sH", Y), 20000 - used, 0.01);
            if (Gap < 7) {
              Near(Moved("T6sW", Y), 0, 0.01);
              Near(Moved("T4s580", Y), 0, 0.01);
            } else {
              EXPECT_GT(Moved("T6sW", Y), 0.49 * 20000);
            }
          }};
}

std::vector<TRow> CorpRows() {
  std::vector<TRow> rows = BaseRows({"T300", "T300", "T6sH", "T125s8141", nullptr, "T6sB50"});
  rows.push_back({677, "the business's net income is cash, its total income the income statement's and its net income", 2060,
                  [](Plan& P, TParty* O, std::int32_t Y) -> TFinItem* {
                    TFinItem* b = AddedFor(P, 677, O, Y);
                    PayOnly(P, ChildOfEntry(b, 67702), Y, 10000, O);
                    b->AfterChildEdit(ChildOfEntry(b, 67702));
                    Done(P, b);
                    return b;
                  },
                  [](const TMoved& Moved, const TMoved&, TFinItem*, std::int32_t Y) {
                    Near(Moved("I1", Y), 10000);
                    Near(Moved("T125s8044", Y), 10000);
                    Near(Moved("T300", Y), 10000, 0.02);
                  }});
  // A listed-personal-property loss is carried, and a later year's gain of such property draws on
  // it (between the loans' years and the line of credit's).
  rows.push_back(PersonalPropertyLossCarried(2084, 2));
  // No row checks a corporation's vehicle (9420) for an allowance or a recapture: it is a
  // depreciating asset of its own, with no class and no allowance child in the chart, and nothing
  // sends a standalone depreciating asset's allowance or recapture to a line of the corporate
  // return (a rental's building sends them through the rental's own income). Its value and its
  // sale's gain are swept with the other assets'.
  // (After the loans and the line of credit: nothing pays it down.)
  rows.push_back({6156, "a loan from a shareholder: its draws are cash and what it owes a liability", 2088,
                  [](Plan& P, TParty* O, std::int32_t Y) -> TFinItem* {
                    TFinItem* loan = AddedFor(P, 6156, O, Y);
                    PayOnly(P, ChildOfEntry(loan, 6163), Y, 5000, O);
                    Done(P, loan);
                    return loan;
                  },
                  [](const TMoved& Moved, const TMoved& Step, TFinItem*, std::int32_t Y) {
                    Near(Moved("I1", Y), 5000, 0.01);
                    Near(Step("L", Y), 5000, 0.01);
                  }});
  return rows;
}

std::vector<TRow> TrustRows() { return BaseRows({"T20", nullptr, "T1s11", "T09", "T21", "T1s5Pos50"}); }

TEST(ChartWiringBodies, EveryFamilyOfTheCorporateChartMovesItsFigures) {
  std::vector<TRow> rows = CorpRows();
  Sweep(PROD_RJ, "corporations", corpus::kOpcoID, rows);
}

// The pool's window: a loss six years before the gain is used; one seven years before is not.
TEST(ChartWiringBodies, APersonalPropertyLossIsCarriedSixYears) {
  std::vector<TRow> rows = {PersonalPropertyLossCarried(2040, 6), PersonalPropertyLossCarried(2070, 7)};
  Sweep(PROD_RJ, "corporations", corpus::kOpcoID, rows);
}

TEST(ChartWiringBodies, EveryFamilyOfTheTrustChartMovesItsFigures) {
  std::vector<TRow> rows = TrustRows();
  Sweep(PROD_GQ, "family_trust", corpus::kTrustID, rows);
}

// The families of a chart that no row sweeps, and why: the engine's own items and records, the
// settings and opening amounts the engine reads from the item itself, and what a planner cannot
// give an amount the way the rows do. Every other family of the chart (beyond the plain yearly
// ones, which the yearly sweep adds) is a row's: a family added to the chart fails here until it
// has a row or a reason.
struct TUnswept {
  std::int32_t Entry;
  const char* Why;
};
constexpr const char* kCash = "the main bank account: the engine's own cash position";
constexpr const char* kWhere = "where the party lives: no amount";
const TUnswept kCorpUnswept[] = {
    {948, kCash}, {880, kWhere},
    {189, "the engine writes the corporation's value into it"},
    {8510, "settings the engine reads (the business limit and its sharing)"},
    {847, "the opening refundable dividend tax, which the corpus plan holds and the engine reads"},
    {8530, "a list the engine reads for the donations"}, {8550, "credits carried forward the engine reads"},
    {852, "a setting the engine reads"},
    {9660, "the dividends' records, kept by the engine and the dividends' items"},
    {-1044, "a declared dividend: the corpus plan's dividends and the engine's own tests"},
    {-1046, "a declared dividend: the corpus plan's dividends and the engine's own tests"},
    {-1047, "a declared dividend: the corpus plan's dividends and the engine's own tests"},
    {-7313, "the engine's record of the dividends paid"}, {-7314, "the engine's record of the notes paid"},
    {-8200, "the engine's record of the automatic dividends"},
    {9600, "a share class: its value is the engine's"}, {9610, "a holding: its value is the engine's"},
    {9650, "the opening balance sheet: settings the engine reads"},
};
const TUnswept kTrustUnswept[] = {
    {948, kCash}, {6242, "the second primary account: the engine's own cash, as the main one"},
    {880, kWhere},
    {5869, "a beneficiary: the engine's allocations"}, {5870, "a beneficiary: the engine's allocations"},
    {-8896, "the distributions: the engine's allocations"}, {5910, "the settlor: no amount"},
    {-8123, "the automatic distributions: settings the engine reads"},
    {862, "the opening data: settings the engine reads"},
};

void EveryFamilyIsSwept(TProduct Product, const std::vector<TRow>& Rows, const TUnswept* Unswept,
                        std::size_t Count) {
  auto chart = std::make_unique<TEntries>(Product, "");
  LoadDefaultChart(*chart);
  std::set<std::int32_t> swept, excused;
  for (const TRow& r : Rows) {
    const TEntry* e = chart->GetEntryByID(r.Entry);
    ASSERT_NE(e, nullptr) << r.Entry;
    while (e->Parent) e = e->Parent;
    swept.insert(e->EntryID);
  }
  for (std::size_t i = 0; i < Count; ++i) {
    EXPECT_NE(chart->GetEntryByID(Unswept[i].Entry), nullptr) << Unswept[i].Entry << " is no family of the chart";
    EXPECT_EQ(swept.count(Unswept[i].Entry), 0u) << Unswept[i].Entry << " has a row";
    excused.insert(Unswept[i].Entry);
  }
  for (int i = 0; i < chart->lEntries.Count(); ++i) {
    const TEntry* top = chart->lEntries[i];
    if (top->Parent || top->ItemClassNo == 0) continue;  // a child, or a plain yearly family
    EXPECT_TRUE(swept.count(top->EntryID) || excused.count(top->EntryID))
        << top->EntryID << " " << top->fName << ": no row and no reason";
  }
}

TEST(ChartWiringBodies, EveryFamilyOfTheChartsHasARowOrAReason) {
  EveryFamilyIsSwept(PROD_RJ, CorpRows(), kCorpUnswept, std::size(kCorpUnswept));
  EveryFamilyIsSwept(PROD_GQ, TrustRows(), kTrustUnswept, std::size(kTrustUnswept));
}

// A trust plan saved when the trust's interest and rental income posted the base chart's personal
// lines only reads them as the trust's chart gives them now; a corporation's rental keeps what
// its chart gives it.
TEST(ChartWiringBodies, APlanSavedWithTheOlderChartPostsTheTrustsLines) {
  TempDir dir;
  const std::string file = dir.Str() + "/FinItems.dat";
  {
    Plan t(PROD_GQ, CorpusFile("family_trust"));
    TParty* trust = t.md().GetParticipantByID(corpus::kTrustID);
    TMortgage* lent = Lent(t, 5040, trust, 2030, 10000, 5, 5);
    TAsset* rental = Bought(t, 1080, trust, 2030, 100000);
    ASSERT_TRUE(lent && rental);
    ChildOfEntry(lent, 5043)->SetAccounts("I,TI_INT");
    ChildOfEntry(rental, 108017)->SetAccounts("TI_XX,RNT_TI");
    ASSERT_EQ(t.md().Save(file), TModelData::TSaveResult::Saved);
  }
  TModelInfoRec info;
  PlanFixture fx(PROD_GQ, "", nullptr, &info);
  info.LastEdit = 45000.5;
  fx.Model = std::make_unique<TModelData>(PROD_GQ, &info, nullptr, nullptr, nullptr, file, fx.Chart.get());
  fx.Model->Load();
  CurrentModel = fx.Model.get();
  TFinItem* lent = fx.Model->FindByEntryIDOwned({5040}, corpus::kTrustID);
  TFinItem* rental = fx.Model->FindByEntryIDOwned({1080}, corpus::kTrustID);
  ASSERT_TRUE(lent && rental);
  EXPECT_EQ(ChildOfEntry(lent, 5043)->Accounts(), "I,TI_INT,T8s7pr");
  EXPECT_EQ(ChildOfEntry(rental, 108017)->Accounts(), "TI_XX,RNT_TI,T09");
}

}  // namespace
}  // namespace zqtest::bodies
