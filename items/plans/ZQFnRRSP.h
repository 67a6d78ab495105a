#pragma once
// The retirement savings plan (TRRSP), built on the defined-contribution plan, with the items that
// serve it: the contributor's deduction schedule (TRRSPDeduction, also the base of the first-home
// account's deduction), the beneficiary records of a plan (TRRSPBeneficiary, TRRSPBeneficiaryList),
// the employee-income link of an account (TPortfolioFundEmployeeIncome) and the trust product's
// individual pension plan contribution (TGQIPPContrib).
//
// One class stands for five kinds of plan (TRRSPType): the ordinary plan, the locked-in account,
// the spousal plan (its contributor is the owner's partner; withdrawals soon after a contribution
// are taxed to the contributor), the locked-in savings plan and the plan holding a share purchase
// plan. The contributor's plans share one yearly room: the pre-projection balance step books the
// room in account "RRSPLIMIT" and every plan's contributions in "-5419" (unused-room contributions
// also in "-8743"); each plan copies the room into its RRSPLimit child, takes off what the other
// plans put in and fits its own and employer contributions into what is left.
//
// The yearly total a plan contributes is kept in its RRSPContrib child as the whole amount with
// the plan's type as its single decimal digit (1500 in a spousal plan is 1500.2), the whole
// amount also as the pay's props. The type is read back from the value rounded to one decimal.
//
// Sources by concern: ZQFnRRSP.cpp (the item, settings, binding, withdrawal rules, deletion,
// the spousal attribution), ZQFnRRSP_Room.cpp (the room and the yearly contributions),
// ZQFnRRSP_Deduction.cpp (the deduction schedule and the small companions).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "items/plans/ZQFnRRIF.h"

namespace zq {

class TRRSPDeduction;

// The whole amount and the type of a contribution total stored with the type as its single
// decimal digit. The value is rounded to one decimal first, so that 1500.19999 and 1500.2 both
// read as 1500 of type 2; a type outside 0..4 reads as RRSP_RRSP.
struct TRRSPContribCode {
  double Amount = 0;
  TRRSPType Type = RRSP_RRSP;
};
TRRSPContribCode DecodeRRSPContrib(double Value);
// The stored value of a whole amount of a plan type (negative amounts keep the type's sign).
double EncodeRRSPContrib(double WholeAmount, TRRSPType Type);

// The type of a savings plan; RRSP_RRSP for an item that is none.
TRRSPType RRSPTypeOf(const TFinItem* Plan);

// One entry of a room pay's props: the type of the contributing plan, the ID of its RRSPContrib
// child, the contributor's participant ID and the amount (whole units).
struct TRRSPRoomEntry {
  std::int32_t Type = 0;
  std::int32_t ItemID = 0;
  std::int32_t PartyID = 0;
  double Amount = 0;
};
// Reads "type,item,party,amt;..."; an entry without four readable fields is skipped.
std::vector<TRRSPRoomEntry> ReadRRSPRoomEntries(const std::string& Props);
std::string WriteRRSPRoomEntries(const std::vector<TRRSPRoomEntry>& Entries);

class TRRSP : public TDCP {
public:
  TRRSP(TItemCreateKey Key, TEntry* Entry, std::int32_t ItemID, TModelData* md);
  ~TRRSP() override;
  static TItemClass ClassInfo();

  // ---- fields ----
  TFinItem* RRSPLimit = nullptr;     // class -35: the contributor's room by year
  TFinItem* RRSPContrib = nullptr;   // class -36: the plan's total contribution by year, type-coded
  TFinItem* RRSPTax = nullptr;       // class -37: the taxable withdrawals, taxpayer as payer
  TFinItem* RRSPDedPanel = nullptr;  // class -42: the plan's deduction panel
  std::unique_ptr<TIndDblList> lstRRSPUnusedLimit;  // unused room by year after this plan
  TRRSPType RRSPType = RRSP_RRSP;

