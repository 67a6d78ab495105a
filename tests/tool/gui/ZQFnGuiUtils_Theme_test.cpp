/*
 * Checks that theming gives widgets the colours, fonts, glyphs and sizes of colour scheme 0. Each
 * widget test builds an unshown form, gives its children object names and tags, runs the theming
 * and then reads the widgets' fields, palettes or grabbed pixels. Names and tags have to be set
 * before the theming call, because they decide which look a widget gets or whether it is skipped.
 * Scale factor and scheme are state shared through zq::Cnf, so the fixture sets them before each
 * test and puts the scale back afterwards.
 */
#include "tool/gui/ZQFnGuiUtils_Theme.h"

#include <gtest/gtest.h>

#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QVBoxLayout>

#include "foundation/ZQFnDecl_Config.h"
#include "tests/common/QtTestApp.h"
#include "tool/ZQFnGuiUtils.h"
#include "tool/ZQdmImg.h"
#include "tool/gui/ZQControls.h"
#include "tool/gui/ZQdmImg_Qt.h"

using namespace zqgui;
using zq::TColor;

namespace {

class ThemeTest : public ::testing::Test {
protected:
  void SetUp() override {
    fScale = zq::Cnf->ScaleKoef;
    zq::Cnf->ScaleKoef = 1.5;
    zq::Cnf->ColorSchemeNewID = 0;
    zq::SetColorScheme(0);
    // An empty name means the picture names are not loaded yet, so later tests in the same process
    // skip the loading.
    if (zq::HBIName(zq::HBI_PLUS).empty()) zq::InitImgModule();
  }
  // The scaling test changes ScaleKoef again in its body, so the value is restored here and not at
  // the end of a test.
  void TearDown() override {
    zq::Cnf->ScaleKoef = fScale;
    zq::ResetPalette();
  }

  // The form is the Qt parent and deletes the widget, so the returned pointer is valid only while
  // the form lives. T needs a constructor that takes just a parent.
  template <class T>
  T* Add(QWidget& form, const char* name, int tag = 0) {
    auto* w = new T(&form);
    w->setObjectName(name);
    SetTag(w, tag);
    return w;
  }
  TAdvRepeatButton* AddButton(QWidget& form, const char* name, int tag, const char* caption = "Go") {
    auto* b = new TAdvRepeatButton(caption, &form);
    b->setObjectName(name);
    SetTag(b, tag);
    return b;
  }

