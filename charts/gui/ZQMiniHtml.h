#pragma once
// Our layout of the mini-HTML of node texts: paragraphs with an alignment ("<p align=...>"),
// fonts with a face and a point size ("<font face=... size=...>"), bold ("<b>"), and carriage
// returns as line breaks; words wrap within the given width. Measuring and drawing share one
// layout, so a text drawn into the rectangle it was measured for fits it.
#include <QFont>
#include <QRect>
#include <QString>

#include <string>
#include <string_view>

#include "charts/SimpleGraph.h"
#include "charts/ZQTextMetrics.h"

class QPainter;

namespace zq {

// The platform font of a diagram font (a negative height is a character height in pixels).
QFont ToQFont(const TGraphFont& Font);
// A library colour ($00BBGGRR, or a system colour) as a Qt colour.
QColor ToQColor(TColor Color);
// Library text (Windows-1252) for Qt.
QString LibText(std::string_view s);

TTextExtent MeasureMiniHtml(std::string_view Html, const TGraphFont& Font, int MaxWidth);
// Draws the text into Rect (its width is the wrapping width), in the painter's pen colour unless
// the font says otherwise.
void DrawMiniHtml(QPainter& P, std::string_view Html, const TGraphFont& Font, const QRect& Rect);

// The measuring of node texts for the diagram model.
class TQtTextMetrics : public ITextMetrics {
public:
  TTextExtent MeasureHtml(std::string_view Html, const TGraphFont& Font, int MaxWidth) override {
    return MeasureMiniHtml(Html, Font, MaxWidth);
  }
};

}  // namespace zq