  // ---- overrides ----
  void Assign(const TFinItem* fiSrc) override;
  void DecodeSpecProps() override;
  void EncodeSpecProps() override;
  void BeforeDelete() override;
  void AfterLoaded() override;
  void AfterNewCreated(TSharesList* slOwners) override;
  using TDCP::ShiftDate;
  void ShiftDate(TDateTime AStart, TDateTime AEnd, TFinItem* CausedBy, bool SoftMode) override;
  void ApplyRate() override;
  void ClearAutoContrib() override;
  void SetDefConNames() override;
  TParticipant* FindContributor() override;
  double CalcWDMinRate(std::int32_t Age, std::int32_t Year, double LastValue) override;
  std::int32_t CalcWDStartDefValue(TSharesList* slOwners, std::int32_t DefValue) override;
  double CalcEmpContribVal(const TIndDblList& Incomes, std::int32_t Year, bool Kind, double Rate1,
                           double Rate2, double SalaryFactor) override;
  void CalcCon(TIndDblList& Contribs) override;
  void CalcLastConYears(std::int32_t& EmpYear, std::int32_t& OwnPcntYear, std::int32_t& OwnDMaxYear,
                        std::int32_t& OwnDDefYear) override;
  double SetAutoContrib(std::int32_t Year, TParty* Party, bool FromOverWD, double Amount) override;

  // ---- plan members ----
  // The contributor's deduction item; nil without contributor or item.
  TRRSPDeduction* GetRRSPDeductionEntry();
  // Recalculates the contributor's deduction schedule when the plan has a deduction panel.
  void CalcDed();
  // A locked-in plan converting to a prescribed fund in a province that allows none converts to
  // the locked-in income fund rules instead; in province 895 it converts to a prescribed fund.
  void SetDefaultConvertToType();
  // The taxable withdrawals (RRSPTax) and, for a spousal plan, the attribution of the year's
  // withdrawals to the contributor (steps after the projection).
  void ApplyRRSPTax();
  // Which of the withdrawals and the tax children post the taxable income, by the plan's type.
  void ApplySpousalAccounts();

  // ---- the room (ZQFnRRSP_Room.cpp) ----
  // Rebuilds the RRSPLimit child from the balance's room and contributions unless it was built
  // at the model's current edit stamp.
  void CheckRRSPLimit();
  // Turns the part of the lump contributions that no longer fits into unused-room contributions.
  void UpdateForUnusedLimit();
  // The unused-room contributions of the contributor's and the spouse's other plans by year:
  // Auto of plans taking automatic contributions, Manual of the others.
  void GetOtherRRSPUnusedContrib(TIndDblList& Manual, TIndDblList& Auto);
  // The unused-room contribution of the year of the plan holding the item with that ID.
  double GetRRSPUnusedLimitContrib(std::int32_t ItemID, std::int32_t Year);
  // Copies the unused room into the contributor's other plans owned by the plan's party.
  void SetRRSPUnusedLimit(const TIndDblList& List);
  // The employer contributions of the contributor's profit-sharing plans by year.
  void GetDSPSContributions(TIndDblList& List, std::int32_t ContributorID);
  // The plan's loans' yearly amounts.
  void GetLoansValuesByYear(TIndDblList& List);
  // The contributor's last year of employment income.
  std::int32_t CalcLastEIYear();
};

// The yearly deduction of a participant's savings-plan contributions. One pay a year from the
// first projection year to the participant's life-expectancy year; props
// "flag,unused,contrib,requested" (flag and requested empty in schedules built without editing).
class TRRSPDeduction : public TFinItem {
public:
  using TFinItem::TFinItem;
  static TItemClass ClassInfo();

  bool EDITDED = false;  // the user edited the yearly claims

