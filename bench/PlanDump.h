// What the plan dumps write of a recalculated plan, the numbers as hexadecimal floats so that two
// builds compare bit for bit.
#pragma once

#include <cstdio>

#include "items/core/ZQFnBalance.h"
#include "items/core/ZQFnFinItem.h"
#include "items/core/ZQFnPay.h"
#include "model/ZQFnModelData.h"

namespace zqbench {

// Every account, year and person value; with Items also each year's item values (person, item,
// owner) and item sums.
inline void PrintBalance(const zq::TBalance& b, bool Items) {
  for (int i = 0; i < b.Count(); ++i) {
    std::printf("A %s\n", b.Strings(i).c_str());
    for (const auto& y : *b.GetAccount(i)) {
      std::printf(" Y %d\n", y->Year);
      for (const zq::TAccountVal* v : *y) std::printf("  P %d %a\n", v->PeopleID, v->fVal);
      if (!Items) continue;
      for (const zq::TFinItemVal* v : y->FinItemVals)
        std::printf("  I %d %d %d %a\n", v->PeopleID, v->FinItemID, v->OwnerID, v->fVal);
      if (y->FinItemSums) {
        std::printf("  sums\n");
        for (const zq::TFinItemVal* v : *y->FinItemSums)
          std::printf("  S %d %d %d %a\n", v->PeopleID, v->FinItemID, v->OwnerID, v->fVal);
      }
    }
  }
}

// Every item's value and pays; with Settings also its settings lines, each in its place.
inline void PrintItems(zq::TModelData& md, bool Settings) {
  int k = 0;
  md.ForEachItem([&](zq::TFinItem* fi) {
    std::printf("item %d %d %a\n", k++, fi->ItemID(), fi->Value());
    if (fi->Pays())
      for (const zq::TPay* p : *fi->Pays())
        std::printf(" pay %d %a %a %a %s\n", p->Year(), p->NomVal(), p->ManualVal, p->RuleVal(), p->Props().c_str());
    if (!Settings) return;
    const zq::TFinItemSplecProps& s = fi->SpecProps();
    for (int i = 0; i < s.Count(); ++i) std::printf(" set %s\n", s.Strings(i).c_str());
  });
}

}  // namespace zqbench
