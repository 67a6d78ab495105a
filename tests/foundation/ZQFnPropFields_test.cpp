/*
 * Checks that one constexpr table drives both directions between a record and a row of texts. Each
 * field row of the table ties a member to an entry index, a codec and, where given, a default;
 * EncodePropRow writes members into their entries, and DecodePropRow reads them back through the
 * same table. The tests share kRow but build their own records and rows, so none depends on
 * another having run.
 */
#include "foundation/ZQFnPropFields.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/ZQFnDecl_Lists.h"

namespace {

using namespace zq;

enum TKind : std::uint8_t { KIND_A, KIND_B, KIND_C };

struct TBaseRec {
  std::uint32_t UID = 0;
};

// A record with a member of its base, one member per codec and a default computed from the record.
struct TRec : TBaseRec {
  std::string Name;
  std::int32_t Count = 0;
  std::int32_t LastYear = 0;
  std::uint8_t Month = 0;
  TKind Kind = KIND_A;
  double Rate = 0;
  bool Flag = false;
  bool Flag01 = false;
  TIndDblList Values;
  std::int32_t FirstYear = 2000;  // the computed default of LastYear is FirstYear + 10
};

double TenYearsOn(const TRec& r) { return r.FirstYear + 10; }

using F = TPropFields<TRec>;
constexpr TPropField<TRec> kRow[] = {
    F::Field<&TRec::UID, PropInt62>(0),
    F::Field<&TRec::Name, PropText>(1, "none"),
    F::Field<&TRec::Count, PropInt>(2, -1),
    F::Field<&TRec::LastYear, PropInt>(3, &TenYearsOn),
    F::Field<&TRec::Month, PropInt62>(4, 12),
    F::Field<&TRec::Kind, PropInt>(5, 2),
    F::Field<&TRec::Rate, PropFloat>(6, 0.5),
    F::Field<&TRec::Flag, PropBoolM1>(7, 1),
    F::Field<&TRec::Flag01, PropBool01>(9),  // entry 8 belongs to no field
    F::Field<&TRec::Values, PropAsString>(10),
};
static_assert(PropIndexesDistinct(kRow));
// The length is the highest index plus one, 10 + 1 = 11, and not the number of rows, which is 10
// because entry 8 has none.
static_assert(PropRowLength<TRec>(kRow) == 11);
// Both fields claim entry 1, so each would overwrite the other's text; this proves that the check
// can also fail.
constexpr TPropField<TRec> kTwice[] = {F::Field<&TRec::Name, PropText>(1),
                                       F::Field<&TRec::Count, PropInt>(1)};
static_assert(!PropIndexesDistinct(kTwice));

TEST(TPropFields, EncoderAndDecoderWalkTheSameTable) {
  TRec r;
  r.UID = 3844;  // 62 * 62, "001" in base 62 (lowest digit first)
  r.Name = "Anne";
  r.Count = 7;
  r.LastYear = 2031;
  r.Month = 6;
  r.Kind = KIND_B;
  r.Rate = 2.25;
  r.Flag = true;
  r.Flag01 = true;
  r.Values.PutVal(2024, 1.5);
  // Entries 8 and 11 start with text because no row of the table names them: encoding has to leave
  // both alone, which empty texts could not show.
  std::vector<std::string> row{"", "", "", "", "", "", "", "", "kept", "", "", "extra"};
  EncodePropRow<TRec>(kRow, r, row);
  EXPECT_EQ(row, (std::vector<std::string>{"001", "Anne", "7", "2031", "6", "1", "2.25", "-1", "kept",
                                           "1", "2024:1.5", "extra"}));
  TRec q;
  DecodePropRow<TRec>(kRow, q, row);
  std::vector<std::string> again;
  EncodePropRow<TRec>(kRow, q, again);
  EXPECT_EQ(again.size(), 11u);  // lengthened to the table, no further
  // The comparison stops before entry 8, which holds "kept" in row but was created empty in again.
  EXPECT_EQ(std::vector<std::string>(row.begin(), row.begin() + 8),
            std::vector<std::string>(again.begin(), again.begin() + 8));
  EXPECT_EQ(again[8], "");
  EXPECT_EQ(again[9], "1");
  EXPECT_EQ(q.Values.GetVal(2024), 1.5);
  EXPECT_EQ(q.Kind, KIND_B);
}

TEST(TPropFields, EmptyAndUnreadableEntriesTakeTheirDefaults) {
  // A row that ends early, then one with texts that are no numbers.
  const std::vector<std::vector<std::string>> rows = {
      {"0"}, {"", "", "x", "", "", "y", "z", "no", "", "no"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.size());
    TRec r;
    r.Values.PutVal(1, 1);  // replaced by the empty text form
    // Differs from the initial 2000, so the 2030 expected below proves that the default is
    // computed from this record: 2020 + 10. No row of the table names FirstYear, so decoding keeps
    // the value set here.
    r.FirstYear = 2020;
    DecodePropRow<TRec>(kRow, r, row);
    EXPECT_EQ(r.UID, 0u);
    EXPECT_EQ(r.Name, "none");
    EXPECT_EQ(r.Count, -1);
    EXPECT_EQ(r.LastYear, 2030);  // computed from the record
    EXPECT_EQ(r.Month, 12);
    EXPECT_EQ(r.Kind, KIND_C);
    EXPECT_EQ(r.Rate, 0.5);
    EXPECT_TRUE(r.Flag);
    EXPECT_FALSE(r.Flag01);
    EXPECT_EQ(r.Values.Count(), 0);
  }
}

TEST(TPropFields, FlagsReadAnyNonZeroNumberAsTrue) {
  // 0.5 would turn false if the text were cut to an integer first, and -0 is false because it
  // compares equal to 0. Both flag codecs get the same text, though they write true differently,
  // as -1 and as 1.
  const struct {
    const char* text;
    bool flag;
  } cases[] = {{"-1", true}, {"1", true}, {"0.5", true}, {"2", true}, {"0", false}, {"-0", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    TRec r;
    DecodePropRow<TRec>(kRow, r, {"", "", "", "", "", "", "", c.text, "", c.text});
    EXPECT_EQ(r.Flag, c.flag);
    EXPECT_EQ(r.Flag01, c.flag);
  }
}

TEST(TPropFields, BlankEntriesAreEmptiedAndKeptOnesLeftAsTheyAre) {
  constexpr TPropField<TRec> kRetired[] = {F::Field<&TRec::Name, PropText>(0), F::Blank(1), F::Kept(3)};
  static_assert(PropRowLength<TRec>(kRetired) == 4);
  TRec r;
  r.Name = "x";
  // Three entries meet a table of length 4: entry 3 is added empty, "old" is cleared by Blank, and
  // "other" survives because no row names entry 2.
  std::vector<std::string> row{"", "old", "other"};
  EncodePropRow<TRec>(kRetired, r, row);
  EXPECT_EQ(row, (std::vector<std::string>{"x", "", "other", ""}));
  // Entry 3 now has text from the start, so Kept must preserve it, while entry 1 is cleared again.
  row = {"y", "read by nobody", "", "kept"};
  EncodePropRow<TRec>(kRetired, r, row);
  EXPECT_EQ(row, (std::vector<std::string>{"x", "", "", "kept"}));
  DecodePropRow<TRec>(kRetired, r, {"z", "1", "2", "3"});
  EXPECT_EQ(r.Name, "z");
}

}  // namespace