  // ---- new virtual operations, in slot order (the first-home account's deduction overrides
  //      all five) ----
  // 1. Fills List with the plans whose contributions are deducted: every savings plan of the
  //    model here. List is cleared first.
  virtual void PopulateSource(TFinItemList& List);
  // 2. The participant's undeducted contributions at the start; its TAX_UNDEDRRSP here.
  virtual double GetUnusedDed(TParticipant* Participant);
  // 3. The contributor's deductible contributions of the year over the plans of List.
  virtual double GetContributionsForYear(const TFinItemList& List, TParticipant* Contributor,
                                         std::int32_t Year);
  // 4. The schedule's first year; the model's first projection year here.
  virtual std::int32_t GetFirstYear(const TFinItemList& List);
  // 5. Gathers the older per-plan deduction panels of the party's plans into this item.
  virtual void Init();

  // ---- overrides ----
  void DecodeSpecProps() override;
  void EncodeSpecProps() override;

  // Rebuilds the schedule (without editing) or fits the edited claims to what is available.
  void Calculate();

private:
  // While Calculate runs, the plans of its list whose deduction panel shows, taken once: the
  // years' sums read the same list, and nothing in between changes a plan's panel.
  struct TShownPlans {
    const TFinItemList* List = nullptr;
    std::vector<TRRSP*> Plans;
  } fShownPlans;
  // The contributions of the year over plans already known to count.
  static double ContributionsOfShownPlans(const std::vector<TRRSP*>& Plans, TParticipant* Contributor,
                                          std::int32_t Year);
};

// The contributor's deduction item of the class (the savings plans' or the first home account's),
// added from the chart's entry of that class when the contributor has none; nil without a model,
// a contributor or such an entry.
TFinItem* EnsureDeductionItem(TModelData* md, TItemClass Class, TParticipant* Contributor);

enum TRESPWDType : std::uint8_t { RESPWD_Custom = 0, RESPWD_Equal = 1 };

// One beneficiary of a plan with its education and withdrawal years.
class TRRSPBeneficiary {
public:
  TParticipant* Party = nullptr;  // borrowed
  std::int32_t WDStartYear = 0;
  std::int32_t EducStartYear = 0;
  std::int32_t EducEndYear = 0;
  std::int32_t EducRealEndYear = 0;
  std::int32_t WdNum = 1;   // equal withdrawals over 1 to 4 years
  bool EducExists = false;  // not stored
  TRESPWDType WdType = RESPWD_Custom;

  // "WDStartYear|EducStartYear|EducEndYear|WdNum|WdType|EducRealEndYear".
  std::string AsString() const;
  // Reads the same order; a missing or bad field reads as 0 (a type other than 1 as custom), the
  // number of withdrawal years held to 1 to 4.
  void SetAsString(const std::string& Value);
};

// The beneficiary records of a plan; the list owns them.
class TRRSPBeneficiaryList {
public:
  int Count() const { return static_cast<int>(fItems.size()); }
  TRRSPBeneficiary* Get(int Index) const;
  void Put(int Index, std::unique_ptr<TRRSPBeneficiary> Item);
  // The record of the participant: the existing one, else a new one appended or, with Sort and a
  // non-empty list, inserted before the first record of a party born later. Nil for nil.
  TRRSPBeneficiary* Add(TParticipant* Participant, bool Sort);
  // The last record of a party with the participant's ID; nil when none or for nil.
  TRRSPBeneficiary* Find(const TParticipant* Participant) const;
  // Frees every record, last first.
  void Clear();

private:
  std::vector<std::unique_ptr<TRRSPBeneficiary>> fItems;
};

// The employee-income link of an account: whether the account funds the employee's income.
class TPortfolioFundEmployeeIncome : public TFinItem {
public:
  using TFinItem::TFinItem;
  static TItemClass ClassInfo();

  bool FundChecked = false;          // "FundChecked"
  TParticipant* Shareholder = nullptr;  // "EmployeeID"; an unknown ID reads as none

  void DecodeSpecProps() override;
  void EncodeSpecProps() override;
};

// The trust product's individual pension plan contribution.
class TGQIPPContrib : public TFinItem {
public:
  using TFinItem::TFinItem;
  static TItemClass ClassInfo();

  // This item's pays become the yearly values of the corporate plan's ownership child, paid by
  // the item's party alone.
  void ImportDataFromRJIPP(TFinItem* SourcePlan);
};

}  // namespace zq
