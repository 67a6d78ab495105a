// Capital cost allowance classes: the class table with its rates and first-year factors, and
// immediate expensing of the additions of 2022 to 2027 within an owner's limit.
#include <algorithm>

#include "foundation/QvUtils.h"
#include "items/assets/ZQFnAsset.h"
#include "model/ZQFnModelData.h"

namespace zq {

namespace {

// GetRateInd returns positions in this table and CCAFirstYearFactor takes them, so row order
// matters to any index that is kept. The array size is fixed by CCAClassCount: a row added without
// raising it does not compile, and a missing row is filled with zeros.
constexpr TCCAClassRow kCCAClasses[TAsset::CCAClassCount] = {
    {-1, 7, 0.5, 0},   {-2, 100, 0.5, 0}, {-3, 100, 1.0, 0}, {0, 0, 0, 0},     {1, 4, 0.5, 0},
    {101, 6, 0.5, 0},  {102, 10, 0.5, 0}, {3, 5, 0.5, 0},    {6, 10, 0.5, 0},   {7, 15, 1.5, 0},
    {8, 20, 1.5, 0},   {9, 20, 0.5, 0},   {10, 30, 1.5, 0},  {10.1, 30, 1.5, 0}, {12, 100, 1.5, 0},
    {14.1, 5, 0.5, 0}, {16, 40, 1.5, 0},  {17, 8, 0.5, 0},   {-29, 0, 0.5, 0},  {38, 30, 1.5, 0},
    {39, 25, 0.5, 0},  {43, 50, 1.5, 0},  {44, 25, 0.5, 0},  {45, 45, 1.5, 0},  {46, 30, 1.5, 0},
    {50, 55, 1.5, 0},  {52, 100, 1.5, 0}, {53, 50, 0.5, 0},  {54, 30, 2.33, 1}, {55, 40, 1.5, 1},
    {56, 30, 1.0, 1},
};

constexpr double kImmediateExpensingClasses[] = {7, 8, 10, 10.1, 12, 16, 38, 43, 45, 46, 50, 52};

}  // namespace

const TCCAClassRow* TAsset::CCAClassTable() { return kCCAClasses; }

// The comparison of doubles is exact, so 10.1 must arrive as the same value as the literal. An
// unknown class returns 0, which is also the index of the first row, so callers cannot tell the
// two apart.
int TAsset::GetRateInd() {
  const double cls = AssetClass();
  for (int i = 0; i < CCAClassCount; ++i)
    if (kCCAClasses[i].ClassNo == cls) return i;
  return 0;
}

// From 2028 the factor is 0.5 for every row, whatever the table says. Before that, classes 54 to
// 56 have their own steps, and other rows at 1.5 drop to 1.0 from 2024: class 8 gives 1.5 in 2023,
// 1.0 in 2025 and 0.5 in 2028. An index out of range is clamped to the nearest row.
double TAsset::CCAFirstYearFactor(int RowIndex, std::int32_t Year) {
  if (Year >= 2028) return 0.5;
  const TCCAClassRow& r = kCCAClasses[std::clamp(RowIndex, 0, CCAClassCount - 1)];
  const bool near = Year == 2024 || Year == 2025;
  const bool late = Year == 2026 || Year == 2027;
  if (r.ClassNo == 54) return near ? 1.5 : late ? 0.8333 : r.FirstYearFactor;
  if (r.ClassNo == 55) return near ? 0.875 : late ? 0.375 : r.FirstYearFactor;
  if (r.ClassNo == 56) return near ? 0.75 : late ? 0.55 : r.FirstYearFactor;
  if ((near || late) && r.FirstYearFactor == 1.5) return 1.0;
  return r.FirstYearFactor;
}

double TAsset::ImmediateExpensingRate(std::int32_t Year) {
  switch (Year) {
    case 2022: case 2023: return 1.0;
    case 2024: case 2025: return 0.75;
    case 2026: case 2027: return 0.55;
    default: return 0;
  }
}

bool TAsset::SubjectToImmediateExpensing() {
  const double cls = AssetClass();
  if (std::find(std::begin(kImmediateExpensingClasses), std::end(kImmediateExpensingClasses), cls) ==
      std::end(kImmediateExpensingClasses))
    return false;
  const TProduct prod = md ? md->Product() : PROD_KX;
  if (prod == PROD_RJ) {
    const TPay* first = Ownership && HasPays(Ownership) ? Ownership->Pays()->Get(0) : nullptr;
    TParty* owner = first && first->Count() > 0 ? first->Get(0)->Party : nullptr;
    // ItemOwners stands in when the ownership has no pays or no party yet. In this product an
    // owner that is not a corporation flagged CCPC rules the asset out.
    if (!owner && ItemOwners && ItemOwners->Count() > 0) owner = ItemOwners->Get(0)->Party;
    auto* corp = dynamic_cast<TCorporation*>(owner);
    if (!corp || !corp->CorpFlags.Contains(CORPF_CCPC)) return false;
  }
  if (prod == PROD_KX && FParent && FParent->oEntry && FParent->oEntry->EntryID == 444) return false;
  return true;
}

void TAsset::CalOtherImmediateExpensing(TIndDblList& OtherImmediateExpensing) {
  OtherImmediateExpensing.Clear();
  if (!md) return;
  TFinItemList l;
  md->FindByClassOwned(&l, TItemClassAr{ItemClassOf(icl::TClassAsset), ItemClassOf(icl::TRJClassAsset)},
                       GetPartyId(), false);
  for (TFinItem* f : l) {
    auto* a = ItemAs<TAsset>(f);
    if (!a || a == this || a->FItemID == FItemID || !a->CCA) continue;
    // Assets with a higher class number than this one are left out, so lower classes use the
    // owner's limit first. The amounts read below are those CalcImmediateExpensingCCA stored, so
    // those assets must be calculated before this one.
    if (!a->SubjectToImmediateExpensing() || a->AssetClass() > AssetClass()) continue;
    for (std::int32_t y = 2022; y <= 2027; ++y)
      OtherImmediateExpensing.PutVal(
          y, OtherImmediateExpensing.GetVal(y) +
                 StrToFloatDefDot(a->CCA->SpecProps().Values("ImmediateExpensingLimit" + std::to_string(y)), 0));
  }
}

// The limit is both input and output: it comes back reduced by the other assets' use and by this
// one's. In 2022, a limit of 1,500,000 with 500,000 used elsewhere leaves 1,000,000; additions of
// 1,200,000 at an AssetRate of 0.3 give 1,000,000 + 60,000, and the limit returns as 0. AssetRate
// is a fraction, not a percent.
double TAsset::CalcImmediateExpensingCCA(std::int32_t Year, const TIndDblList& OtherImmediateExpensing,
                                         double rPlus, double AssetRate,
                                         double& SelfImmediateExpensingLimit) {
  SelfImmediateExpensingLimit =
      std::max(0.0, SelfImmediateExpensingLimit - OtherImmediateExpensing.GetVal(Year));
  const double expensed = std::min(SelfImmediateExpensingLimit, rPlus);
  const double rate = ImmediateExpensingRate(Year);
  if (CCA) {
    CCA->SpecProps().SetValue("ImmediateExpensing" + std::to_string(Year), FloatToStrDot(expensed * rate));
    // The amount stored here is before the yearly rate, because the limit is used up by the full
    // cost expensed, even when only 0.75 or 0.55 of it is claimed.
    CCA->SpecProps().SetValue("ImmediateExpensingLimit" + std::to_string(Year), FloatToStrDot(expensed));
  }
  SelfImmediateExpensingLimit -= expensed;
  double r = expensed * rate;
  if (rPlus > expensed) r += (rPlus - expensed) * AssetRate;
  return r;
}

}  // namespace zq
