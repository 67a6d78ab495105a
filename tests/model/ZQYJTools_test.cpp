/*
 * Checks how report tags are stored as text and kept in a list, the fixed tables of report rows,
 * and the presentation settings built from registry values and logo files. The tests of tags and
 * tables work in memory, while those on the PresentationTest fixture share real registry keys and
 * the presentation folder, which is why it cleans up around each test. Property strings, plan
 * titles and encoded pictures are tested alone first and then together in the one settings text
 * that joins them.
 */
#include "model/ZQYJTools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>

#include "platform/ZQCipher.h"
#include "platform/ZQFiles.h"
#include "platform/ZQRegistry.h"
#include "platform/ZQShellFolders.h"
#include "platform/ZQText.h"
#include "tests/common/TestUtil.h"

namespace {

using namespace zq;
namespace fs = std::filesystem;

std::string RptKey(TProduct p) { return ProdConsts[p].REGROOT + "\\Rpt"; }

// Registry keys the presentation settings read; each test starts without them.
class PresentationTest : public ::testing::Test {
protected:
  void SetUp() override { Clean(); }
  // Removes the presentation folder with everything in it, since ReportSettingsText puts logos
  // there. The error_code overload keeps a failed removal from throwing out of TearDown.
  void TearDown() override {
    Clean();
    std::error_code ec;
    fs::remove_all(ToOsPath(GetPresentationDataDir()), ec);
  }
  static void Clean() {
    TRegistry().DeleteKey(PRESENTATION_RPT_KEY);
    for (TProduct p : {PROD_KX, PROD_RJ, PROD_GQ, PROD_KXUS}) TRegistry().DeleteKey(RptKey(p));
  }
  static void Values(const std::string& key, const std::map<std::string, std::string>& values) {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(key, true));
    for (const auto& [name, value] : values) reg.WriteString(name, value);
  }
};

TEST(TTag, TextForm) {
  TTag t;
  t.SetAsString("");
  EXPECT_EQ(t.Name, "");
  EXPECT_TRUE(t.ActDlr);
  EXPECT_TRUE(t.AddTtlLine);
  EXPECT_EQ(t.TagType, TT_Name);
  EXPECT_EQ(t.MapType, TMT_None);
  EXPECT_EQ(t.Product, PROD_KX);
  EXPECT_EQ(t.YearTo, 0);
  EXPECT_EQ(t.Order, 0);
  EXPECT_FALSE(t.IsPhoto || t.YearsInColumns || t.ValuesAsPersents);

  TTag a;
  a.Name = "Net worth~";
  a.TagType = TT_Grph;
  a.MapType = TMT_GQTrustMap;
  a.Product = PROD_GQ;
  a.Parties = "1,2";
  a.YearFrom = 2024;
  a.YearFromPlus = 1;
  a.YearTo = 2050;
  a.YearToPlus = -2;
  a.AccountsIV = "603";
  a.AccountsCS = "CS";
  a.ActDlr = false;
  a.AddTtlLine = true;
  a.Order = 9;
  a.IsPhoto = true;
  a.YearsInColumns = true;
  a.ValuesAsPersents = false;
  // MapType comes after AccountsCS.
  const std::string text = a.AsString();
  // Seventeen fields joined by the character 1; their order matters because SetAsString reads them
  // by position. The literal is cut after \x01 wherever a hex digit follows, since \x014 would be
  // read as a single character.
  EXPECT_EQ(text, "Net worth~\x01" "4\x01" "2\x01" "1,2\x01" "2024\x01" "1\x01" "2050\x01-2\x01"
                  "603\x01" "CS\x01" "7\x01" "0\x01" "1\x01" "9\x01" "1\x01" "1\x01" "0");
  TTag b;
  b.SetAsString(text);
  EXPECT_EQ(b.AsString(), text);
  EXPECT_EQ(b.MapType, TMT_GQTrustMap);
  EXPECT_EQ(b.YearToPlus, -2);

  // Bad numbers take the defaults.
  TTag c;
  // Field 2 is x, field 5 is y, fields 12 and 13 are z and q, and the last four are missing. The
  // two bad flags fall back to true, as they do for empty text, and not to false.
  c.SetAsString("N\x01x\x01\x01\x01y\x01\x01\x01\x01\x01\x01\x01z\x01q");
  EXPECT_EQ(c.Name, "N");
  EXPECT_EQ(c.TagType, TT_Name);
  EXPECT_EQ(c.YearFrom, 0);
  EXPECT_TRUE(c.ActDlr);
  EXPECT_TRUE(c.AddTtlLine);
}

