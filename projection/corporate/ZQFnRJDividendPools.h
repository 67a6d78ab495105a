#pragma once
// The dividend pools of the corporate engine: the general rate income pool (schedule 53) and the
// low rate income pool (schedule 54) of the year, the room for non-eligible dividends, the year's
// capital, eligible and non-eligible dividends paid from the cash, the automatic dividends of a
// corporation paid from its pools in a type order, and the schedule 1 lines with net income T300.
//
// Every routine works on the run context's current party and YearCalc; missing lines, accounts
// and items read as 0 (a missing dividend item pays nothing).
#include <cstdint>
#include <vector>

#include "foundation/ZQFnParty_Codes.h"

namespace zq {

class TCDiv;
class TCorporation;
class TCorpRunContext;

// The current party's dividend item of the kind; nil when it has none.
TCDiv* CorpDivItem(const TCorpRunContext& c, TDivType Kind);

// The pool available for eligible dividends this year; writes schedule 53, part 1, Y.T53sH,
// GRIP_DBR and GRIP_D.
double CalcEligibleDividends(TCorpRunContext& c);
// The pool at the end of the year (T53s590); writes schedule 53, part 2 (with the designation of
// the year's dividends).
double CalcGRIPYearEnd(TCorpRunContext& c);
// The low rate pool at the end of the year (T54s590); a CCPC gets 0 and no line is written.
double CalcNonEligibleDividends(TCorpRunContext& c);
// The room for non-eligible dividends, with the party's low-rate dividend item (nil reads as 0).
double NonEligibleDividendRoom(TCorpRunContext& c, TCDiv* LRIPItem);

// Pays the year's dividends of the items (pool kinds; nil entries skipped), in list order, from
// Cash. Unless ComputeOnly, every item's rows of the year are spread again from its pool, the cash
// and its refund base; with ComputeOnly only items typed by amount keep their rows. Cash drops by
// what each pays (never below 0); TotalPaid, GRIPPaid (eligible) and GRIPAndLRIPPaid grow by the
// items' full-year dividends.
void PayPoolDividendsFromCash(TCorpRunContext& c, bool ComputeOnly, const std::vector<TCDiv*>& Items,
                              double& TotalPaid, double& Cash, double& GRIPPaid, double& GRIPAndLRIPPaid);

// Pays the automatic dividends of the corporation in Year from its pools, share class by share
// class, in the order of the automatic-dividend item's "DivTypes" (0 capital, 1 general rate,
// 2 low rate). Nothing outside the item's automatic years or in the wind-up payout year.
void PayDividendsInTypeOrder(TCorpRunContext& c, std::int32_t Year, TCorporation* Corp);

// The schedule 1 additions and deductions of the year, P.v300 and T300.
void CalcSchedule1Lines(TCorpRunContext& c);

}  // namespace zq
