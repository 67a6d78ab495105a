#pragma once
// The run context of one corporate projection run (TModelData::RJCalcPfBalance): the year being
// calculated, the current party with its value record, the two line tables, the driver's lists of
// items, the year's snapshot and the pass state. The driver makes one context per call and passes
// it by reference to the engine and to the routines of the line accounts, the pools and the holder
// order; the context owns every list, record, detail and copy it holds and frees them when it
// goes, on every path.
//
// The line accessors read the current party's values in YearCalc through the line tables and
// never look an account up by name (except FullYearLineValue, which reads the separate full-year
// balance).
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/ZQFnDecl_YearValues.h"  // TYearsArray
#include "items/core/ZQFnBalance.h"
#include "items/core/ZQFnFinItem.h"
#include "projection/corporate/ZQFnRJLines.h"
#include "projection/corporate/ZQFnRJValRec.h"

namespace zq {

class TModelData;
class TParticipant;
class TResidence;
class TCCShareDtl;
class TPartIntDtl;

class TCorpRunContext {
public:
  explicit TCorpRunContext(TModelData* amd, std::int32_t aExitYear = -1, std::int32_t aAutoWDCalcYear = -1);
  // Writes every share-class and partnership-interest detail's operations back into its holding's
  // pays (EncodeOps) and frees everything the context holds.
  ~TCorpRunContext();
  TCorpRunContext(const TCorpRunContext&) = delete;
  TCorpRunContext& operator=(const TCorpRunContext&) = delete;

  TModelData* md = nullptr;
  std::int32_t ExitYear = -1;
  std::int32_t AutoWDCalcYear = -1;

  // ---- years ----
  std::int32_t YearCalc = 0;   // the year being calculated
  std::int32_t FirstYear = 0;  // first and last year of the run
  std::int32_t LastYear = 0;

  // ---- the line tables ----
  TLineTables Lines;

  // ---- parties ----
  std::vector<TParticipant*> lHolders;             // the parties of YearCalc, holders after held
  std::vector<std::unique_ptr<TPValRec>> lValRecs; // one per party met so far in the run
  TParticipant* Party = nullptr;                   // the current party
  std::int32_t PartyID = 0;                        // its ID (the person of its line values)
  TPValRec* ValRec = nullptr;                      // its value record
  std::vector<TPValSRec> aSavedS;                  // the S part of each holder before the passes

  // ---- details and item lists ----
  std::vector<std::unique_ptr<TCCShareDtl>> aCCShareDtl;  // one per holding with class and issuer
  std::vector<std::unique_ptr<TPartIntDtl>> aPartIntDtl;  // one per interest with a joint venture
  TFinItemList lCCShares;     // the model's TCCShares
  TFinItemList lCorpShares;   // the model's TCorpShare
  TFinItemList lRJPartInt;    // the model's TRJPartInt
  TFinItemList lBldLnd;       // items inheriting from TBldLnd
  TFinItemList lDPSP;         // items inheriting from TRJDPSP or TRJEPSP
  TFinItemList lEntry5741;    // the items the pension-contribution steps read
  TFinItemList lEmpSal;       // TRJEmpSal items with an employee
  TPersonItems lDonShares;    // the kept donated-share items, by owner
  TFinItemList lAutoWDAssets; // TPortfolioX, TBankAccount and TLineOfCredit items
  TYearsArray YearsArray1, YearsArray2;  // scratch year arrays of the engine

  // ---- pass state ----
  std::int32_t PassLimit = 5;
  std::int32_t Pass = 0;
  bool Changed = false;
  bool FirstRunChanged = false;
  // The dividend refund (T784) the refundable-tax step computed for the current party; 0 when the
  // step did not run. The dividend-payment phase compares a later refund with it.
  double RefundT784 = 0;
  // The capital dividend account the current party can pay out this year, after its own-share
  // redemptions took their part.
  double CDAPayable = 0;
  // The dividends the current party declared this year (retained earnings take them off).
  double DeclaredDividends = 0;
  // The two Schedule 3 totals the dividend-payment phase builds up: the eligible dividends paid
  // (general rate pool) and the eligible and non-eligible dividends paid together.
  double Sch3EligiblePaid = 0;
  double Sch3TaxablePaid = 0;
  // A corporation's running cash (S.POWNext) before the year-end phase added the year's cash
  // flow to it; a joint venture's running cash before its year's cash flow.
  double POWNextBeforeYearEnd = 0;
  double JVPOWNextBeforeYear = 0;

