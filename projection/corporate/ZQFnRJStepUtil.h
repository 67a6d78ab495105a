#pragma once
// Small helpers the year engine's steps share: the manual use of a pool, whether a corporation
// still sums its pools, the engine's constants and named balance values of the year.
#include <algorithm>
#include <cstdint>
#include <string>

#include "foundation/ZQFnEntries.h"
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

// The party's manual amount of the year for a pool of that kind into Value; false when it types
// none (no item of the kind, all available used, no amount for the year or -1).
inline bool CorpManualValue(const TCorpRunContext& c, TCrdUseType Kind, double& Value) {
  auto* use = dynamic_cast<TCrdUse*>(c.md->Balance->CrdUses[std::size_t(Kind)].Find(c.PartyID));
  if (!use || use->InpType != CrdUseINP_MAN) return false;
  const auto* rec = use->Values.Find(c.YearCalc);
  if (!rec || rec->Val == -1) return false;
  Value = rec->Val;
  return true;
}

// The claim of a pool of that kind: the lesser of the party's manual amount of the year and the
// computed maximum; the maximum when the party types no amount for the year.
inline double CorpManualUse(const TCorpRunContext& c, TCrdUseType Kind, double Maximum) {
  double v = 0;
  return CorpManualValue(c, Kind, v) ? std::min(v, Maximum) : Maximum;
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

namespace zq {

// Records the amount of the item for the party in the item's entry account of YearCalc (the
// account named by the entry ID's decimal text); with Post the account's value of the party is
// first added to by the amount.
inline void CorpRecordInEntryAccount(const TCorpRunContext& c, const TFinItem* Item, double Amount, bool Post = false) {
  if (!Item || !Item->Entry()) return;
  TAccountDate* d = c.md->Balance->FindOrAdd(std::to_string(Item->Entry()->EntryID))->FindOrAdd(c.YearCalc);
  if (Post) d->SumVal(c.PartyID, Amount);
  d->AddFinItem(c.PartyID, Amount, Item->ItemID(), false, -1);
}

}  // namespace zq
