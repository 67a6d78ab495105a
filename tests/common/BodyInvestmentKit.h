#pragma once
// A corporation's or a trust's investment account on a corpus plan, made as the planner's screen
// makes it, and the corporation's typed cash dividends: the fixtures of the tests of what a body
// draws on its account.
#include <gtest/gtest.h>

#include <cstdint>

#include "items/core/ZQFnFinItem.h"
#include "items/core/ZQFnPay.h"
#include "items/corporate/ZQFnCDiv.h"
#include "items/plans/ZQFnPortfolio.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"
#include "tests/common/CorpusKit.h"
#include "tests/common/ChartWiringKit.h"
#include "tests/common/CorpusPlans.h"

namespace zqtest::bodyinvestment {

inline constexpr std::int32_t kAccount = 2232, kOwnership = -223201, kWithdrawals = -223204,
                              kPaidOut = -223214, kCashDividends = -7313;
inline constexpr double kValue = 200000;
// An allocation of the bank kind earning nothing.
inline constexpr const char* kNothing = "5|0||0";

// The body's investment account in the plan.
inline zq::TFinItem* AccountIn(zq::TModelData& md, std::int32_t Body) { return md.FindByEntryIDOwned({kAccount}, Body); }

// The body's investment account worth 200,000 on 1 January of the plan's first year, earning
// nothing; a Source is the first of the body's automatic-withdrawal sources after its main
// account, as the screen's withdrawal order sets it.
inline zq::TFinItem* Account(wiring::CorpusPlan& P, std::int32_t Owner, bool Source) {
  using namespace zq;
  bool found = false;
  TFinItem* fi = P.md().AddEntry(nullptr, kAccount, Owner, found, false, true);
  auto* a = ItemAs<TPortfolio>(fi);
  EXPECT_NE(a, nullptr);
  if (!a) return nullptr;
  a->Ownership->ClearPays();
  corpus::kit::OwnedYears(P.fx, a->Ownership, P.Person(Owner), corpus::kFirst, kNothing);
  a->fValue = kValue;
  a->ACBValue = kValue;
  a->SetStatementDate(EncodeDate(corpus::kFirst, 1, 1));
  a->CURHOLD = kNothing;
  a->Rate = -1;
  a->ItemRETAUTOWD = false;
  a->ItemASSETAUTOWD = Source;
  if (Source) a->SpecProps().SetValue("AUTOWDORD", "1");
  P.md().CallItemAfterEdit(fi);
  return fi;
}

// Cash dividends of Value a year the corporation declares on its common shares, typed.
inline void PaysCashDividends(wiring::CorpusPlan& P, std::int32_t Corp, double Value) {
  using namespace zq;
  auto* d = ItemAs<TCDiv>(corpus::kit::Loaded(P.fx, kCashDividends, P.Person(Corp), corpus::kFirst));
  ASSERT_NE(d, nullptr);
  d->InpType = CDivINP_MAN;
  for (std::int32_t y = corpus::kFirst; y <= corpus::kLast; ++y)
    d->PayByShareYearX(SHRTYPE_COMMON, SHRCLS_A, y)->SetValue(Value);
  d->FinishEdit();
}

}  // namespace zqtest::bodyinvestment
