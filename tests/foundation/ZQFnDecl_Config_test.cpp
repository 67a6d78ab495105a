/*
 * Checks the program settings and the values read from outside them: the text form of TCnf, the
 * report settings record, the registry overrides and the program's file paths. TCnf travels
 * through Encode and Decode as twelve fields joined by "~", with the two colour values handed to
 * Decode as arguments. The registry tests write under the product roots and clear those keys
 * afterwards. The palette and the portfolio fee values are globals, so the tests set them to a
 * known state before reading them.
 */
#include "foundation/ZQFnDecl_Config.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/ZQFnDecl.h"
#include "platform/ZQFiles.h"
#include "platform/ZQRegistry.h"
#include "platform/ZQShellFolders.h"
#include "platform/ZQText.h"
#include "tests/common/TestUtil.h"

namespace {

using namespace zq;
using namespace zq::literals;

TEST(TCnf, DefaultsAndEncode) {
  TCnf c;
  EXPECT_EQ(c.ScaleKoef, 1.25);
  EXPECT_TRUE(c.TipsVisible());
  EXPECT_EQ(c.NavBarColor, -1);
  EXPECT_EQ(c.GUIStyle, GUI_Buttons);
  // The first two fields are lists that start with their count, so 0 stands for an empty list. The
  // fourth field is the scale.
  EXPECT_EQ(c.Encode(), "0~0~1~1.25~1~0~1~0~0~1~0~1");

  c.SetTipVisible(7, false);
  c.SetTipVisible(3, false);
  // Hiding a tip that is already hidden adds no second entry, which is why the text below begins
  // with a count of 2. The tips keep the order in which they were hidden, 7 before 3.
  c.SetTipVisible(7, false);  // already off
  c.SetHlpUsingVisible("Topic A", false);
  c.ColorSchemeNewID = 3;
  c.GUIStyle = GUI_Menu;
  c.FullScreen = true;
  c.ScaleKoef = 1.75;
  EXPECT_EQ(c.Encode(), "2,7,3~1,Topic A~1~1.75~1~0~1~3~1~1~1~1");
}

TEST(TCnf, DecodeRoundTripsExceptAScaleOfOne) {
  TCnf a;
  a.SetTipVisible(12, false);
  a.SetTipVisible(-4, false);
  a.SetHlpUsingVisible("Help1", false);
  a.SetHlpUsingVisible("Other topic", false);
  a.ShowHowToHelp = false;
  a.BackupOnClose = false;
  a.BackupOnCloseIncludePic = false;
  a.FullScreen = true;
  a.GUIStyle = GUI_Menu;
  a.UsesBarStyleBelowZiro = false;
  a.ScaleKoef = 2;
  a.ColorSchemeNewID = 2;

  TCnf b;
  // The scheme passed in equals a's, so the texts can match in full. The bar colour differs from
  // a's and the texts still match, because that colour is not part of the text.
  b.Decode(a.Encode(), 2, 0x123456);
  EXPECT_EQ(b.Encode(), a.Encode());
  EXPECT_EQ(b.NoTips(), a.NoTips());
  EXPECT_EQ(b.UsingOff(), a.UsingOff());
  EXPECT_EQ(b.ScaleKoef, 2.0);
  EXPECT_FALSE(b.ShowHowToHelp);
  EXPECT_FALSE(b.BackupOnClose);
  EXPECT_FALSE(b.BackupOnCloseIncludePic);
  EXPECT_TRUE(b.FullScreen);
  EXPECT_EQ(b.GUIStyle, GUI_Menu);
  EXPECT_FALSE(b.UsesBarStyleBelowZiro);
  EXPECT_EQ(b.ColorSchemeNewID, 2);
  EXPECT_EQ(b.NavBarColor, 0x123456);

  TCnf d;
  TCnf e;
  e.Decode(d.Encode(), 0, -1);
  EXPECT_EQ(e.Encode(), d.Encode());

  TCnf one;
  one.ScaleKoef = 1;
  TCnf back;
  back.Decode(one.Encode(), 0, -1);
  // A stored scale of 1 is read as 1.5, so this is the one value here that does not survive a
  // round trip.
  EXPECT_EQ(back.ScaleKoef, 1.5);
}

TEST(TCnf, DecodeScaleAndDefaults) {
  // Only the exact value 1 is raised to 1.5. Smaller or slightly larger values such as 0.5 and
  // 1.1, text that is no number, and the non-finite NAN and INF all end at 1.25.
  struct Case {
    const char* scale;
    double expected;
  } cases[] = {{"1", 1.5}, {"1.1", 1.25}, {"2", 2}, {"", 1.25}, {"abc", 1.25}, {"1.25", 1.25},
               {"0.5", 1.25}, {"NAN", 1.25}, {"INF", 1.25}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scale);
    TCnf cnf;
    cnf.Decode(std::string("0~0~1~") + c.scale + "~1~0~1~0~0~1~0~1", 0, -1);
    EXPECT_EQ(cnf.ScaleKoef, c.expected);
  }

