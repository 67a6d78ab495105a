#pragma once
// The first home savings account (TFHSA), built on the defined-contribution plan, and its
// deduction item (TFHSADeduction).
//
// The account of one person, open from 2023 and from the age of 18, for at most 15 years and not
// beyond the year of age 71, with a yearly contribution limit of 8000 (unused room carried, at
// most 8000) and a lifetime limit of 40000. It closes by a withdrawal when the person buys a
// principal residence, by a transfer to a retirement savings plan, or by a taxable withdrawal of
// everything. The contributions are deducted from income through the first-home deduction item.
#include <cstdint>

#include "items/plans/ZQFnRRIF.h"
#include "items/plans/ZQFnRRSP.h"

namespace zq {

// How the account closes.
enum TFHSAWDMethod : std::uint8_t {
  FHSAWD_None = 0,   // no qualifying use: the balance is withdrawn as taxable income
  FHSAWD_WD = 1,     // a qualifying withdrawal
  FHSAWD_Trans = 2,  // a transfer out
};

class TFHSA : public TDCP {
public:
  using TDCP::TDCP;
  static TItemClass ClassInfo();

  // The limits of the account.
  static constexpr std::int32_t kOpeningYear = 2023;
  static constexpr std::int32_t kMinAge = 18;
  static constexpr std::int32_t kMaxMonths = 180;
  static constexpr std::int32_t kMaxAge = 71;
  static constexpr double kYearLimit = 8000;
  static constexpr double kLifetimeLimit = 40000;
  // Withdrawn or transferred, this amount takes the whole balance.
  static constexpr double kWholeBalance = 4000000;

  // ---- fields, in declared order ----
  double fContributionsToDate = 0;           // "ContributionsToDate": lifetime contributions before this year
  TFHSAWDMethod fWDMethod = FHSAWD_None;     // "WDMethod"
  std::int32_t fWDYear = 0;                  // "WDYear": the closing year
  bool fAutoWithdraw = false;                // a principal residence was found
  TFinItem* FHSATax = nullptr;               // role child: the taxable withdrawal (class -37)

  // ---- overrides ----
  void AfterLoaded() override;
  void AfterNewCreated(TSharesList* slOwners) override;
  void ApplyRate() override;
  void CalcCon(TIndDblList& Contribs) override;
  void BeforeDelete() override;
  void DecodeSpecProps() override;
  void EncodeSpecProps() override;
  std::int32_t CalcWDSTARTYear() override;
  double CalcWDMinRate(std::int32_t Age, std::int32_t Year, double LastValue) override;
  double CalcWDMax(std::int32_t Age, std::int32_t Year, double Grow, double LastValue) override;
  bool IsLumpSumTaxed() override;
  void DecodeLastDate(std::int32_t& Year, std::int32_t& Month, TDateTime EndDate) override;

  // ---- account members ----
  // Recalculates the contributor's deduction item when there is one.
  void CalcDed();
  // The model's first-home deduction owned by the contributor; nil when none or without one.
  TFinItem* GetFHSADeductionEntry();
};

// The first-home variant of the plan deduction item: the schedule is the plan deduction's, over
// the person's first home savings accounts.
class TFHSADeduction : public TRRSPDeduction {
public:
  using TRRSPDeduction::TRRSPDeduction;
  static TItemClass ClassInfo();

  // Every first home savings account of the model.
  void PopulateSource(TFinItemList& List) override;
  // The participant's contributions not yet deducted.
  double GetUnusedDed(TParticipant* Participant) override;
  // The contributor's part of the tax contributions of the year of the listed accounts that are
  // not being deleted.
  double GetContributionsForYear(const TFinItemList& List, TParticipant* Contributor, std::int32_t Year) override;
  // The earliest start year of the listed accounts; the opening year without any.
  std::int32_t GetFirstYear(const TFinItemList& List) override;
  // Nothing to gather.
  void Init() override;
};

}  // namespace zq