  // ScaleKoef as it was before the test; SetUp overwrites the initial value.
  double fScale = 1.25;
};

TEST_F(ThemeTest, VisualStyleOfTheScheme) {
  EXPECT_TRUE(ApplyVclStyle(0));
  EXPECT_EQ(ActiveVclStyleName(), "QuorvelSystemsBlue");
  EXPECT_TRUE(RegisteredVclStyleNames().contains("QuorvelSystemsBlue"));
  EXPECT_TRUE(ApplyVclStyle(0));  // now found among the registered styles
  // No style "QuorvelSystemsGreen" and no resource "Windows10XJ1": nothing changes.
  EXPECT_FALSE(ApplyVclStyle(1));
  EXPECT_FALSE(ApplyVclStyle(9));
  EXPECT_EQ(ActiveVclStyleName(), "QuorvelSystemsBlue");
}

TEST_F(ThemeTest, ToolButtonsByTagAndSkippedNames) {
  QWidget form;
  auto* send = AddButton(form, "btnSend", -1000, "Save Archive File");
  auto* plain = AddButton(form, "btnAll", 0);
  auto* bar = AddButton(form, "btnBar", -2000);
  auto* accent = AddButton(form, "btnAccent", 1000010, "Next");
  auto* other = AddButton(form, "btnOtherTag", 1000099, "Other");
  // The skipped names are matched with case: "notformButton" stays unthemed, while "NotFormButton"
  // below is themed like any button with tag 0.
  auto* skipped = AddButton(form, "notformButton", 0);
  auto* notSkipped = AddButton(form, "NotFormButton", 0);
  auto* todo = AddButton(form, "rbToDo", 0);
  // The face of a fresh, unthemed button is the yardstick for the buttons that theming must leave
  // alone.
  const TColor defaultFace = TAdvRepeatButton().Color;
  // Read before theming, as the check below is that the size does not change.
  const double otherSize = other->font().pointSizeF();
  ThemeFormComponents(&form, false, true);

  const struct {
    TAdvRepeatButton* b;
    TColor face, border, hot, down, font;
  } cases[] = {
      {send, 0x804000, 0x804000, 0xF8BE75, 0x804000, 0xFFFFFF},
      {plain, 0xDCDCDC, 0xC8C8C8, 0xF8BE75, 0x804000, 0x353333},
      {notSkipped, 0xDCDCDC, 0xC8C8C8, 0xF8BE75, 0x804000, 0x353333},
      {bar, 0xF0F0F0, 0xF0F0F0, 0xF0F0F0, 0xF0F0F0, 0xFFFFFF},
      {accent, 0xF8BE75, 0xF8BE75, 0xF8BE75, 0xF8BE75, 0x252323},
  };
  for (const auto& c : cases) {
    // Names the button in a failure message, since all cases share the same checks.
    SCOPED_TRACE(c.b->objectName().toStdString());
    EXPECT_EQ(c.b->Color, c.face);
    EXPECT_EQ(c.b->ColorTo, c.face);
    EXPECT_EQ(c.b->BorderColor, c.border);
    EXPECT_EQ(c.b->ColorHot, c.hot);
    EXPECT_EQ(c.b->ColorDown, c.down);
    EXPECT_EQ(c.b->FontColor, c.font);
    EXPECT_EQ(c.b->font().family(), "Calibri");
    EXPECT_FALSE(c.b->Rounded);
    EXPECT_EQ(c.b->RepeatPause, 0);
    EXPECT_EQ(c.b->cursor().shape(), Qt::PointingHandCursor);
  }
  // Ordinary buttons: bold caption font of 7 points and 18 pixels.
  EXPECT_TRUE(send->font().bold());
  EXPECT_DOUBLE_EQ(send->font().pointSizeF(), 7);
  // Still 18 although SetUp made ScaleKoef 1.5: this pass does not scale. ScaleAndThemeForm does,
  // and gives 18 * 1.5 = 27 in the scaling test.
  EXPECT_EQ(send->height(), 18);
  EXPECT_EQ(accent->text(), "NEXT");
  // A tag of its own without colours: only the common part, no size or caption change.
  EXPECT_EQ(other->Color, defaultFace);
  EXPECT_EQ(other->ColorHot, defaultFace);
  EXPECT_EQ(other->BorderHotColor, 0x804000);
  EXPECT_EQ(other->text(), "Other");
  EXPECT_DOUBLE_EQ(other->font().pointSizeF(), otherSize);
  // Skipped by name.
  EXPECT_EQ(skipped->Color, defaultFace);
  EXPECT_EQ(todo->Color, defaultFace);
  EXPECT_TRUE(todo->Rounded);

  // The face really is drawn in the bar colour.
  send->resize(120, 27);
  const QImage img = send->grab().toImage();
  // A TColor keeps blue in its high byte and red in its low one: 0x804000 is blue 0x80, green
  // 0x40, red 0x00, which QColor takes in the reverse order.
  EXPECT_EQ(img.pixelColor(4, img.height() / 2), QColor(0x00, 0x40, 0x80));
  const QImage plainImg = plain->grab().toImage();
  // The plain button's border (0xC8C8C8) differs from its face (0xDCDCDC), so the pixel has to lie
  // inside the border.
  EXPECT_EQ(plainImg.pixelColor(3, plainImg.height() / 2), QColor(0xDC, 0xDC, 0xDC));
}

TEST_F(ThemeTest, PageControlsByTag) {
  QWidget form;
  auto* p0 = Add<TPageControl>(form, "pc0", 0);
  auto* p1 = Add<TPageControl>(form, "pc1", 10001);
  auto* p2 = Add<TPageControl>(form, "pc2", 10002);
  // Each control needs a page before theming, because the page's own palette is set as well and
  // widget(0) is read below.
  for (auto* p : {p0, p1, p2}) p->addTab(new QWidget, "Tab");
  ThemeFormComponents(&form, false, true);
  EXPECT_EQ(p0->BackgroundColor, 0xFFFFFF);
  EXPECT_EQ(p0->FlatColor, 0xDCDCDC);
  EXPECT_EQ(p0->TabUnselectedColor, 0xFFFFFF);
  EXPECT_TRUE(p0->SquareCorners);
  EXPECT_EQ(p1->BackgroundColor, 0x804000);
  EXPECT_EQ(p1->Color, 0xF5F5F5);
  EXPECT_EQ(p1->TextUnselectedColor, 0xFFFFFF);
  EXPECT_EQ(p1->widget(0)->palette().color(QPalette::Window), QColor(0xF5, 0xF5, 0xF5));
  EXPECT_EQ(p2->BackgroundColor, 0xF5F5F5);
  EXPECT_EQ(p2->Color, 0xFFFFFF);
  EXPECT_EQ(p2->TabUnselectedColor, 0xF5F5F5);
  EXPECT_EQ(p2->widget(0)->palette().color(QPalette::Window), QColor(0xFF, 0xFF, 0xFF));
}

TEST_F(ThemeTest, GridsLabelsEditsAndDatePickers) {
  QWidget form;
  auto* grid = Add<TCheckGrid>(form, "grdFiles");
  grid->SetColumns({"", "Product"}, {23, 69});
  grid->SetRowCount(2);
  auto* view = Add<QTableView>(form, "plainView");
  auto* label = Add<QLabel>(form, "lblBar", 10001);
  auto* mark = Add<QLabel>(form, "lblMark");
  auto* edit = Add<QLineEdit>(form, "edName");
  auto* date = Add<QDateEdit>(form, "dpDate");
  int changes = 0;
  // Connected before theming, so that a date change caused by setting the display format would be
  // counted.
  QObject::connect(date, &QDateEdit::dateChanged, [&] { ++changes; });
  ThemeFormComponents(&form, false, true);

  EXPECT_EQ(grid->GridLineColor, 0xDCDCDC);
  EXPECT_EQ(grid->BorderColor, 0xDCDCDC);
  EXPECT_EQ(grid->SelectionColor, 0xF8BE75);
  EXPECT_EQ(grid->FixedGradientFrom, 0xFAFAFA);
  EXPECT_EQ(grid->SelectionTextColor, 0x252323);
  EXPECT_TRUE(grid->HideFocusRect);
  EXPECT_FALSE(grid->VertLines);
  EXPECT_EQ(grid->font().family(), "Calibri");
  // Without the image module the grid keeps its own check-box drawing and selection display.
  EXPECT_TRUE(grid->CheckedGlyph.isNull());
  EXPECT_TRUE(grid->ShowSelection);
  EXPECT_EQ(view->font().family(), "Calibri");  // the draw-grid step
  EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(Qt::white));
  EXPECT_TRUE(mark->autoFillBackground());
  EXPECT_EQ(mark->palette().color(QPalette::WindowText), QColor(0x23, 0x23, 0x25));
  // The properties hold colours as #rrggbb text, so the bytes turn round: 0xF8BE75 becomes
  // "#75bef8".
  EXPECT_EQ(edit->property("FrameColor").toString(), "#75bef8");
  EXPECT_EQ(edit->property("ReadOnlyColor").toString(), "#f5f5f5");
  EXPECT_EQ(date->displayFormat(), "MM/dd/yyyy");
  EXPECT_EQ(changes, 0);

