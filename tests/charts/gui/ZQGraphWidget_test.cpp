// The diagram control driven by scripted Qt events on the offscreen platform, and its renders.
#include "charts/gui/ZQGraphWidget.h"

#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>

#include <QFile>
#include <QContextMenuEvent>
#include <QImage>
#include <QMenu>
#include <QClipboard>
#include <QMimeData>
#include <QScrollBar>
#include <QSvgRenderer>
#include <QPainter>
#include <QtTest/QTest>

#include <filesystem>

#include "tests/common/QtTestApp.h"
#include "tests/common/TestUtil.h"

using namespace zq;

namespace {

class GraphWidgetTest : public ::testing::Test {
protected:
  void SetUp() override {
    w = std::make_unique<TGraphWidget>();
    w->resize(400, 300);
    w->show();
    QApplication::processEvents();
  }
  TGraphView& G() { return w->Graph(); }
  TGraphNode* Node(int l, int t, int wd, int h, const TGraphObjectClass* cls = nullptr) {
    return G().TSimpleGraph::InsertNode(TRect{l, t, l + wd, t + h}, cls);
  }
  void Press(QPoint p, Qt::KeyboardModifiers m = {}) { QTest::mousePress(w.get(), Qt::LeftButton, m, p); }
  void Move(QPoint p, Qt::KeyboardModifiers m = {}) {
    QTest::mouseEvent(QTest::MouseMove, w.get(), Qt::NoButton, m, p);
  }
  void Release(QPoint p, Qt::KeyboardModifiers m = {}) { QTest::mouseRelease(w.get(), Qt::LeftButton, m, p); }
  std::unique_ptr<TGraphWidget> w;
};

TEST_F(GraphWidgetTest, DragSnapsToTheGridUnlessCtrl) {
  struct Case {
    Qt::KeyboardModifiers mods;
    TPoint moved;
  } cases[] = {{Qt::NoModifier, {8, 0}}, {Qt::ControlModifier, {13, 3}}};
  for (const Case& c : cases) {
    TGraphNode* n = Node(10, 10, 40, 40);
    Press({17, 17}, c.mods);
    Move({30, 20}, c.mods);
    Release({30, 20}, c.mods);
    EXPECT_EQ(n->Left() - 10, c.moved.X);
    EXPECT_EQ(n->Top() - 10, c.moved.Y);
    n->Free();
  }
}

TEST_F(GraphWidgetTest, DragsMoveByWhatThePointerMoved) {
  // Level, upright and slanting drags, with snapping off and with Ctrl held over a snapping grid;
  // the second move message repeats the first and changes nothing.
  struct Case {
    const char* what;
    QPoint to;
    bool snap;
    Qt::KeyboardModifiers mods;
  } cases[] = {
      {"level", {60, 20}, false, {}},         {"upright", {20, 60}, false, {}},
      {"slanting", {60, 44}, false, {}},      {"level with Ctrl", {60, 20}, true, Qt::ControlModifier},
      {"upright with Ctrl", {20, 7}, true, Qt::ControlModifier},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    G().SnapToGrid = c.snap;
    TGraphNode* n = Node(10, 10, 40, 40);
    Press({20, 20}, c.mods);
    Move(c.to, c.mods);
    Move(c.to, c.mods);
    Release(c.to, c.mods);
    EXPECT_EQ(n->Left(), 10 + c.to.x() - 20);
    EXPECT_EQ(n->Top(), 10 + c.to.y() - 20);
    n->Free();
  }
}

TEST_F(GraphWidgetTest, ClickOnASlantingLinkSelectsIt) {
  // Parent to child, a shallow slope and a steep one; the click lands on the drawn line.
  struct Case {
    TRect child;
  } cases[] = {{{300, 100, 340, 140}}, {{60, 250, 100, 290}}, {{240, 40, 280, 80}}};
  for (const Case& c : cases) {
    TGraphNode* parent = Node(0, 0, 40, 40);
    TGraphNode* child = Node(c.child.Left, c.child.Top, 40, 40);
    TGraphLink* l = G().InsertLink(parent, child);
    G().ClearSelection();
    for (int quarter = 1; quarter <= 3; ++quarter) {
      const TPoint s = l->StartPt(), e = l->EndPt();
      const QPoint at(s.X + (e.X - s.X) * quarter / 4, s.Y + (e.Y - s.Y) * quarter / 4);
      SCOPED_TRACE(testing::Message() << c.child.Left << "," << c.child.Top << " at " << at.x() << "," << at.y());
      Press(at);
      Release(at);
      ASSERT_EQ(G().SelectedObjectsCount(), 1);
      EXPECT_EQ(G().SelectedObjects().First(), l);
      G().ClearSelection();
    }
    parent->Free();
    child->Free();
  }
}

// A click hits a link as near to its line whatever the line's slope: a level (spouse) line, an
// upright one and a slanting one are each hit up to 4 pixels (pen 1, markers 3) to either side of
// their middle, and not 6 pixels away.
TEST_F(GraphWidgetTest, LinksOfEverySlopeAreHitAsNearToTheirLine) {
  ASSERT_EQ(G().MarkerSize, 3);
  struct Case {
    const char* what;
    TPoint to;
  } cases[] = {{"level", {260, 20}}, {"upright", {20, 220}}, {"slanting", {240, 200}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TGraphNode* a = Node(20, 20, 40, 40);
    TGraphNode* b = Node(c.to.X, c.to.Y, 40, 40);
    TGraphLink* l = G().InsertLink(a, b);
    ASSERT_EQ(l->Pen().Width, 1);
    const TPoint s = l->StartPt(), e = l->EndPt();
    const double len = std::hypot(e.X - s.X, e.Y - s.Y), nx = -(e.Y - s.Y) / len, ny = (e.X - s.X) / len;
    const QPoint mid((s.X + e.X) / 2, (s.Y + e.Y) / 2);
    for (int d : {-6, -5, -4, -3, -1, 0, 1, 3, 4, 5, 6}) {
      G().ClearSelection();
      const QPoint at = mid + QPoint(int(std::lround(d * nx)), int(std::lround(d * ny)));
      Press(at);
      Release(at);
      const bool hit = G().SelectedObjectsCount() == 1 && G().SelectedObjects().First() == l;
      EXPECT_EQ(hit, std::abs(d) <= 4) << "at " << d << " from the line";
    }
    a->Free();
    b->Free();
  }
}

TEST_F(GraphWidgetTest, ResizeFromTheWestKeepsTheRightEdge) {
  G().SnapToGrid = false;
  TGraphNode* n = Node(100, 50, 40, 40);
  n->SetSelected(true);
  // The west marker sits at (101, 70).
  Press({101, 70});
  Move({131, 71});
  Release({131, 71});
  EXPECT_EQ(n->Width(), 16);
  EXPECT_EQ(n->Left() + n->Width(), 140);
}

TEST_F(GraphWidgetTest, FreezeTopLeftStopsAtZero) {
  G().SnapToGrid = false;
  G().SetFreezeTopLeft(true);
  TGraphNode* n = Node(20, 20, 40, 40);
  Press({30, 30});
  Move({5, 41});
  Release({5, 41});
  EXPECT_EQ(n->Left(), 0);
  EXPECT_EQ(n->Top(), 31);
}

TEST_F(GraphWidgetTest, InsertModeClicksAndDrags) {
  G().SetCommandMode(cmInsertNode);
  QTest::mouseClick(w.get(), Qt::LeftButton, {}, {50, 50});
  EXPECT_EQ(G().ObjectsCount(), 0);
  EXPECT_EQ(G().CommandMode(), cmEdit);

  G().SetCommandMode(cmInsertNode);
  Press({20, 20}, Qt::ShiftModifier);
  Move({100, 70}, Qt::ShiftModifier);
  Release({100, 70}, Qt::ShiftModifier);
  ASSERT_EQ(G().ObjectsCount(), 1);
  EXPECT_EQ(G().Objects()[0]->BoundsRect(), (TRect{16, 16, 96, 64}));
  EXPECT_EQ(G().CommandMode(), cmInsertNode);
}

TEST_F(GraphWidgetTest, KeysReachTheDiagram) {
  Node(10, 10, 40, 40);
  Node(100, 10, 40, 40);
  w->setFocus();
  QTest::keyClick(w.get(), Qt::Key_Tab);
  ASSERT_EQ(G().SelectedObjectsCount(), 1);
  EXPECT_EQ(G().SelectedObjects().First(), G().Objects()[0]);
  QTest::keyClick(w.get(), Qt::Key_Right);
  EXPECT_EQ(static_cast<TGraphNode*>(G().Objects()[0])->Left(), 18);
  G().SetZoom(25);
  QTest::keyClick(w.get(), Qt::Key_Minus, Qt::KeypadModifier);
  EXPECT_EQ(G().Zoom, 10);
  QTest::keyClick(w.get(), Qt::Key_C, Qt::ControlModifier);
  QTest::keyClick(w.get(), Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(G().ObjectsCount(), 3);
}

TEST_F(GraphWidgetTest, KeypadThreeF7AndF9CopyPasteAndCut) {
  TGraphNode* n = Node(10, 10, 40, 40);
  n->SetText("Paul");
  w->setFocus();
  QGuiApplication::clipboard()->clear();
  auto held = [] {
    const QMimeData* m = QGuiApplication::clipboard()->mimeData();
    return m && m->hasFormat(GraphClipboardMimeType());
  };
  // Without Ctrl the keys do nothing.
  n->SetSelected(true);
  for (Qt::Key k : {Qt::Key_F7, Qt::Key_F9}) QTest::keyClick(w.get(), k);
  QTest::keyClick(w.get(), Qt::Key_3, Qt::KeypadModifier);
  EXPECT_EQ(G().ObjectsCount(), 1);
  EXPECT_FALSE(held());
  // The digit 3 above the letters is not the keypad's.
  QTest::keyClick(w.get(), Qt::Key_3, Qt::ControlModifier);
  EXPECT_FALSE(held());

  // With NumLock off the keypad's 3 reads as its Page Down, and Ctrl with it copies too; the Page
  // Down key of its own does not.
  QTest::keyClick(w.get(), Qt::Key_PageDown, Qt::ControlModifier);
  EXPECT_FALSE(held());
  QTest::keyClick(w.get(), Qt::Key_PageDown, Qt::ControlModifier | Qt::KeypadModifier);
  EXPECT_TRUE(held());
  QGuiApplication::clipboard()->clear();
  ASSERT_FALSE(held());

  QTest::keyClick(w.get(), Qt::Key_3, Qt::ControlModifier | Qt::KeypadModifier);
  EXPECT_TRUE(held());
  QTest::keyClick(w.get(), Qt::Key_F7, Qt::ControlModifier);
  ASSERT_EQ(G().ObjectsCount(), 2);
  TGraphObject* pasted = G().Objects()[1];
  EXPECT_EQ(pasted->Text(), "Paul");
  EXPECT_EQ(G().SelectedObjects().First(), pasted);
  QTest::keyClick(w.get(), Qt::Key_F9, Qt::ControlModifier);
  EXPECT_EQ(G().ObjectsCount(), 1);
  EXPECT_EQ(G().Objects()[0], n);
  QTest::keyClick(w.get(), Qt::Key_F7, Qt::ControlModifier);
  EXPECT_EQ(G().ObjectsCount(), 2);
}

TEST_F(GraphWidgetTest, LinkEndDroppedOnAJoinedNodeStays) {
  TGraphNode* a = Node(0, 0, 50, 50);
  TGraphNode* b = Node(200, 0, 50, 50);
  TGraphNode* c = Node(200, 150, 50, 50);
  G().InsertLink(a, b);
  TGraphLink* cb = G().InsertLink(c, a);
  TGraphLink* ab = static_cast<TGraphLink*>(G().Objects()[3]);
  ab->SetSelected(true);
  const TPoint end = ab->EndPt();
  Press({end.X, end.Y});
  Move({225, 175});
  Release({225, 175});
  EXPECT_EQ(ab->ToNode(), b);  // c is already joined to a, the other end
  ASSERT_NE(cb, nullptr);
  // Dropped on a free node, the end moves there.
  TGraphNode* d = Node(0, 150, 50, 50);
  ab->SetSelected(true);
  const TPoint e2 = ab->EndPt();
  Press({e2.X, e2.Y});
  Move({25, 175});
  Release({25, 175});
  EXPECT_EQ(ab->ToNode(), d);
}

// A small family: two parents joined by a link, a child below.
void BuildFamily(TGraphView& g) {
  TGraphNode* a = g.TSimpleGraph::InsertNode(TRect{20, 20, 140, 70});
  TGraphNode* b = g.TSimpleGraph::InsertNode(TRect{240, 20, 360, 70}, TRoundRectangularNode::ClassInfo());
  TGraphNode* c = g.TSimpleGraph::InsertNode(TRect{130, 160, 250, 210}, TEllipticNode::ClassInfo());
  a->SetText("John\r\nFather");
  b->SetText("Mary");
  c->SetText("Anne");
  for (TGraphNode* n : {a, b, c}) {
    TGraphBrush br = n->Brush();
    br.Color = 0xE0C0A0;  // light blue
    n->SetBrush(br);
    TGraphPen pen = n->Pen();
    pen.Color = 0x000080;  // dark red
    n->SetPen(pen);
  }
  g.InsertLink(a, b)->SetKind(lkUndirected);
  g.InsertLink(a, c);
}

TEST_F(GraphWidgetTest, FamilyRenderShowsFillsBordersAndLinks) {
  G().ShowGrid = false;
  BuildFamily(G());
  const QImage img = w->RenderImage();
  ASSERT_FALSE(img.isNull());
  // With ZQ_SCREENSHOT set (a file name) the picture is kept for a look (docs/diagram-family.png).
  if (const char* file = std::getenv("ZQ_SCREENSHOT")) {
    EXPECT_TRUE(img.save(file));
  }
  // A node's fill (away from its text), its border, a link's line, the white background.
  const QColor fill = img.pixelColor(30, 60);
  EXPECT_NEAR(fill.red(), 0xA0, 8);
  EXPECT_NEAR(fill.green(), 0xC0, 8);
  EXPECT_NEAR(fill.blue(), 0xE0, 8);
  const QColor border = img.pixelColor(80, 20);
  EXPECT_GT(border.red(), 100);
  EXPECT_LT(border.green(), 40);
  // The line at y = 45 is anti-aliased over the two pixel rows it straddles.
  for (int y : {44, 45}) {
    const QColor line = img.pixelColor(190, y);
    EXPECT_LT(line.red() + line.green() + line.blue(), 500) << y;
  }
  EXPECT_EQ(img.pixelColor(380, 280), QColor(Qt::white));

  int h = 0, wd = 0;
  w->GetAsMetafile(h, wd, true, 5, false);
  EXPECT_EQ(wd, 360 + 10 - 20);
  EXPECT_EQ(h, 210 + 10 - 20);
}

// The extent of the dark pixels (text, borders) of an image within a rectangle.
QRect DarkExtent(const QImage& Img, const QRect& Within) {
  QRect r;
  for (int y = Within.top(); y <= Within.bottom(); ++y)
    for (int x = Within.left(); x <= Within.right(); ++x) {
      const QColor c = Img.pixelColor(x, y);
      if (c.red() + c.green() + c.blue() < 300) r |= QRect(x, y, 1, 1);
    }
  return r;
}

TEST_F(GraphWidgetTest, SvgExportFillsItsViewBoxAndReadsAsOnScreen) {
  G().ShowGrid = false;
  BuildFamily(G());
  G().Objects()[0]->SetText("Robert Tremblay");
  const QImage screen = w->RenderImage();
  zqtest::TempDir tmp;
  const QString file = QString::fromStdString((tmp.Path() / "map.svg").string());
  ASSERT_TRUE(w->SaveAsMetafile(file));
  QSvgRenderer svg(file);
  ASSERT_TRUE(svg.isValid());
  // The diagram spans (20, 20) to (360, 210); the file's view box is that, from (0, 0), with room
  // round it for half the bodies' outlines (4 wide).
  ASSERT_EQ(svg.viewBox(), QRect(0, 0, 344, 194));
  QImage img(344, 194, QImage::Format_RGB32);
  img.fill(Qt::white);
  {
    QPainter p(&img);
    svg.render(&p, QRectF(0, 0, 344, 194));
  }
  const QPoint shift(-18, -18);
  // The outer outlines are whole, as on screen: the left and top ones of the first node, the
  // right one of the second and the bottom one of the child.
  for (const QRect& edge :
       {QRect(10, 40, 14, 1), QRect(70, 10, 1, 14), QRect(350, 40, 20, 1), QRect(190, 200, 1, 20)}) {
    SCOPED_TRACE(testing::Message() << edge.x() << "," << edge.y());
    const QRect a = DarkExtent(screen, edge), b = DarkExtent(img, edge.translated(shift).intersected(img.rect()));
    ASSERT_FALSE(a.isEmpty());
    EXPECT_EQ(b.translated(-shift), a);
  }
  // Fills near the far corners of the drawing land where the screen shows them: the right
  // node's fill by its right edge, the child ellipse's fill low on its left.
  for (QPoint at : {QPoint(30, 60), QPoint(350, 60), QPoint(150, 190), QPoint(190, 100)}) {
    SCOPED_TRACE(testing::Message() << at.x() << "," << at.y());
    const QColor a = screen.pixelColor(at), b = img.pixelColor(at + shift);
    EXPECT_NEAR(a.red(), b.red(), 12);
    EXPECT_NEAR(a.green(), b.green(), 12);
    EXPECT_NEAR(a.blue(), b.blue(), 12);
  }
  EXPECT_NEAR(img.pixelColor(QPoint(350, 60) + shift).blue(), 0xE0, 12);
  // The two words of the first node sit as on screen, one space apart: the text's extent is
  // the screen's, moved.
  const QRect band(24, 24, 112, 26);
  const QRect onScreen = DarkExtent(screen, band), inFile = DarkExtent(img, band.translated(shift));
  ASSERT_FALSE(onScreen.isEmpty());
  EXPECT_NEAR(inFile.left() - shift.x(), onScreen.left(), 2);
  EXPECT_NEAR(inFile.right() - shift.x(), onScreen.right(), 2);
  EXPECT_NEAR(inFile.height(), onScreen.height(), 2);
}

TEST_F(GraphWidgetTest, TableNodeMarkupIsTheNodeTextPieces) {
  auto* t = static_cast<TTableNode*>(Node(10, 10, 240, 150, TTableNode::ClassInfo()));
  t->SetText("Assets;House|500,000;Boat~Values at death");
  const std::string hs = std::to_string(G().HeadingTextSize()), rs = std::to_string(G().RowTextSize());
  const std::vector<std::string> want = {
      "<p align=\"center\"><font face=\"Calibri\" size=" + hs + "><b>Assets</b></font>",
      "<p align=\"left\"><font face=\"Calibri\" size=" + rs + ">House</font>",
      "<p align=\"right\"><font face=\"Calibri\" size=" + rs + ">500,000</font>",
      "<p align=\"center\"><font face=\"Calibri\" size=" + rs + ">Boat</font>",
      "<p align=\"right\"><font face=\"Calibri\" size=" + rs + "></font>",
      "<p align=\"left\"><font face=\"Calibri\" size=8>Values at death</font>",
  };
  EXPECT_EQ(TableNodeMarkup(G(), *t), want);
}

TEST_F(GraphWidgetTest, TableNodesWrapLabelsAndGrowWithRows) {
  const std::string wrapped = WrapCellText(G().Font(), "Registered savings plan", 40);
  EXPECT_NE(wrapped.find('\r'), std::string::npos);
  EXPECT_EQ(WrapCellText(G().Font(), "RRSP", 1000), "RRSP");
  auto* t = static_cast<TTableNode*>(Node(10, 10, 200, 150, TTableNode::ClassInfo()));
  t->SetText("Assets;House|500,000;Car|(20,000)");
  const int two = TableNodeHeight(G(), *t);
  t->SetText("Assets;House|500,000;Car|(20,000);Boat~Values at death");
  EXPECT_GT(TableNodeHeight(G(), *t), two);
  const QImage img = w->RenderImage();
  // The value in brackets is drawn in red somewhere in the table.
  int red = 0;
  for (int y = 10; y < 160; ++y)
    for (int x = 10; x < 210; ++x) {
      const QColor c = img.pixelColor(x, y);
      if (c.red() > 180 && c.green() < 90 && c.blue() < 90) ++red;
    }
  EXPECT_GT(red, 0);
}

TEST_F(GraphWidgetTest, PrintCentresTheDiagramWhateverTheTargetResolution) {
  // Twice as wide as high, printed into a square at (20, 20): the full width, centred upright.
  TGraphNode* n = Node(0, 0, 200, 100);
  TGraphBrush br = n->Brush();
  br.Color = 0xFF0000;  // blue
  n->SetBrush(br);
  for (int dotsPerMeter : {3780, 11811}) {  // 96 and 300 dots an inch
    SCOPED_TRACE(dotsPerMeter);
    QImage img(200, 200, QImage::Format_RGB32);
    img.setDotsPerMeterX(dotsPerMeter);
    img.setDotsPerMeterY(dotsPerMeter);
    img.fill(Qt::white);
    {
      QPainter p(&img);
      w->Print(p, {20, 20, 100, 100});
    }
    auto blue = [&](int x, int y) {
      const QColor c = img.pixelColor(x, y);
      return c.blue() > 200 && c.red() < 60 && c.green() < 60;
    };
    EXPECT_TRUE(blue(70, 70));
    EXPECT_TRUE(blue(24, 70));
    EXPECT_TRUE(blue(115, 70));
    EXPECT_FALSE(blue(70, 40));
    EXPECT_FALSE(blue(70, 100));
    EXPECT_FALSE(blue(130, 70));
  }
}

TEST_F(GraphWidgetTest, EmptyDiagramPrintsNothing) {
  QImage img(100, 100, QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter p(&img);
  w->Print(p, {0, 0, 100, 100});
  p.end();
  EXPECT_EQ(img.pixelColor(50, 50), QColor(Qt::white));
  int h = 0, wd = 0;
  w->GetAsMetafile(h, wd, true, 4, false);
  EXPECT_EQ(wd, 8);
  EXPECT_EQ(h, 8);
}

TEST_F(GraphWidgetTest, RightClickShowsTheMenus) {
  QMenu objects, control;
  objects.addAction("Object");
  control.addAction("Control");
  w->ObjectPopupMenu = &objects;
  w->PopupMenu = &control;
  TGraphNode* n = Node(10, 10, 40, 40);
  auto rightClick = [&](QPoint p) {
    QContextMenuEvent e(QContextMenuEvent::Mouse, p, w->mapToGlobal(p));
    QApplication::sendEvent(w.get(), &e);
    return e.isAccepted();
  };
  n->SetSelected(true);
  EXPECT_TRUE(rightClick({20, 20}));
  EXPECT_TRUE(objects.isVisible());
  EXPECT_FALSE(control.isVisible());
  objects.close();
  // The host's handler takes it: no menu.
  G().OnObjectContextPopup = [](TGraphView&, TGraphObject*, TPoint, bool& h) { h = true; };
  EXPECT_TRUE(rightClick({20, 20}));
  EXPECT_FALSE(objects.isVisible());
  G().ClearSelection();
  EXPECT_TRUE(rightClick({200, 200}));
  EXPECT_TRUE(control.isVisible());
  control.close();
}

TEST_F(GraphWidgetTest, ScrollBarsStepStyleAndMirror) {
  Node(0, 0, 2000, 1000);
  QApplication::processEvents();
  QScrollBar& h = w->HorzBar();
  ASSERT_TRUE(h.isVisible());
  TGraphScrollBar& gh = G().HorzScrollBar;
  gh.Smooth = true;
  G().RefreshScrollBars();
  int repaints = 0;
  G().OnScrollDelay = [](int) {};
  auto paint = G().OnRepaintNow;
  G().OnRepaintNow = [&] {
    ++repaints;
    paint();
  };
  h.triggerAction(QAbstractSlider::SliderSingleStepAdd);
  EXPECT_EQ(gh.Position(), gh.Increment);
  EXPECT_EQ(h.value(), gh.Position());
  EXPECT_EQ(repaints, gh.LineDiv);
  h.triggerAction(QAbstractSlider::SliderToMaximum);
  EXPECT_EQ(gh.Position(), gh.CalcRange());

  EXPECT_TRUE(h.styleSheet().isEmpty());
  G().FlatScrollBars = true;
  gh.SetStyle(ssFlat);
  EXPECT_TRUE(h.styleSheet().contains("border: none"));
  G().FlatScrollBars = false;  // a right-to-left system keeps the regular bars
  gh.SetStyle(ssHotTrack);
  EXPECT_TRUE(h.styleSheet().isEmpty());

  // Right to left: the vertical bar on the left, the client after it, the horizontal bar at
  // its end; a click still lands on the graph point under it.
  w->setLayoutDirection(Qt::RightToLeft);
  QApplication::processEvents();
  const int bar = G().Thickness(G().VertScrollBar);
  EXPECT_EQ(w->VertBar().geometry().left(), 0);
  EXPECT_EQ(w->ClientOrigin(), QPoint(bar, 0));
  EXPECT_EQ(gh.Position(), gh.CalcRange());
  G().SetScrollPosition(gh, 0);
  G().ClearSelection();
  Press({bar + 30, 30});
  Release({bar + 30, 30});
  EXPECT_EQ(G().SelectedObjectsCount(), 1);
  w->setLayoutDirection(Qt::LeftToRight);
  QApplication::processEvents();
  EXPECT_EQ(w->ClientOrigin(), QPoint(0, 0));
  EXPECT_EQ(gh.Position(), 0);
}

}  // namespace
