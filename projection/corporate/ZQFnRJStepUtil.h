#pragma once
// Small helpers the year engine's steps share: the manual use of a pool, whether a corporation
// still sums its pools, the engine's constants and named balance values of the year.
#include <algorithm>
#include <cstdint>
#include <string>

#include "foundation/ZQFnParty.h"
#include "items/core/ZQFnBalance.h"
#include "items/corporate/ZQFnCrdUse.h"
#include "model/ZQFnModelData.h"
#include "projection/corporate/ZQFnRJRunContext.h"

namespace zq {

// The current party as a corporation (trusts included); nil for a joint venture.
inline TCorporation* CorpOf(const TCorpRunContext& c) { return dynamic_cast<TCorporation*>(c.Party); }

// True when the corporation's flag is on; false for a party that is no corporation.
inline bool CorpHasFlag(const TCorpRunContext& c, TCorpFlag Flag) {
  const TCorporation* corp = CorpOf(c);
  return corp && corp->CorpFlags.Contains(Flag);
}

// An engine constant of the year (the tax-value inflation leaves it as it is).
inline double CorpConst(const TCorpRunContext& c, double Value) { return c.md->InflateTaxValue(Value, c.YearCalc); }

// The current party's value of a named balance account in Year (YearCalc by default); 0 when
// missing.
inline double CorpNamedVal(const TCorpRunContext& c, const std::string& Name, std::int32_t Year = 0) {
  return c.md->Balance->FindVal(Name, Year ? Year : c.YearCalc, c.PartyID, 0);
}

// The claim of a pool of that kind: the lesser of the party's manual amount of the year and the
// computed maximum; the maximum when the party types no amount for the year.
inline double CorpManualUse(const TCorpRunContext& c, TCrdUseType Kind, double Maximum) {
  auto* use = dynamic_cast<TCrdUse*>(c.md->Balance->CrdUses[std::size_t(Kind)].Find(c.PartyID));
  if (!use || use->InpType != CrdUseINP_MAN) return Maximum;
  const auto* rec = use->Values.Find(c.YearCalc);
  if (!rec || rec->Val == -1) return Maximum;
  return std::min(rec->Val, Maximum);
}

// Whether the party's pools are summed this year: a corporation not wound up, or wound up no
// earlier than the year before YearCalc.
inline bool CorpSumsPools(const TCorpRunContext& c) {
  const TCorporation* corp = CorpOf(c);
  if (!corp) return false;
  const int w = corp->WindUpYear();
  return w < 1 || w + 1 >= c.YearCalc;
}

}  // namespace zq
