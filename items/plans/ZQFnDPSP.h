#pragma once
// The employer's deferred profit sharing plan of one member (TDPSP): employer contributions limited
// each year by the member's earnings and the money-purchase limit, less the employer's
// contributions to a linked registered pension plan; a maturity year that the deferred annuity
// reads; optional distribution by instalments; and the pension adjustment of the contributions.
#include <cstdint>
#include <memory>
#include <string>

#include "items/plans/ZQFnRetPlan.h"
#include "platform/ZQStrings.h"

namespace zq {

// The first instalment's year and the amount distributed over the instalments.
struct TDPSPInst {
  std::int32_t Year = 0;
  double Value = 0;
};

class TDPSP : public TRetPlan {
public:
  TDPSP(TItemCreateKey Key, TEntry* Entry, std::int32_t ItemID, TModelData* md);
  ~TDPSP() override;
  static TItemClass ClassInfo();

  TFinItem* DPSPVal = nullptr;          // class -34: the plan value shown, with instalments left
  TFinItem* DPSPWD = nullptr;           // class -35: the distributions by year
  TRetPlan* EmpConRPPItem = nullptr;    // the linked pension plan (borrowed)
  std::unique_ptr<TStringList> ssInst;  // "year=instalment,remaining" of the last calculation

  // ---- overrides ----
  void AfterLoaded() override;
  void AfterNewCreated(TSharesList* slOwners) override;
  void AfterChildEdit(TFinItem* FinItem) override;
  double CalcWDMinRate(std::int32_t Age, std::int32_t Year, double LastValue) override;
  void CalcTotals() override;
  void CalcLastConYears(std::int32_t& EmpYear, std::int32_t& OwnPcntYear, std::int32_t& OwnDMaxYear,
                        std::int32_t& OwnDDefYear) override;
  void ApplyRate() override;
  void CalcCon(TIndDblList& Contribs) override;
  bool CalcEstate() override;
  TDateTime GetStatementDate() const override;
  std::string GetTermsFinItemEntryName() override;
  // The holdings show the distribution terms (the child of hint "DPSP terms"), made when missing.
  TFinItem* FindFinItemToShowPanel(TFinItem* FinItem, const std::string& AccountID,
                                   TFinItem*& FinItemToShow) override;

  // ---- plan members ----
  // "MATYEAR": the year after the last employment-income year, at most the owner's birth year +
  // LAST_CON_AGE (0 without income).
  void CalcMatYear(const TIndDblList& Incomes);
  std::int32_t CalcLastDPSPConYear();
  void RefreshEmpConRPPItem();
  void SetEmpConRPPItem(std::int32_t EntryID, std::int32_t ItemID);
  // Fills ssInst; year 0 and value 0 without distribution by instalments.
  TDPSPInst CalcInst();
  // The shown value and distributions from the ownership and withdrawal pays, with the
  // instalments of ssInst ("year=instalment,remaining"; a damaged line counts 0) added.
  void ApplyInstalments();
};

}  // namespace zq
