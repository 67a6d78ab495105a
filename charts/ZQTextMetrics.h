#pragma once
// What the diagram model asks of text measuring: the size that a piece of mini-HTML needs when it
// is rendered in a given font within a given width (line breaks are the renderer's). The GUI layer
// implements it over its renderer; tests give a fake.
#include <string_view>

namespace zq {

struct TGraphFont;

struct TTextExtent {
  int Width = 0;
  int Height = 0;
};

class ITextMetrics {
public:
  virtual ~ITextMetrics() = default;
  // The extent of Html rendered with Font as the base font, broken into lines no wider than
  // MaxWidth.
  virtual TTextExtent MeasureHtml(std::string_view Html, const TGraphFont& Font, int MaxWidth) = 0;
};

}  // namespace zq
