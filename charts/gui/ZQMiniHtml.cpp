/*
 * Breaks marked-up text into lines of runs, each run with its own font, then adds up their size or
 * paints them. LayoutHtml does this for both MeasureMiniHtml and DrawMiniHtml, so the two agree on
 * the line breaks when given the same font and width. ToQFont supplies the font the layout starts
 * from, and LibText decodes the text on its way to Qt.
 */
#include "charts/gui/ZQMiniHtml.h"

#include <QColor>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <vector>

#include "platform/ZQText.h"

namespace zq {

namespace {

struct THtmlRun {
  QString Text;
  QFont Font;
};

// Height and Ascent are the largest among the runs, so that mixed fonts share one baseline.
struct THtmlLine {
  std::vector<THtmlRun> Runs;
  Qt::Alignment Align = Qt::AlignLeft;
  int Width = 0;
  int Height = 0;
  int Ascent = 0;
};

// Name must be in lower case, since only the tag is lowered for the search; the value comes back
// as written. A missing attribute gives an empty string, which LayoutHtml treats as not set.
std::string AttrValue(std::string_view Tag, std::string_view Name) {
  std::string lower(Tag);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  const std::size_t at = lower.find(std::string(Name) + "=");
  if (at == std::string::npos) return {};
  std::size_t i = at + Name.size() + 1;
  std::string v;
  if (i < Tag.size() && (Tag[i] == '"' || Tag[i] == '\'')) {
    const char q = Tag[i++];
    while (i < Tag.size() && Tag[i] != q) v += Tag[i++];
  } else {
    while (i < Tag.size() && Tag[i] != ' ' && Tag[i] != '>') v += Tag[i++];
  }
  return v;
}

// Lays the text out in lines no wider than MaxWidth (a single word wider than that keeps its own
// line).
std::vector<THtmlLine> LayoutHtml(std::string_view Html, const TGraphFont& Base, int MaxWidth) {
  std::vector<QFont> fonts{ToQFont(Base)};
  Qt::Alignment align = Qt::AlignLeft;
  std::vector<THtmlLine> lines(1);
  lines.back().Align = align;
  auto newLine = [&] {
    lines.emplace_back();
    lines.back().Align = align;
  };
  auto addWord = [&](const QString& word, bool leadingSpace) {
    const QFont& f = fonts.back();
    const QFontMetrics fm(f);
    THtmlLine* line = &lines.back();
    QString piece = (leadingSpace && !line->Runs.empty() ? QString(" ") : QString()) + word;
    int w = fm.horizontalAdvance(piece);
    // The leading space counts towards the width but is dropped on a new line: with 95 of 100
    // pixels used, a word of 10 wraps and starts at the edge. A MaxWidth of 0 turns wrapping off.
    if (!line->Runs.empty() && MaxWidth > 0 && line->Width + w > MaxWidth) {
      newLine();
      line = &lines.back();
      piece = word;
      w = fm.horizontalAdvance(piece);
    }
    line->Runs.push_back({piece, f});
    line->Width += w;
    line->Height = std::max(line->Height, fm.height());
    line->Ascent = std::max(line->Ascent, fm.ascent());
  };
  std::size_t i = 0;
  std::string text;
  auto flushText = [&] {
    if (text.empty()) return;
    const QString q = LibText(text);
    bool space = false;
    QString word;
    for (QChar c : q) {
      if (c == ' ' || c == '\t') {
        if (!word.isEmpty()) {
          addWord(word, space);
          word.clear();
        }
        space = true;
      } else {
        word += c;
      }
    }
    if (!word.isEmpty()) addWord(word, space);
    text.clear();
  };
  while (i < Html.size()) {
    const char c = Html[i];
    if (c == '<') {
      const std::size_t end = Html.find('>', i);
      // A '<' that is never closed ends the layout; the text before it is still flushed after the
      // loop.
      if (end == std::string_view::npos) break;
      // The text gathered so far belongs to the font in force before this tag, so it is laid out
      // first.
      flushText();
      const std::string_view tag = Html.substr(i + 1, end - i - 1);
      std::string name;
      for (char ch : tag) {
        if (ch == ' ') break;
        name += char(std::tolower((unsigned char)ch));
      }
      if (name == "p") {
        const std::string a = AttrValue(tag, "align");
        align = a == "center" ? Qt::AlignHCenter : a == "right" ? Qt::AlignRight : Qt::AlignLeft;
        // An empty line is reused, so a paragraph at the start leaves no blank line above it.
        if (!lines.back().Runs.empty()) newLine();
        lines.back().Align = align;
      } else if (name == "/p") {
        align = Qt::AlignLeft;
      } else if (name == "font") {
        QFont f = fonts.back();
        const std::string face = AttrValue(tag, "face");
        const std::string size = AttrValue(tag, "size");
        if (!face.empty()) f.setFamily(LibText(face));
        if (!size.empty()) {
          const int pt = std::atoi(size.c_str());
          if (pt > 0) f.setPointSize(pt);
        }
        fonts.push_back(f);
      } else if (name == "b") {
        QFont f = fonts.back();
        f.setBold(true);
        fonts.push_back(f);
      } else if ((name == "/font" || name == "/b") && fonts.size() > 1) {
        // Fonts and bold share one stack, and either closing tag takes off the top. The base font
        // stays, so fonts.back() is always valid.
        fonts.pop_back();
      } else if (name == "br") {
        newLine();
      }
      i = end + 1;
    } else if (c == '\r' || c == '\n') {
      flushText();
      newLine();
      i += (c == '\r' && i + 1 < Html.size() && Html[i + 1] == '\n') ? 2 : 1;
    } else {
      text += c;
      ++i;
    }
  }
  flushText();
  // Empty lines still take the height of their font.
  for (THtmlLine& l : lines)
    if (l.Height == 0) {
      const QFontMetrics fm(fonts.back());
      l.Height = fm.height();
      l.Ascent = fm.ascent();
    }
  return lines;
}

}  // namespace

QString LibText(std::string_view s) { return QString::fromStdString(Cp1252ToUtf8(s)); }

// A height of -12 gives 12 pixels; a positive 16 is scaled by 3/4, also to 12. Zero leaves Qt's
// default size.
QFont ToQFont(const TGraphFont& Font) {
  QFont f(LibText(Font.Name));
  if (Font.Height < 0)
    f.setPixelSize(std::max(1, -Font.Height));
  else if (Font.Height > 0)
    f.setPixelSize(std::max(1, Font.Height * 3 / 4));
  f.setBold(Font.Style & fsBold);
  f.setItalic(Font.Style & fsItalic);
  f.setUnderline(Font.Style & fsUnderline);
  f.setStrikeOut(Font.Style & fsStrikeOut);
  return f;
}

// Red is the lowest byte: $000000FF is pure red. A top byte of $FF marks a system colour, whose
// index is the lowest byte.
QColor ToQColor(TColor Color) {
  const auto u = std::uint32_t(Color);
  if ((u & 0xFF000000u) == 0xFF000000u) {
    // System colours: the usual light scheme.
    switch (u & 0xFF) {
      case 5: return QColor(255, 255, 255);    // window
      case 8: return QColor(0, 0, 0);          // window text
      case 15: return QColor(240, 240, 240);   // button face
      case 20: return QColor(255, 255, 255);   // button highlight
      case 13: return QColor(0, 120, 215);     // highlight
      case 16: return QColor(160, 160, 160);   // button shadow
      default: return QColor(0, 0, 0);
    }
  }
  return QColor(int(u & 0xFF), int((u >> 8) & 0xFF), int((u >> 16) & 0xFF));
}

TTextExtent MeasureMiniHtml(std::string_view Html, const TGraphFont& Font, int MaxWidth) {
  TTextExtent e;
  for (const THtmlLine& l : LayoutHtml(Html, Font, MaxWidth)) {
    e.Width = std::max(e.Width, l.Width);
    e.Height += l.Height;
  }
  return e;
}

// Spare width shifts the line: 60 pixels in a width of 100 start 20 in when centred, 40 when
// right-aligned. The painter keeps the last run's font afterwards.
void DrawMiniHtml(QPainter& P, std::string_view Html, const TGraphFont& Font, const QRect& Rect) {
  int y = Rect.top();
  for (const THtmlLine& l : LayoutHtml(Html, Font, Rect.width())) {
    int x = Rect.left();
    if (l.Align & Qt::AlignHCenter) x += (Rect.width() - l.Width) / 2;
    if (l.Align & Qt::AlignRight) x += Rect.width() - l.Width;
    for (const THtmlRun& r : l.Runs) {
      P.setFont(r.Font);
      P.drawText(QPoint(x, y + l.Ascent), r.Text);
      x += QFontMetrics(r.Font).horizontalAdvance(r.Text);
    }
    y += l.Height;
  }
}

}  // namespace zq
