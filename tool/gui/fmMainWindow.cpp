#include "tool/gui/fmMainWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QTreeView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QProgressDialog>
#include <QScreen>
#include <QShowEvent>
#include <QVBoxLayout>


#include "platform/ZQException.h"
#include "platform/ZQFiles.h"
#include "platform/ZQText.h"
#include "tool/ZQFnGuiUtils.h"
#include "model/ZQYJTools.h"
#include "tool/gui/ZQControls.h"
#include "tool/gui/ZQFnGuiUtils_Theme.h"

namespace zqgui {

namespace {

// The progress window's least width, in average characters of its font.
constexpr int kProgressWidthChars = 40;

// A library path as the platform shows it.
QString OsPath(const std::string& libPath) { return QString::fromStdString(zq::ToOsPath(libPath).string()); }
std::string LibPath(const QString& osPath) { return zq::Utf8ToCp1252(osPath.toStdString()); }

Qt::CursorShape ShapeOf(int cursor) {
  switch (cursor) {
    case zq::crHourGlass: return Qt::WaitCursor;
    case zq::crHandPoint: return Qt::PointingHandCursor;
    default: return Qt::ArrowCursor;
  }
}

}  // namespace

// ---- TQtDialogs ----

namespace {
// The program's own file dialog (not the desktop's), so that it takes the window's scaled font.
void PrepareFileDialog(QFileDialog& dlg, QWidget* parent) {
  dlg.setOption(QFileDialog::DontUseNativeDialog, true);
  ThemeDialog(&dlg, parent);
  // The detail list's header runs the list's whole width: the name column takes what the others
  // leave, so "Date Modified" is never cut.
  for (QTreeView* list : dlg.findChildren<QTreeView*>()) {
    list->header()->setStretchLastSection(false);
    list->header()->setSectionResizeMode(0, QHeaderView::Stretch);
  }
}
}  // namespace

bool TQtDialogs::OpenSectionTemplate(std::string& FileName) {
  QFileDialog dlg(fParent);
  PrepareFileDialog(dlg, fParent);
  dlg.setObjectName("odSecTempl");
  dlg.setAcceptMode(QFileDialog::AcceptOpen);
  dlg.setFileMode(QFileDialog::ExistingFile);
  // "Report Template Files (kxr, rjr, gqr)", the patterns from the products table.
  QString exts, patterns;
  for (const auto& p : zq::CollectProducts) {
    const QString ext = QString::fromStdString(p.SecTmplExt());
    exts += (exts.isEmpty() ? "" : ", ") + ext;
    patterns += (patterns.isEmpty() ? "*." : " *.") + ext;
  }
  dlg.setNameFilter("Report Template Files (" + exts + ") (" + patterns + ")");
  // Opened on the folder the window proposes (a product's report folder).
  if (!FileName.empty()) dlg.setDirectory(OsPath(FileName));
  if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return false;
  FileName = LibPath(dlg.selectedFiles().first());
  return true;
}

bool TQtDialogs::SaveArchive(const std::string& Proposed, std::string& FileName) {
  QFileDialog dlg(fParent);
  PrepareFileDialog(dlg, fParent);
  dlg.setObjectName("sdSaveArch");
  dlg.setAcceptMode(QFileDialog::AcceptSave);
  dlg.setFileMode(QFileDialog::AnyFile);
  dlg.setNameFilter("Quorvel Systems Collected Data Archive Files (*.zip)");
  const QString proposed = OsPath(Proposed);
  dlg.setDirectory(QFileInfo(proposed).absolutePath());
  dlg.selectFile(QFileInfo(proposed).fileName());
  if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return false;
  FileName = LibPath(dlg.selectedFiles().first());
  return true;
}

bool TQtDialogs::RequestPassword(std::string& PasswordUtf8) {
  QInputDialog dlg(fParent);
  ThemeDialog(&dlg, fParent);
  dlg.setObjectName("dlgPassword");
  dlg.setWindowTitle("Password");
  dlg.setLabelText("Enter the password of the archive:");
  dlg.setTextEchoMode(QLineEdit::Password);
  if (dlg.exec() != QDialog::Accepted) return false;
  PasswordUtf8 = dlg.textValue().toStdString();
  return true;
}

bool TQtDialogs::SelectFolder(const std::string& Title, std::string& Folder) {
  QFileDialog dlg(fParent, FromLib(Title), OsPath(Folder));
  PrepareFileDialog(dlg, fParent);
  dlg.setFileMode(QFileDialog::Directory);
  dlg.setOption(QFileDialog::ShowDirsOnly, true);
  if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return false;
  Folder = LibPath(dlg.selectedFiles().first());
  return true;
}

bool TQtDialogs::AskKeep(const std::string& Text) {
  QMessageBox box(QMessageBox::Warning, "Parcelwick", QString::fromStdString(Text), QMessageBox::NoButton, fParent);
  ThemeDialog(&box, fParent);
  QPushButton* keep = box.addButton("Keep", QMessageBox::AcceptRole);
  box.addButton("Change", QMessageBox::RejectRole);
  box.exec();
  return box.clickedButton() == keep;
}

namespace {

// A message (UTF-8); a long one (a list of failures) in a scrollable text area of a dialog that fits
// the screen. What could not be done is shown with the warning sign.
void Message(QWidget* parent, const std::string& text, bool error) {
  const QString t = QString::fromStdString(text);
  if (t.count('\n') < 12) {
    QMessageBox box(error ? QMessageBox::Warning : QMessageBox::Information, "Parcelwick", t, QMessageBox::Ok, parent);
    ThemeDialog(&box, parent);
    box.exec();
    return;
  }
  QDialog dlg(parent);
  ThemeDialog(&dlg, parent);
  dlg.setObjectName("dlgMessage");
  dlg.setWindowTitle("Parcelwick");
  auto* v = new QVBoxLayout(&dlg);
  auto* area = new QPlainTextEdit(t, &dlg);
  area->setReadOnly(true);
  area->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  v->addWidget(area, 1);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &dlg);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
  v->addWidget(buttons);
  QRect avail(0, 0, 800, 600);
  if (QScreen* s = parent ? parent->screen() : QApplication::primaryScreen()) avail = s->availableGeometry();
  dlg.resize(std::min(640, avail.width() * 9 / 10), std::min(480, avail.height() * 8 / 10));
  dlg.exec();
}

}  // namespace

