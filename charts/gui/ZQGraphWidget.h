#pragma once
// The diagram control on Qt: a window that shows a TGraphView zoomed and scrolled, passes the
// mouse, wheel and keys to it, paints it, and exports it (a recorded picture in memory, an SVG
// file on disk, printing onto any paint device, a bitmap of the window).
#include <QPicture>
#include <QPixmap>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "charts/gui/ZQGraphView.h"
#include "charts/gui/ZQMiniHtml.h"

class QMenu;
class QScrollBar;

namespace zq {

// The clipboard format that carries diagram objects.
QString GraphClipboardMimeType();

// What a drawing surface is: the control's own canvas skips what lies outside the visible
// bounds; printing, pictures and bitmaps draw everything.
struct TGraphCanvas {
  QPainter& P;
  bool OwnCanvas = false;
};

// The drawing routines of the diagram (graph coordinates; the painter carries the zoom).
void PaintBackdrop(TGraphCanvas& C, const TGraphView& G, const QRect& Clip, QColor Background);
void DrawGraph(TGraphCanvas& C, TGraphView& G);
void PaintObject(TGraphCanvas& C, TGraphView& G, TGraphObject& O, bool WithBody, bool WithText);
void PaintHandles(TGraphCanvas& C, TGraphView& G, TGraphObject& O);
// A table label with carriage returns inserted so that each line fits MaxWidth.
std::string WrapCellText(const TGraphFont& Font, const std::string& Text, int MaxWidth);
// The mini-HTML pieces a table node draws, in order: its title, each row's label and value, and
// its footer when it has one.
std::vector<std::string> TableNodeMarkup(TGraphView& G, const TTableNode& N);
// The height a table node's title, rows and footer need.
int TableNodeHeight(TGraphView& G, const TTableNode& N);
// The rubber-band outline of a class for a rectangle (for a link: the line between its corners).
void PaintOutline(QPainter& P, const TGraphObjectClass* Cls, const TRect& R);

class TGraphWidget : public QWidget {
  Q_OBJECT
public:
  explicit TGraphWidget(QWidget* Parent = nullptr);
  ~TGraphWidget() override;

  TGraphView& Graph() { return *fGraph; }
  QColor Background = Qt::white;
  // The menu shown for a right click with a selection when the host's handler does not take
  // it, and the control's own menu (neither is owned).
  QMenu* ObjectPopupMenu = nullptr;
  QMenu* PopupMenu = nullptr;
  // Where the diagram's client area starts in the window (after a vertical bar on the left).
  QPoint ClientOrigin() const { return fOrigin; }
  QScrollBar& HorzBar() { return *fHorz; }
  QScrollBar& VertBar() { return *fVert; }

  // The diagram as a recorded picture: G = GraphBounds, size (G.Right + 2 IncBorder - G.Left) by
  // (G.Bottom + 2 IncBorder - G.Top); Height and Width are set to it.
  QPicture GetAsMetafile(int& Height, int& Width, bool DrawBody, int IncBorder, bool FullBckgr);
  // The picture saved as an SVG file (written beside the target and renamed over it); false when
  // the file could not be written.
  bool SaveAsMetafile(const QString& FileName);
  // The diagram scaled into Rect keeping its proportions, centred.
  void Print(QPainter& P, const QRect& Rect);
  QPixmap GetCanvasBitMap();
  // The diagram at its zoom, rendered off the screen (backdrop, grid and all).
  QImage RenderImage();

protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  bool focusNextPrevChild(bool Next) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;
  void changeEvent(QEvent* e) override;

private:
  void SyncScrollBars();
  void ApplyBarLook(QScrollBar& Bar, const TGraphScrollBar& B);
  void BarAction(QScrollBar& Bar, TGraphScrollBar& B, int Action);
  QPoint ToClient(QPointF p) const { return p.toPoint() - fOrigin; }
  void ApplyCursor();
  unsigned ShiftOf(Qt::KeyboardModifiers Mods, Qt::MouseButtons Buttons) const;

  std::unique_ptr<TGraphView> fGraph;
  TQtTextMetrics fMetrics;
  QScrollBar* fHorz = nullptr;
  QScrollBar* fVert = nullptr;
  QPoint fOrigin;
  bool fSyncing = false;
};

}  // namespace zq