  // Missing fields take their defaults: tips off, BackupOnClose on, IncludePic off, menu style,
  // bar style on.
  TCnf cnf;
  // The text holds just the tip count, so the other eleven fields are missing. Their defaults are
  // not those of a new TCnf, which shows tips and uses GUI_Buttons.
  cnf.Decode("0", 1, 5);
  EXPECT_FALSE(cnf.TipsVisible());
  EXPECT_EQ(cnf.ScaleKoef, 1.25);
  EXPECT_FALSE(cnf.ShowHowToHelp);
  EXPECT_TRUE(cnf.BackupOnClose);
  EXPECT_FALSE(cnf.FullScreen);
  EXPECT_FALSE(cnf.BackupOnCloseIncludePic);
  EXPECT_EQ(cnf.GUIStyle, GUI_Menu);
  EXPECT_TRUE(cnf.UsesBarStyleBelowZiro);
  EXPECT_EQ(cnf.ColorSchemeNewID, 1);
  EXPECT_EQ(cnf.NavBarColor, 5);
}

TEST(TCnf, DecodeColourArguments) {
  TCnf c;
  c.ColorSchemeNewID = 4;
  c.NavBarColor = 0x112233;
  c.Decode("", 2, 7);  // an empty text changes nothing
  EXPECT_EQ(c.ColorSchemeNewID, 4);
  EXPECT_EQ(c.NavBarColor, 0x112233);
  // With a text present the arguments do count: -1 leaves the scheme at 0, while for the bar
  // colour -1 is stored as it is.
  c.Decode(TCnf().Encode(), -1, -1);
  EXPECT_EQ(c.ColorSchemeNewID, 0);
  EXPECT_EQ(c.NavBarColor, -1);
}