TEST(TTag, CloneDefaultsAndExcel) {
  struct Case {
    std::string name, clone;
  };
  // The copy drops the last character, whatever it is, and appends " Copy~": Cash~ becomes Cash
  // Copy~, and X loses its only letter. An empty name has nothing to drop.
  for (const Case& c : {Case{"Cash~", "Cash Copy~"}, Case{"", " Copy~"}, Case{"X", " Copy~"}}) {
    SCOPED_TRACE(c.name);
    TTag t;
    t.Name = c.name;
    t.Order = 4;
    t.AccountsIV = "iv";
    auto k = t.Clone();
    EXPECT_EQ(k->Name, c.clone);
    EXPECT_EQ(k->Order, 4);
    EXPECT_EQ(k->AccountsIV, "iv");
  }
  TTag t;
  // SetDefaults leaves YearFrom alone, so the 5 has to survive while YearTo becomes 1.
  t.YearFrom = 5;
  t.SetDefaults(PROD_RJ);
  EXPECT_EQ(t.TagType, TT_GraphTbl);
  EXPECT_EQ(t.Product, PROD_RJ);
  EXPECT_TRUE(t.ActDlr);
  EXPECT_EQ(t.YearTo, 1);
  EXPECT_EQ(t.YearFrom, 5);

  EXPECT_FALSE(t.AllowExcel());
  t.AccountsCS = "638";
  EXPECT_TRUE(t.AllowExcel());
  // The account texts are compared whole: 6380 does not count as 638, so the next true result
  // comes from AccountsIV alone, and a leading space there is enough to refuse.
  t.AccountsCS = "6380";
  t.AccountsIV = "176";
  EXPECT_TRUE(t.AllowExcel());
  t.AccountsIV = " 176";
  EXPECT_FALSE(t.AllowExcel());
}

TEST(TTagsList, Queries) {
  TTagsList list;
  EXPECT_EQ(list.GetNewOrder(), 1);
  auto add = [&](const std::string& name, TTagType type, bool photo, int order) {
    auto t = std::make_unique<TTag>();
    t->Name = name;
    t->TagType = type;
    t->IsPhoto = photo;
    t->Order = order;
    list.Add(std::move(t));
  };
  // A new order is one above the highest, counted from no lower than 0: an order of -5 still gives
  // 1, and 7 gives 8.
  add("a", TT_Name, false, -5);
  EXPECT_EQ(list.GetNewOrder(), 1);
  add("photo", TT_Name, true, 7);
  add("sol", TT_SolName, true, 3);
  add("graph", TT_Grph, false, 1);
  add("a", TT_SolName, false, 2);
  EXPECT_EQ(list.GetNewOrder(), 8);
  // Two tags are named a; the search is case-sensitive and returns the first of them.
  EXPECT_EQ(list.IndexOfTagByName("a"), 0);
  EXPECT_EQ(list.IndexOfTagByName("A"), -1);
  EXPECT_EQ(list.IndexOfTagByName("graph"), 3);
  EXPECT_EQ(list.GetNameTagsCount(), 3);
  list.SortTags();
  std::vector<int> orders;
  for (int i = 0; i < list.Count(); ++i) orders.push_back(list.Get(i)->Order);
  EXPECT_EQ(orders, (std::vector<int>{-5, 1, 2, 3, 7}));
  list.Delete(0);
  EXPECT_EQ(list.Count(), 4);
  EXPECT_THROW(list.Get(4), EListError);
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
}

