#pragma once
// What the end-to-end tests of the corpus plans share: a plan read from its committed file into a
// model over the product's default chart, the balance as a map of values, and the comparison of
// two balances account for account.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <tuple>

#include "items/core/ZQFnBalance.h"
#include "model/ZQFnCurrent.h"
#include "model/ZQFnModels.h"
#include "tests/common/CorpusPlans.h"
#include "tests/common/TestUtil.h"

namespace zqtest::corpus {

inline std::string CorpusFile(const std::string& Folder) {
  return std::string(ZQ_SOURCE_DIR) + "/corpus/" + Folder + "/FinItems.dat";
}

// A plan of the corpus read from File into a model over the product's default chart, made the
// current model for the fixture's life.
struct TStoredPlan {
  zq::TModelInfoRec info;
  PlanFixture fx;
  TStoredPlan(const std::string& File, zq::TProduct Product) : fx(Product, "", nullptr, &info) {
    // A plan edited before: the recalculation stamps its balance with this time.
    info.LastEdit = 45000.5;
    fx.Model = std::make_unique<zq::TModelData>(Product, &info, nullptr, nullptr, nullptr, File, fx.Chart.get());
    fx.Model->Load();
    zq::CurrentModel = fx.Model.get();
  }
  zq::TModelData& md() { return *fx.Model; }
  double Get(const std::string& Account, std::int32_t Year, std::int32_t ID) {
    return md().Balance->FindVal(Account, Year, ID, 0);
  }
  // The recalculation the planner starts: the adjusting steps and the automatic withdrawals on.
  void Recalc(bool Adjust = true) { md().CalcBalance(-1, Adjust, false, true); }
};

// Every value of the balance: (account, year, party) -> value.
using TSnapshot = std::map<std::tuple<std::string, std::int32_t, std::int32_t>, double>;
inline TSnapshot Snapshot(const zq::TBalance& B) {
  TSnapshot s;
  for (int i = 0; i < B.Count(); ++i) {
    const zq::TAccount* a = B.GetAccount(i);
    for (int j = 0; a && j < a->Count(); ++j) {
      const zq::TAccountDate* d = a->AccountDate(j);
      for (const zq::TAccountVal* v : *d) s[{B.Strings(i), d->Year, v->PeopleID}] = v->Val();
    }
  }
  return s;
}

inline std::string Where(const TSnapshot::key_type& Key) {
  return std::get<0>(Key) + " " + std::to_string(std::get<1>(Key)) + " " + std::to_string(std::get<2>(Key));
}

// The first value of two balances that differs by more than a cent, as text; empty when none.
inline std::string FirstDifference(const TSnapshot& A, const TSnapshot& B) {
  for (const auto& [k, v] : A) {
    auto it = B.find(k);
    const double w = it == B.end() ? 0 : it->second;
    if (std::fabs(v - w) > 0.01) return Where(k) + ": " + std::to_string(v) + " then " + std::to_string(w);
  }
  for (const auto& [k, w] : B)
    if (!A.count(k) && std::fabs(w) > 0.01)
      return std::get<0>(k) + " " + std::to_string(std::get<1>(k)) + ": none then " + std::to_string(w);
  return "";
}

// Every value of the balance is a finite number.
inline void ExpectFinite(const TSnapshot& S) {
  for (const auto& [key, v] : S) EXPECT_TRUE(std::isfinite(v)) << Where(key);
}

// The plan saved, read again and recalculated gives the same balance, account for account.
inline void ExpectSavedAndReadAgainRecalculatesAlike(const std::string& Folder, zq::TProduct Product) {
  TempDir dir;
  const std::string copy = dir.Str() + "/FinItems.dat";
  TSnapshot first;
  {
    TStoredPlan t(CorpusFile(Folder), Product);
    t.Recalc();
    first = Snapshot(*t.md().Balance);
    ASSERT_EQ(t.md().Save(copy), zq::TModelData::TSaveResult::Saved);
  }
  TStoredPlan again(copy, Product);
  again.Recalc();
  const TSnapshot second = Snapshot(*again.md().Balance);
  EXPECT_EQ(first.size(), second.size());
  for (const auto& [key, v] : first) {
    auto it = second.find(key);
    ASSERT_NE(it, second.end()) << Where(key);
    EXPECT_NEAR(it->second, v, 1e-6) << Where(key);
  }
}

}  // namespace zqtest::corpus
