#include "platform/ZQShellFolders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/ZQFiles.h"
#include "platform/ZQStrings.h"
#include "platform/ZQText.h"

namespace zq {

namespace {

// Where a row's folder comes from.
enum class Base {
  None,        // no file-system folder: the result is empty
  UserDir,     // an XDG user folder (Var, else user-dirs.dirs, else $HOME/Sub)
  ConfigHome,  // $XDG_CONFIG_HOME [/ Sub]
  DataHome,    // $XDG_DATA_HOME [/ Sub]
  CacheHome,   // $XDG_CACHE_HOME [/ Sub]
  StateHome,   // $XDG_STATE_HOME [/ Sub]
  DataDirs,    // first entry of $XDG_DATA_DIRS [/ Sub]
  ConfigDirs,  // first entry of $XDG_CONFIG_DIRS [/ Sub]
  Fixed,       // the fixed system folder Sub
};

struct Row {
  int csidl;
  const char* name;
  Base base;
  const char* var;  // the user-dirs variable for Base::UserDir
  const char* sub;  // the folder below the base (the fallback under $HOME for Base::UserDir)
};

// The 41 shell folders in their documented order, each with the folder it stands for here.
// "COMMON" (all users) folders go to the system-wide XDG folders, per-user ones to the user's.
const Row kRows[] = {
    // The desktop's root: on Windows its file-system path is the user's desktop folder.
    {CSIDL_DESKTOP, "CSIDL_DESKTOP", Base::UserDir, "XDG_DESKTOP_DIR", "Desktop"},
    // Virtual (the Internet Explorer namespace): Windows has no path for it either.
    {CSIDL_INTERNET, "CSIDL_INTERNET", Base::None, nullptr, nullptr},
    // The Start menu's programs: per-user menu entries are .desktop files in
    // $XDG_DATA_HOME/applications (XDG desktop menu layout).
    {CSIDL_PROGRAMS, "CSIDL_PROGRAMS", Base::DataHome, nullptr, "applications"},
    // Virtual (the Control Panel): no path.
    {CSIDL_CONTROLS, "CSIDL_CONTROLS", Base::None, nullptr, nullptr},
    // Virtual (the Printers folder): no path.
    {CSIDL_PRINTERS, "CSIDL_PRINTERS", Base::None, nullptr, nullptr},
    // "My Documents": the XDG documents folder.
    {CSIDL_PERSONAL, "CSIDL_PERSONAL", Base::UserDir, "XDG_DOCUMENTS_DIR", "Documents"},
    // The user's favourites: no freedesktop folder exists, so a folder of that name in the user's
    // data folder.
    {CSIDL_FAVORITES, "CSIDL_FAVORITES", Base::DataHome, nullptr, "Favorites"},
    // Programs started at log-on: the per-user autostart folder (XDG autostart layout).
    {CSIDL_STARTUP, "CSIDL_STARTUP", Base::ConfigHome, nullptr, "autostart"},
    // Recently used documents: freedesktop keeps them as one list file (recently-used.xbel), not a
    // folder, so a folder of that name in the user's data folder.
    {CSIDL_RECENT, "CSIDL_RECENT", Base::DataHome, nullptr, "Recent"},
    // The "Send To" targets: no freedesktop folder; a folder of that name in the user's data folder.
    {CSIDL_SENDTO, "CSIDL_SENDTO", Base::DataHome, nullptr, "SendTo"},
    // Virtual (the Recycle Bin): Windows has no path; the freedesktop trash has its own layout that
    // no program may write into directly, so none here either.
    {CSIDL_BITBUCKET, "CSIDL_BITBUCKET", Base::None, nullptr, nullptr},
    // The Start menu: its entries are the per-user menu entries (the desktop menu layout has no
    // separate "programs" level).
    {CSIDL_STARTMENU, "CSIDL_STARTMENU", Base::DataHome, nullptr, "applications"},
    // The desktop's file folder: the XDG desktop folder.
    {CSIDL_DESKTOPDIRECTORY, "CSIDL_DESKTOPDIRECTORY", Base::UserDir, "XDG_DESKTOP_DIR", "Desktop"},
    // Virtual ("My Computer", the drives): no path.
    {CSIDL_DRIVES, "CSIDL_DRIVES", Base::None, nullptr, nullptr},
    // Virtual (the network neighbourhood): no path.
    {CSIDL_NETWORK, "CSIDL_NETWORK", Base::None, nullptr, nullptr},
    // Network shortcuts: no freedesktop folder; a folder of that name in the user's data folder.
    {CSIDL_NETHOOD, "CSIDL_NETHOOD", Base::DataHome, nullptr, "NetHood"},
    // Fonts: the folder fontconfig reads for this user ($XDG_DATA_HOME/fonts); installing a font
    // there is what adding one to the Windows fonts folder does.
    {CSIDL_FONTS, "CSIDL_FONTS", Base::DataHome, nullptr, "fonts"},
    // Document templates: the XDG templates folder.
    {CSIDL_TEMPLATES, "CSIDL_TEMPLATES", Base::UserDir, "XDG_TEMPLATES_DIR", "Templates"},
    // The all-users Start menu: menu entries of the first system data folder.
    {CSIDL_COMMON_STARTMENU, "CSIDL_COMMON_STARTMENU", Base::DataDirs, nullptr, "applications"},
    // The all-users programs menu: the same folder.
    {CSIDL_COMMON_PROGRAMS, "CSIDL_COMMON_PROGRAMS", Base::DataDirs, nullptr, "applications"},
    // The all-users start-up programs: the system autostart folder (XDG autostart layout).
    {CSIDL_COMMON_STARTUP, "CSIDL_COMMON_STARTUP", Base::ConfigDirs, nullptr, "autostart"},
    // The all-users desktop: there is no shared desktop folder; what Windows shows merged on the
    // user's desktop is the user's desktop folder here.
    {CSIDL_COMMON_DESKTOPDIRECTORY, "CSIDL_COMMON_DESKTOPDIRECTORY", Base::UserDir, "XDG_DESKTOP_DIR",
     "Desktop"},
    // Per-user (roaming) application settings: the user's configuration folder.
    {CSIDL_APPDATA, "CSIDL_APPDATA", Base::ConfigHome, nullptr, nullptr},
    // Printer shortcuts: no freedesktop folder; a folder of that name in the user's data folder.
    {CSIDL_PRINTHOOD, "CSIDL_PRINTHOOD", Base::DataHome, nullptr, "PrintHood"},
    // The non-localised start-up group: the same per-user autostart folder.
    {CSIDL_ALTSTARTUP, "CSIDL_ALTSTARTUP", Base::ConfigHome, nullptr, "autostart"},
    // The non-localised all-users start-up group: the system autostart folder.
    {CSIDL_COMMON_ALTSTARTUP, "CSIDL_COMMON_ALTSTARTUP", Base::ConfigDirs, nullptr, "autostart"},
    // The all-users favourites: a folder of that name in the first system data folder.
    {CSIDL_COMMON_FAVORITES, "CSIDL_COMMON_FAVORITES", Base::DataDirs, nullptr, "Favorites"},
    // Temporary internet files: a cache, so the user's cache folder.
    {CSIDL_INTERNET_CACHE, "CSIDL_INTERNET_CACHE", Base::CacheHome, nullptr, nullptr},
    // Browser cookies: per-user data that is not configuration; a folder of that name in the
    // user's data folder.
    {CSIDL_COOKIES, "CSIDL_COOKIES", Base::DataHome, nullptr, "Cookies"},
    // Browsing history: XDG_STATE_HOME is the folder for history ("actions history, recently used
    // files") in the XDG base directory layout.
    {CSIDL_HISTORY, "CSIDL_HISTORY", Base::StateHome, nullptr, nullptr},
    // Per-user local (not roaming) application data: the user's data folder.
    {CSIDL_LOCAL_APPDATA, "CSIDL_LOCAL_APPDATA", Base::DataHome, nullptr, nullptr},
    // All-users application data: the first system data folder.
    {CSIDL_COMMON_APPDATA, "CSIDL_COMMON_APPDATA", Base::DataDirs, nullptr, nullptr},
    // The Windows folder (the operating system's own files): /usr.
    {CSIDL_WINDOWS, "CSIDL_WINDOWS", Base::Fixed, nullptr, "/usr"},
    // The system folder (the system's shared libraries): /usr/lib.
    {CSIDL_SYSTEM, "CSIDL_SYSTEM", Base::Fixed, nullptr, "/usr/lib"},
    // Program files: add-on application packages live in /opt (Filesystem Hierarchy Standard).
    {CSIDL_PROGRAM_FILES, "CSIDL_PROGRAM_FILES", Base::Fixed, nullptr, "/opt"},
    // "My Pictures": the XDG pictures folder.
    {CSIDL_MYPICTURES, "CSIDL_MYPICTURES", Base::UserDir, "XDG_PICTURES_DIR", "Pictures"},
    // Components shared by programs: locally installed libraries, /usr/local/lib.
    {CSIDL_PROGRAM_FILES_COMMON, "CSIDL_PROGRAM_FILES_COMMON", Base::Fixed, nullptr, "/usr/local/lib"},
    // The public (shared) documents: the XDG public-share folder.
    {CSIDL_COMMON_DOCUMENTS, "CSIDL_COMMON_DOCUMENTS", Base::UserDir, "XDG_PUBLICSHARE_DIR", "Public"},
    // The create flag on its own is the value 0x8000, whose folder part is 0: the desktop.
    {CSIDL_FLAG_CREATE, "CSIDL_FLAG_CREATE", Base::UserDir, "XDG_DESKTOP_DIR", "Desktop"},
    // All-users administrative tools (Start-menu shortcuts): the system menu entries.
    {CSIDL_COMMON_ADMINTOOLS, "CSIDL_COMMON_ADMINTOOLS", Base::DataDirs, nullptr, "applications"},
    // The user's administrative tools (Start-menu shortcuts): the user's menu entries.
    {CSIDL_ADMINTOOLS, "CSIDL_ADMINTOOLS", Base::DataHome, nullptr, "applications"},
};

constexpr int kRowCount = int(sizeof(kRows) / sizeof(kRows[0]));
static_assert(kRowCount == 41, "there are 41 shell folders");

// An environment variable as UTF-8 text; empty when unset.
std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

// Drops trailing "/" (but keeps the root "/").
std::string StripSlashes(std::string p) {
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return p;
}

std::string Join(const std::string& base, const char* sub) {
  if (!sub || !*sub) return base;
  return base == "/" ? base + sub : base + "/" + sub;
}

std::string HomeUtf8() {
  std::string h = Env("HOME");
  if (h.empty()) {
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) h = pw->pw_dir;
  }
  if (h.empty()) h = "/";
  return StripSlashes(h);
}

// An XDG base directory: the variable when it holds an absolute path, else $HOME + fallback.
std::string BaseUtf8(const char* var, const char* fallback) {
  std::string v = Env(var);
  if (!v.empty() && v[0] == '/') return StripSlashes(v);
  return Join(HomeUtf8(), fallback);
}

// The first absolute entry of a ":"-separated list variable, else the fallback.
std::string FirstOfListUtf8(const char* var, const char* fallback) {
  std::string v = Env(var);
  std::size_t start = 0;
  while (start <= v.size()) {
    std::size_t end = v.find(':', start);
    if (end == std::string::npos) end = v.size();
    std::string item = v.substr(start, end - start);
    if (!item.empty() && item[0] == '/') return StripSlashes(item);
    start = end + 1;
  }
  return fallback;
}

// The value of one variable in $XDG_CONFIG_HOME/user-dirs.dirs; empty when absent.
std::string UserDirsFileValue(std::string_view variable) {
  std::ifstream in(BaseUtf8("XDG_CONFIG_HOME", ".config") + "/user-dirs.dirs");
  if (!in) return {};
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return detail::UserDirsValue(text, variable, HomeUtf8());
}

std::string UserDirUtf8(std::string_view variable, std::string_view fallbackName) {
  std::string v = Env(std::string(variable).c_str());
  if (!v.empty() && v[0] == '/') return StripSlashes(v);
  v = UserDirsFileValue(variable);
  if (!v.empty()) return v;
  return Join(HomeUtf8(), std::string(fallbackName).c_str());
}

std::string RowPathUtf8(const Row& r) {
  switch (r.base) {
    case Base::None: return {};
    case Base::UserDir: return UserDirUtf8(r.var, r.sub);
    case Base::ConfigHome: return Join(BaseUtf8("XDG_CONFIG_HOME", ".config"), r.sub);
    case Base::DataHome: return Join(BaseUtf8("XDG_DATA_HOME", ".local/share"), r.sub);
    case Base::CacheHome: return Join(BaseUtf8("XDG_CACHE_HOME", ".cache"), r.sub);
    case Base::StateHome: return Join(BaseUtf8("XDG_STATE_HOME", ".local/state"), r.sub);
    case Base::DataDirs: return Join(FirstOfListUtf8("XDG_DATA_DIRS", "/usr/local/share"), r.sub);
    case Base::ConfigDirs: return Join(FirstOfListUtf8("XDG_CONFIG_DIRS", "/etc/xdg"), r.sub);
    case Base::Fixed: return r.sub;
  }
  return {};
}

}  // namespace

