/*
 * Checks the palette that SetColorScheme fills, the hue, saturation and value arithmetic behind
 * its bar shade, and the cursors and button names set at start-up. The palette consists of global
 * variables and depends on Cnf->NavBarColor and the "ColorSet" registry key. The fixture therefore
 * neutralises both before a test and resets the palette after it. Colours hold blue in the high
 * byte and red in the low one: 0x804000 is red 0, green 64, blue 128.
 */
#include "tool/ZQFnGuiUtils.h"

#include <gtest/gtest.h>

#include "foundation/ZQFnDecl.h"
#include "foundation/ZQFnDecl_Config.h"
#include "platform/ZQCipher.h"
#include "platform/ZQRegistry.h"
#include "tool/ZQdmImg.h"

using namespace zq;

namespace {

class GuiUtilsTest : public ::testing::Test {
protected:
  void SetUp() override {
    TRegistry reg;
    reg.DeleteKey(ProdConsts[PROD_KX].REGROOT + "\\ColorSet");
    fNav = Cnf->NavBarColor;
    // -1 stands for no colour of its own, so the scheme's bar colour is used.
    Cnf->NavBarColor = -1;
  }
  void TearDown() override {
    Cnf->NavBarColor = fNav;
    ResetPalette();
  }
  TColor fNav = -1;
};

TEST_F(GuiUtilsTest, SchemeZeroFillsThePalette) {
  SetColorScheme(0);
  EXPECT_EQ(clrSchemeAccent, 0xF8BE75);
  EXPECT_EQ(clrSchemeBar, 0x804000);
  EXPECT_EQ(clrSchemeDark, 0x804000);
  // 804000 is hue 210, saturation 100, value 50; moved to 70 and 60 it gives red 45, green 99, blue 153.
  EXPECT_EQ(clrSchemeBarShade, 0x99632D);
  EXPECT_EQ(clrButtonDown, 0x804000);
  EXPECT_EQ(clrActionButton, 0x804000);
  EXPECT_EQ(clrBarButton, 0x804000);
  EXPECT_EQ(clrText, 0x252323);
  EXPECT_EQ(clrButtonText, 0x353333);
  EXPECT_EQ(clrLine, 0xDCDCDC);
  EXPECT_EQ(clrGridFixed, 0xFAFAFA);
  EXPECT_EQ(clrButton, 0xDCDCDC);
  EXPECT_EQ(clrButtonBorder, 0xC8C8C8);
  EXPECT_EQ(clrToolBarButton, 0xF0F0F0);
  EXPECT_EQ(clrSchemeMark, 0xA1784F);
  EXPECT_EQ(clrValuesBar, kDefaultValuesBarColor);
  EXPECT_EQ(ThemeFontName, "Calibri");
  // The configuration's gradient reads the palette.
  EXPECT_EQ(Cnf->GetTopGradientFrom(), 0xF8BE75);
  EXPECT_EQ(Cnf->GetTopGradientTo(), 0x804000);
}

// The last row shows what an unknown number does: scheme 7 gives the colours of scheme 0.
TEST_F(GuiUtilsTest, MarkColourAndRowsOfEveryScheme) {
  const struct {
    int n;
    TColor accent, bar, mark;
  } cases[] = {{0, 0xF8BE75, 0x804000, 0xA1784F}, {1, 0xBAC181, 0x595900, 0x818149},
               {2, 0xD3A5C5, 0x7B3980, 0x9E74A1}, {3, 0x838FC1, 0x322E40, 0x5D5B64},
               {4, 0x8C8C8C, 0x323235, 0x646464}, {7, 0xF8BE75, 0x804000, 0xA1784F}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.n);
    SetColorScheme(c.n);
    EXPECT_EQ(clrSchemeAccent, c.accent);
    EXPECT_EQ(clrSchemeBar, c.bar);
    EXPECT_EQ(clrSchemeMark, c.mark);
  }
}

TEST_F(GuiUtilsTest, NavBarColourReplacesTheBarEverywhere) {
  // A dark red, since red is the low byte. The shade must be worked out from this colour and not
  // from the scheme's bar: saturation 100 becomes 70 and value 50 becomes 60.
  Cnf->NavBarColor = 0x000080;
  SetColorScheme(0);
  EXPECT_EQ(clrSchemeBar, 0x000080);
  EXPECT_EQ(clrButtonDown, 0x000080);
  EXPECT_EQ(clrActionButton, 0x000080);
  EXPECT_EQ(clrBarButton, 0x000080);
  EXPECT_EQ(clrSchemeBarShade, AdjustColorHsv(0x000080, -30, 10));
  EXPECT_NE(clrSchemeBarShade, 0x99632D);
  EXPECT_EQ(clrSchemeAccent, 0xF8BE75);  // the accent stays the scheme's
}

