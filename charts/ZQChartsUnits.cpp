/*
 * Pairs the graph's init and done functions in a constant one-unit table, which callers get by
 * reference.
 */
#include "charts/ZQChartsUnits.h"

#include <iterator>

#include "charts/SimpleGraph.h"

namespace zq {

namespace {

const TInitUnit kChartsUnits[] = {
    {"SimpleGraph", InitSimpleGraph, DoneSimpleGraph},
};

const TUnitList kChartsList = {"zq_charts", kChartsUnits, int(std::size(kChartsUnits))};

}  // namespace

const TUnitList& ChartsUnits() { return kChartsList; }

}  // namespace zq
