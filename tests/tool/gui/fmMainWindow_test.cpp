#include "tool/gui/fmMainWindow.h"

#include <gtest/gtest.h>

#include <cmath>

#include <QApplication>
#include <QFontInfo>
#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QProgressBar>
#include <QProgressDialog>
#include <QScrollBar>
#include <QStyleOptionButton>
#include <QStyledItemDelegate>
#include <QTabBar>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <functional>
#include <sstream>

#include "platform/ZQClock.h"
#include "platform/ZQFiles.h"
#include "tests/common/TestUtil.h"
#include "tests/tool/CollectFixture.h"
#include "tool/ZQSample.h"
#include "tests/common/QtTestApp.h"
#include "tool/ZQFnGuiUtils.h"
#include "model/ZQYJTools.h"
#include "tool/gui/ZQControls.h"

using namespace zq;
using namespace zqgui;
using namespace collecttest;
namespace fs = std::filesystem;

namespace {

// Dialogs answered by the test.
class TTestDialogs : public TMainDialogs {
public:
  std::deque<std::string> OpenAnswers;  // empty text: cancel
  bool SaveAnswer = true;
  std::string SaveName;
  std::string ProposedName;
  int SaveCalls = 0;
  int PasswordRequests = 0;
  std::string PasswordAnswer;
  std::vector<std::string> Messages, Errors;
  bool BusyAtSave = false;

  std::vector<std::string> OpenFolders;  // the folder each Add File dialog was opened in
  bool OpenSectionTemplate(std::string& FileName) override {
    OpenFolders.push_back(FileName);
    if (OpenAnswers.empty()) return false;
    FileName = OpenAnswers.front();
    OpenAnswers.pop_front();
    return !FileName.empty();
  }
  bool SaveArchive(const std::string& Proposed, std::string& FileName) override {
    ++SaveCalls;
    ProposedName = Proposed;
    BusyAtSave = QApplication::overrideCursor() != nullptr;
    FileName = SaveName;
    return SaveAnswer;
  }
  bool RequestPassword(std::string& PasswordUtf8) override {
    ++PasswordRequests;
    PasswordUtf8 = PasswordAnswer;
    return true;
  }
  bool SelectFolder(const std::string&, std::string& Folder) override {
    Folder = "/chosen";
    return true;
  }
  bool AskKeep(const std::string& Text) override {
    Questions.push_back(Text);
    return KeepAnswer;
  }
  void ShowMessage(const std::string& Text) override { Messages.push_back(Text); }
  void ShowError(const std::string& Text) override { Errors.push_back(Text); }
  bool KeepAnswer = true;
  std::vector<std::string> Questions;
};

std::vector<std::string> Lines(const std::string& s) {
  std::vector<std::string> out;
  std::istringstream in(s);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) out.push_back(line);
  std::sort(out.begin(), out.end());
  return out;
}

std::string Q(const fs::path& p) { return "'" + p.string() + "'"; }

class MainWindowTest : public ::testing::Test {
protected:
  void SetUp() override {
    setenv("LC_ALL", "C", 1);
    ClearProductKeys();
    fs::remove_all(LocalAppData() / "Quorvel Systems Corp");
    data = tmp.Path() / "data";
    backup = tmp.Path() / "backup";
    fs::create_directories(data);
    fs::create_directories(backup);
    SetString(KestovaKey(), "DataDir", data.string() + "/");
    fScale = Cnf->ScaleKoef;
    SetFixedNow(45425.5);
  }
  void TearDown() override {
    SetNowSource(nullptr);
    window.reset();
    Cnf->ScaleKoef = fScale;
    ClearProductKeys();
    fs::remove_all(LocalAppData() / "Quorvel Systems Corp");
  }

  TfmMainWindow& Show() {
    window = std::make_unique<TfmMainWindow>(&dialogs);
    window->show();
    return *window;
  }
  template <class T>
  T* Child(const char* name) {
    return window->findChild<T*>(name);
  }
  std::string Staging() const { return (data / "XJCollectedData").string() + "/"; }

  zqtest::TempDir tmp;
  fs::path data, backup;
  TTestDialogs dialogs;
  std::unique_ptr<TfmMainWindow> window;
  double fScale = 1.25;
};

TEST_F(MainWindowTest, ControlsLookAndEmptyGrids) {
  TfmMainWindow& w = Show();
  EXPECT_EQ(w.windowTitle(), "Parcelwick");
  EXPECT_DOUBLE_EQ(Cnf->ScaleKoef, 1.5);
  EXPECT_EQ(Cnf->ColorSchemeNewID, 0);
  EXPECT_EQ(w.size(), QSize(861, 699));  // 574 by 466, scaled by 1.5
  for (const char* name : {"btnAll", "btnNone", "btnAllTmpl", "btnNoneTmpl", "btnAddSecTemplate", "AdvGlowButton1",
                           "AdvGlowButton2", "btnSend"})
    EXPECT_NE(Child<TAdvRepeatButton>(name), nullptr) << name;
  for (const char* name : {"cbKXR", "cbRJR", "cbGQR", "cbPABasic", "cbPASMA", "cbPALib", "cbPALibRA", "cbPADtl",
                           "cbTQRptStn", "cbTQTags"}) {
    auto* cb = Child<QCheckBox>(name);
    ASSERT_NE(cb, nullptr) << name;
    EXPECT_EQ(cb->isChecked(), std::string(name) == "cbKXR") << name;
  }
  EXPECT_EQ(TagOf(w.btnSend), -1000);
  EXPECT_EQ(w.btnSend->text(), "Save Archive File");
  EXPECT_EQ(w.btnSend->Color, 0x804000);
  EXPECT_EQ(w.btnSend->FontColor, 0xFFFFFF);
  EXPECT_TRUE(w.btnSend->font().bold());
  EXPECT_EQ(Child<TAdvRepeatButton>("btnAll")->Color, 0xDCDCDC);
  EXPECT_EQ(w.edPassword->echoMode(), QLineEdit::Password);
  EXPECT_FALSE(w.ImgLogo->isVisible());
  ASSERT_EQ(w.pcMain->count(), 4);
  EXPECT_EQ(w.pcMain->tabText(0), "  Files  ");
  EXPECT_EQ(w.pcMain->tabText(1), "  Report Settings  ");
  EXPECT_EQ(w.pcMain->tabText(2), "  Tarnwell  ");
  EXPECT_EQ(w.pcMain->tabText(3), " Solvanta ");
  EXPECT_EQ(w.pcMain->currentIndex(), 0);
  EXPECT_EQ(w.Logic().PRODREGROOT(), KestovaKey());
  EXPECT_EQ(w.Logic().DirPref(), "kx_");

  // No product installed: header rows only; "Select All" changes nothing.
  for (auto* g : {w.grdFiles, w.grdTemplates, w.grdSecTemplates}) EXPECT_EQ(g->RowCount(), 1);
  EXPECT_EQ(w.grdFiles->Cells(2, 0), "File Name");
  EXPECT_EQ(w.grdFiles->Cells(4, 0), "File Location");
  EXPECT_EQ(w.grdFiles->columnWidth(1), 104);
  QTest::mouseClick(Child<TAdvRepeatButton>("btnAll"), Qt::LeftButton);
  EXPECT_EQ(w.grdFiles->RowCount(), 1);

  // Editing and alignment rules of the grids.
  EXPECT_TRUE(Tfm_Main::grdFilesCanEditCell(1, 0));
  EXPECT_FALSE(Tfm_Main::grdFilesCanEditCell(0, 0));
  EXPECT_FALSE(Tfm_Main::grdFilesCanEditCell(1, 2));
  EXPECT_EQ(Tfm_Main::grdFilesGetAlignment(3, 0), TCellAlignment::taCenter);
  EXPECT_EQ(Tfm_Main::grdFilesGetAlignment(3, 1), TCellAlignment::taLeftJustify);

  std::string edit = "/start";
  w.Logic().edKXDataDirButtonClick(edit);
  EXPECT_EQ(edit, "/chosen");
}

