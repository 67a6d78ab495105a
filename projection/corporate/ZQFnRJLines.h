#pragma once
// The line accounts of the corporate and trust projections. Every tax-form or schedule line of
// TAcNum is the balance account named after it ("T300" for anT300); a run keeps two tables of one
// slot per line, the line's account (LineAccounts) and that account's entry of the year being
// calculated (LineDates), so that the engines reach a line's value without a name lookup.
//
// The line lists of the corporate projection:
// - WrittenLines (533): the lines whose accounts the corporate projection owns; cleared, or
//   created, at the start of a run, and given an entry for every calculated year;
// - CarriedLines (149): the lines whose values, as the first runs of a pass left them, survive the
//   reset before the second runs (the trust projection carries the same lines);
// - CarryForwardLines (11): the carry-forward accounts restored whole at the start of each later
//   pass of a year.
// CheckCorpLineLists checks the lists once against the line table before the first run.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "foundation/ZQFnDecl_AcNum.h"

namespace zq {

class TBalance;
class TModelData;
class TPersonItems;
class TAccount;
class TAccountDate;

inline constexpr int kCorpWrittenLineCount = 533;
inline constexpr int kCorpCarriedLineCount = 149;
inline constexpr int kCarryForwardLineCount = 11;

// The lines the corporate projection writes (generated from the tax data).
inline constexpr const std::array<TAcNum, kCorpWrittenLineCount>& WrittenLines() { return CorpWrittenLines; }
// The lines carried from the first to the second run of a pass.
extern const std::array<TAcNum, kCorpCarriedLineCount> CarriedLines;
// The carry-forward lines, in the order their copies are kept.
inline constexpr std::array<TAcNum, kCarryForwardLineCount> CarryForwardLines = {
    anT2s279, anT2s479, anT2s579, anT4s279, anT4s379Fr, anT4s479,
    anT4s379Fsh, anT4s579, anT4s679, anT4s179, anT4s379};

// True for the lines of CarriedLines (the lists are checked on first use).
bool IsCarriedLine(TAcNum Line);

// Checks, once per program, that the written and carried lists hold their counts of distinct
// lines of the table and that every carry-forward line is a written line; raises Exception
// "Corporate line lists do not match the line table" otherwise.
void CheckCorpLineLists();

// The person's value in an account entry; 0 when the entry or the value is missing.
double CorpPartyValueIn(const TAccountDate* Entry, std::int32_t PersonID);

// ---- shared by the corporate and the trust projection ----

// The balance's entries of one year, copied whole, so that a pass can start the year again.
using TYearSnapshot = std::unordered_map<std::string, std::unique_ptr<TAccountDate>>;
// Copies the entry of Year of every balance account into Snapshot (cleared first).
void TakeYearAccounts(TBalance& Balance, std::int32_t Year, TYearSnapshot& Snapshot);
// Puts the entries of Year back: an account without a copy has its entry of the year emptied;
// the accounts Skip answers true for are left as they are.
void RestoreYearAccounts(TBalance& Balance, std::int32_t Year, const TYearSnapshot& Snapshot,
                         const std::function<bool(const std::string& Name)>& Skip);
// The donated-share items bought from the default portfolio, by owner, with their expense and
// gain children emptied.
void LoadKeptDonatedShares(TModelData* md, TPersonItems& Kept);

// The two slot tables of a run.
struct TLineTables {
  std::array<TAccount*, kAcNumCount> LineAccounts{};
  std::array<TAccountDate*, kAcNumCount> LineDates{};

  TAccount* Account(TAcNum Line) const { return LineAccounts[Line]; }
  TAccountDate* Date(TAcNum Line) const { return LineDates[Line]; }

  // Every slot of LineAccounts nil, then each balance account whose name is a line name in its
  // line's slot (other accounts are ignored).
  void MapAccounts(const TBalance& Balance);
  // Every LineDates slot nil.
  void ClearDates() { LineDates.fill(nullptr); }
  // Each line with an account gets that account's entry of Year in its LineDates slot (nil when
  // the year is missing); lines without an account get nil.
  void SetYear(std::int32_t Year);

  // The person's value of the line in the year of LineDates; Default when the line has no entry
  // or the person no value there.
  double Value(TAcNum Line, std::int32_t PersonID, double Default) const;
  // The person's value of the line in Year through LineAccounts; 0 when the line has no account
  // or the year or the value is missing.
  double ValueForYear(TAcNum Line, std::int32_t Year, std::int32_t PersonID) const;
  // Sets / adds the person's value in the line's entry of the year; nothing when the line has no
  // entry (the driver gives every written line one).
  void SetVal(TAcNum Line, std::int32_t PersonID, double Val) const;
  void SumVal(TAcNum Line, std::int32_t PersonID, double Val) const;
};

}  // namespace zq