std::string GetShellFolderPath(std::string_view csidlName) {
  int i = ShellFolderIndex(csidlName);
  return i < 0 ? std::string() : FromOsPath(RowPathUtf8(kRows[i]));
}

std::string GetShellFolderPathByCsidl(int csidl) {
  int folder = csidl & ~CSIDL_FLAG_MASK;
  for (const Row& r : kRows)
    if (r.csidl == folder) return FromOsPath(RowPathUtf8(r));
  return {};
}

int ShellFolderCount() { return kRowCount; }

std::string_view ShellFolderName(int i) {
  return (i >= 0 && i < kRowCount) ? std::string_view(kRows[i].name) : std::string_view();
}

int ShellFolderCsidl(int i) { return (i >= 0 && i < kRowCount) ? kRows[i].csidl : -1; }

int ShellFolderIndex(std::string_view csidlName) {
  for (int i = 0; i < kRowCount; ++i)
    if (SameText(csidlName, kRows[i].name)) return i;
  return -1;
}

std::string HomeFolder() { return FromOsPath(HomeUtf8()); }
std::string XdgConfigHome() { return FromOsPath(BaseUtf8("XDG_CONFIG_HOME", ".config")); }
std::string XdgDataHome() { return FromOsPath(BaseUtf8("XDG_DATA_HOME", ".local/share")); }
std::string XdgCacheHome() { return FromOsPath(BaseUtf8("XDG_CACHE_HOME", ".cache")); }
std::string XdgStateHome() { return FromOsPath(BaseUtf8("XDG_STATE_HOME", ".local/state")); }
std::string XdgUserDir(std::string_view variable, std::string_view fallbackName) {
  return FromOsPath(UserDirUtf8(variable, fallbackName));
}

namespace detail {

std::string UserDirsValue(std::string_view text, std::string_view variable, std::string_view home) {
  std::string found;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    std::size_t i = line.find_first_not_of(" \t");
    if (i == std::string_view::npos || line[i] == '#') continue;
    if (line.compare(i, variable.size(), variable) != 0) continue;
    i += variable.size();
    if (i >= line.size() || line[i] != '=') continue;
    ++i;
    if (i >= line.size() || line[i] != '"') continue;
    ++i;
    std::string value;
    bool closed = false;
    for (; i < line.size(); ++i) {
      char c = line[i];
      if (c == '\\' && i + 1 < line.size()) {
        value += line[++i];
      } else if (c == '"') {
        closed = true;
        break;
      } else {
        value += c;
      }
    }
    // A shell value cannot hold a NUL character; a line with one names no folder.
    if (!closed || value.find('\0') != std::string::npos) continue;
    if (value.rfind("$HOME", 0) == 0 && (value.size() == 5 || value[5] == '/'))
      value = std::string(home) + value.substr(5);
    else if (value.empty() || value[0] != '/')
      continue;
    found = StripSlashes(value);  // the last assignment counts, as in the shell
  }
  return found;
}

}  // namespace detail

}  // namespace zq