// The leading count is only an upper limit on how many items are taken. An unreadable count gives
// an empty list, whereas an unreadable item inside the count is kept as 0, as in "2,5,x", which
// gives 5 and 0.
TEST(TCnf, DecodeGarbledCounts) {
  struct Case {
    const char* text;
    std::vector<std::int32_t> tips;
    std::vector<std::string> topics;
  } cases[] = {
      {"2,5,x~1,A", {5, 0}, {"A"}},
      {"5,1,2~3,A", {1, 2}, {"A"}},            // counts above the items present
      {"-3,1~-1,A", {}, {}},                     // negative counts
      {"2147483647,1~999999999,A", {1}, {"A"}},  // nothing huge is allocated
      {"1,4,9~2,A,B,C", {4}, {"A", "B"}},        // surplus items are ignored
      {"x~y", {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    TCnf cnf;
    cnf.Decode(c.text, 0, -1);
    EXPECT_EQ(cnf.NoTips(), c.tips);
    EXPECT_EQ(cnf.UsingOff(), c.topics);
  }
}

TEST(TCnf, TipsAndHelpTopics) {
  TCnf c;
  c.SetTipVisible(5, false);
  c.SetTipVisible(6, false);
  EXPECT_FALSE(c.GetTipVisible(5));
  EXPECT_TRUE(c.GetTipVisible(7));
  c.SetTipVisible(5, true);
  EXPECT_TRUE(c.GetTipVisible(5));
  EXPECT_FALSE(c.GetTipVisible(6));

  // Turning tips off hides every tip and also forgets the single ones, so tip 6, hidden above, is
  // visible once tips are on again.
  c.SetTipsVisible(false);
  EXPECT_FALSE(c.GetTipVisible(7));
  c.SetTipVisible(8, false);  // ignored while tips are off
  c.SetTipsVisible(true);
  EXPECT_TRUE(c.GetTipVisible(6));  // the list was emptied
  EXPECT_TRUE(c.GetTipVisible(8));
  EXPECT_TRUE(c.NoTips().empty());

  // A decoded list that names a tip twice: showing it again shows it.
  c.Decode("2,9,9~0~1", 0, -1);
  EXPECT_FALSE(c.GetTipVisible(9));
  // Each copy of the number has to go. Removing only the first 9 would leave the tip hidden.
  c.SetTipVisible(9, true);
  EXPECT_TRUE(c.GetTipVisible(9));

  EXPECT_TRUE(c.GetHlpUsingVisible("Topic"));
  c.SetHlpUsingVisible("Topic", false);
  EXPECT_FALSE(c.GetHlpUsingVisible("Topic"));
  EXPECT_TRUE(c.GetHlpUsingVisible("topic"));  // case-sensitive
  c.SetHlpUsingVisible("Topic", false);
  // Hiding the same topic twice keeps a single entry, so one call is enough to show it again.
  EXPECT_EQ(c.UsingOff().size(), 1u);
  c.SetHlpUsingVisible("Topic", true);
  EXPECT_TRUE(c.GetHlpUsingVisible("Topic"));
}

TEST(TCnf, TopGradientIsThePalette) {
  // The palette is global and another test may have changed it, so it is reset before the default
  // colours are read, and again below after this test's own changes.
  ResetPalette();
  TCnf c;
  EXPECT_EQ(c.GetTopGradientFrom(), 0xB4A297);
  EXPECT_EQ(c.GetTopGradientTo(), 0x856B5B);
  clrSchemeAccent = 0x010203;
  clrButtonDown = 0x040506;
  // The same object returns the new colours at once, since the gradient is read from the palette
  // on each call and not kept in the TCnf.
  EXPECT_EQ(c.GetTopGradientFrom(), 0x010203);
  EXPECT_EQ(c.GetTopGradientTo(), 0x040506);
  ResetPalette();
  EXPECT_EQ(clrButtonText, static_cast<TColor>(0xFF000010u));
  EXPECT_EQ(ThemeFontName, "Calibri");
  EXPECT_EQ(ColorSchemes[4].Name, "Grey");
}

TEST(TCnf, TheOneInstanceExistsAfterStartUp) {
  ASSERT_NE(Cnf, nullptr);
  EXPECT_EQ(Cnf->ColorSchemeNewID, 0);
}

TEST(TRptSettingsRec, TextFormAndClone) {
  TRptSettingsRec r;
  // Eleven bars separate twelve fields, and empty fields keep their place. In the filled text
  // below, the city is therefore the fifth field and the e-mail address the tenth.
  EXPECT_EQ(r.AsString(), "|||||||||||");

  r.USER = "Ann Lee";
  r.COMPANY = "Lee Planning";
  r.CITY = std::string("Québec"_cp);
  r.EMAIL = "ann@example.com";
  r.WEBSITE = "example.com";
  r.Credentials = "CFP";
  r.SETTINGS = "s1";
  r.SETTINGS_RA = "s2";
  r.SETTINGS_REA = "s3";
  r.TEXTTMPL = "t";
  r.MANSEC = "m";
  r.SPECPROPS = "p";
  const std::string text =
      "Ann Lee|Lee Planning|||" + std::string("Québec"_cp) + "|||||ann@example.com|example.com|CFP";
  EXPECT_EQ(r.AsString(), text);

  TRptSettingsRec back;
  back.SETTINGS = "kept";
  back.SetAsString(text);
  EXPECT_EQ(back.AsString(), text);
  EXPECT_EQ(back.SETTINGS, "kept");  // not part of the text form

  TRptSettingsRec partial;
  partial.PHONE = "old";
  // Two fields are given and the other ten are emptied, so the old phone number must not survive.
  partial.SetAsString("A|B");
  EXPECT_EQ(partial.USER, "A");
  EXPECT_EQ(partial.COMPANY, "B");
  EXPECT_EQ(partial.PHONE, "");
  EXPECT_EQ(partial.Credentials, "");

  r.ADDR1 = "Suite 5|B";  // a "|" inside a field survives cloning
  auto c = r.Clone();
  EXPECT_EQ(c->ADDR1, "Suite 5|B");
  // A clone made through the text form would split the address at its bar and push "B" into ADDR2.
  // The empty ADDR2 shows that the fields are copied directly.
  EXPECT_EQ(c->ADDR2, "");
  EXPECT_EQ(c->AsString(), r.AsString());
  EXPECT_EQ(c->SETTINGS, "s1");
  EXPECT_EQ(c->SETTINGS_RA, "s2");
  EXPECT_EQ(c->SETTINGS_REA, "s3");
  EXPECT_EQ(c->TEXTTMPL, "t");
  EXPECT_EQ(c->MANSEC, "m");
  EXPECT_EQ(c->SPECPROPS, "p");
}

// Removes the registry keys a test wrote.
class RegistryTest : public testing::Test {
protected:
  // Runs even when an assertion ends the test early. A leftover value would otherwise replace the
  // built-in colour or fee default that the next test, or the next run, expects.
  void TearDown() override {
    TRegistry reg;
    reg.DeleteKey(ProdConsts[PROD_KX].REGROOT + "\\ColorSet");
    reg.DeleteKey(ProdConsts[PROD_KX].REGROOT + "\\DefVals");
    reg.DeleteKey(ProdConsts[PROD_RJ].REGROOT + "\\DefVals");
  }
};

TEST_F(RegistryTest, ColorSetColors) {
  // Nothing is stored yet, so these are the built-in colours. The table ends at index 38, and an
  // index beyond it gives 0.
  EXPECT_EQ(GetColorSetColor(20), 0xD973AB);
  EXPECT_EQ(GetColorSetColor(0), 0xEFA300);
  EXPECT_EQ(GetColorSetColor(38), 0xF0CD84);
  EXPECT_EQ(GetColorSetColor(39), 0);
  EXPECT_EQ(GetColorSetColor(255), 0);
  EXPECT_EQ(ColorSetNames[19], "Charity");

  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey(ProdConsts[PROD_KX].REGROOT + "\\ColorSet", true));
  // A stored value is named "PC_" plus the index. An integer overrides the built-in colour, even
  // for an index such as 200 that the table lacks, while a value of another type is passed over.
  reg.WriteInteger("PC_20", 0x102030);
  reg.WriteString("PC_2", "not a number");
  reg.WriteInteger("PC_200", 0x0A0B0C);
  reg.CloseKey();
  EXPECT_EQ(GetColorSetColor(20), 0x102030);
  EXPECT_EQ(GetColorSetColor(2), 0x8EB600);
  EXPECT_EQ(GetColorSetColor(21), 0xFFA275);
  EXPECT_EQ(GetColorSetColor(200), 0x0A0B0C);
}

TEST_F(RegistryTest, PortfolioFeeDefaults) {
  // The variables start out opposite to their defaults, so the checks show that the call sets
  // every one of them.
  PortFeeBrackets = "x";
  PortFeeApplyAll = true;
  PortFeeTaxDed = true;
  PortFeeFlat = false;
  GetPortfolioFeeDefaults("");
  EXPECT_EQ(PortFeeBrackets, "");
  EXPECT_FALSE(PortFeeApplyAll);
  EXPECT_FALSE(PortFeeTaxDed);
  EXPECT_TRUE(PortFeeFlat);

  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey(ProdConsts[PROD_KX].REGROOT + "\\DefVals", true));
  reg.WriteString("PORTFEEBRACKETS", "100000:1.5|");
  // A 2 shows that a non-zero integer counts as true, not just 1.
  reg.WriteInteger("PORTFEEAPPLYALL", 2);
  reg.WriteInteger("PORTFEEFLAT", 0);
  reg.WriteString("PORTFEETAXDED", "1");  // not an integer: the default stays
  reg.CloseKey();
  ASSERT_TRUE(reg.OpenKey(ProdConsts[PROD_RJ].REGROOT + "\\DefVals", true));
  reg.WriteInteger("PORTFEETAXDED", 1);
  reg.CloseKey();

  // An empty root means the PROD_KX one, so the tax flag stored under PROD_RJ has no effect here.
  GetPortfolioFeeDefaults("");
  EXPECT_EQ(PortFeeBrackets, "100000:1.5|");
  EXPECT_TRUE(PortFeeApplyAll);
  EXPECT_FALSE(PortFeeTaxDed);
  EXPECT_FALSE(PortFeeFlat);

  // Each call starts from the defaults again. The brackets and flags just read from the other root
  // must not carry over where this root has no value.
  GetPortfolioFeeDefaults(ProdConsts[PROD_RJ].REGROOT);
  EXPECT_EQ(PortFeeBrackets, "");
  EXPECT_FALSE(PortFeeApplyAll);
  EXPECT_TRUE(PortFeeTaxDed);
  EXPECT_TRUE(PortFeeFlat);
}

