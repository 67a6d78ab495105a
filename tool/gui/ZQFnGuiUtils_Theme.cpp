/*
 * Gives a Qt form its look in two parts: an application-wide visual style, and colours and fonts
 * set component by component. ApplyVclStyle finds a registered style or parses one from the
 * built-in sheets, and ActivateStyle hands it to the application. ScaleAndThemeForm drives the
 * other part: ThemeFormComponents flattens the object tree and passes the objects to
 * ThemeComponent, which chooses by class and Tag, and ScaleForm then multiplies the resulting
 * sizes. The image module dmImg and the configuration Cnf are shared pointers that may be null,
 * and the theming then goes on without them.
 */
#include "tool/gui/ZQFnGuiUtils_Theme.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFontComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStyle>
#include <QStyleFactory>

#include <cmath>
#include <map>

#include "foundation/ZQFnDecl_Config.h"
#include "tool/gui/ZQControls.h"
#include "tool/gui/ZQdmImg_Qt.h"

namespace zqgui {

using namespace zq;

namespace {

// Under the default rounding mode halves go to the even neighbour: 22.5 gives 22 here, while
// MulDivRound turns the same 22.5 into 23.
int RoundEven(double x) { return static_cast<int>(std::nearbyint(x)); }
// The proportional scaling of the platform: halves away from zero.
int MulDivRound(int v, double k) { return static_cast<int>(std::lround(v * k)); }

QString ThemeFont() { return QString::fromStdString(ThemeFontName); }

// ---- visual styles ----

struct TVclStyle {
  QString Name;
  QString BaseStyle;  // the Qt style the sheet is drawn over
  QString Sheet;      // the application's style sheet
};

std::map<QString, TVclStyle>& RegisteredStyles() {
  static std::map<QString, TVclStyle> styles;
  return styles;
}
QString gActiveStyle;

// The program's style resources, by resource name. Each starts with a comment naming its style.
const std::map<QString, const char*>& StyleResources() {
  // ApplyVclStyle builds the key from the scheme number and reads the style's name from the first
  // line of the text, so an entry needs a key of this form and its naming comment right after the
  // opening parenthesis. A leading line break would leave the name empty and the style refused.
  static const std::map<QString, const char*> res = {
      {"Windows10XJ0", R"(/* style: QuorvelSystemsBlue */
QToolTip { color: #232325; background-color: #ffffff; border: 1px solid #75bef8; padding: 2px; }
QScrollBar:vertical { background: #f5f5f5; width: 12px; margin: 0px; }
QScrollBar:horizontal { background: #f5f5f5; height: 12px; margin: 0px; }
QScrollBar::handle { background: #dcdcdc; border-radius: 0px; min-height: 20px; min-width: 20px; }
QScrollBar::handle:hover { background: #75bef8; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0px; height: 0px; }
QScrollBar::add-page, QScrollBar::sub-page { background: none; }
QMessageBox, QDialog { background-color: #ffffff; }
)"},
  };
  return res;
}

// The base style goes in first because the palette is taken from the style that is then current.
// An unknown base style leaves the present one in place. Without a QApplication nothing visible
// changes, yet the name is still recorded and the result is true.
bool ActivateStyle(const TVclStyle& style) {
  if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) {
    if (QStyle* s = QStyleFactory::create(style.BaseStyle)) app->setStyle(s);
    QPalette pal = app->style()->standardPalette();
    pal.setColor(QPalette::Window, Qt::white);
    pal.setColor(QPalette::Base, Qt::white);
    pal.setColor(QPalette::Highlight, ToQColor(clrSchemeAccent));
    pal.setColor(QPalette::WindowText, ToQColor(clrText));
    pal.setColor(QPalette::Text, ToQColor(clrText));
    QApplication::setPalette(pal);
    app->setStyleSheet(style.Sheet);
  }
  gActiveStyle = style.Name;
  return true;
}

// ---- small helpers of the theming ----

void SetColor(QWidget* w, QPalette::ColorRole role, TColor c, QPalette::ColorGroup group = QPalette::All) {
  QPalette pal = w->palette();
  pal.setColor(group, role, ToQColor(c));
  w->setPalette(pal);
}

// The font settings: colour clrText, name ThemeFontName, the control's own font.
void FontSettings(QWidget* w) {
  // Replaces the family and keeps size and weight. Setting a font also marks the widget with
  // WA_SetFont, which ScaleForm tests to decide whose font it scales itself.
  QFont f = w->font();
  f.setFamily(ThemeFont());
  w->setFont(f);
  SetColor(w, QPalette::WindowText, clrText);
  SetColor(w, QPalette::Text, clrText);
  SetColor(w, QPalette::ButtonText, clrText);
  w->setProperty("FontColor", CssColor(clrText));
}

// A look value kept on the component, for the component's own drawing and for checks.
void Look(QObject* o, const char* name, TColor c) { o->setProperty(name, CssColor(c)); }

// The framed edits: frame and hot frame in the accent colour, disabled and read-only colours.
void EditLook(QWidget* w, const char* cls, bool flatButton) {
  Look(w, "FrameColor", clrSchemeAccent);
  Look(w, "FrameHotColor", clrSchemeAccent);
  Look(w, "DisabledColor", clrDisabled);
  Look(w, "ReadOnlyColor", clrReadOnly);
  if (flatButton) Look(w, "FlatButtonColor", clrSchemeAccent);
  FontSettings(w);
  QString sheet = QString("%1 { border: 1px solid %2; color: %3; background-color: #ffffff; padding: 1px 2px; }"
                          "%1:hover, %1:focus { border-color: %4; }"
                          "%1:disabled { background-color: %5; }")
                      .arg(cls, CssColor(clrSchemeAccent), CssColor(clrText), CssColor(clrSchemeAccent),
                           CssColor(clrDisabled));
  if (QString(cls) == "QLineEdit")
    sheet += QString("QLineEdit:read-only { background-color: %1; }").arg(CssColor(clrReadOnly));
  w->setStyleSheet(sheet);
}

// Fills the grid's look fields first and lets UpdateLook put them to use at the end.
// StyleGridCheckGlyphs calls UpdateLook too, but not without the image module, and the line
// settings come after it, so the last call is needed.
void ThemeGrid(TCheckGrid* g) {
  g->HideFocusRect = true;
  g->GridFixedLineColor = clrLine;
  g->GridLineColor = clrLine;
  g->BorderColor = clrLine;
  g->SelectionColor = clrSchemeAccent;
  g->FocusColor = clrSchemeDark;  // at least 3:1 against the white cells and the grey frame
  g->FixedGradientFrom = clrGridFixed;
  g->FixedGradientTo = clrGridFixed;
  QFont f = g->font();
  f.setFamily(ThemeFont());
  g->setFont(f);
  g->horizontalHeader()->setFont(f);
  g->FontColor = clrText;
  g->FixedFontColor = clrText;
  g->SelectionTextColor = clrText;
  StyleGridCheckGlyphs(g, true);
  g->VertLines = false;
  g->FixedVertLine = false;
  // Rewrites just the vertical part of each existing item's alignment: right and top becomes right
  // and centred. Cells without an item are passed over.
  for (int r = 0; r < g->rowCount(); ++r)
    for (int c = 0; c < g->columnCount(); ++c)
      if (QTableWidgetItem* it = g->item(r, c))
        it->setTextAlignment((Qt::Alignment(it->textAlignment()) & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter);
  g->UpdateLook();
}

// Tag 10001 puts the tabs on the scheme's bar colour, 10002 on the panel colour, and every other
// value on the window colour. For those other values SheetColor and UseColoredTabs stay as they
// were.
void ThemePageControl(TPageControl* pc) {
  const int tag = TagOf(pc);
  pc->SquareCorners = true;
  pc->BoldCurrentTab = true;
  QFont f = pc->font();
  f.setFamily(ThemeFont());
  pc->setFont(f);
  pc->FontColor = clrText;
  pc->FocusColor = clrSchemeDark;
  if (tag != 10001) {
    pc->BackgroundColor = clrWindow;
    pc->Color = clrWindow;
    pc->FlatColor = clrLine;
    pc->TabShadowColor = clrWindow;
    pc->TabUnselectedColor = clrWindow;
    pc->TextSelectedColor = clrText;
    pc->TextUnselectedColor = clrText;
  } else {
    pc->BackgroundColor = clrSchemeBar;
    pc->Color = clrPanel;
    pc->FlatColor = clrSchemeBar;
    pc->TabShadowColor = clrWindow;
    pc->TabUnselectedColor = clrSchemeBar;
    pc->TextSelectedColor = clrText;
    pc->TextUnselectedColor = 0xFFFFFF;
    pc->UseColoredTabs = false;
    pc->SheetColor = clrPanel;
  }
  // Such a control has already been through the first branch above, since its tag is not 10001;
  // the seven colours set there are all replaced here.
  if (tag == 10002) {
    pc->BackgroundColor = clrPanel;
    pc->Color = clrWindow;
    pc->FlatColor = clrPanel;
    pc->TabShadowColor = clrWindow;
    pc->TabUnselectedColor = clrPanel;
    pc->TextSelectedColor = clrText;
    pc->TextUnselectedColor = clrText;
    pc->UseColoredTabs = false;
    pc->SheetColor = clrWindow;
  }
  pc->UpdateLook();
}

void ThemeDatePicker(QDateEdit* d) {
  // The change handler does not hear the theming.
  const QSignalBlocker block(d);
  Look(d, "BorderColor", clrSchemeAccent);
  d->setDisplayFormat("MM/dd/yyyy");
  d->setCalendarPopup(true);
  d->setStyleSheet(QString("QDateEdit { background-color: #ffffff; border: 1px solid %1; color: %2; }"
                           "QDateEdit::drop-down { background-color: #ffffff; border: 0px; }")
                       .arg(CssColor(clrSchemeAccent), CssColor(clrText)));
  // Qt gives out a calendar when the popup is switched on and the display format has a date part,
  // so both are set before this call.
  if (QCalendarWidget* cal = d->calendarWidget()) {
    QPalette pal = cal->palette();
    pal.setColor(QPalette::Base, Qt::white);
    pal.setColor(QPalette::Window, Qt::white);
    pal.setColor(QPalette::Highlight, ToQColor(clrSchemeAccent));
    pal.setColor(QPalette::Text, ToQColor(clrText));
    pal.setColor(QPalette::WindowText, ToQColor(clrText));
    cal->setPalette(pal);
  }
}

// The components of a form in their order: every object below it, depth first.
void CollectComponents(QObject* o, QList<QObject*>& out) {
  // Lists a parent before its children and leaves out the object first passed in. The helper
  // objects Qt makes inside its controls, such as a grid's header, are listed too.
  for (QObject* c : o->children()) {
    out.push_back(c);
    CollectComponents(c, out);
  }
}

// Each name is tested on its own, so the children of a skipped component are still themed unless
// their names match too. Case counts: "notformPanel" is skipped, "NotFormPanel" is not.
bool Skipped(const QObject* c) {
  const QString name = c->objectName();
  return name.startsWith("notform", Qt::CaseSensitive) || name == "rbToDo";
}

// Compares the exact class because QLabel, QSplitter and the table views also derive from QFrame,
// and a cast would take them for panels. Group boxes are matched together with their subclasses.
bool IsPanel(const QObject* c) {
  return c->metaObject() == &QFrame::staticMetaObject || qobject_cast<const QGroupBox*>(c) != nullptr;
}

}  // namespace

// ---- visual style ----

bool ApplyVclStyle(int N) {
  if (N < 0 || N >= kColorSchemeCount) return false;
  const QString name = "QuorvelSystems" + QString::fromUtf8(ColorSchemes[std::size_t(N)].Name.data(),
                                                             qsizetype(ColorSchemes[std::size_t(N)].Name.size()));
  auto& styles = RegisteredStyles();
  if (auto it = styles.find(name); it != styles.end()) return ActivateStyle(it->second);
  const auto& res = StyleResources();
  auto r = res.find("Windows10XJ" + QString::number(N));
  if (r == res.end()) return false;
  // The resource's first line names its style: "/* style: <name> */".
  const QString sheet = QString::fromUtf8(r->second);
  const QString first = sheet.section('\n', 0, 0);
  // Takes what follows "style:", drops the closing comment mark and trims the blanks, so the
  // built-in sheet yields QuorvelSystemsBlue. A first line without "style:" gives an empty name
  // and ends the call.
  const QString styleName = first.section("style:", 1).remove("*/").trimmed();
  if (styleName.isEmpty()) return false;
  TVclStyle style{styleName, "Fusion", sheet};
  // The key is the name from the sheet, while the lookup above uses the scheme's name: the two
  // must agree for a later call to find the style and skip the parsing.
  styles[styleName] = style;
  return ActivateStyle(style);
}

QString ActiveVclStyleName() { return gActiveStyle; }

QStringList RegisteredVclStyleNames() {
  QStringList names;
  for (const auto& [name, style] : RegisteredStyles()) names << name;
  return names;
}

void InstallFontSubstitutes() {
  static bool done = false;
  // ThemeFormComponents calls this for every form, but the substitutions are application-wide, so
  // one pass is enough.
  if (done) return;
  done = true;
  for (const char* design : {"Calibri", "MS Sans Serif", "Tahoma"})
    QFont::insertSubstitutions(design, {"Carlito", "Liberation Sans", "DejaVu Sans"});
  QFont::insertSubstitutions("Webdings", {"DejaVu Sans"});
}

// ---- theming ----

void StyleToolButton(TAdvRepeatButton* B, bool CaptionFont, bool Plain, bool SetHeight, bool KeepSize,
                     bool SmallFont) {
  // Plain wins over the Tag and leaves font size and height alone. Otherwise -2000 gives one
  // colour for all states, -1000 the action colours with white text, and any other value the
  // ordinary button colours.
  const int tag = TagOf(B);
  auto all = [B](TColor c) {
    B->BorderColor = B->BorderDownColor = B->BorderHotColor = c;
    B->Color = B->ColorTo = B->ColorHot = B->ColorHotTo = B->ColorDown = B->ColorDownTo = c;
  };
  if (Plain) {
    all(clrPlainButton);
    B->FontColor = clrText;
  } else {
    if (tag == -2000) {
      all(clrToolBarButton);
      B->FontColor = 0xFFFFFF;
    } else if (tag == -1000) {
      B->BorderColor = B->Color = B->ColorTo = clrActionButton;
      B->BorderDownColor = B->BorderHotColor = B->ColorDown = B->ColorDownTo = clrButtonDown;
      B->ColorHot = B->ColorHotTo = clrSchemeAccent;
      B->FontColor = 0xFFFFFF;
    } else {
      B->BorderColor = clrButtonBorder;
      B->Color = B->ColorTo = clrButton;
      B->BorderDownColor = B->BorderHotColor = B->ColorDown = B->ColorDownTo = clrButtonDown;
      B->ColorHot = B->ColorHotTo = clrSchemeAccent;
      B->FontColor = clrButtonText;
    }
    QFont f = B->font();
    if (!KeepSize) {
      // Font sizes are points, which the platform already turns into pixels by the screen's density.
      f.setPointSizeF(SmallFont ? 7 : 10);
    }
    B->setFont(f);
    if (SetHeight && !KeepSize) {
      const int ppi = B->logicalDpiY();
      // The design height is 18 pixels at 96 dots per inch: 144 gives 27, and 120 gives 22.5,
      // rounded to 22.
      B->setFixedHeight(ppi != 96 ? RoundEven(ppi * 18.0 / 96) : 18);
    }
  }
  B->Shaded = false;
  B->setCursor(Qt::PointingHandCursor);
  B->Rounded = false;
  B->RepeatPause = 0;
  B->InitRepeatPause = 0;
  B->FocusColor = clrSchemeDark;
  QFont f = B->font();
  if (CaptionFont) {
    f.setBold(true);
    f.setFamily("Calibri");
  } else {
    f.setFamily("Webdings");
  }
  B->setFont(f);
  B->UpdateLook();
}

// ThemeComponent sends the buttons with a Tag of 1000000 or more here. A Tag without a case keeps
// the Color, BorderColor and FontColor the button already has and still gets the common settings
// below. Font size and height are not touched.
void StyleTaggedButton(TAdvRepeatButton* B) {
  switch (TagOf(B)) {
    case 1000010:
      B->Color = B->BorderColor = clrSchemeAccent;
      B->setText(B->text().toUpper());
      B->FontColor = clrText;
      break;
    case 1000011:
      B->Color = clrButton;
      B->BorderColor = clrButtonBorder;
      B->FontColor = clrButtonText;
      break;
    case 1000012:
      B->Color = B->BorderColor = clrSecondaryButton;
      B->setText(B->text().toUpper());
      B->FontColor = clrText;
      break;
    case 1000014:
      B->Color = clrWindow;
      B->BorderColor = clrLine;
      B->FontColor = clrText;
      break;
    default: break;
  }
  QFont f = B->font();
  f.setFamily("Calibri");
  B->setFont(f);
  B->Rounded = false;
  B->BorderDownColor = B->BorderHotColor = clrButtonDown;
  // Has to follow the switch, which chooses Color. With all faces alike, the border is the one
  // colour that differs on hovering or pressing.
  B->ColorTo = B->ColorHot = B->ColorHotTo = B->ColorDown = B->ColorDownTo = B->Color;
  B->Shaded = false;
  B->setCursor(Qt::PointingHandCursor);
  B->RepeatPause = 0;
  B->InitRepeatPause = 0;
  B->UpdateLook();
}

void StyleGridCheckGlyphs(TCheckGrid* G, bool Show) {
  if (!dmImg) return;
  // Follows the order in which TdmImg stores its glyphs: the grey pair at 0 and 1, then a pair for
  // each scheme. Scheme 3 gives 2 * 3 + 2 = 8 for checked and 9 for unchecked; without a
  // configuration, scheme 0 gives 2 and 3.
  const int i = Show ? 2 * (Cnf ? Cnf->ColorSchemeNewID : 0) + 2 : 0;
  dmImg->GetListGlyph(G->CheckedGlyph, i);
  dmImg->GetListGlyph(G->UnCheckedGlyph, i + 1);
  G->ShowSelection = Show;
  G->UpdateLook();
}

// The steps are separate tests, not alternatives, because one object can be of several kinds: a
// TCheckGrid is themed as a string grid and again as a table view in step 13. For objects that are
// no widgets, such as actions, w is null. Line edits directly inside a combo box or spin box are
// left out, as the outer control carries the frame.
void ThemeComponent(QObject* C, bool KeepSize, bool SmallFont) {
  auto* w = qobject_cast<QWidget*>(C);
  // 1. Tool buttons.
  if (auto* b = qobject_cast<TAdvRepeatButton*>(C)) {
    if (TagOf(b) >= 1000000) {
      StyleTaggedButton(b);
    } else {
      // The caption serves as the picture's name, so it is read before SetToolButtonGlyph clears
      // it, which happens when a picture is found. A caption that names no picture stays as text.
      if (dmImg) dmImg->SetToolButtonGlyph(b, b->text(), false, true);
      StyleToolButton(b, true, false, true, KeepSize, SmallFont);
    }
  }
  // 2. Office images.
  if (auto* img = qobject_cast<TOfficeImage*>(C)) img->SetStretch(true);
  // 3. String grids.
  if (auto* g = qobject_cast<TCheckGrid*>(C)) ThemeGrid(g);
  // 4. Check boxes.
  if (auto* cb = qobject_cast<QCheckBox*>(C)) {
    Look(cb, "FrameColor", clrSchemeAccent);
    Look(cb, "HotTrackColor", clrSchemeAccent);
    cb->setProperty("HotTrack", true);
    FontSettings(cb);
    Look(cb, "HighlightColor", clrText);
    Look(cb, "DisabledColor", clrDisabled);
    Look(cb, "ReadOnlyColor", clrReadOnly);
    SetColor(cb, QPalette::Highlight, clrSchemeAccent);
    SetColor(cb, QPalette::Base, clrDisabled, QPalette::Disabled);
  }
  // 5. Page controls.
  if (auto* pc = qobject_cast<TPageControl*>(C)) ThemePageControl(pc);
  // 6. Panels.
  if (w && IsPanel(C)) FontSettings(w);
  // 7. Labels (an office image is a picture, not a label).
  if (auto* l = qobject_cast<QLabel*>(C); l && !qobject_cast<TOfficeImage*>(C)) {
    FontSettings(l);
    // Comes after FontSettings, which has just set the ordinary text colour that this white
    // replaces.
    if (TagOf(l) == 10001) {
      SetColor(l, QPalette::WindowText, 0xFFFFFF);
      l->setProperty("FontColor", CssColor(0xFFFFFF));
    }
    if (l->objectName() == "lblMark") l->setAutoFillBackground(true);
  }
  // 8, 9. Combo boxes and font combo boxes.
  if (auto* co = qobject_cast<QComboBox*>(C)) {
    EditLook(co, qobject_cast<QFontComboBox*>(C) ? "QFontComboBox" : "QComboBox", true);
  }
  // 10-12. Edits, button edits and mask edits.
  if (auto* e = qobject_cast<QLineEdit*>(C); e && !qobject_cast<QComboBox*>(e->parent()) &&
                                             !qobject_cast<QAbstractSpinBox*>(e->parent()))
    EditLook(e, "QLineEdit", false);
  // 13. Draw grids.
  if (auto* v = qobject_cast<QTableView*>(C)) {
    QFont f = v->font();
    f.setFamily(ThemeFont());
    v->setFont(f);
    SetColor(v, QPalette::Text, clrText);
  }
  // 14. Date pickers.
  if (auto* d = qobject_cast<QDateEdit*>(C)) ThemeDatePicker(d);
  // 15. Menu items.
  if (auto* a = qobject_cast<QAction*>(C); a && dmImg) dmImg->RzMenuController(a);
  // 16. Popup menus.
  if (auto* m = qobject_cast<QMenu*>(C)) {
    m->setProperty("OwnerDraw", true);
    m->setStyleSheet(QString("QMenu { background-color: #ffffff; color: %1; border: 1px solid %2; }"
                             "QMenu::item:selected { background-color: %3; }")
                         .arg(CssColor(clrText), CssColor(clrLine), CssColor(clrSchemeAccent)));
  }
  // 17. Splitters.
  if (auto* s = qobject_cast<QSplitter*>(C))
    s->setStyleSheet(QString("QSplitter { background-color: %1; } QSplitter::handle { background-color: %1; }")
                         .arg(CssColor(clrPanel)));
}

void ThemeFormComponents(QWidget* Form, bool KeepSize, bool SmallFont) {
  InstallFontSubstitutes();
  // The list is complete before theming starts, so objects made along the way, such as a calendar
  // first created by ThemeDatePicker, are not visited. The form itself is not in the list.
  QList<QObject*> components;
  CollectComponents(Form, components);
  for (QObject* c : components)
    if (!Skipped(c)) ThemeComponent(c, KeepSize, SmallFont);
}

void ScaleForm(QWidget* Form, int Num, int Den) {
  if (Den == 0 || Num == Den) return;
  const double k = double(Num) / Den;
  auto scaled = [k](int v) { return MulDivRound(v, k); };
  QList<QWidget*> widgets{Form};
  widgets += Form->findChildren<QWidget*>();
  // Sizes are read before anything changes, so a font that follows its parent is scaled once.
  QList<double> points;
  // With a factor of 1.25, a child that has its own family but follows a 10 point form would read
  // 12.5 after the form's change and end at 15.625. A font set in pixels reports -1 here, and the
  // test below leaves it alone.
  for (QWidget* w : widgets) points << w->font().pointSizeF();
  for (int i = 0; i < widgets.size(); ++i) {
    QWidget* w = widgets[i];
    if ((w == Form || w->testAttribute(Qt::WA_SetFont)) && points[i] > 0) {
      QFont f = w->font();
      f.setPointSizeF(points[i] * k);
      w->setFont(f);
    }
    // A fixed size stays fixed because both limits go through the same rounding: 18 by 1.25 is
    // 22.5, so minimum and maximum become 23. QWIDGETSIZE_MAX means no limit and is kept, as a
    // factor below 1 would turn it into a real one.
    const QSize mn = w->minimumSize(), mx = w->maximumSize();
    w->setMinimumSize(scaled(mn.width()), scaled(mn.height()));
    w->setMaximumSize(mx.width() >= QWIDGETSIZE_MAX ? QWIDGETSIZE_MAX : scaled(mx.width()),
                      mx.height() >= QWIDGETSIZE_MAX ? QWIDGETSIZE_MAX : scaled(mx.height()));
    if (auto* g = qobject_cast<TCheckGrid*>(w)) {
      for (int c = 0; c < g->columnCount(); ++c) g->setColumnWidth(c, scaled(g->columnWidth(c)));
      g->verticalHeader()->setDefaultSectionSize(scaled(g->verticalHeader()->defaultSectionSize()));
      g->CheckSize = scaled(g->CheckSize);
      g->FitLastColumn();
    }
    // The check box's square grows with its text.
    if (auto* cb = qobject_cast<QCheckBox*>(w)) {
      const int side = scaled(cb->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, cb));
      cb->setStyleSheet(QString("QCheckBox::indicator { width: %1px; height: %1px; }").arg(side));
    }
  }
  for (QLayout* l : Form->findChildren<QLayout*>()) {
    const QMargins m = l->contentsMargins();
    l->setContentsMargins(scaled(m.left()), scaled(m.top()), scaled(m.right()), scaled(m.bottom()));
    // Zero stays zero, and so does the -1 that QGridLayout reports when its horizontal and
    // vertical spacings differ: such a layout keeps both.
    if (l->spacing() > 0) l->setSpacing(scaled(l->spacing()));
  }
  if (Form->isWindow()) Form->resize(scaled(Form->width()), scaled(Form->height()));
}

QFont DialogFont(const QWidget* Parent) {
  QFont f = Parent ? Parent->window()->font() : QApplication::font();
  f.setFamily(ThemeFont());
  return f;
}

void ThemeDialog(QWidget* Dialog, const QWidget* Parent) {
  const QFont f = DialogFont(Parent);
  Dialog->setFont(f);
  // Qt's dialogs make parts of themselves later (the buttons of a message box, the views of a file
  // dialog) and polish them with the application's font under its style sheet: a sheet of the
  // dialog's own gives every part, made now or later, the dialog's font.
  const QString size =
      f.pointSizeF() > 0 ? QString::number(f.pointSizeF()) + "pt" : QString::number(f.pixelSize()) + "px";
  // Replaces any style sheet the dialog had. The size is written in points when the font has one,
  // such as 12.5pt, and in pixels otherwise.
  Dialog->setStyleSheet(QString("* { font-family: \"%1\"; font-size: %2; }").arg(f.family(), size));
}

void ScaleAndThemeForm(QWidget* Form) {
  // Theming comes first: it gives tool buttons 7 points and a fixed height, and ScaleForm
  // multiplies both. In the other order it would put the unscaled values back.
  ThemeFormComponents(Form, false, true);
  const double koef = Cnf ? Cnf->ScaleKoef : 1.0;
  if (koef == 1) return;
  // Turns the factor into a whole ratio over 1000: 1.25 becomes 1250, while 1.0004 becomes 1000
  // and ScaleForm returns at once.
  const int num = RoundEven(koef * 1000);
  ScaleForm(Form, num, 1000);
  for (QObject* c : Form->findChildren<QObject*>()) {
    // The proportional scaling leaves the grids' header font alone: it follows the grid's font.
    if (auto* g = qobject_cast<TCheckGrid*>(c); g && Form->logicalDpiX() == 96)
      g->horizontalHeader()->setFont(g->font());
  }
}

}  // namespace zqgui
