/*
 * Checks tax line objects from construction to display: labels with placeholders, line and form
 * codes derived from a line's code, cloning, building lines from account codes, and a lookup of
 * rates by row, column and year. Code is the source of the derived texts, while TaxCode is stored
 * in the line, either given to the constructor or worked out by LstAddTaxData. That function puts
 * the new line in a list or, without a list, hands it to the caller, and it makes no line for a
 * zero value unless asked to.
 */
#include "foundation/ZQFnDecl_TaxLines.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/ZQStrings.h"

namespace {

using namespace zq;

TEST(TTaxData, CreateSetsTheGivenFieldsAndDefaultsTheRest) {
  // The arguments go by position: code, value, style, ValueC0, TaxCode, Value2, Value3 and the
  // three-column flag. The numbers all differ, so two swapped fields would show.
  TTaxData d("C300", 12.5, {TXS_BOLD, TXS_COL2}, 1.5, "300", 2.5, 3.5, true);
  EXPECT_EQ(d.Code, "C300");
  EXPECT_EQ(d.Value, 12.5);
  EXPECT_TRUE(d.Style.Contains(TXS_BOLD));
  EXPECT_TRUE(d.Style.Contains(TXS_COL2));
  EXPECT_FALSE(d.Style.Contains(TXS_COL1));
  // Each style takes the bit of its ordinal, so the bits are fixed by the order of the
  // enumeration.
  EXPECT_EQ(d.Style.ToBits(), (1u << TXS_BOLD) | (1u << TXS_COL2));
  EXPECT_EQ(d.ValueC0, 1.5);
  EXPECT_EQ(d.TaxCode, "300");
  EXPECT_EQ(d.Value2, 2.5);
  EXPECT_EQ(d.Value3, 3.5);
  EXPECT_TRUE(d.ThreeColumnsLine);
  EXPECT_TRUE(d.Mask.empty());
  EXPECT_TRUE(d.Code2.empty());
  EXPECT_FALSE(d.CustDraw);
  EXPECT_FALSE(d.ABRow);
  EXPECT_EQ(d.Year, 0);
  EXPECT_EQ(d.PeopleID, 0);
  EXPECT_EQ(d.SecNo, 0);
  EXPECT_TRUE(d.Params.empty());
  // Two bytes hold the bits of ordinals 0 to 15, and TXS_HDR at 14 lies within them.
  static_assert(sizeof(TTaxStyleSet) == 2);
  static_assert(TXS_HDR == 14);
}

TEST(TTaxData, LabelsReplaceTheirPlaceholders) {
  TStringList labels;
  labels.Add("C5=Line {$1} of {$2}, again {$1}");
  labels.Add("CEMPTY=");
  labels.Add("CPLAIN=Plain label");
  TTaxData d("C5", 0, {});
  // The first parameter fills {$1} and the second {$2}, wherever they occur in the label.
  d.Params = {"5", "7"};
  struct Case {
    const char* code;
    const char* expected;
  } cases[] = {
      {"C5", "Line 5 of 7, again 5"},
      {"c5", "Line 5 of 7, again 5"},  // label names ignore case
      {"CEMPTY", ""},                  // present with an empty value: the empty label
      {"CPLAIN", "Plain label"},
      {"CMISSING", "(none)"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    // The default text is for a code that has no label. An empty code gives an empty text instead
    // of the default.
    EXPECT_EQ(d.GetLabelByCode(c.code, labels, "(none)"), c.expected);
  }
  EXPECT_EQ(d.GetLabel(labels, "(none)"), "Line 5 of 7, again 5");
  EXPECT_EQ(d.GetLabel2(labels, "(none)"), "");  // no Code2
  d.Code2 = "CPLAIN";
  EXPECT_EQ(d.GetLabel2(labels, "(none)"), "Plain label");
  // Only as many placeholders as there are parameters are replaced.
  d.Params = {"5"};
  EXPECT_EQ(d.GetLabel(labels, "(none)"), "Line 5 of {$2}, again 5");
}

TEST(TTaxData, LineCodesAndFormNames) {
  struct Case {
    const char* code;
    const char* lineCode;
    const char* formNo;
    const char* formName;
  } cases[] = {
      {"C1040s39a1", "39a", "Form 1040", "U.S.\tIndividual Income Tax Return"},
      {"C1040s39a2", "39a", "Form 1040", "U.S.\tIndividual Income Tax Return"},
      {"C1040s44a", "44", "Form 1040", "U.S.\tIndividual Income Tax Return"},
      {"C1040s44b", "", "Form 1040", "U.S.\tIndividual Income Tax Return"},
      {"C1040s64b", "b", "Form 1040", "U.S.\tIndividual Income Tax Return"},
      {"C1040s9", "9", "Form 1040", "U.S.\tIndividual Income Tax Return"},
      {"A2s120", "120", "SCHEDULE 2\r(Form 1040)", ""},
      {"CAs5", "5", "SCHEDULE A\r(Form 1040)", "Itemized Deductions"},
      {"C1s8", "8", "SCHEDULE 1\r(Form 1040)", "Additional Income and Adjustments to Income"},
      {"C3s9", "9", "SCHEDULE 3\r(Form 1040)", "Additional Credits and Payments"},
      {"CCs31", "31", "SCHEDULE C\r(Form 1040)", "Profit or Loss From Business (Sole Proprietorship)"},
      {"CFs34", "34", "SCHEDULE F\r(Form 1040)", "Profit or Loss From Farming"},
      {"C300", "", "SCHEDULE 3\r(Form 1040)", ""},
      {"X", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    TTaxData d(c.code, 0, {});
    // The line code is normally the text after the "s": A2s120 gives 120, and C300 has no "s" and
    // gives nothing. Some 1040 codes are overridden: 39a1 and 39a2 both give 39a, 44a gives 44,
    // 44b gives nothing and 64b gives b.
    EXPECT_EQ(d.GetLineCode(), c.lineCode);
    // With Code2 empty, GetLineCode2 falls back to the result for Code, overrides included.
    EXPECT_EQ(d.GetLineCode2(), c.lineCode);
    EXPECT_EQ(d.GetLineFormNo(), c.formNo);
    // The form number and the form name are chosen separately: C3s9 has both, C300 and A2s120 have
    // a number but an empty name, and X has neither.
    EXPECT_EQ(d.GetLineFormName(), c.formName);
  }
  TTaxData d("C1040s9", 0, {});
  d.Code2 = "C1040s44b";
  EXPECT_EQ(d.GetLineCode2(), "44b");  // the second code's token, without the overrides
  d.SecName = "Income";
  EXPECT_EQ(d.GetSecName(), "Income");
}

TEST(TTaxData, CloneCopiesTheDisplayFieldsOnly) {
  TTaxData d("C1040s9", 42, {TXS_RIGHT}, 7, "9", 1, 2, true);
  // The fields checked below are first moved off their defaults, so that a field left out of the
  // clone can be told from one that was copied.
  d.Code2 = "C2";
  d.Mask = "#,##0";
  d.AddText = "added";
  d.SecName = "Sec";
  d.SecNo = 3;
  d.CustDraw = true;
  d.ABRow = true;
  d.Year = 2025;
  d.PeopleID = 12;
  d.Params = {"a", "b"};
  std::unique_ptr<TTaxData> c = d.Clone();
  EXPECT_EQ(c->Code, "C1040s9");
  EXPECT_EQ(c->Value, 42);
  EXPECT_EQ(c->Style, d.Style);
  EXPECT_EQ(c->ValueC0, 7);
  EXPECT_EQ(c->TaxCode, "9");
  EXPECT_EQ(c->Mask, "#,##0");
  EXPECT_EQ(c->AddText, "added");
  EXPECT_EQ(c->SecName, "Sec");
  EXPECT_TRUE(c->CustDraw);
  EXPECT_EQ(c->Year, 2025);
  EXPECT_EQ(c->PeopleID, 12);
  EXPECT_EQ(c->Params, d.Params);
  // Not copied: they keep their defaults.
  EXPECT_TRUE(c->Code2.empty());
  // Code that needs SecNo, ABRow, Code2 or the extra columns on a clone has to set them itself.
  EXPECT_EQ(c->SecNo, 0);
  EXPECT_FALSE(c->ABRow);
  EXPECT_EQ(c->Value2, 0);
  EXPECT_EQ(c->Value3, 0);
  EXPECT_FALSE(c->ThreeColumnsLine);
}

TEST(TTaxData, LstAddTaxDataBuildsLinesFromAccountCodes) {
  struct Case {
    const char* ac;
    const char* code;
    const char* taxCode;
  } cases[] = {
      {"T1040s9", "C1040s9", "9"},
      {"T1040s44b", "C1040s44b", ""},
      {"T2s440ga", "C2s440ga", "440ga"},
      {"T2s420ab", "C2s420ab", "420ab"},
      {"T2s360a", "C2s360a", "360a"},
      {"T2s360b", "C2s360b", ""},
      {"T300", "C300", "300"},
      {"T4sF", "C4sF", ""},
      {"T125s8000", "C125s8000", "8000"},
      {"T1s2s3", "C1s2s3", ""},  // "2s3" after the first "s" is no whole number
      {"TX", "CX", ""},
  };
  TTaxDataList list;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ac);
    // The leading T of the account becomes C. A whole number after the "s", or after the T where
    // there is no "s", becomes the tax code. Of the codes with letters, 440ga, 420ab and 360a are
    // accepted, while 44b, 360b and F leave it empty.
    TTaxData* line = TTaxData::LstAddTaxData(list, c.ac, false, {TXS_COL1}, 10);
    ASSERT_NE(line, nullptr);
    // The list owns the line through its unique_ptr, so the returned pointer is valid only while
    // the list keeps that element.
    EXPECT_EQ(line, list.back().get());
    EXPECT_EQ(line->Code, c.code);
    EXPECT_EQ(line->TaxCode, c.taxCode);
    EXPECT_EQ(line->Value, 10);
    EXPECT_EQ(line->Style, TTaxStyleSet({TXS_COL1}));
    EXPECT_EQ(line->ValueC0, 0);
    EXPECT_EQ(line->Value2, 0);
  }
  // The rows share one list and each adds one line, so the final size equals the number of rows.
  EXPECT_EQ(list.size(), std::size(cases));
}

TEST(TTaxData, LstAddTaxDataSkipsZeroUnlessAsked) {
  TTaxDataList list;
  // A skipped line gives null and leaves the list untouched, so callers must test the result
  // before using it.
  EXPECT_EQ(TTaxData::LstAddTaxData(list, "T300", false, {}, 0), nullptr);
  EXPECT_TRUE(list.empty());
  TTaxData* shown = TTaxData::LstAddTaxData(list, "T300", true, {}, 0);
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(list.size(), 1u);
  EXPECT_EQ(shown->Value, 0);
  // Without a list the caller owns the new line.
  std::unique_ptr<TTaxData> own = TTaxData::LstAddTaxData(nullptr, "T1040s9", false, {}, -3);
  ASSERT_TRUE(own);
  EXPECT_EQ(own->Code, "C1040s9");
  EXPECT_EQ(own->TaxCode, "9");
  EXPECT_FALSE(TTaxData::LstAddTaxData(nullptr, "T1040s9", false, {}, 0));
}

TEST(T1206Rates, ByRowColumnAndPeriod) {
  struct Case {
    int row, column, year;
    double expected;
  } cases[] = {
      {1, 0, 2018, 0.1},     {1, 0, 2019, 0.15},     {1, 5, 2030, 51},       {2, 3, 2018, 0.0207},
      {2, 3, 2019, 0.0196},  {3, 3, 2000, 0.007835}, {3, 3, 2024, 0.007835}, {7, 3, 2019, 0.032863},
      {9, 0, 2024, 0},       {10, 3, 2019, 0.03362}, {13, 3, 2018, 0.0226},  {13, 3, 2019, 0.023},
      {0, 0, 2024, 0},       {14, 0, 2024, 0},       {1, -1, 2024, 0},       {1, 6, 2024, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.row << "," << c.column << "," << c.year);
    // Row 1, column 0 changes from 0.1 in 2018 to 0.15 in 2019, while row 3, column 3 is the same
    // in 2000 and 2024. Rows 0 and 14 and columns -1 and 6 lie just outside the table and give 0
    // without an error, the same value that row 9, column 0 holds.
    EXPECT_EQ(GetT1206ProvRate(c.row, c.column, c.year), c.expected);
  }
}

}  // namespace
