#pragma once
// Eligible capital property and franchises, the class assets that replace the yearly projection:
// - TEligCap (personal and trust products) keeps a business's intangible capital in a pool
//   written down each year at the class rate with a half-year rule on additions; its sale yields a
//   recapture of the allowance claimed and a gain above cost. TRJEligCap adds a book value.
// - TFranch writes a franchise's cost off over the days from its start to its expiry date, never
//   faster than the class rate; its sale settles the balance (terminal loss, recapture, gain).
//   TRJFranch is the corporate product's, with a book value and a sale date from its disposition.
#include <cstdint>

#include "items/assets/ZQFnClassAsset.h"

namespace zq {

class TEligCap : public TClassAsset {
public:
  using TClassAsset::TClassAsset;
  static TItemClass ClassInfo();

  TFinItem* CCACG = nullptr;  // hint "CCACG": the gain on the sale of the property

  void AfterLoaded() override;
  void AfterNewCreated(TSharesList* slOwners) override;
  TDateTime MaxDtEnd() override;
  void ApplyRate() override;
  // The gain and recapture of a sale year's allowance pay ("gain*recapture" props).
  static void GetCCAProps(TModelData* md, const TPay* Pay, const TPayer* Payer, double& aCCA,
                          double& aCCAR, double& aCCACG, double& aCCATL);

  void CalcItems();
  std::int32_t GetSaleYear();
  bool IsSell();
  void GetAllEligCap(TFinItemList& lstEC);
};

class TRJEligCap : public TEligCap {
public:
  using TEligCap::TEligCap;
  static TItemClass ClassInfo();
  void ApplyRate() override;
};

class TFranch : public TClassAsset {
public:
  using TClassAsset::TClassAsset;
  static TItemClass ClassInfo();
  void AfterNewCreated(TSharesList* slOwners) override;
  void ApplyRate() override;
};

class TRJFranch : public TRJClassAsset {
public:
  using TRJClassAsset::TRJClassAsset;
  static TItemClass ClassInfo();
  void AfterNewCreated(TSharesList* slOwners) override;
  void ApplyRate() override;
  std::int32_t GQTaxYearForBasedOnEndDateEntry(std::int32_t Year, TParticipant* Party) override;
  std::int32_t GQTaxYearForBasedOnStartDateEntry(std::int32_t Year, TParticipant* Party) override;
};

// The franchise write-off shared by both forms.
void ProjectFranchise(TBaseClassAsset& A, bool Corporate, double R);

}  // namespace zq
