/*
 * Checks that the line names match the TAcNum enumeration position by position, that a name leads
 * back to its line whatever its case, and that the three engine line sets hold valid lines. The
 * names and the sorted name list are shared global tables, and the first tests expect them to be
 * filled already. The last test empties them and builds them again, so it has to end with them
 * filled for whatever runs after it.
 */
#include "foundation/ZQFnDecl_AcNum.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/ZQStrings.h"

namespace {

using namespace zq;

TEST(AcNumNames, HoldTheLineNamesInEnumerationOrder) {
  // The enumerators start at 0 and end at 1695, giving 1696 names, so a line's value serves
  // directly as its index in AcNumNames.
  static_assert(kAcNumCount == 1696);
  static_assert(anNW == 0 && anTCDWs35 == 1695);
  EXPECT_EQ(AcNumNames.size(), 1696u);
  struct Case {
    TAcNum line;
    const char* name;
  } cases[] = {
      {anNW, "NW"},           {anA, "A"},                 {anA_PC, "A_PC"},       {anCG_CH, "CG_CH"},
      {anT416_, "T416_"},     {anT125s8000, "T125s8000"}, {anB125s8670res, "B125s8670res"},
      {anTC_50_P, "TC_50_P"}, {anT1040s16, "T1040s16"},   {anTCDWs35, "TCDWs35"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(AcNumNames[c.line], c.name);
  }
  // The names are unique even when case is ignored, and none is empty.
  std::set<std::string> upper;
  for (const std::string& n : AcNumNames) {
    EXPECT_FALSE(n.empty());
    // The second member of the insert result is false when the upper-cased name is already
    // present. Two names differing only in case would make the case-blind lookup ambiguous.
    EXPECT_TRUE(upper.insert(UpperCase(n)).second) << n;
  }
}

TEST(AcNumNames, NameListFindsEveryLineIgnoringCase) {
  ASSERT_TRUE(AcNumNameList);
  EXPECT_EQ(AcNumNameList->Count(), kAcNumCount);
  EXPECT_TRUE(AcNumNameList->Sorted());
  for (int i = 0; i < kAcNumCount; ++i) {
    TAcNum line{};
    // The list is sorted by name, so a position in it is not a line number. Going from index to
    // name and back shows that each entry still carries its own line.
    ASSERT_TRUE(FindAcNum(AcNumNames[static_cast<std::size_t>(i)], line)) << i;
    EXPECT_EQ(line, i);
  }
  struct Case {
    const char* name;
    bool found;
    TAcNum line;
  } cases[] = {
      {"nw", true, anNW},
      {"NW", true, anNW},
      {"t125S8000", true, anT125s8000},
      {"tcdws35", true, anTCDWs35},
      {"anNW", false, anNW},
      {"NoSuchLine", false, anNW},
      {"", false, anNW},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TAcNum line = anNW;
    EXPECT_EQ(FindAcNum(c.name, line), c.found);
    // The output is compared only after a hit, so nothing is promised about it after a miss.
    if (c.found) {
      EXPECT_EQ(line, c.line);
    }
  }
  int index = -1;
  ASSERT_TRUE(AcNumNameList->Find("cf", index));
  EXPECT_EQ(AcNumFromObject(AcNumNameList->Objects(index)), anCF);
}

TEST(AcNumNames, EngineLineSetsAreValidLines) {
  struct Case {
    const char* name;
    const TAcNum* data;
    std::size_t size, expected, distinct;
    TAcNum first, last;
  } cases[] = {
      {"US edition", USRequiredLines.data(), USRequiredLines.size(), 184, 183, anE1_PF, anTCDWs35},
      {"corporate", CorpWrittenLines.data(), CorpWrittenLines.size(), 533, 533, anNW, CorpWrittenLines.back()},
      {"trust", TrustEngineLines.data(), TrustEngineLines.size(), 696, 696, anNW, TrustEngineLines.back()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Stops on a wrong size, because the reads of the first and last elements below need a set
    // that is not empty.
    ASSERT_EQ(c.size, c.expected);
    std::set<int> seen;
    for (std::size_t i = 0; i < c.size; ++i) {
      EXPECT_LT(static_cast<int>(c.data[i]), kAcNumCount);
      seen.insert(c.data[i]);
    }
    EXPECT_EQ(seen.size(), c.distinct);
    EXPECT_EQ(c.data[0], c.first);
    EXPECT_EQ(c.data[c.size - 1], c.last);
  }
  // The US set prepares anI1_PC twice.
  int twice = 0;
  for (TAcNum l : USRequiredLines) twice += l == anI1_PC;
  EXPECT_EQ(twice, 2);
  EXPECT_EQ(TrustEngineLines[17], anT3);
  EXPECT_EQ(CorpWrittenLines[5], anE1);
}

TEST(AcNumNames, RebuildAfterShutDown) {
  DoneAcNumNames();
  EXPECT_FALSE(AcNumNameList);
  EXPECT_TRUE(AcNumNames[anNW].empty());
  TAcNum line{};
  EXPECT_FALSE(FindAcNum("NW", line));
  InitAcNumNames();
  ASSERT_TRUE(AcNumNameList);
  EXPECT_EQ(AcNumNames[anNW], "NW");
  EXPECT_TRUE(FindAcNum("nW", line));
  EXPECT_EQ(line, anNW);
}

}  // namespace
