#pragma once
// The start-up units of the Qt charts library: the year-value series joins the gallery of chart
// series that chart editors offer.
#include <string>
#include <vector>

#include "foundation/ZQLibraryInit.h"

namespace zq {

// One series class offered by the gallery: its description and the gallery page it sits on.
struct TSeriesGalleryEntry {
  std::string SeriesClass;
  std::string Description;
  std::string Page;
};

// The series classes registered now, in registration order.
const std::vector<TSeriesGalleryEntry>& SeriesGallery();
// Registers the year-value series ("Zantrel" on the "Samples" page) once, however often it runs.
void RegisterZQSeries();
// Takes the year-value series out of the gallery again; nothing when it is not registered.
void UnregisterZQSeries();

const TUnitList& ChartsGuiUnits();

}  // namespace zq
