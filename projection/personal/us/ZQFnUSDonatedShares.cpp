// Donated shares of a US-edition portfolio, taken out through two reallocations of its share
// records: into the donated class, then out of it.
#include "projection/personal/us/ZQFnUSDonatedShares.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

#include "foundation/QvUtils.h"
#include "platform/ZQFormat.h"
#include "items/plans/ZQFnPortfolio.h"
#include "portfolio/ZQPTTools_Classes.h"
#include "portfolio/ZQPTTools_Refs.h"

namespace zq {

namespace {

struct TDonEntry {
  int Ind = 0;
  double Val = 0;  // money
  bool InCls = false;
};

std::string PercentText(double v) {
  char buf[40];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 12);
  return std::string(buf, r.ptr);
}

// The reference text of the entries as percentages of Total (the same total before and after, so
// the records' value changes are the money moved).
std::string RefOf(const std::vector<TDonEntry>& E, double Total) {
  std::string s = "3|0|0|";
  for (const TDonEntry& e : E)
    if (e.Val > 0) s += IntToStr(e.Ind) + ":" + PercentText(e.Val / Total * 100) + "~";
  return s;
}

}  // namespace

TUSDonationOut USTakeOutDonatedShares(TPortfolioBaseShares& Pf, const std::string& OwnershipRef, int Cls,
                                      double Value, double Donated) {
  TUSDonationOut out;
  if (!(Value > 0) || !(Donated > 0) || GetAllocRefType(OwnershipRef) != PAT_AA) return out;
  Donated = std::min(Donated, Value);
  std::vector<TDonEntry> E;
  std::string rest = GetNthToken(GetLibAllocRefStr(OwnershipRef), "|", 1);
  while (!rest.empty()) {
    const std::string item = ExtractToken(rest, "~");
    const int ind = StrToIntDef(GetNthToken(item, ":", 1), -1);
    const double p = StrToFloatDefDot(GetNthToken(item, ":", 2), 0);
    const TLibAssetSubClass* sub = ind >= 0 ? FindLibSubClassByInd(ind) : nullptr;
    if (!sub || !(p > 0) || !std::isfinite(p)) continue;
    E.push_back({ind, Value * p / 100, int(sub->ClassInd) == Cls});
  }
  if (E.empty()) return out;
  double total = 0, inCls = 0;
  for (const TDonEntry& e : E) {
    total += e.Val;
    if (e.InCls) inCls += e.Val;
  }
  // The entries stand for the whole value.
  for (TDonEntry& e : E) e.Val *= Value / total;
  inCls *= Value / total;
  out.Done = true;
  // 1. move the part not covered into the class, out of every other entry alike
  const double need = Donated - inCls;
  if (need > 0.005) {
    const std::string before = RefOf(E, Value);
    const double others = Value - inCls;
    for (TDonEntry& e : E)
      if (!e.InCls) e.Val *= (others - need) / others;
    if (inCls > 0) {
      for (TDonEntry& e : E)
        if (e.InCls) e.Val *= Donated / inCls;
    } else {
      const int first = FirstLibSubClassIndOfClass(Cls);
      E.push_back({first, need, true});
    }
    out.ReallocGain = Pf.ReallocShares(before, RefOf(E, Value), Value);
    inCls = Donated;
  }
  // 2. take the donation out of the class
  const std::string before = RefOf(E, Value);
  for (TDonEntry& e : E)
    if (e.InCls) e.Val *= (inCls - Donated) / inCls;
  Pf.ReallocShares(before, RefOf(E, Value), Value);
  return out;
}

}  // namespace zq