TEST(ProgramFiles, ExtractResourceReportsAMissingResource) {
  zqtest::TempDir dir;
  const std::string folder = dir.Str() + "/a/b";
  std::string msg;
  EXPECT_FALSE(ExtractResourceToFile("DelZip192dll", "DLL", folder, "DelZip192.dll", msg));
  EXPECT_EQ(msg, "Resource DelZip192dll not found");
  // The folder and its missing parents are made before the resource is looked up, so they exist
  // even though the extraction failed, but no file is left in them.
  EXPECT_TRUE(DirectoryExists(folder));
  EXPECT_FALSE(FileExists(folder + "/DelZip192.dll"));

  // Cleared before each further call, so that a message from the last failure cannot pass for a
  // new one.
  msg.clear();
  EXPECT_FALSE(ExtractResourceToFile("X", "DLL", "", "x.dll", msg));
  EXPECT_FALSE(msg.empty());

  // A folder that cannot be made (a file stands in its way).
  zqtest::WriteFileBytes(dir.Path() / "file", "x");
  msg.clear();
  EXPECT_FALSE(ExtractResourceToFile("X", "DLL", dir.Str() + "/file/sub", "x.dll", msg));
  EXPECT_FALSE(msg.empty());
}

TEST(ProgramFiles, PortfolioFileNames) {
  std::string basic, sma, library, returns, detailed;
  // The given folder already ends in a backslash, and the file names are joined to it as they are.
  GetPortfolioFileNames("C:\\P\\", basic, sma, library, returns, detailed);
  EXPECT_EQ(basic, "C:\\P\\PortfolioBasic.dat");
  EXPECT_EQ(sma, "C:\\P\\PortfolioSMA.dat");
  EXPECT_EQ(library, "C:\\P\\PortfolioLibrary.dat");
  EXPECT_EQ(returns, "C:\\P\\PortfolioReturns.dat");
  EXPECT_EQ(detailed, "C:\\P\\PortfolioDetailed.dat");

  GetPortfolioFileNames("", basic, sma, library, returns, detailed);
  const std::string base = GetShellFolderPath("CSIDL_LOCAL_APPDATA") + "\\Quorvel Systems Corp\\Portfolios\\";
  EXPECT_EQ(basic, base + "PortfolioBasic.dat");
  EXPECT_EQ(detailed, base + "PortfolioDetailed.dat");
  // If the shell folder came back empty, the comparisons above would still match, since both sides
  // would lack it in the same way. This check rules that out.
  EXPECT_FALSE(GetShellFolderPath("CSIDL_LOCAL_APPDATA").empty());
}

}  // namespace
