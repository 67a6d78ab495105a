#pragma once
// An investment account held in trust for a person (TPortfolioITF): while that person is a minor
// its dividends are the settlors' income.
#include "items/plans/ZQFnPortfolioX.h"
#include "platform/ZQStrings.h"

namespace zq {

class TPortfolioITF : public TPortfolioX {
public:
  using TPortfolioX::TPortfolioX;
  static TItemClass ClassInfo();

  // The principals become the settlors ("Settlors"), in equal shares.
  void AfterNewCreated(TSharesList* slOwners) override;
  // The account's projection; then each year's dividends are paid by the person from 18 on and by
  // the settlors before.
  void ApplyRate() override;
  // Every participant with an ID above 0 who is not a child of the household, with the participant
  // as the line's object.
  void ListSettlors(TStringList& slist) const;
};

}  // namespace zq
