#pragma once
// The parts of a building with its land, or of a business asset, entered as children of the
// parent asset: the appreciating part (land: it grows and carries a capital gain, projected as an
// asset) and the depreciating part (the building or equipment: it loses value and claims capital
// cost allowance, with its own projection of capital cost, undepreciated capital cost and the
// allowance). The parent holds the split: "CostBP" is the percent of the cost that belongs to the
// building, "CostBPCurr" the building percent applied to realised gains.
#include "items/assets/ZQFnAsset.h"

namespace zq {

class TAssetPreciable : public TAsset {
public:
  using TAsset::TAsset;
  static TItemClass ClassInfo();
  // The part of the parent's cost that is this part's; 1 here.
  virtual double PercentFromParentCost();
  // The capitalised interest of the parent's lines of credit joins the owners' cost bases.
  void AdjustCostBaseForLoCCapitalizeInterests(TPay* PayOwn, TSharesList* CostBase) override;

protected:
  // The parent's setting as a number, 0 without a parent.
  double ParentSpec(const char* Key) const;
};

class TAssetAppr : public TAssetPreciable {
public:
  using TAssetPreciable::TAssetPreciable;
  static TItemClass ClassInfo();
  bool UseFullYearRate() override;
  double GetRealizedCG(const TBenef* Benef) override;
  double PercentFromParentCost() override;
  // A part never carries a wind-up disposition of its own.
  void SetWindUpActionBenef(std::int32_t, std::int32_t, TWindUpMethod, bool) override {}
  void DeleteWindUpActionBenef(std::int32_t) override {}
  void AdjustWindUpAction() override {}
};

class TAssetDepr : public TAssetPreciable {
public:
  using TAssetPreciable::TAssetPreciable;
  static TItemClass ClassInfo();
  TDateTime MinDtStart() override;
  double GetNowValue(bool Refresh) override;
  void ApplyRate() override;
  double GetRealizedCG(const TBenef* Benef) override;
  double PercentFromParentCost() override;
  void SetWindUpActionBenef(std::int32_t, std::int32_t, TWindUpMethod, bool) override {}
  void DeleteWindUpActionBenef(std::int32_t) override {}
  void AdjustWindUpAction() override {}
};

}  // namespace zq