TEST(GuiUtilsHsv, WorkedColours) {
  int h, s, v;
  // The largest part, 128 of 255, gives value 50; the smallest is 0, so saturation is 100. Blue
  // leads, so the hue is 60 * (4 + (0 - 64) / 128) = 210.
  RgbToHsv(0x00, 0x40, 0x80, h, s, v);
  EXPECT_EQ(h, 210);
  EXPECT_EQ(s, 100);
  EXPECT_EQ(v, 50);
  int r, g, b;
  // The way back cuts fractions off: 60 percent of 255 is 153 for blue, 30 percent of that is 45.9
  // and gives red 45, and green lies halfway at 99.45, giving 99.
  HsvToRgb(210, 70, 60, r, g, b);
  EXPECT_EQ(r, 45);
  EXPECT_EQ(g, 99);
  EXPECT_EQ(b, 153);

  const struct {
    TColor in, out;
  } cases[] = {
      {0x000000, 0x191919},  // a grey keeps hue and saturation 0 and is lightened
      {0xFFFFFF, 0xFFFFFF},
      {0x808080, AdjustColorHsv(0x808080, -30, 10)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    // Both results are held within 0 to 100. Black keeps saturation 0 and gets value 10, which is
    // 25.5 and so 0x19 in each part; white stays at value 100.
    const TColor out = AdjustColorHsv(c.in, -30, 10);
    EXPECT_EQ(out, c.out);
    EXPECT_EQ(ColorRed(out), ColorGreen(out));
    EXPECT_EQ(ColorGreen(out), ColorBlue(out));
  }
  // All parts of a grey are equal, so the hue formula would divide by zero; hue 0 is the agreed
  // answer.
  RgbToHsv(200, 200, 200, h, s, v);
  EXPECT_EQ(h, 0);
  EXPECT_EQ(s, 0);
  // Pure red, green and blue: hues 0, 120, 240; every sector of the way back lands on them.
  RgbToHsv(255, 0, 0, h, s, v);
  EXPECT_EQ(h, 0);
  RgbToHsv(0, 255, 0, h, s, v);
  EXPECT_EQ(h, 120);
  RgbToHsv(0, 0, 255, h, s, v);
  EXPECT_EQ(h, 240);
  for (int hue : {0, 60, 120, 180, 240, 300}) {
    SCOPED_TRACE(hue);
    HsvToRgb(hue, 100, 100, r, g, b);
    int h2, s2, v2;
    RgbToHsv(r, g, b, h2, s2, v2);
    EXPECT_EQ(h2, hue);
    EXPECT_EQ(s2, 100);
    EXPECT_EQ(v2, 100);
  }
}

TEST_F(GuiUtilsTest, ValuesBarColourFromTheRegistry) {
  EXPECT_EQ(ReadValuesBarColor(), 0x6C3F11);
  {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(ProdConsts[PROD_KX].REGROOT + "\\ColorSet", true));
    // Text where a number belongs counts like a missing value and gives the default.
    reg.WriteString("ValuesBar", "not a number");
  }
  EXPECT_EQ(ReadValuesBarColor(), 0x6C3F11);
  {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(ProdConsts[PROD_KX].REGROOT + "\\ColorSet", true));
    reg.WriteInteger("ValuesBar", 0x123456);
  }
  EXPECT_EQ(ReadValuesBarColor(), 0x123456);
  // Choosing a scheme reads the registry again, so a stored colour wins over the default in each
  // scheme.
  SetColorScheme(1);
  EXPECT_EQ(clrValuesBar, 0x123456);
  // Reading never creates the key.
  TRegistry reg;
  reg.DeleteKey(ProdConsts[PROD_KX].REGROOT + "\\ColorSet");
  EXPECT_EQ(ReadValuesBarColor(), 0x6C3F11);
  EXPECT_FALSE(reg.KeyExists(ProdConsts[PROD_KX].REGROOT + "\\ColorSet"));
}

TEST(GuiUtilsStartUp, CursorsHintPausesAndButtonNames) {
  // The library's start-up ran the unit: no cursor image was loaded, so the look's numbers show the
  // default cursor; the busy cursor is the hourglass.
  for (int n : {crZQHand, crZQNoDrop, crZQMove}) EXPECT_EQ(ScreenCursor(n), crDefault);
  EXPECT_EQ(ScreenCursor(crHourGlass), crHourGlass);
  EXPECT_EQ(BusyCursor(), crHourGlass);
  EXPECT_EQ(RecordedHintPauses().HintPause, 500);
  EXPECT_EQ(RecordedHintPauses().HintHidePause, 2500);
  EXPECT_EQ(RecordedHintPauses().HintShortPause, 50);

  // The image module's names (started by this test when the start-up order does not run it yet).
  if (HBIName(HBI_MINUS).empty()) InitImgModule();
  EXPECT_EQ(HBIName(HBI_MINUS), "MINUS");
  EXPECT_EQ(HBIName(HBI_X_BLACK), "X_BLACK");
  EXPECT_EQ(HBIName(HBI_PRINT), "PRINT");
  // A number without a name gives an empty string instead of failing.
  EXPECT_EQ(HBIName(static_cast<THBI>(11)), "");
}

}  // namespace
