#pragma once
// The end of the taxation year a trust projection computes for a calendar year.
#include <cstdint>

#include "platform/ZQDateTime.h"

namespace zq {

class TTrust;

// 31 December of Year; while the taxable-year balance is computed, a graduated-rate estate's
// years follow its start month: the year ends on the last moment of the day before the
// anniversary month while the 36 months last (the year in which they end included), and the year
// after that ends on 31 December of the year before.
TDateTime TrustTaxationYearEnd(const TTrust& Trust, std::int32_t Year);

}  // namespace zq
