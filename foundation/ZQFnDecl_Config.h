#pragma once
// The program's configuration object and its one-line text form, the report settings of a plan
// database, the GUI look's palette, and the routines that reach outside the library: participant
// colours and portfolio fee defaults in the current user's registry, files embedded in the
// executable, and the locations of the portfolio data files.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/QvUtils.h"  // TColor
#include "foundation/ZQFnDecl.h"  // TGUIStyle

namespace zq {

// Called by InitDeclarations / the declarations finalization.
void InitDeclConfig();
void DoneDeclConfig();

// ---------------------------------------------------------------------------------------------
// Configuration

// The program's configuration. Its text form (Encode/Decode) is twelve fields joined by "~":
//   1 the count of switched-off tips, then "," and each tip number;
//   2 the count of switched-off help topics, then "," and each topic name;
//   3 TipsVisible, 4 ScaleKoef, 5 ShowHowToHelp, 6 Unused1, 7 BackupOnClose, 8 ColorSchemeNewID,
//   9 FullScreen, 10 BackupOnCloseIncludePic, 11 GUIStyle (ordinal), 12 UsesBarStyleBelowZiro.
// Booleans are written 0 or 1; nothing is escaped.
class TCnf {
public:
  TCnf() = default;
  virtual ~TCnf() = default;

  std::string Encode() const;
  // Reads a text written by Encode. An empty text changes nothing (not even the colour fields).
  // Missing or malformed fields take their defaults; a scale factor of 1 becomes 1.5 and one below
  // 1.25 becomes 1.25. ColorSchemeNewID := Scheme (0 when it is -1); NavBarColor := NavColor.
  void Decode(const std::string& text, int scheme, TColor navColor);

  bool TipsVisible() const { return FTipsVisible; }
  // Switching tips off also forgets which tips were switched off one by one.
  void SetTipsVisible(bool visible);
  // False when tips are off, else true unless the tip was switched off.
  bool GetTipVisible(int tipNo) const;
  // Nothing while tips are off.
  void SetTipVisible(int tipNo, bool visible);
  // True unless the topic (exact, case-sensitive name) was switched off.
  bool GetHlpUsingVisible(const std::string& topic) const;
  void SetHlpUsingVisible(const std::string& topic, bool visible);
  const std::vector<std::int32_t>& NoTips() const { return FNoTips; }
  const std::vector<std::string>& UsingOff() const { return FUsingOff; }

  // The top gradient of the look: the palette's clrSchemeAccent and clrButtonDown.
  TColor GetTopGradientFrom() const;
  TColor GetTopGradientTo() const;

  double ScaleKoef = 1.25;               // scale factor of the windows
  bool ShowHowToHelp = true;
  bool Unused1 = false;                  // kept in the text form only
  bool BackupOnClose = true;             // back up the plan on closing
  bool BackupOnCloseIncludePic = true;   // the backup includes pictures
  std::int32_t ColorSchemeNewID = 0;     // colour scheme 0..4 (ColorSchemes)
  TColor NavBarColor = -1;               // navigation bar colour; -1 the scheme's own
  bool FullScreen = false;
  TGUIStyle GUIStyle = GUI_Buttons;      // buttons or menu navigation
  bool ShowEntriesOnly = true;           // not part of the text form
  bool UsesBarStyleBelowZiro = true;     // bar style for values below zero

private:
  std::vector<std::int32_t> FNoTips;     // tips switched off one by one
  bool FTipsVisible = true;              // tips shown at all
  std::vector<std::string> FUsingOff;    // help topics whose usage help is switched off
};

// The one configuration object, created by InitDeclarations and freed by its finalization.
extern std::unique_ptr<TCnf> Cnf;

// ---------------------------------------------------------------------------------------------
// Report settings of a plan database

class TRptSettingsRec {
public:
  TRptSettingsRec() = default;
  TRptSettingsRec(const TRptSettingsRec&) = default;
  TRptSettingsRec& operator=(const TRptSettingsRec&) = default;
  virtual ~TRptSettingsRec() = default;

  // The twelve identity fields USER, COMPANY, ADDR1, ADDR2, CITY, PROV, PCODE, PHONE, FAX, EMAIL,
  // WEBSITE, Credentials joined by "|" (eleven separators, empty fields included). Setting cuts the
  // text at "|" in the same order; missing fields become empty.
  std::string GetAsString() const;
  void SetAsString(const std::string& text);
  std::string AsString() const { return GetAsString(); }
  std::unique_ptr<TRptSettingsRec> Clone() const;

