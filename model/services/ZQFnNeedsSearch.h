#pragma once
// What the needs searches share: a trial copy of the plan loaded from its file with the plan's
// balance, a trial policy made in it for the insured, and the table of trial points from which the
// next amount is estimated.
#include <cstdint>
#include <functional>
#include <memory>

#include "items/core/ZQFnFIUtils.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQStrings.h"

namespace zq {

class TFinItem;
class TParticipant;

namespace needs {

// A fresh copy of Md (same product, chart, file, model lists and record) loaded from Md's file,
// with a clone of Md's balance; nil when the file does not load.
std::unique_ptr<TModelData> NewTrialCopy(TModelData& Md);

// A new top-level policy of the entry named "ins", owned wholly by Party, made while the copy's
// need code is none (put back on every path). Nil when the chart has no such entry.
TFinItem* NewTrialPolicy(TModelData& Copy, std::int32_t EntryID, TParticipant* Party);

// Sets the pay type and the pay start of an entry for a scope and puts them back on every path.
class TEntryPayGuard {
public:
  explicit TEntryPayGuard(TEntry* e);
  ~TEntryPayGuard();
  TEntryPayGuard(const TEntryPayGuard&) = delete;
  TEntryPayGuard& operator=(const TEntryPayGuard&) = delete;

private:
  TEntry* fEntry;
  std::int32_t fPayType = 0, fPayStart = 0;
};

// The trial points of one stage, x ascending.
class TTrialPoints {
public:
  void Add(double X, double Y) { SetXYPoint(fPoints, X, Y); }
  void Clear() { fPoints.Clear(); }
  int Count() const { return fPoints.Count(); }
  // The amount estimated to give 0.
  double Estimate() const { return EstimateXForY(fPoints, 0); }
  double Nearest() const { return NearestXForY(fPoints, 0); }
  bool Tried(double X) const;

private:
  TStringList fPoints;
};

// The tolerance of trial n: 250 below 8, 500 to 10, 1,000 from 11, times Scale.
double Tolerance(int n, double Scale = 1);

// The trials of one search stage after its first points: while fewer than Max trials ran, it
// stops when the last y lies within the tolerance or the amount is at or below Floor with y above
// 0; the next amount is the estimate rounded to whole dollars, and the stage stops when that was
// tried already or is above MaxX. Each trial raises the progress by one.
void RunStage(TTrialPoints& Points, const std::function<double(double)>& Trial, double& x, double& y, int& n,
              int Max, double Floor, double TolScale, double MaxX, TNeedsProgress* Progress);

// Every pay of the item (when it has pays) gets the nominal value V.
void SetAllPays(TFinItem* Item, double V);

}  // namespace needs
}  // namespace zq
