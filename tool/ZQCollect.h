#pragma once
// What the collection tool lists and collects: the listed items (TDB), the three planning
// products' folders from the registry, the listings of plan databases, report text templates and
// section templates, and the collection run that copies the chosen items into the staging folder
// and writes the password-protected archive. Everything here runs without a window; the main
// window's logic (tool/fmMain.h) drives it.
//
// Paths are library paths (Windows-1252, "\" or "/" delimiters), converted at the operating system.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/ZQFnDecl.h"
#include "platform/ZQDateTime.h"
#include "platform/ZQException.h"

namespace zq {

// ---- listed items ----

// One item listed by the main window: a plan database, a report text template or a section
// template.
class TDB {
public:
  std::string UserName;  // plan: the header's user file name; templates: the template's name
  std::string ProdName;  // "Kestova", "Renholt" or "Gavrell"
  std::string Dir;       // plan: the database folder; templates: the template file
  TDateTime LastDate = 0;  // plan: modification time of its header file; templates: 0
  bool isTextTemplate = false;
  // Plan: the link in the data folder when the database folder is a link (Dir is then the place it
  // leads to); empty otherwise.
  std::string LinkName{};
  // Plan: why it cannot be collected (a link in the data folder that leads to no folder); empty when
  // it can. Dir is then the link itself.
  std::string Unavailable{};