  // With the image module: the scheme's glyph pair and the selection shown.
  TdmImg module;
  ThemeFormComponents(&form, false, true);
  QPixmap expected;
  module.GetListGlyph(expected, 2);
  // Compared as images, because QImage's equality looks at the pixels.
  EXPECT_EQ(grid->CheckedGlyph.toImage(), expected.toImage());
  module.GetListGlyph(expected, 3);
  EXPECT_EQ(grid->UnCheckedGlyph.toImage(), expected.toImage());
  // A button whose caption names a picture gets the picture's glyphs.
  auto* plus = AddButton(form, "btnPlus", 0, "PLUS");
  ThemeComponent(plus, false, true);
  EXPECT_FALSE(plus->Glyph.isNull());
  EXPECT_FALSE(plus->ShowCaption);
}

TEST_F(ThemeTest, ScalingFollowsScaleKoef) {
  // Fills a form the caller owns, so both blocks start from the same unscaled sizes and each form
  // is gone before the factor changes.
  auto build = [this](QWidget& form) {
    form.resize(574, 494);
    auto* lay = new QVBoxLayout(&form);
    lay->setContentsMargins(10, 8, 10, 8);
    auto* grid = Add<TCheckGrid>(form, "grd");
    grid->SetColumns({"", "Product", "File Name"}, {23, 69, 163});
    lay->addWidget(grid);
    auto* b = AddButton(form, "btn", 0);
    lay->addWidget(b);
    return std::pair{grid, b};
  };
  {
    // With factor 1 all sizes must come out as built, which separates the theming from the
    // scaling.
    zq::Cnf->ScaleKoef = 1;
    QWidget form;
    auto [grid, b] = build(form);
    ScaleAndThemeForm(&form);
    EXPECT_EQ(form.size(), QSize(574, 494));
    EXPECT_EQ(grid->columnWidth(0), 23);
    EXPECT_EQ(b->height(), 18);
    EXPECT_DOUBLE_EQ(b->font().pointSizeF(), 7);
  }
  {
    zq::Cnf->ScaleKoef = 1.5;
    QWidget form;
    auto [grid, b] = build(form);
    ScaleAndThemeForm(&form);
    // 574 * 1.5 = 861 and 494 * 1.5 = 741.
    EXPECT_EQ(form.size(), QSize(861, 741));
    // Halves round up: 23 * 1.5 = 34.5 gives 35, and 69 * 1.5 = 103.5 gives 104. Truncating would
    // give 34 and 103.
    EXPECT_EQ(grid->columnWidth(0), 35);
    EXPECT_EQ(grid->columnWidth(1), 104);
    EXPECT_EQ(grid->horizontalHeader()->height(), 33);
    EXPECT_EQ(b->height(), 27);
    // Font sizes keep their fraction: 7 * 1.5 = 10.5 points.
    EXPECT_DOUBLE_EQ(b->font().pointSizeF(), 10.5);
    // Layout margins scale too: 10 becomes 15 and 8 becomes 12.
    EXPECT_EQ(form.layout()->contentsMargins(), QMargins(15, 12, 15, 12));
    // The header font follows the grid's font.
    EXPECT_EQ(grid->horizontalHeader()->font().pointSizeF(), grid->font().pointSizeF());
  }
}

}  // namespace
