// The solver's readings of the items' accounts texts, kept a run by entry and text: each reading
// equals a fresh one, and a change of the text or of the entry is read again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pipeline/ZQFnItemPostings.h"

namespace {

using zq::TPostMode;
using zq::autowd::ReadItemPosting;
using zq::autowd::TItemPosting;
using zq::autowd::TItemPostings;

bool Same(const TItemPosting& A, const TItemPosting& B) {
  return A.Further == B.Further && A.AutoWD == B.AutoWD && A.GrossIncome == B.GrossIncome && A.Mode == B.Mode;
}

TEST(ItemPostings, EachInputChangedInTurnIsReadAgain) {
  struct TCase {
    const char* What;
    std::string Accounts;
    std::int32_t Entry;
  };
  // Each row changes one input of the row before it.
  const std::vector<TCase> cases = {
      {"a plain text", "1239,TI1_NI", 1239},
      {"a further account", "1239,TI1_NI,A1", 1239},
      {"posting the withdrawals' account", "1239,TI1_NI,A1,AUTOWD", 1239},
      {"posting gross income", "1239,TI1_NI,A1,AUTOWD,TI1_GE", 1239},
      {"posting for the joint person as well", "1239,TI1_NI,A1,AUTOWD,TI1_GE,^1239", 1239},
      {"another entry, the same text", "1239,TI1_NI,A1,AUTOWD,TI1_GE,^1239", 2232},
      {"posting for the joint person only", "^1239,TI1_NI", 1239},
      {"an empty expression", "1239,,TI1_NI", 1239},
      {"no accounts", "", 1239},
  };
  TItemPostings kept;
  const TItemPosting* before = nullptr;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    const TItemPosting fresh = ReadItemPosting(c.Accounts, c.Entry);
    const TItemPosting& got = kept.Of(c.Accounts, c.Entry);
    EXPECT_TRUE(Same(got, fresh));
    if (before) {
      EXPECT_NE(before, &got);
    }
    // Asked again, the reading kept is given back, unchanged.
    EXPECT_EQ(&kept.Of(c.Accounts, c.Entry), &got);
    before = &got;
  }
  EXPECT_EQ(kept.Size(), cases.size());
  // The readings kept before are still those of their texts.
  for (const TCase& c : cases) EXPECT_TRUE(Same(kept.Of(c.Accounts, c.Entry), ReadItemPosting(c.Accounts, c.Entry)));
  EXPECT_EQ(kept.Size(), cases.size());
}

TEST(ItemPostings, WhatATextSays) {
  const TItemPosting p = ReadItemPosting("1239,TI1_NI,AUTOWD,TI1_GE,^1239", 1239);
  EXPECT_TRUE(p.AutoWD);
  EXPECT_TRUE(p.GrossIncome);
  EXPECT_EQ(p.Mode, TPostMode::Both);
  // The entry's own account is not a further one.
  for (const auto& [expr, acc] : p.Further) EXPECT_NE(acc, "1239");
  EXPECT_EQ(ReadItemPosting("^1239,TI1_NI", 1239).Mode, TPostMode::JointOnly);
  const TItemPosting plain = ReadItemPosting("2232,TI1_NI", 1239);
  EXPECT_EQ(plain.Mode, TPostMode::Individual);
  EXPECT_FALSE(plain.AutoWD);
  EXPECT_FALSE(plain.GrossIncome);
  ASSERT_EQ(plain.Further.size(), 2u);  // another entry's account is a further one
}

}  // namespace
