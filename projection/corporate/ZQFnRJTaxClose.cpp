// The steps around the close of a year's tax computation: the opening retained earnings and the
// designation of the year's dividends (eligible from the GRIP, other dividends from the LRIP), the
// GRIP at the year end, and the schedule 1 lines of the first run.
#include "foundation/QvUtils.h"
#include "items/corporate/ZQFnCDiv.h"
#include "items/corporate/ZQFnCorpPools.h"
#include "projection/corporate/ZQFnRJDividendPools.h"
#include "projection/corporate/ZQFnRJEngine.h"
#include "projection/corporate/ZQFnRJStepUtil.h"

namespace zq {

double CalcGRIPYearEnd(TCorpRunContext& c) {
  double paid = 0;
  if (c.Party && c.YearCalc == c.Party->GetCurrentYear()) {
    if (const auto* grip = ItemAs<TCDiv>(c.md->Balance->CDivs[DIV_GRIP].Find(c.PartyID))) paid = grip->PrevYearPaid;
  } else {
    paid = c.PrevYearLineValue(anGRIPE) + c.PrevYearLineValue(anGRIP_RDM_ASDIV);
  }
  c.SetLine(anT53s300, paid);
  c.SetLine(anT53s310, 0);
  const double t490 = (c.ValRec ? c.ValRec->Y.T53sH : 0) - paid;
  c.SetLine(anT53s490, t490);
  c.SetLine(anT53s560, 0);
  c.SetLine(anT53s590, t490);
  return t490;
}

void CorpDesignatedDividends(TCorpRunContext& c, bool) {
  if (!c.Party || !c.md || c.Party->fRelStatus == 160) return;
  // The opening retained earnings: in the party's current year from its opening balance sheet,
  // later the closing amount of the year before.
  if (TFinItem* sheet = c.md->FindByClassOwned(TItemClassAr{TBalanceSheetDetails::ClassInfo()}, c.PartyID)) {
    const double opening = c.Party->GetCurrentYear() == c.YearCalc
                               ? StrToFloatDefDot(sheet->SpecProps().Values("RetEarn"), 0)
                               : c.PrevYearLineValue(anT100s3849);
    c.SetLine(anT100s3660, opening);
  }
  // The year's dividends are designated by a corporation only: a joint venture holds no dividend
  // items.
  if (!CorpOf(c)) return;
  CalcNonEligibleDividends(c);
  CalcEligibleDividends(c);
}

void CorpSchedule1Lines(TCorpRunContext& c, bool FirstRun) {
  if (!FirstRun || !c.Party || c.Party->fRelStatus == 160) return;
  CalcSchedule1Lines(c);
}

}  // namespace zq