void TQtDialogs::ShowMessage(const std::string& Text) { Message(fParent, Text, false); }

void TQtDialogs::ShowError(const std::string& Text) { Message(fParent, Text, true); }

// ---- TfmMainWindow ----

namespace {

// Holds a grid and gives it the height of its header and of whole rows only, so that no row is
// shown cut at its foot: what is left below stays empty (the page's white).
class TWholeRowsBox : public QWidget {
public:
  explicit TWholeRowsBox(TCheckGrid* grid) : fGrid(grid) {
    grid->setParent(this);
    setFocusProxy(grid);
  }
  QSize sizeHint() const override { return fGrid->sizeHint(); }
  QSize minimumSizeHint() const override { return fGrid->minimumSizeHint(); }

protected:
  void resizeEvent(QResizeEvent* e) override {
    QWidget::resizeEvent(e);
    Fit();
  }
  bool event(QEvent* e) override {
    if (e->type() == QEvent::LayoutRequest) Fit();
    return QWidget::event(e);
  }

private:
  void Fit() {
    fGrid->setGeometry(0, 0, width(), height());
    const int rowH = fGrid->verticalHeader()->defaultSectionSize();
    const int chrome = fGrid->height() - fGrid->viewport()->height();  // frame, header, scroll bar
    const int room = height() - chrome;
    if (rowH <= 0 || room <= 0 || fGrid->rowCount() * rowH <= room) return;  // every row shows whole
    fGrid->setGeometry(0, 0, width(), chrome + room / rowH * rowH);
  }
  TCheckGrid* fGrid;
};

}  // namespace

TfmMainWindow::TfmMainWindow(zq::TMainDialogs* Dialogs, QWidget* parent) : QWidget(parent) {
  setObjectName("fm_Main");
  if (!Dialogs) {
    fOwnDialogs = std::make_unique<TQtDialogs>(this);
    Dialogs = fOwnDialogs.get();
  }
  fLogic = std::make_unique<zq::Tfm_Main>(*this, *Dialogs);
  Build();
  fLogic->FormCreate();
}

TfmMainWindow::~TfmMainWindow() {
  fLogic->FormDestroy();
  if (fOverride) QApplication::restoreOverrideCursor();
}

TAdvRepeatButton* TfmMainWindow::Button(const char* name, const char* caption, int tag) {
  auto* b = new TAdvRepeatButton(caption, this);
  b->setObjectName(name);
  SetTag(b, tag);
  b->setMinimumWidth(75);
  return b;
}

QCheckBox* TfmMainWindow::CheckBox(const char* name, const char* caption, bool checked) {
  auto* c = new QCheckBox(caption, this);
  c->setObjectName(name);
  SetTag(c, 0);
  c->setChecked(checked);
  return c;
}