TEST(ReportTagTables, RowsAsBuiltAtStartUp) {
  const TRptTagList& groups = RptTagGroups();
  ASSERT_EQ(groups.Count(), 11);
  EXPECT_EQ(groups.Get(0)->ID, "GR_4");
  EXPECT_EQ(groups.Get(4)->Name, "Creating Wealth");
  EXPECT_EQ(groups.Get(5)->Name, "Conserving Wealth");
  EXPECT_EQ(groups.Get(10)->ID, "GR_443");

  const TRptTagList& rows = RptTagSettings();
  ASSERT_EQ(rows.Count(), 198);
  struct Row {
    int number;
    const char* id;
    std::string name;
    TProduct product;
    bool header, parties, dlr, years, children, joint, range, persent;
  };
  using namespace zq::literals;
  // An ID does not identify a row: 7 stands at both 15 and 16, and CORP under both PROD_RJ and
  // PROD_GQ. Rows 153/154 and 177/178 pin where the product changes, so a row moved across those
  // borders shows up here.
  const Row want[] = {
      {1, "5", "", PROD_KX, true, false, false, false, false, false, false, false},
      {14, "67_1", "  Assets Target Values", PROD_KX, false, true, false, false, false, false, false, false},
      {15, "7", "", PROD_KX, true, false, false, false, false, false, false, false},
      {16, "7", "", PROD_KX, false, false, false, false, false, false, false, false},
      {38, "169", "  Tax Rate Table", PROD_KX, false, true, false, true, false, false, true, false},
      {52, "25", "Asset Sales and Purchases Table", PROD_KX, false, false, true, false, true, false, false, false},
      {82, "35", "  Retirement Sources and Uses Table", PROD_KX, false, true, true, true, false, true, true, false},
      {98, "44", "", PROD_KX, false, true, false, false, false, false, false, true},
      {139, "633", std::string("Insurance Strategies – Life + DB + CSV"_cp), PROD_KX, false, true, false, false, false, true, false, false},
      {153, "634", "Projected Net Worth", PROD_KX, false, false, false, false, false, false, false, false},
      {154, "CORP", "", PROD_RJ, false, true, false, false, false, false, false, false},
      {172, "600", "Custom Client Tables", PROD_RJ, true, false, false, false, false, false, false, false},
      {177, "636", "Corporate Savings Strategy", PROD_RJ, false, false, false, false, false, true, false, false},
      {178, "CORP", "", PROD_GQ, false, true, false, false, false, false, false, false},
      {198, "TACT_CDIV_2", "Capital Promissory Note Cash Payments", PROD_GQ, false, true, false, false, false, false, false, false},
  };
  for (const Row& w : want) {
    SCOPED_TRACE(w.number);
    const TRptTagSetting& r = *rows.Get(w.number - 1);
    EXPECT_EQ(r.ID, w.id);
    EXPECT_EQ(r.Name, w.name);
    EXPECT_EQ(r.Product, w.product);
    EXPECT_EQ(r.IsHeader, w.header);
    EXPECT_EQ(r.ShowParties, w.parties);
    EXPECT_EQ(r.ShowDlr, w.dlr);
    EXPECT_EQ(r.ShowYears, w.years);
    EXPECT_EQ(r.ListChildren, w.children);
    EXPECT_EQ(r.ListJoint, w.joint);
    EXPECT_EQ(r.YearsRange, w.range);
    EXPECT_EQ(r.ShowPersent, w.persent);
  }
  // Only 15 of the 198 rows are compared one by one; these totals notice a changed header, parties
  // or ShowPersent flag in the others. Row 98 has ShowPersent, so a total of 1 rules out a second.
  int headers = 0, parties = 0, persent = 0;
  for (int i = 0; i < rows.Count(); ++i) {
    headers += rows.Get(i)->IsHeader;
    parties += rows.Get(i)->ShowParties;
    persent += rows.Get(i)->ShowPersent;
  }
  EXPECT_EQ(headers, 22);
  EXPECT_EQ(parties, 133);
  EXPECT_EQ(persent, 1);
}