  // ---- the year's snapshot ----
  // A copy of every balance account's YearCalc entry, by account name, taken once per year.
  TYearSnapshot slYearSnapshot;
  // Whole copies of the carry-forward line accounts (nil where a line has no account).
  std::array<std::unique_ptr<TAccount>, kCarryForwardLineCount> lCarryAccounts;

  // ---- value records ----
  // The party's record in lValRecs, created (all zero but its dates) and appended when missing.
  TPValRec* FindPartyValRec(TParticipant* aParty);
  // Makes the party current: Party, PartyID and ValRec.
  void SetCurrentParty(TParticipant* aParty);

  // ---- line accounts ----
  // Fills Lines.LineAccounts from the balance; with ClearWritten clears (or creates) every written
  // line's account and makes the opening copies.
  void MapCorpLineAccounts(bool ClearWritten);
  // The current party's value of the line in YearCalc; Default when missing.
  double LineValue(TAcNum Line, double Default) const { return Lines.Value(Line, PartyID, Default); }
  double LineValueOfParty(TAcNum Line, std::int32_t PersonID, double Default) const {
    return Lines.Value(Line, PersonID, Default);
  }
  // The current party's value of the line in YearCalc of the model's full-year balance; Default
  // when missing.
  double FullYearLineValue(TAcNum Line, double Default) const;
  // The current party's / the person's value of the line in YearCalc - 1; 0 when missing.
  double PrevYearLineValue(TAcNum Line) const { return Lines.ValueForYear(Line, YearCalc - 1, PartyID); }
  double PrevYearLineValueOfParty(TAcNum Line, std::int32_t PersonID) const {
    return Lines.ValueForYear(Line, YearCalc - 1, PersonID);
  }
  // The person's value of the line in Year; 0 when the line has no account.
  double LineValueForYear(TAcNum Line, std::int32_t Year, std::int32_t PersonID) const {
    return Lines.ValueForYear(Line, Year, PersonID);
  }
  // Sets / adds the current party's value of the line in YearCalc.
  void SetLine(TAcNum Line, double Val) const { Lines.SetVal(Line, PartyID, Val); }
  void SumLine(TAcNum Line, double Val) const { Lines.SumVal(Line, PartyID, Val); }

  // For the current party's item of the entry: the account's entries of the five years before
  // YearCalc (created when missing) take the item's pay values of those years (0 without a pay).
  // Nothing when the party has no such item.
  void CorpFillPastYearsFromEntry(TAccount* Account, std::int32_t EntryID);
  // The adjusted cost bases of the current party's insurance policies recorded in the five
  // insurance accounts for Year (Year - 1 with PrevYear); 0 when I1_INS_L is not positive.
  double SumPolicyACBOfEntries(std::int32_t Year, bool PrevYear);
  // The totals of the income statement (T125s9367 to T125s9970) for the current party.
  void CalcSchedule125Totals();
  // The provincial small-business limit: 1.2 x SBDLIMIT for a Saskatchewan residence, else
  // SBDLIMIT (also without a residence).
  double ProvincialBusinessLimit(const TResidence* Residence, std::int32_t Year) const;

  // ---- the year's snapshot ----
  // Frees the previous snapshot, then copies every balance account's YearCalc entry and every
  // carry-forward line's whole account.
  void TakeYearSnapshot();
  // Every balance account's YearCalc entry back at its snapshot copy (cleared when the account had
  // none), the carried lines left alone when SkipCarried; with RestoreCarryForward the
  // carry-forward accounts are put back whole.
  void RestoreYearSnapshot(bool SkipCarried, bool RestoreCarryForward);

  // Writes every detail's operations back into its holding's pays (EncodeOps), once; the
  // destructor does it when the run did not.
  void WriteBackOps();

private:
  bool fOpsWritten = false;
  // Whether an account name is the name of a carried line, by name.
  std::unordered_map<std::string, bool> fCarriedNames;
  bool IsCarriedAccountName(const std::string& Name);
};

}  // namespace zq