void TfmMainWindow::Build() {
  setWindowTitle("Parcelwick");
  QFont f("MS Sans Serif");
  f.setPointSizeF(8);
  setFont(f);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  setPalette(pal);
  setAutoFillBackground(true);

  auto label = [this](const char* name, const char* text, bool bold = false) {
    auto* l = new QLabel(text, this);
    l->setObjectName(name);
    SetTag(l, 0);
    if (bold) {
      QFont bf = l->font();
      bf.setBold(true);
      l->setFont(bf);
    }
    return l;
  };
  auto row = [](QVBoxLayout* parent) {
    auto* h = new QHBoxLayout();
    h->setSpacing(6);
    h->setContentsMargins(0, 0, 0, 0);
    parent->addLayout(h);
    return h;
  };
  auto grid = [this](const char* name, const QStringList& headers, const QList<int>& widths) {
    auto* g = new TCheckGrid(zq::Tfm_Main::GridCellRules(), this);
    g->setObjectName(name);
    QFont gf("Tahoma");
    gf.setPointSizeF(8);
    g->setFont(gf);
    g->SetColumns(headers, widths);
    return g;
  };

  auto* main = new QVBoxLayout(this);
  main->setContentsMargins(10, 8, 10, 8);
  main->setSpacing(6);

  // Step 1
  auto* step1 = row(main);
  step1->addWidget(label("lblStep1", "Step 1", true));
  // The company's name is never broken over two lines (no-break spaces).
  auto* step1Text = label("lblStep1Text", "Select data you want to send to Quorvel\u00A0Systems\u00A0Corp.");
  step1Text->setWordWrap(true);
  step1->addWidget(step1Text, 1);

  lblListingNote = label("lblListingNote", "");
  lblListingNote->setWordWrap(true);
  lblListingNote->hide();
  main->addWidget(lblListingNote);

  pcMain = new TPageControl(this);
  pcMain->setObjectName("pcMain");
  main->addWidget(pcMain, 1);

  // Tab 1: plan databases
  auto* tsFiles = new QWidget();
  tsFiles->setObjectName("tsFiles");
  auto* vFiles = new QVBoxLayout(tsFiles);
  vFiles->setContentsMargins(6, 6, 6, 6);
  vFiles->setSpacing(6);
  grdFiles = grid("grdFiles", {"", "Product", "File Name", "Edit Date", "File Location"}, {23, 69, 163, 74, 212});
  grdFiles->SetHeaderSorting(true);
  // A plan's folder is shown shortened in the middle where it is longer than the column, whole in
  // its tooltip: the location needs no sideways scrolling.
  grdFiles->SetElideLastColumn(Qt::ElideMiddle);
  vFiles->addWidget(new TWholeRowsBox(grdFiles), 1);
  auto* filesButtons = row(vFiles);
  auto* btnAll = Button("btnAll", "Select All");
  auto* btnNone = Button("btnNone", "Clear All");
  filesButtons->addWidget(btnAll);
  filesButtons->addWidget(btnNone);
  filesButtons->addStretch(1);
  pcMain->addTab(tsFiles, "  Files  ");

  // Tab 2: report settings
  auto* tsRpt = new QWidget();
  tsRpt->setObjectName("tsReportSettings");
  auto* vRpt = new QVBoxLayout(tsRpt);
  vRpt->setContentsMargins(6, 6, 6, 6);
  vRpt->setSpacing(4);
  vRpt->addWidget(label("lblTextTemplates", "Text Templates", true));
  grdTemplates = grid("grdTemplates", {"", "Product", "Template Name"}, {23, 69, 449});
  vRpt->addWidget(new TWholeRowsBox(grdTemplates), 1);
  auto* tmplButtons = row(vRpt);
  auto* btnAllTmpl = Button("btnAllTmpl", "Select All");
  auto* btnNoneTmpl = Button("btnNoneTmpl", "Clear All");
  tmplButtons->addWidget(btnAllTmpl);
  tmplButtons->addWidget(btnNoneTmpl);
  tmplButtons->addStretch(1);
  vRpt->addWidget(label("lblSecTemplates", "Section Templates", true));
  grdSecTemplates = grid("grdSecTemplates", {"", "Product", "Template Name"}, {23, 69, 449});
  vRpt->addWidget(new TWholeRowsBox(grdSecTemplates), 1);
  auto* secButtons = row(vRpt);
  auto* btnAddSecTemplate = Button("btnAddSecTemplate", "Add File");
  auto* glow1 = Button("AdvGlowButton1", "Select All");
  auto* glow2 = Button("AdvGlowButton2", "Clear All");
  secButtons->addWidget(btnAddSecTemplate);
  secButtons->addWidget(glow1);
  secButtons->addWidget(glow2);
  secButtons->addStretch(1);
  vRpt->addWidget(label("lblCurSecTemplate", "Current Section Template", true));
  auto* curSec = row(vRpt);
  curSec->addWidget(CheckBox("cbKXR", "KX", true));
  curSec->addWidget(CheckBox("cbRJR", "RJ"));
  curSec->addWidget(CheckBox("cbGQR", "GQ"));
  curSec->addStretch(1);
  pcMain->addTab(tsRpt, "  Report Settings  ");

  // Tab 3: portfolio files
  auto* tsPort = new QWidget();
  tsPort->setObjectName("tsTarnwell");
  auto* vPort = new QVBoxLayout(tsPort);
  // The boxes are laid out over the page, with even room between them.
  vPort->setContentsMargins(12, 12, 12, 12);
  vPort->setSpacing(8);
  vPort->addStretch(1);
  for (const auto& pc : zq::PortfolioCopies) {
    vPort->addWidget(CheckBox(pc.CheckBox, pc.Caption));
    vPort->addStretch(2);
  }
  pcMain->addTab(tsPort, "  Tarnwell  ");

  // Tab 4: presentation settings
  auto* tsTQ = new QWidget();
  tsTQ->setObjectName("tsSolvanta");
  auto* vTQ = new QVBoxLayout(tsTQ);
  vTQ->setContentsMargins(12, 12, 12, 12);
  vTQ->setSpacing(8);
  vTQ->addStretch(1);
  vTQ->addWidget(CheckBox("cbTQRptStn", "Report Settings"));
  vTQ->addStretch(2);
  vTQ->addWidget(CheckBox("cbTQTags", "PowerPoint / Word Tags List"));
  vTQ->addStretch(5);
  pcMain->addTab(tsTQ, " Solvanta ");
  pcMain->setCurrentIndex(0);

  // Step 2
  auto* step2 = row(main);
  step2->addWidget(label("lblStep2", "Step 2", true));
  step2->addWidget(label("lblPassword", "Enter Password"));
  edPassword = new QLineEdit(this);
  edPassword->setObjectName("edPassword");
  SetTag(edPassword, 0);
  edPassword->setEchoMode(QLineEdit::Password);
  edPassword->setMinimumWidth(160);
  step2->addWidget(edPassword);
  step2->addStretch(1);

  // Step 3
  auto* step3 = row(main);
  step3->addWidget(label("lblStep3", "Step 3", true));
  auto* step3Text =
      label("lblStep3Text", "Save collected data to an archive file and send it to Quorvel\u00A0Systems\u00A0Corp.");
  step3Text->setWordWrap(true);
  step3->addWidget(step3Text, 1);
  btnSend = Button("btnSend", "Save Archive File", -1000);
  btnSend->setMinimumWidth(110);
  step3->addWidget(btnSend);

  // Not visible: the image control that loads the logos.
  ImgLogo = new TOfficeImage(this);
  ImgLogo->setObjectName("ImgLogo");
  ImgLogo->hide();

  connect(btnAll, &QPushButton::clicked, this, [this] { fLogic->btnAllClick(); });
  connect(btnNone, &QPushButton::clicked, this, [this] { fLogic->btnNoneClick(); });
  connect(btnAllTmpl, &QPushButton::clicked, this, [this] { fLogic->btnAllTmplClick(); });
  connect(btnNoneTmpl, &QPushButton::clicked, this, [this] { fLogic->btnNoneTmplClick(); });
  connect(btnAddSecTemplate, &QPushButton::clicked, this, [this] { fLogic->btnAddSecTemplateClick(); });
  connect(glow1, &QPushButton::clicked, this, [this] { fLogic->AdvGlowButton1Click(); });
  connect(glow2, &QPushButton::clicked, this, [this] { fLogic->AdvGlowButton2Click(); });
  connect(btnSend, &QPushButton::clicked, this, [this] { fLogic->btnSendClick(); });
  // Return in the password field saves, as the button does.
  connect(edPassword, &QLineEdit::returnPressed, btnSend, &QPushButton::click);

  // 699 pixels high at the scale 1.5: framed, the window fits a 768-pixel screen with a panel.
  resize(574, 466);
}

