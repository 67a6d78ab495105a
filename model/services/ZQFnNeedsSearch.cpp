/*
 * Searches by repeated trials for the amount whose result is close to zero. The trials work on a
 * separately loaded plan with its own policy, while the caller's function turns an amount x into a
 * result y. RunStage expects starting points in the table, then feeds each new result back into it
 * so that the next estimate improves. The caller owns x, y and n, which carry over from one stage
 * to the next.
 */
#include "model/services/ZQFnNeedsSearch.h"

#include <cmath>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnEntries.h"
#include "foundation/ZQFnParty_Shares.h"
#include "items/core/ZQFnBalance.h"
#include "items/core/ZQFnFinItem.h"
#include "items/core/ZQFnPay.h"
#include "model/ZQFnModels.h"

namespace zq::needs {

std::unique_ptr<TModelData> NewTrialCopy(TModelData& Md) {
  auto copy = std::make_unique<TModelData>(Md.Product(), Md.PModelInfo(), Md.Models(), Md.MainModels(),
                                           Md.NeedsModels(), Md.FileName(), Md.Entries());
  copy->Load();
  if (copy->LoadFailed()) return nullptr;
  if (Md.Balance) copy->Balance.reset(Md.Balance->Clone(copy.get(), true, -1).release());
  return copy;
}

TFinItem* NewTrialPolicy(TModelData& Copy, std::int32_t EntryID, TParticipant* Party) {
  TEntry* entry = Copy.Entries() ? Copy.Entries()->GetEntryByID(EntryID) : nullptr;
  if (!entry || !Party) return nullptr;
  TModelInfoRec* rec = Copy.PModelInfo();
  struct TNeedsRestore {
    TModelInfoRec* Rec;
    TNeeds Saved;
    ~TNeedsRestore() {
      if (Rec) Rec->Needs = Saved;
    }
  } restore{rec, rec ? rec->Needs : NEEDS_NONE};
  // The record is shared with the plan that was copied, so the restorer above must put the code
  // back even when no item is made.
  if (rec) rec->Needs = NEEDS_NONE;
  TSharesList owners;
  owners.AddShare(Party, 100);
  TFinItem* item = Copy.AddCreated(Copy.CreateFinItem(entry, "ins", nullptr, &owners));
  if (!item) return nullptr;
  item->AfterNewCreated(&owners);
  item->SaveOwnership(&owners);
  return item;
}

TEntryPayGuard::TEntryPayGuard(TEntry* e) : fEntry(e) {
  if (!fEntry) return;
  fPayType = fEntry->PayType;
  fPayStart = fEntry->PayStart;
  fEntry->PayType = 0;
  fEntry->PayStart = 0;
}

TEntryPayGuard::~TEntryPayGuard() {
  if (!fEntry) return;
  fEntry->PayType = fPayType;
  fEntry->PayStart = fPayStart;
}

bool TTrialPoints::Tried(double X) const {
  for (int i = 0; i < fPoints.Count(); ++i) {
    const std::string& line = fPoints[i];
    // An unreadable amount becomes NAN, which equals nothing, so such a line never counts as
    // tried.
    if (StrToFloatDefDot(line.substr(0, line.find('=')), NAN) == X) return true;
  }
  return false;
}

double Tolerance(int n, double Scale) { return (n < 8 ? 250 : n <= 10 ? 500 : 1000) * Scale; }

void RunStage(TTrialPoints& Points, const std::function<double(double)>& Trial, double& x, double& y, int& n,
              int Max, double Floor, double TolScale, double MaxX, TNeedsProgress* Progress) {
  while (n < Max) {
    // With a scale of 1, a y of 400 goes on at n = 7, where 250 is allowed, but stops at n = 8,
    // where 500 is.
    if (std::abs(y) <= Tolerance(n, TolScale) || (x <= Floor && y > 0)) break;
    ++n;
    const double nx = RoundToDecimals(Points.Estimate(), 0);
    if (Points.Tried(nx) || nx > MaxX) break;
    x = nx;
    y = Trial(x);
    Points.Add(x, y);
    if (Progress) ++Progress->Completed;
  }
}

void SetAllPays(TFinItem* Item, double V) {
  if (!Item || !Item->Pays()) return;
  for (TPay* p : *Item->Pays()) p->SetNomVal(V);
}

}  // namespace zq::needs
