#pragma once
// The Windows shell folders (the 41 CSIDL names) mapped onto the folders of the
// freedesktop.org XDG Base Directory and XDG user-dirs conventions. The mapping is one table in
// ZQShellFolders.cpp, a comment per row saying why that folder.
//
// Where a folder comes from:
// - base directories: $XDG_CONFIG_HOME, $XDG_DATA_HOME, $XDG_CACHE_HOME, $XDG_STATE_HOME (an unset,
//   empty or relative value falls back to ~/.config, ~/.local/share, ~/.cache, ~/.local/state), and
//   the first entry of $XDG_DATA_DIRS (default /usr/local/share) and $XDG_CONFIG_DIRS (/etc/xdg);
// - user folders: the environment variable (XDG_DOCUMENTS_DIR, XDG_DESKTOP_DIR, XDG_TEMPLATES_DIR,
//   XDG_PICTURES_DIR, XDG_PUBLICSHARE_DIR), else the same name in $XDG_CONFIG_HOME/user-dirs.dirs,
//   else $HOME/Documents, $HOME/Desktop, $HOME/Templates, $HOME/Pictures, $HOME/Public;
// - $HOME, else the password database's home folder.
// Everything is read when asked, so a changed variable counts at once. No folder is created.
#include <string>
#include <string_view>

namespace zq {

// The CSIDL values of the Windows shell for the names of the table.
inline constexpr int CSIDL_DESKTOP = 0x0000;
inline constexpr int CSIDL_INTERNET = 0x0001;
inline constexpr int CSIDL_PROGRAMS = 0x0002;
inline constexpr int CSIDL_CONTROLS = 0x0003;
inline constexpr int CSIDL_PRINTERS = 0x0004;
inline constexpr int CSIDL_PERSONAL = 0x0005;
inline constexpr int CSIDL_FAVORITES = 0x0006;
inline constexpr int CSIDL_STARTUP = 0x0007;
inline constexpr int CSIDL_RECENT = 0x0008;
inline constexpr int CSIDL_SENDTO = 0x0009;
inline constexpr int CSIDL_BITBUCKET = 0x000A;
inline constexpr int CSIDL_STARTMENU = 0x000B;
inline constexpr int CSIDL_DESKTOPDIRECTORY = 0x0010;
inline constexpr int CSIDL_DRIVES = 0x0011;
inline constexpr int CSIDL_NETWORK = 0x0012;
inline constexpr int CSIDL_NETHOOD = 0x0013;
inline constexpr int CSIDL_FONTS = 0x0014;
inline constexpr int CSIDL_TEMPLATES = 0x0015;
inline constexpr int CSIDL_COMMON_STARTMENU = 0x0016;
inline constexpr int CSIDL_COMMON_PROGRAMS = 0x0017;
inline constexpr int CSIDL_COMMON_STARTUP = 0x0018;
inline constexpr int CSIDL_COMMON_DESKTOPDIRECTORY = 0x0019;
inline constexpr int CSIDL_APPDATA = 0x001A;
inline constexpr int CSIDL_PRINTHOOD = 0x001B;
inline constexpr int CSIDL_LOCAL_APPDATA = 0x001C;
inline constexpr int CSIDL_ALTSTARTUP = 0x001D;
inline constexpr int CSIDL_COMMON_ALTSTARTUP = 0x001E;
inline constexpr int CSIDL_COMMON_FAVORITES = 0x001F;
inline constexpr int CSIDL_INTERNET_CACHE = 0x0020;
inline constexpr int CSIDL_COOKIES = 0x0021;
inline constexpr int CSIDL_HISTORY = 0x0022;
inline constexpr int CSIDL_COMMON_APPDATA = 0x0023;
inline constexpr int CSIDL_WINDOWS = 0x0024;
inline constexpr int CSIDL_SYSTEM = 0x0025;
inline constexpr int CSIDL_PROGRAM_FILES = 0x0026;
inline constexpr int CSIDL_MYPICTURES = 0x0027;
inline constexpr int CSIDL_PROGRAM_FILES_COMMON = 0x002B;
inline constexpr int CSIDL_COMMON_DOCUMENTS = 0x002E;
inline constexpr int CSIDL_COMMON_ADMINTOOLS = 0x002F;
inline constexpr int CSIDL_ADMINTOOLS = 0x0030;
inline constexpr int CSIDL_FLAG_CREATE = 0x8000;
// The flag bits of a CSIDL value (CSIDL_FLAG_CREATE and its kin); the folder is the value without them.
inline constexpr int CSIDL_FLAG_MASK = 0xFF00;

// Library path (Windows-1252, "/" delimiters, no trailing delimiter) of the folder for a CSIDL name
// such as "CSIDL_PERSONAL" (compared case-insensitively). Empty text for an unknown name, and for
// the shell's virtual folders that have no file-system path (on Windows the shell gives none either):
// CSIDL_INTERNET, CSIDL_CONTROLS, CSIDL_PRINTERS, CSIDL_BITBUCKET, CSIDL_DRIVES, CSIDL_NETWORK.
std::string GetShellFolderPath(std::string_view csidlName);
// The same by CSIDL value (flag bits ignored, so CSIDL_FLAG_CREATE alone is the desktop); empty for
// a value not in the table.
std::string GetShellFolderPathByCsidl(int csidl);

// The table (41 rows) in their documented order.
int ShellFolderCount();
std::string_view ShellFolderName(int i);  // "" outside 0 .. ShellFolderCount() - 1
int ShellFolderCsidl(int i);              // -1 outside the range
// Row of a name (case-insensitive), -1 when unknown.
int ShellFolderIndex(std::string_view csidlName);

// The base folders the table draws on, as library paths without trailing delimiter (see above).
std::string HomeFolder();
std::string XdgConfigHome();
std::string XdgDataHome();
std::string XdgCacheHome();
std::string XdgStateHome();
// One XDG user folder by its variable name ("XDG_DOCUMENTS_DIR"), with the fallback folder name
// under $HOME ("Documents").
std::string XdgUserDir(std::string_view variable, std::string_view fallbackName);

namespace detail {
// The value of Variable in the text of a user-dirs.dirs file (UTF-8): the last line
// Variable="$HOME/Name" or Variable="/absolute/path" (backslash escapes, "$HOME" replaced by Home),
// without trailing "/"; empty when no line gives one. Lines that are cut, hold a NUL character or
// give a relative path are passed over.
std::string UserDirsValue(std::string_view Text, std::string_view Variable, std::string_view Home);
}  // namespace detail

}  // namespace zq
