#pragma once
// The dividend pools of a corporation's year: the general rate income pool of schedule 53 (the
// part available for eligible dividends and the pool at the year end), the low rate income pool of
// schedule 54, and the schedule 1 lines with net income T300. They run in the driver's context for
// the current party and YearCalc; missing lines read as 0.

namespace zq {

class TCorpRunContext;

// The GRIP available for eligible dividends this year; writes schedule 53, part 1.
double CalcEligibleDividends(TCorpRunContext& c);
// The GRIP at the end of the year (T53s590): the year's total T53sH less the eligible dividends
// paid before (the DIV_GRIP item's PrevYearPaid in the party's current year, else last year's
// GRIPE and GRIP_RDM_ASDIV); writes schedule 53, part 2.
double CalcGRIPYearEnd(TCorpRunContext& c);
// The LRIP at the end of the year (T54s590); 0 for a CCPC, which gets no schedule 54 lines.
double CalcNonEligibleDividends(TCorpRunContext& c);
// Writes schedule 1 and T300; sets P.v300.
void CalcSchedule1Lines(TCorpRunContext& c);

}  // namespace zq
