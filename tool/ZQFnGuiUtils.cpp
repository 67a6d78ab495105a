/*
 * Fills the global palette variables from a scheme row, the configuration and the registry, and
 * keeps a small cursor table. SetColorScheme derives the shaded bar colour through AdjustColorHsv,
 * which converts to HSV and back in whole degrees and percents. A loaded configuration counts only
 * if Cnf is set before that call. Separately, InitGuiUtils fills the cursor table that
 * ScreenCursor reads, and DoneGuiUtils resets it.
 */
#include "tool/ZQFnGuiUtils.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "foundation/ZQFnDecl.h"
#include "foundation/ZQFnDecl_Config.h"
#include "platform/ZQCipher.h"
#include "platform/ZQRegistry.h"
#include "platform/ZQText.h"

namespace zq {

namespace {

// Rounds to the nearest integer, halves to even.
int RoundEven(double x) { return static_cast<int>(std::nearbyint(x)); }

// The screen cursor table of the look's own numbers: crDefault marks a number whose cursor image
// could not be loaded.
std::array<int, 4> gCursors = {crDefault, crDefault, crDefault, crDefault};
bool gCursorsInstalled = false;
int gBusyCursor = crHourGlass;
THintPauses gHintPauses;

// The executable's cursor resources. None is carried, so every load yields no cursor.
bool LoadCursorResource(std::string_view /*name*/, int& /*cursor*/) { return false; }

}  // namespace

void SetColorScheme(int N) {
  // Must come before the row lookup, which has no range check of its own.
  if (N < 0 || N >= kColorSchemeCount) N = 0;
  const TColorSchemeRec& row = ColorSchemes[static_cast<std::size_t>(N)];
  clrSchemeAccent = row.Accent;
  clrSchemeBar = row.Bar;
  clrSchemeDark = row.Dark;
  if (Cnf && Cnf->NavBarColor != -1) clrSchemeBar = Cnf->NavBarColor;
  // Computed after the configuration's override, so the shade follows the bar colour actually
  // used.
  clrSchemeBarShade = AdjustColorHsv(clrSchemeBar, -30, 10);
  clrBarButton = clrSchemeBar;
  clrActionButton = clrSchemeBar;
  clrButtonDown = clrSchemeBar;

  // Literals are in $00BBGGRR order: 0x252323 is red 0x23, green 0x23, blue 0x25.
  clrText = 0x252323;
  clrButtonText = 0x353333;
  clrWindow = 0xFFFFFF;
  clrDisabled = 0xFFFFFF;
  clrPlainButton = 0xFFFFFF;
  clrLightText = 0xFFFFFF;
  clrPanel = 0xF5F5F5;
  clrReadOnly = 0xF5F5F5;
  clrSecondaryButton = 0xF5F5F5;
  clrLine = 0xDCDCDC;
  clrGridFixed = 0xFAFAFA;
  clrToolBarButton = 0xF0F0F0;
  clrButton = 0xDCDCDC;
  clrButtonBorder = 0xC8C8C8;
  clrValuesBar = ReadValuesBarColor();
  // Scheme 4 has no case below and keeps this grey.
  clrSchemeMark = 0x646464;
  switch (N) {
    case 0: clrSchemeMark = 0xA1784F; break;
    case 1: clrSchemeMark = 0x818149; break;
    case 2: clrSchemeMark = 0x9E74A1; break;
    case 3: clrSchemeMark = 0x5D5B64; break;
    default: break;
  }
  ThemeFontName = "Calibri";
}

void RgbToHsv(int R, int G, int B, int& H, int& S, int& V) {
  const double r = R, g = G, b = B;
  const double mx = std::max({r, g, b});
  const double mn = std::min({r, g, b});
  // Black has mx 0 and would divide by zero; greys get s = 0, which skips the hue step and its
  // division by d = 0.
  const double s = mx == 0 ? 0.0 : (mx - mn) / mx;
  double h = 0;
  if (s != 0) {
    const double d = mx - mn;
    const double rc = (mx - r) / d, gc = (mx - g) / d, bc = (mx - b) / d;
    // Tested one after another: a later match wins.
    if (r == mx) h = bc - gc;
    if (g == mx) h = 2 + rc - bc;
    if (b == mx) h = 4 + gc - rc;
    h *= 60;
    // Red as maximum with blue above green gives a negative angle: (255, 0, 128) yields about -30,
    // stored as 330.
    if (h < 0) h += 360;
  }
  H = RoundEven(h);
  S = RoundEven(s * 100);
  V = RoundEven(mx * 100 / 255);
}

// Works in percent until the last step, which truncates, so a round trip can lose a unit: (255,
// 128, 0) becomes H 30, S 100, V 100 and returns as (255, 127, 0).
void HsvToRgb(int H, int S, int V, int& R, int& G, int& B) {
  // RgbToHsv can round a hue up to 360; the modulo brings it back to sector 0.
  const int sector = (H / 60) % 6;
  const double p = static_cast<double>((100 - S) * V) / 100;
  const double t = (V - p) * (H % 60) / 60;
  const double rising = p + t;
  const double falling = V - t;
  double r = 0, g = 0, b = 0;
  switch (sector) {
    case 0: r = V; g = rising; b = p; break;
    case 1: r = falling; g = V; b = p; break;
    case 2: r = p; g = V; b = rising; break;
    case 3: r = p; g = falling; b = V; break;
    case 4: r = rising; g = p; b = V; break;
    default: r = V; g = p; b = falling; break;
  }
  R = static_cast<int>(std::trunc(r * 255 / 100));
  G = static_cast<int>(std::trunc(g * 255 / 100));
  B = static_cast<int>(std::trunc(b * 255 / 100));
}

TColor AdjustColorHsv(TColor Color, int DS, int DV) {
  int h = 0, s = 0, v = 0;
  RgbToHsv(ColorRed(Color), ColorGreen(Color), ColorBlue(Color), h, s, v);
  // Clamping keeps HsvToRgb's results within 0..255; a white bar stays white, as S stops at 0 and
  // V at 100.
  s = std::clamp(s + DS, 0, 100);
  v = std::clamp(v + DV, 0, 100);
  int r = 0, g = 0, b = 0;
  HsvToRgb(h, s, v, r, g, b);
  return RgbColor(r, g, b);
}

TColor ReadValuesBarColor() {
  try {
    TRegistry reg;
    if (reg.OpenKeyReadOnly(ProdConsts[PROD_KX].REGROOT + "\\ColorSet") && reg.ValueExists("ValuesBar"))
      return reg.ReadInteger("ValuesBar");
  } catch (const Exception&) {
    // A damaged store or a value of another kind: the default colour, as for a missing value.
  }
  return kDefaultValuesBarColor;
}

int ScreenCursor(int Number) {
  if (Number <= 0) return Number;
  // Slot 0 is never read here, because numbers of 0 or below have already returned.
  if (gCursorsInstalled && Number < static_cast<int>(gCursors.size())) return gCursors[static_cast<std::size_t>(Number)];
  return crDefault;
}

int BusyCursor() { return gBusyCursor; }

const THintPauses& RecordedHintPauses() { return gHintPauses; }

void InitGuiUtils() {
  // The application's pauses are the platform's defaults at this point: nothing has changed them.
  gHintPauses = THintPauses{};
  const std::pair<int, std::string_view> cursors[] = {
      {crZQHand, "ZQHand"}, {crZQNoDrop, "ZQNoDrop"}, {crZQMove, "ZQMove"}};
  for (const auto& [number, name] : cursors) {
    int cursor = crDefault;
    // A failed load stores crDefault whatever the loader left in cursor.
    gCursors[static_cast<std::size_t>(number)] = LoadCursorResource(name, cursor) ? cursor : crDefault;
  }
  gCursorsInstalled = true;
  gBusyCursor = crHourGlass;
}

// Restores the cursor state that held before InitGuiUtils, so start-up can run again.
void DoneGuiUtils() {
  gCursors.fill(crDefault);
  gCursorsInstalled = false;
  gBusyCursor = crHourGlass;
}

}  // namespace zq