  std::string SETTINGS, SETTINGS_RA, SETTINGS_REA;  // carried report settings
  std::string USER, COMPANY, ADDR1, ADDR2, CITY, PROV, PCODE, PHONE, FAX, EMAIL;
  std::string TEXTTMPL, MANSEC;                     // carried report settings
  std::string WEBSITE;
  std::string SPECPROPS;                            // carried report settings
  std::string Credentials;                          // professional credentials printed on reports
};

// ---------------------------------------------------------------------------------------------
// The GUI look's palette and colour schemes

// One colour scheme: its name and the accent, bar and dark colours that applying it copies into the
// palette.
struct TColorSchemeRec {
  std::string_view Name;
  TColor Accent;
  TColor Bar;
  TColor Dark;
};
inline constexpr int kColorSchemeCount = 5;
// Indexed by TCnf::ColorSchemeNewID: 0 "Blue", 1 "Green", 2 "Purple", 3 "Brown", 4 "Grey".
inline constexpr std::array<TColorSchemeRec, kColorSchemeCount> ColorSchemes = {{
    {"Blue", 0xF8BE75, 0x804000, 0x804000},
    {"Green", 0xBAC181, 0x595900, 0x404000},
    {"Purple", 0xD3A5C5, 0x7B3980, 0x6B1649},
    {"Brown", 0x838FC1, 0x322E40, 0x2B2736},
    {"Grey", 0x8C8C8C, 0x323235, 0x252323},
}};

// The palette: written only by the look when it applies a colour scheme, read by the form theming
// and by TCnf. Until a scheme is applied they hold the values ResetPalette gives them (the last
// seven 0).
extern TColor clrSchemeAccent;
extern TColor clrSchemeBar;
extern TColor clrButtonDown;
extern TColor clrSchemeDark;
extern TColor clrSchemeBarShade;
extern TColor clrText;
extern TColor clrButtonText;
extern TColor clrWindow;
extern TColor clrDisabled;
extern TColor clrPlainButton;
extern TColor clrLightText;
extern TColor clrPanel;
extern TColor clrReadOnly;
extern TColor clrSecondaryButton;
extern TColor clrLine;
extern TColor clrGridFixed;
extern std::string ThemeFontName;
extern TColor clrValuesBar;
extern TColor clrToolBarButton;
extern TColor clrButton;
extern TColor clrButtonBorder;
extern TColor clrActionButton;
extern TColor clrBarButton;
extern TColor clrSchemeMark;
// Gives every palette variable its value from before any scheme is applied (accent B4A297, button
// down 856B5B, ...). InitDeclConfig calls it.
void ResetPalette();

// ---------------------------------------------------------------------------------------------
// Participant colours

inline constexpr int kColorSetSlotCount = 39;
// The built-in colour and the name of each kind of party (slot 0 "Principal Party (Male) #1" ..
// slot 38 "Child / Grandchild (Female) #10").
extern const std::array<TColor, kColorSetSlotCount> ColorSetDefaults;
extern const std::array<std::string_view, kColorSetSlotCount> ColorSetNames;
// The colour of a kind of party: the value "PC_<slot>" of the Kestova key's "ColorSet" subkey under
// the current user when present, else the built-in default (0 for a slot beyond the table).
TColor GetColorSetColor(std::uint8_t slot);

// ---------------------------------------------------------------------------------------------
// Portfolio fee defaults

extern std::string PortFeeBrackets;
extern bool PortFeeApplyAll;
extern bool PortFeeTaxDed;
extern bool PortFeeFlat;
// Fills the four fee globals from the values "PORTFEEBRACKETS", "PORTFEEAPPLYALL", "PORTFEETAXDED"
// and "PORTFEEFLAT" of RegKey + "\DefVals" (RegKey empty: the Kestova key) under the current user;
// a missing value leaves its default (empty, false, false, true).
void GetPortfolioFeeDefaults(const std::string& regKey);

// ---------------------------------------------------------------------------------------------
// Program files

// Saves the executable's embedded resource ResName of type ResType as Folder + FileName, creating
// the folder with its parents first. Reports every failure by false and its message in ErrMsg and
// raises nothing. This executable embeds no resources: after the folder is made, the result is
// false with "Resource <name> not found".
bool ExtractResourceToFile(const std::string& resName, const std::string& resType,
                           const std::string& folder, const std::string& fileName,
                           std::string& errMsg);

// The five portfolio data files in Folder (names appended directly, so a given folder ends with a
// path delimiter), or, for an empty Folder, in the local application-data folder followed by
// "\Quorvel Systems Corp\Portfolios\".
void GetPortfolioFileNames(const std::string& folder, std::string& basicFile, std::string& smaFile,
                           std::string& libraryFile, std::string& returnsFile,
                           std::string& detailedFile);

}  // namespace zq