void TfmMainWindow::keyPressEvent(QKeyEvent* e) {
  // Ctrl+Tab and Ctrl+Shift+Tab switch the pages from anywhere in the window; inside the page
  // control it takes them itself.
  if ((e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab) && (e->modifiers() & Qt::ControlModifier)) {
    const int n = pcMain->count();
    const bool back = e->key() == Qt::Key_Backtab || (e->modifiers() & Qt::ShiftModifier);
    if (n > 1) pcMain->setCurrentIndex((pcMain->currentIndex() + (back ? n - 1 : 1)) % n);
    e->accept();
    return;
  }
  QWidget::keyPressEvent(e);
}

void TfmMainWindow::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  if (fShown) return;
  fShown = true;
  if (QScreen* s = screen()) {
    // The framed window fits the screen's room beside its panels (a 1366 x 768 screen with a panel
    // included): the client area gives up what the frame and the room lack.
    const QRect avail = s->availableGeometry();
    const int frameH = std::max(0, frameGeometry().height() - height());
    // Before the window manager has framed the window, a title bar of 30 pixels is assumed.
    const int maxH = std::max(avail.height() - (frameH > 0 ? frameH : 30), minimumSizeHint().height());
    if (height() > maxH) resize(width(), maxH);
    move(avail.center() - rect().center());
  }
  fLogic->FormShow();
}

