/*
 * Keeps the program's settings and look, and reads the user's defaults from outside the program.
 * InitDeclConfig creates the shared Cnf object and gives the palette its starting colours; TCnf
 * then turns itself into one line of text and back, with Encode and Decode relying on the same
 * field order. TRptSettingsRec does the same for the identity fields of reports. The registry
 * routines set a built-in default first and replace it only when a value of the expected kind is
 * found. Cnf is null before InitDeclConfig and after DoneDeclConfig.
 */
#include "foundation/ZQFnDecl_Config.h"

#include <algorithm>
#include <cmath>

#include "platform/ZQFiles.h"
#include "platform/ZQFormat.h"
#include "platform/ZQRegistry.h"
#include "platform/ZQShellFolders.h"

namespace zq {

namespace {

// The platform's symbolic system colours used by the palette before a scheme is applied.
constexpr TColor SystemColor(unsigned index) { return static_cast<TColor>(0xFF000000u + index); }
// The index is added to 0xFF000000, so index 5 gives 0xFF000005. Such a value names a system
// colour and holds no red, green and blue parts; it must be resolved before it is split into
// channels.
constexpr TColor clWindowSys = SystemColor(5);
constexpr TColor clBtnFaceSys = SystemColor(15);
constexpr TColor clBtnShadowSys = SystemColor(16);

std::string BoolText(bool b) { return b ? "1" : "0"; }

// A number other than 0 counts as true, so "2" is true as well. The default applies when the text
// is no number, which is how Decode handles a missing field.
bool IntFlag(const std::string& text, int defaultValue) { return StrToIntDef(text, defaultValue) != 0; }

// Removes every occurrence of the value (a decoded text may hold one twice).
template <class Vec, class T>
void RemoveAll(Vec& v, const T& value) {
  v.erase(std::remove(v.begin(), v.end(), value), v.end());
}

// The number of ","-items left in a field: how many entries a decoded count can really fill.
int ItemsLeft(const std::string& field) {
  // Without this test an empty field would count as one item, because the number of items is the
  // number of commas plus one: "5,9,12" has two commas and three items.
  if (field.empty()) return 0;
  return static_cast<int>(std::count(field.begin(), field.end(), ',')) + 1;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Start-up

std::unique_ptr<TCnf> Cnf;

// A second call replaces Cnf with a new object holding the initial settings and frees the old one,
// so references to the old object must not be kept.
void InitDeclConfig() {
  Cnf = std::make_unique<TCnf>();
  ResetPalette();
}

void DoneDeclConfig() { Cnf.reset(); }

// ---------------------------------------------------------------------------------------------
// TCnf

std::string TCnf::Encode() const {
  // Each list is preceded by its count: with tips 5 and 9 switched off and no help topics, the
  // text begins "2,5,9~0". Fields are known by position alone, so a change of order here must be
  // made in Decode too. A field added at the end is simply missing from texts saved before.
  std::string s = IntToStr(static_cast<std::int64_t>(FNoTips.size()));
  // A false -Wstringop-overflow of GCC 12 at -O3: it takes the short string copy below for one past the largest object size.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wstringop-overflow"
  for (std::int32_t n : FNoTips) s += "," + IntToStr(n);
#pragma GCC diagnostic pop
  s += "~" + IntToStr(static_cast<std::int64_t>(FUsingOff.size()));
  for (const std::string& name : FUsingOff) s += "," + name;
  s += "~" + BoolText(FTipsVisible);
  // Decode reads this with StrToFloatDefDot, so both ends must keep the same number format.
  s += "~" + FloatToStrDot(ScaleKoef);
  s += "~" + BoolText(ShowHowToHelp);
  s += "~" + BoolText(Unused1);
  s += "~" + BoolText(BackupOnClose);
  s += "~" + IntToStr(ColorSchemeNewID);
  s += "~" + BoolText(FullScreen);
  s += "~" + BoolText(BackupOnCloseIncludePic);
  s += "~" + IntToStr(static_cast<int>(GUIStyle));
  s += "~" + BoolText(UsesBarStyleBelowZiro);
  return s;
}

void TCnf::Decode(const std::string& text, int scheme, TColor navColor) {
  if (text.empty()) return;
  // ExtractToken takes each field off the front of this copy, so the order of the calls below
  // decides which field goes to which member.
  std::string rest = text;

  // A count larger than the items that follow (a cut or garbled text) fills only the items present.
  std::string field = ExtractToken(rest, "~");
  int count = StrToIntDef(ExtractToken(field, ","), 0);
  // For "3,5,9" the count says 3 but two items follow, so two tips are read. For "1,5,9" only tip
  // 5 is read, and a negative count gives none.
  count = std::clamp(count, 0, ItemsLeft(field));
  FNoTips.assign(static_cast<std::size_t>(count), 0);
  // An item that is not a number is stored as 0 and keeps its place: "2,x,9" gives 0 and 9.
  for (auto& n : FNoTips) n = StrToIntDef(ExtractToken(field, ","), 0);

  field = ExtractToken(rest, "~");
  count = StrToIntDef(ExtractToken(field, ","), 0);
  count = std::clamp(count, 0, ItemsLeft(field));
  FUsingOff.assign(static_cast<std::size_t>(count), std::string());
  for (auto& name : FUsingOff) name = ExtractToken(field, ",");

  // Set directly, because SetTipsVisible(false) would clear the tip list just read. A missing
  // field means off here, although a newly created TCnf starts with tips on.
  FTipsVisible = IntFlag(ExtractToken(rest, "~"), 0);

  double scale = StrToFloatDefDot(ExtractToken(rest, "~"), 0);
  // A NaN would pass through both comparisons below unchanged; as 0 it ends up at 1.25.
  if (!std::isfinite(scale)) scale = 0;
  // This test has to come before the lower limit, which would otherwise turn 1 into 1.25. So 1
  // gives 1.5, 1.1 gives 1.25 and 2 stays 2.
  if (scale == 1) scale = 1.5;
  if (scale < 1.25) scale = 1.25;
  ScaleKoef = scale;

  ShowHowToHelp = IntFlag(ExtractToken(rest, "~"), 0);
  // The field must still be taken off, or BackupOnClose would receive the value of Unused1 and the
  // later fields would shift by one.
  ExtractToken(rest, "~");  // Unused1 is not read back
  BackupOnClose = IntFlag(ExtractToken(rest, "~"), 1);
  ExtractToken(rest, "~");  // the colour scheme comes from the caller
  FullScreen = IntFlag(ExtractToken(rest, "~"), 0);
  BackupOnCloseIncludePic = IntFlag(ExtractToken(rest, "~"), 0);
  // Only 0 selects the buttons; another number, or a missing field, selects the menu.
  GUIStyle = StrToIntDef(ExtractToken(rest, "~"), 1) == 0 ? GUI_Buttons : GUI_Menu;
  UsesBarStyleBelowZiro = IntFlag(ExtractToken(rest, "~"), 1);

  ColorSchemeNewID = scheme == -1 ? 0 : scheme;
  NavBarColor = navColor;
}

void TCnf::SetTipsVisible(bool visible) {
  FTipsVisible = visible;
  // After tip 5 was switched off, turning tips off and on again shows tip 5 once more.
  if (!visible) FNoTips.clear();
}

bool TCnf::GetTipVisible(int tipNo) const {
  if (!FTipsVisible) return false;
  return std::find(FNoTips.begin(), FNoTips.end(), tipNo) == FNoTips.end();
}

void TCnf::SetTipVisible(int tipNo, bool visible) {
  // Leaves the list as it is while tips are off, even when Decode loaded one together with the off
  // flag.
  if (!FTipsVisible) return;
  if (visible)
    RemoveAll(FNoTips, tipNo);
  else if (std::find(FNoTips.begin(), FNoTips.end(), tipNo) == FNoTips.end())
    FNoTips.push_back(tipNo);
}

// Help topics have their own list and do not depend on the switch for tips.
bool TCnf::GetHlpUsingVisible(const std::string& topic) const {
  return std::find(FUsingOff.begin(), FUsingOff.end(), topic) == FUsingOff.end();
}

void TCnf::SetHlpUsingVisible(const std::string& topic, bool visible) {
  if (visible)
    RemoveAll(FUsingOff, topic);
  else if (std::find(FUsingOff.begin(), FUsingOff.end(), topic) == FUsingOff.end())
    FUsingOff.push_back(topic);
}

// Reads the palette at the moment of the call, so the gradient follows a newly applied scheme
// without being stored in TCnf.
TColor TCnf::GetTopGradientFrom() const { return clrSchemeAccent; }

TColor TCnf::GetTopGradientTo() const { return clrButtonDown; }

// ---------------------------------------------------------------------------------------------
// TRptSettingsRec

std::string TRptSettingsRec::GetAsString() const {
  // The order must match the array in SetAsString. With only CITY filled in as "Oslo" the result
  // is "||||Oslo|||||||": four separators before it and seven after. The report settings such as
  // SETTINGS and TEXTTMPL are not part of this text.
  const std::string* fields[] = {&USER, &COMPANY, &ADDR1, &ADDR2, &CITY, &PROV,
                                 &PCODE, &PHONE, &FAX, &EMAIL, &WEBSITE, &Credentials};
  std::string s;
  for (std::size_t i = 0; i < std::size(fields); ++i) {
    if (i > 0) s += '|';
    s += *fields[i];
  }
  return s;
}

void TRptSettingsRec::SetAsString(const std::string& text) {
  std::string* fields[] = {&USER, &COMPANY, &ADDR1, &ADDR2, &CITY, &PROV,
                           &PCODE, &PHONE, &FAX, &EMAIL, &WEBSITE, &Credentials};
  // The copy is taken before the first field is written, so the text may even be one of this
  // object's own fields. Whatever follows the twelfth field is ignored.
  std::string rest = text;
  for (std::string* f : fields) *f = ExtractToken(rest, "|");
}

// The caller owns the copy, which also carries the report settings that GetAsString leaves out.
std::unique_ptr<TRptSettingsRec> TRptSettingsRec::Clone() const {
  // Every field is copied as it stands: going through the "|" text form would shift the fields of
  // a value that holds a "|".
  return std::make_unique<TRptSettingsRec>(*this);
}

// ---------------------------------------------------------------------------------------------
// Palette

// The palette before any colour scheme is applied; ResetPalette gives every variable its value at
// start-up (InitDeclConfig), so the values are written once, there.
TColor clrSchemeAccent = 0;
TColor clrSchemeBar = 0;
TColor clrButtonDown = 0;
TColor clrSchemeDark = 0;
TColor clrSchemeBarShade = 0;
TColor clrText = 0;
TColor clrButtonText = 0;
TColor clrWindow = 0;
TColor clrDisabled = 0;
TColor clrPlainButton = 0;
TColor clrLightText = 0;
TColor clrPanel = 0;
TColor clrReadOnly = 0;
TColor clrSecondaryButton = 0;
TColor clrLine = 0;
TColor clrGridFixed = 0;
std::string ThemeFontName;
TColor clrValuesBar = 0;
TColor clrToolBarButton = 0;
TColor clrButton = 0;
TColor clrButtonBorder = 0;
TColor clrActionButton = 0;
TColor clrBarButton = 0;
TColor clrSchemeMark = 0;

// Sets every palette variable, including those that start at 0, so a call after a scheme was
// applied leaves nothing of that scheme behind.
void ResetPalette() {
  clrSchemeAccent = 0xB4A297;
  clrSchemeBar = 0xF2EFEA;
  clrButtonDown = 0x856B5B;
  clrSchemeDark = 0x51332D;
  clrSchemeBarShade = 0x9A632C;
  clrText = 0x51332D;
  clrButtonText = clBtnShadowSys;
  clrWindow = clWindowSys;
  clrDisabled = 0xD2C8BE;
  clrPlainButton = 0xE1D5CF;
  clrLightText = 0xFFFFFF;
  clrPanel = 0xF5F5F5;
  clrReadOnly = 0xD2C8BE;
  clrSecondaryButton = 0xE7E1DC;
  clrLine = clBtnFaceSys;
  clrGridFixed = clBtnFaceSys;
  ThemeFontName = "Calibri";
  clrValuesBar = 0;
  clrToolBarButton = 0;
  clrButton = 0;
  clrButtonBorder = 0;
  clrActionButton = 0;
  clrBarButton = 0;
  clrSchemeMark = 0;
}

// ---------------------------------------------------------------------------------------------
// Participant colours

const std::array<TColor, kColorSetSlotCount> ColorSetDefaults = {
    0xEFA300, 0xF5E0B4, 0x8EB600, 0xC9DC9F, 0x7AD0FA, 0x75AFFF, 0x7580FF, 0x9475FF,
    0xF0CD84, 0x7AD0FA, 0x75AFFF, 0x7580FF, 0x9475FF, 0xF0CD84, 0xA4AABC, 0xC7ADBB,
    0xC5BBAF, 0xAFC5B5, 0x7AD0FA, 0x95FFFF, 0xD973AB, 0xFFA275, 0xFFA275, 0xFF9999,
    0xFF9999, 0xFFA275, 0xFFA275, 0x95FFFF, 0xFF99CC, 0xF0CD84, 0xF0CD84, 0xF0CD84,
    0xF0CD84, 0xF0CD84, 0xF0CD84, 0xF0CD84, 0xF0CD84, 0xF0CD84, 0xF0CD84,
};

// Parallel to ColorSetDefaults: the same index gives the name and the colour. The index is also
// part of the registry value name, so inserting a row in the middle would attach saved colours to
// other parties. Children are therefore found in two places: male #1 to #5 are slots 4 to 8, and
// #6 to #10 are slots 29 to 33.
const std::array<std::string_view, kColorSetSlotCount> ColorSetNames = {
    "Principal Party (Male) #1",
    "Principal Party (Male) #2",
    "Principal Party (Female) #1",
    "Principal Party (Female) #2",
    "Child / Grandchild (Male) #1",
    "Child / Grandchild (Male) #2",
    "Child / Grandchild (Male) #3",
    "Child / Grandchild (Male) #4",
    "Child / Grandchild (Male) #5",
    "Child / Grandchild (Female) #1",
    "Child / Grandchild (Female) #2",
    "Child / Grandchild (Female) #3",
    "Child / Grandchild (Female) #4",
    "Child / Grandchild (Female) #5",
    "Parent / Grandparent #1",
    "Parent / Grandparent #2",
    "Parent / Grandparent #3",
    "Parent / Grandparent #4",
    "Parent / Grandparent #5",
    "Charity",
    "Joint",
    "Spousal Trust",
    "Common-Law Partner Trust",
    "Joint Spousal Trust",
    "Joint Common-Law Partner Trust",
    "Alter Ego Trust",
    "Family Trust",
    "Charitable Trust",
    "Other Trust",
    "Child / Grandchild (Male) #6",
    "Child / Grandchild (Male) #7",
    "Child / Grandchild (Male) #8",
    "Child / Grandchild (Male) #9",
    "Child / Grandchild (Male) #10",
    "Child / Grandchild (Female) #6",
    "Child / Grandchild (Female) #7",
    "Child / Grandchild (Female) #8",
    "Child / Grandchild (Female) #9",
    "Child / Grandchild (Female) #10",
};

TColor GetColorSetColor(std::uint8_t slot) {
  // The range check protects only the table access. A slot beyond 38 starts from 0 and is still
  // looked up in the registry.
  TColor result = slot < kColorSetSlotCount ? ColorSetDefaults[slot] : 0;
  TRegistry reg;
  if (reg.OpenKeyReadOnly(ProdConsts[PROD_KX].REGROOT + "\\ColorSet")) {
    // Slot 7 is looked up as "PC_7", without leading zeros.
    const std::string name = "PC_" + IntToStr(slot);
    // A value of another kind than an integer is not a colour: the default stays.
    if (reg.ValueExists(name) && reg.GetDataType(name) == TRegDataType::rdInteger)
      result = reg.ReadInteger(name);
    reg.CloseKey();
  }
  return result;
}

// ---------------------------------------------------------------------------------------------
// Portfolio fee defaults

std::string PortFeeBrackets;
bool PortFeeApplyAll = false;
bool PortFeeTaxDed = false;
// Starts as false, but GetPortfolioFeeDefaults makes it true unless the registry says otherwise,
// so the value before that call is not the default.
bool PortFeeFlat = false;

void GetPortfolioFeeDefaults(const std::string& regKey) {
  // The four globals are reset before the key is opened, so the early return for a missing key
  // leaves the defaults and not the values of a previous call with another key.
  PortFeeBrackets.clear();
  PortFeeApplyAll = false;
  PortFeeTaxDed = false;
  PortFeeFlat = true;
  const std::string root = regKey.empty() ? ProdConsts[PROD_KX].REGROOT : regKey;
  TRegistry reg;
  if (!reg.OpenKeyReadOnly(root + "\\DefVals")) return;
  // Values of another kind than the one expected leave their defaults.
  auto isText = [&](const std::string& name) {
    const TRegDataType t = reg.GetDataType(name);
    return t == TRegDataType::rdString || t == TRegDataType::rdExpandString;
  };
  // Writes the flag only when an integer is found; otherwise the reset value above remains. A
  // number other than 0 means true.
  auto readFlag = [&](const std::string& name, bool& flag) {
    if (reg.ValueExists(name) && reg.GetDataType(name) == TRegDataType::rdInteger)
      flag = reg.ReadInteger(name) != 0;
  };
  if (reg.ValueExists("PORTFEEBRACKETS") && isText("PORTFEEBRACKETS"))
    PortFeeBrackets = reg.ReadString("PORTFEEBRACKETS");
  readFlag("PORTFEEAPPLYALL", PortFeeApplyAll);
  readFlag("PORTFEETAXDED", PortFeeTaxDed);
  readFlag("PORTFEEFLAT", PortFeeFlat);
  reg.CloseKey();
}

// ---------------------------------------------------------------------------------------------
// Program files

bool ExtractResourceToFile(const std::string& resName, const std::string& resType,
                           const std::string& folder, const std::string& fileName,
                           std::string& errMsg) {
  (void)resType;
  (void)fileName;
  // An exception derived from std::exception, raised while the folder is made, becomes a message
  // for the caller.
  try {
    // An empty folder is refused before ForceDirectories is tried.
    if (folder.empty() || !ForceDirectories(folder)) {
      errMsg = "Unable to create directory " + folder;
      return false;
    }
    // The executable of this platform carries no embedded resources, so none can be found.
    errMsg = "Resource " + resName + " not found";
    return false;
  } catch (const std::exception& e) {
    errMsg = e.what();
    return false;
  }
}

void GetPortfolioFileNames(const std::string& folder, std::string& basicFile, std::string& smaFile,
                           std::string& libraryFile, std::string& returnsFile,
                           std::string& detailedFile) {
  // This is a string of its own, so the folder argument may also be one of the output strings. The
  // names are only put together; no file is looked for or created. "C:\Data\" gives
  // "C:\Data\PortfolioBasic.dat", while "C:\Data" would give "C:\DataPortfolioBasic.dat".
  const std::string base =
      folder.empty() ? GetShellFolderPath("CSIDL_LOCAL_APPDATA") + "\\Quorvel Systems Corp\\Portfolios\\"
                     : folder;
  basicFile = base + "PortfolioBasic.dat";
  smaFile = base + "PortfolioSMA.dat";
  libraryFile = base + "PortfolioLibrary.dat";
  returnsFile = base + "PortfolioReturns.dat";
  detailedFile = base + "PortfolioDetailed.dat";
}

}  // namespace zq
