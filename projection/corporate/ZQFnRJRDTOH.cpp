// The refundable dividend tax on hand and the dividend refund of a corporation's year.
#include "projection/corporate/ZQFnRJRDTOH.h"

#include <algorithm>
#include <memory>
#include <string>

#include "foundation/ZQFnParty.h"
#include "items/core/ZQFnBalance.h"
#include "model/ZQFnModelData.h"

namespace zq {

namespace {

double Pos(double v) { return v > 0 ? v : 0; }

// Reads the party's line accounts of a year and appends the display lines of one computation.
struct TRdtohWorking {
  TModelData& md;
  TTaxDataList* lst;
  std::int32_t PartyID, Year;

  double YearValue(const char* Code) const { return md.Balance->FindVal(Code, Year, PartyID, 0); }
  double PrevYearValue(const char* Code) const { return md.Balance->FindVal(Code, Year - 1, PartyID, 0); }
  void Add(const char* Code, TTaxStyleSet Style, const char* TaxCode, double Value) const {
    if (lst) lst->push_back(std::make_unique<TTaxData>(Code, Value, Style, 0, TaxCode, 0, 0, false));
  }
};

}  // namespace

double RJDividendRefundRate(const TModelData& md) { return md.InflateTaxValue(0.3833, -1); }

void RJRefundableDividendTaxOnHandPart1(TModelData& md, TTaxDataList* lst, std::int32_t PartyID, std::int32_t Year,
                                        double& Val545, double& Val530) {
  const TParticipant* party = md.GetParticipantByID(PartyID);
  if (!party || !md.Balance) return;
  const TRdtohWorking w{md, lst, PartyID, Year};
  const bool first = party->GetCurrentYear() == Year;
  const double rate = RJDividendRefundRate(md);

  w.Add("-", {}, "", 0);
  w.Add("C485-0_", {TXS_BOLD}, "", 0);
  const double a = Pos(w.PrevYearValue(first ? "B520" : "T530"));
  w.Add("C520", {TXS_COL2}, "520", a);
  const double b = Pos(w.PrevYearValue(first ? "B535" : "T545"));
  w.Add("C535", {TXS_COL2}, "535", b);
  const double m = w.YearValue("T3s2G");
  w.Add("CRDT_C", {TXS_COL1}, "", m);
  const double n = w.YearValue("T3s265NC");
  w.Add("CRDT_D", {TXS_COL1}, "", n);
  const double e = m + n;
  w.Add("CRDT_E", {TXS_RIGHT, TXS_COL1, TXS_COL2}, "", e);
  const double f = w.YearValue("T525");
  w.Add("C525", {TXS_COL2}, "525", f);
  // The refunds of the year before reduce the pools unclipped: a negative opening amount adds. The
  // eligible pool gives up all of last year's refund that it paid: its own part and the part of
  // the non-eligible dividends' refund it paid once the non-eligible pool ran out, that is the
  // whole refund less the non-eligible pool's part.
  const double g = first ? w.PrevYearValue("B570") : w.PrevYearValue("T784") - w.PrevYearValue("T784FF");
  w.Add("C570", {TXS_COL2}, "570", g);
  const double h = w.YearValue("T450");
  w.Add("CRDT_H", {TXS_COL2}, "", h);
  const double i = w.YearValue("T3s275");
  w.Add("CRDT_I", {TXS_COL1}, "", i);
  w.Add("CRDT_J", {TXS_COL1}, "", e);
  const double l = i - e;
  w.Add("CRDT_L", {TXS_RIGHT, TXS_COL1, TXS_COL2}, "", l);
  const double k = w.YearValue("T540");
  w.Add("C540", {TXS_COL2}, "540", k);
  const double r = w.PrevYearValue(first ? "B575" : "T784FF");
  w.Add("C575", {TXS_COL2}, "575", r);
  const double s335 = w.YearValue("T3s335");
  const double o = rate * (s335 != 0 ? s335 : w.YearValue("T3s345"));
  w.Add("CRDT_O", {TXS_COL2}, "", o);
  const double p = Pos(l - o);
  w.Add("CRDT_P", {TXS_COL2}, "", p);
  Val545 = Pos(b + h + k + p - r);
  w.Add("C545", {TXS_COL2}, "545", Val545);
  const double q = Pos(e - Pos(o - l));
  w.Add("CRDT_Q", {TXS_COL2}, "", q);
  Val530 = Pos(a + f + q - g);
  w.Add("C530", {TXS_COL2}, "530", Val530);
}

void RJRefundableDividendTaxOnHandPart2(TModelData& md, TTaxDataList* lst, std::int32_t PartyID, std::int32_t Year,
                                        double& Val784CC, double& Val784FF, double& Val784JJ) {
  if (!md.GetParticipantByID(PartyID) || !md.Balance) return;
  const TRdtohWorking w{md, lst, PartyID, Year};
  w.Add("-", {}, "", 0);
  w.Add("C784-0_", {TXS_BOLD}, "", 0);
  const double aa = w.YearValue("T3s3A");
  w.Add("C784-AA", {TXS_COL2}, "", aa);
  const double bb = w.YearValue("T530");
  w.Add("C784-BB", {TXS_COL2}, "", bb);
  Val784CC = std::min(aa, bb);
  w.Add("C784-CC", {TXS_BOLD, TXS_COL2}, "", Val784CC);
  const double dd = w.YearValue("T3s3B");
  w.Add("C784-DD", {TXS_COL2}, "", dd);
  const double ee = w.YearValue("T545");
  w.Add("C784-EE", {TXS_COL2}, "", ee);
  Val784FF = std::min(dd, ee);
  w.Add("C784-FF", {TXS_BOLD, TXS_COL2}, "", Val784FF);
  const double gg = Pos(dd - ee);
  w.Add("C784-GG", {TXS_COL2}, "", gg);
  const double hh = Pos(bb - Val784CC);
  w.Add("C784-HH", {TXS_COL2}, "", hh);
  const double ii = std::min(gg, hh);
  w.Add("C784-II", {TXS_BOLD, TXS_COL2}, "", ii);
  Val784JJ = Val784CC + Val784FF + ii;
  w.Add("C784-JJ", {TXS_BOLD, TXS_COL2}, "", Val784JJ);
  w.Add("-", {}, "", 0);
}

}  // namespace zq
