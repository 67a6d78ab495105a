/*
 * Keeps one shared gallery of series entries, which its start-up unit fills and clears again. Both
 * steps find the entry by class name, so repeating either of them changes nothing.
 */
#include "charts/gui/ZQChartsGuiUnits.h"

#include <algorithm>
#include <iterator>

namespace zq {

namespace {

constexpr const char* kZQSeriesClass = "TZQSeries";

std::vector<TSeriesGalleryEntry>& Gallery() {
  // Built on first use, so registration does not depend on the order in which static objects are
  // set up.
  static std::vector<TSeriesGalleryEntry> gallery;
  return gallery;
}

bool IsZQSeries(const TSeriesGalleryEntry& e) { return e.SeriesClass == kZQSeriesClass; }

const TInitUnit kChartsGuiUnits[] = {
    {"ZQSeries", RegisterZQSeries, UnregisterZQSeries},
};

const TUnitList kChartsGuiList = {"zq_charts_gui", kChartsGuiUnits, int(std::size(kChartsGuiUnits))};

}  // namespace

const std::vector<TSeriesGalleryEntry>& SeriesGallery() { return Gallery(); }

void RegisterZQSeries() {
  auto& g = Gallery();
  if (std::none_of(g.begin(), g.end(), IsZQSeries)) g.push_back({kZQSeriesClass, "Zantrel", "Samples"});
}

void UnregisterZQSeries() {
  auto& g = Gallery();
  g.erase(std::remove_if(g.begin(), g.end(), IsZQSeries), g.end());
}

const TUnitList& ChartsGuiUnits() { return kChartsGuiList; }

}  // namespace zq
