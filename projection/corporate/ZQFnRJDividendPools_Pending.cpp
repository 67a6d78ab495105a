// The schedule 53 part 1, schedule 54 and schedule 1 routines, built with the dividends paid from
// the pools.
#include "platform/ZQException.h"
#include "projection/corporate/ZQFnRJDividendPools.h"

namespace zq {

double CalcEligibleDividends(TCorpRunContext&) { ZQ_PENDING("CalcEligibleDividends"); }
double CalcNonEligibleDividends(TCorpRunContext&) { ZQ_PENDING("CalcNonEligibleDividends"); }
void CalcSchedule1Lines(TCorpRunContext&) { ZQ_PENDING("CalcSchedule1Lines"); }

}  // namespace zq
