// Model services of the residences: whether a residence's principal-residence period overlaps
// another's.
#include <algorithm>

#include "foundation/QvCrypt.h"
#include "items/assets/ZQFnAsset.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQException.h"

namespace zq {

// Returns true when no two periods overlap. Otherwise returns false with the common part of the
// first pair found: 2010 to 2020 and 2015 to 2025 give 2015 to 2020.
bool TModelData::CheckPrimRes(double& StartDate, double& EndDate, TFinItem* Asset) {
  TFinItemList homes;
  FindByEntryID(&homes, std::vector<std::int32_t>{1, 95, 57, 184, 242, 298}, false);
  struct TPeriod {
    double s, e;
  };
  std::vector<TPeriod> periods;
  for (TFinItem* f : homes) {
    // The caller's object replaces the stored one with the same UID, so unsaved edits are what
    // gets checked.
    if (Asset && Asset->UID() != 0 && Asset->UID() == f->UID()) f = Asset;
    auto* a = ItemAs<TAsset>(f);
    if (!a || !a->BuySell || a->BuySell == a) continue;
    const bool exempt = a->BuySell->SpecProps().Values("CG") == "NO";
    const double conv = a->ConversionDate();
    if (!exempt && conv == 0) continue;
    // An exempt home counts up to its conversion date, if any, and a non-exempt one from it.
    periods.push_back({conv != 0 && !exempt ? conv : a->BuySell->fdtStart,
                       conv > 0 && exempt ? conv : a->BuySell->fdtEnd});
  }
  for (std::size_t i = 0; i < periods.size(); ++i)
    for (std::size_t j = 0; j < periods.size(); ++j) {
      if (i == j) continue;
      const TPeriod& a = periods[i];
      const TPeriod& b = periods[j];
      const bool same = a.s == b.s && a.e == b.e;
      // Strict comparison lets periods touch end to start. Identical periods are caught
      // separately, even with zero length.
      if (same || (a.s < b.e && b.s < a.e)) {
        StartDate = std::max(a.s, b.s);
        EndDate = std::min(a.e, b.e);
        return false;
      }
    }
  return true;
}

}  // namespace zq
