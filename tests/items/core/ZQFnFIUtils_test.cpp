#include "items/core/ZQFnFIUtils.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "platform/ZQClock.h"

namespace {

using namespace zq;

TEST(NewUniqueID, NeverBelowOneThousandAndFreshEachTime) {
  // Every draw keeps clear of the small numbers, and draws do not repeat.
  std::set<std::int32_t> seen;
  for (int i = 0; i < 3000; ++i) {
    const std::int32_t id = NewUniqueID(i % 2 ? "Models.dat" : "");
    ASSERT_GE(std::llabs(std::int64_t(id)), 1000) << i;
    seen.insert(id);
  }
  EXPECT_GT(seen.size(), 2990u);
  // The clock is part of the hashed text: a fixed clock still gives different draws.
  SetFixedNow(45000.5);
  EXPECT_NE(NewUniqueID("x"), NewUniqueID("x"));
  SetNowSource(nullptr);
}

}  // namespace