TEST_F(MainWindowTest, FilesGridRowsKeepTheirPlansAfterSorting) {
  WritePlan(data, "kx_db1", "Zeta plan");
  WritePlan(data, "kx_dbA", "Alpha plan");
  zqtest::WriteFileBytes(data / "kx_dbx", "not a folder");
  fs::create_directories(data / "kx_dbBad");
  zqtest::WriteFileBytes(data / "kx_dbBad" / "Models.dat", std::string("\x7F", 1));
  const fs::path rj = tmp.Path() / "rjdata";
  fs::create_directories(rj);
  SetString(kRenholtKey, "DataDir", rj.string() + "/");
  WritePlan(rj, "rj_db1", "Corp plan", PROD_RJ);

  TfmMainWindow& w = Show();
  TCheckGrid& g = *w.grdFiles;
  ASSERT_EQ(g.RowCount(), 5);
  // Sorted by the plans' user file names.
  EXPECT_EQ(g.Cells(2, 1), "Alpha plan");
  EXPECT_EQ(g.Cells(2, 2), "Corp plan");
  EXPECT_EQ(g.Cells(2, 3), "Error on read file name");
  EXPECT_EQ(g.Cells(2, 4), "Zeta plan");
  EXPECT_EQ(g.Cells(1, 2), "Renholt");
  EXPECT_EQ(g.Cells(3, 3), "1899-12-30");
  EXPECT_EQ(g.Cells(3, 1), FormatDateTime("yyyy-mm-dd", FileAge((data / "kx_dbA" / "Models.dat").string())));
  for (int r = 1; r < 5; ++r) EXPECT_EQ(g.Cells(0, r), "N");

  // Sort by location and then by product through the headers: every row still names its record.
  for (int col : {4, 1, 1}) {
    QHeaderView* h = g.horizontalHeader();
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(col) + 5, h->height() / 2));
    for (int r = 1; r < g.RowCount(); ++r) {
      const TDB& db = *w.Logic().DBList[std::size_t(g.RowObject(r) - 1)];
      EXPECT_EQ(g.Cells(2, r), db.UserName) << "column " << col << " row " << r;
      EXPECT_EQ(g.Cells(4, r), FromOsPath(ToOsPath(db.Dir)));
    }
  }
  // The check box of the "Zeta plan" row, clicked, collects that row's own folder.
  int zeta = 0;
  for (int r = 1; r < g.RowCount(); ++r)
    if (g.Cells(2, r) == "Zeta plan") zeta = r;
  ASSERT_GT(zeta, 0);
  const QRect cell = g.visualRect(g.model()->index(zeta - 1, 0));
  QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, cell.center());
  EXPECT_EQ(g.Cells(0, zeta), "Y");
  w.findChild<QCheckBox*>("cbKXR")->setChecked(false);
  w.edPassword->setText("pw");
  dialogs.SaveName = (backup / "one.zip").string();
  QTest::mouseClick(w.btnSend, Qt::LeftButton);
  ASSERT_TRUE(dialogs.Errors.empty()) << dialogs.Errors.front();
  std::string names;
  ASSERT_EQ(zqtest::RunCommand("unzip -Z1 " + Q(backup / "one.zip"), &names), 0);
  EXPECT_EQ(Lines(names), std::vector<std::string>{"Zeta plan.kxb"});
  std::string content;
  ASSERT_EQ(zqtest::RunCommand("unzip -P pw -p " + Q(backup / "one.zip") + " 'Zeta plan.kxb' > " +
                                   Q(tmp.Path() / "z.kxb") + " && unzip -p " + Q(tmp.Path() / "z.kxb") +
                                   " Main1/FinItems.dat",
                               &content),
            0);
  EXPECT_EQ(content.rfind("model of kx_db1", 0), 0u);
}

