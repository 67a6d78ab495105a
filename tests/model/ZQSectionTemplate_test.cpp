/*
 * Checks the section template text built from registry values under a product's \Rpt key, and the
 * file written from it. The fixture deletes the keys before and after each test, the test writes
 * its own values, and the whole text is compared. That text holds the sections switched on, then
 * the manual sections after a percent sign, then the names and orders, with bars between the
 * parts. PROD_KX identifies its sections by number, the other two products tested by short keys.
 */
#include "model/ZQSectionTemplate.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "foundation/ZQFnBufFile.h"
#include "platform/ZQRegistry.h"
#include "tests/common/TestUtil.h"

namespace {

using namespace zq;

std::string SectionRptKey(TProduct p) { return ProdConsts[p].REGROOT + "\\Rpt"; }

class SectionTemplateTest : public ::testing::Test {
protected:
  void SetUp() override { Clean(); }
  void TearDown() override { Clean(); }
  static void Clean() {
    for (TProduct p : {PROD_KX, PROD_RJ, PROD_GQ}) TRegistry().DeleteKey(SectionRptKey(p));
  }
  // Creates the product's "\Rpt" key with these values.
  static void Values(TProduct p, const std::map<std::string, std::string>& values) {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(SectionRptKey(p), true));
    for (const auto& [name, value] : values) reg.WriteString(name, value);
  }
  static std::string Text(TProduct p) {
    std::string text = "untouched";
    EXPECT_TRUE(BuildSectionTemplateSettings(p, text));
    return text;
  }
};

// A "SETTINGS" text with the digit 1 at the given 1-based positions and 0 elsewhere.
std::string Flags(std::initializer_list<int> positions) {
  std::string s;
  for (int p : positions) {
    // Grows only when the position lies past the end, so positions may come in any order: {4, 3,
    // 71} gives 71 characters. Position 0 is not allowed, as it would index before the text.
    if (int(s.size()) < p) s.resize(std::size_t(p), '0');
    s[std::size_t(p - 1)] = '1';
  }
  return s;
}

