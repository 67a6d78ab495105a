#include "charts/gui/ZQChartsGuiUnits.h"

#include <gtest/gtest.h>

namespace {

using zq::SeriesGallery;

int CountZQSeries() {
  int n = 0;
  for (const auto& e : SeriesGallery()) n += e.SeriesClass == "TZQSeries";
  return n;
}

// The program's start-up registered the series once; registering again adds nothing, and after
// unregistering it can be registered again.
TEST(SeriesGallery, RegisteredOnceAtStartUp) {
  ASSERT_EQ(CountZQSeries(), 1);
  const auto& e = SeriesGallery().front();
  EXPECT_EQ(e.Description, "Zantrel");
  EXPECT_EQ(e.Page, "Samples");
  zq::RegisterZQSeries();
  EXPECT_EQ(CountZQSeries(), 1);
  zq::UnregisterZQSeries();
  zq::UnregisterZQSeries();
  EXPECT_EQ(CountZQSeries(), 0);
  zq::RegisterZQSeries();
  EXPECT_EQ(CountZQSeries(), 1);
}

}  // namespace
