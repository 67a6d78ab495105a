// The random plans of the saved seeds (RandomPlanSeeds.txt) keep every promise of a recalculation
// (tests/common/PlanPromises.h); and the generator makes the same plan of the same seed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/common/PlanFixture.h"
#include "tests/common/PlanPromises.h"
#include "tests/common/RandomPlan.h"

namespace zqtest {
namespace {

using namespace zqtest::random;

// The saved seeds of the product, in the file's order, without the open ones (Open gets them).
std::vector<std::uint64_t> SavedSeeds(const std::string& Product, std::vector<std::string>* Open = nullptr) {
  std::ifstream in(std::string(ZQ_SOURCE_DIR) + "/tests/projection/RandomPlanSeeds.txt");
  std::vector<std::uint64_t> seeds, open;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream l(line);
    std::string product;
    if (line.rfind("open ", 0) == 0) {
      std::string word, promise;
      std::uint64_t seed = 0;
      if (l >> word >> product >> seed >> promise && product == Product) {
        open.push_back(seed);
        if (Open) Open->push_back(std::to_string(seed) + " (" + promise + ")");
      }
      continue;
    }
    std::uint64_t first = 0, count = 0;
    if (!(l >> product >> first >> count) || product != Product) continue;
    for (std::uint64_t i = 0; i < count; ++i) seeds.push_back(PlanSeed(first, i));
  }
  std::vector<std::uint64_t> run;
  for (std::uint64_t s : seeds)
    if (std::find(open.begin(), open.end(), s) == open.end() && std::find(run.begin(), run.end(), s) == run.end())
      run.push_back(s);
  return run;
}

class RandomPlans : public ::testing::TestWithParam<const char*> {};

TEST_P(RandomPlans, KeepEveryPromise) {
  zq::TProduct product;
  ASSERT_TRUE(ProductByName(GetParam(), product));
  std::vector<std::string> open;
  const std::vector<std::uint64_t> seeds = SavedSeeds(GetParam(), &open);
  ASSERT_FALSE(seeds.empty());
  for (const std::string& o : open) std::printf("open: %s seed %s\n", GetParam(), o.c_str());
  for (std::uint64_t seed : seeds) {
    TDraw draw(seed);
    int items = 0;
    const TPromiseResult r = CheckDraw(product, draw, &items);
    EXPECT_TRUE(r.Kept()) << GetParam() << " seed " << seed << " (" << items << " items): the promise \"" << r.Broken
                          << "\" is broken: " << r.Why;
  }
}

INSTANTIATE_TEST_SUITE_P(Products, RandomPlans, ::testing::Values("personal", "us", "corporate", "trust"),
                         [](const auto& info) { return std::string(info.param); });

// The same seed makes the same plan; a fuzzer's bytes make a plan, and no bytes the plainest.
TEST(RandomPlanGenerator, TheSameSeedMakesTheSamePlan) {
  for (const auto& p : kProducts) {
    std::string first;
    for (int i = 0; i < 2; ++i) {
      TDraw draw(7);
      auto plan = MakeRandomPlan(p.Product, draw);
      const std::string dump = PlanStructure(plan->md(), true);
      if (i == 0) first = dump;
      else EXPECT_EQ(first, dump) << p.Name;
    }
    const std::uint8_t none = 0;
    TDraw bytes(&none, 0);
    EXPECT_TRUE(CheckDraw(p.Product, bytes).Kept()) << p.Name;
  }
}

}  // namespace
}  // namespace zqtest
