#pragma once
// The run context of one trust projection run (TModelData::GQCalcPfBalance): the year being
// projected, the current trust with its value record, the two line tables, the driver's lists of
// items, the year's snapshots and the pass state. The driver makes one context per call and passes
// it by reference to the year engine and to the routines of the value records, the line accounts
// and the distribution of income; the context owns every record, list and copy it holds and frees
// them when it goes, on every path.
//
// The value records: one per trust, made the first time the trust has a value in line PF and kept
// (and prepared again every year) until the run ends, in the order they were made. A trust whose
// income is attributed to its settlors carries one settlor record per living settlor.
//
// The line accessors read the current trust's values in YearCalc through the line tables; only
// the full-year and taxable-year readers look a name up, in their own balances.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/ZQFnParty_Shares.h"  // TBenef
#include "items/core/ZQFnBalance.h"
#include "items/core/ZQFnFinItem.h"
#include "platform/ZQStrings.h"
#include "projection/corporate/ZQFnRJLines.h"
#include "projection/corporate/ZQFnRJValRec.h"

namespace zq {

class TModelData;
class TParticipant;
class TResidence;
class TTrust;

// True for the lines carried from the first to the second run of a pass (the same lines as the
// corporate projection carries).
bool IsCarriedTrustLine(TAcNum Line);

// The small-business limit of a trust's residence: 400000 in Nova Scotia and Yukon, 425000 in
// Manitoba, else the plan's SBDLIMIT (also without a residence).
double ProvincialTrustAmount(const TModelData& md, const TResidence* Residence);

class TrustRunContext {
public:
  explicit TrustRunContext(TModelData* amd, std::int32_t aExitYear = -1, std::int32_t aAutoWDCalcYear = -1);
  ~TrustRunContext();
  TrustRunContext(const TrustRunContext&) = delete;
  TrustRunContext& operator=(const TrustRunContext&) = delete;

  TModelData* md = nullptr;
  std::int32_t ExitYear = -1;
  // -1 for a full run; otherwise the calendar year computed alone (see GQCalcPfBalance).
  std::int32_t AutoWDCalcYear = -1;

  // ---- years ----
  std::int32_t YearCalc = 0;
  std::int32_t FirstYear = 0;
  std::int32_t LastYear = 0;

  // ---- the line tables ----
  TLineTables Lines;

  // ---- trusts ----
  std::vector<std::unique_ptr<TPValRec>> lValRecs;  // one per trust met so far, in creation order
  std::vector<TParticipant*> lTrusts;               // the trusts of YearCalc, in line PF's order
  TParticipant* Party = nullptr;                    // the current trust as a participant
  TTrust* Trust = nullptr;                          // the same as a trust (nil for another party)
  std::int32_t PartyID = 0;                         // the person of its line values
  TPValRec* ValRec = nullptr;                       // its value record

  // ---- item lists ----
  TFinItemList lBalanceItems;  // TPortfolioX, TBankAccount and TJQShares items (excluded left out)
  TStringList slBalanceItems;  // the same handed to ChangeBalanceValues
  TPersonItems lDonShares;     // the donated-share items bought from the default portfolio
  TFinItemList lDPSP;          // the pension plans (TRJDPSP, TRJEPSP and descendants)
  TFinItemList lEntry5741;     // the items the pension-contribution steps read
  TFinItemList lEmpSal;        // TRJEmpSal items with an employee
  TBenef ScratchBenef;         // scratch objects of the engine
  TFinItemList ScratchList;

  // ---- snapshots of the year ----
  // A copy of every balance account's YearCalc record, by account name.
  TYearSnapshot slYearSnapshot;
  // A whole copy of "CALC_NCAPLOSS" (nil when the balance has none).
  std::unique_ptr<TAccount> LossPoolSnapshot;
  // The S part of each trust of the year before the passes, by its position in lTrusts.
  std::vector<TPValSRec> aSavedS;

  // ---- pass state ----
  static constexpr std::int32_t PassLimit = 6;
  std::int32_t Pass = 0;
  bool Changed = false;

  // ---- allocation, cash pay and closing of the current engine call ----
  // Which of the allocation and cash-pay steps have run (the engine resets it before step 18),
  // the portfolio value before the year's flow, and the cash and note pays kept across the
  // first reduction.
  struct TAllocState {
    std::int32_t Phase = 0;
    bool FlowDone = false;
    double V0 = 0;
    double CashNom = 0;
    double NoteNom = 0;
  };
  TAllocState Alloc;

  // ---- value records ----
  // The trust's record, made (and appended) the first time: its fiscal dates and, when the
  // trust's income is attributed to its settlors, one settlor record per settlor living in the
  // plan year with the settlor's beneficiary entries and portfolio.
  TPValRec* GetTrustValRec(TParticipant* aTrust, std::int32_t Year);
  // The record of the trust when it has one; nil otherwise.
  TPValRec* FindTrustValRec(const TParticipant* aTrust) const;
  // Makes the trust current: Party, Trust, PartyID and ValRec (made when missing).
  void SetCurrentTrust(TParticipant* aTrust);
  // Every record of the run prepared for YearCalc: the year and pass parts zeroed, the items
  // bound, the residence and its limit, settlors past their life expectancy dropped (their share
  // spread over the others), the opening value and the year's growth.
  void PrepareTrustValRecs();

  // ---- line accounts ----
  // Fills the account table from the balance; with Reset clears (or creates) the engine lines.
  // Then makes the opening copies (A1 from A, ..., T24 from B24).
  void MapTrustLineAccounts(bool Reset);
  double TrustLineValue(TAcNum Line, double Default) const { return Lines.Value(Line, PartyID, Default); }
  // The line's value for YearCalc in the model's full-year balance; Default when missing.
  double TrustFullYearLineValue(TAcNum Line, double Default) const;
  // The line's value for Year in the model's taxable-years balance; Default when missing.
  double TrustTaxableYearsLineValue(TAcNum Line, std::int32_t Year, double Default) const;
  double TrustPrevYearLineValue(TAcNum Line) const { return Lines.ValueForYear(Line, YearCalc - 1, PartyID); }
  void SetLine(TAcNum Line, double Val) const { Lines.SetVal(Line, PartyID, Val); }
  void SumLine(TAcNum Line, double Val) const { Lines.SumVal(Line, PartyID, Val); }
  // When the current trust owns an item of the entry: the account's records of the five years
  // before YearCalc (created when missing) take (SetValues) or add the item's nominal pay values.
  void TrustFillPastYearsFromEntry(TAccount* Account, std::int32_t EntryID, bool SetValues);

  // ---- the year's snapshots ----
  // Copies every balance account's YearCalc record and the whole loss-pool account.
  void TakeYearSnapshot();
  // Every balance account's YearCalc record back at its copy (made when missing, emptied when
  // the snapshot holds none); SkipCarried leaves the carried lines as they are. WithLossPool puts
  // "CALC_NCAPLOSS" back whole.
  void RestoreYearSnapshot(bool SkipCarried, bool WithLossPool);

private:
  std::unordered_map<std::string, bool> fCarriedNames;
  bool IsCarriedAccountName(const std::string& Name);
  void PrepareTrustValRec(TPValRec& r);
};

}  // namespace zq
