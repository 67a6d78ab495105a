#pragma once
// The main window's logic. The window (tool/gui/fmMainWindow.h) is a thin Qt form: it shows what
// this class fills into its grids, forwards its events here, and answers through two small
// interfaces, one for its controls and one for its dialogs, so that tests drive the logic with
// answers of their own and without a screen.
//
// Every text that crosses the interfaces is library text (Windows-1252), except the password,
// which the form hands over as typed, and the texts of AskKeep, ShowMessage and ShowError: those are
// UTF-8, so that a message names a file whose name Windows-1252 cannot write as it is.
#include <memory>
#include <optional>
#include <string>

#include "foundation/ZQFnDecl.h"
#include "tool/ZQCollect.h"
#include "tool/ZQGridView.h"

namespace zq {

// The controls of the window by their names ("grdFiles", "cbKXR", "edPassword", ...).
class TMainFormView {
public:
  virtual ~TMainFormView() = default;
  virtual TGridView& Grid(const std::string& Name) = 0;  // "grdFiles", "grdTemplates", "grdSecTemplates"
  virtual bool Checked(const std::string& CheckBoxName) const = 0;
  virtual std::string PasswordUtf8() const = 0;           // the text of edPassword as typed
  // The screen cursor (the look's cursor numbers, tool/ZQFnGuiUtils.h).
  virtual int Cursor() const = 0;
  virtual void SetCursor(int Cursor) = 0;
  // The visual style of the colour scheme and the theming and scaling of the form.
  virtual void ApplyVclStyle(int Scheme) = 0;
  virtual void ScaleAndThemeForm() = 0;
  // "#2"'s picture part of a logo: the file loaded into ImgLogo and turned into Base64.
  virtual std::string LoadLogoAsBase64(const std::string& FileName) = 0;
  // A line in the window about the listings (empty: none shown).
  virtual void SetListingNote(const std::string& Text) = 0;
  // The window's title.
  virtual void SetCaption(const std::string& Text) { (void)Text; }
  // Shows where a collection run stands, keeping the window responsive; false when the user
  // cancels. EndProgress closes what ShowProgress opened.
  virtual bool ShowProgress(const TCollectProgress& Progress) = 0;
  virtual void EndProgress() = 0;
};

// The dialogs of the window. Each returns false when the user cancels.
class TMainDialogs {
public:
  virtual ~TMainDialogs() = default;
  // odSecTempl: "Report Template Files (kxr, rjr, gqr)|*.kxr;*.rjr;*.gqr", opened in the folder
  // FileName names on entry (with a trailing delimiter; empty: the dialog's own choice).
  virtual bool OpenSectionTemplate(std::string& FileName) = 0;
  // sdSaveArch: "Quorvel Systems Collected Data Archive Files (.zip)|*.zip", proposing Proposed.
  virtual bool SaveArchive(const std::string& Proposed, std::string& FileName) = 0;
  // The one request for the archive's password (UTF-8 as typed).
  virtual bool RequestPassword(std::string& PasswordUtf8) = 0;
  // The folder selection dialog with its title, opened on Folder.
  virtual bool SelectFolder(const std::string& Title, std::string& Folder) = 0;
  // A question with the answers keep (true) and change (false); the text is UTF-8.
  virtual bool AskKeep(const std::string& Text) = 0;
  // A message about what was done, and one about what could not be done (UTF-8).
  virtual void ShowMessage(const std::string& Text) = 0;
  virtual void ShowError(const std::string& Text) = 0;
};

class Tfm_Main {
public:
  Tfm_Main(TMainFormView& View, TMainDialogs& Dialogs);
  ~Tfm_Main();
  Tfm_Main(const Tfm_Main&) = delete;
  Tfm_Main& operator=(const Tfm_Main&) = delete;

  // Creation: scale factor 1.5 and colour scheme 0 in the configuration, the scheme's palette, its
  // visual style, then the form themed and scaled.
  void FormCreate();
  // First showing: the current product is Kestova and the three grids are filled.
  void FormShow();
  // Destruction: the lists are emptied.
  void FormDestroy();
  void Init();

  void FillFilesGrid();
  void FillTemplatesGrid();
  void FillSecTemplatesGrid();
  static void SetAllChecks(TGridView& Grid, bool Checked);

  void btnAllClick();
  void btnNoneClick();
  void btnAllTmplClick();
  void btnNoneTmplClick();
  void AdvGlowButton1Click();
  void AdvGlowButton2Click();
  void btnAddSecTemplateClick();
  void btnSendClick();
  // Opens the folder selection dialog on the edit's text and puts the chosen folder into it.
  void edKXDataDirButtonClick(std::string& EditText);

  // The can-edit and alignment rules of the three grids.
  static bool grdFilesCanEditCell(int ARow, int ACol);
  static TCellAlignment grdFilesGetAlignment(int ARow, int ACol);
  static TGridCellRules GridCellRules() { return {grdFilesCanEditCell, grdFilesGetAlignment}; }
  // The note the window shows about the listings: that the store is a sample installation's, with
  // its folder; else empty when anything is listed, else that no installation was found in the
  // registry store and where that store is.
  // A sample installation's store (tool/ZQSample.h) is named as such, first of all.
  std::string ListingNote() const;
  // The window's title: "Parcelwick", with " - sample installation" for a sample's store.
  std::string Caption() const;

  // The choices of the window as a collection request (the password not yet set).
  TCollectRequest BuildRequest() const;

  TProduct ShProduct = PROD_UNKNOWN;
  TDBList DBList;
  TDBList TemplList;
  TDBList SecTemplList;
  std::string RootDir;
  // What the last run of "Save Archive File" did (for the window and the tests).
  std::optional<TCollectResult> LastRun;
  std::string LastSavedAs;

  const std::string& PRODREGROOT() const { return FPRODREGROOT; }
  const std::string& DirPref() const { return FDirPref; }

private:
  // The record of a data row of a grid: its row object numbers the list entry.
  static const TDB* RecordOfRow(const TDBList& List, TGridView& Grid, int Row);
  void CheckedRecords(const TDBList& List, const std::string& GridName, std::vector<const TDB*>& Out) const;
  bool TakePassword(std::string& Password);
  void RunCollection();

  TMainFormView& FView;
  TMainDialogs& FDialogs;
  std::string FPRODREGROOT;
  std::string FWarnedPassword;  // the non-ASCII password the user was warned about and kept
  std::string FDirPref;
};

}  // namespace zq