TEST_F(SectionTemplateTest, KestovaText) {
  struct Case {
    const char* what;
    std::map<std::string, std::string> values;
    std::string text;
  };
  // A section's flag stands two places after its number: position 150 switches on 148, and 1150
  // its second flag, 1148. Sections come out in the builder's list order, hence 1, 69, 2. A names
  // entry reads number, name, order, second name, second order; 1001^Second and the 1=9 after the
  // tilde fill the last two for section 1, while x^Bad yields nothing.
  const Case cases[] = {
      {"all values empty", {}, "|%|"},
      {"settings shorter than every position", {{"SETTINGS", "11"}}, "|%|"},
      {"position 3 selects section 1", {{"SETTINGS", "001"}}, ";1|%|"},
      {"a digit other than 0 is set", {{"SETTINGS", "007"}}, ";1|%|"},
      {"the second flag of a section", {{"SETTINGS", Flags({150, 1150})}}, ";148;1148|%|"},
      {"flags in list order", {{"SETTINGS", Flags({4, 3, 71})}}, ";1;69;2|%|"},
      {"names and orders",
       {{"RPTNAMES", "1^Intro|1001^Second|x^Bad"}, {"RPTORD", "1=5|2=7~1=9"}},
       "|%|1~Intro~5~Second~9;2~~7~~;"},
      {"a name stored only for number + 1000", {{"RPTNAMES", "1069^Only"}}, "|%|69~~~Only~;"},
      {"the first match wins", {{"RPTNAMES", "2^A|2^B"}}, "|%|2~A~~~;"},
      {"a manual section",
       {{"MANSEC", "10|Title|x|y|z|w"}},
       "|%10=Title=x~x=y=z=w=</MSecEnd>|10~~~~;"},
      {"manual sections with names and missing fields",
       {{"MANSEC", "600|Mine|a;601|Short"}, {"RPTNAMES", "600^Named"}, {"RPTORD", "600=3"}},
       "|%600=Mine=a~a====</MSecEnd>601=Short=~====</MSecEnd>|600~Named~3~~;601~~~~;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Clean();
    Values(PROD_KX, c.values);
    EXPECT_EQ(Text(PROD_KX), c.text);
  }
}

TEST_F(SectionTemplateTest, RenholtAndGavrellText) {
  // NWF stands twice in the Renholt list: it is tested, named and ordered at both positions.
  std::vector<int> nwf;
  // The positions are looked up, not fixed: list index i is tested at SETTINGS position i + 3, so
  // index 0 (COVER) belongs to position 3.
  for (std::size_t i = 0; i < RJRptSectionKeys.size(); ++i)
    if (RJRptSectionKeys[i] == "NWF") nwf.push_back(int(i));
  ASSERT_EQ(nwf.size(), 2u);
  // Keys match without regard to case, and the later of two orders counts, so NWF gets 4 and not
  // 3. DSCLM has an order but an empty name and still gets its entry.
  Values(PROD_RJ, {{"SETTINGS", Flags({3, nwf[0] + 3, nwf[1] + 3})},
                   {"RPTNAMES", "cover=Cover page\r\nNWF=Forecast\r\nDSCLM="},
                   {"RPTORD", "COVER=2|nwf=3|NWF=4|DSCLM=1"},
                   {"MANSEC", "10|Title|x|y|z|w"}});
  EXPECT_EQ(Text(PROD_RJ),
            ";COVER;NWF;NWF|%10=Title=x=y=z=w=</MSecEnd>|COVER~Cover page~2;DSCLM~~1;"
            "NWF~Forecast~4;NWF~Forecast~4;");

  Values(PROD_GQ, {{"SETTINGS", "0001"}, {"RPTNAMES", "Signoff=End"}});
  EXPECT_EQ(Text(PROD_GQ), ";COVERCUST|%|Signoff~End~;");
}

TEST_F(SectionTemplateTest, ABadSettingsCharacterNamesKeyAndValue) {
  for (TProduct p : {PROD_KX, PROD_RJ}) {
    SCOPED_TRACE(int(p));
    Values(p, {{"SETTINGS", "x0 "}});  // position 3 is tested by both, 1 and 2 are not
    std::string text = "untouched";
    try {
      BuildSectionTemplateSettings(p, text);
      FAIL() << "no error";
    } catch (const ESectionSettingsError& e) {
      EXPECT_NE(e.Message().find("HKEY_CURRENT_USER\\" + SectionRptKey(p)), std::string::npos);
      EXPECT_NE(e.Message().find("\"SETTINGS\""), std::string::npos);
      EXPECT_NE(e.Message().find("' ' at position 3"), std::string::npos) << e.Message();
    }
    EXPECT_EQ(text, "untouched");
  }
}

TEST_F(SectionTemplateTest, WritesOneStrWhenTheKeyOpens) {
  zqtest::TempDir staging;
  const std::string dir = staging.Str() + "/";
  // No key: nothing is written.
  EXPECT_FALSE(WriteSectionTemplateSettings(PROD_KX, dir));
  EXPECT_TRUE(std::filesystem::is_empty(staging.Path()));
  EXPECT_FALSE(WriteSectionTemplateSettings(PROD_KXUS, dir));

  Values(PROD_KX, {{"SETTINGS", "001"}});
  // A key without values is enough for a file; only a key that does not open prevents it.
  Values(PROD_GQ, {});
  EXPECT_TRUE(WriteSectionTemplateSettings(PROD_KX, dir));
  EXPECT_TRUE(WriteSectionTemplateSettings(PROD_GQ, dir));
  // The file is a four-byte length, low byte first, then the text: 5 for ;1|%| makes 9 bytes. The
  // explicit size is needed because the literal holds zero bytes.
  EXPECT_EQ(zqtest::ReadFileBytes(staging.Path() / "SectionTemplate.kxr"),
            std::string("\x05\0\0\0;1|%|", 9));
  EXPECT_EQ(zqtest::ReadFileBytes(staging.Path() / "SectionTemplate.gqr"),
            std::string("\x03\0\0\0|%|", 7));
  EXPECT_EQ(SectionTemplateFileName(PROD_RJ), "SectionTemplate.rjr");

  // A staging folder that does not exist is the writer's error.
  EXPECT_THROW(WriteSectionTemplateSettings(PROD_KX, dir + "missing/"), EInOutError);
}

}  // namespace