TEST(PresentationFiles, NamesFromThePresentationFolder) {
  const std::string dir = GetPresentationDataDir();
  EXPECT_EQ(dir, GetShellFolderPath("CSIDL_LOCAL_APPDATA") + "\\Quorvel Systems Corp\\Solvanta\\");
  EXPECT_EQ(GetTagsListFileName(), dir + "TagsList.dat");
  // LogoFileNames and LogoNames are ordered differently: LogoVert is 5 here and 0 there, LogoTopGQ
  // 2 and 7. An index into one must not be used on the other.
  EXPECT_EQ(LogoFileNames()[0], dir + "LogoTop.bmp");
  EXPECT_EQ(LogoFileNames()[2], dir + "LogoTopGQ.bmp");
  EXPECT_EQ(LogoFileNames()[5], dir + "LogoVert.bmp");
  EXPECT_EQ(LogoFileNames()[7], dir + "LogoFooter.bmp");
  EXPECT_EQ(TmpLogoFileName(), dir + "TmpTQ.bmp");
  EXPECT_EQ(std::string(LogoNames[0]), "LogoVert");
  EXPECT_EQ(std::string(LogoNames[7]), "LogoTopGQ");
  EXPECT_EQ(TagsDate(), 42467);
  EXPECT_EQ(TagTextMainAccount(), "Main Banking / Investment Account");
  EXPECT_EQ(TagsList().Count(), 0);
}

TEST_F(PresentationTest, PresentationPropsFallBack) {
  const std::string def = DefaultPresentationProps();
  // Thirty separators mean 31 fields. The 19 characters compared at each end are two values of
  // nine characters and the separator between them.
  EXPECT_EQ(std::count(def.begin(), def.end(), '\x01'), 30);
  EXPECT_EQ(def.substr(0, 19), "$00FF732F\x01$00FF732F");
  EXPECT_EQ(def.substr(def.size() - 19), "$00FFFFFF\x01$00FFBC9B");
  EXPECT_NE(def.find("\x01" "Calibri\x01" "22\x01"), std::string::npos);

  struct Case {
    const char* what;
    std::optional<std::map<std::string, std::string>> solvanta, kestova;
    std::string want;
  };
  // The value is sought under the presentation key, then under PROD_KX's key, then taken from the
  // defaults; an empty value counts as missing. In these rows nullopt means no key, and an empty
  // map a key without values.
  const Case cases[] = {
      {"no keys", std::nullopt, std::nullopt, def},
      {"presentation value", {{{"PROPS", "tq"}}}, {{{"PROPS", "kx"}}}, "tq"},
      {"presentation value empty", {{{"PROPS", ""}}}, {{{"PROPS", "kx"}}}, "kx"},
      {"presentation key without the value", {{}}, {{{"PROPS", "kx"}}}, "kx"},
      {"both empty", {{{"PROPS", ""}}}, {{{"PROPS", ""}}}, def},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Clean();
    if (c.solvanta) Values(PRESENTATION_RPT_KEY, *c.solvanta);
    if (c.kestova) Values(RptKey(PROD_KX), *c.kestova);
    EXPECT_EQ(GetPresentationProps(), c.want);
  }
}

TEST_F(PresentationTest, PlanTitles) {
  struct Case {
    TProduct product;
    int kind;
    std::optional<std::map<std::string, std::string>> values;  // nullopt: no key
    std::string want;
  };
  // Kind 0 reads PLANTTL, 1 reads PLANTTLRA, and the other kinds tried (2, 7 and -1) read
  // PLANTTLREA. A key without the value gives a default title, which is empty for PROD_KXUS, and
  // no key gives an empty one. Two stored texts are replaced by the default: Retirement
  // Assessment, and the estate text with a carriage return before Assessment. The same estate text
  // with a space there is kept.
  const Case cases[] = {
      {PROD_KX, 0, std::nullopt, ""},
      {PROD_KX, 0, {{}}, "Financial Plan"},
      {PROD_KX, 0, {{{"PLANTTL", "My Plan"}}}, "My Plan"},
      {PROD_RJ, 0, {{}}, "Plan"},
      {PROD_GQ, 0, {{}}, "Plan"},
      {PROD_KXUS, 0, {{}}, ""},
      {PROD_KX, 1, {{{"PLANTTLRA", "Retirement Assessment"}}}, "Retirement Plan"},
      {PROD_KX, 1, {{}}, "Retirement Plan"},
      {PROD_KX, 1, {{{"PLANTTLRA", "Retirement"}}}, "Retirement"},
      {PROD_KX, 2, {{{"PLANTTLREA", "Retirement and Estate\rAssessment"}}}, "Retirement and Estate Plan"},
      {PROD_KX, 2, {{{"PLANTTLREA", "Retirement and Estate Assessment"}}}, "Retirement and Estate Assessment"},
      {PROD_KX, 7, {{}}, "Retirement and Estate Plan"},
      {PROD_RJ, -1, {{{"PLANTTLREA", "Own"}, {"PLANTTL", "T"}}}, "Own"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.product) + "/" + std::to_string(c.kind) + " " + c.want);
    Clean();
    if (c.values) Values(RptKey(c.product), *c.values);
    EXPECT_EQ(GetPlanTitle(c.product, c.kind), c.want);
  }
}