TEST_F(MainWindowTest, TemplateListingsAndAddFile) {
  for (const char* f : {"RptTxt.dat", "RptTxtDef.dat", "RptTxtClient.dat"}) zqtest::WriteFileBytes(data / f, "t");
  zqtest::WriteFileBytes(data / "mine.kxr", "s");  // no "RptDir": section templates from the data folder
  TfmMainWindow& w = Show();
  TCheckGrid& t = *w.grdTemplates;
  ASSERT_EQ(t.RowCount(), 3);
  EXPECT_EQ(t.Cells(2, 1), "Default");  // "RptTxt.dat" comes before "RptTxtClient.dat"
  EXPECT_EQ(t.Cells(2, 2), "Client");
  EXPECT_EQ(t.Cells(1, 1), "Kestova");
  TCheckGrid& s = *w.grdSecTemplates;
  ASSERT_EQ(s.RowCount(), 2);
  EXPECT_EQ(s.Cells(2, 1), "mine.kxr");

  dialogs.OpenAnswers = {"", (tmp.Path() / "Upper.KXR").string(), (tmp.Path() / "corp.rjr").string()};
  QTest::mouseClick(w.findChild<TAdvRepeatButton*>("btnAddSecTemplate"), Qt::LeftButton);  // cancelled
  EXPECT_EQ(s.RowCount(), 2);
  // Without "RptDir" the report folder is the data folder, where the section templates are.
  ASSERT_EQ(dialogs.OpenFolders.size(), 1u);
  EXPECT_EQ(dialogs.OpenFolders[0], data.string() + "/");
  QTest::mouseClick(w.findChild<TAdvRepeatButton*>("btnAddSecTemplate"), Qt::LeftButton);
  QTest::mouseClick(w.findChild<TAdvRepeatButton*>("btnAddSecTemplate"), Qt::LeftButton);
  ASSERT_EQ(s.RowCount(), 4);
  EXPECT_EQ(s.Cells(1, 2), "Gavrell");  // the upper-case extension is not ".kxr"
  EXPECT_EQ(s.Cells(2, 2), "Upper.KXR");
  EXPECT_EQ(s.Cells(0, 2), "Y");
  EXPECT_EQ(s.Cells(1, 3), "Renholt");
  EXPECT_EQ(s.currentRow() + 1, 3);
  EXPECT_EQ(w.Logic().SecTemplList.size(), 3u);

  QTest::mouseClick(w.findChild<TAdvRepeatButton*>("AdvGlowButton2"), Qt::LeftButton);
  for (int r = 1; r < s.RowCount(); ++r) EXPECT_EQ(s.Cells(0, r), "N");
  QTest::mouseClick(w.findChild<TAdvRepeatButton*>("btnAllTmpl"), Qt::LeftButton);
  for (int r = 1; r < t.RowCount(); ++r) EXPECT_EQ(t.Cells(0, r), "Y");
}

// Every part of the dialog that shows (buttons, edits, lists, labels) is in its font.
void ExpectPartsInTheFontOf(const QWidget* d, const char* what) {
  for (const QWidget* c : d->findChildren<QWidget*>()) {
    if (!c->isVisible()) continue;
    EXPECT_DOUBLE_EQ(c->font().pointSizeF(), d->font().pointSizeF())
        << what << ": " << c->metaObject()->className() << " " << c->objectName().toStdString();
    EXPECT_EQ(QFontInfo(c->font()).pixelSize(), QFontInfo(d->font()).pixelSize()) << what;
  }
}

// The font of the dialog that Open shows (closed again at once), its parts checked against it.
QFont FontOfDialog(const std::function<void()>& open, const char* what) {
  QFont seen;
  bool found = false;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget()); d && !found) {
      seen = d->font();
      found = true;
      ExpectPartsInTheFontOf(d, what);
      d->done(QDialog::Rejected);
    }
  });
  poll.start(10);
  open();
  EXPECT_TRUE(found) << what;
  return seen;
}

// The window is scaled by 1.5, and so is what it opens and draws: its dialogs take its font, check
// boxes their squares, the bold current tab keeps the tab widths, the grids scroll sideways only
// when a text needs it, and a click on a header sorts without selecting the column.
TEST_F(MainWindowTest, TheScaledLookReachesDialogsCheckBoxesTabsAndGrids) {
  for (int i = 0; i < 30; ++i) zqtest::WriteFileBytes(data / ("RptTxtT" + std::to_string(i) + ".dat"), "t");
  WritePlan(data, "kx_db1", "Zeta plan");
  WritePlan(data, "kx_dbA", "Alpha plan");
  TfmMainWindow& w = Show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  const QFont windowFont = w.font();
  EXPECT_DOUBLE_EQ(windowFont.pointSizeF(), 12);  // 8 points, scaled

  TQtDialogs qt(&w);
  for (const auto& [what, open] : std::vector<std::pair<const char*, std::function<void()>>>{
           {"message box", [&] { qt.ShowMessage("Done."); }},
           {"error box", [&] { qt.ShowError("Failed."); }},
           {"file dialog", [&] {
              std::string name;
              qt.SaveArchive((tmp.Path() / "a.zip").string(), name);
            }},
           {"password dialog", [&] {
              std::string pw;
              qt.RequestPassword(pw);
            }},
           {"question", [&] { qt.AskKeep("Keep this password?"); }},
           {"long message", [&] { qt.ShowMessage(std::string(20, '\n') + "Done."); }}}) {
    const QFont f = FontOfDialog(open, what);
    EXPECT_DOUBLE_EQ(f.pointSizeF(), windowFont.pointSizeF()) << what;
    EXPECT_EQ(f.family(), "Calibri") << what;
  }
  // The progress window: its parts in its font, wide enough for a plan's name in it, and the share
  // done in its text rather than across the bar's fill.
  w.ShowProgress(TCollectProgress{"Plan \"Okafor Retirement\"", 45, 100});
  auto* progress = w.findChild<QProgressDialog*>("dlgProgress");
  ASSERT_NE(progress, nullptr);
  progress->show();
  QApplication::processEvents();
  EXPECT_DOUBLE_EQ(progress->font().pointSizeF(), windowFont.pointSizeF());
  ExpectPartsInTheFontOf(progress, "progress window");
  EXPECT_GE(progress->width(), 40 * QFontMetrics(windowFont).averageCharWidth());
  EXPECT_GE(progress->width(), 1.5 * 200);
  auto* bar = progress->findChild<QProgressBar*>();
  ASSERT_NE(bar, nullptr);
  EXPECT_FALSE(bar->isTextVisible());
  EXPECT_EQ(bar->value(), 450);
  EXPECT_NE(progress->labelText().indexOf("(45%)"), -1) << progress->labelText().toStdString();
  w.EndProgress();

  // Check boxes: the square is scaled as the text is.
  QCheckBox plain("plain");
  auto indicator = [](QCheckBox* cb) {
    QStyleOptionButton opt;
    opt.initFrom(cb);
    return cb->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &opt, cb).size();
  };
  const QSize base = indicator(&plain), scaled = indicator(w.findChild<QCheckBox*>("cbKXR"));
  EXPECT_NEAR(scaled.height(), base.height() * 1.5, 1.0) << base.height();
  EXPECT_NEAR(scaled.width(), base.width() * 1.5, 1.0);
  EXPECT_EQ(w.grdFiles->CheckSize, 20);  // 13, scaled

  // Tabs keep their widths whichever is current, and each holds its text in bold.
  QTabBar* tabs = w.pcMain->tabBar();
  EXPECT_EQ(tabs->font(), w.pcMain->font());  // the tabs' texts are scaled with the page control
  auto widths = [&] {
    std::vector<int> v;
    for (int i = 0; i < tabs->count(); ++i) v.push_back(tabs->tabRect(i).width());
    return v;
  };
  const std::vector<int> first = widths();
  for (int current : {1, 3, 0}) {
    w.pcMain->setCurrentIndex(current);
    EXPECT_EQ(widths(), first) << "tab " << current << " current";
  }
  // The main window's tabs are rounded (the theming squares other page controls' tabs).
  EXPECT_FALSE(w.pcMain->SquareCorners);
  EXPECT_NE(w.pcMain->styleSheet().indexOf("border-top-left-radius: 4px"), -1);
  QFont bold = tabs->font();
  bold.setBold(true);
  for (int i = 0; i < tabs->count(); ++i)
    EXPECT_GT(tabs->tabRect(i).width(), QFontMetrics(bold).horizontalAdvance(tabs->tabText(i))) << i;

  // Grids: thirty templates bring the vertical scroll bar, and still nothing to scroll sideways.
  w.pcMain->setCurrentIndex(1);
  QApplication::processEvents();
  TCheckGrid& t = *w.grdTemplates;
  ASSERT_EQ(t.RowCount(), 31);
  EXPECT_TRUE(t.verticalScrollBar()->isVisible());
  EXPECT_EQ(t.horizontalScrollBar()->maximum(), 0);
  EXPECT_EQ(w.grdSecTemplates->horizontalScrollBar()->maximum(), 0);
  // A text wider than the grid is scrolled to; when it goes, the scroll bar goes too.
  t.SetCells(2, 1, std::string(400, 'W'));
  QApplication::processEvents();
  EXPECT_GT(t.horizontalScrollBar()->maximum(), 0);
  t.SetCells(2, 1, "Short");
  QApplication::processEvents();
  EXPECT_EQ(t.horizontalScrollBar()->maximum(), 0);

  // A header click sorts the plans and selects nothing.
  w.pcMain->setCurrentIndex(0);
  QApplication::processEvents();
  TCheckGrid& g = *w.grdFiles;
  g.clearSelection();
  QHeaderView* h = g.horizontalHeader();
  QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(2) + 5, h->height() / 2));
  EXPECT_EQ(h->sortIndicatorSection(), 2);
  EXPECT_EQ(g.Cells(2, 1), "Zeta plan");  // the second click on that column: descending
  EXPECT_TRUE(g.selectionModel()->selectedIndexes().isEmpty());
}

