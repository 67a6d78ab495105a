/*
 * Drives the collection window through two interfaces, one for the view and one for the dialogs.
 * Showing the form fills three record lists and mirrors each in a grid, where column 0 holds "Y"
 * or "N" and the row object holds the record's list position plus one. Saving turns the checked
 * rows into a request, tests it, takes the password, writes the archive and copies it to the
 * chosen place. The request holds plain pointers into the lists, so the lists must stay unchanged
 * until the run is over.
 */
#include "tool/fmMain.h"

#include <algorithm>

#include "foundation/ZQFnDecl_Config.h"
#include "platform/ZQClock.h"
#include "platform/ZQFiles.h"
#include "platform/ZQFormat.h"
#include "platform/ZQRegistry.h"
#include "platform/ZQText.h"
#include "tool/ZQFnGuiUtils.h"
#include "tool/ZQSample.h"

namespace zq {

namespace {

// Shows the busy cursor while it lives and restores the cursor it found, on every path.
class TBusyCursor {
public:
  // The old cursor is read in the initializer list, before the body replaces it, so nested guards
  // end with the cursor the outermost one found.
  explicit TBusyCursor(TMainFormView& view) : fView(view), fSaved(view.Cursor()) { fView.SetCursor(BusyCursor()); }
  ~TBusyCursor() { fView.SetCursor(fSaved); }
  // A copy would restore the cursor a second time, possibly over one set since.
  TBusyCursor(const TBusyCursor&) = delete;
  TBusyCursor& operator=(const TBusyCursor&) = delete;

private:
  TMainFormView& fView;
  int fSaved;
};

std::string DisplayPath(const std::string& path) { return PathForMessage(path); }

// "1 item was not collected:", "3 items were not collected:".
std::string NotCollectedCount(std::size_t n) {
  return n == 1 ? std::string("1 item was not collected:") : IntToStr(int(n)) + " items were not collected:";
}

// The failure lines of a run (UTF-8, as the messages are).
std::string FailedLines(const TCollectResult& r) {
  std::string s;
  for (const auto& f : r.Failed) s += "\n- " + f;
  return s;
}

}  // namespace

Tfm_Main::Tfm_Main(TMainFormView& View, TMainDialogs& Dialogs) : FView(View), FDialogs(Dialogs) {}

Tfm_Main::~Tfm_Main() = default;

void Tfm_Main::FormCreate() {
  DBList.clear();
  TemplList.clear();
  SecTemplList.clear();
  // Cnf may be null. The scale is then left alone and scheme 0 is used, the same number this block
  // stores.
  if (Cnf) {
    Cnf->ScaleKoef = 1.5;
    Cnf->ColorSchemeNewID = 0;
  }
  const int scheme = Cnf ? Cnf->ColorSchemeNewID : 0;
  SetColorScheme(scheme);
  FView.ApplyVclStyle(0);
  FView.ScaleAndThemeForm();
  // The archive engine is linked into the program: there is no engine library to write beside it.
}

// ShProduct must be set before Init, which tests it. The note comes after the three fills because
// ListingNote looks at whether the lists are empty.
void Tfm_Main::FormShow() {
  ShProduct = PROD_KX;
  Init();
  FillFilesGrid();
  FillTemplatesGrid();
  FillSecTemplatesGrid();
  FView.SetListingNote(ListingNote());
  FView.SetCaption(Caption());
}

std::string Tfm_Main::Caption() const {
  return SampleInstallationFolder().empty() ? std::string("Parcelwick") : std::string("Parcelwick - sample installation");
}

// The sample case is tested first and wins even when records are listed. Otherwise a single record
// in any of the three lists is enough for an empty note.
std::string Tfm_Main::ListingNote() const {
  const std::string sample = SampleInstallationFolder();
  if (!sample.empty())
    return "This window shows a sample installation of the planning products, made in \"" + DisplayPath(sample) +
           "\" by ./run.sh --sample; your own products' data is not listed.";
  if (!DBList.empty() || !TemplList.empty() || !SecTemplList.empty()) return {};
  return "No installation of Kestova, Renholt or Gavrell was found in the registry store \"" +
         DisplayPath(RegistryStorePath()) +
         "\", so there is nothing to list. To try the program without them, close this window and start "
         "./run.sh --sample: it opens the window over a sample installation.";
}

void Tfm_Main::FormDestroy() {
  DBList.clear();
  TemplList.clear();
  SecTemplList.clear();
}

// For any other product the two fields keep the values they had.
void Tfm_Main::Init() {
  if (ShProduct == PROD_KX) {
    FPRODREGROOT = KestovaKey();
    FDirPref = CollectProducts[0].DirPref;
  }
}

void Tfm_Main::FillFilesGrid() {
  DBList.clear();
  for (const auto& product : CollectProducts) {
    // The try stands inside the loop, so an error with one product does not keep the following
    // ones from being listed.
    try {
      AddProductDatabases(DBList, product, RootDir);
    } catch (const std::exception&) {
      // A registry that cannot be read contributes no rows, as a product that is not installed.
      RootDir.clear();
    }
  }
  TGridView& g = FView.Grid("grdFiles");
  // Row 0 holds no record: three records make four rows, and record 0 goes to row 1.
  g.SetRowCount(static_cast<int>(DBList.size()) + 1);
  for (std::size_t i = 0; i < DBList.size(); ++i) {
    const TDB& db = *DBList[i];
    const int row = static_cast<int>(i) + 1;
    g.SetCells(0, row, "N");
    g.SetCells(1, row, db.ProdName);
    g.SetCells(2, row, db.UserName);
    g.SetCells(3, row, FormatDateTime("yyyy-mm-dd", db.LastDate));
    // A plan folder that is not available shows why in place of its folder (the reason names the link).
    g.SetCells(4, row, db.Unavailable.empty() ? DisplayPath(db.Dir) : db.Unavailable);
    // The sort below can move rows, after which the row number no longer leads to the record. The
    // object travels as the link: list position plus one, leaving 0 to mean none.
    g.SetRowObject(row, row);
  }
  g.SortByColumn(2);
}

namespace {

// Shared by both template grids. The count first drops to row 0 alone, so that rows of an earlier
// fill are not carried over; each new row starts unchecked.
void FillTemplateRows(TGridView& g, const TDBList& list) {
  g.SetRowCount(1);
  g.SetRowCount(static_cast<int>(list.size()) + 1);
  for (std::size_t i = 0; i < list.size(); ++i) {
    const int row = static_cast<int>(i) + 1;
    g.SetCells(0, row, "N");
    g.SetCells(1, row, list[i]->ProdName);
    g.SetCells(2, row, list[i]->UserName);
    g.SetRowObject(row, row);
  }
}

}  // namespace

void Tfm_Main::FillTemplatesGrid() {
  TemplList.clear();
  for (const auto& product : CollectProducts) {
    try {
      AddTextTemplates(TemplList, product);
    } catch (const std::exception&) {
      // Registry and folder errors leave the list shorter.
    }
  }
  FillTemplateRows(FView.Grid("grdTemplates"), TemplList);
}

void Tfm_Main::FillSecTemplatesGrid() {
  SecTemplList.clear();
  for (const auto& product : CollectProducts) {
    try {
      AddSectionTemplates(SecTemplList, product);
    } catch (const std::exception&) {
      // Registry and folder errors leave the list shorter.
    }
  }
  FillTemplateRows(FView.Grid("grdSecTemplates"), SecTemplList);
}

// Starts at row 1, so row 0 never gets a check value.
void Tfm_Main::SetAllChecks(TGridView& Grid, bool Checked) {
  for (int r = 1; r < Grid.RowCount(); ++r) Grid.SetCells(0, r, Checked ? "Y" : "N");
}

void Tfm_Main::btnAllClick() { SetAllChecks(FView.Grid("grdFiles"), true); }
void Tfm_Main::btnNoneClick() { SetAllChecks(FView.Grid("grdFiles"), false); }
void Tfm_Main::btnAllTmplClick() { SetAllChecks(FView.Grid("grdTemplates"), true); }
void Tfm_Main::btnNoneTmplClick() { SetAllChecks(FView.Grid("grdTemplates"), false); }
void Tfm_Main::AdvGlowButton1Click() { SetAllChecks(FView.Grid("grdSecTemplates"), true); }
void Tfm_Main::AdvGlowButton2Click() { SetAllChecks(FView.Grid("grdSecTemplates"), false); }

void Tfm_Main::btnAddSecTemplateClick() {
  // The dialog opens in the first product's report folder that exists (where its section templates
  // are), else where the dialog likes.
  std::string fileName;
  for (const auto& product : CollectProducts) {
    std::string dir;
    try {
      dir = GetProductDirValue(product.RegKey(), "RptDir");
    } catch (const std::exception&) {
      continue;  // a damaged store proposes no folder
    }
    if (!dir.empty() && DirectoryExists(dir)) {
      // The ending delimiter makes this a folder proposal without a file name. If the dialog hands
      // it back unchanged, the test below sees the delimiter and adds nothing.
      fileName = AddPathDelimiter(dir);
      break;
    }
  }
  if (!FDialogs.OpenSectionTemplate(fileName) || fileName.empty() || IsPathDelimiter(fileName.back())) return;
  // The new record lives only in SecTemplList, so the next FillSecTemplatesGrid, which clears the
  // list, drops it.
  SecTemplList.push_back(NewSectionTemplate(fileName));
  const TDB& db = *SecTemplList.back();
  TGridView& g = FView.Grid("grdSecTemplates");
  const int row = g.RowCount();
  g.SetRowCount(row + 1);
  // Unlike the rows found by listing, an added template starts checked.
  g.SetCells(0, row, "Y");
  g.SetCells(1, row, db.ProdName);
  g.SetCells(2, row, db.UserName);
  // The record is already in the list, so size() is its position plus one: added after two others,
  // it gets 3, which RecordOfRow turns into index 2.
  g.SetRowObject(row, static_cast<int>(SecTemplList.size()));
  g.SetCurrentRow(row);
}

// The dialog works on a copy, so the edit text stays as it was when the selection is cancelled.
void Tfm_Main::edKXDataDirButtonClick(std::string& EditText) {
  std::string folder = EditText;
  if (FDialogs.SelectFolder("Select Folder", folder)) EditText = folder;
}

bool Tfm_Main::grdFilesCanEditCell(int ARow, int ACol) { return ACol == 0 && ARow > 0; }

TCellAlignment Tfm_Main::grdFilesGetAlignment(int /*ARow*/, int ACol) {
  return ACol == 0 ? TCellAlignment::taCenter : TCellAlignment::taLeftJustify;
}

// Row object 3 gives index 2, wherever sorting has put the row. An object of 0 gives -1 and falls
// back to the row's place, so row 1 means index 0. Row 0 without an object stays at -1 and yields
// null, as does an index past the end. The list keeps ownership of the record, so the pointer is
// good only until the list is cleared.
const TDB* Tfm_Main::RecordOfRow(const TDBList& List, TGridView& Grid, int Row) {
  int index = Grid.RowObject(Row) - 1;
  if (index < 0) index = Row - 1;
  if (index < 0 || index >= static_cast<int>(List.size())) return nullptr;
  return List[static_cast<std::size_t>(index)].get();
}

// Records are appended in the order the grid shows them, which after a sort differs from list
// order. Checked rows that lead to no record are passed over.
void Tfm_Main::CheckedRecords(const TDBList& List, const std::string& GridName, std::vector<const TDB*>& Out) const {
  TGridView& g = FView.Grid(GridName);
  for (int r = 1; r < g.RowCount(); ++r)
    if (g.Cells(0, r) == "Y")
      if (const TDB* db = RecordOfRow(List, g, r)) Out.push_back(db);
}

TCollectRequest Tfm_Main::BuildRequest() const {
  TCollectRequest req;
  CheckedRecords(DBList, "grdFiles", req.Databases);
  CheckedRecords(TemplList, "grdTemplates", req.TextTemplates);
  CheckedRecords(SecTemplList, "grdSecTemplates", req.SectionTemplates);
  // The three values go in by position, so their order matters.
  req.SectionSettings = {FView.Checked("cbKXR"), FView.Checked("cbRJR"), FView.Checked("cbGQR")};
  // Request entry i belongs to PortfolioCopies[i]; the loop keeps the two in step by sharing the
  // index.
  for (std::size_t i = 0; i < PortfolioCopies.size(); ++i) req.Portfolios[i] = FView.Checked(PortfolioCopies[i].CheckBox);
  req.ReportSettings = FView.Checked("cbTQRptStn");
  req.TagsList = FView.Checked("cbTQTags");
  req.Now = Now();
  req.DecimalSeparator = UserDecimalSeparator();
  // The callback captures this form, so the request must not outlive it.
  req.LogoToBase64 = [this](const std::string& file) { return FView.LoadLogoAsBase64(file); };
  return req;
}

namespace {
// The characters of library text outside plain ASCII, each once, in order.
std::string NonAsciiOf(const std::string& text) {
  std::string out;
  // The cast is needed where char is signed: 0xE9 would be negative there and fail the comparison
  // with 0x80.
  for (const char c : text)
    if (static_cast<unsigned char>(c) >= 0x80 && out.find(c) == std::string::npos) out += c;
  return out;
}
}  // namespace

// On success Password holds the text in Windows-1252. Each refusal shows its own message, so the
// caller just returns. Password may already be overwritten when the result is false.
bool Tfm_Main::TakePassword(std::string& Password) {
  std::string typed = FView.PasswordUtf8();
  // One request when the edit is empty.
  if (typed.empty() && !FDialogs.RequestPassword(typed)) typed.clear();
  // Reached both when the request was cancelled and when it was confirmed with nothing typed.
  if (typed.empty()) {
    FDialogs.ShowMessage(
        "No archive was written: the archive is protected by a password, and no password was entered. "
        "Enter a password in Step 2 and save again.");
    return false;
  }
  Password = Utf8ToCp1252(typed);
  // The round trip finds characters that Windows-1252 lacks: "é" comes back unchanged, while a
  // Cyrillic letter does not, and the texts differ.
  if (Cp1252ToUtf8(Password) != typed) {
    FDialogs.ShowMessage(
        "No archive was written: the password holds characters that the archive's encryption cannot "
        "keep. Use letters, digits and signs of Western European languages.");
    return false;
  }
  const bool ascii = std::all_of(Password.begin(), Password.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  // An accepted password is remembered, so saving again with it asks nothing. A declined one is
  // not stored and brings the question up again.
  if (!ascii && typed != FWarnedPassword) {
    // The traditional ZIP encryption has no agreed code page for the password.
    if (!FDialogs.AskKeep(Cp1252ToUtf8(
            "The password holds accented letters or signs (such as \"" + NonAsciiOf(Password) +
            "\"). Some programs that open ZIP archives read such a password differently and will not open the "
            "archive with it, although it is typed correctly. A password of plain letters (A-Z, a-z) and digits "
            "opens everywhere. Keep this password?"))) {
      FDialogs.ShowMessage("No archive was written. Change the password in Step 2 and save again.");
      return false;
    }
    FWarnedPassword = typed;
  }
  return true;
}

// Each early return follows a message to the user, so no result is passed back. LastRun is set
// once the archive exists, LastSavedAs only after the copy succeeded; a run whose save was
// declined therefore leaves the first set and the second empty.
void Tfm_Main::RunCollection() {
  TCollectRequest req = BuildRequest();
  // What stops the run is said before the password is asked.
  const std::string problem = CollectPrecondition(req);
  if (!problem.empty()) {
    FDialogs.ShowError(problem);  // nothing was written
    return;
  }
  std::string password;
  if (!TakePassword(password)) return;

  TCollectResult run;
  std::string backupDir;
  {
    // This block ends before the save dialog opens. Its guards unwind in reverse order: the
    // progress display ends first, then the cursor returns.
    TBusyCursor busy(FView);
    // A destructor ends the progress display, so this also happens when CollectAndZip throws.
    struct TProgressEnd {
      TMainFormView& v;
      ~TProgressEnd() { v.EndProgress(); }
    } progressEnd{FView};
    req.Password = password;
    req.Progress = [this](const TCollectProgress& p) { return FView.ShowProgress(p); };
    // Only cancelling is handled here; other errors pass through the guards to btnSendClick.
    try {
      run = CollectAndZip(req);
    } catch (const ECollectCancelled& e) {
      FDialogs.ShowMessage(e.what());
      return;
    }
    RootDir = run.RootDir;
    backupDir = GetProductDirValue(KestovaKey(), "BackupDir");
    // Without any Kestova folder the dialog opens where the archive is.
    backupDir = backupDir.empty() ? ExtractFilePath(run.Archive) : AddPathDelimiter(backupDir);
  }
  LastRun = run;
  // The messages are UTF-8: the failure lines name files as the system does.
  std::string notes;
  if (run.Fallback)
    notes += Cp1252ToUtf8("\n\nThe Kestova data folder is not set, so the data was staged in \"" + DisplayPath(run.Staging) + "\".");
  // The failure lines are joined without conversion, while the staging path above, being library
  // text, needs it.
  if (!run.Complete())
    notes += "\n\nThe archive is incomplete: " + NotCollectedCount(run.Failed.size()) + FailedLines(run);

  std::string chosen;
  if (!FDialogs.SaveArchive(backupDir + ExtractFileName(run.Archive), chosen) || chosen.empty()) {
    FDialogs.ShowMessage(Cp1252ToUtf8("The archive was not saved; it stays at \"" + DisplayPath(run.Archive) + "\".") + notes);
    return;
  }
  // From here on the adjusted name is used, so the copy, LastSavedAs and the message agree.
  chosen = SaveArchiveName(chosen);
  std::string error;
  bool saved;
  {
    // The first busy guard ended before the dialog, so copying needs its own, which is gone again
    // before the outcome is shown.
    TBusyCursor busy(FView);
    saved = SaveArchiveCopy(run.Archive, chosen, error);
  }
  if (!saved) {
    // Only the library text goes through the conversion; notes is appended outside it. Converting
    // notes again would garble it, turning "é" into "Ã©".
    FDialogs.ShowError(Cp1252ToUtf8("The archive could not be saved: " + error + " It stays at \"" +
                                    DisplayPath(run.Archive) + "\".") +
                       notes);
    return;
  }
  LastSavedAs = chosen;
  FDialogs.ShowMessage(Cp1252ToUtf8("The archive was saved as \"" + DisplayPath(chosen) + "\".") + notes);
}

// The results of the previous run are cleared first, so a failed run cannot leave them looking
// current.
void Tfm_Main::btnSendClick() {
  LastRun.reset();
  LastSavedAs.clear();
  try {
    RunCollection();
  } catch (const ECollectError& e) {
    FDialogs.ShowError(e.what());  // the run's own errors are UTF-8
  } catch (const std::exception& e) {
    // Other exceptions carry library text and are converted here; the run's own errors need the
    // separate handler above, or they would be encoded twice.
    FDialogs.ShowError(Cp1252ToUtf8(e.what()));
  }
}

}  // namespace zq
