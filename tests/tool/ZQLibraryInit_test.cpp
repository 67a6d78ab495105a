#include "tool/ZQLibraryInit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(LibraryInit, UnitsStartInTheDocumentedOrder) {
  const std::vector<std::string> got = zq::LibraryInit::UnitNames();
  // Utilities, identifiers, encrypted strings, shared declarations, tax constants, ..., portfolio
  // unit, ..., tags: the relative order must hold whatever units are added between them.
  const std::vector<std::string> order = {"QvUtils", "QvCrypt", "ZQfnCryptUtils2", "ZQFnDecl",
                                          "ZQfnTaxConsts", "ZQFnEntries", "ZQPTTools", "ZQdmImg",
                                          "ZQFnGuiUtils", "ZQYJTools"};
  std::size_t at = 0;
  for (const auto& n : got)
    if (at < order.size() && n == order[at]) ++at;
  EXPECT_EQ(at, order.size());
}

TEST(LibraryInit, SecondLifetimeRestartsCleanly) {
  // The test main holds one; a nested one runs every init again and every done in reverse.
  EXPECT_NO_THROW({ zq::LibraryInit again; });
}