// The keyboard: Tab goes round the window's stops once each (the Files grid is one stop, its
// arrows move inside it), every stop shows that it has the focus, Ctrl+Tab switches the pages
// from the grid and from the password field, and Return in the password field saves.
namespace {

// The relative luminance of a colour and the contrast ratio of two, as the accessibility
// guidelines define them.
double Luminance(QRgb c) {
  auto lin = [](int v) {
    const double s = v / 255.0;
    return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * lin(qRed(c)) + 0.7152 * lin(qGreen(c)) + 0.0722 * lin(qBlue(c));
}
double Contrast(QRgb a, QRgb b) {
  const double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
// The pixels whose colour with the focus differs from the one without by at least 3:1.
int StrongFocusPixels(const QImage& focused, const QImage& unfocused) {
  int n = 0;
  for (int y = 0; y < std::min(focused.height(), unfocused.height()); ++y)
    for (int x = 0; x < std::min(focused.width(), unfocused.width()); ++x)
      if (Contrast(focused.pixel(x, y), unfocused.pixel(x, y)) >= 3.0) ++n;
  return n;
}

}  // namespace

TEST_F(MainWindowTest, KeyboardReachesEveryStopAndShowsItsFocus) {
  WritePlan(data, "kx_db1", "Martin Family");
  WritePlan(data, "kx_db2", "Okafor Retirement");
  SetString(KestovaKey() + std::string("\\Rpt"), "SETTINGS", "0");
  TfmMainWindow& w = Show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  w.activateWindow();
  // The text cursor does not blink while the pictures are taken.
  const int flash = QApplication::cursorFlashTime();
  struct TRestoreFlash {
    int was;
    ~TRestoreFlash() { QApplication::setCursorFlashTime(was); }
  } restoreFlash{flash};
  QApplication::setCursorFlashTime(0);

  const std::vector<QWidget*> stops = {w.pcMain->tabBar(), w.grdFiles, Child<QWidget>("btnAll"),
                                       Child<QWidget>("btnNone"), w.edPassword, w.btnSend};
  w.pcMain->tabBar()->setFocus(Qt::TabFocusReason);
  QApplication::processEvents();
  for (std::size_t i = 0; i <= stops.size(); ++i) {
    QWidget* stop = stops[i % stops.size()];
    ASSERT_EQ(QApplication::focusWidget(), stop) << "stop " << i;
    if (i == stops.size()) break;
    // The grid shows its current cell as soon as it has the focus, before any arrow key.
    if (stop == w.grdFiles) {
      EXPECT_TRUE(w.grdFiles->currentIndex().isValid()) << "no current cell in the grid with the focus";
      EXPECT_EQ(w.grdFiles->currentRow(), 0);
    }
    const QImage focused = stop->grab().toImage();
    QTest::keyClick(stop, Qt::Key_Tab);
    QApplication::processEvents();
    const QImage unfocused = stop->grab().toImage();
    EXPECT_NE(unfocused, focused) << "stop " << i << " (" << stop->metaObject()->className()
                                  << ") looks the same without the focus";
    // The focus mark of the buttons and the grid stands out from the unfocused look by at least
    // 3:1, along at least half the widget's outline.
    if (stop != w.pcMain->tabBar() && stop != w.edPassword) {
      EXPECT_GE(StrongFocusPixels(focused, unfocused), stop->width() + stop->height())
          << "stop " << i << " (" << stop->objectName().toStdString() << "): the focus mark is too faint";
    }
  }

  // Inside the grid the arrows move the current row.
  TCheckGrid& g = *w.grdFiles;
  g.setFocus(Qt::TabFocusReason);
  g.setCurrentCell(0, 1);
  QTest::keyClick(&g, Qt::Key_Down);
  EXPECT_EQ(g.currentRow(), 1);
  EXPECT_EQ(QApplication::focusWidget(), &g);

  // Ctrl+Tab and Ctrl+Shift+Tab switch the pages, from the grid and from the password field.
  QTest::keyClick(&g, Qt::Key_Tab, Qt::ControlModifier);
  EXPECT_EQ(w.pcMain->currentIndex(), 1);
  EXPECT_EQ(g.currentRow(), 1);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(w.pcMain->currentIndex(), 0);
  w.edPassword->setFocus(Qt::TabFocusReason);
  QTest::keyClick(w.edPassword, Qt::Key_Tab, Qt::ControlModifier);
  EXPECT_EQ(w.pcMain->currentIndex(), 1);
  QTest::keyClick(w.edPassword, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(w.pcMain->currentIndex(), 0);

  // Return in the password field saves the archive with that password.
  dialogs.SaveName = (backup / "typed.zip").string();
  QTest::keyClicks(w.edPassword, "pw");
  QTest::keyClick(w.edPassword, Qt::Key_Return);
  EXPECT_EQ(dialogs.SaveCalls, 1);
  EXPECT_EQ(dialogs.PasswordRequests, 0);
  std::string out;
  EXPECT_EQ(zqtest::RunCommand("unzip -P pw -tq " + Q(backup / "typed.zip"), &out), 0) << out;
}

TEST_F(MainWindowTest, WholeRunWithPassword) {
  WritePlan(data, "kx_db1", "Smith");
  WritePlan(data, "kx_db2", "Jones");
  zqtest::WriteFileBytes(data / "kx_db1" / "Main1" / "Old.zip", "PK\x05\x06" + std::string(18, '\0'));
  zqtest::WriteFileBytes(data / "RptTxtClient.dat", "text template");
  const fs::path rpt = tmp.Path() / "rpt";
  fs::create_directories(rpt);
  zqtest::WriteFileBytes(rpt / "Sections.kxr", "section template");
  SetString(KestovaKey(), "RptDir", rpt.string());
  SetString(KestovaKey(), "BackupDir", backup.string());
  SetString(KestovaKey() + std::string("\\Rpt"), "SETTINGS", "0010");
  SetString(KestovaKey() + std::string("\\Rpt"), "PLANTTL", "My Plan");
  const fs::path port = LocalAppData() / "Quorvel Systems Corp" / "Portfolios";
  const fs::path pres = LocalAppData() / "Quorvel Systems Corp" / "Solvanta";
  fs::create_directories(port);
  fs::create_directories(pres);
  for (const char* f : {"PortfolioBasic.dat", "PortfolioSMA.dat", "PortfolioLibrary.dat", "PortfolioReturns.dat",
                        "PortfolioDetailed.dat"})
    zqtest::WriteFileBytes(port / f, std::string("portfolio ") + f);
  zqtest::WriteFileBytes(pres / "TagsList.dat", "tags");
  zqtest::WriteFileBytes(pres / "LogoTop.bmp", std::string("BM\xE9\x01\x02", 5));

  TfmMainWindow& w = Show();
  QTest::mouseClick(w.findChild<TAdvRepeatButton*>("btnAll"), Qt::LeftButton);
  QTest::mouseClick(w.findChild<TAdvRepeatButton*>("btnAllTmpl"), Qt::LeftButton);
  QTest::mouseClick(w.findChild<TAdvRepeatButton*>("AdvGlowButton1"), Qt::LeftButton);
  for (const char* cb : {"cbPABasic", "cbPASMA", "cbPALib", "cbPALibRA", "cbPADtl", "cbTQRptStn", "cbTQTags"})
    w.findChild<QCheckBox*>(cb)->setChecked(true);
  QTest::keyClicks(w.edPassword, "pw");
  dialogs.SaveName = (backup / "collected").string();  // ".zip" is appended
  QTest::mouseClick(w.btnSend, Qt::LeftButton);

  ASSERT_TRUE(dialogs.Errors.empty()) << dialogs.Errors.front();
  EXPECT_EQ(dialogs.PasswordRequests, 0);
  EXPECT_EQ(ToOsPath(dialogs.ProposedName), backup / "XJCollectedData45425.5.zip");
  EXPECT_FALSE(dialogs.BusyAtSave);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  const fs::path archive = backup / "collected.zip";
  ASSERT_TRUE(fs::exists(archive));
  ASSERT_EQ(dialogs.Messages.size(), 1u);
  EXPECT_NE(dialogs.Messages[0].find("collected.zip"), std::string::npos);
  EXPECT_EQ(dialogs.Messages[0].find("incomplete"), std::string::npos);
  // The archive left the staging folder once its copy was checked.
  EXPECT_FALSE(fs::exists(fs::path(Staging()) / "XJCollectedData45425.5.zip"));

  const std::vector<std::string> expected = {"BasicPortfolioAllocations.xjb",
                                             "DetailedReturnAssumptions.xjd",
                                             "Jones.kxb",
                                             "LibraryPortfolioAllocations.xja",
                                             "LibraryReturnAssumptions.xjsr",
                                             "ReportSettings.xjr",
                                             "SMAPortfolioAllocations.xjsm",
                                             "SectionTemplate.kxr",
                                             "Sections.kxr",
                                             "Smith.kxb",
                                             "TagsList.xjtg",
                                             "Client.kxt"};
  std::vector<std::string> sortedExpected = expected;
  std::sort(sortedExpected.begin(), sortedExpected.end());

  // Info-ZIP: listing, test with the password, refusal with a wrong one.
  std::string out;
  ASSERT_EQ(zqtest::RunCommand("unzip -Z1 " + Q(archive), &out), 0);
  EXPECT_EQ(Lines(out), sortedExpected);
  EXPECT_EQ(zqtest::RunCommand("unzip -P pw -tq " + Q(archive), &out), 0) << out;
  EXPECT_NE(zqtest::RunCommand("unzip -P wrong -tq " + Q(archive), &out), 0);

  // Python's zipfile: every entry encrypted, readable with the password, refused without it.
  const std::string py =
      "import sys, zipfile\n"
      "z = zipfile.ZipFile(sys.argv[1])\n"
      "assert all(i.flag_bits & 1 for i in z.infolist()), 'an entry is not encrypted'\n"
      "z.setpassword(sys.argv[2].encode())\n"
      "for n in z.namelist(): z.read(n)\n"
      "print('\\n'.join(z.namelist()))\n";
  zqtest::WriteFileBytes(tmp.Path() / "check.py", py);
  ASSERT_EQ(zqtest::RunCommand("python3 " + Q(tmp.Path() / "check.py") + " " + Q(archive) + " pw", &out), 0) << out;
  EXPECT_EQ(Lines(out), sortedExpected);
  EXPECT_NE(zqtest::RunCommand("python3 " + Q(tmp.Path() / "check.py") + " " + Q(archive) + " wrong", &out), 0);

  // 7-Zip.
  EXPECT_EQ(zqtest::RunCommand("7z t -ppw " + Q(archive), &out), 0) << out;
  EXPECT_NE(zqtest::RunCommand("7z t -pwrong " + Q(archive), &out), 0);

  // The inner plan ZIPs open without a password, with folder-relative paths.
  const fs::path ex = tmp.Path() / "extracted";
  fs::create_directories(ex);
  ASSERT_EQ(zqtest::RunCommand("cd " + Q(ex) + " && unzip -q -P pw " + Q(archive), &out), 0) << out;
  ASSERT_EQ(zqtest::RunCommand("unzip -Z1 " + Q(ex / "Smith.kxb"), &out), 0);
  EXPECT_EQ(Lines(out), (std::vector<std::string>{"Main1/FinItems.dat", "Main1/Old.zip", "Models.dat"}));
  EXPECT_EQ(zqtest::RunCommand("unzip -tq " + Q(ex / "Smith.kxb"), &out), 0) << out;
  EXPECT_EQ(zqtest::ReadFileBytes(ex / "Client.kxt"), "text template");
  EXPECT_EQ(zqtest::ReadFileBytes(ex / "LibraryReturnAssumptions.xjsr"), "portfolio PortfolioReturns.dat");
  const std::string settings = zqtest::ReadFileBytes(ex / "ReportSettings.xjr");
  EXPECT_NE(settings.find("#3My Plan#3"), std::string::npos);
  EXPECT_NE(settings.find("#2" + ImageToBase64(std::string("BM\xE9\x01\x02", 5))), std::string::npos);
}

TEST_F(MainWindowTest, EmptyPasswordIsAskedForOnceAndWritesNothing) {
  SetString(KestovaKey() + std::string("\\Rpt"), "SETTINGS", "0");
  TfmMainWindow& w = Show();
  dialogs.PasswordAnswer = "";
  QTest::mouseClick(w.btnSend, Qt::LeftButton);
  EXPECT_EQ(dialogs.PasswordRequests, 1);
  EXPECT_EQ(dialogs.SaveCalls, 0);
  ASSERT_EQ(dialogs.Messages.size(), 1u);
  EXPECT_NE(dialogs.Messages[0].find("No archive was written"), std::string::npos);
  EXPECT_FALSE(fs::exists(Staging()));

  // Answered, the request gives the archive its password.
  dialogs.PasswordAnswer = "asked";
  dialogs.SaveName = (backup / "a.zip").string();
  QTest::mouseClick(w.btnSend, Qt::LeftButton);
  EXPECT_EQ(dialogs.PasswordRequests, 2);
  std::string out;
  EXPECT_EQ(zqtest::RunCommand("unzip -P asked -tq " + Q(backup / "a.zip"), &out), 0) << out;
}

TEST_F(MainWindowTest, CancelledOrFailedSaveKeepsTheArchive) {
  SetString(KestovaKey() + std::string("\\Rpt"), "SETTINGS", "0");
  zqtest::WriteFileBytes(data / "RptTxtGone.dat", "t");
  TfmMainWindow& w = Show();
  w.edPassword->setText("pw");
  QTest::mouseClick(w.findChild<TAdvRepeatButton*>("btnAllTmpl"), Qt::LeftButton);
  fs::remove(data / "RptTxtGone.dat");

  dialogs.SaveAnswer = false;
  QTest::mouseClick(w.btnSend, Qt::LeftButton);
  const fs::path staged = fs::path(Staging()) / "XJCollectedData45425.5.zip";
  EXPECT_TRUE(fs::exists(staged));
  // The failed template is reported even though nothing was saved, counted above the list.
  ASSERT_EQ(dialogs.Messages.size(), 1u);
  EXPECT_NE(dialogs.Messages[0].find("The archive is incomplete: 1 item was not collected:\n- "), std::string::npos)
      << dialogs.Messages[0];
  EXPECT_NE(dialogs.Messages[0].find("RptTxtGone.dat"), std::string::npos);

  dialogs.SaveAnswer = true;
  dialogs.SaveName = (tmp.Path() / "no-such-folder" / "x.zip").string();
  QTest::mouseClick(w.btnSend, Qt::LeftButton);
  ASSERT_EQ(dialogs.Errors.size(), 1u);
  EXPECT_NE(dialogs.Errors[0].find("could not be saved"), std::string::npos);
  EXPECT_NE(dialogs.Errors[0].find("incomplete"), std::string::npos);
  EXPECT_TRUE(fs::exists(staged));

  // A Kestova data folder that does not exist stops the run before the password is asked.
  SetString(KestovaKey(), "DataDir", (tmp.Path() / "missing").string() + "/");
  w.edPassword->clear();
  dialogs.Messages.clear();
  dialogs.Errors.clear();
  QTest::mouseClick(w.btnSend, Qt::LeftButton);
  EXPECT_EQ(dialogs.PasswordRequests, 0);
  // Nothing was written: said as an error, not as information.
  EXPECT_TRUE(dialogs.Messages.empty());
  ASSERT_EQ(dialogs.Errors.size(), 1u);
  EXPECT_NE(dialogs.Errors[0].find("does not exist"), std::string::npos);
  EXPECT_FALSE(fs::exists(tmp.Path() / "missing"));
  EXPECT_FALSE(fs::exists("XJCollectedData"));

  // Nothing chosen is said before the password too.
  SetString(KestovaKey(), "DataDir", data.string() + "/");
  w.findChild<QCheckBox*>("cbKXR")->setChecked(false);
  QTest::mouseClick(w.findChild<TAdvRepeatButton*>("btnNoneTmpl"), Qt::LeftButton);
  dialogs.Errors.clear();
  QTest::mouseClick(w.btnSend, Qt::LeftButton);
  EXPECT_EQ(dialogs.PasswordRequests, 0);
  ASSERT_EQ(dialogs.Errors.size(), 1u);
  EXPECT_NE(dialogs.Errors[0].find("Nothing was chosen"), std::string::npos);
}

// Chosen items that are all gone are said, each named, before the password is asked for.
TEST_F(MainWindowTest, OnlyMissingItemsChosenIsSaidBeforeThePassword) {
  zqtest::WriteFileBytes(data / "RptTxtGone.dat", "t");
  WritePlan(data, "kx_db1", "Gone plan");
  TfmMainWindow& w = Show();  // "KX" is ticked, and there is no report section settings key
  QTest::mouseClick(w.findChild<TAdvRepeatButton*>("btnAll"), Qt::LeftButton);
  QTest::mouseClick(w.findChild<TAdvRepeatButton*>("btnAllTmpl"), Qt::LeftButton);
  fs::remove(data / "RptTxtGone.dat");
  fs::remove_all(data / "kx_db1");
  dialogs.PasswordAnswer = "pw";
  QTest::mouseClick(w.btnSend, Qt::LeftButton);
  EXPECT_EQ(dialogs.PasswordRequests, 0);
  ASSERT_EQ(dialogs.Errors.size(), 1u);
  const std::string m = dialogs.Errors[0];
  dialogs.Errors.clear();
  EXPECT_EQ(m.rfind("None of the chosen items exists, so no archive was written. 3 items were not collected:", 0), 0u)
      << m;
  for (const char* what : {"RptTxtGone.dat", "Gone plan", "Kestova report section settings"})
    EXPECT_NE(m.find(what), std::string::npos) << what;
  EXPECT_FALSE(fs::exists(Staging()));

  // With one of them back the password is asked for, and the archive holds that one.
  WritePlan(data, "kx_db1", "Gone plan");
  dialogs.Messages.clear();
  dialogs.SaveName = (backup / "back.zip").string();
  QTest::mouseClick(w.btnSend, Qt::LeftButton);
  EXPECT_EQ(dialogs.PasswordRequests, 1);
  ASSERT_TRUE(dialogs.Errors.empty()) << dialogs.Errors.front();
  std::string names;
  ASSERT_EQ(zqtest::RunCommand("unzip -Z1 " + Q(backup / "back.zip"), &names), 0);
  EXPECT_EQ(Lines(names), std::vector<std::string>{"Gone plan.kxb"});
}

TEST_F(MainWindowTest, NonAsciiPasswords) {
  SetString(KestovaKey() + std::string("\\Rpt"), "SETTINGS", "0");
  TfmMainWindow& w = Show();
  const fs::path archive = backup / "accent.zip";
  dialogs.SaveName = archive.string();

  // Inside Windows-1252: warned about once, kept, and the archive opens with those bytes.
  w.edPassword->setText(QString::fromUtf8("\xC3\xA9t\xC3\xA9"));  // "été"
  QTest::mouseClick(w.btnSend, Qt::LeftButton);
  ASSERT_TRUE(dialogs.Errors.empty()) << dialogs.Errors.front();
  ASSERT_EQ(dialogs.Questions.size(), 1u);
  // Said as a planner would: what may go wrong, and what opens everywhere (UTF-8 text).
  EXPECT_NE(dialogs.Questions[0].find("(such as \"\xC3\xA9\")"), std::string::npos) << dialogs.Questions[0];
  EXPECT_NE(dialogs.Questions[0].find("plain letters (A-Z, a-z) and digits"), std::string::npos);
  EXPECT_EQ(dialogs.Questions[0].find("Windows-1252"), std::string::npos);
  ASSERT_TRUE(fs::exists(archive));
  std::string out;
  EXPECT_EQ(zqtest::RunCommand("unzip -P $(printf '\\351t\\351') -tq " + Q(archive), &out), 0) << out;
  EXPECT_NE(zqtest::RunCommand("unzip -P ete -tq " + Q(archive), &out), 0);
  const std::string py =
      "import sys, zipfile\n"
      "z = zipfile.ZipFile(sys.argv[1])\n"
      "z.setpassword('\\u00e9t\\u00e9'.encode('cp1252'))\n"
      "assert z.read('SectionTemplate.kxr')\n";
  zqtest::WriteFileBytes(tmp.Path() / "accent.py", py);
  EXPECT_EQ(zqtest::RunCommand("python3 " + Q(tmp.Path() / "accent.py") + " " + Q(archive), &out), 0) << out;

  // The same password again is not asked about a second time.
  fs::remove(archive);
  QTest::mouseClick(w.btnSend, Qt::LeftButton);
  EXPECT_EQ(dialogs.Questions.size(), 1u);
  EXPECT_TRUE(fs::exists(archive));

  // Choosing to change it writes nothing.
  fs::remove(archive);
  dialogs.KeepAnswer = false;
  w.edPassword->setText(QString::fromUtf8("\xC3\xBC" "ber"));  // "über"
  dialogs.Messages.clear();
  QTest::mouseClick(w.btnSend, Qt::LeftButton);
  EXPECT_EQ(dialogs.Questions.size(), 2u);
  EXPECT_FALSE(fs::exists(archive));
  ASSERT_EQ(dialogs.Messages.size(), 1u);
  EXPECT_NE(dialogs.Messages[0].find("Change the password"), std::string::npos);

  // Outside Windows-1252 ("łódź"): refused with its message, nothing written.
  dialogs.Messages.clear();
  w.edPassword->setText(QString::fromUtf8("\xC5\x82\xC3\xB3\x64\xC5\xBA"));
  QTest::mouseClick(w.btnSend, Qt::LeftButton);
  ASSERT_EQ(dialogs.Messages.size(), 1u);
  EXPECT_NE(dialogs.Messages[0].find("cannot keep"), std::string::npos);
  EXPECT_EQ(dialogs.SaveCalls, 2);
  EXPECT_FALSE(fs::exists(archive));
}

TEST_F(MainWindowTest, EmptyListingSaysWhereTheRegistryStoreIs) {
  ClearProductKeys();
  TfmMainWindow& w = Show();
  EXPECT_FALSE(w.lblListingNote->isHidden());
  EXPECT_NE(w.lblListingNote->text().toStdString().find("registry.reg"), std::string::npos);
  EXPECT_NE(w.lblListingNote->text().toStdString().find("./run.sh --sample"), std::string::npos);
  // With a product listed the note is not shown.
  window.reset();
  SetString(KestovaKey(), "DataDir", data.string() + "/");
  WritePlan(data, "kx_db1", "Smith");
  TfmMainWindow& w2 = Show();
  EXPECT_TRUE(w2.lblListingNote->isHidden());
  // The File Location column shows the whole path as its tooltip.
  EXPECT_EQ(w2.grdFiles->item(0, 4)->toolTip().toStdString(), (data / "kx_db1").string());
}

// A plan folder longer than the File Location column is shown shortened in the middle, whole in its
// tooltip and in the grid's cell, and the Files grid has nothing to scroll sideways; a short one is
// shown whole. The other columns keep their widths, and the header still sorts.
TEST_F(MainWindowTest, ALongPlanFolderIsShortenedInTheMiddleWithoutASidewaysScrollBar) {
  WritePlan(data, "kx_db1", "Martin Family");
  const fs::path deep = tmp.Path() / "Planning clients of the north office" / "archived plans 2019 to 2026" /
                        "Renholt data folder";
  fs::create_directories(deep);
  SetString(kRenholtKey, "DataDir", deep.string() + "/");
  WritePlan(deep, "rj_db1", "Larsen Holdings Inc.", PROD_RJ);
  TfmMainWindow& w = Show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  QApplication::processEvents();
  TCheckGrid& g = *w.grdFiles;
  ASSERT_EQ(g.RowCount(), 3);
  EXPECT_EQ(g.ElideLastColumn(), Qt::ElideMiddle);
  // The location takes what the other columns leave, which keep their widths.
  int used = 0;
  for (int c = 0; c < 4; ++c) used += g.columnWidth(c);
  EXPECT_EQ(g.columnWidth(1), 104);
  EXPECT_EQ(g.columnWidth(4), g.viewport()->width() - used);
  EXPECT_FALSE(g.horizontalScrollBar()->isVisible());
  EXPECT_EQ(g.horizontalScrollBar()->maximum(), 0);

  auto rowOf = [&](const fs::path& folder) {
    for (int r = 1; r < g.RowCount(); ++r)
      if (g.Cells(4, r) == folder.string()) return r;
    return -1;
  };
  auto check = [&](const fs::path& folder, bool shortened) {
    const int r = rowOf(folder);
    ASSERT_GT(r, 0) << folder;
    const QString whole = QString::fromStdString(folder.string());
    EXPECT_EQ(g.item(r - 1, 4)->toolTip(), whole);
    const QString shown = g.ShownText(4, r);
    const QFontMetrics fm(g.font());
    EXPECT_LT(fm.horizontalAdvance(shown), g.columnWidth(4)) << shown.toStdString();
    if (!shortened) {
      EXPECT_EQ(shown, whole);
      return;
    }
    // Shortened in the middle: the start of the path and its plan folder stay in view.
    const qsizetype dots = shown.indexOf(QChar(0x2026));
    ASSERT_GT(dots, 0) << shown.toStdString();
    EXPECT_TRUE(whole.startsWith(shown.left(dots))) << shown.toStdString();
    EXPECT_TRUE(whole.endsWith(shown.mid(dots + 1))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith("/rj_db1")) << shown.toStdString();
  };
  check(deep / "rj_db1", true);
  // The grid draws the cell as the style draws the whole path shortened in the middle.
  {
    const QModelIndex index = g.model()->index(rowOf(deep / "rj_db1") - 1, 4);
    QStyleOptionViewItem opt;
    opt.initFrom(g.viewport());
    opt.widget = &g;
    opt.font = g.font();
    opt.fontMetrics = QFontMetrics(g.font());
    opt.rect = QRect(QPoint(0, 0), g.visualRect(index).size());
    opt.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    auto draw = [&](QAbstractItemDelegate& d, Qt::TextElideMode mode) {
      QImage img(opt.rect.size(), QImage::Format_ARGB32);
      img.fill(Qt::white);
      QPainter p(&img);
      QStyleOptionViewItem o(opt);
      o.textElideMode = mode;
      d.paint(&p, o, index);
      return img;
    };
    QStyledItemDelegate stock;
    const QImage drawn = draw(*g.itemDelegate(), Qt::ElideRight);
    EXPECT_TRUE(drawn == draw(stock, Qt::ElideMiddle));
    EXPECT_FALSE(drawn == draw(stock, Qt::ElideRight));
  }
  check(data / "kx_db1", QFontMetrics(g.font()).horizontalAdvance(QString::fromStdString((data / "kx_db1").string())) >
                              g.columnWidth(4) - 12);
  // A header click sorts on the location, and the rows keep their whole paths and check boxes.
  g.SetCells(0, rowOf(deep / "rj_db1"), "Y");
  QHeaderView* h = g.horizontalHeader();
  QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(4) + 5, h->height() / 2));
  QApplication::processEvents();
  EXPECT_EQ(g.Cells(0, rowOf(deep / "rj_db1")), "Y");
  EXPECT_EQ(g.Cells(0, rowOf(data / "kx_db1")), "N");
  check(deep / "rj_db1", true);
  EXPECT_FALSE(g.horizontalScrollBar()->isVisible());
}

TEST_F(MainWindowTest, ASampleInstallationSaysSoInItsTitleAndNote) {
  SetString(kSampleKey, kSampleValue, (tmp.Path() / "parcelwick-sample").string());
  WritePlan(data, "kx_db1", "Smith");
  TfmMainWindow& w = Show();
  EXPECT_EQ(w.windowTitle(), "Parcelwick - sample installation");
  EXPECT_FALSE(w.lblListingNote->isHidden());
  EXPECT_NE(w.lblListingNote->text().toStdString().find("sample installation"), std::string::npos);
  EXPECT_NE(w.lblListingNote->text().toStdString().find("parcelwick-sample"), std::string::npos);
  // The title of any other store is the program's name alone.
  window.reset();
  DeleteKey(kSampleKey);
  EXPECT_EQ(Show().windowTitle(), "Parcelwick");
}

// Renders the window with a few plans. With ZQ_SCREENSHOT set (a file name) it saves a picture of
// the screen there; run under a virtual display with QT_QPA_PLATFORM=xcb for the documentation.
TEST_F(MainWindowTest, Screenshot) {
  WritePlan(data, "kx_db1", "Martin Family");
  WritePlan(data, "kx_db2", "Okafor Retirement");
  // One plan folder longer than the File Location column, shown shortened in the middle.
  const fs::path rj = tmp.Path() / "Planning clients of the north office" / "archived plans" / "Renholt data";
  fs::create_directories(rj);
  SetString(kRenholtKey, "DataDir", rj.string() + "/");
  WritePlan(rj, "rj_db1", "Larsen Holdings Inc.", PROD_RJ);
  TfmMainWindow& w = Show();
  w.grdFiles->SetCells(0, 1, "Y");
  EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
  QApplication::processEvents();
  const QPixmap pm = w.grab();
  EXPECT_FALSE(pm.isNull());
  if (const char* file = std::getenv("ZQ_SCREENSHOT")) {
    QTest::qWait(300);
    QPixmap shot = w.screen()->grabWindow(0, w.frameGeometry().x(), w.frameGeometry().y(), w.frameGeometry().width(),
                                          w.frameGeometry().height());
    if (shot.isNull() || QGuiApplication::platformName() == "offscreen") shot = w.grab();
    EXPECT_TRUE(shot.save(file));
  }
}

}  // namespace
