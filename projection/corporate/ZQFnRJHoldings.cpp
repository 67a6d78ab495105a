// The party's holdings in the corporate year engine: the interest on the corporation's own
// outstanding promissory notes.
#include "projection/corporate/ZQFnRJEngine.h"
#include "projection/corporate/ZQFnRJStepUtil.h"

namespace zq {

void CorpOwnNotesInterest(TCorpRunContext& c, bool FirstRun) {
  const TCorporation* corp = CorpOf(c);
  if (!corp || !(corp->PromNoteRate > 0)) return;
  // The notes outstanding at the start: as entered in the corporation's first year, else as the
  // year before left them.
  const double pn = corp->GetCurrentYear() == c.YearCalc ? c.md->GetCurrentOutstandingPN(c.PartyID)
                                                         : CorpNamedVal(c, "L1_PN", c.YearCalc - 1);
  const double x = corp->PromNoteRate * pn / 100;
  if (!(x > 0)) return;
  c.SumLine(anE1, x);
  c.md->Balance->FindOrAdd("E1_DB")->FindOrAdd(c.YearCalc)->SumVal(c.PartyID, x);
  c.md->Balance->FindOrAdd("E1_DB_PN")->FindOrAdd(c.YearCalc)->SetVal(c.PartyID, x);
  if (FirstRun) c.SumLine(anT125s8714, x);
}

}  // namespace zq
