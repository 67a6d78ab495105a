// The Saskatchewan items of the provincial tax pass: the row run for one person and the mineral
// exploration pool over an estimate and a final run.
#include <gtest/gtest.h>

#include <functional>

#include "tests/projection/personal/KXProvinceFixture.h"

using namespace zq;
using namespace zqtest;

namespace provsask {

constexpr std::int32_t kSK = 895;

TEST(ProvSaskatchewan, ItemsOfTheRow) {
  struct {
    const char* name;
    std::function<void(KXProvince&)> setup;
    double tax, credits;
    double provTax;
  } cases[] = {
      {"venture capital: each part and the sum at most 875",
       [](KXProvince& k) { k.Entry("VCCS", 1000), k.Entry("VCCF", 1000); }, 5000, 0, 4125},
      {"venture capital limited to the tax", [](KXProvince& k) { k.Entry("VCCS", 1000); }, 500, 0, 0},
      {"equity entry off the tax", [](KXProvince& k) { k.Entry("PSEC", 200); }, 5000, 0, 4800},
      {"a negative equity entry raises the tax", [](KXProvince& k) { k.Entry("PSEC", -100); }, 5000, 0, 5100},
      {"the credits of the earlier passes come off the tax, then count no more", nullptr, 5000, 300, 4700},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    KXProvince k(kSK);
    if (c.setup) c.setup(k);
    TKXPersonRec* r = k.Run(2, c.tax, true, c.credits);
    EXPECT_NEAR(r->ProvTax, c.provTax, 1e-9);
    EXPECT_EQ(r->CreditTotal, 0);
    EXPECT_NEAR(k.Val("T1206t1c7SK", 2), c.provTax, 1e-9);
  }
}

TEST(ProvSaskatchewan, MineralExplorationPoolCarriesWhatTheTaxCannotTake) {
  KXProvince k(kSK);
  k.Entry("MEX", 10000);
  EXPECT_EQ(k.Run(2, 4000, false)->ProvTax, 0);
  EXPECT_EQ(k.Pool(k.e.SKExplorationCreditPool), 0) << "an estimate run writes no pool";
  EXPECT_EQ(k.Run(2, 4000, true)->ProvTax, 0);
  EXPECT_EQ(k.Pool(k.e.SKExplorationCreditPool), 6000);
  k.NextYear();
  EXPECT_EQ(k.Run(2, 5000, true)->ProvTax, 0);
  EXPECT_EQ(k.Pool(k.e.SKExplorationCreditPool), 1000);
}

// A political credit above the tax leaves a tax below 0 before the floor: the pool gives nothing
// and keeps its value instead of growing by the negative tax.
TEST(ProvSaskatchewan, ATaxBelowZeroTakesNothingFromThePool) {
  KXProvince k(kSK, 2025);
  k.PutIn(kaTC_PP, 2, 2000);
  k.e.SKExplorationCreditPool->SetVal(2, 1000);
  EXPECT_EQ(k.Run(2, 100, true)->ProvTax, 0);
  EXPECT_EQ(k.Pool(k.e.SKExplorationCreditPool), 1000);
}

}  // namespace provsask
