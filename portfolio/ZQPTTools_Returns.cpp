// Returns, fees and regional splits of an allocation, computed from its allocation text by kind.
#include "platform/ZQException.h"
#include "portfolio/ZQPTTools_Alloc.h"

namespace zq {

void TPortAllocation::GetReturns(double&, double&, double&, double&, double&, double&, double&, double&,
                                 int) {
  ZQ_PENDING("TPortAllocation::GetReturns");
}

void TPortAllocation::GetGeoReturns(std::span<double>, std::span<double>, std::span<double>,
                                    std::span<double>, std::span<double>, std::span<double>, int) {
  ZQ_PENDING("TPortAllocation::GetGeoReturns");
}

void TPortAllocation::CalcGeoAlloc(std::span<double>) { ZQ_PENDING("TPortAllocation::CalcGeoAlloc"); }

}  // namespace zq