  // ".kxb", ".rjb", ".gqb" by ProdName (exact); empty for any other name.
  std::string GetExt() const;
  // Empty unless isTextTemplate; then ".kxt", ".rjt", ".gqt" by ProdName, empty for another name.
  std::string GetTmplExt() const;
};
// A list that owns its records; emptying it discards them.
using TDBList = std::vector<std::unique_ptr<TDB>>;

// The text that stands for the name of a plan whose header cannot be read.
inline constexpr const char* kErrorOnReadFileName = "Error on read file name";
// The text that stands for the name of a plan folder that is not available (TDB::Unavailable).
inline constexpr const char* kNotAvailableName = "Not available";

// One of the planning products the tool lists, always in the order of CollectProducts. Names, keys
// and extensions come from the products table (ProdConsts); only the prefix of the database folders
// is the tool's own, as the table has no column for it.
struct TCollectProduct {
  TProduct Product;     // PROD_KX
  const char* DirPref;  // database folder prefix "kx_"
  const std::string& ProdName() const { return ProdConsts[Product].NAME; }      // "Kestova"
  const std::string& RegKey() const { return ProdConsts[Product].REGROOT; }     // "SOFTWARE\...\Kestova\1.0"
  const std::string& SecTmplExt() const { return ProdConsts[Product].EXT_REPTMPL; }  // "kxr"
};
extern const std::array<TCollectProduct, 3> CollectProducts;
// The collected product of that name (exact), or null.
const TCollectProduct* CollectProductNamed(const std::string& ProdName);
// The Kestova key of the products table, where the staging folder's place is read.
const std::string& KestovaKey();

// ---- product folders ----

// "DataDir" of the key (else "CoreDir"), its leading "%"-delimited shell-folder name expanded; used
// as stored (no delimiter added). Empty when the key does not open. Raises the registry's error for
// a damaged store.
std::string GetProductDataDir(const std::string& Key);
// The folder of a named value ("RptDir", "BackupDir"), expanded; GetProductDataDir of the key when
// the value is missing or empty or the key does not open.
std::string GetProductDirValue(const std::string& Key, const std::string& ValueName);

// ---- listings ----

// Appends the plan databases of one product: the folders of its data folder (a delimiter added)
// named prefix + "db*" that contain "_db", last name first, each with its header's user file name
// and the header file's date (kErrorOnReadFileName and date 0 when the header cannot be read). A
// folder that is a link is listed with the place it leads to as its Dir (LinkName keeps the link);
// a link of such a name that leads to no folder (to nothing, to itself, to a file) is listed as
// kNotAvailableName with the link as Dir and LinkName and the reason in Unavailable.
// RootDir receives the data folder read. A product without data folder adds nothing.
void AddProductDatabases(TDBList& List, const TCollectProduct& Product, std::string& RootDir);
// Appends the report text templates "RptTxt*.dat" of the product's data folder (used as stored), in
// name order: "RptTxt.dat" is "Default", "RptTxtDef.dat" is skipped.
void AddTextTemplates(TDBList& List, const TCollectProduct& Product);
// Appends the section templates "*.kxr" ("rjr", "gqr") of the product's "RptDir" folder (else its
// data folder), a delimiter added, in name order.
void AddSectionTemplates(TDBList& List, const TCollectProduct& Product);
// The template name of a file name "RptTxt<name>.dat": the text after "RptTxt" up to the first ".";
// "Default" when that is empty.
std::string TextTemplateName(const std::string& FileName);
// The product of a section template file added by hand, by its extension compared exactly: ".kxr"
// Kestova, ".rjr" Renholt, anything else Gavrell.
std::string SectionTemplateProduct(const std::string& FileName);
// A new section-template record for a file added by hand.
std::unique_ptr<TDB> NewSectionTemplate(const std::string& FileName);

// ---- names of the collection run ----

// The archive stamp: Now as a day number in the general number format (15 significant digits) with
// DecimalSeparator, its first "," removed.
std::string ArchiveStamp(TDateTime Now, char DecimalSeparator);
// The decimal separator of the user's locale (LC_NUMERIC of the environment); "." when unknown.
char UserDecimalSeparator();
// The staging folder's own name.
inline constexpr const char* kStagingName = "XJCollectedData";
// Kestova data folder (as stored) + "XJCollectedData\".
std::string StagingFolderOf(const std::string& KestovaDataDir);
// The folder the staging folder is made in when the Kestova data folder is not set: a folder of the
// program's own under the user's cache folder, with its delimiter.
std::string FallbackStagingParent();
// Staging folder + "XJCollectedData" + stamp + ".zip".
std::string ArchiveNameOf(const std::string& Staging, const std::string& Stamp);
// The save name: ".zip" appended unless the chosen name contains ".zip" (exact case) anywhere.
std::string SaveArchiveName(const std::string& Chosen);
// A name that stands for one file inside the staging folder, whatever text it came from: the
// characters \ / : * ? " < > | and control characters become "_", trailing dots and blanks go, an
// empty name or one of dots only becomes "_", a device name of the platform the archive is opened on
// (CON, PRN, AUX, NUL, COM1-9, LPT1-9, also followed by an extension) gets "_" in front, and the name
// is cut to 200 characters.
std::string SafeFileName(const std::string& Name);

// The portfolio files the run can copy, in the order of their check boxes.
struct TPortfolioCopy {
  const char* CheckBox;     // "cbPABasic"
  const char* Caption;      // "Basic Portfolio Allocations"
  const char* StagingName;  // "BasicPortfolioAllocations.xjb"
};
extern const std::array<TPortfolioCopy, 5> PortfolioCopies;
inline constexpr const char* kReportSettingsName = "ReportSettings.xjr";
inline constexpr const char* kTagsListCopyName = "TagsList.xjtg";

// ---- the collection run ----

// The run cannot go on (a Kestova data folder that is missing or unusable, a staging folder that
// cannot be prepared, a staging folder whose disk is full, an archive that cannot be written,
// nothing chosen, no password); whatever the run had staged is removed again, and nothing the user
// owns was changed. Its text is UTF-8 (it may name files whose names Windows-1252 cannot write).
class ECollectError : public Exception {
public:
  using Exception::Exception;
};
// The user cancelled the run; nothing it staged is left and no archive was written.
class ECollectCancelled : public ECollectError {
public:
  using ECollectError::ECollectError;
};

// Where a run stands: the item being collected and the bytes read so far of all the run knows of.
struct TCollectProgress {
  std::string Item;
  std::uint64_t Done = 0;
  std::uint64_t Total = 0;
};

struct TCollectRequest {
  std::vector<const TDB*> Databases;         // checked plan databases
  std::vector<const TDB*> TextTemplates;     // checked text templates
  std::vector<const TDB*> SectionTemplates;  // checked section templates
  std::array<bool, 3> SectionSettings{};     // "KX", "RJ", "GQ"
  std::array<bool, 5> Portfolios{};          // in the order of PortfolioCopies
  bool ReportSettings = false;               // "Report Settings"
  bool TagsList = false;                     // "PowerPoint / Word Tags List"
  std::string Password;                      // library text; must not be empty
  TDateTime Now = 0;                         // for the stamp
  char DecimalSeparator = '.';               // for the stamp
  // Turns an existing logo picture file into its Base64 text; PictureFileToBase64 when not given.
  std::function<std::string(const std::string&)> LogoToBase64;
  // Called on the calling thread, often, while the run goes on; returning false cancels the run.
  std::function<bool(const TCollectProgress&)> Progress;
};

// True when the request chooses anything at all.
bool AnythingChosen(const TCollectRequest& Request);
// What stops a run before it starts, checked without changing anything, as the message to show:
// nothing chosen, a Kestova data folder that is set but missing or unusable, or chosen items none
// of which exists (each listed as the run lists it). Empty when the run can start (the password is
// checked by the run itself). The message is UTF-8.
std::string CollectPrecondition(const TCollectRequest& Request);

struct TCollectResult {
  std::string RootDir;   // the folder the staging folder is in (the Kestova data folder or the fallback)
  std::string Staging;   // the staging folder
  std::string Archive;   // the archive inside it
  bool Fallback = false; // the Kestova data folder is not set: staged under FallbackStagingParent
  std::vector<std::string> Entries;  // names written into the staging folder, in order
  // One line per item (or file of an item) that is missing or could not be collected, in UTF-8:
  // a file is named as the system names it, also with characters Windows-1252 lacks.
  std::vector<std::string> Failed;
  bool Complete() const { return Failed.empty(); }
};

// Builds the staging folder anew and writes the archive. The staging folder and every file staged
// in it, the archive too, are the owner's alone (modes 0700 and 0600, whatever the umask). Clearing the staging folder deletes only
// its top-level files (its sub-folders stay) and touches only a folder named "XJCollectedData"
// directly inside the Kestova data folder (or the fallback folder when that is not set). Items are
// collected in this order: plan databases (a ZIP of each folder's contents, no password, several
// at once), text templates, section templates, the products' report section settings, portfolio
// files, presentation report settings, tag list; then exactly the files this run staged are zipped
// with the password into the archive (inner ZIP files stored, every entry encrypted). Every name
// written is unique in the folder (case-insensitively): a second item of the same name gets " (2)"
// before its extension. A chosen item or a file of it that cannot be collected (missing, unreadable,
// a link that leads out of its folder, ...) is listed in Failed with the reason and the run goes on;
// a write into the staging folder that fails for want of room ends the run (ECollectError naming
// the write and the system's reason), as every later write would fail too. A file the run starts to
// write is removed when its write fails: no cut file is left.
// Raises ECollectError when the run cannot go on, ECollectCancelled when it is cancelled, and the
// error of the report section settings export or of the buffered writer, which end the run; in
// every such case the files the run staged are removed again.
TCollectResult CollectAndZip(const TCollectRequest& Request);

// Copies the archive to Target through a temporary file beside it, checks the copy byte for byte,
// puts it in place (replacing an existing file) and only then deletes the archive. On failure the
// archive stays where it is, any earlier Target is untouched, and Error says what failed. A Target
// that is the archive itself is left as it is.
bool SaveArchiveCopy(const std::string& Archive, const std::string& Target, std::string& Error);

}  // namespace zq