TEST_F(PresentationTest, PicturesAsText) {
  zqtest::TempDir tmp;
  const std::string file = tmp.Str() + "/p.bmp";
  // The byte E9 is read as Windows-1252 and becomes C3 A9 in UTF-8 before encoding, so decoding
  // gives three bytes for a file of two.
  zqtest::WriteFileBytes(file, "a\xE9");
  std::string decoded;
  const std::string text = PictureFileToBase64(file);
  ASSERT_TRUE(Base64Decode(text, decoded));
  EXPECT_EQ(decoded, "a\xC3\xA9");
  zqtest::WriteFileBytes(file, std::string(57, 'x'));
  const std::string lines = PictureFileToBase64(file);
  EXPECT_EQ(lines.size(), 78u);
  EXPECT_EQ(lines.substr(76), "\r\n");
  zqtest::WriteFileBytes(file, std::string(58, 'x'));
  EXPECT_EQ(PictureFileToBase64(file).substr(76, 2), "\r\n");
  EXPECT_EQ(PictureFileToBase64(file).size(), 78u + 4);
  EXPECT_THROW(PictureFileToBase64(tmp.Str() + "/missing.bmp"), EFileError);
}

TEST_F(PresentationTest, ReportSettingsText) {
  Values(RptKey(PROD_KX), {{"PROPS", "props"}, {"PLANTTL", "KX plan"}});
  Values(RptKey(PROD_GQ), {{"PLANTTL", "GQ plan"}});
  // Two of the eight logos exist.
  const std::string dir = GetPresentationDataDir();
  ASSERT_TRUE(ForceDirectories(dir));
  // LogoTopGQ comes out last of the eight, matching its index 7 in LogoNames and not its index 2
  // in LogoFileNames.
  zqtest::WriteFileBytes(ToOsPath(dir + "Logo1.bmp"), "one");
  zqtest::WriteFileBytes(ToOsPath(dir + "LogoTopGQ.bmp"), "gq");
  // This encoder returns the file name, which makes the place of each logo visible in the text. A
  // logo without a file leaves a bare #2.
  auto encode = [](const std::string& f) { return "[" + ExtractFileName(f) + "]"; };
  // Eight #2 parts carry the logos and five #3 parts the titles: three kinds for PROD_KX, an empty
  // one, as a product without a key gives, and PROD_GQ's. The props come from PROD_KX's key
  // because there is no presentation key.
  EXPECT_EQ(BuildPresentationReportSettings(encode),
            "props#2#2[Logo1.bmp]#2#2#2#2#2#2[LogoTopGQ.bmp]"
            "#3KX plan#3Retirement Plan#3Retirement and Estate Plan#3#3GQ plan");
  EXPECT_EQ(BuildPresentationReportSettings().substr(0, 15), "props#2#2b25l#2");
}

TEST(PresentationLogo, Base64OfPictureBytes) {
  // 0xE9 of Windows-1252 is U+00E9, two bytes C3 A9 in UTF-8, before the Base64.
  EXPECT_EQ(ImageToBase64("\xE9"), Base64Encode("\xC3\xA9"));
  // 57 bytes give exactly 76 characters, followed by CR LF.
  const std::string pic57(57, 'A');
  const std::string t = ImageToBase64(pic57);
  ASSERT_EQ(t.size(), 78u);
  EXPECT_EQ(t.substr(76), "\r\n");
  // 58 bytes: a second, short line without a line break after it.
  const std::string t58 = ImageToBase64(std::string(58, 'A'));
  EXPECT_EQ(t58.substr(76, 2), "\r\n");
  EXPECT_EQ(t58.find("\r\n", 78), std::string::npos);
  EXPECT_EQ(ImageToBase64(""), "");
}

}  // namespace
