// A corporation's declared dividends and promissory notes. The declared dividends are three
// dividend items of the corporation (entries -1044 capital dividends, -1046 eligible dividends,
// -1047 other dividends); two further items hold the notes: the rows of -7313 reduce a year's
// declared amount, and -7314 gives the notes outstanding at the start (its manual outstanding
// rows) and the notes paid (its rows, which reduce what is outstanding from the following year
// on). A corporation without one of these items counts that item as 0; a missing item's dates are
// never read.
#include <algorithm>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnDecl_YearValues.h"
#include "foundation/ZQFnParty.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/corporate/ZQFnCDiv.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"

namespace zq {

namespace {

constexpr std::int32_t kDeclCDA = -1044, kDeclGRIP = -1046, kDeclLRIP = -1047, kNotesReduce = -7313,
                       kNotesPaid = -7314;

double DeclDivPos(double v) { return v > 0 ? v : 0; }

// The result is null when the cast fails, either because the party has no such entry or because
// the entry is not a dividend item, so every caller tests it before use.
TCDiv* DeclDivItem(TModelData* md, std::int32_t PartyID, std::int32_t EntryID) {
  return dynamic_cast<TCDiv*>(md->FindByEntryIDOwned({EntryID}, PartyID));
}

bool DeclDivMatches(const TCDivPay& p, TCrpShrType t, TCrpShrCls k) {
  return p.ShareType() == t && p.ShareClass() == k;
}

// The corporation's fiscal year end in Year.
TDateTime DeclDivYearEnd(const TParticipant* Corp, std::int32_t Year) {
  // Month and day are both asked for the given year, so a fiscal year end that differs between
  // years is followed.
  return EncodeDateSafe(Year, Corp->FinYearEndMonth(Year), Corp->FinYearEndDay(Year));
}

}  // namespace

// Adds the two note balances kept on the corporation itself, without reading the dividend items. A
// participant that is not a corporation gives 0.
double TModelData::GetCurrentOutstandingPN(std::int32_t PartyID) {
  const auto* corp = dynamic_cast<const TCorporation*>(GetParticipantByID(PartyID));
  return corp ? corp->PromNoteOutst + corp->RdmPromNoteOutst : 0;
}

// Fills Result with the notes outstanding per year for one share type and class. The order
// matters: clear, set the opening balance, add declared amounts, take off the reductions, turn
// yearly amounts into a running balance, and only then subtract the notes paid.
void TModelData::GetDeclaredDividendsPN(std::int32_t PartyID, TCrpShrType ShareType, TCrpShrCls ShareClass,
                                        TYearsArray& Result, std::int32_t aYearTo) {
  TCDiv* cda = DeclDivItem(this, PartyID, kDeclCDA);
  TCDiv* decl[3] = {cda, DeclDivItem(this, PartyID, kDeclGRIP), DeclDivItem(this, PartyID, kDeclLRIP)};
  TCDiv* reduce = DeclDivItem(this, PartyID, kNotesReduce);
  TCDiv* paid = DeclDivItem(this, PartyID, kNotesPaid);
  const TParticipant* party = GetParticipantByID(PartyID);
  // K is the party's current year, or that of CurDate when the party is not found. The opening
  // balance is placed there, and dividend rows of earlier years are ignored.
  const std::int32_t K = party ? party->GetCurrentYear() : YearOf(CurDate);
  // Without the capital-dividend item the years run from the current year to the year asked.
  const std::int32_t first = cda ? YearOf(cda->dtStart()) : K;
  const std::int32_t last = cda ? YearOf(cda->dtEnd()) : std::max(K, aYearTo);
  // One year beyond the last is included because the carry-forward below writes to y + 1, and a
  // note paid in the last year shows only in the next.
  const std::int32_t end = aYearTo != -1 ? aYearTo + 1 : last + 1;

  // The steps below add to what the array holds, so amounts left in a reused array would be
  // counted again without this.
  for (std::int32_t y = first; y <= end; ++y) Result.SetItem(y, 0);
  if (paid)
    for (const auto& p : paid->ManOutstandingDivPays)
      if (p->Year() == K && DeclDivMatches(*p, ShareType, ShareClass)) {
        Result.SetItem(K, p->Value());
        // The year before K shows the same opening balance. It is not counted twice, since the
        // carry-forward starts at K.
        Result.SetItem(K - 1, p->Value());
      }
  // In year K the declared amounts come on top of the opening balance, so the reductions that
  // follow can use up that balance as well.
  for (TCDiv* d : decl)
    if (d)
      for (const auto& p : d->CDivPays)
        if (p->Year() >= K && DeclDivMatches(*p, ShareType, ShareClass))
          Result.SetItem(p->Year(), Result.GetItem(p->Year()) + p->DeclaredForCashValue());
  // Payments above a year's declared amount leave 0 for that year, never a negative amount.
  if (reduce)
    for (const auto& p : reduce->CDivPays)
      if (p->Year() >= K && DeclDivMatches(*p, ShareType, ShareClass))
        Result.SetItem(p->Year(), DeclDivPos(Result.GetItem(p->Year()) - p->Value()));
  // Each year takes over the balance of the year before. With 100 at the start, 50 declared in K
  // and 30 in K + 1, the years read 150, 180, 180. Notes paid must come after this step: 40 paid
  // in K then gives 150, 140, 140, whereas subtracting first would carry the 40 forward
  // repeatedly.
  for (std::int32_t y = K; y <= last; ++y) Result.SetItem(y + 1, Result.GetItem(y + 1) + Result.GetItem(y));
  // Notes paid reduce what is outstanding from the following year on.
  if (paid)
    for (const auto& p : paid->CDivPays)
      if (p->Year() >= K && DeclDivMatches(*p, ShareType, ShareClass))
        for (std::int32_t y = p->Year() + 1; y <= end; ++y) Result.SetItem(y, Result.GetItem(y) - p->Value());
}

// Builds the whole series to read one year, so a caller needing several years does better to call
// GetDeclaredDividendsPN once. Passing -1 ends the series one year after the capital-dividend
// item's last year or, without that item, one year after the current year.
double TModelData::GetDeclaredDividendsPNByYear(std::int32_t PartyID, TCrpShrType ShareType, TCrpShrCls ShareClass,
                                                std::int32_t Year) {
  TYearsArray a;
  GetDeclaredDividendsPN(PartyID, ShareType, ShareClass, a, -1);
  return a.GetItem(Year);
}

// Counts only rows dated in aYear, with no carry-forward and no reduction for notes.
double TModelData::GetDeclaredForCashDividendsByYear(std::int32_t PartyID, TCrpShrType aShareType,
                                                     TCrpShrCls aShareClass, std::int32_t aYear) {
  double cda = 0, rest = 0;
  if (TCDiv* d = DeclDivItem(this, PartyID, kDeclCDA))
    for (const auto& p : d->CDivPays)
      if (p->Year() == aYear && DeclDivMatches(*p, aShareType, aShareClass)) cda = p->DeclaredForCashValue();
  for (std::int32_t e : {kDeclGRIP, kDeclLRIP})
    if (TCDiv* d = DeclDivItem(this, PartyID, e))
      for (const auto& p : d->CDivPays)
        if (p->Year() == aYear && DeclDivMatches(*p, aShareType, aShareClass)) rest += p->DeclaredForCashValue();
  return cda + rest;
}

// Sums the full declared value over all share types and classes, unlike the next method, which
// takes only the part declared for cash.
double TModelData::GetTotalDeclaredDividendsByYear(std::int32_t PartyID, std::int32_t aYear) {
  double s = 0;
  for (std::int32_t e : {kDeclCDA, kDeclGRIP, kDeclLRIP})
    if (TCDiv* d = DeclDivItem(this, PartyID, e))
      for (const auto& p : d->CDivPays)
        if (p->Year() == aYear) s += p->Value();
  return s;
}

double TModelData::GetTotalDeclaredForCashDividendsByYear(std::int32_t PartyID, std::int32_t aYear) {
  double s = 0;
  for (std::int32_t e : {kDeclCDA, kDeclGRIP, kDeclLRIP})
    if (TCDiv* d = DeclDivItem(this, PartyID, e))
      for (const auto& p : d->CDivPays)
        if (p->Year() == aYear) s += p->DeclaredForCashValue();
  return s;
}

// Splits CashVal over the three items by what each paid on this share type and class in the year,
// then prorates each part at its own item's frequency. With CashVal 500 and payments of 60, 30 and
// 10, the parts are 300, 150 and 50.
double TModelData::CalcProrateCashDividendsValue(TCorporation* FromCorp, TCorporation* ToCorp, TCDiv* CDA,
                                                 TCDiv* Ordin, TCDiv* Elig, TCrpShrType ShType, TCrpShrCls ShClass,
                                                 std::int32_t Year, bool FromBeginigOfYear, double CashVal) {
  if (!FromCorp || !ToCorp) return 0;
  TCDiv* items[3] = {CDA, Ordin, Elig};
  double parts[3];
  double total = 0;
  // Fills parts while summing them; a missing item counts as 0 and so gets no share of the cash.
  for (int k = 0; k < 3; ++k) total += parts[k] = items[k] ? items[k]->PaySumForShareByYear(ShType, ShClass, Year) : 0;
  // Nothing paid on these shares means there is no ratio to split by, and the division below would
  // be by 0.
  if (total == 0) return 0;
  TDateTime start, end;
  if (FromBeginigOfYear) {
    // The period opens the day after the receiving corporation's previous year end and closes at
    // the paying corporation's year end.
    start = DeclDivYearEnd(ToCorp, Year - 1) + 1;
    end = DeclDivYearEnd(FromCorp, Year);
  } else {
    start = DeclDivYearEnd(FromCorp, Year) + 1;
    end = EncodeDateSafe(Year - 1, ToCorp->FinYearEndMonth(Year), ToCorp->FinYearEndDay(Year));
  }
  double r = 0;
  for (int k = 0; k < 3; ++k)
    if (items[k]) r += ProrateByFrequency(items[k]->Frequency, true, start, end, CashVal * parts[k] / total);
  return r;
}

double TModelData::CalcProrateDeclaredDividendsValue(TCorporation* FromCorp, TCorporation* ToCorp, TCDiv* DeclDiv,
                                                     TCrpShrType ShType, TCrpShrCls ShClass, std::int32_t Year) {
  if (!FromCorp || !ToCorp || !DeclDiv) return 0;
  const double d0 = DeclDiv->PaySumFotShareByFullYear(ShType, ShClass, Year);
  // Only months are compared, so year ends in the same month count as aligned whatever their days,
  // and the full amount is returned without prorating.
  if (FromCorp->FinYearEndMonth(Year) >= ToCorp->FinYearEndMonth(Year)) return d0;
  const TDateTime toEnd = DeclDivYearEnd(ToCorp, Year);
  const TDateTime fromEnd = DeclDivYearEnd(FromCorp, Year);
  // For Year 2024, with ToCorp ending on 30 June and FromCorp on 31 March, this period runs from 1
  // July 2023 to 31 March 2024.
  const TDateTime startThis =
      EncodeDateSafe(Year - 1, ToCorp->FinYearEndMonth(Year), ToCorp->FinYearEndDay(Year)) + 1;
  const double thisYear = ProrateByFrequency(DeclDiv->Frequency, true, startThis, fromEnd, d0);
  const double d1 = DeclDiv->PaySumFotShareByFullYear(ShType, ShClass, Year + 1);
  const double nextYear =
      ProrateByFrequency(DeclDiv->Frequency, true, DeclDivYearEnd(FromCorp, Year + 1) + 1, toEnd, d1);
  return thisYear + nextYear;
}

}  // namespace zq
