#pragma once
// The tax-free savings account (TTFSA), built on the defined-contribution plan.
//
// The account of one person: its contributions are limited by the yearly tax-free limit and the
// person's unused room instead of earned income, its withdrawals are not taxed and give the room
// back the next year, and it is never drawn down automatically while the owner lives.
//
// The yearly limit is per person and shared by all of the person's accounts: the limit child
// carries, in its pays' props, what each of the person's accounts contributed in the year
// ("itemID,partyID,amount;..."), so that an account sees what the others left.
//
// Sources: ZQFnTFSA.cpp (the item, its roles, creation, editing reactions and the yearly
// projection), ZQFnTFSA_Room.cpp (the limit, the room and the contributions of the year).
#include <cstdint>
#include <string>
#include <vector>

#include "items/plans/ZQFnRRIF.h"

namespace zq {

class TParticipant;

// One record of the limit child's props: an account's contribution of the year.
struct TTFSALimitRec {
  std::int32_t ItemID = 0;
  std::int32_t PartyID = 0;
  double Amount = 0;
};
// Reads "item,party,amount;..."; a record that is not three whole numbers is skipped.
std::vector<TTFSALimitRec> ReadTFSALimitProps(const std::string& Props);

class TTFSA : public TDCP {
public:
  using TDCP::TDCP;
  static TItemClass ClassInfo();

  // The entry of the tax-free savings account and of the share purchase plan that may feed it.
  static constexpr std::int32_t kTFSAEntryID = 2333;
  static constexpr std::int32_t kESPPEntryID = 6210;
  // The entry of an account's contribution child, listed in the limit's props.
  static constexpr std::int32_t kContribEntryID = -6297;
  // The first year anybody could contribute.
  static constexpr std::int32_t kFirstYear = 2009;

  // ---- fields (role children, borrowed), in declared order ----
  TFinItem* TFSALimit = nullptr;          // the yearly limit per person (class -35)
  TFinItem* TFSAContrib = nullptr;        // the contributions actually made, rounded (-36)
  TFinItem* TFSATax = nullptr;            // bound, not written here (-37)
  TFinItem* TFSADed = nullptr;            // a copy of the contributions (-42)
  TFinItem* OverAutoWDContrib = nullptr;  // contributions of excess income-fund withdrawals
  // The withdrawals are the defined-contribution plan's DCPWD (class -30).

  // ---- overrides ----
  void AfterLoaded() override;
  void AfterNewCreated(TSharesList* slOwners) override;
  void Assign(const TFinItem* fiSrc) override;
  void BeforeDelete() override;
  using TDCP::ShiftDate;
  void ShiftDate(TDateTime AStart, TDateTime AEnd, TFinItem* CausedBy, bool SoftMode) override;
  void ApplyRate() override;
  void CalcCon(TIndDblList& Contribs) override;
  void CalcLastConYears(std::int32_t& EmpYear, std::int32_t& OwnPcntYear, std::int32_t& OwnDMaxYear,
                        std::int32_t& OwnDDefYear) override;
  void ClearAutoContrib() override;
  double SetAutoContrib(std::int32_t Year, TParty* Party, bool FromOverWD, double Value) override;
  void ApplyESPP(bool Add, bool CreateESPP) override;
  std::int32_t ESPPEntryID() override;
  TParticipant* FindContributor() override;
  std::int32_t CalcWDSTARTYear() override;
  std::int32_t CalcWDStartDefValue(TSharesList* slOwners, std::int32_t DefValue) override;
  bool IsLumpSumTaxed() override;
  bool WDAlreadyPayed() override;
  void SetContributors(TPay* Pay, TParticipant* DefContributor) override;
  // Gives a withdrawal pay whose value fell below the value entered by hand that value back; an
  // automatic-withdrawal item keeps what the projection made.
  void RestoreManualWDPays() override;

  // ---- account members ----
  // Every withdrawal pay remembers its value as the one entered (not for an automatic-withdrawal
  // item).
  void SetWDManualValues();
  // Every contribution of unused room remembers its value as the one entered.
  void SetUnusedConManualValues();
  // WDSTART and "AUTOWDSTART" become the contributor's age in its last income year.
  void SetWDStartOnCreate();
  // The item the transfer-in child's "TransIntoFrom" names; nil without one.
  TFinItem* FindTransInFinItem();
  // Rebuilds the deduction copy of the contributions.
  void CalcDed();
  // Contributions planned up to the retirement year: the last own contribution repeats each year
  // up to RetYear, or the pays after RetYear go; then the account is projected.
  void ApplyRetYear(std::int32_t RetYear);
  // No own contribution child, or none of its pays is enabled.
  bool ContributionsEmpty();
  // Whether excess income-fund withdrawals of the party go into this account in the year (-1:
  // in any year).
  bool OverAutoWDChecked(TParticipant* Party, std::int32_t Year);

  // ---- room (ZQFnTFSA_Room.cpp) ----
  // Rebuilds the limit child: the year's limit for every participant, and the contributions of
  // the person's accounts in the props.
  void CheckTFSALimit();
  // The room of the party at the start of the current year as the notice of assessment gives it,
  // less what the account's limit pay of the current year gives the party; 0 unless the party's
  // entered room overrides the computed one.
  static double GetNOAUnusedContributionRoom(TParticipant* Party, TTFSA* TFSA);
  // The contributor's life-expectancy year; the current year without one.
  std::int32_t CalcLastContributionYear();
  // The last year a maximised contribution runs to.
  std::int32_t GetMaxConYearForMaximazed();
  // The most that may be transferred into the account in a year.
  double GetMaxTransIntoForYear(std::int32_t Year);
  // Moves the part of the own contributions that the limit cuts into contributions of unused room.
  void UpdateForUnusedLimit();

private:
  void BindTFSARole(TFinItem* Child);
  // The party's part of the limit of a year less what the other accounts recorded for it.
  // ClampEach takes each record off on its own, never below 0; else their sum, at most the limit.
  double LimitLeftForParty(std::int32_t Year, std::int32_t PartyID, bool ClampEach);
};

}  // namespace zq
