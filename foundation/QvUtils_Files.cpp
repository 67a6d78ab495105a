// Folders, file lists, colour names, shell folders and the diagnostic log of the utilities.

#include <system_error>

#include "foundation/QvUtils.h"
#include "platform/ZQClock.h"
#include "platform/ZQFiles.h"
#include "platform/ZQShellFolders.h"


namespace zq {

bool DebugLogOn = false;

namespace {

// ---------------------------------------------------------------- colours

constexpr TColor SystemColor(int index) { return TColor(std::uint32_t(0xFF000000u) + std::uint32_t(index)); }

struct TColorName {
  const char* name;
  TColor color;
};

constexpr TColorName kColorNames[] = {
    {"clAqua", 0xFFFF00},          {"clBackground", SystemColor(1)},
    {"clBlack", 0x000000},         {"clActiveCaption", SystemColor(2)},
    {"clBlue", 0xFF0000},          {"clInactiveCaption", SystemColor(3)},
    {"clDkGray", 0x808080},        {"clMenu", SystemColor(4)},
    {"clFuchsia", 0xFF00FF},       {"clWindow", SystemColor(5)},
    {"clGray", 0x808080},          {"clWindowFrame", SystemColor(6)},
    {"clGreen", 0x008000},         {"clMenuText", SystemColor(7)},
    {"clLime", 0x00FF00},          {"clWindowText", SystemColor(8)},
    {"clLtGray", 0xC0C0C0},        {"clCaptionText", SystemColor(9)},
    {"clMaroon", 0x000080},        {"clActiveBorder", SystemColor(10)},
    {"clNavy", 0x800000},          {"clInactiveBorder", SystemColor(11)},
    {"clOlive", 0x008080},         {"clAppWorkSpace", SystemColor(12)},
    {"clPurple", 0x800080},        {"clHighlight", SystemColor(13)},
    {"clRed", 0x0000FF},           {"clHighlightText", SystemColor(14)},
    {"clSilver", 0xC0C0C0},        {"clBtnFace", SystemColor(15)},
    {"clTeal", 0x808000},          {"clBtnShadow", SystemColor(16)},
    {"clWhite", 0xFFFFFF},         {"clGrayText", SystemColor(17)},
    {"clYellow", 0x00FFFF},        {"clBtnText", SystemColor(18)},
    {"clInactiveCaptionText", SystemColor(19)},
    {"clBtnHighlight", SystemColor(20)},
    {"cl3DDkShadow", SystemColor(21)},
    {"cl3DLight", SystemColor(22)},
    {"clInfoText", SystemColor(23)},
    {"clInfoBk", SystemColor(24)},
};
static_assert(sizeof(kColorNames) / sizeof(kColorNames[0]) == 42);

// ---------------------------------------------------------------- directory search

// The attributes the directory search reports for one entry (see faHidden and the others); a link
// counts as what it points to.
int EntryAttributes(const TFileEntry& e) {
  int attr = e.Hidden ? faHidden : 0;
  switch (e.Target) {
    case TEntryKind::Folder: attr |= faDirectory; break;
    case TEntryKind::File: attr |= faArchive; break;
    default: return attr | faSysFile;
  }
  if (e.ReadOnly) attr |= faReadOnly;
  return attr;
}

// Gives the owner write permission (the read-only attribute reset) unless the entry is a link.
void ClearReadOnly(const std::string& path) { AddOwnerWrite(path); }

}  // namespace

TColor ColorNameToColor(std::string_view Name) {
  for (const TColorName& c : kColorNames)
    if (Name == c.name) return c.color;
  return kColorNone;
}

std::string GetSpecialFolder(int CSIDL) { return GetShellFolderPathByCsidl(CSIDL); }

std::string ExpandFolderMacro(std::string_view Text) {
  if (Text.empty() || Text[0] != '%') return std::string(Text);
  std::string rest(Text);
  ExtractToken(rest, "%");
  std::string name = ExtractToken(rest, "%");
  if (name.empty()) return std::string(Text);
  // The table of the 41 shell-folder names, searched in order for the exact name.
  for (int i = 0; i < ShellFolderCount(); ++i)
    if (name == ShellFolderName(i)) return GetSpecialFolder(ShellFolderCsidl(i)) + rest;
  return std::string(Text);
}

std::string AddPathDelimiter(std::string_view Path) {
  std::string s(Path);
  if (!s.empty() && !IsPathDelimiter(s.back())) s.push_back('\\');
  return s;
}

void ListFiles(std::string_view Mask, int Attributes, TStringList& List) {
  List.SetSorted(false);
  const std::string folder = ExtractFilePath(Mask);
  const std::string pattern = ExtractFileName(Mask);
  const int exclude = ~Attributes & (faHidden | faSysFile | faVolumeID | faDirectory);
  std::vector<TFileEntry> entries;
  FindEntries(folder, pattern, entries);
  for (const TFileEntry& e : entries)
    if ((EntryAttributes(e) & exclude) == 0) List.Add(e.Name);
  List.SetSorted(true);
}

void ClearFolder(std::string_view Path, bool Recursive) {
  if (Path.empty() || PathHasNul(Path)) return;
  std::string path(Path);
  if (!IsPathDelimiter(path.back())) path.push_back('\\');
  std::vector<TFileEntry> entries;
  if (!FindEntries(path, "*", entries)) return;
  for (const TFileEntry& e : entries) {
    const std::string sub = path + e.Name;
    if (e.Kind == TEntryKind::Folder) {
      // The directory search for folders passes over hidden ones: they stay.
      if (!Recursive || e.Hidden) continue;
      ClearFolder(sub, true);
      RemoveDir(sub);
      continue;
    }
    // Files go; a link (also to a folder) goes as a link: what it points at is not ours to clear.
    if (e.Kind == TEntryKind::Link && e.Target == TEntryKind::Folder && (!Recursive || e.Hidden)) continue;
    if (e.Kind == TEntryKind::File && e.ReadOnly) ClearReadOnly(sub);
    DeleteFile(sub);
  }
}

std::string DebugLogFileName() { return IncludeTrailingPathDelimiter(XdgCacheHome()) + "KXTest/KXTest.log"; }

void DebugLog(std::string_view Text) {
  if (!DebugLogOn) return;
  try {
    const std::string file = DebugLogFileName();
    TStringList lines;
    std::string bytes;
    if (FileExists(file) && ReadFileToString(file, bytes)) lines.SetText(bytes);
    lines.Add(DateTimeToStr(Now()) + "  " + std::string(Text));
    WriteFileAtomic(file, lines.Text());
  } catch (...) {
    // The log is a diagnostic aid: a missing folder or a locked file only means no line.
  }
}

}  // namespace zq