zq::TGridView& TfmMainWindow::Grid(const std::string& Name) {
  if (Name == "grdFiles") return *grdFiles;
  if (Name == "grdTemplates") return *grdTemplates;
  if (Name == "grdSecTemplates") return *grdSecTemplates;
  throw zq::Exception("No grid named " + Name);
}

bool TfmMainWindow::Checked(const std::string& CheckBoxName) const {
  const auto* c = findChild<QCheckBox*>(QString::fromStdString(CheckBoxName));
  return c && c->isChecked();
}

std::string TfmMainWindow::PasswordUtf8() const { return edPassword->text().toStdString(); }

void TfmMainWindow::SetCursor(int Cursor) {
  if (fOverride) QApplication::restoreOverrideCursor();
  fOverride = false;
  const int shown = zq::ScreenCursor(Cursor);
  if (shown != zq::crDefault) {
    QApplication::setOverrideCursor(ShapeOf(shown));
    fOverride = true;
  }
  fCursor = Cursor;
}

void TfmMainWindow::ApplyVclStyle(int Scheme) { zqgui::ApplyVclStyle(Scheme); }

void TfmMainWindow::ScaleAndThemeForm() {
  zqgui::ScaleAndThemeForm(this);
  // The theming squares every page control's tabs; this window's tabs are rounded, as its form
  // has them, with the current one bold.
  pcMain->SquareCorners = false;
  pcMain->BoldCurrentTab = true;
  pcMain->UpdateLook();
}

void TfmMainWindow::SetCaption(const std::string& Text) { setWindowTitle(FromLib(Text)); }

void TfmMainWindow::SetListingNote(const std::string& Text) {
  lblListingNote->setText(FromLib(Text));
  lblListingNote->setVisible(!Text.empty());
}

bool TfmMainWindow::ShowProgress(const zq::TCollectProgress& Progress) {
  if (!fProgress) {
    fProgress = new QProgressDialog("Collecting...", "Cancel", 0, 1000, this);
    ThemeDialog(fProgress, this);
    fProgress->setObjectName("dlgProgress");
    fProgress->setWindowModality(Qt::WindowModal);
    fProgress->setMinimumDuration(500);
    fProgress->setAutoClose(false);
    fProgress->setAutoReset(false);
    // The share done is said in the text above the bar, not drawn across the bar's fill.
    if (auto* bar = fProgress->findChild<QProgressBar*>()) bar->setTextVisible(false);
    // Wide enough for a plan's name in the dialog's font, whatever the scale.
    fProgress->setMinimumWidth(kProgressWidthChars * QFontMetrics(DialogFont(this)).averageCharWidth());
  }
  const auto mb = [](std::uint64_t b) { return QString::number(double(b) / (1024.0 * 1024.0), 'f', 1); };
  QString text = FromLib(Progress.Item);
  if (Progress.Total > 0) {
    const std::uint64_t permille = std::min<std::uint64_t>(1000, Progress.Done * 1000 / Progress.Total);
    text += QString("\n%1 of %2 MB (%3%)").arg(mb(Progress.Done), mb(Progress.Total)).arg(permille / 10);
    fProgress->setValue(int(permille));
  }
  fProgress->setLabelText(text);
  QApplication::processEvents();  // the window stays responsive and the cancel button works
  return !fProgress->wasCanceled();
}

void TfmMainWindow::EndProgress() {
  delete fProgress;
  fProgress = nullptr;
}

std::string TfmMainWindow::LoadLogoAsBase64(const std::string& FileName) {
  if (!ImgLogo->LoadFromFile(OsPath(FileName))) throw zq::EFileError("Cannot read the picture \"" + FileName + "\"");
  return zq::ImageToBase64(ImgLogo->PictureBytes());
}

}  // namespace zqgui
