#pragma once
// The GUI look, first half: colour schemes that fill the palette of foundation/ZQFnDecl_Config.h,
// the HSV colour arithmetic behind the shaded bar colour, the values-bar colour from the registry,
// the screen cursors and hint pauses that the unit records at start-up, and the Base64 text of a
// picture for the presentation report settings.
//
// The second half, which applies the palette to the widgets of a Qt form, activates the visual
// style and scales the form, is tool/gui/ZQFnGuiUtils_Theme.h. This half uses no Qt, so the
// start-up order and the tests reach it without a screen.
#include <string>
#include <string_view>

#include "foundation/QvUtils.h"  // TColor

namespace zq {

// ---- colours ----

// The platform's symbolic system colours ($FF000000 + index) that the palette uses.
inline constexpr TColor clWindow = static_cast<TColor>(0xFF000005u);
inline constexpr TColor clBtnFace = static_cast<TColor>(0xFF00000Fu);
inline constexpr TColor clBtnShadow = static_cast<TColor>(0xFF000010u);
inline constexpr bool IsSystemColor(TColor c) { return (static_cast<unsigned>(c) & 0xFF000000u) == 0xFF000000u; }

// The colour the values bar takes when the registry holds none.
inline constexpr TColor kDefaultValuesBarColor = 0x6C3F11;

// Fills the palette for colour scheme N (0 "Blue" .. 4 "Grey"): the scheme's accent, bar and dark
// colours (the configuration's NavBarColor replaces the bar colour when it is not -1), the shaded bar
// colour, the fixed entries, the values-bar colour and the scheme's mark colour. A number outside
// 0..4 is taken as scheme 0.
void SetColorScheme(int N);

// The colour with its saturation and value moved by DS and DV percent points (each kept in 0..100),
// hue unchanged.
TColor AdjustColorHsv(TColor Color, int DS, int DV);
// Red, green, blue 0..255 to hue (degrees), saturation and value (percent); results rounded to the
// nearest integer, halves to even.
void RgbToHsv(int R, int G, int B, int& H, int& S, int& V);
void HsvToRgb(int H, int S, int V, int& R, int& G, int& B);

// The integer value "ValuesBar" of the Kestova key's "ColorSet" subkey (opened read-only, never
// created); kDefaultValuesBarColor when the key or the value is missing or unreadable.
TColor ReadValuesBarColor();

// Red, green and blue of a plain colour ($00BBGGRR).
inline constexpr int ColorRed(TColor c) { return c & 0xFF; }
inline constexpr int ColorGreen(TColor c) { return (c >> 8) & 0xFF; }
inline constexpr int ColorBlue(TColor c) { return (c >> 16) & 0xFF; }
inline constexpr TColor RgbColor(int r, int g, int b) { return (r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16); }

// ---- cursors and hint pauses ----

// The look's own cursor numbers in the screen cursor table.
inline constexpr int crZQHand = 1;
inline constexpr int crZQNoDrop = 2;
inline constexpr int crZQMove = 3;
// The platform's cursor numbers used by the program.
inline constexpr int crDefault = 0;
inline constexpr int crHourGlass = -11;
inline constexpr int crHandPoint = -21;

// The cursor the screen shows for a cursor number: a platform cursor (0 or below) is itself; one of
// the look's numbers shows the cursor installed under it, which is crDefault while no cursor image
// was loaded for it (this executable carries none); any other number shows crDefault.
int ScreenCursor(int Number);
// The busy cursor the collection run shows: the hourglass, since no custom busy cursor is loaded.
int BusyCursor();

// The application's hint pauses (milliseconds) as recorded at start-up.
struct THintPauses {
  int HintPause = 500;
  int HintHidePause = 2500;
  int HintShortPause = 50;
};
const THintPauses& RecordedHintPauses();

// Start-up of the unit: records the hint pauses, installs the three cursors (their images are not
// in this executable, so they show the default cursor) and sets the busy cursor. The done routine
// forgets them again.
void InitGuiUtils();
void DoneGuiUtils();

}  // namespace zq
